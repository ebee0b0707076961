// The main controller's creation, launch, quit guard and quit sequence, the data source's
// windows, and the main-thread helpers every concern uses.
#include "AppMainCntlr.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <thread>

#include "AppMainCntlrMemberPeers.h"
#include "Foundation/MainThread.h"
#include "Foundation/Format.h"
#include "KD_Func.h"
#include "KD_Message.h"
#include "PelBundleAccess.h"
#include "PelDeviceCntlr.h"
#include "PelError.h"
#include "PelJobList.h"
#include "PelModelEnv.h"
#include "PelUtilsMethod.h"

// Set once the user has agreed to leave a finished or failed run. A quit can pass the guard more
// than once, and this keeps the question from being asked again.
std::atomic<bool> AppMainCntlr::sIsQuitApp{false};
// A plain pointer without ownership to the controller created last. The destructor clears it only
// if it still points to that object.
AppMainCntlr* AppMainCntlr::sSharedAppMainCntlr = nullptr;

namespace {

// These are lower limits for the computed default frame; a stored frame is not measured against
// them.
constexpr int kMinWindowWidth = 800;
constexpr int kMinWindowHeight = 600;

}  // namespace

// ---- The headless window and the device port -------------------------------------------

AppMainCntlrHeadlessUI::AppMainCntlrHeadlessUI(std::shared_ptr<PelPrefsSettingMdl> prefs)
    : mPrefs(prefs ? std::move(prefs) : std::make_shared<PelPrefsSettingMdl>())
{
}

