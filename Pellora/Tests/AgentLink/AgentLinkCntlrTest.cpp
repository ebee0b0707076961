// The main controller's side of the agent link against a stand-in agent process.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "Carbon/AEManager.h"
#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "KdTestProcess.h"
#include "ListenGate.h"
#include "LinkCntlrFixture.h"
#include "PelAgentLink.h"
#include "PelUtilsMethod.h"

using namespace kd::carbon;

namespace {

// The test process plays the application under this identifier and the spawned peer plays the
// agent under the next one. Events are addressed by identifier, and the agent's socket path is
// derived from it.
const QString kAppID = QStringLiteral("com.example.pellora");
const QString kAgentID = QStringLiteral("com.example.perch");

// Makes a minimal bundle folder, an Info.plist and, when an executable name is given, a small
// shell script under that name. With an empty name the CFBundleExecutable key is left out as well.
void writeBundle(const QString& folder, const QString& identifier, const QString& executable) {
    QDir().mkpath(folder);
    QVariantMap info{{QStringLiteral("CFBundleIdentifier"), identifier}};
    if (!executable.isEmpty()) {
        info.insert(QStringLiteral("CFBundleExecutable"), executable);
        QFile program(folder + QLatin1Char('/') + executable);
        program.open(QIODevice::WriteOnly);
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    kd::PropertyList::writeDictionary(folder + QStringLiteral("/Info.plist"), info);
}

class AgentLinkCntlr : public LinkCntlrTest {
protected:
    void SetUp() override {
        LinkCntlrTest::SetUp();
        root = QDir::tempPath() + QStringLiteral("/agent-link");
        writeBundle(root + QStringLiteral("/Pellora"), kAppID, QString());
        writeBundle(root + QStringLiteral("/PerchApp"), kAgentID, QStringLiteral("perch"));
        // The process takes its own identifier from this bundle; events addressed to kAppID reach
        // the controller because it listens under that name.
        kd::Bundle::setMainBundlePath(root + QStringLiteral("/Pellora"));
        // A socket file left by an earlier agent would look like one that is already listening.
        QFile::remove(AEManager::socketPathForIdentifier(kAgentID));
    }
    void TearDown() override {
        // The controller gives up its target while the agent still runs; then the agent is
        // stopped, and the base fixture, set up first, is taken down last.
        cntlr->releaseAgentTarget();
        stopAgent();
        kd::Bundle::setMainBundlePath(QString());
        LinkCntlrTest::TearDown();
    }
    // setAppleEvent with a stand-in agent that answers the launch query with this record.
    void linkWithAgent(int launchType, long long data) {
        AppMainCntlr::LinkHooks& hooks = cntlr->linkHooks();
        hooks.agentPath = root + QStringLiteral("/PerchApp");
        // Stands in for starting the agent program: it notes the command the controller asked for
        // but spawns the test peer instead, so `launched` shows the request and not what really
        // ran. The hook must be in place before setAppleEvent, which calls it.
        hooks.launcher = [this, launchType, data](const QString& program, const QStringList& args) {
            launched << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
            // The record travels as decimal text: linkWithAgent(2, 0x10001) passes "2" and
            // "65537".
            agent = kdtest::spawn({CARBON_TEST_PEER, "agent", kAgentID.toStdString(), std::to_string(launchType),
                                   std::to_string(data)});
            return agent > 0;
        };
        // The launch query is over when this returns, so tests read launchType and jobNum straight
        // afterwards.
        cntlr->setAppleEvent();
    }
    // Ends the agent with a quit event and waits for the process, sending no signal of its own.
    // Resetting `agent` to -1 makes a second call, or a call in a test that never started one, do
    // nothing.
    void stopAgent() {
        if (agent <= 0) return;
        AEManager::shared().send(AppleEvent(kCoreEventClass, kAEQuitApplication, AEDesc::bundleID(kAgentID)), nullptr,
                                 0x20, kAEDefaultTimeout);
        kdtest::reap(agent, 0);
        agent = -1;
    }
    // An event from "the agent" to the application, handled at once.
    OSErr deliver(AppleEvent event, AppleEvent* reply = nullptr, std::int32_t mode = 0x20) {
        // Mode 0x20 does not wait for an answer, so the event has to be taken in and handled
        // explicitly before the test looks at the result. Mode 0x23 waits for the reply, which is
        // filled in on return. The returned error is that of the send.
        const OSErr err = AEManager::shared().send(event, reply, mode, kAEDefaultTimeout);
        if (mode == 0x20) AEManager::shared().processIncoming(2000);
        return err;
    }
    static AppleEvent perchEvent(OSType id) {
        return AppleEvent(PelAgentLink::kClassPerch, id, AEDesc::bundleID(kAppID));
    }
    // Jobs in slots 0 and 2-4; slot 3 has key 2, slot 4 key 1.
    void makeKeyedJobs() {
        makeJobs(3);
        // The key statuses run against the slot order on purpose: status 2 belongs to slot 3, the
        // first keyed job, so choosing by position instead of by status would pick the wrong row.
        job(3)->setJList_ScanBtnStatus(2);
        job(4)->setJList_ScanBtnStatus(1);
    }

    QString root;
    pid_t agent = -1;
    QStringList launched;
};

}  // namespace

TEST_F(AgentLinkCntlr, LaunchQueryFillsTheLaunchInformation) {
    linkWithAgent(1, 3);
    ASSERT_EQ(launched.size(), 1);
    // An empty argument list leaves a trailing space in the noted command, hence trimmed(). The
    // program name comes from CFBundleExecutable in the agent's bundle.
    EXPECT_EQ(launched[0].trimmed(), root + QStringLiteral("/PerchApp/perch"));
    EXPECT_EQ(cntlr->launchType(), 1);
    EXPECT_EQ(cntlr->jobNum(), 3);
    EXPECT_EQ(cntlr->agent().targetDescForAE(), kAgentID);
    for (OSType id : {PelAgentLink::kEventConnect, PelAgentLink::kEventAppData, PelAgentLink::kEventActiveWindow,
                      PelAgentLink::kEventVersionPanel, PelAgentLink::kEventScan})
        EXPECT_TRUE(AEManager::shared().hasEventHandler(PelAgentLink::kClassPerch, id)) << fourCCString(id).toStdString();
    EXPECT_EQ(AEManager::shared().listeningIdentifier(), kAppID);
}

TEST_F(AgentLinkCntlr, KeyLaunchRecordCarriesTheKeyStatus) {
    linkWithAgent(2, 0x10001);
    EXPECT_EQ(cntlr->launchType(), 2);
    // With launch type 2 the record's number is a key status and not a job number, and it arrives
    // whole, its upper 16 bits included.
    EXPECT_EQ(cntlr->btnStatus(), 0x10001u);
}

TEST_F(AgentLinkCntlr, WithoutTheAgentNothingIsInstalled) {
    cntlr->linkHooks().agentPath = root + QStringLiteral("/Missing");
    cntlr->setAppleEvent();
    EXPECT_EQ(cntlr->launchType(), 0);
    EXPECT_FALSE(AEManager::shared().hasEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventScan));
    EXPECT_FALSE(AEManager::shared().isListening());
}

