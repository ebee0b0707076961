// The data source's own window: the settings window with its simple and advanced modes,
// the progress window and the scan panel. The data source creates it through the class
// registry (RegisterComKestoElectronicsT20ZQUIController), prepares it with the parameter
// dictionary and drives it while scanning.
//
// The controller keeps no copy of a setting: controls read the capability pool and write
// changes back at once. It talks back to the data source only by notifications posted
// synchronously on the main thread (Host/DataSourceNotifications.h), so the data source's
// reaction (saving, a whole prescan, the host's callback) is over when a post returns.
//
// Windows come from the resource "KestZQUI.ui" (outlets by objectName: mWindow,
// mProgressWindow, mScanPanel; inside mWindow: mSettingModeTab, mSimpleModeView,
// mAdvanceModeView). Buttons by tag (ZQSettingsWindowTags.h): the settings window's
// AdvancedScan/SimpleScan, AdvancedPreview (advanced mode), SimpleContinueScan (the simple
// mode's scan after its prescan), Cancel, OK, Reset, Info (scanner information) and Help;
// the progress window's Cancel; the scan panel's ScanPanelScan, ScanPanelStop and
// ScanPanelText.
//
// The panels (basic settings and scan area, image enhancement with extra settings, scanner
// information and favourites, tone) are classes of their own that this class composes; the
// prescan, the alerts and the window state are its concerns, each with a section below.
#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Host/IZQUIController.h"
#include "ui/ZQBasicPanel.h"
#include "ui/ZQEnhancePanel.h"
#include "ui/ZQPrescanPanel.h"
#include "ui/ZQSettingsWindowTags.h"
#include "ui/ZQStateAlerts.h"
#include "ui/ZQTonePanel.h"

class CCapPool;
class IZQDriver;
class QEventLoop;
struct SImageFilterParam;
struct ZQThumbnailTaskState;
class QWidget;
class QTabWidget;
class QEvent;
class QObject;

namespace kd {
class ModalSession;
}

// Notifications the window posts besides the data source's own: the host runs the shown
// window modally over its own windows. The object is the window (a QWidget*).
inline constexpr const char* kShowZQWindowNotification = "ShowZQWindowNotification";
inline constexpr const char* kHideZQWindowNotification = "HideZQWindowNotification";

// Scan modes carried by XferReadyNotification.
enum EZQScanMode : int32_t {
    kZQScanModeScan = 0,
    kZQScanModePrescan = 1,
    kZQScanModeScanWithPrescanCap = 2,
    kZQScanModeScanComplete = 3,
    kZQScanModeContinueScan = 4,
};

// Tags of the window's controls named by the data source's contract.
inline constexpr int kZQTagCancel = +ZQTag::Cancel;
inline constexpr int kZQTagOK = +ZQTag::OK;
inline constexpr int kZQTagReset = +ZQTag::Reset;
inline constexpr int kZQTagAdvancedScan = +ZQTag::AdvancedScan;
inline constexpr int kZQTagAdvancedPreview = +ZQTag::AdvancedPreview;
inline constexpr int kZQTagSimpleScan = +ZQTag::SimpleScan;
inline constexpr int kZQTagSimpleContinueScan = +ZQTag::SimpleContinueScan;
inline constexpr int kZQTagInfo = +ZQTag::Info;
inline constexpr int kZQTagHelp = +ZQTag::Help;
inline constexpr int kZQTagScanPanelScan = +ZQTag::ScanPanelScan;
inline constexpr int kZQTagScanPanelStop = +ZQTag::ScanPanelStop;
inline constexpr int kZQTagScanPanelText = +ZQTag::ScanPanelText;

// The palettes of the advanced mode, in the order their state is saved.
inline constexpr int kZQImagePalette = 0;
inline constexpr int kZQGammaPalette = 1;
inline constexpr int kZQPreferencePalette = 2;

