// What the settings window keeps for the tone settings, the gamma palette and the custom
// gamma panel: their views, the gamma channel shown, and the custom gamma panel's working
// list and modal run while it is open. The controller owns one and its Tone categories
// (+Tone.cpp, +ToneGamma.cpp, +ToneCustomGamma.cpp) fill it; nothing else writes it.
#pragma once

#include <QString>
#include <QVariantList>

class QEventLoop;
class QScrollArea;
class QWidget;
class ComKestoElectronicsT20ZQGammaCurveView;

class ZQTonePanel {
public:
    ZQTonePanel();
    ~ZQTonePanel();
    ZQTonePanel(const ZQTonePanel&) = delete;
    ZQTonePanel& operator=(const ZQTonePanel&) = delete;

    // What the custom gamma panel's name checks answer for a reserved title.
    static constexpr int kReservedName = 1000;
    // Index of the first set of that name in the working list; kReservedName for a reserved
    // title; -1.
    int containsCustomGammaDataNames(const QString& name) const;
    // The untitled name, numbered ("<name>-2", ...) past the names the working list holds.
    QString untitledGammaDataName() const;

    QWidget* simpleView = nullptr;
    QScrollArea* advToneSettingScroller = nullptr;
    QWidget* advImageSettingView = nullptr;
    int advToneDesignedHeight = 0;
    QWidget* gammaPalette = nullptr;
    ComKestoElectronicsT20ZQGammaCurveView* gammaView = nullptr;
    // The gamma channel the palette shows.
    int activeGammaChannel = 0;
    QWidget* customGammaPanel = nullptr;
    // The custom gamma panel's working list, its last added name and its modal run.
    QVariantList customGammaWorkingList;
    QString customGammaRememberedName;
    QEventLoop* customGammaLoop = nullptr;
    int customGammaResult = 0;
    bool observing = false;
};
