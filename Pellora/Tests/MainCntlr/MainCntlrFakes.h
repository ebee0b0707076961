// Recording stand-ins for the main controller's window, device controller and output peers,
// a scripted alert presenter, and a fixture that builds a controller over them with user
// defaults in memory.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <ostream>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppMainCntlr.h"
#include "Foundation/MainThread.h"
#include "KD_Message.h"
#include "KdAlertPresenter.h"
#include "PelModelEnv.h"

// Builds a real controller over fakes that record what it asks of them, so tests can read the
// effects without a window or a scanner. Calls go from the controller into the window, device and
// peers fakes, while alerts reach the scripted presenter, which answers from a queue. Peer work
// may run on other threads, so the peers and alerts guard their logs with mutexes and the device
// mostly uses atomics. SetUp installs the environment and presenters before the controller, and
// TearDown waits for the workers before taking them away in reverse.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Answers alerts from a queue (1 when it is empty) and keeps what was asked.
class ScriptedAlerts : public KdAlertPresenter {
public:
    // The request is stored before an answer is chosen, so alerts are recorded even when the queue
    // is empty. With answers {0}, the first alert gets 0 and later ones get 1.
    std::optional<int> runModal(const KdAlertRequest& request) override
    {
        std::lock_guard lock(mutex);
        requests.push_back(request);
        if (answers.empty())
            return 1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Returns a copy in the order asked, so the caller can compare it without holding the lock.
    QStringList texts() const
    {
        std::lock_guard lock(mutex);
        QStringList out;
        for (const auto& r : requests)
            out.append(r.informativeText);
        return out;
    }
    // Drops unused answers as well, so a test must queue its answers after calling this.
    void clear()
    {
        std::lock_guard lock(mutex);
        requests.clear();
        answers.clear();
    }
    mutable std::mutex mutex;
    std::vector<KdAlertRequest> requests;
    // Tests assign this directly, without the lock, so it must be filled before the action that
    // raises the alert.
    std::deque<int> answers;
};

// Overrides just what tests observe; the headless base keeps control values and the selected row.
// The lists have no lock, so read them once the work that fills them is over.
class RecordingUI : public AppMainCntlrHeadlessUI {
public:
    void updateUIByAppState(int state) override { refreshed.push_back(state); }
    void transitionViewToScanning() override { transitions.append("scanning"); }
    void transitionViewToConfirmOutput() override { transitions.append("confirm"); }
    void transitionViewToMain() override { transitions.append("main"); }
    void setStateInfoStrForProcWin(const QString& state, const QString& info) override
    {
        statusLines.append(state + u'|' + info);
    }
    void displayOfPreview(int index, const QImage&, const QImage&) override
    {
        previewed.push_back(index);
        // Runs parallel to previewed: entry i tells whether preview i was shown on the main
        // thread.
        previewOnMain.push_back(kd::MainThread::isMainThread());
    }
    void renewTempArrayOfPre(unsigned count) override { renewedCounts.push_back(count); }
    void resetPreviewArea() override { ++resetPreviews; }
    bool hasModalWindow() const override { return modal; }
    void requestTerminate() override { ++terminateRequests; }
    void clearAutoCloseNotice() override { ++clearedNotices; }
    // The base call stores the value so that controlValue can read it back. Calls made by the test
    // itself are logged too; tag 5012 with value 2 gives "5012=2".
    void setControlValue(int tag, const QVariant& value) override
    {
        AppMainCntlrHeadlessUI::setControlValue(tag, value);
        controlChanges.append(QStringLiteral("%1=%2").arg(tag).arg(value.toString()));
    }
    void selectDeviceBtnColumn(int column) override { deviceBtnColumns.push_back(column); }

