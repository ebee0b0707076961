// AppMainCntlr: the application's one main controller (its delegate). It is a front with
// concerns behind it.
//
// The front is the controller's own: its core state, creation, launch and quitting, the
// state machine, the settings checks and the main settings panel, and delivery. Each of
// these is a section below opening with its access specifier, defined in
// AppMainCntlr+<Concern>.cpp.
//
// The controller is the application's composition root: it constructs every concern once,
// as a member, and wires it to the others. A concern moved onto narrow interfaces
// (PelConcernPorts.h) takes in its constructor only the concerns it uses, as those
// interfaces: the page reader, the TIFF and JPEG writers and the settings store. The others
// (the scan run and its page list, PelScanRun; the output plug-ins, PelPlugins over
// PelPluginHost; the link with the menu-bar agent, PelAgentSession over PelAgentLink; ...)
// still reach the window, the device port and the other concerns through the controller,
// which offers some of their calls under their own names as inline forwarders; callers and
// tests reach a concern itself through its accessor (scanRun(), jobTable(), ...). Every work
// thread the controller starts, for whichever concern, is the controller's and is joined
// before it goes.
//
// The output concerns are classes of their own too: the job table (PelJobTable), the mail
// limit (PelMailLimit), the settings store (PelSettingsStore), the page writers and written
// files (PelOutputWriters), the PDF, TIFF and JPEG writers, the page reader, the renamer
// and printing (PelPrintJob).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "AppMainCntlrDevice.h"
#include "AppMainCntlrPeers.h"
#include "AppMainCntlrUI.h"
#include "MainWindowTags.h"
#include "Foundation/NotificationCenter.h"
#include "PelAgentSession.h"
#include "PelAppSettingMdl.h"
#include "PelConcernPorts.h"
#include "PelDeviceCntlrDelegate.h"
#include "PelFileRenamer.h"
#include "PelFuncSettingMdl.h"
#include "PelJPEGWriter.h"
#include "PelJobListSettingMdl.h"
#include "PelJobTable.h"
#include "PelMailLimit.h"
#include "PelOutputWriters.h"
#include "PelPDFWriter.h"
#include "PelPageImageReader.h"
#include "PelPlugins.h"
#include "PelPrefsSettingMdl.h"
#include "PelPrintJob.h"
#include "PelScanRun.h"
#include "PelScanSettingMdl.h"
#include "PelSettingsStore.h"
#include "PelTIFFWriter.h"
#include "ProcessWindowTags.h"

class PelOutputPlugin;
class PelPluginHost;

class AppMainCntlr : public QObject, public PelDeviceCntlrDelegate, public PelRunState {
public:
    // Front: creation, launch, quitting, the data source's windows and the main-thread helpers.
    // Creation: the window stand-in, the device port and the other concerns' work. Null
    // gives the headless window, the device controller singleton and the controller's own
    // members (AppMainCntlrMemberPeers). The
    // controller must be created on the main thread (it performs calls there).
    explicit AppMainCntlr(std::shared_ptr<AppMainCntlrUI> ui = nullptr,
                          std::shared_ptr<AppMainCntlrDevice> device = nullptr,
                          std::shared_ptr<AppMainCntlrPeers> peers = nullptr);
    ~AppMainCntlr() override;
    AppMainCntlr(const AppMainCntlr&) = delete;
    AppMainCntlr& operator=(const AppMainCntlr&) = delete;

    // The one controller of the process (the last one created and not yet destroyed).
    static AppMainCntlr* sharedAppMainCntlr();
    // Once per process before any setting is read: the settings-version check.
    static void initializeClass();

    AppMainCntlrUI* ui() const { return mUI.get(); }
    AppMainCntlrDevice* deviceCntlr() const { return mDeviceCntlr.get(); }
    AppMainCntlrPeers* peers() const { return mPeers.get(); }
    // The peers themselves, for work that must keep them while it runs.
    std::shared_ptr<AppMainCntlrPeers> sharedPeers() const { return mPeers; }
    void setPeers(std::shared_ptr<AppMainCntlrPeers> peers);

    bool isInitialized() const { return mIsInitialized; }
    void applicationWillFinishLaunching();
    // The quit request: true to quit now.
    bool applicationShouldTerminate();
    // A window's close box: true lets it close; closing the main window requests the quit.
    bool windowShouldClose(bool isMainWindow);
    void applicationWillTerminate();
    bool isValidAppTerminate();
    void checkAndShowScanningOrProcessingMsg();
    // Requests the quit through the event loop.
    void performTerminate();
    void terminatePel();
    bool isModalWindow() const;
    // The preferences model of the preferences controller; null without one.
    std::shared_ptr<PelPrefsSettingMdl> prefsSettingObj() const;

    // The menu items the controller decides on.
    enum class MenuAction { Terminate, ShowAbout, ShowPrefs, PerformClose, Other };
    bool validateMenuItem(MenuAction action) const;
    // The Close menu item: the first active window of main, about, preferences.
    void performClosePel();
    // The end of the one-time offer: 1 adds the two Evernote jobs in the first free slots.
    void registerEvernoteSheetDidEnd(int returnCode);
    // The offer is due at launch (a supported system, not shown before, two free slots,
    // the application installed).
    bool isEvernoteOfferDue() const;