void AppMainCntlrHeadlessUI::requestTerminate()
{
    // The quit is queued, so the caller finishes its own work before the event loop acts on it.
    // Without an application object nothing happens.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

// The port keeps no state of its own: its methods hand each call to the shared device controller,
// which is asked for here once already.
AppMainCntlrPelDevice::AppMainCntlrPelDevice()
{
    PelDeviceCntlr::sharedDeviceCntlr();
}

uint32_t AppMainCntlrPelDevice::curDSState() const { return PelDeviceCntlr::sharedDeviceCntlr()->curDSState(); }
bool AppMainCntlrPelDevice::isOpenScnPanel() const { return PelDeviceCntlr::sharedDeviceCntlr()->isOpenScnPanel(); }
bool AppMainCntlrPelDevice::openDS(std::shared_ptr<PelScanSettingMdl> model, bool isOpenScnPanel)
{
    return PelDeviceCntlr::sharedDeviceCntlr()->openDS(std::move(model), isOpenScnPanel);
}
void AppMainCntlrPelDevice::setIsScanCancel(bool cancel) { PelDeviceCntlr::sharedDeviceCntlr()->setIsScanCancel(cancel); }
bool AppMainCntlrPelDevice::isScanCancel() const { return PelDeviceCntlr::sharedDeviceCntlr()->isScanCancel(); }
bool AppMainCntlrPelDevice::isRunningMemXfer() const { return PelDeviceCntlr::sharedDeviceCntlr()->isRunningMemXfer(); }
bool AppMainCntlrPelDevice::isFinishMSGReset() const { return PelDeviceCntlr::sharedDeviceCntlr()->isFinishMSGReset(); }
bool AppMainCntlrPelDevice::wasSentCancelToDS() const { return PelDeviceCntlr::sharedDeviceCntlr()->wasSentCancelToDS(); }
void AppMainCntlrPelDevice::resetTmpFileIndex() { PelDeviceCntlr::sharedDeviceCntlr()->resetTmpFileIndex(); }

// ---- Creation ---------------------------------------------------------------------------

AppMainCntlr::AppMainCntlr(std::shared_ptr<AppMainCntlrUI> ui, std::shared_ptr<AppMainCntlrDevice> device,
                           std::shared_ptr<AppMainCntlrPeers> peers)
{
    // A PelError stops the setup at the step that threw, shows its message and requests the quit.
    // The constructor still completes, so the object is registered below even then, with the later
    // steps not done.
    try {
        mIsInitialized = false;
        mIsShowedPluginWin = false;
        // The window side is set first, because the catch block needs it to request the quit.
        mUI = ui ? std::move(ui) : std::make_shared<AppMainCntlrHeadlessUI>();
        // The default peers receive this object while it is still being built. The same default is
        // used by setPeers() for a null argument.
        mPeers = peers ? std::move(peers) : std::make_shared<AppMainCntlrMemberPeers>(this);
        PelUtilsMethod::createSetupAuthorization();
        mPeers->createPluginArray();
        mPeers->setAppleEvent();
        mAppState = kStateMain;
        setAppSettingObj(std::make_shared<PelAppSettingMdl>());
        mDeviceCntlr = device ? std::move(device) : std::make_shared<AppMainCntlrPelDevice>();
        mZQMainWin = nullptr;
        mZQSubWin = nullptr;
        mIsAutoCloseApp = false;
        mBeforeResp = nullptr;
        mSettingsStore.loadJobListMdlFromFile();
        setUpNotification();
        mIsErrInFinalOutput = false;
        mIsContinueScanState = false;
    } catch (const PelError& error) {
        KD_Message::showErrorPanel(error);
        if (mUI)
            mUI->requestTerminate();
    }
    sSharedAppMainCntlr = this;
    PelDeviceCntlr::setDelegate(this);
}

AppMainCntlr::~AppMainCntlr()
{
    // The work threads use this object to their end.
    stopWorkThreads();
    removeNotification();
    // This has to follow stopWorkThreads(), whose event loop can still start delayed calls that
    // hold this object. Cancelled here, they cannot run after it is gone.
    kd::Delayed::cancelPreviousPerformRequests(this);
    // A controller created later may have registered itself meanwhile, and its registration must
    // survive this one's end. The shared pointer below is treated the same way.
    if (PelDeviceCntlr::delegate() == this)
        PelDeviceCntlr::setDelegate(nullptr);
    if (sSharedAppMainCntlr == this)
        sSharedAppMainCntlr = nullptr;
}

AppMainCntlr* AppMainCntlr::sharedAppMainCntlr()
{
    return sSharedAppMainCntlr;
}

void AppMainCntlr::initializeClass()
{
    PelSettingsStore::checkAppPlistIfDiffRemove();
}

void AppMainCntlr::setPeers(std::shared_ptr<AppMainCntlrPeers> peers)
{
    mPeers = peers ? std::move(peers) : std::make_shared<AppMainCntlrMemberPeers>(this);
}

void AppMainCntlr::setLaunchInfo(int launchType, int jobNum, uint32_t btnStatus, int connectStatus)
{
    // The values are only kept here. applicationWillFinishLaunching() acts on them, so they must
    // be set before it runs.
    mLaunchType = launchType;
    mJobNum = jobNum;
    mBtnStatus = btnStatus;
    mConnectStatus = connectStatus;
}

std::shared_ptr<PelPrefsSettingMdl> AppMainCntlr::prefsSettingObj() const
{
    return mUI ? mUI->prefsSettingObj() : nullptr;
}

// ---- Launch -----------------------------------------------------------------------------

void AppMainCntlr::applicationWillFinishLaunching()
{
    mPeers->checkPluginAndSetup();
    mIsInitialized = true;
    mUI->checkAndUpdateTheme();
    initJobListMainTV();
    mUI->updateMainTopView(false);

    const auto& defaults = pelModelEnv().userDefaults;
    // Decided once at the start, because the answer is used twice: it holds back the launch scan
    // and later brings up the offer.
    const bool offerDue = isEvernoteOfferDue();

    // Window frame: the stored one kept on screen, else 90 % of the visible frame, centred.
    const QRect visible = mUI->visibleScreenFrame();
    std::optional<QRect> stored;
    if (defaults)
        stored = PelSettingsStore::rectFromString(
            defaults->objectForKey(PelSettingsStore::kMainWindowFrameKey).toString());
    if (stored) {
        QRect frame = *stored;
        if (!visible.isEmpty()) {
            // Right and bottom come first, left and top last, so a frame larger than the screen
            // keeps its top left corner visible. On a screen from 0 to 1439, a frame 1600 wide at
            // 100 first moves to -160 and then to 0. The size is not changed.
            if (frame.right() > visible.right())
                frame.moveRight(visible.right());
            if (frame.bottom() > visible.bottom())
                frame.moveBottom(visible.bottom());
            if (frame.left() < visible.left())
                frame.moveLeft(visible.left());
            if (frame.top() < visible.top())
                frame.moveTop(visible.top());
        }
        mUI->setMainWindowFrame(frame);
    } else {
        // A visible frame of 1440 by 900 gives 1296 by 810. One of 800 by 600 would give 720 by
        // 540 and is raised to the minimum, as is an empty frame.
        const int w = std::max(kMinWindowWidth, int(visible.width() * 0.9));
        const int h = std::max(kMinWindowHeight, int(visible.height() * 0.9));
        QRect frame(0, 0, w, h);
        frame.moveCenter(visible.center());
        mUI->setMainWindowFrame(frame);
    }
    if (defaults) {
        const QString listSize = defaults->objectForKey(PelSettingsStore::kJobListViewSizeKey).toString();
        if (auto size = PelSettingsStore::sizeFromString(listSize))
            mUI->setJobListViewSize(*size);
    }

    // Launch type 0 only checks the connection. Types 1 and 2 go straight on to a scan, for a job
    // number or for the device's button status, but that scan is left out when the offer is due.
    if (mLaunchType == 0) {
        mUI->checkConnect();
    } else if (!offerDue) {
        mUI->orderFrontMainWindow();
        if (mLaunchType == 1)
            mPeers->scanFromPerchMenu(mJobNum);
        else if (mLaunchType == 2)
            mPeers->scanFromPerchDeviceBtn(0, mBtnStatus, false);
    }
    mUI->setFocusInStartBtn();
    mUI->orderFrontMainWindow();
    if (offerDue) {
        const QString text = kd::formatString(PelBundleAccess::localizedString("Cnfm_RegisterEvernoteYesOrNo"),
                                              {PelBundleAccess::localizedString("JobList_Def04"),
                                               PelBundleAccess::localizedString("JobList_Def05")});
        mUI->showEvernoteOffer(text);
        // Shown once, whatever the answer.
        if (defaults)
            defaults->setObject(PelSettingsStore::kIsShowedRegEvernoteKey, true);
    }
}

bool AppMainCntlr::isEvernoteOfferDue() const
{
    const auto& defaults = pelModelEnv().userDefaults;
    // Without a settings store the offer counts as not yet shown.
    const bool shown = defaults && defaults->objectForKey(PelSettingsStore::kIsShowedRegEvernoteKey).toBool();
    // The two jobs need two free slots.
    return PelUtilsMethod::currentOSVersion() >= 0x1050 && !shown && countOfJLMdlForMainJLDisp() <= 10 &&
           !KD_Func::defaultEvernotePath().isEmpty();
}

void AppMainCntlr::registerEvernoteSheetDidEnd(int returnCode)
{
    if (returnCode != 1)
        return;
    bool failed = false;
    for (int number = 0; number < 2 && !failed; ++number) {
        // The slot is counted afresh in each round, so the second job goes behind the first. A
        // failure ends the loop and shows one message; a first job already registered stays in the
        // list.
        const int slot = countOfJLMdlForMainJLDisp();
        std::shared_ptr<PelJobListSettingMdl> job;
        if (slot >= 2 && slot <= 11)
            job = PelJobListSettingMdl::initEvernoteJob(slot, number);
        if (job)
            replaceMdlInJLMdlArray(job);
        else
            failed = true;
    }
    if (failed)
        KD_Message::showPanel("Error", "Err_JobRegisterFailed", "OK", nullptr, nullptr, 2, 0, true);
    mUI->reloadJobTable();
}

bool AppMainCntlr::validateMenuItem(MenuAction action) const
{
    using Window = AppMainCntlrUI::Window;
    switch (action) {
    case MenuAction::Terminate: return !isModalWindow();
    case MenuAction::ShowAbout: return !isShowedPluginWin();
    case MenuAction::ShowPrefs: return isMainTopState() && !isModalWindow();
    case MenuAction::PerformClose:
        // The main window may be closed only while nothing modal is up. The other two need only be
        // active.
        return (mUI->isWindowActive(Window::Main) && !isModalWindow()) || mUI->isWindowActive(Window::About) ||
               mUI->isWindowActive(Window::Prefs);
    case MenuAction::Other: return true;
    }
    return true;
}

void AppMainCntlr::performClosePel()
{
    using Window = AppMainCntlrUI::Window;
    // The order of the list decides: the first active window is closed and the rest are left
    // alone.
    for (Window window : {Window::Main, Window::About, Window::Prefs}) {
        if (mUI->isWindowActive(window)) {
            mUI->performCloseWindow(window);
            return;
        }
    }
}

// ---- Quit -------------------------------------------------------------------------------

bool AppMainCntlr::applicationShouldTerminate()
{
    return isValidAppTerminate();
}

// Closing the main window means quitting. The quit is queued, so this call returns its answer
// first, and terminatePel() then passes the same guard again.
bool AppMainCntlr::windowShouldClose(bool isMainWindow)
{
    if (!isValidAppTerminate())
        return false;
    if (isMainWindow)
        performTerminate();
    return true;
}

void AppMainCntlr::checkAndShowScanningOrProcessingMsg()
{
    const int s = appState();
    const char* key = nullptr;
    // States between the two ranges, 104 to 299, get no message here, even where
    // isValidAppTerminate() refuses the quit.
    if (s >= 100 && s <= 103)
        key = "Err_NotQuitAppInScanning";
    else if (s >= 300 && s <= 305)
        key = "Err_NotQuitAppInProcessing";
    if (key)
        KD_Message::showPanel("Error", key, "OK", nullptr, nullptr, 2, 0, true);
}

// Three things count as modal: a modal window of the application, an open data source window, and
// a plug-in's settings window. Quitting and several menu items depend on the answer.
bool AppMainCntlr::isModalWindow() const
{
    return mUI->hasModalWindow() || isOpenZQWin() || mIsShowedPluginWin.load();
}

bool AppMainCntlr::isValidAppTerminate()
{
    if (isModalWindow())
        return false;
    // A running scan thread refuses the quit before the state is looked at, so even a state that
    // would allow quitting does not help while the thread works.
    if (isRunningScanThread()) {
        checkAndShowScanningOrProcessingMsg();
        return false;
    }
    const int s = appState();
    // Outside 100 to 305 no run is in progress and the quit is free. Inside, only the three states
    // below can be left by asking the user; the others refuse.
    if (s < 100 || s > 305)
        return true;
    if (s == kStateScanFinished || s == kStateScanFailed || s == kStateConfirm) {
        if (sIsQuitApp.load())
            return true;
        const int answer = askLeaveScanRun(true, false);
        // The second answer and a refused question keep the application open. The first one throws
        // away the images and the temporary folder. Any other answer goes on to quit without
        // discarding them at this point.
        if (answer == KD_Message::kResultSecond || answer == KD_Message::kResultRefused)
            return false;
        if (answer == KD_Message::kResultFirst) {
            releaseImgInfoArray(true);
            PelUtilsMethod::removeTmpFolder();
        }
        sIsQuitApp = true;
        return true;
    }
    checkAndShowScanningOrProcessingMsg();
    return false;
}

void AppMainCntlr::performTerminate()
{
    performOnMainLater([this] { terminatePel(); });
}

void AppMainCntlr::terminatePel()
{
    // The guard runs again here because the state may have changed since the call was queued.
    // Saving and clean-up come before the quit is requested.
    if (applicationShouldTerminate()) {
        applicationWillTerminate();
        mUI->requestTerminate();
    }
}

void AppMainCntlr::applicationWillTerminate()
{
    PelUtilsMethod::releaseAuthorization();
    mPeers->releaseAgentTarget();
    clearExceptTargetFuncByIndex(-1, false, true);
    mPeers->saveAppSettingForLogin();
    // The settings are written while the peers and models are still in place; the plug-ins, images
    // and file lists are released around and after that.
    mSettingsStore.saveJobListMdlToFile();
    releaseImgInfoArray(false);
    PelUtilsMethod::removeTmpFolder();
    if (const auto appSetting = appSettingObj())
        appSetting->saveAppSttingToFile();
    mUI->terminateSettingPanels();
    mPeers->releasePluginArray();
    mBeforeResp = nullptr;
    mThumbnailArray.clear();
    mPeers->releaseWriteFilePathArray(false);
    mOutputWriters.setTmpWriteFileNameArray(std::nullopt);
    // Observers and delayed calls go last, so nothing that the steps above have posted or queued
    // on this object is delivered later.
    removeNotification();
    kd::Delayed::cancelPreviousPerformRequests(this);
}

// ---- Observers ---------------------------------------------------------------------------

void AppMainCntlr::setUpNotification()
{
    // Dropping the earlier observers first keeps a second call from handling each notification
    // twice.
    removeNotification();
    auto& center = kd::NotificationCenter::defaultCenter();
    auto observe = [&](const char* name, std::function<void(kd::Notification&)> handler) {
        // mObservers keeps one entry for each observation, and removeNotification() ends them
        // together by clearing the list.
        mObservers.emplace_back(center, center.addObserver(this, QString::fromLatin1(name), std::move(handler)));
    };
    // The windows arrive as the poster's widgets; the window side says which window it is.
    auto window = [this](kd::Notification& n) { return n.object ? mUI->windowOfNotificationObject(n.object) : nullptr; };
    observe(NSWindowWillMiniaturizeNotification, [this, window](kd::Notification& n) { willMiniZQWindow(window(n)); });
    observe(NSWindowDidDeminiaturizeNotification, [this, window](kd::Notification& n) { didDeminiZQWindow(window(n)); });
    observe(Driver_MSG_CLOSEDSOK_Notification, [this](kd::Notification&) { driver_MSG_CLOSEDSOK_Notification(); });
    observe(ShowZQWindowNotification, [this, window](kd::Notification& n) { showZQWindow(window(n)); });
    observe(HideZQWindowNotification, [this, window](kd::Notification& n) { hideZQWindow(window(n)); });
}

void AppMainCntlr::removeNotification()
{
    mObservers.clear();
}

// ---- The data source's windows ----------------------------------------------------------

namespace {

// The data source has its own settings dialog open (not a scan without it).
bool isDialogMode(const AppMainCntlrDevice* device)
{
    return device && device->isOpenScnPanel();
}

}  // namespace

void AppMainCntlr::showZQWindow(QObject* window)
{
    if (!window)
        return;
    // Two slots are filled in the order the windows appear. The main slot can be empty while the
    // other is taken, after the first window was hidden, so the comparison keeps one window from
    // holding both. A third window is ignored.
    if (!mZQMainWin) {
        if (window == mZQSubWin)
            return;
        mZQMainWin = window;
    } else if (!mZQSubWin) {
        if (window == mZQMainWin)
            return;
        mZQSubWin = window;
    } else {
        return;
    }
    // Only a data source with its own dialog blocks the parent window. Bringing the windows to the
    // front waits for the event loop in either mode.
    if (isDialogMode(mDeviceCntlr.get()))
        mUI->beginDataSourceModal(window);
    performOnMainLater([this] { orderFrontDriverWinByPerform(); });
}

void AppMainCntlr::hideZQWindow(QObject* window)
{
    if (!isOpenZQWin() || !window)
        return;
    // A window held in neither slot is not this controller's to end.
    if (window != mZQMainWin && window != mZQSubWin)
        return;
    // Ended whatever the mode now: the dialog may already count as closed when it hides.
    mUI->endDataSourceModal(window);
    // Only the slot is emptied. A remaining second window stays where it is, and the next one
    // shown takes the main slot.
    if (window == mZQMainWin)
        mZQMainWin = nullptr;
    else
        mZQSubWin = nullptr;
}

void AppMainCntlr::willMiniZQWindow(QObject* window)
{
    if (!isDialogMode(mDeviceCntlr.get()) || !isOpenZQWin())
        return;
    if (window && (window == mZQMainWin || window == mZQSubWin))
        mUI->endDataSourceModal(window);
    // The parent stays blocked while the dialog is away.
    mUI->shieldDataSourceParent();
}

void AppMainCntlr::didDeminiZQWindow(QObject* /*window*/)
{
    if (!isDialogMode(mDeviceCntlr.get()) || !isOpenZQWin())
        return;
    // The window in the main slot goes first, whichever one came back; the other is used only when
    // that slot is empty.
    mUI->beginDataSourceModal(mZQMainWin ? mZQMainWin.data() : mZQSubWin.data());
}

void AppMainCntlr::orderFrontDriverWinByPerform()
{
    // This runs from a queued call, and either slot may have been emptied since it was queued.
    for (QObject* window : {mZQMainWin.data(), mZQSubWin.data()}) {
        if (window)
            mUI->orderFrontIfVisibleAndKey(window);
    }
}

// ---- Main-thread helpers ----------------------------------------------------------------

bool AppMainCntlr::isMainThread() const
{
    return kd::MainThread::isMainThread();
}

void AppMainCntlr::performOnMainWaiting(const std::function<void()>& fn)
{
    // On the main thread the function must run directly: queuing it and then waiting would block
    // the very thread that has to run it. From another thread the caller waits until it has run.
    if (kd::MainThread::isMainThread()) {
        fn();
        return;
    }
    kd::MainThread::perform(fn, kd::PerformOptions{true, kd::RunLoopMode::Default, -1});
}

void AppMainCntlr::performOnMainLater(const std::function<void()>& fn, int delayMs)
{
    // The delayed call is registered under this object, so that cancelPreviousPerformRequests()
    // can find it. Milliseconds become seconds, 250 giving 0.25.
    if (kd::MainThread::isMainThread()) {
        kd::Delayed::performAfterDelay(this, QString(), fn, delayMs / 1000.0, kd::RunLoopMode::Default);
        return;
    }
    // Another thread first hands the request over without waiting, and the delay starts only once
    // the main thread takes it up. Until then it is not among the delayed calls, so cancelling
    // those does not reach it.
    kd::MainThread::perform(
        [this, fn, delayMs] {
            kd::Delayed::performAfterDelay(this, QString(), fn, delayMs / 1000.0, kd::RunLoopMode::Default);
        },
        kd::PerformOptions{false, kd::RunLoopMode::Default, -1});
}

void AppMainCntlr::performOnNewThread(std::function<void()> fn)
{
    std::lock_guard lock(mWorkThreadsLck);
    // The flag is tested under the same lock that stopWorkThreads() sets it under, so no thread
    // can slip in after the stop. The function is then dropped without notice.
    if (mIsStoppingWorkThreads.load())
        return;
    // Threads that have ended are joined here, so the list stays short during a long run.
    std::erase_if(mWorkThreads, [](WorkThread& work) {
        if (!work.finished->load())
            return false;
        // The join hardly waits, since the flag is the last thing a thread sets. A std::thread
        // must be joined before its entry is erased, or its destructor ends the process.
        work.thread.join();
        return true;
    });
    // The flag is shared between the thread and its list entry, so it stays valid when the vector
    // moves or drops the entry.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([fn = std::move(fn), finished] {
        // An exception leaving the function would end the process, as in any std::thread, so the
        // work has to catch its own errors.
        fn();
        finished->store(true);
    });
    mWorkThreads.push_back(WorkThread{std::move(thread), std::move(finished)});
}

