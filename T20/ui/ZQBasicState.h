// State of the basic settings concern of the settings window controller: its views, the
// sheets and the custom paper panel from "KestZQUI+Basic.ui", the custom paper panel's
// working list and the preview frame state the scan area keeps in step.
#pragma once

#include <QEventLoop>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "Foundation/NotificationCenter.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"

inline constexpr const char* kZQBasicCropChangingNotification = "PreviewFrameCropChanging";
inline constexpr const char* kZQBasicCropChangedNotification = "PreviewFrameCropChanged";

struct ComKestoElectronicsT20ZQUIController::ZQBasicFrameState {
    double baseWidth = 0;
    double baseHeight = 0;
    double baseResolution = 0;
    double minCropWidth = 0;
    double minCropHeight = 0;
    QRectF cropRect;
    bool mouseTracker = false;
    QString infoMessage;
};

struct ComKestoElectronicsT20ZQUIController::ZQBasicState {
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
    ZQBasicFrameState frame;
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