    // The launch reason reported by the agent (0 none, 1 a job from the menu, 2 the key).
    void setLaunchInfo(int launchType, int jobNum, uint32_t btnStatus, int connectStatus);
    int launchType() const { return mLaunchType; }
    int jobNum() const { return mJobNum; }
    uint32_t btnStatus() const { return mBtnStatus; }
    int connectStatus() const { return mConnectStatus; }
    void setConnectStatus(int status) { mConnectStatus = status; }

    // The observers of the data source's windows, the driver dialog's OK and the window
    // miniaturising; registered at creation, removed at quit and destruction.
    void setUpNotification();
    void removeNotification();

    // The data source's windows (shown, hidden, miniaturised, restored). While the device
    // controller has the data source open with its own settings dialog they run modal over
    // the process window (when shown) or the main window; otherwise they are only remembered.
    void showZQWindow(QObject* window);
    void hideZQWindow(QObject* window);
    void willMiniZQWindow(QObject* window);
    void didDeminiZQWindow(QObject* window);
    void orderFrontDriverWinByPerform();
    bool isOpenZQWin() const { return mZQMainWin != nullptr || mZQSubWin != nullptr; }
    QObject* zqMainWin() const { return mZQMainWin; }
    QObject* zqSubWin() const { return mZQSubWin; }

    bool isShowedPluginWin() const { return mIsShowedPluginWin.load(); }
    void setIsShowedPluginWin(bool shown) { mIsShowedPluginWin.store(shown); }

    // Runs fn on the main thread and waits (directly when already there).
    void performOnMainWaiting(const std::function<void()>& fn);
    // Runs fn on the main thread later (after delayMs), without waiting.
    void performOnMainLater(const std::function<void()>& fn, int delayMs = 0);
    // Runs fn on a new work thread of the controller. Every work thread is joined before the
    // controller goes (stopWorkThreads); once they are being stopped nothing new starts.
    void performOnNewThread(std::function<void()> fn);
    // Main thread only: stops the output (write-cancel flag, scanner cancel), lets the work
    // threads finish while the main thread's event loop runs (they wait on it for their
    // main-thread calls and state changes), joins them, and runs the calls they queued. No
    // work thread starts afterwards. The destructor calls it; a program calls it before it
    // leaves its event loop for good.
    void stopWorkThreads();
    // The work threads are being stopped: waits of the writers end at once.
    bool isStoppingWorkThreads() const { return mIsStoppingWorkThreads.load(); }
    // Work threads started and not yet joined.
    int workThreadCount() const;
    // Work threads still at work (a page being written, a text being recognised).
    bool isRunningWorkThreads() const;
    bool isMainThread() const;

    // The window's delegate calls handed through (preview size, status line).
    QSizeF previewSizeByMainWindow(bool atMinimumWindowSize) const override;
    void setStateInfoStrForProcWinForPfm(const QStringList& stateAndInfo) override;
    void sendChangeValidWatchingDeviceBtn(bool valid) override;

private:
    // Front: the controller's core state. The run state of a concern is that concern's own
    // and the front reaches it through the concern's calls: the jobs, the working copies,
    // the application settings and their lock are the job table's (PelJobTable), the
    // written files, the names edited at confirm and the writers' locks the output writers'
    // (PelOutputWriters). The window (mUI) is the front's; the writers keep a reference to it.
    std::shared_ptr<AppMainCntlrUI> mUI;
    std::shared_ptr<AppMainCntlrPeers> mPeers;
    std::vector<kd::ObserverRegistration> mObservers;

    bool mIsInitialized = false;
    // Written on the main thread only; read anywhere.
    std::atomic<int> mAppState{0};
    // Set and cleared on the main thread by setAppState, read by the page writers too.
    mutable std::mutex mOutputNameTimeLock;
    std::optional<QDateTime> mOutputNameTime;
    std::shared_ptr<AppMainCntlrDevice> mDeviceCntlr;
    // Guarded: a data source that destroys a window without hiding it leaves nothing behind.
    QPointer<QObject> mZQMainWin;
    QPointer<QObject> mZQSubWin;
    std::atomic<bool> mIsAutoCloseApp{false};
    QObject* mBeforeResp = nullptr;
    int mLaunchType = 0;
    int mJobNum = 0;
    uint32_t mBtnStatus = 0;
    int mConnectStatus = 0;
    std::atomic<bool> mIsErrInFinalOutput{false};
    std::atomic<bool> mIsContinueScanState{false};
    QList<QImage> mThumbnailArray;
    QSizeF mPreviewInitSize;
    std::atomic<bool> mIsShowedPluginWin{false};
    // The work threads (writers, output steps) with their "finished" marks.
    struct WorkThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    mutable std::mutex mWorkThreadsLck;
    std::vector<WorkThread> mWorkThreads;
    std::atomic<bool> mIsStoppingWorkThreads{false};

