// The settings window's tone settings, gamma palette and custom gamma panel: their views,
// the gamma channel shown, the custom gamma panel's working list and modal run while it is
// open, and what the controls do (ZQTonePanel+Controls.cpp, +Gamma.cpp, +CustomGamma.cpp).
// The panel reads and writes the settings model, finds its place in the window through the
// panel host, asks the preview whether an image is shown and runs its modal windows through
// IZQToneDialogs. What the user changed it tells by its signals.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QVariantList>

#include "ui/ZQPanelPorts.h"

class QEventLoop;
class QScrollArea;
class QWidget;
class ComKestoElectronicsT20ZQGammaCurveView;

// The custom gamma panel's modal windows; tests answer them without a user.
class IZQToneDialogs {
public:
    virtual ~IZQToneDialogs() = default;
    // A critical alert with one or two buttons (the second the alternate, which takes the
    // Return key); 1 for the first button, 0 for the alternate.
    virtual int runCustomGammaAlert(const QString& message, const QString& info, const QString& button,
                                    const QString& alternate) = 0;
    // The custom gamma panel's modal run; answers the tag the panel ended with.
    virtual int runCustomGammaPanelLoop() = 0;
};

class ZQTonePanel : public QObject, public IZQToneDialogs {
    Q_OBJECT
public:
    // Without dialogs the panel runs its own (ZQTonePanel+CustomGamma.cpp).
    ZQTonePanel(IZQSettingsModel& model, IZQPanelHost& host, IZQPreviewState& preview,
                IZQToneDialogs* dialogs = nullptr);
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
    // The panel's own modal windows, used when it was given no dialogs.
    int runCustomGammaAlert(const QString& message, const QString& info, const QString& button,
                            const QString& alternate) override;
    int runCustomGammaPanelLoop() override;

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

signals:
    // The user changed a tone or gamma setting, so no favourite describes the settings now.
    void userChanged();
    // The image-filter parameters changed; the preview re-filters its image.
    void filterChanged();

private:
    void loadToneViews();
    void wireToneActions();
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

    CCapPool* settings() const { return mModel.settings(); }

    IZQSettingsModel& mModel;
    IZQPanelHost& mHost;
    IZQPreviewState& mPreview;
    IZQToneDialogs* mDialogs;
};