    std::vector<int> refreshed;
    QStringList transitions;
    QStringList statusLines;
    std::vector<int> previewed;
    std::vector<bool> previewOnMain;
    std::vector<unsigned> renewedCounts;
    int resetPreviews = 0;
    bool modal = false;
    int terminateRequests = 0;
    int clearedNotices = 0;
    QStringList controlChanges;
    std::vector<int> deviceBtnColumns;
};

class FakeDevice : public AppMainCntlrDevice {
public:
    uint32_t curDSState() const override { return dsState; }
    bool isOpenScnPanel() const override { return openScnPanel; }
    // Counts and remembers the request even when openDSResult makes it fail, so refused openings
    // can be checked as well.
    bool openDS(std::shared_ptr<PelScanSettingMdl> model, bool panel) override
    {
        ++openDSCalls;
        openedWith = std::move(model);
        openedPanel = panel;
        return openDSResult;
    }
    // Counts requests, not withdrawals: true, true, false leaves cancelRequests at 2 and
    // scanCancel false.
    void setIsScanCancel(bool cancel) override
    {
        if (cancel)
            ++cancelRequests;
        scanCancel = cancel;
    }
    bool isScanCancel() const override { return scanCancel; }
    bool isRunningMemXfer() const override { return runningXfer; }
    bool isFinishMSGReset() const override { return finishReset; }
    bool wasSentCancelToDS() const override { return sentCancel; }
    void resetTmpFileIndex() override { ++resetTmpCalls; }

    std::atomic<uint32_t> dsState{30};
    std::atomic<bool> openScnPanel{false};
    std::atomic<bool> openDSResult{true};
    std::atomic<int> openDSCalls{0};
    std::shared_ptr<PelScanSettingMdl> openedWith;
    bool openedPanel = false;
    std::atomic<bool> scanCancel{false};
    std::atomic<int> cancelRequests{0};
    std::atomic<bool> runningXfer{false};
    std::atomic<bool> finishReset{false};
    std::atomic<bool> sentCancel{false};
    std::atomic<int> resetTmpCalls{0};
};

// Records which peer work was started and on which thread. Job-scan page writers wait at a
// gate until it is opened.
class RecordingPeers : public AppMainCntlrPeers {
public:
    struct Call {
        std::string name;
        bool onMain;
    };
    void readImgFiles() override { record("readImgFiles"); }
    // The writer counts as active before it waits, so TearDown also sees those held at the gate.
    // The wait gives up after ten seconds and carries on, so a gate left closed delays a test but
    // cannot hang it.
    void readImgFileForJobScn(int index, const QImage&, const QImage&) override
    {
        ++active;
        {
            std::unique_lock lock(gateMutex);
            gateCv.wait_for(lock, std::chrono::seconds(10), [this] { return gateOpen; });
        }
        record("readImgFileForJobScn:" + std::to_string(index));
        // Lowered last, so once active reads 0 the finished writers' records are already in the
        // log.
        --active;
    }
    void checkRotateAndRemakeImg() override { record("checkRotateAndRemakeImg"); }
    void renameAndMoveFiles() override { record("renameAndMoveFiles"); }
    void exePrintImgFiles() override { record("exePrintImgFiles"); }
    void openFileOnApp(bool) override { record("openFileOnApp"); }
    void sendFileToPlugin() override { record("sendFileToPlugin"); }
    void checkClosePDF() override { record("checkClosePDF"); }
    void initWriteFilePathArray() override { record("initWriteFilePathArray"); }
    void releaseWriteFilePathArray(bool deleteFiles) override
    {
        record(deleteFiles ? "releaseWriteFilePathArray:delete" : "releaseWriteFilePathArray:keep");
    }
    QString firstWrittenFilePath() const override { return firstWritten; }
    void setupAndAddDataToPluginDict() override { record("setupAndAddDataToPluginDict"); }

    void openGate()
    {
        {
            // The flag changes under the lock the waiters use; otherwise a writer could test it,
            // miss the notification and sleep on until its timeout.
            std::lock_guard lock(gateMutex);
            gateOpen = true;
        }
        gateCv.notify_all();
    }
    // Affects later writers; those already past the gate go on. Nobody needs waking, so there is
    // no notification.
    void closeGate()
    {
        std::lock_guard lock(gateMutex);
        gateOpen = false;
    }
    std::vector<Call> calls() const
    {
        std::lock_guard lock(mutex);
        return log;
    }
    // The names of the recorded calls other than the bookkeeping ones.
    std::vector<std::string> work() const
    {
        std::vector<std::string> out;
        for (const auto& c : calls()) {
            // The release call is matched by prefix because its log entry ends in ":delete" or
            // ":keep".
            if (c.name != "setupAndAddDataToPluginDict" && c.name != "checkClosePDF" &&
                c.name.rfind("releaseWriteFilePathArray", 0) != 0 && c.name != "initWriteFilePathArray")
                out.push_back(c.name);
        }
        return out;
    }
    // Compares the whole entry, suffix included: "readImgFileForJobScn" alone does not match
    // "readImgFileForJobScn:0".
    bool has(const std::string& name) const
    {
        for (const auto& c : calls())
            if (c.name == name)
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        log.clear();
    }

