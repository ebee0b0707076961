// The events with the application: the launch hand-shake, key status from other processes,
// the senders without a target, and the link over the real event transport.
#include "PerchAgentFixture.h"

#include <QCoreApplication>
#include <QFile>

#include <string>

#include "Carbon/AEManager.h"
#include "Foundation/PropertyList.h"
#include "KdTestProcess.h"
#include "PerchAppKeys.h"

using namespace kd::carbon;

namespace {

struct LaunchRecord {
    // No case expects type -1, so a reply without a usable record fails the comparison and does
    // not pass as a plain start, which is type 0.
    qint64 type = -1;
    qint64 data = 0;
};

// Unpacks the property list from the reply's return parameter. A missing parameter or unreadable
// data gives the default record, and the caller's checks then fail.
LaunchRecord launchRecordOf(const AppleEvent& reply) {
    const AEDesc* rtrn = reply.param(PerchKeys::kKeyReturn);
    if (!rtrn) return {};
    EXPECT_EQ(rtrn->type(), typeAppParameters);
    EXPECT_TRUE(rtrn->data().startsWith("<?xml"));
    const auto value = kd::PropertyList::fromData(rtrn->data());
    if (!value) return {};
    const QVariantMap map = value->toMap();
    // Exactly two keys are expected, so an additional one in the record is noticed too.
    EXPECT_EQ(map.size(), 2);
    return {map.value(PerchKeys::kLaunchTypeKey).toLongLong(), map.value(PerchKeys::kDataForScanKey).toLongLong()};
}

}  // namespace

TEST_F(PerchAgentTest, LaunchQueryAnswersWhyTheApplicationWasStarted) {
    struct Case {
        const char* name;
        int connectErr;
        std::uint32_t key;
        int job;
        qint64 type;
        qint64 data;
    };
    // Type 2 is a key press, 1 a chosen job and 0 a plain start, with the key ahead of the job:
    // key 3 with job 4 gives type 2 and data 3. When the scanner reports an error the type stays 2
    // but the key status is replaced by 0.
    const Case cases[] = {
        {"key press", 0, 0x10002, 0, 2, 0x10002},
        {"key press while the scanner reports an error", -3, 2, 0, 2, 0},
        {"key press wins over a chosen job", 0, 3, 4, 2, 3},
        {"job chosen in the menu", 0, 0, 4, 1, 4},
        {"first scan chosen in the menu", 0, 0, -1, 1, -1},
        {"plain start", -1, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        idle = {c.connectErr, 0};
        start();
        // Feeds the status in directly instead of through a poll, so each row controls exactly
        // what the controller holds when the query comes.
        cntlr->checkScannerAction(c.connectErr, c.key);
        // Job 0 means that nothing was chosen in the menu, so the call is left out.
        if (c.job != 0) cntlr->selectedAction(PerchAppCntlr::kTagJobBase + c.job);
        // Whatever launched it, the poll is stopped until the query arrives.
        cntlr->terminateTimer();
        AppleEvent reply;
        EXPECT_EQ(cntlr->handleCheckStatus(AppleEvent(PerchKeys::kClassLaunch, PerchKeys::kEventCheckStatus), reply),
                  noErr);
        const LaunchRecord record = launchRecordOf(reply);
        EXPECT_EQ(record.type, c.type);
        EXPECT_EQ(record.data, c.data);
        EXPECT_TRUE(cntlr->openAppStatus());
        // As the poll was stopped just above, a running one proves that answering the query
        // started it again.
        EXPECT_TRUE(cntlr->isTimerRunning());
    }
}

TEST_F(PerchAgentTest, LaunchQueryHidesTheVersionWindow) {
    start();
    cntlr->openVersionPanel();
    ASSERT_TRUE(cntlr->versionPanel()->isVisible());
    AppleEvent reply;
    cntlr->handleCheckStatus(AppleEvent(PerchKeys::kClassLaunch, PerchKeys::kEventCheckStatus), reply);
    EXPECT_FALSE(cntlr->versionPanel()->isVisible());
}

TEST_F(PerchAgentTest, KeyStatusFromAnotherProcess) {
    // Builds the event as another program would send it: the key status and a flag asking for a
    // launch.
    auto buttonEvent = [](std::int32_t key, std::int32_t launch) {
        AppleEvent event(PerchKeys::kClassPerch, PerchKeys::kEventConnect);
        event.putParam(PerchKeys::kKeyStatus, AEDesc::int32(key));
        event.putParam(PerchKeys::kKeyLaunched, AEDesc::int32(launch));
        return event;
    };
    AppleEvent reply;

    // Closed, no launch asked, setting off: nothing.
    start();
    cntlr->handleButtonAction(buttonEvent(2, 0), reply);
    EXPECT_TRUE(launches.isEmpty());
    // Closed and a launch asked: launched, the key status not kept.
    cntlr->handleButtonAction(buttonEvent(2, 1), reply);
    EXPECT_EQ(launches.size(), 1);
    // The other process's key must not be stored here, since a stored key would be reported as the
    // reason in the launch query.
    EXPECT_EQ(cntlr->buttonStatus(), 0u);

    // Running: stored and forwarded with connection status 0 and the open flag.
    appRunning = true;
    launches.clear();
    // A new controller is needed, because the changed process list is read at the start.
    start();
    cntlr->handleButtonAction(buttonEvent(0x10005, 0), reply);
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_EQ(cntlr->buttonStatus(), 0x10005u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].event.eventID(), PerchKeys::kEventConnect);
    EXPECT_EQ(sent[0].event.paramInt32(PerchKeys::kKeyParam), 0);
    EXPECT_EQ(sent[0].event.paramInt32(PerchKeys::kKeyStatus), 0x10005);
    // The incoming flag was 0 but 1 goes out: the forwarded event states that the application is
    // open and does not copy what was received.
    EXPECT_EQ(sent[0].event.paramInt32(PerchKeys::kKeyLaunched), 1);
}