int AppMainCntlr::workThreadCount() const
{
    std::lock_guard lock(mWorkThreadsLck);
    // Threads that have ended but are not yet joined are counted too. isRunningWorkThreads() is
    // the one that leaves them out.
    return int(mWorkThreads.size());
}

bool AppMainCntlr::isRunningWorkThreads() const
{
    std::lock_guard lock(mWorkThreadsLck);
    return std::any_of(mWorkThreads.begin(), mWorkThreads.end(),
                       [](const WorkThread& work) { return !work.finished->load(); });
}

void AppMainCntlr::stopWorkThreads()
{
    {
        std::lock_guard lock(mWorkThreadsLck);
        // The flag is set even when the list is empty and is not taken back here, so from now on
        // performOnNewThread() starts nothing.
        mIsStoppingWorkThreads = true;
        if (mWorkThreads.empty())
            return;
    }
    // The work is only asked to stop: writing through its cancel flag, a scan through the device.
    // The threads end at their own pace, which the wait below allows for.
    setIsWriteFileCancel(true);
    if (mDeviceCntlr && isRunningScanThread())
        mDeviceCntlr->setIsScanCancel(true);
    auto allFinished = [this] {
        // The lock is taken anew for each test and not held while the event loop runs. Otherwise a
        // main-thread call that starts or counts work threads would lock the same mutex again.
        std::lock_guard lock(mWorkThreadsLck);
        return std::all_of(mWorkThreads.begin(), mWorkThreads.end(),
                           [](const WorkThread& work) { return work.finished->load(); });
    };
    // The threads' waited main-thread calls run here. A thread blocked for good would be a
    // fault of its own; the wait has no end so that nothing is destroyed under it.
    kd::MainThread::runEventLoopUntil(allFinished, -1.0, 0.01);
    std::vector<WorkThread> threads;
    {
        std::lock_guard lock(mWorkThreadsLck);
        // The entries are moved out under the lock and joined without it, so the mutex is held
        // only for the swap.
        threads.swap(mWorkThreads);
    }
    for (auto& work : threads)
        work.thread.join();
    // Calls the threads queued without waiting still name this object: run them now.
    kd::MainThread::runEventLoopFor(0.0);
}

// ---- The window's delegate calls handed through ------------------------------------------

QSizeF AppMainCntlr::previewSizeByMainWindow(bool atMinimumWindowSize) const
{
    return mUI->previewSizeByMainWindow(atMinimumWindowSize);
}

void AppMainCntlr::setStateInfoStrForProcWinForPfm(const QStringList& stateAndInfo)
{
    // value() gives an empty string for a missing entry, so a list with only the state leaves the
    // info empty.
    const QString state = stateAndInfo.value(0);
    const QString info = stateAndInfo.value(1);
    // The caller waits until the window has taken both texts, so a work thread goes on only after
    // its progress is shown. The lambda holds its own copies of them.
    performOnMainWaiting([this, state, info] { mUI->setStateInfoStrForProcWin(state, info); });
}

void AppMainCntlr::sendChangeValidWatchingDeviceBtn(bool valid)
{
    mPeers->sendChangeValidWatchingDeviceBtn(valid);
}