    // A quit was granted after asking; the question is not asked again.
    static std::atomic<bool> sIsQuitApp;
    static AppMainCntlr* sSharedAppMainCntlr;

public:
    // Front: the application state machine (the state number, its one writer, the predicates).
    // State numbers.
    static constexpr int kStateMain = 0;
    static constexpr int kStateStandby = 100;
    static constexpr int kStateReady = 101;
    static constexpr int kStateScanning = 102;
    static constexpr int kStateWriting = 103;
    static constexpr int kStateScanFinished = 104;
    static constexpr int kStateScanFailed = 105;
    static constexpr int kStateConfirm = 200;
    static constexpr int kStateOutputStarted = 300;
    static constexpr int kStateWriteAll = 301;
    static constexpr int kStatePrint = 302;
    static constexpr int kStateAfterConfirm = 303;
    static constexpr int kStateRenameAndMove = 304;
    static constexpr int kStateHandOver = 305;
    static constexpr int kStateDone = 306;
    static constexpr int kStateOutputFailed = 307;
    static constexpr int kStateOutputFailed2 = 308;
    // The automatic quit fires this long after the finished state is entered.
    static constexpr int kAutoCloseDelayMs = 5000;

    // The one writer of the state; main thread only (other threads use setAppStateNum).
    void setAppState(int state) override;
    // From any thread: performed on the main thread, waiting until done. An invalid
    // variant or a non-number is ignored.
    void setAppStateNum(const QVariant& number);
    int appState() const override { return mAppState.load(); }
    // The moment the rule-based file names of this output are made of: fixed when the confirm
    // view first shows them, so the name written is the name shown; none outside an output.
    std::optional<QDateTime> outputNameTime() const;

    bool isMainTopState() const;
    bool isExecuteScnState() const override;
    bool isExeScningState() const override;
    bool isScanningOrWritingState() const;
    bool isFinishScnState() const;
    bool isStandbyScnState() const;
    bool isConfirmFuncState() const;
    bool isValidCancelState() const;
    bool isExecuteScnFuncState() const;
    bool isOutputProcessingState() const;
    bool isFinishState() const;
    bool isFinishFixState() const;
    bool isValidAutoCloseApp() const;

    void setIsAutoCloseApp(bool value);
    bool isAutoCloseApp() const { return mIsAutoCloseApp.load(); }
    void setIsErrInFinalOutput(bool value) { mIsErrInFinalOutput.store(value); }
    bool isErrInFinalOutput() const { return mIsErrInFinalOutput.load(); }
    void setIsContinueScanState(bool value) { mIsContinueScanState.store(value); }
    bool isContinueScanState() const { return mIsContinueScanState.load(); }

    // The controller's own rules for a state just entered, then the window's refresh.
    void updateUIByAppState();
    // Starts the work of the state just entered.
    void shiftNextDisposeByAppState();
    void terminateByAutoClose();

public:
    // The scan run (PelScanRun): its calls under their own names.
    using LeaveSender = PelScanRun::LeaveSender;
    PelScanRun& scanRun() { return mScanRun; }

    // Page record keys (the device controller's record).
    static constexpr const char* kImgInfoNameKey = PelScanRun::kImgInfoNameKey;
    static constexpr const char* kImgInfoRotateKey = PelScanRun::kImgInfoRotateKey;

    // View tags of the buttons that reach the scan run.
    static constexpr int kTagStart = kd::tagValue(MainWindowTag::Start);
    static constexpr int kTagConfirmCancel = kd::tagValue(MainWindowTag::ConfirmCancel);
    static constexpr int kTagConfirmExecute = kd::tagValue(MainWindowTag::ConfirmExecute);
    static constexpr int kTagProcCancel = kd::tagValue(ProcessWindowTag::Cancel);
    static constexpr int kTagProcBackToMain = kd::tagValue(ProcessWindowTag::BackToMain);
    static constexpr int kTagProcOpenFolder = kd::tagValue(ProcessWindowTag::OpenFolder);

    // ---- Scan flow (main thread) -------------------------------------------------------
    // The Start button (MainWindowTag::Start) or nothing (-1).
    void executeScan(int senderTag = kTagStart) { mScanRun.executeScan(senderTag); }
    void scanReadyByTwainCB() override { mScanRun.scanReadyByTwainCB(); }
    void addImgInfo(const PelScannedPage& page) override { mScanRun.addImgInfo(page); }
    bool hasRoomForNextPage() const override { return mScanRun.hasRoomForNextPage(); }
    void finishScan() { mScanRun.finishScan(); }
    // The confirm view's buttons; -1 counts as execute (MainWindowTag::ConfirmExecute) without a settings check.
    void executeFunction(int senderTag = -1) { mScanRun.executeFunction(senderTag); }
    void backToScan() { mScanRun.backToScan(); }
    // The scan-again button; acts only when it is enabled.
    void againExeScan(bool senderEnabled = true) { mScanRun.againExeScan(senderEnabled); }
    // The process window's buttons (ProcessWindowTag::Cancel, ::BackToMain, ::OpenFolder).
    void actionFromProcWindow(int senderTag) { mScanRun.actionFromProcWindow(senderTag); }
    bool clearProcessAndShiftToMain(LeaveSender sender) { return mScanRun.clearProcessAndShiftToMain(sender); }

    // ---- Cancel protocol ---------------------------------------------------------------
    void scanCancelOnMain() { mScanRun.scanCancelOnMain(); }
    void scanCancelOnMainFromDeviveCntlr() override { mScanRun.scanCancelOnMainFromDeviveCntlr(); }
    bool isScnCancelOnMain() const override { return mScanRun.isScnCancelOnMain(); }
    void setIsInvalidScanCancelOnMain(bool invalid) override { mScanRun.setIsInvalidScanCancelOnMain(invalid); }
    // The writers' stop flag.
    void setIsWriteFileCancel(bool cancel) override { mScanRun.setIsWriteFileCancel(cancel); }
    bool isWriteFileCancel() const { return mScanRun.isWriteFileCancel(); }

