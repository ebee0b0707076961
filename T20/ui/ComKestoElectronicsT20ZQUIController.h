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
// mAdvanceModeView). Buttons by tag: settings window 600/610 Scan, 601 Preview (advanced
// mode), 611 the simple mode's scan after its prescan, 2 Cancel, 3 OK, 4 Reset, 705 scanner
// information, 706 help; progress window 2 Cancel;
// scan panel 800 Scan, 801 Stop, 802 status text.
//
// The panels (basic settings, scan area, image enhancement, tone, extra settings, prescan,
// scanner information, favourites) and the window state are concerns of this class, each
// with a members fragment and a source file of its own.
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
inline constexpr int kZQTagCancel = 2;
inline constexpr int kZQTagOK = 3;
inline constexpr int kZQTagReset = 4;
inline constexpr int kZQTagAdvancedScan = 600;
inline constexpr int kZQTagAdvancedPreview = 601;
inline constexpr int kZQTagSimpleScan = 610;
inline constexpr int kZQTagSimpleContinueScan = 611;
inline constexpr int kZQTagInfo = 705;
inline constexpr int kZQTagHelp = 706;
inline constexpr int kZQTagScanPanelScan = 800;
inline constexpr int kZQTagScanPanelStop = 801;
inline constexpr int kZQTagScanPanelText = 802;

// The palettes of the advanced mode, in the order their state is saved.
inline constexpr int kZQImagePalette = 0;
inline constexpr int kZQGammaPalette = 1;
inline constexpr int kZQPreferencePalette = 2;


class ComKestoElectronicsT20ZQUIController : public IZQUIController {
public:
    // Loads the bundle's "KestZQUI.ui"; a controller whose windows could not be loaded
    // refuses its set-up.
    ComKestoElectronicsT20ZQUIController();
    // The same from another .ui file (tests, other layouts).
    explicit ComKestoElectronicsT20ZQUIController(const QString& nibPath);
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
    QWidget* currentView() const;
    bool isSimpleMode() const;
    bool hasScanImage() const;
    bool isSetupSequence() const { return mIsSetupSequence; }
    CCapPool* settings() const { return mSettings; }
    const QVariantMap& uiParameters() const { return mUIParameters; }
    QWidget* mainWindow() const { return mWindow; }
    QWidget* progressWindow() const { return mProgressWindow; }
    QWidget* scanPanel() const { return mScanPanel; }
    QTabWidget* settingModeTab() const { return mSettingModeTab; }

protected:
    // The panels are concerns of this class: each declares its members in a fragment
    // included here and defines them in the source file of the same name. The set-up and
    // the actions above call their hooks.
#include "ui/ComKestoElectronicsT20ZQUIController+State.members"
#include "ui/ComKestoElectronicsT20ZQUIController+Basic.members"
#include "ui/ComKestoElectronicsT20ZQUIController+Enhance.members"
#include "ui/ComKestoElectronicsT20ZQUIController+Tone.members"
#include "ui/ComKestoElectronicsT20ZQUIController+Prescan.members"

    // Connects the filtered text fields of a window to the delayed typing; the panels call
    // it for windows they make themselves.
    void watchTextFields(QWidget* window);

    // The view tagged `tag` in the settings window's content; null when none.
    QWidget* windowItem(int tag) const;

    // Loads a panel's own .ui file ("<name>.ui") from where the window's file came from
    // (the module's resources, or the folder of the file given to the constructor). The
    // controller owns the top-level widgets; they are also returned. Empty when missing.
    QList<QWidget*> loadPanelNib(const QString& name);
    // Puts a panel's view at the end of a mode view (mSimpleModeView or mAdvanceModeView,
    // see simpleModeView() / advanceModeView()), under the panels already there.
    void insertPanel(QWidget* modeView, QWidget* panel);
    // Grows the window to the height its stacked panels need.
    void fitWindowToPanels();
    // The window's Tab order: the mode tabs, then every control in the order the window holds it.
    void orderTabStops();
    QWidget* simpleModeView() const { return mSimpleModeView; }
    QWidget* advanceModeView() const { return mAdvanceModeView; }

    bool mHasPreviewImage = false;
    bool mPositioningPrescanMode = false;

private:
    void loadWindows(const QString& nibPath);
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
    int mActiveGammaChannel = 0;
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