    QString firstWritten;
    std::atomic<int> active{0};

private:
    void record(const std::string& name)
    {
        std::lock_guard lock(mutex);
        log.push_back({name, kd::MainThread::isMainThread()});
    }
    mutable std::mutex mutex;
    std::vector<Call> log;
    // Separate from the log's mutex, so calls can be recorded and read while writers wait at the
    // gate.
    std::mutex gateMutex;
    std::condition_variable gateCv;
    bool gateOpen = true;
};

class MainCntlrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_shared<PelMemoryUserDefaults>();
        PelModelEnv env;
        env.userDefaults = defaults;
        // Returning the key makes alert texts comparable with message keys, whatever the language.
        env.localizedString = [](const QString& key) { return key; };
        envScope = std::make_unique<PelModelEnvScope>(env);
        // The presenter is a plain pointer to a member of this fixture, so TearDown has to clear
        // it before the fixture goes.
        KD_Message::setPresenter(&alerts);
        KD_Message::setThemedPresenter(&alerts);
        ui = std::make_shared<RecordingUI>();
        device = std::make_shared<FakeDevice>();
        peers = std::make_shared<RecordingPeers>();
        makeController();
    }
    // The gate opens first, or held writers would keep active above 0 until they time out. The
    // controller then goes before the presenters and the environment, so both are still in place
    // while it is destroyed.
    void TearDown() override
    {
        if (peers)
            peers->openGate();
        waitFor([this] { return peers->active.load() == 0 && (!cntlr || cntlr->readImgFileForJobScnCount() == 0); });
        // Let the detached workers leave their last statement.
        kd::MainThread::runEventLoopFor(0.05);
        cntlr.reset();
        KD_Message::setPresenter(nullptr);
        KD_Message::setThemedPresenter(nullptr);
        envScope.reset();
    }
    // The explicit reset destroys the old controller before the new one is built; assignment alone
    // would let both exist for a moment. Tests call this again after replacing ui, since the
    // controller receives it at construction.
    void makeController()
    {
        cntlr.reset();
        cntlr = std::make_unique<AppMainCntlr>(ui, device, peers);
    }
    // Slots 2 .. 1 + count get titled jobs of the given function; the rest are blank.
    void makeJobs(int count, int function = 0)
    {
        std::vector<std::shared_ptr<PelJobListSettingMdl>> list;
        for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
            std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
            // Slots 0 and 1 get titles whatever the count. makeJobs(3) titles slots 0 to 4, and
            // makeJobs(10) leaves no blank slot.
            if (slot == 0 || slot == 1 || slot < 2 + count) {
                job->setJList_Title(QStringLiteral("Job %1").arg(slot));
                job->setJList_FunctionType(function);
            }
            list.push_back(job);
        }
        cntlr->setJobListMdlArray(list);
    }
    std::shared_ptr<PelJobListSettingMdl> job(int slot) { return cntlr->jobListMdlAtIndex(slot); }
    void select(int row) { ui->selectRowOfJobTable(row); }
    // Puts the controller into a state through the same filter the application uses.
    void enterState(int state) { cntlr->setAppState(state); }
    // Runs the main event loop while polling, so work that other threads queue for the main thread
    // can finish; a plain sleep would block it.
    static bool waitFor(const std::function<bool()>& done, double seconds = 10.0)
    {
        return kd::MainThread::runEventLoopUntil(done, seconds, 0.005);
    }
    PelScannedPage page(int n) const
    {
        PelScannedPage p;
        p.record.insert(QStringLiteral("ImgInfo_NameKey"), QStringLiteral("tmpImg_%1").arg(n));
        p.record.insert(QStringLiteral("ImgInfo_RotateKey"), 0);
        return p;
    }

    std::shared_ptr<PelMemoryUserDefaults> defaults;
    std::unique_ptr<PelModelEnvScope> envScope;
    ScriptedAlerts alerts;
    std::shared_ptr<RecordingUI> ui;
    std::shared_ptr<FakeDevice> device;
    std::shared_ptr<RecordingPeers> peers;
    // Declared last, so it is destroyed first even if TearDown did not reset it, while the fakes
    // above still exist.
    std::unique_ptr<AppMainCntlr> cntlr;
};
