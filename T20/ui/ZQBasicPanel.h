// What the settings window keeps for the basic settings, the custom paper sizes and the scan
// area: the views, the sheets and the custom paper panel from "KestZQUI+Basic.ui", the custom
// paper panel's working list and modal run, and the preview frame state the scan area keeps
// in step. The controller makes one on first use and its Basic categories (+Basic.cpp,
// +BasicArea.cpp, +BasicPaper.cpp) fill it; the crop notifications it observes are
// registered to it, so they end with it.
#pragma once

#include <QEventLoop>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "Foundation/NotificationCenter.h"

class ComKestoElectronicsT20ZQUIController;
class QWidget;

inline constexpr const char* kZQBasicCropChangingNotification = "PreviewFrameCropChanging";
inline constexpr const char* kZQBasicCropChangedNotification = "PreviewFrameCropChanged";

class ZQBasicPanel {
public:
    ZQBasicPanel();
    ~ZQBasicPanel();
    ZQBasicPanel(const ZQBasicPanel&) = delete;
    ZQBasicPanel& operator=(const ZQBasicPanel&) = delete;

    // The preview frame's state that the area uses (base size and resolution, minimum crop
    // size, crop rectangle in base units, crop tracking, the empty preview's message).
    struct FrameState {
        double baseWidth = 0;
        double baseHeight = 0;
        double baseResolution = 0;
        double minCropWidth = 0;
        double minCropHeight = 0;
        QRectF cropRect;
        bool mouseTracker = false;
        QString infoMessage;
    };

    bool loaded = false;
    QWidget* simpleView = nullptr;
    QWidget* advanceView = nullptr;
    QWidget* areaFields = nullptr;
    QWidget* detectPageTypePanel = nullptr;
    QWidget* blankSkipPanel = nullptr;
    QWidget* customPaperPanel = nullptr;
    // "SupportedPapers" when the parameters hold the dictionary itself rather than the data
    // source's.
    QVariantMap localPapers;
    // The custom paper panel's working list while it is open.
    QVariantList temporaryData;
    QEventLoop* paperLoop = nullptr;
    int paperResult = 0;
    void (ComKestoElectronicsT20ZQUIController::*sheetDidEnd)(int) = nullptr;
    FrameState frame;
    kd::ObserverRegistration cropChanging;
    kd::ObserverRegistration cropChanged;
};

// Tag of the button that accepts a sheet or panel.
inline constexpr int kZQBasicTagOK = 1;
// Item tags of the paper size pop-up.
inline constexpr int kZQPaperTagCustom = -2;
inline constexpr int kZQPaperTagMaxSize = -1;
inline constexpr int kZQPaperTagDetect = -3;
inline constexpr int kZQPaperTagCustomize = -4;
// The automatic resolution item.
inline constexpr int kZQResolutionTagAuto = -300;

// A localisation key of the data source bundle's strings (the key itself when missing).
QString ZQBasicLocalized(const QString& key);