TEST_F(AgentLinkCntlr, AgentThatFailsToStartLeavesAPlainStart) {
    cntlr->linkHooks().agentPath = root + QStringLiteral("/PerchApp");
    // Here the bundle is found but the start is refused, so no query can be answered: the launch
    // type stays 0 and no handler is registered.
    cntlr->linkHooks().launcher = [](const QString&, const QStringList&) { return false; };
    cntlr->setAppleEvent();
    EXPECT_EQ(cntlr->launchType(), 0);
    EXPECT_FALSE(AEManager::shared().hasEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventConnect));
}

TEST_F(AgentLinkCntlr, MenuChoiceStartsTheJobOfThatNumber) {
    makeJobs(3);
    linkWithAgent(0, 0);
    AppleEvent scan = perchEvent(PelAgentLink::kEventScan);
    // Job numbers count from 1 and skip the heading in slot 1, so number 3 is row 4.
    scan.putParam(PelAgentLink::kKeyParam, AEDesc::int32(3));
    EXPECT_EQ(deliver(scan), noErr);
    EXPECT_EQ(ui->selectedRowOfJobTable(), 4);
    EXPECT_EQ(cntlr->appSettingObj()->selJobIndex(), 4);
    EXPECT_EQ(device->opened.size(), 1u) << alerts.all().join(QLatin1Char('\n')).toStdString();

    // No job has this number, so the count of opened devices must stay at 1.
    scan.putParam(PelAgentLink::kKeyParam, AEDesc::int32(20));
    deliver(scan);
    EXPECT_EQ(device->opened.size(), 1u);

    // -1 stands for the job in slot 0, outside the numbered ones.
    scan.putParam(PelAgentLink::kKeyParam, AEDesc::int32(-1));
    deliver(scan);
    EXPECT_EQ(ui->selectedRowOfJobTable(), 0);
    EXPECT_EQ(device->opened.size(), 2u);
}