// Replacements of the panels' modal windows (tests answer them without a user); a panel
// given none runs its own.
struct ZQPanelDialogs {
    IZQToneDialogs* tone = nullptr;
    IZQBasicDialogs* basic = nullptr;
};

class ComKestoElectronicsT20ZQUIController : public IZQUIController,
                                             public IZQSettingsModel,
                                             public IZQPanelHost,
                                             public IZQAreaPreview,
                                             public IZQScannerPort,
                                             public IZQEnhanceDialogs {
public:
    // Loads the bundle's "KestZQUI.ui"; a controller whose windows could not be loaded
    // refuses its set-up.
    ComKestoElectronicsT20ZQUIController();
    // The same from another .ui file (tests, other layouts).
    explicit ComKestoElectronicsT20ZQUIController(const QString& nibPath, const ZQPanelDialogs& dialogs = {});
    ~ComKestoElectronicsT20ZQUIController() override;
    ComKestoElectronicsT20ZQUIController(const ComKestoElectronicsT20ZQUIController&) = delete;
    ComKestoElectronicsT20ZQUIController& operator=(const ComKestoElectronicsT20ZQUIController&) = delete;

    // ----- called by the data source -----
    bool setupMainUIWithParam(QVariantMap* parameters, bool scanning) override;
    void showMainWindow() override;
    void hideMainWindow() override;
    bool isMainWindowVisible() const override;
    void closeRequest(bool save) override;
    void cancelPreviousPerformRequests() override;
    // The continue-mode alert, or with endOfBatchDoubleFeed the double-feed alert with the
    // last page's thumbnail; answers the tag of the button that ended it.
    int runModalContinueModeAlert(bool endOfBatchDoubleFeed, const QString& message) override;
    int runModalRollerExchangeAlert(const QString& message, bool pad, bool backgroundOnly) override;

    // ----- progress window (ComKestoElectronicsT20ZQUIController+ProgressPanel.cpp) -----
    void setShield(bool on) override;
    void showProgressWindow() override;
    void hideProgressWindow() override;
    void suspendProgressWindow() override;
    void resumeProgressWindow() override;
    bool idleProgress() override;
    void abortScan();

    // ----- scan panel (ComKestoElectronicsT20ZQUIController+ScanPanel.cpp) -----
    void showScanPanel() override;
    void hideScanPanel() override;
    bool isScanPanelVisible() const override;
    void updateScanPanel(uint32_t flags) override;
    int scanPanelStatus() const override;
    void pressScanPanelButton(QWidget* sender);
    void clearScanPanelButtonStatus();
    int beginScanPanelModalSession() override;
    void endScanPanelModalSession(int token) override;
    void idleScanPanel() override;
    void setScanPanelWorksWhenModal(bool works) override;
    void setScanPanelEnabled(bool enabled) override;

    // ----- actions of the settings window -----
    void performScan();
    void performPrescan();
    void performContinueScan();
    void performScanComplete();
    void performCancel();
    void performReset();
    void performFullAutoSetting();
    void resetSettingsForSimpleScan();
    void destroyPreviewImage();

    // ----- state the panels use -----
    QWidget* currentView() const override;
    bool isSimpleMode() const override;
    bool hasScanImage() const override;
    bool isSetupSequence() const override { return mIsSetupSequence; }
    CCapPool* settings() const override { return mSettings; }
    const QVariantMap& uiParameters() const override { return mUIParameters; }
    QWidget* mainWindow() const override { return mWindow; }
    QWidget* progressWindow() const { return mProgressWindow; }
    QWidget* scanPanel() const { return mScanPanel; }
    QTabWidget* settingModeTab() const { return mSettingModeTab; }

    // The controller composes the panels (composePanels): ZQBasicPanel, ZQEnhancePanel and
    // ZQTonePanel own their behaviour, take the interfaces this class implements
    // (ZQPanelPorts.h and theirs) and tell what happened by signals, which composePanels
    // wires to the rules between them. ZQPrescanPanel holds its behaviour but reaches the
    // window through this class; the alerts (ZQStateAlerts) and the window state are this
    // class's own concerns, in the sections below.

    // ===== window state, alerts, help and scanner access =====
public:
    // ----- scanner access (ComKestoElectronicsT20ZQUIController+StateScanner.cpp) -----
    // The driver the data source handed over as "ScannerObject"; null without one.
    IZQDriver* scanner() const;
    // Reads "ScannerInfo", "ServiceData" and "MaxScanLength" from the driver into a dictionary
    // ("ScannerName", "ScannerVersion", "SupportDfdByUSS", "TotalScanCount", "RollerCount",
    // "PadCount", "TotalCardScanCount", "MaxScanLength", "VerticalScalingControlValue");
    // nothing as soon as one read fails.
    std::optional<QVariantMap> getScannerInfo();
    // The information read at set-up (or the last successful getScannerInfo).
    const QVariantMap& scannerInfo() const override { return mScannerInfo; }
    // Runs the driver's preview filter over the image's pixels (8-bit grey or 24-bit RGB).
    // A filter that works in place changes `image` and answers a null image; a filter that
    // changes the size answers a new image. Null also on any failure.
    QImage applyFilterWithImage(QImage& image, const QVariantMap& attributes);
    QImage applyFilterWithImage(QImage& image, const SImageFilterParam& filter);
    // Maintenance: false without a driver or when the driver reports an error.
    bool clearRollerCount(bool pad);
    bool setMaxScanLength(uint32_t length);
    bool setVerticalScalingControlValue(double value);
    // The page the driver holds (the last page read), at full size; `progress` is asked after
    // each row and stops the copy by answering true. When a prescan is set up, the page goes
    // through the preview filter `filter` in place (currentImageFilterParam, read by the caller
    // on the main thread: the window's controls are not to be read from a task). Null when
    // cancelled or on failure. May run on a worker thread.
    QImage createThumbnailImage(const std::function<bool()>& progress, const QVariantMap& filter);

    // ----- window state, alerts and help (ComKestoElectronicsT20ZQUIController+State.cpp) -----
    // 1 when suppressed or confirmed, otherwise the tag of the button that ended the alert.
    int runModalResetSettingsAlert();
    // Raises the window above the other modal panels.
    static void bringToFront(QWidget* window);
    // Opens the help book (installed on first use into the user's data folder).
    void showZQHelp();
    // The alerts of the .ui (nullptr when missing), for tests and the panels.
    QWidget* resetSettingsAlert() const { return mAlerts->resetSettingsAlert; }
    QWidget* rollerExchangeAlert() const { return mAlerts->rollerExchangeAlert; }
    QWidget* padExchangeAlert() const { return mAlerts->padExchangeAlert; }
    QWidget* doubleFeedErrorAlert() const { return mAlerts->doubleFeedErrorAlert; }
    QWidget* continueModeAlert() const { return mAlerts->continueModeAlert; }
    // The palettes of the advanced mode (kZQImagePalette, kZQGammaPalette,
    // kZQPreferencePalette), found by their objectName among the loaded windows: mImagePalette,
    // mGammaPalette, mPreferencePalette. Null when no panel made it.
    QWidget* palette(int which) const;
    // Ends the modal run of the sender's window with the sender's tag (the alerts' buttons).
    void exitModalAlert(QWidget* sender);
protected:
    // The controller takes a window that a panel built in code (a palette, a panel) as one of
    // its own: found by objectName like the loaded ones and deleted with the controller.
    void adoptTopLevelWindow(QWidget* window);
    // The modal run of one alert window: shows it and runs until a button ends it with its
    // tag. Tests override it to answer without a user.
    virtual int runModalAlertWindow(QWidget* alert);
    // The background form of an exchange alert (a host without windows): asks the desktop's
    // notification with one button and one check box; answers whether the default button
    // was chosen with the box on, nothing when no notification could be made.
    virtual std::optional<bool> runUserNotification(const QString& header, const QString& buttonTitle,
                                                const QString& checkBoxTitle);
    // Opens a help page (a local file); tests override it.
    virtual bool openHelpPage(const QString& path);
    // Body of the double-feed alert's thumbnail task.
    void showThumbnailImage(std::shared_ptr<ZQThumbnailTaskState> state, const QVariantMap& filter);
    void loadStateAlerts();
    // The scan-area strip on the colour of an inactive selection, and the simple mode's
    // preview-control separators drawn with the link line (when the bundle has its image).
    void decorateSetupViews();
    void centreDoubleFeedSpinner();
    // The frame (and in a scanning dialog the mode) stored for this kind of dialog; nothing when
    // no frame was stored. The frame is that of the whole window, preview area included.
    std::optional<QRect> restoreWindowState();
    // Once the panels have decided whether the preview area shows, gives the window the stored
    // frame with the preview area, or that frame less the area's part on the left.
    void fitRestoredFrame(const QRect& frame);
    // Selects a mode tab without the reset a user's switch brings.
    void selectSettingModeQuietly(int index);
    void placePalettesAfresh();
    static bool CopyFolder(const QString& source, const QString& destination);

    // Whether the user lets a mode switch drop the settings (the reset alert).
    virtual bool confirmModeSwitch();
    // The window state kept in the preferences file.
    virtual void saveMainUISettings();
    virtual void storeWindowState();
    // The palettes of the advanced mode, shown and hidden with it.
    virtual void savePalettes();
    virtual void restorePalettes();
    virtual void hidePalettes();
    // Refreshes every panel's controls from the capabilities.
    virtual void syncAllSettingUI();
    // Typing in a filtered field that has no action of its own (the list panels' name and
    // size fields), by the field's window.
    virtual void fieldTextDidChange(QWidget* field);

    // ===== basic settings, custom paper sizes and the scan area =====
public:
    // The basic panel (ZQBasicPanel.h): basic settings, custom paper sizes and the scan area.
    ZQBasicPanel& basic() const { return *mBasic; }

    // ===== image enhancement, preferences palette, scanner information, favourites and
    // roll-over buttons =====
public:
    // The enhancement panel (ZQEnhancePanel.h): image palette, preference palette, scanner
    // information and maintenance, favourites.
    ZQEnhancePanel& enhance() const { return *mEnhance; }

    // The scanner as the enhancement panel reaches it, through the data source. False when
    // the scanner cannot be reached; tests replace these.
    bool enhanceGetScannerInfo(QVariantMap* info) override;
    bool enhanceClearRollerCount(bool pad) override;
    bool enhanceSetMaxScanLength(uint32_t micrometres) override;
    // The enhancement panel's alerts; tests replace it.
    int runEnhanceAlert(const ZQEnhanceAlert& alert) override;

protected:
    // Roll-over images on the buttons of every panel, the tool view and the scan panel.
    virtual void setupRollOverButtons();
    // What the scan area does when the enhancement panel tells: its controls follow the
    // text-direction detection, its selection the unit or margin, the paper sizes the physical
    // height, and the area controls go into the capabilities. Tests replace these.
    virtual void enhanceChangeScanAreaSettingControls();
    virtual void enhanceSyncAreaSelectionUI();
    virtual void enhanceRefreshPaperSizes();
    virtual void enhanceDecideScanArea();

    // ===== tone settings, image-filter parameters and the gamma palette =====
public:
    // The tone panel (ZQTonePanel.h): the tone views, the gamma palette, the custom gamma
    // panel and the image-filter parameters of the window's current state.
    ZQTonePanel& tone() const { return *mTone; }

    // ===== prescan, preview frame and keyboard focus views =====
    // The bodies live in ZQPrescanPanel; these forward.
public:
    // The data source hands over a prescan page: params[0] the prescan resolution in dpi,
    // params[1] true for a positioning prescan (read only when an image is given). A null image
    // drops the preview.
    virtual void setScanImage(const QImage& image, const QVariantList& params) { mPrescan->setScanImage(image, params); }
    // Re-filters the prescan image and shows it (unfiltered for a positioning prescan).
    virtual void applyImageFilter() { mPrescan->applyImageFilter(); }
    // Re-filters one second after the last call (tone and gamma changes call this).
    void requestImageFilter() { mPrescan->requestImageFilter(); }
    void cancelImageFilterRequest() { mPrescan->cancelImageFilterRequest(); }
    // Enables, shows and lays out the preview controls from the current state.
    virtual void syncPrescanUI() { mPrescan->syncPrescanUI(); }
    // The strip of scan-area fields that slides in at the bottom of the preview box; the
    // controller takes it over (it is owned with the preview's views from then on).
    void setScanAreaSettingView(QWidget* view) override { mPrescan->setScanAreaSettingView(view); }
    bool isPositioningPrescan() const override { return mPositioningPrescanMode; }
protected:
    virtual void initPrescanUI() { mPrescan->initPrescanUI(); }
    // The prescan image of the preview; setting none drops it.
    virtual void clearScanImage() { mPrescan->clearScanImage(); }
    void updatePrescanControls() { mPrescan->updatePrescanControls(); }
    void updatePreviewMode() { mPrescan->updatePreviewMode(); }
    // Actions: ZoomIn/ZoomOut, CropMode/DragImageMode, PrescanBox.
    void changePreviewZoom(int tag) { mPrescan->changePreviewZoom(tag); }
    void changePreviewMode(int tag) { mPrescan->changePreviewMode(tag); }
    void changePrescanControls() { mPrescan->changePrescanControls(); }
    void showScanAreaSettingView(bool show, bool animate) { mPrescan->showScanAreaSettingView(show, animate); }
    void animationDidEnd() { mPrescan->animationDidEnd(); }
    void showPreviewArea(bool show, bool adjustFrame) { mPrescan->showPreviewArea(show, adjustFrame); }
    // Asks before prescanning while automatic colour detection is on; true goes on. The alerts
    // of the preview run through runPreviewAlert (true: OK), which tests replace.
    virtual bool confirmPrescanWithColorDetect() { return mPrescan->confirmPrescanWithColorDetect(); }
    virtual bool runPreviewAlert(const QString& message, const QString& info, bool withCancel) {
        return mPrescan->runPreviewAlert(message, info, withCancel);
    }
    // The preview filter over a copy of the image; nothing when the driver fails.
    std::optional<QImage> filterPreviewImage(const QImage& image) { return mPrescan->filterPreviewImage(image); }

    // The preview's views: the document view (crop rectangle, zoom), its scroll area, the box
    // around them and the tool view above. They are loaded on first use, so the panels set up
    // before this one may use them too.
    class ComKestoElectronicsT20ZQPreviewFrameView* previewFrame() const override {
        mPrescan->loadPrescanViews();
        return mPrescan->previewFrameView;
    }
    class QScrollArea* previewScrollView() const {
        mPrescan->loadPrescanViews();
        return mPrescan->previewFrame;
    }
    QWidget* previewFrameBox() const {
        mPrescan->loadPrescanViews();
        return mPrescan->previewFrameBox;
    }
    QWidget* toolView() const {
        mPrescan->loadPrescanViews();
        return mPrescan->toolView;
    }
    QWidget* scanAreaSettingView() const { return mPrescan->scanAreaSettingView; }
    const QImage& scanImage() const { return mPrescan->scanImage; }
    int previewFramePos() const { return mPrescan->previewFramePos; }

private:
    // The prescan panel reaches the window's views, the other panels and the preview state.
    friend class ZQPrescanPanel;

protected:

    // Connects the filtered text fields of a window to the delayed typing; the panels call
    // it for windows they make themselves.
    void watchTextFields(QWidget* window);

    // The view tagged `tag` in the settings window's content; null when none.
    QWidget* windowItem(int tag) const;

    // Loads a panel's own .ui file ("<name>.ui") from where the window's file came from
    // (the module's resources, or the folder of the file given to the constructor). The
    // controller owns the top-level widgets; they are also returned. Empty when missing.
    QList<QWidget*> loadPanelNib(const QString& name) override;
    // Puts a panel's view at the end of a mode view (mSimpleModeView or mAdvanceModeView,
    // see simpleModeView() / advanceModeView()), under the panels already there.
    void insertPanel(QWidget* modeView, QWidget* panel) override;
    QWidget* topLevelWindow(const QString& objectName) const override;
    void releaseTopLevelWindow(QWidget* window) override;
    // Grows the window to the height its stacked panels need.
    void fitWindowToPanels();
    // The window's Tab order: the mode tabs, then every control in the order the window holds it.
    void orderTabStops();
    QWidget* simpleModeView() const override { return mSimpleModeView; }
    QWidget* advanceModeView() const override { return mAdvanceModeView; }

    bool mHasPreviewImage = false;
    bool mPositioningPrescanMode = false;

private:
    void loadWindows(const QString& nibPath);
    // Makes the panels that hold their behaviour and wires their signals.
    void composePanels(const ZQPanelDialogs& dialogs);
    void initPanels();
    void wireActions();
    void postXferReady(int32_t mode);
    void postWindowNotification(const char* name, QWidget* window);
    void windowWillClose();
    void settingModeDidChange(int index);
    void controlTextDidChange(QWidget* field);
    void resetCaps(bool simpleModeRowsOnly);
    void setScanAreaToPhysicalSize();
    static void setShieldWindow(QWidget* window, bool on);
    static bool hasShieldWindow(const QWidget* window);
    static void setWindowModal(QWidget* window, bool modal);

    class CloseWatcher;

    // What each concern keeps (see the concern sections above); declared first so that, as
    // before, they outlive the windows' bookkeeping below.
    std::unique_ptr<ZQStateAlerts> mAlerts = std::make_unique<ZQStateAlerts>();
    std::unique_ptr<ZQBasicPanel> mBasic;
    std::unique_ptr<ZQEnhancePanel> mEnhance;
    std::unique_ptr<ZQTonePanel> mTone;
    std::unique_ptr<ZQPrescanPanel> mPrescan = std::make_unique<ZQPrescanPanel>(*this);

    QList<QWidget*> mTopLevelObjects;  // owned; every window of the .ui
    QString mNibFolder;                 // folder of the .ui given to the constructor, if any
    QWidget* mWindow = nullptr;
    QWidget* mProgressWindow = nullptr;
    QWidget* mScanPanel = nullptr;
    QTabWidget* mSettingModeTab = nullptr;
    QWidget* mSimpleModeView = nullptr;
    QWidget* mAdvanceModeView = nullptr;
    std::unique_ptr<CloseWatcher> mCloseWatcher;

    bool mIsSetupSequence = false;
    CCapPool* mSettings = nullptr;
    QVariantMap mUIParameters;
    QVariantMap mScannerInfo;
    int mMinWindowWidth = 0;

    std::unique_ptr<kd::ModalSession> mProgressSession;
    std::unique_ptr<kd::ModalSession> mScanPanelSession;
    int mScanPanelSessionToken = 0;
    int mLastScanPanelToken = 0;
    int mSelectedModeIndex = 0;
    bool mScanPanelWorksWhenModal = true;
};

// Makes the data source find this controller under its class name; to be
// called once when the module loads. Unit tests that link the sources choose for themselves. A process without a
// QApplication gets no controller from the registered maker.
void RegisterComKestoElectronicsT20ZQUIController();