    // ---- Device-controller wrappers ----------------------------------------------------
    bool isReadyScan() const { return mScanRun.isReadyScan(); }
    uint32_t curDSStateOnCntlr() const { return mScanRun.curDSStateOnCntlr(); }
    // Sets the device controller's scan-cancel flag (on the main thread, waiting).
    void cancelDriver(bool cancel) { mScanRun.cancelDriver(cancel); }
    bool isRunningScanThread() const { return mScanRun.isRunningScanThread(); }
    bool isFinishScan() const { return mScanRun.isFinishScan(); }
    bool isCheckValidSyncDriver() { return mScanRun.isCheckValidSyncDriver(); }

    // ---- Page list (any thread; every access under the page-list lock) -----------------
    void releaseImgInfoArray(bool deleteWrittenFiles) { mScanRun.releaseImgInfoArray(deleteWrittenFiles); }
    std::optional<QVariantMap> imgInfoAtIndex(int index) const { return mScanRun.imgInfoAtIndex(index); }
    unsigned countOfImgInfoDict() const override { return mScanRun.countOfImgInfoDict(); }
    // [index, key, value]: only the rotation key is replaced.
    void replaceImgInfoByParam(int index, const QString& key, const QVariant& value)
    {
        mScanRun.replaceImgInfoByParam(index, key, value);
    }
    // Removes a page the user deleted from the preview; false when out of range.
    bool removeImgInfoAtIndex(int index) { return mScanRun.removeImgInfoAtIndex(index); }
    // Moves a page the user dragged in the preview to `to` (an index after its removal), in one
    // locked step; false when either index is out of range.
    bool moveImgInfo(int from, int to) { return mScanRun.moveImgInfo(from, to); }
    void removeDisusedTmpFile() { mScanRun.removeDisusedTmpFile(); }
    // Finish bookkeeping: index < 0 marks the last page in (finished), else the page
    // index written. True when the last page is in and every page is written.
    bool isFinScanAndWritedFile(bool finished, int index) override
    {
        return mScanRun.isFinScanAndWritedFile(finished, index);
    }
    void clearIsFinScanAndWritedFile() { mScanRun.clearIsFinScanAndWritedFile(); }
    // Job-scan page writers alive (changed atomically by the writers).
    int readImgFileForJobScnCount() const { return mScanRun.readImgFileForJobScnCount(); }
    // The PDF bookkeeping the scan run resets.
    void setIsOpenPDF(bool open) { mScanRun.setIsOpenPDF(open); }
    bool isOpenPDF() const { return mScanRun.isOpenPDF(); }
    void setWritedFilesSizePDF(uint64_t size) { mScanRun.setWritedFilesSizePDF(size); }
    uint64_t writedFilesSizePDF() const { return mScanRun.writedFilesSizePDF(); }

private:
    void performFinishScanLater() { mScanRun.performFinishScanLater(); }
    // The question before leaving a scan run or quitting: 1 delete written files, 0
    // cancel, -1 keep them.
    int askLeaveScanRun(bool forQuit, bool senderIsJobTable)
    {
        return mScanRun.askLeaveScanRun(forQuit, senderIsJobTable);
    }

    PelScanRun mScanRun{*this};

public:
    // Front: the settings checks and the main settings panel's logic.
    // The control a check or an action comes from: its view tag and, for a control whose
    // change is being checked, its new value (the forms of AppMainCntlrUI::controlValue).
    // Tag -1 is no sender.
    struct CntlSender {
        CntlSender() : tag(-1) {}
        explicit CntlSender(int senderTag, QVariant newValue = QVariant())
            : tag(senderTag), value(std::move(newValue))
        {
        }
        int tag;
        QVariant value;
    };

    // View tags the checks know.
    static constexpr int kTagJobTitle = kd::tagValue(MainWindowTag::JobTitle);
    static constexpr int kTagFullAuto = kd::tagValue(MainWindowTag::FullAuto);
    static constexpr int kTagColor = kd::tagValue(MainWindowTag::ColorMode);
    static constexpr int kTagDriverSetting = kd::tagValue(MainWindowTag::UseDriverSetting);
    static constexpr int kTagSendApp = kd::tagValue(MainWindowTag::SendApp);
    static constexpr int kTagFreeFileName = kd::tagValue(MainWindowTag::FreeFileName);
    static constexpr int kTagFileFormat = kd::tagValue(MainWindowTag::FileFormat);
    static constexpr int kTagSaveFolder = kd::tagValue(MainWindowTag::SaveFolder);

    bool checkJobTitle(const CntlSender& sender = CntlSender());
    bool checkSendToApplication(const CntlSender& sender = CntlSender());
    bool checkFileFormat(const CntlSender& sender = CntlSender());
    bool checkSavePath(const CntlSender& sender = CntlSender());
    bool checkPrinter(const CntlSender& sender = CntlSender());
    bool checkFoaConfirm_FreeFileName(const CntlSender& sender = CntlSender());
    bool checkJobConfirm_FileName(const CntlSender& sender = CntlSender());
    // The seven checks in order; one alert for the first that fails.
    bool checkSettingValue(const CntlSender& sender = CntlSender());
    // Puts a control back after a refused change (performed after 0 s).
    void controllChangeFromCheckFileFormatPfrm(int tag, int value);