TEST_F(AgentLinkCntlr, KeyPressStartsTheKeyedJob) {
    makeKeyedJobs();
    linkWithAgent(0, 0);
    AppleEvent key = perchEvent(PelAgentLink::kEventConnect);
    key.putParam(PelAgentLink::kKeyParam, AEDesc::int16(0));
    key.putParam(PelAgentLink::kKeyStatus, AEDesc::int32(2));
    key.putParam(PelAgentLink::kKeyLaunched, AEDesc::int32(1));
    deliver(key);
    EXPECT_EQ(ui->selectedRowOfJobTable(), 3);
    EXPECT_EQ(device->opened.size(), 1u);
    EXPECT_FALSE(cntlr->isAutoCloseApp());  // the application was already running
    EXPECT_EQ(ui->connectChecks, 1);
}

TEST_F(AgentLinkCntlr, KeyWithDocumentFromALaunchArmsTheAutomaticQuit) {
    makeKeyedJobs();
    linkWithAgent(0, 0);
    AppleEvent key = perchEvent(PelAgentLink::kEventConnect);
    key.putParam(PelAgentLink::kKeyParam, AEDesc::int16(0));
    // Slot 4 holds key 1, so row 3 below shows that the low half of 0x10001 is not matched against
    // the jobs' keys.
    key.putParam(PelAgentLink::kKeyStatus, AEDesc::int32(0x10001));
    key.putParam(PelAgentLink::kKeyLaunched, AEDesc::int32(0));
    deliver(key);
    EXPECT_EQ(ui->selectedRowOfJobTable(), 3);  // the first job with any key
    EXPECT_TRUE(cntlr->isAutoCloseApp());
}

TEST_F(AgentLinkCntlr, LostScannerOnlyUpdatesTheConnection) {
    makeKeyedJobs();
    linkWithAgent(0, 0);
    AppleEvent key = perchEvent(PelAgentLink::kEventConnect);
    // Same key and jobs as in the key press test, which would start slot 3; the -1 in place of 0
    // is what keeps the device closed.
    key.putParam(PelAgentLink::kKeyParam, AEDesc::int16(-1));
    key.putParam(PelAgentLink::kKeyStatus, AEDesc::int32(2));
    key.putParam(PelAgentLink::kKeyLaunched, AEDesc::int32(1));
    deliver(key);
    EXPECT_EQ(cntlr->connectStatus(), -1);
    EXPECT_EQ(ui->connectChecks, 1);
    EXPECT_TRUE(device->opened.empty());
}

TEST_F(AgentLinkCntlr, KeyPressWhileAModalWindowIsUpIsIgnored) {
    makeKeyedJobs();
    linkWithAgent(0, 0);
    ui->modal = true;
    AppleEvent key = perchEvent(PelAgentLink::kEventConnect);
    key.putParam(PelAgentLink::kKeyParam, AEDesc::int16(0));
    key.putParam(PelAgentLink::kKeyStatus, AEDesc::int32(2));
    key.putParam(PelAgentLink::kKeyLaunched, AEDesc::int32(1));
    deliver(key);
    EXPECT_TRUE(device->opened.empty());
}

