// Pellora: the scanning application. Without --job or --key it opens its main window:
//
//   Pellora [--bundle DIR]
//
// With one of them it runs one job without a window:
//
//   Pellora --job SLOT [--bundle DIR] [--timeout SECONDS]
//   Pellora --key STATUS [--bundle DIR] [--timeout SECONDS]
//
// --job starts the job of a job-list slot as the scanner's key would; --key launches as the
// agent does after a key press (launch reason 2 with that key status), which starts the job
// the key is assigned to. The job is scanned through the device controller and written by
// the output writers; the finished state quits (after the automatic quit's delay when it is
// armed). A confirm view is answered with Execute, since nobody can answer it. Alerts, the
// data source's included, are written to the standard error and answered with their
// default button at once. The time-out counts from the start.
//
// Exit status: 0 when the output finished, 1 when the scan or the output failed or the job
// could not start (also when another copy of the application runs in this session, and for
// the main window without a display), 2 when the time-out passed first, 64 for a bad
// command line (one line on the standard error says why). --help and --version answer with 0.
#include <QApplication>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "AppMainCntlr.h"
#include "AppMainCntlrWindowUI.h"
#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "KD_Message.h"
#include "KdAlert.h"
#include "KdAlertPresenter.h"
#include "PelBundleAccess.h"
#include "PelDeviceCntlr.h"
#include "PelJobList.h"
#include "PelPrefsSettingMdl.h"
#include "PelProgramStart.h"
#include "PelUtilsMethod.h"
#include "PelWidgetMap.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitTimedOut = 2;
constexpr int kExitUsage = 64;
// How long after the time-out a run that cannot stop is ended regardless.
constexpr double kWatchdogGraceSeconds = 30.0;