    // Sets the run's written files and the names edited at confirm directly (the writers
    // fill them in the application).
    void setWrittenFilesForTesting(const QStringList& written, const QStringList& editedNames);
    QStringList tmpWriteFileNamesForTesting() const;

    // The folder of a save type (0 Pictures, 1 Documents, 2 Desktop, 3 the slot's folder).
    static QString saveFolderForType(const PelFuncSettingMdl* func, int fIndex, int saveType);

    // ---- The main settings panel ------------------------------------------------------
    static constexpr int kTagFunction = kd::tagValue(MainWindowTag::Function);
    static constexpr int kTagDeviceBtn = kd::tagValue(MainWindowTag::ScannerKey);
    static constexpr int kTagConfirmOutput = kd::tagValue(MainWindowTag::ConfirmOutput);
    static constexpr int kTagContinueScan = kd::tagValue(MainWindowTag::ContinuousScan);
    static constexpr int kTagScanDisclosure = kd::tagValue(MainWindowTag::ScanSettingsDisclosure);
    static constexpr int kTagOutputDisclosure = kd::tagValue(MainWindowTag::OutputSettingsDisclosure);
    static constexpr int kTagPaperSize = kd::tagValue(MainWindowTag::PaperSize);
    static constexpr int kTagResolution = kd::tagValue(MainWindowTag::Resolution);
    static constexpr int kTagSides = kd::tagValue(MainWindowTag::Sides);
    static constexpr int kTagDeskew = kd::tagValue(MainWindowTag::Deskew);
    static constexpr int kTagTextDirection = kd::tagValue(MainWindowTag::TextDirection);
    static constexpr int kTagDriverButton = kd::tagValue(MainWindowTag::DriverSettingButton);
    static constexpr int kTagConfirmFunction = kd::tagValue(MainWindowTag::OutputFunction);
    static constexpr int kTagFileNameRule = kd::tagValue(MainWindowTag::FileNameRule);
    static constexpr int kTagFileNameRuleButton = kd::tagValue(MainWindowTag::FileNameRuleButton);
    static constexpr int kTagFileNameList = kd::tagValue(MainWindowTag::JobFileName);
    static constexpr int kTagFileOption = kd::tagValue(MainWindowTag::FileOption);
    static constexpr int kTagLeaveFile = kd::tagValue(MainWindowTag::LeaveFile);
    static constexpr int kTagPluginSetting = kd::tagValue(MainWindowTag::PluginSetting);
    static constexpr int kTagPrinter = kd::tagValue(MainWindowTag::Printer);
    static constexpr int kTagPageLayout = kd::tagValue(MainWindowTag::PageLayout);
    static constexpr int kTagPrintLayout = kd::tagValue(MainWindowTag::PrintLayout);
    // The longest folder path the folder sheet accepts.
    static constexpr int kMaxSavePathLength = 260;

    // Writes a control's new value into the current job's models.
    void changeMainSettings(const CntlSender& sender);
    // After the driver's own dialog was closed with OK.
    void driver_MSG_CLOSEDSOK_Notification();
    void controlTextDidChange(int tag, const QString& text, int selectedIndex = -1);
    void controlTextDidEndEditing(int tag, const QString& text);
    // A disclosure button (MainWindowTag::ScanSettingsDisclosure, ::OutputSettingsDisclosure)
    // was set open or closed.
    void showOrHideSettingView(int tag, bool open);
    void selAppPanelDidEnd(bool ok, const QString& applicationPath);
    // The plug-in settings button: the job's plug-in shows its settings window for the job
    // over `parentWindow` when it has one; a failure code is shown as an error.
    void showPluginSettingPanel(QWidget* parentWindow);
    void savePlacePanelDidEnd(bool ok, const QString& folder);
    void performSetSavaType();
    void didEndPrinterPnl(bool success, const QString& printerName, const std::optional<QVariantMap>& printInfo);