TEST_F(AgentLinkCntlr, DataEventWritesTheSettingsRecordAndAnswers) {
    makeJobs(2);
    linkWithAgent(0, 0);
    AppleEvent reply;
    ASSERT_EQ(deliver(perchEvent(PelAgentLink::kEventAppData), &reply, 0x23), noErr);
    const AEDesc* answer = reply.param(PelAgentLink::kKeyReturn);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type(), typeSInt32);
    // The length is explicit because the literal begins with a zero byte; without it the expected
    // array would be empty.
    EXPECT_EQ(answer->data(), QByteArray("\x00\x01", 2));

    const auto stored = PelUtilsMethod::decodeDataToDict(defaults->objectForKey(PelAgentLink::kAppSettingKey).toByteArray());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(PelAgentLink::kAppStateKey).toLongLong(), 0);
    EXPECT_EQ(stored->value(PelAgentLink::kShowIcnLogInPCKey).toBool(), prefs->isPELResiding());
    EXPECT_EQ(stored->value(PelAgentLink::kJobMdlArrayKey).toList().size(), 3);  // slots 0, 2, 3
    const auto file = kd::PropertyList::readDictionary(PelAgentLink::oneKeyFilePath(kAppID));
    ASSERT_TRUE(file);
    // The settings file must carry the same record as the defaults; the two are compared decoded,
    // not byte for byte.
    EXPECT_EQ(PelUtilsMethod::decodeDataToDict(file->value(PelAgentLink::kAppSettingKey).toByteArray()), stored);
}

TEST_F(AgentLinkCntlr, WindowAndAboutRequests) {
    linkWithAgent(0, 0);
    AppleEvent front = perchEvent(PelAgentLink::kEventActiveWindow);
    front.putParam(PelAgentLink::kKeyParam, AEDesc::int32(0));
    deliver(front);
    EXPECT_EQ(ui->frontRequests, 0);
    front.putParam(PelAgentLink::kKeyParam, AEDesc::int32(1));
    deliver(front);
    EXPECT_EQ(ui->frontRequests, 1);

    // Armed beforehand so that the last check can show the about request disarming it.
    cntlr->setIsAutoCloseApp(true);
    AppleEvent about = perchEvent(PelAgentLink::kEventVersionPanel);
    about.putParam(PelAgentLink::kKeyParam, AEDesc::int32(0));
    deliver(about);
    EXPECT_EQ(ui->aboutRequests, 0);
    about.putParam(PelAgentLink::kKeyParam, AEDesc::int32(1));
    EXPECT_EQ(deliver(about, nullptr, 0x23), noErr);
    // The reply can come back before the window is asked for, so the test runs on until the
    // request arrives.
    EXPECT_TRUE(waitFor([this] { return ui->aboutRequests == 1; }, 5.0)) << "the about window, not the main window";
    EXPECT_EQ(ui->frontRequests, 1);
    EXPECT_FALSE(cntlr->isAutoCloseApp());
}

TEST_F(AgentLinkCntlr, AgentsQuitGoesThroughTheQuitGuard) {
    linkWithAgent(0, 0);
    deliver(AppleEvent(kCoreEventClass, kAEQuitApplication, AEDesc::bundleID(kAppID)));
    EXPECT_TRUE(waitFor([this] { return ui->terminateRequests == 1; }, 5.0));

    // A modal window refuses the quit without a word.
    ui->terminateRequests = 0;
    ui->modal = true;
    deliver(AppleEvent(kCoreEventClass, kAEQuitApplication, AEDesc::bundleID(kAppID)));
    // Gives a wrongly posted quit time to arrive; checked at once, the count would be 0 in either
    // case.
    kd::MainThread::runEventLoopFor(0.1);
    EXPECT_EQ(ui->terminateRequests, 0);
}

TEST_F(AgentLinkCntlr, EventsArriveThroughTheEventLoop) {
    makeJobs(3);
    linkWithAgent(0, 0);
    AppleEvent scan = perchEvent(PelAgentLink::kEventScan);
    scan.putParam(PelAgentLink::kKeyParam, AEDesc::int32(1));
    // Sent directly because deliver() would process the event itself and hide whether the event
    // loop does.
    ASSERT_EQ(AEManager::shared().send(scan, nullptr, 0x20, kAEDefaultTimeout), noErr);
    // No explicit processing: the application's event loop hands the event over.
    EXPECT_TRUE(waitFor([this] { return !device->opened.empty(); }, 5.0));
    EXPECT_EQ(ui->selectedRowOfJobTable(), 2);
}

