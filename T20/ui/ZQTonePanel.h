// The settings window's tone settings, gamma palette and custom gamma panel: their views,
// the gamma channel shown, the custom gamma panel's working list and modal run while it is
// open, and what the controls do (ZQTonePanel+Controls.cpp, +Gamma.cpp, +CustomGamma.cpp).
// The controller owns one and keeps the methods' names as a front that forwards here; the
// panel reaches the window, the settings and the hooks tests override through the controller.
#pragma once

#include <QString>
#include <QVariantMap>
#include <QVariantList>

class QEventLoop;
class QScrollArea;
class QWidget;
class ComKestoElectronicsT20ZQGammaCurveView;
class ComKestoElectronicsT20ZQUIController;

class ZQTonePanel {
public:
    explicit ZQTonePanel(ComKestoElectronicsT20ZQUIController& cntlr);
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

    // ----- tone views and controls (ZQTonePanel+Controls.cpp) -----
    void buildToneSettingView();
    void initToneSettingUI();
    QVariantMap currentImageFilterParam();
    void syncToneSettingUI();
    void updateBrightnessControls();
    void updateContrastControls();
    void changeBrightnessControls(QWidget* sender);
    void changeContrastControls(QWidget* sender);
    void resetToneSettings();
    void adjustToneSettingView();

    // ----- gamma palette (ZQTonePanel+Gamma.cpp) -----
    void buildGammaControls();
    void updateGammaControls();
    void decideGammaSettings();
    void changeGammaControls(QWidget* sender, bool refreshOnly = false);
    void showHideGammaPalette();

    // ----- custom gamma panel (ZQTonePanel+CustomGamma.cpp) -----
    int runModalCustomGammaPanel(QString* name);
    void exitCustomGammaPanel(QWidget* sender);
    void changeCustomGammaItems(QWidget* sender);
    void syncCustomGammaUI();
    void customGammaTableViewSelectionDidChange();
    void customGammaControlTextDidChange();
    // The default bodies of the controller's hooks of the same names (tests override those).
    int runCustomGammaAlert(const QString& message, const QString& info, const QString& button,
                            const QString& alternate);
    int runCustomGammaPanelLoop();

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

private:
    void loadToneViews();
    void wireToneActions();
    void toneUserChanged();
    // Asks for the preview's re-filter a second after the last change.
    void toneRequestImageFilter();
    bool isTextEnhanceMode() const;
    void updateToneControls(bool brightness);
    void changeToneControls(QWidget* sender, bool brightness);
    void handleGammaViewCurveEdit(const QVariant* object);
    void wireGammaActions();
    void wireCustomGammaActions();
    int selectedGammaChannel() const;
    void selectGammaMethodRow(int row);
    int gammaMethodRow() const;
    void showGammaValue(float gamma);
    void redrawGammaBar(int tag, bool isLinear);
    void selectCustomGammaItem();
    QVariantList* userGammaDatas() const;
    QVariantMap customGammaSetFromSettings(const QString& name) const;
    void loadCustomGammaSet(const QVariantMap& set);
    void writeCustomGammaName(const QString& name);
    QString customGammaNameFromSettings(bool* present) const;

    ComKestoElectronicsT20ZQUIController& mCntlr;
};