void say(const QString& text)
{
    std::fprintf(stderr, "Pellora: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Alerts without a window: the text on the standard error, the default button's answer.
class ConsoleAlertPresenter : public KdAlertPresenter {
public:
    std::optional<int> runModal(const KdAlertRequest& request) override
    {
        say(request.messageText + QStringLiteral(": ") + request.informativeText);
        for (const auto& button : request.buttons) {
            if (button.keyEquivalent == QLatin1String("\r"))
                return button.result;
        }
        return request.buttons.isEmpty() ? 1 : request.buttons.first().result;
    }
};

// What the application is doing in a state, for the standard error.
const char* stateInWords(int state)
{
    switch (state) {
    case AppMainCntlr::kStateMain: return "waiting";
    case AppMainCntlr::kStateStandby: return "opening the scanner";
    case AppMainCntlr::kStateReady: return "ready to scan";
    case AppMainCntlr::kStateScanning: return "scanning";
    case AppMainCntlr::kStateWriting: return "writing the pages scanned";
    case AppMainCntlr::kStateScanFinished: return "scan finished";
    case AppMainCntlr::kStateScanFailed: return "scan stopped";
    case AppMainCntlr::kStateConfirm: return "output to confirm";
    case AppMainCntlr::kStateOutputStarted: return "output started";
    case AppMainCntlr::kStateWriteAll: return "writing every page";
    case AppMainCntlr::kStatePrint: return "printing";
    case AppMainCntlr::kStateAfterConfirm: return "finishing the output";
    case AppMainCntlr::kStateRenameAndMove: return "naming the files";
    case AppMainCntlr::kStateHandOver: return "handing the files over";
    case AppMainCntlr::kStateDone: return "done";
    case AppMainCntlr::kStateOutputFailed:
    case AppMainCntlr::kStateOutputFailed2: return "output failed";
    default: return "working";
    }
}

// The window-less run of one job: follows the states and ends the program.
class HeadlessRunUI : public AppMainCntlrHeadlessUI {
public:
    explicit HeadlessRunUI(QApplication& app) : mApp(app) {}

    void setController(AppMainCntlr* cntlr) { mCntlr = cntlr; }
    // The job's stored values that were refused at load ("KEY: VALUE"): its result names them.
    void setRefusedStoredValues(const QString& job, const QStringList& refused)
    {
        mJob = job;
        mRefused = refused;
    }
    bool finished() const { return mFinished; }
    int exitCode() const { return mExitCode; }

    // The first end decides the exit status; it also ends a modal loop the run is inside.
    void finish(int code)
    {
        if (mFinished)
            return;
        mFinished = true;
        mExitCode = code;
        mApp.exit(code);
    }

    void updateUIByAppState(int state) override
    {
        say(QStringLiteral("%1 (state %2)").arg(QString::fromLatin1(stateInWords(state))).arg(state));
        if (!mCntlr)
            return;
        if (state == AppMainCntlr::kStateConfirm && !mCntlr->isErrInFinalOutput()) {
            mCntlr->performOnMainLater([this] {
                if (mCntlr->appState() == AppMainCntlr::kStateConfirm)
                    mCntlr->executeFunction(-1);
            });
        } else if (state == AppMainCntlr::kStateScanFailed || state == AppMainCntlr::kStateOutputFailed ||
                   state == AppMainCntlr::kStateOutputFailed2) {
            say(QStringLiteral("the job failed"));
            sayRefusedStoredValues();
            finish(kExitFailed);
        } else if (state == AppMainCntlr::kStateDone) {
            // Where the output went, as the finished window shows it.
            for (const QString& path : mCntlr->cpyWriteFilePathArray().value_or(QStringList()))
                say(QStringLiteral("wrote %1").arg(path));
            sayRefusedStoredValues();
            // An armed automatic quit ends the program by itself after its delay.
            mCntlr->performOnMainLater([this] {
                if (!mCntlr->isValidAutoCloseApp())
                    mCntlr->terminatePel();
            });
        }
    }
    void setStateInfoStrForProcWin(const QString& state, const QString& info) override
    {
        if (!state.isEmpty() || !info.isEmpty())
            say(state + (info.isEmpty() ? QString() : QStringLiteral(" ") + info));
    }
    // Page n of N and what is done with it, as the process window's info line shows it.
    void setProgressInfoForProcWin(const QString& info) override
    {
        if (!info.isEmpty())
            say(info);
    }
    void requestTerminate() override { finish(kExitDone); }

private:
    void sayRefusedStoredValues()
    {
        for (const QString& refused : std::exchange(mRefused, {}))
            say(QStringLiteral("%1 ran with a default: its stored %2 was refused").arg(mJob, refused));
    }

    QString mJob;
    QStringList mRefused;
    QApplication& mApp;
    AppMainCntlr* mCntlr = nullptr;
    bool mFinished = false;
    int mExitCode = kExitFailed;
};

// The last resort of the time-out: a run stuck where no event loop turns (a call into the
// scanner that never returns) still ends, a while after the time-out.
class Watchdog {
public:
    explicit Watchdog(double seconds)
        : mThread([this, seconds] {
              std::unique_lock lock(mLock);
              if (mWake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return mDone; }))
                  return;
              say(QStringLiteral("timed out; the job did not stop, ending it"));
              std::_Exit(kExitTimedOut);
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mLock);
            mDone = true;
        }
        mWake.notify_all();
        mThread.join();
    }

private:
    std::mutex mLock;
    std::condition_variable mWake;
    bool mDone = false;
    std::thread mThread;
};

// The application with its main window, until the user quits.
int runWithWindow(QApplication& app)
{
    // Quitting goes through the controller (its close box and Quit ask it first).
    app.setQuitOnLastWindowClosed(false);
    // The workflow's themed alerts run as the application's own alert windows.
    KdThemedAlertPresenter::install();
    AppMainCntlrWindowUI::installApplicationLook();
    PelWidgetMap::installFromEnvironment(&app);
    AppMainCntlr::initializeClass();
    auto ui = std::make_shared<AppMainCntlrWindowUI>();
    int status = 0;
    {
        AppMainCntlr cntlr(ui);
        ui->setController(&cntlr);
        // The preferences and the file panels read the controller's jobs.
        ui->connectPreferencePanels();
        ui->awakeFromNib();
        cntlr.applicationWillFinishLaunching();
        // The controller has listed its plug-ins at launch: their rows join the output menus,
        // and the job's function is shown again with them.
        ui->addPluginMenus();
        ui->reflectValueMainView();
        ui->pelMainWindow()->show();
        status = app.exec();
        kd::MainThread::runEventLoopUntil([&] { return !cntlr.isRunningScanThread(); }, 10.0, 0.01);
        cntlr.stopWorkThreads();
        ui->setController(nullptr);
    }
    PelDeviceCntlr::terminateDeviceCntlr();
    KD_Message::setThemedPresenter(nullptr);
    return status;
}