TEST_F(AgentLinkCntlr, AnAgentRunningInAnotherSessionIsNotOurs) {
    // The installed agent program runs, but in another runtime folder (another session),
    // where it would answer that the application was started for job 5.
    const QString program = root + QStringLiteral("/PerchApp/perch");
    // QFile::copy does not overwrite, so the shell script from SetUp has to go first.
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(QStringLiteral(CARBON_TEST_PEER), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QString otherRuntime = QDir::tempPath() + QStringLiteral("/other-session");
    QDir(otherRuntime).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(otherRuntime));
    QFile::setPermissions(otherRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Both the spawned agent and the socket path computed next depend on this variable, so it is
    // restored only after the spawn.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(otherRuntime));
    const QString otherSocket = AEManager::socketPathForIdentifier(kAgentID);
    // The copied program finds the staged libraries through the loader's path.
    const QByteArray libraryPath = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", QByteArray(KD_STAGE_DIR) + "/lib");
    const pid_t other = kdtest::spawn({program.toStdString(), "agent", kAgentID.toStdString(), "1", "5"});
    qputenv("LD_LIBRARY_PATH", libraryPath);
    qputenv("XDG_RUNTIME_DIR", ownRuntime);
    ASSERT_GT(other, 0);
    // Without a foreign agent already listening, the test would prove nothing.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(otherSocket); })) << "the other session's agent did not start";

    // This session has no agent yet: the application starts its own and asks it.
    linkWithAgent(1, 2);
    EXPECT_EQ(launched.size(), 1) << "the agent of this session was started";
    EXPECT_EQ(cntlr->launchType(), 1);
    // The foreign agent would have given 5, so the number tells which of the two answered.
    EXPECT_EQ(cntlr->jobNum(), 2) << "the answer came from this session's agent";
    // It gets a signal because a quit event sent from here would go to this session's socket.
    kdtest::reap(other, SIGTERM);
}

// The launch query races the agent it has just started: the agent is caught as it starts to
// listen and kept there while its socket can be found under its name, until the query is
// over; with nothing to find it goes on at once. Either way the query is answered.
TEST_F(AgentLinkCntlr, ALaunchQueryRacingTheStartingAgentIsAnswered) {
    kdtest::ListenGate gate(root + QStringLiteral("/listen-gate"));
    AppMainCntlr::LinkHooks& hooks = cntlr->linkHooks();
    hooks.agentPath = root + QStringLiteral("/PerchApp");
    // Far beyond the wait below: a slow start must not look like a lost agent.
    hooks.agentStartWaitMs = 60000;
    hooks.launcher = [this, &gate](const QString&, const QStringList&) {
        agent = gate.spawn({CARBON_TEST_PEER, "agent", kAgentID.toStdString(), "1", "6"});
        return agent > 0;
    };
    const QString socket = AEManager::socketPathForIdentifier(kAgentID);
    std::atomic<bool> queried{false};
    // setAppleEvent blocks the test's thread until the query is over, so the gate has to be opened
    // from another one.
    std::thread releaser([&] {
        if (gate.waitUntilHeld()) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Holds the agent until its socket is gone, the query has ended or 60 seconds have
            // passed.
            while (QFileInfo::exists(socket) && !queried && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Reached also when the agent was never caught, so that it cannot stay held.
        gate.release();
    });
    cntlr->setAppleEvent();
    // Set before the join: if the socket still exists, the releaser would otherwise keep polling
    // until its 60 seconds run out.
    queried = true;
    releaser.join();
    // Still true after the release: it tells that the agent was caught at all, without which the
    // race was not exercised.
    EXPECT_TRUE(gate.isHeld()) << "the agent was not caught starting";
    EXPECT_EQ(cntlr->launchType(), 1);
    EXPECT_EQ(cntlr->jobNum(), 6) << "the launch query went unanswered";
}