    // Moves a job from one output function to another when a plug-in is involved: the old
    // plug-in's working job keeps the job's plug-in settings, the new one's are taken over.
    // True when the job's plug-in data changed.
    bool switchJobPlugin(PelJobListSettingMdl& job, int oldType, int newType, int menuIndex);

private:
    // The refresh after a change: the top view (when changed) and the table in the main
    // state, the controls in the confirm state.
    void refreshAfterSettingChange(bool changed, bool animated);
    // Shows a refusal by its message key and answers false.
    bool refuseCheck(const char* msgKey);
// Job selection, job models and the job table (PelJobTable).
public:
    PelJobTable& jobTable() { return mJobTable; }
    static int btnIndexFromStatus(int status) { return PelJobTable::btnIndexFromStatus(status); }
    static int btnStatusFromIndex(int column) { return PelJobTable::btnStatusFromIndex(column); }
    int selectedIndexOfMainJobTableView() const { return mJobTable.selectedIndexOfMainJobTableView(); }
    int curScanModeType() const override { return mJobTable.curScanModeType(); }
    std::shared_ptr<PelJobListSettingMdl> jobListMdlAtIndex(int index) const { return mJobTable.jobListMdlAtIndex(index); }
    std::shared_ptr<PelJobListSettingMdl> selJobListMdl() const { return mJobTable.selJobListMdl(); }
    std::shared_ptr<PelJobListSettingMdl> curJobListMdl() const { return mJobTable.curJobListMdl(); }
    int curFuncTypeApp() const override { return mJobTable.curFuncTypeApp(); }
    std::shared_ptr<PelFuncSettingMdl> curFuncMdlApp() const { return mJobTable.curFuncMdlApp(); }
    std::shared_ptr<PelScanSettingMdl> curScnMdlApp() const { return mJobTable.curScnMdlApp(); }
    bool isCurConfirmOutput() const { return mJobTable.isCurConfirmOutput(); }
    bool isCurValidContinueScan() const { return mJobTable.isCurValidContinueScan(); }
    int countOfJLMdlForMainJLDisp() const { return mJobTable.countOfJLMdlForMainJLDisp(); }
    void replaceMdlInJLMdlArray(std::shared_ptr<PelJobListSettingMdl> model) { mJobTable.replaceMdlInJLMdlArray(std::move(model)); }
    void setJobListMdlArray(std::vector<std::shared_ptr<PelJobListSettingMdl>> list) { mJobTable.setJobListMdlArray(std::move(list)); }
    std::vector<std::shared_ptr<PelJobListSettingMdl>> jobListMdlArray() const { return mJobTable.jobListMdlArray(); }
    void setAppSettingObj(std::shared_ptr<PelAppSettingMdl> obj) { mJobTable.setAppSettingObj(std::move(obj)); }
    std::shared_ptr<PelAppSettingMdl> appSettingObj() const { return mJobTable.appSettingObj(); }
    void setTmpScanSettingMdl(std::shared_ptr<PelScanSettingMdl> model) { mJobTable.setTmpScanSettingMdl(std::move(model)); }
    std::shared_ptr<PelScanSettingMdl> tmpScanSettingMdl() const { return mJobTable.tmpScanSettingMdl(); }
    void setTmpJobSettingMdl(std::shared_ptr<PelJobListSettingMdl> model) { mJobTable.setTmpJobSettingMdl(std::move(model)); }
    std::shared_ptr<PelJobListSettingMdl> tmpJobSettingMdl() const { return mJobTable.tmpJobSettingMdl(); }
    void clearExceptTargetFuncByIndex(int index, bool isUseSelectedJob, bool isAllJobClear) { mJobTable.clearExceptTargetFuncByIndex(index, isUseSelectedJob, isAllJobClear); }
    void addNewJobAction() { mJobTable.addNewJobAction(); }
    void shortLifeTextDidEndEditing(const QString& title) { mJobTable.shortLifeTextDidEndEditing(title); }
    void confirmAssignedDeviceRdBtnPfrm(int status, int otherSlot) { mJobTable.confirmAssignedDeviceRdBtnPfrm(status, otherSlot); }
    void initJobListMainTV() { mJobTable.initJobListMainTV(); }
    int numberOfRowsInTableView() const { return mJobTable.numberOfRowsInTableView(); }
    bool tableViewShouldSelectRow(int row) const { return mJobTable.tableViewShouldSelectRow(row); }
    void tableViewSelectionDidChange() { mJobTable.tableViewSelectionDidChange(); }
    void selectedInMainJobTable(int row) { mJobTable.selectedInMainJobTable(row); }
    void confirmCancelFromJobTable(int row) { mJobTable.confirmCancelFromJobTable(row); }
    void updateFocusFromJobTable() { mJobTable.updateFocusFromJobTable(); }
    void startScanByMenu() { mJobTable.startScanByMenu(); }
    void duplicateJobByMenu() { mJobTable.duplicateJobByMenu(); }
    void deleteJobByMenu() { mJobTable.deleteJobByMenu(); }
    void selectJobRow(int row) { mJobTable.selectJobRow(row); }

private:
    PelJobTable mJobTable{*this};

// Mail attachment size limit (PelMailLimit).
public:
    PelMailLimit& mailLimit() { return mMailLimit; }
    static constexpr uint64_t kBytesPerMegabyte = PelMailLimit::kBytesPerMegabyte;
    bool isShowMsgLimitOverFromPrefs() const { return mMailLimit.isShowMsgLimitOverFromPrefs(); }
    void setWritedFileSizeForPfm(const QVariantList& indexAndSize) { mMailLimit.setWritedFileSizeForPfm(indexAndSize); }
    void resetWritedFileSize() { mMailLimit.resetWritedFileSize(); }
    void setIsCheckedMailSize(bool value) { mMailLimit.setIsCheckedMailSize(value); }
    bool isCheckedMailSize() const { return mMailLimit.isCheckedMailSize(); }
    void setIsCancelMailAttached(bool value) { mMailLimit.setIsCancelMailAttached(value); }
    bool isCancelMailAttached() const { return mMailLimit.isCancelMailAttached(); }
    void setSizeOverIndex(const QVariant& index) { mMailLimit.setSizeOverIndex(index); }
    void removeImgInfoByIndexOver() { mMailLimit.removeImgInfoByIndexOver(); }

private:
    PelMailLimit mMailLimit{*this};

// Job list persistence (PelSettingsStore), on the job table and the window.
public:
    PelSettingsStore& settingsStore() { return mSettingsStore; }

private:
    PelSettingsStore mSettingsStore{mJobTable, mUI};

// The page reader (PelPageImageReader), the TIFF writer (PelTIFFWriter) and the JPEG writer
// (PelJPEGWriter): built on their narrow interfaces (PelConcernPorts.h), wired here before the
// output writers and printing, which use them.
private:
    PelPageImageReader mPageImageReader{mScanRun, mJobTable};
    PelTIFFWriter mTIFFWriter{mJobTable, mOutputWriters, mMailLimit, *this};
    PelJPEGWriter mJPEGWriter{mJobTable, mMailLimit};

// Output writing and destinations (PelOutputWriters).
public:
    PelOutputWriters& outputWriters() { return mOutputWriters; }
    static constexpr const char* kImageRepPointSizeKey = PelOutputWriters::kImageRepPointSizeKey;
    static constexpr const char* kImageRepResolutionKey = PelOutputWriters::kImageRepResolutionKey;
    static constexpr int kMaxNameAttempts = PelOutputWriters::kMaxNameAttempts;
    void readImgFiles() { mOutputWriters.readImgFiles(); }
    void readImgFileForJobScn(const QVariantList& param) { mOutputWriters.readImgFileForJobScn(param); }
    void readImgFileForJobScn(int index, const QImage& preview, const QImage& thumbnail) { mOutputWriters.readImgFileForJobScn(index, preview, thumbnail); }
    void sendAppState() { mOutputWriters.sendAppState(); }
    static QString outputFolderForFunc(int funcType, const PelFuncSettingMdl* func, int fIndex) { return PelOutputWriters::outputFolderForFunc(funcType, func, fIndex); }
    static bool imageRepResolution(const QImage& imgRep, double* xRes, double* yRes) { return PelOutputWriters::imageRepResolution(imgRep, xRes, yRes); }
    static bool writeDataToNewFile(const QString& path, const QByteArray& data) { return PelOutputWriters::writeDataToNewFile(path, data); }
    using PageActivity = PelOutputWriters::PageActivity;
    void setPageActivity(int index, PageActivity activity) { mOutputWriters.setPageActivity(index, activity); }
    void refreshPageProgress() { mOutputWriters.refreshPageProgress(); }
    void initWriteFilePathArray() { mOutputWriters.initWriteFilePathArray(); }
    void releaseWriteFilePathArray(bool deleteFiles) { mOutputWriters.releaseWriteFilePathArray(deleteFiles); }
    void setWriteFilePathArray(const std::optional<QStringList>& paths) { mOutputWriters.setWriteFilePathArray(paths); }
    QString writeFilePathAtIndex(int index) const { return mOutputWriters.writeFilePathAtIndex(index); }
    std::optional<QStringList> cpyWriteFilePathArray() const { return mOutputWriters.cpyWriteFilePathArray(); }
    std::optional<QStringList> cpyWriteFileNameArray() const { return mOutputWriters.cpyWriteFileNameArray(); }
    void setTmpWriteFileNameArray(const std::optional<QStringList>& names) { mOutputWriters.setTmpWriteFileNameArray(names); }
    std::optional<QStringList> tmpWriteFileNameArray() const { return mOutputWriters.tmpWriteFileNameArray(); }
    QString beginOutputFile(const QString& finalPath) { return mOutputWriters.beginOutputFile(finalPath); }
    QString pendingOutputPath(const QString& finalPath) const { return mOutputWriters.pendingOutputPath(finalPath); }
    bool commitOutputFile(const QString& finalPath) { return mOutputWriters.commitOutputFile(finalPath); }
    void discardOutputFile(const QString& finalPath) { mOutputWriters.discardOutputFile(finalPath); }
    void commitPendingOutputFiles() { mOutputWriters.commitPendingOutputFiles(); }
    QString checkFilePath(const QString& path, bool isRenameMove) { return mOutputWriters.checkFilePath(path, isRenameMove); }
    using PageRange = PelOutputWriters::PageRange;

private:
    PelOutputWriters mOutputWriters{*this, mUI, mPageImageReader, mTIFFWriter, mJPEGWriter};

// PDF writer (PelPDFWriter).
public:
    bool writeToPDF(QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes, float imgYRes, const QString& path, int index, bool isLastIndex) { return mPDFWriter.writeToPDF(imgRep, imgBpp, imgW, imgH, imgXRes, imgYRes, path, index, isLastIndex); }
    void recognizePDFTextAhead(const QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes, float imgYRes) { mPDFWriter.recognizePDFTextAhead(imgRep, imgBpp, imgW, imgH, imgXRes, imgYRes); }
    void checkClosePDF() { mPDFWriter.checkClosePDF(); }

private:
    PelPDFWriter mPDFWriter{*this};

// Rename and move after the confirm view (PelFileRenamer).
public:
    void renameAndMoveFiles() { mFileRenamer.renameAndMoveFiles(); }
    void checkRotateAndRemakeImg() { mFileRenamer.checkRotateAndRemakeImg(); }

private:
    PelFileRenamer mFileRenamer{*this};

// Printing (PelPrintJob).
public:
    void exePrintImgFiles() { mPrintJob.exePrintImgFiles(); }

private:
    PelPrintJob mPrintJob{*this, mPageImageReader};


public:
    // Front: delivery in state 305 to the mail program, an application or the job's plug-in.
    // Thread body; isFinal must be true. Shows a failure and posts 306 or 308.
    void openFileOnApp(bool isFinal);
    // Main thread. Shows a failure and posts 306 or 308.
    void sendFileToPlugin();

