// PerchAppCntlr: the menu-bar agent. While the application is closed it polls the scanner's
// panel key every 2 s through the data source and launches the application on a press (or
// when the scanner gets connected, if the application asks for that); while the
// application runs it passes every change of the connection or key status on by event.
// Its menu lists the application's jobs, read from the application's settings record
// "ZQ_AppSetting" (or asked of the running application), and starts one with a click. It
// keeps itself a login item while the application's setting to keep it resident is on.
//
// The event and login-item members live in PerchAppCntlr+AppleEvent.cpp. Everything runs
// on the main thread.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

#include "AgentMenuTags.h"
#include "Carbon/AEDesc.h"
#include "PerchAppEnv.h"
#include "PerchApp_AboutWindow.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
namespace kd {
class Timer;
}

class PerchSleepWatcher;

class PerchAppCntlr : public QObject {
public:
    // The look of the agent's menu and windows, set once at start before the first of them:
    // one style on every desktop and a light palette, since the menu's pictures are drawn for
    // a light menu. The program and the window walk both start with it.
    static void installApplicationLook();

    // Menu tags (the AgentMenuTag table), in the int form the menu's actions carry.
    static constexpr int kTagCloseApp = kd::tagValue(AgentMenuTag::CloseApp);
    static constexpr int kTagVersionInfo = kd::tagValue(AgentMenuTag::VersionInfo);
    static constexpr int kTagLaunchApp = kd::tagValue(AgentMenuTag::LaunchApp);
    static constexpr int kTagJobBase = kd::tagValue(AgentMenuTag::JobBase);
    static constexpr int kTagFirstScan = kd::tagValue(AgentMenuTag::FirstScan);  // job number -1
    static constexpr int kFixedEntryCount = 5;
    // The application states in which a job may be chosen while it runs.
    static constexpr std::uint32_t kStateMain = 0;
    static constexpr std::uint32_t kStateOutputDone = 306;
    // The drain at start-up: polls and time.
    static constexpr int kDrainMaxCounter = 20;
    static constexpr qint64 kDrainMaxMs = 3000;
    static constexpr double kPollIntervalSeconds = 2.0;

    explicit PerchAppCntlr(PerchAppEnv env, QObject* parent = nullptr);
    ~PerchAppCntlr() override;

    // Start-up, in the order the agent needs: event handlers, key drain, application state,
    // menu, old login items, settings, poll timer.
    void init();
    // Quit: no timer, the application quit too when it runs, the login item per setting.
    void applicationWillTerminate();

    // ---- Poll ---------------------------------------------------------------------------
    void runTimer();
    void terminateTimer();
    bool isTimerRunning() const;
    void checkConnectStatus();
    void checkScannerAction(int connectErr, std::uint32_t btnStatus);
    void clearDeviceBtnStatus();

    // ---- Settings and menu ----------------------------------------------------------------
    void checkAppDataPlist(bool buildMenu);
    void createCustomMenuItem(const std::optional<QVariantMap>& settings, bool createMenu);
    void createDefaultMenuItem();
    void makeDefMenuItems();
    QIcon createFuncItemIcon(int funcType, const QString& appPath) const;
    // Every image name of the agent's bundle that the menu and the status item ask for.
    static QStringList imageNamesInUse();
    // The 37 x 16 entry image: key badge at (0, 0) for badge state 1, then the first-scan
    // image or the function icon at (21, 0).
    static constexpr int kJobImageWidth = 37;
    static constexpr int kJobImageHeight = 16;
    QIcon setJobMenuImg(QAction* item, bool isFoaMenu, int btnStatus, const QIcon& funcImg) const;
    void menuNeedsUpdate();
    void selectedAction(int tag);

    // ---- Application ----------------------------------------------------------------------
    bool checkLaunchedMainApp() const;
    bool launchMainApp();
    void openVersionPanel();
    int showAlert();
    // The application ended (found by the poll while it was known to run).
    void didTerminateApp();
    void willPowerOff();
    // The session goes to sleep: the poll stops; it wakes up: the poll runs again. Called by
    // the sleep watcher when the environment asks for it.
    void sleep();
    void wakeUp();
    // Sleep and wake-up are watched (the bus and logind were reached).
    bool isWatchingSleep() const;

    // ---- Events (PerchAppCntlr+AppleEvent.cpp) ------------------------------------------
    kd::carbon::AEDesc getTargetDescriptor() const;
    void setAppleEvent();
    // Handlers removed and listening stopped (at destruction).
    void removeAppleEvent();
    kd::carbon::OSErr handleCheckStatus(const kd::carbon::AppleEvent& event, kd::carbon::AppleEvent& reply);
    kd::carbon::OSErr handleButtonAction(const kd::carbon::AppleEvent& event, kd::carbon::AppleEvent& reply);
    void transConnectInfo(std::int16_t connectStatus, std::uint32_t btnStatus, bool appStatus);
    void transAppDataCheck(bool unused);
    void transAppActiveWindowInfo();
    void transVersionPanelInfo();
    void transScanInfo(int jobNum);
    void transCloseAppInfo();

    // ---- Login items (PerchAppCntlr+AppleEvent.cpp) ---------------------------------------
    // The agent's identity in the list: the file URL of its program followed by "/".
    QString loginIdentity() const;
    bool checkLoginItem() const;
    bool deleteJunkLoginItem();
    void loginEntry(const QString& bundlePath, bool addEntry);

    // ---- State, for the tray and tests -------------------------------------------------------
    QMenu* statusItemMenu() const { return mStatusItemMenu; }
    QSystemTrayIcon* statusItem() const { return mStatusItem; }  // null without a tray
    QString statusImageName() const { return mStatusImageName; }
    QString statusToolTip() const { return mStatusToolTip; }
    bool startingAppPlugInScn() const { return mStartingAppPlugInScn; }
    bool showIcnLogInPC() const { return mShowIcnLogInPC; }
    bool modalFlag() const { return mModalFlag; }
    bool openAppStatus() const { return mOpenAppStatus; }
    int connectErr() const { return mConnectErr; }
    std::uint32_t buttonStatus() const { return mButtonStatus; }
    std::uint32_t appState() const { return mAppState; }
    int scanModeNum() const { return mScanModeNum; }
    PerchApp_AboutWindow* versionPanel() const { return mVersionPanel; }

private:
    QAction* newEntry(const QString& title, int tag, const QIcon& icon);
    void setStatusImage(int connectErr);
    QIcon dammyImage() const;

    PerchAppEnv mEnv;
    QPointer<PerchApp_AboutWindow> mVersionPanel;
    // Sleep and wake-up from the session (with env.watchSleep).
    PerchSleepWatcher* mSleepWatcher = nullptr;
    QMenu* mStatusItemMenu = nullptr;
    QSystemTrayIcon* mStatusItem = nullptr;
    bool mStartingAppPlugInScn = false;
    bool mShowIcnLogInPC = true;
    bool mModalFlag = false;
    bool mOpenAppStatus = false;
    int mConnectErr = 0;
    std::uint32_t mButtonStatus = 0;
    std::uint32_t mAppState = 0;
    int mScanModeNum = 0;
    std::shared_ptr<kd::Timer> mConnectStatusTimer;
    bool mTimerRunning = false;
    QIcon mDammyImage;
    kd::carbon::AEDesc mTargetAppAed;
    bool mHasTarget = false;
    bool mListening = false;
    QAction* mDefFoaMItem = nullptr;
    QAction* mDef01MItem = nullptr;
    QAction* mDef0301MItem = nullptr;
    QAction* mDef0302MItem = nullptr;
    QString mStatusImageName;
    QString mStatusToolTip;
};