TEST_F(PerchAgentTest, WithoutTheApplicationsIdentifierNothingIsSent) {
    // There is no address for the events now. Each call below would normally send one, and since
    // the application counts as running, none may fall back to launching it either.
    env.mainAppIdentifier.clear();
    appRunning = true;
    start();
    polls = {{0, 2}};
    cntlr->checkConnectStatus();
    cntlr->selectedAction(1002);
    cntlr->selectedAction(PerchAppCntlr::kTagLaunchApp);
    cntlr->menuNeedsUpdate();
    cntlr->applicationWillTerminate();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(launches.isEmpty());
}

// Over the event transport: the agent listens under its identifier; another program sends
// it a key status, and the application's launch query gets its record.
TEST_F(PerchAgentTest, EventsReachTheAgentOverTheTransport) {
    env.listenForEvents = true;
    // Listening uses an identifier of its own, different from the fixture's usual one, and the
    // sending process below must name the same one.
    env.agentIdentifier = QStringLiteral("com.example.perch-link");
    env.sendEvent = [](const AppleEvent& event, AppleEvent* reply, std::int32_t mode, std::int32_t) {
        // Bounded here so a broken link fails instead of hanging.
        return AEManager::shared().send(event, reply, mode, 120);
    };
    start();
    ASSERT_TRUE(AEManager::shared().isListening());

    // A separate process sends key status 2 with the launch flag set. The application is closed
    // here, so the event must lead to a launch.
    const pid_t sender = kdtest::spawn({CARBON_TEST_PEER, "send", "com.example.perch-link", "thZQ", "Cnct", "PmSt",
                                        "2", "PmLa", "1"});
    ASSERT_GT(sender, 0);
    // The agent's handler runs inside this process, so incoming events have to be pumped here. The
    // loop ends at the first launch or after 50 rounds, and a lost event then shows up in the
    // count below.
    for (int i = 0; i < 50 && launches.isEmpty(); ++i) AEManager::shared().processIncoming(100);
    kdtest::reap(sender, 0);
    EXPECT_EQ(launches.size(), 1);

    // The key from the other process was not stored, so this job is the only reason left to
    // report. That is why the record below has type 1 and data 6.
    cntlr->selectedAction(PerchAppCntlr::kTagJobBase + 6);
    AppleEvent reply;
    // This process is both sender and receiver: the query goes to the agent's own identifier and
    // is answered while send() waits.
    ASSERT_EQ(AEManager::shared().send(AppleEvent(PerchKeys::kClassLaunch, PerchKeys::kEventCheckStatus,
                                                  AEDesc::bundleID(env.agentIdentifier)),
                                       &reply, PerchKeys::kSendWaitReply, 120),
              noErr);
    const LaunchRecord record = launchRecordOf(reply);
    EXPECT_EQ(record.type, 1);
    EXPECT_EQ(record.data, 6);
    EXPECT_TRUE(cntlr->openAppStatus());

    // Destroying the controller must also end the listening, because the shared manager lives on
    // and could otherwise call handlers of a destroyed object.
    cntlr.reset();
    EXPECT_FALSE(AEManager::shared().isListening());
}