    // What delivery and printing take from the system, replaceable by tests and headless
    // runs: how programs are started, how printers are made, how a page is read for
    // printing, whether the process window is up. Defined in AppMainCntlrLinkHooks.h.
    struct LinkHooks;
    LinkHooks& linkHooks();

private:
    std::shared_ptr<LinkHooks> mLinkHooks;

public:
    // The output plug-ins (PelPlugins): their calls under their own names.
    using PluginMenuEntry = PelPlugins::MenuEntry;
    PelPlugins& plugins() { return mPlugins; }

    // At start: loads every bundle of the built-in plug-ins folder.
    void createPluginArray() { mPlugins.createPluginArray(); }
    // At quit: disconnects every plug-in and drops the list.
    void releasePluginArray() { mPlugins.releasePluginArray(); }
    // At launch, once the window exists: the plug-ins' menu entries, their data, and jobs
    // whose plug-in is gone become save jobs.
    void checkPluginAndSetup() { mPlugins.checkPluginAndSetup(); }
    void setupAndAddDataToPluginDict() { mPlugins.setupAndAddDataToPluginDict(); }
    void checkJobFunctionTypeByPluginID() { mPlugins.checkJobFunctionTypeByPluginID(); }

    // The entries checkPluginAndSetup made (the window adds them to its menus).
    QList<PluginMenuEntry> pluginMenuEntries() const { return mPlugins.pluginMenuEntries(); }