const char* const kUsage =
    "usage: Pellora [--bundle DIR]\n"
    "       Pellora --job SLOT [--bundle DIR] [--timeout SECONDS]\n"
    "       Pellora --key STATUS [--bundle DIR] [--timeout SECONDS]\n"
    "       Pellora --help | --version\n"
    "Without --job or --key: the main window. --job runs the job of a job-list slot (0, 2 to 11)\n"
    "without a window, --key the job bound to the scanner's key status; alerts go to the\n"
    "standard error. --timeout gives up a job after SECONDS (default 300). --bundle takes the\n"
    "resources from DIR instead of share/Pellora.\n"
    "Exit status: 0 done, 1 the job failed or could not start, 2 timed out, 64 bad command line.\n";

// A command line not understood: one line that says why.
int refuse(const QString& why)
{
    say(why + QStringLiteral(" (Pellora --help shows the command line)"));
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = PelProgramStart::answerInformationOptions(argc, argv, "Pellora", kUsage))
        return *answered;
    // A job needs no display; the main window does (checked once the command line is read).
    const bool noDisplay = PelProgramStart::hasNoDisplay();
    if (noDisplay)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PelProgramStart::beginWindowSystemStart("Pellora");
    QApplication app(argc, argv);
    PelProgramStart::endWindowSystemStart();
    // Page folders of runs that were killed go, unless another instance is running.
    PelUtilsMethod::claimTemporaryDirectory();

    std::optional<int> jobSlot;
    std::optional<uint32_t> keyStatus;
    double timeoutSeconds = 300.0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool takesValue = arg == QLatin1String("--job") || arg == QLatin1String("--key") ||
                                arg == QLatin1String("--bundle") || arg == QLatin1String("--timeout");
        if (!takesValue)
            return refuse(QStringLiteral("unknown option '%1'").arg(arg));
        if (i + 1 >= args.size())
            return refuse(QStringLiteral("%1 needs a value").arg(arg));
        const QString& value = args.at(++i);
        bool ok = true;
        if (arg == QLatin1String("--job")) {
            jobSlot = value.toInt(&ok);
            ok = ok && *jobSlot >= 0 && *jobSlot < PelJobListSettingMdl::kSlotCount &&
                 *jobSlot != PelJobListSettingMdl::kHeadingSlot;
            if (!ok)
                return refuse(QStringLiteral("--job needs a job-list slot, 0 or 2 to %1, not '%2'")
                                  .arg(PelJobListSettingMdl::kMaxSlot)
                                  .arg(value));
        } else if (arg == QLatin1String("--key")) {
            keyStatus = value.toUInt(&ok);
            if (!ok)
                return refuse(QStringLiteral("--key needs a key status number, not '%1'").arg(value));
        } else if (arg == QLatin1String("--bundle")) {
            kd::Bundle::setMainBundlePath(value);
        } else {
            timeoutSeconds = value.toDouble(&ok);
            if (!ok || timeoutSeconds <= 0)
                return refuse(QStringLiteral("--timeout needs a number of seconds, not '%1'").arg(value));
        }
    }
    if (jobSlot && keyStatus)
        return refuse(QStringLiteral("--job and --key do not go together"));
    if (noDisplay && !jobSlot && !keyStatus) {
        say(QStringLiteral("no display for the main window (DISPLAY and WAYLAND_DISPLAY are unset); "
                           "a job runs without one: Pellora --job SLOT"));
        return kExitFailed;
    }
    // One application per runtime folder (a session): refused when another copy of it, or of
    // its agent, runs from another place, or when another copy already holds its lock.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString program = PelBundleAccess::mainExecutablePath();
    if (PelUtilsMethod::isAppLaunched() ||
        PelUtilsMethod::acquireInstanceLock(runtime, PelUtilsMethod::instanceLockName(program), program) == -1) {
        say(QStringLiteral("another copy of the application is running"));
        return kExitFailed;
    }
    if (!jobSlot && !keyStatus)
        return runWithWindow(app);

    ConsoleAlertPresenter alerts;
    KD_Message::setPresenter(&alerts);
    KD_Message::setThemedPresenter(&alerts);
    // The data source's own alerts (a jam, an open cover) come here too, not to a window.
    KdThemedAlertPresenter::setHostAlertPresenter(&alerts);
    KD_Message::setStatusLineHandler([](const QStringList& lines) { say(lines.join(QLatin1Char(' ')).trimmed()); });

    // From before the stored settings are read until the program has let go of the scanner:
    // nothing on the way may hold the run past its time.
    Watchdog watchdog(timeoutSeconds + kWatchdogGraceSeconds);
    AppMainCntlr::initializeClass();
    auto ui = std::make_shared<HeadlessRunUI>(app);
    int status = kExitFailed;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    {
        // The time-out covers the whole run, the start of the scan included.
        QTimer::singleShot(int(timeoutSeconds * 1000), &app, [&] {
            say(QStringLiteral("timed out"));
            ui->finish(kExitTimedOut);
        });
        AppMainCntlr cntlr(ui);
        ui->setController(&cntlr);
        if (keyStatus)
            cntlr.setLaunchInfo(2, 0, *keyStatus, 0);
        cntlr.applicationWillFinishLaunching();
        if (jobSlot && !ui->finished()) {
            cntlr.selectJobRow(*jobSlot);
            const auto jobs = cntlr.jobListMdlArray();
            if (size_t(*jobSlot) < jobs.size() && jobs[size_t(*jobSlot)]) {
                const auto& job = *jobs[size_t(*jobSlot)];
                ui->setRefusedStoredValues(PelJobList::jobInWords(job, *jobSlot), job.refusedStoredValues());
            }
            // A job started this way quits when it has finished, as a key-started one does.
            cntlr.setIsAutoCloseApp(true);
            cntlr.startScanByMenu();
        }
        // Nothing started when the data source is not enabled (an alert said why): no state
        // would ever end the run.
        const uint32_t dsState = cntlr.curDSStateOnCntlr();
        const bool enabled = dsState >= 50 && dsState < 80;
        if (!ui->finished() && cntlr.appState() == AppMainCntlr::kStateMain && !cntlr.isRunningScanThread() &&
            !enabled) {
            // Alerts already posted to the main thread tell the reason.
            kd::MainThread::runEventLoopFor(0.2);
            say(QStringLiteral("the job did not start"));
            ui->finish(kExitFailed);
        }
        status = ui->finished() ? ui->exitCode() : app.exec();
        // A scan that failed keeps the pages it had scanned: they are written, within the
        // time-out, before the output is closed. A time-out does not wait for them.
        if (status == kExitFailed && cntlr.appState() == AppMainCntlr::kStateScanFailed) {
            const double left = timeoutSeconds - std::chrono::duration<double>(Clock::now() - started).count();
            if (left > 0) {
                kd::MainThread::runEventLoopUntil(
                    [&] { return !cntlr.isRunningScanThread() && !cntlr.isRunningWorkThreads(); }, left, 0.01);
            }
        }
        // A run that failed or timed out stops its scan and its writers.
        if (status != kExitDone && cntlr.isValidCancelState())
            cntlr.scanCancelOnMain();
        else if (status != kExitDone)
            cntlr.setIsWriteFileCancel(true);
        kd::MainThread::runEventLoopUntil([&] { return !cntlr.isRunningScanThread(); }, 10.0, 0.01);
        cntlr.stopWorkThreads();
        // Whatever was written before a failure stays, as a complete file.
        cntlr.checkClosePDF();
        ui->setController(nullptr);
    }
    PelDeviceCntlr::terminateDeviceCntlr();
    KdThemedAlertPresenter::setHostAlertPresenter(nullptr);
    KD_Message::setPresenter(nullptr);
    KD_Message::setThemedPresenter(nullptr);
    return status;
}