    std::shared_ptr<PelJobListSettingMdl> pluginModData(const QString& pluginID) const
    {
        return mPlugins.pluginModData(pluginID);
    }
    std::optional<QStringList> supportedFileTypeList(const QString& pluginID) const
    {
        return mPlugins.supportedFileTypeList(pluginID);
    }
    std::optional<QList<int>> supportedFileTypeValueList(const QString& pluginID) const
    {
        return mPlugins.supportedFileTypeValueList(pluginID);
    }
    int countOfPluginArray() const { return mPlugins.countOfPluginArray(); }
    QString pluginIDAtIndex(int index) const { return mPlugins.pluginIDAtIndex(index); }
    PelOutputPlugin* pluginObjectAtIndex(int index) const { return mPlugins.pluginObjectAtIndex(index); }
    int indexOfPluginArrayByPluginID(const QString& pluginID) const
    {
        return mPlugins.indexOfPluginArrayByPluginID(pluginID);
    }
    PelOutputPlugin* pluginObjectByID(const QString& pluginID) const { return mPlugins.pluginObjectByID(pluginID); }
    // Types 0-4 strings, 5-7 booleans; invalid for an unknown id or type.
    QVariant valueForPluginIDWithType(const QString& pluginID, int type) const
    {
        return mPlugins.valueForPluginIDWithType(pluginID, type);
    }
    // Uninstalling: unloads the plug-in and turns its jobs into save jobs.
    void removeFromPluginArray(const QString& pluginID) { mPlugins.removeFromPluginArray(pluginID); }
    // The plug-ins' stored settings (user-defaults key "Plugins") for a settings backup;
    // nothing without plug-ins or without the key.
    std::optional<QByteArray> pluginsData() { return mPlugins.pluginsData(); }
    void loadPluginsData(const QByteArray& data) { mPlugins.loadPluginsData(data); }
    // A job's per-job plug-in settings: a copy for a duplicated job (code, new id) and their
    // removal with the job. A plug-in that is not loaded: 0 and no id.
    int copyPluginJobID(const PelJobListSettingMdl& job, QString* newID)
    {
        return mPlugins.copyPluginJobID(job, newID);
    }
    void deletePluginJobID(const PelJobListSettingMdl& job) { mPlugins.deletePluginJobID(job); }
    // Non-zero plug-in results: the "Err_NotPossibleContinue" alert with the code.
    static void showPluginError(int code) { PelPlugins::showPluginError(code); }


private:
    PelPlugins mPlugins{*this};

public:
    // The link with the menu-bar agent (PelAgentSession): its calls under their own names.
    PelAgentSession& agent() { return mAgent; }
    void setAppleEvent() { mAgent.setAppleEvent(); }
    // At quit: no more events; the agent's address is dropped.
    void releaseAgentTarget() { mAgent.releaseAgentTarget(); }

    // The scan starters (also used at launch for launch types 2 and 1).
    void scanFromPerchDeviceBtn(int connectStatus, uint32_t btnStatus, bool isLaunchApp)
    {
        mAgent.scanFromPerchDeviceBtn(connectStatus, btnStatus, isLaunchApp);
    }
    void scanFromPerchMenu(int jobNum) { mAgent.scanFromPerchMenu(jobNum); }

    // The settings record "ZQ_AppSetting".
    void saveAppSettingForLogin() { mAgent.saveAppSettingForLogin(); }

private:
    PelAgentSession mAgent{*this};
};
