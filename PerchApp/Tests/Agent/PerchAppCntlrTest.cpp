// The agent's start-up drain, key polling, launching and job menu.
#include "PerchAgentFixture.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "Foundation/Bundle.h"
#include "Foundation/BundleImage.h"
#include "LoginItemsAE.h"
#include "PerchAppKeys.h"

using namespace kd::carbon;

namespace {
constexpr int kCloseApp = PerchAppCntlr::kTagCloseApp;
constexpr int kVersion = PerchAppCntlr::kTagVersionInfo;
constexpr int kLaunch = PerchAppCntlr::kTagLaunchApp;
constexpr int kFirstScan = PerchAppCntlr::kTagFirstScan;
}  // namespace

// ---- Start-up drain --------------------------------------------------------------------------

TEST_F(PerchAgentTest, KeyHeldAtStartIsDrainedInAtMost21PollsAndLaunchesNothing) {
    // One entry repeats without end, so the key is never released, and msPerPoll is 0, so the
    // clock never moves. Only the limit on the number of polls can end the drain.
    polls = {{0, 0x10001}};
    start();
    EXPECT_EQ(pollCount, 21);
    // The held key is dropped rather than kept, so it is not mistaken for a press made after the
    // start.
    EXPECT_EQ(cntlr->buttonStatus(), 0u);
    EXPECT_EQ(cntlr->connectErr(), 0);
    EXPECT_TRUE(launches.isEmpty());
}

TEST_F(PerchAgentTest, DrainStopsOnceMoreThanThreeSecondsHavePassed) {
    polls = {{0, 2}};
    msPerPoll = 400;  // after the 8th poll 3.2 s have passed
    start();
    // After seven polls 2.8 s have passed, which is still within the limit; the eighth brings it
    // to 3.2 s and ends the drain.
    EXPECT_EQ(pollCount, 8);
    EXPECT_TRUE(launches.isEmpty());
}

TEST_F(PerchAgentTest, DrainStopsAtTheFirstReleasedKeyAndKeepsItsConnectionStatus) {
    // The third answer has key status 0 and ends the drain even though its result is an error. The
    // fourth must stay unread, which the count of 3 shows.
    polls = {{0, 2}, {0, 2}, {-2, 0}, {0, 5}};
    start();
    EXPECT_EQ(pollCount, 3);
    EXPECT_EQ(cntlr->connectErr(), -2);
    // Status -2 keeps the normal picture, unlike -1, which shows the disabled one.
    EXPECT_EQ(cntlr->statusImageName(), QStringLiteral("pel_osx"));
}

TEST_F(PerchAgentTest, NoScannerAtStartShowsTheDisabledImageAndDisablesJobs) {
    // With no polls scripted, the idle answer is used for every poll, so the scanner is absent
    // from the first one on.
    idle = {-1, 0};
    writeSettings(settings({jobRow(-1, QString()), jobRow(1, QStringLiteral("Invoices"))}));
    start();
    EXPECT_EQ(cntlr->statusImageName(), QStringLiteral("pel_osx_disable"));
    // Job entries are built here and not by start(), so without this call there would be no job
    // tag to look up.
    cntlr->menuNeedsUpdate();
    EXPECT_FALSE(isEnabled(kFirstScan));
    EXPECT_FALSE(isEnabled(1001));
    EXPECT_TRUE(isEnabled(kCloseApp));
    EXPECT_TRUE(isEnabled(kVersion));
    EXPECT_TRUE(isEnabled(kLaunch));
}

TEST_F(PerchAgentTest, StartupStartsThePollAndTakesTheApplicationStateFromTheProcessList) {
    // Must be set before start(), because the application's state is taken from the process list
    // during init().
    appRunning = true;
    start();
    EXPECT_TRUE(cntlr->isTimerRunning());
    EXPECT_TRUE(cntlr->openAppStatus());
    EXPECT_EQ(cntlr->scanModeNum(), 0);
}

// ---- Polling while the application is closed ------------------------------------------------

TEST_F(PerchAgentTest, KeyPressLaunchesTheApplicationOnceAndStopsThePoll) {
    start();
    // Scripted after start(), otherwise the start-up drain would swallow the press as a held key.
    polls = {{0, 2}};
    cntlr->checkConnectStatus();
    // The same answer comes again in this and the next call. An unchanged key status must not lead
    // to a second launch.
    cntlr->checkConnectStatus();
    cntlr->checkConnectStatus();
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0], env.mainAppPath);
    EXPECT_FALSE(cntlr->isTimerRunning());
    // The press is kept after the launch, so the application can learn the reason when it asks
    // with its launch query.
    EXPECT_EQ(cntlr->buttonStatus(), 2u);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PerchAgentTest, ConnectingTheScannerLaunchesOnlyFromNoScannerWithTheSettingOn) {
    struct Case {
        const char* name;
        int before;
        bool startWhenConnected;
        bool launches;
    };
    // The value before is the connection status: -1 no scanner, -2 busy, -3 device error. Only the
    // step from -1 to 0 counts as plugging in; leaving -2 or -3 means the scanner was there all
    // along.
    const Case cases[] = {
        {"no scanner -> connected, setting on", -1, true, true},
        {"busy -> connected, setting on", -2, true, false},
        {"device error -> connected, setting on", -3, true, false},
        {"no scanner -> connected, setting off", -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launches.clear();
        idle = {c.before, 0};
        // The previous round left a connected answer in the queue. It would hide the idle status
        // that the drain has to record as the starting point.
        polls.clear();
        writeSettings(settings({}, 0, false, c.startWhenConnected));
        start();
        ASSERT_EQ(cntlr->startingAppPlugInScn(), c.startWhenConnected);
        // For the first case the drain stored -1 and this poll gives 0, so with the setting on
        // there is one launch. The key status is 0 throughout, so no key press can be the cause.
        polls = {{0, 0}};
        cntlr->checkConnectStatus();
        EXPECT_EQ(launches.size(), c.launches ? 1 : 0);
        EXPECT_EQ(cntlr->connectErr(), 0);
        EXPECT_EQ(cntlr->statusImageName(), QStringLiteral("pel_osx"));
    }
}

TEST_F(PerchAgentTest, KeyReleaseAndUnplugLaunchNothing) {
    start();
    // The first answer equals the state after the start; the second takes the scanner away.
    // Neither is a reason to open the application.
    polls = {{0, 0}, {-1, 0}};
    cntlr->checkConnectStatus();
    cntlr->checkConnectStatus();
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_EQ(cntlr->statusImageName(), QStringLiteral("pel_osx_disable"));
}

TEST_F(PerchAgentTest, FailedLaunchShowsTheAlertAndRestartsThePoll) {
    launchSucceeds = false;
    start();
    polls = {{0, 2}};
    cntlr->checkConnectStatus();
    // The launcher records the attempt although it reports failure, so one entry here means one
    // try, not a running application.
    EXPECT_EQ(launches.size(), 1);
    EXPECT_EQ(alerts, 1);
    // A launch stops the poll. When it fails it has to be started again, or later key presses
    // would go unnoticed.
    EXPECT_TRUE(cntlr->isTimerRunning());
}

// ---- Polling while the application runs ------------------------------------------------------

TEST_F(PerchAgentTest, EveryStatusChangeIsSentOnceWhileTheApplicationRuns) {
    appRunning = true;
    start();
    // The first answer matches the state after the start and sends nothing, the second is the
    // press, the third repeats it, and the fourth changes both values at once. That makes two
    // events out of four polls.
    polls = {{0, 0}, {0, 0x10002}, {0, 0x10002}, {-1, 0}};
    for (int i = 0; i < 4; ++i) cntlr->checkConnectStatus();
    EXPECT_TRUE(launches.isEmpty());
    ASSERT_EQ(sent.size(), 2u);
    const AppleEvent& press = sent[0].event;
    EXPECT_EQ(press.eventClass(), PerchKeys::kClassPerch);
    EXPECT_EQ(press.eventID(), PerchKeys::kEventConnect);
    EXPECT_EQ(press.target(), AEDesc::bundleID(QStringLiteral("com.example.pellora")));
    EXPECT_EQ(sent[0].mode, 0x20);
    EXPECT_EQ(sent[0].timeout, kAEDefaultTimeout);
    ASSERT_NE(press.param(PerchKeys::kKeyParam), nullptr);
    // The length is given explicitly because the bytes contain zeros, at which a plain C string
    // would end.
    EXPECT_EQ(*press.param(PerchKeys::kKeyParam), AEDesc(typeSInt16, QByteArray("\x00\x00", 2)));
    // The key status travels high byte first: 0x10002 becomes 00 01 00 02.
    EXPECT_EQ(*press.param(PerchKeys::kKeyStatus), AEDesc(typeSInt32, QByteArray("\x00\x01\x00\x02", 4)));
    EXPECT_EQ(*press.param(PerchKeys::kKeyLaunched), AEDesc(typeSInt32, QByteArray("\x00\x00\x00\x01", 4)));
    // Unplugged: the 16-bit connection status -1.
    EXPECT_EQ(*sent[1].event.param(PerchKeys::kKeyParam), AEDesc(typeSInt16, QByteArray("\xFF\xFF", 2)));
    EXPECT_EQ(*sent[1].event.param(PerchKeys::kKeyStatus), AEDesc::int32(0));
}

TEST_F(PerchAgentTest, ApplicationEndFoundByThePollClearsTheChoiceAndFollowsTheResidentSetting) {
    appRunning = true;
    // The last argument turns the resident setting off, so the agent has no reason to stay once
    // the application has ended.
    writeSettings(settings({}, 0, false, false, false));
    start();
    ASSERT_TRUE(cntlr->openAppStatus());
    ASSERT_FALSE(cntlr->showIcnLogInPC());
    // The application disappears without sending anything; the next poll has to notice it from the
    // process list.
    appRunning = false;
    cntlr->checkConnectStatus();
    EXPECT_FALSE(cntlr->openAppStatus());
    EXPECT_EQ(cntlr->scanModeNum(), 0);
    EXPECT_EQ(quits, 1);
    // An agent that is not resident must also be gone from the login items, or it would come back
    // at the next login.
    EXPECT_FALSE(cntlr->checkLoginItem());
}

// ---- Menu ------------------------------------------------------------------------------------

TEST_F(PerchAgentTest, FixedEntriesAfterStartup) {
    start();
    EXPECT_EQ(menuTags(), (QList<int>{kCloseApp, 0, kVersion, kLaunch, 0}));
}

TEST_F(PerchAgentTest, SettingsWithoutAJobArrayLeaveOnlyTheFiveFixedEntries) {
    QVariantMap record = settings({});
    // Settings that exist but lack the array give no jobs at all, whereas a missing settings file
    // brings up the default jobs.
    record.remove(QStringLiteral("ZQ_JobMdlArray"));
    writeSettings(record);
    start();
    cntlr->menuNeedsUpdate();
    EXPECT_EQ(menuTags(), (QList<int>{kCloseApp, 0, kVersion, kLaunch, 0}));
}

TEST_F(PerchAgentTest, OneJobRowHasNoSeparatorAndTwoRowsHaveOneAfterTheFirst) {
    writeSettings(settings({jobRow(-1, QString())}));
    start();
    cntlr->menuNeedsUpdate();
    EXPECT_EQ(menuTags(), (QList<int>{kCloseApp, 0, kVersion, kLaunch, 0, kFirstScan}));

    // The file changes under a living controller, so the menu must read it again each time it
    // opens. Job 4 becomes tag 1004, and the separator appears once a second row follows the first
    // scan.
    writeSettings(settings({jobRow(-1, QString()), jobRow(1, QStringLiteral("Invoices")), jobRow(4, QStringLiteral("Mail"), 1)}));
    cntlr->menuNeedsUpdate();
    EXPECT_EQ(menuTags(), (QList<int>{kCloseApp, 0, kVersion, kLaunch, 0, kFirstScan, 0, 1001, 1004}));
    // Opening again rebuilds, never adds.
    cntlr->menuNeedsUpdate();
    EXPECT_EQ(menuTags(), (QList<int>{kCloseApp, 0, kVersion, kLaunch, 0, kFirstScan, 0, 1001, 1004}));
}

TEST_F(PerchAgentTest, JobTitlesComeFromTheRowsAndTheFirstScanFromItsKey) {
    QVariantMap untitled = jobRow(2, QString());
    // A number in place of the title must give an empty text and not the text "0".
    untitled.insert(QStringLiteral("ZQMenu_TitleStr"), qint64(0));
    writeSettings(settings({jobRow(-1, QStringLiteral("ignored")), jobRow(1, QStringLiteral("Invoices")), untitled,
                            QVariant(QStringLiteral("not a row"))}));
    start();
    cntlr->menuNeedsUpdate();
    const QList<QAction*> actions = cntlr->statusItemMenu()->actions();
    // Five fixed entries, the first scan, a separator and two jobs make 9. The row that is a plain
    // string is skipped and leaves no gap.
    ASSERT_EQ(actions.size(), 9);
    // The title stored in the row for job -1 is not used; the text comes from a fixed key.
    EXPECT_EQ(actions[5]->text(), QStringLiteral("JobList_Def00"));
    EXPECT_EQ(actions[7]->text(), QStringLiteral("Invoices"));
    EXPECT_EQ(actions[8]->text(), QString());
    EXPECT_EQ(actions[8]->property("tag").toInt(), 1002);
}

TEST_F(PerchAgentTest, NoSettingsFileShowsTheFourDefaultEntriesAndMakesTheAgentALoginItem) {
    start();
    // Without a settings file the agent counts as resident and registers itself.
    EXPECT_TRUE(cntlr->checkLoginItem());
    cntlr->menuNeedsUpdate();
    EXPECT_EQ(menuTags(), (QList<int>{kCloseApp, 0, kVersion, kLaunch, 0, kFirstScan, 0, 1001, 1002, 1003}));
    const QList<QAction*> actions = cntlr->statusItemMenu()->actions();
    EXPECT_EQ(actions[9]->text(), QStringLiteral("JobList_Def03_02"));
    cntlr->menuNeedsUpdate();
    // Still 10 after a second opening: five fixed entries, the first scan, a separator and three
    // jobs. Adding to the old menu would give more.
    EXPECT_EQ(menuTags().size(), 10);
}

TEST_F(PerchAgentTest, MenuEnablingFollowsTheApplicationState) {
    struct Case {
        const char* name;
        int state;
        bool modal;
        bool jobsEnabled;
    };
    // State 102 blocks the jobs while 306 and 0 allow them, and a modal window blocks them even in
    // state 0.
    const Case cases[] = {
        {"scanning", 102, false, false},
        {"output done", 306, false, true},
        {"main", 0, false, true},
        {"main with a modal window", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appRunning = true;
        writeSettings(settings({jobRow(-1, QString()), jobRow(1, QStringLiteral("Invoices"))}, c.state, c.modal));
        start();
        // Drops whatever was sent during the start, so the list below holds just the events caused
        // by opening the menu.
        sent.clear();
        cntlr->menuNeedsUpdate();
        // The running application is asked to write its settings first, waiting without time-out.
        ASSERT_EQ(sentIds(), std::vector<OSType>{PerchKeys::kEventAppData});
        EXPECT_EQ(sent[0].mode, 0x23);
        EXPECT_EQ(sent[0].timeout, kNoTimeOut);
        EXPECT_EQ(cntlr->appState(), std::uint32_t(c.state));
        EXPECT_EQ(isEnabled(kFirstScan), c.jobsEnabled);
        EXPECT_EQ(isEnabled(1001), c.jobsEnabled);
        // While the application runs, the close entry follows the jobs: it is disabled during a
        // scan or a modal window. The version and launch entries stay usable.
        EXPECT_EQ(isEnabled(kCloseApp), c.jobsEnabled);
        EXPECT_TRUE(isEnabled(kVersion));
        EXPECT_TRUE(isEnabled(kLaunch));
    }
}

TEST_F(PerchAgentTest, ModalWindowDisablesJobsEvenWhileTheApplicationIsClosed) {
    writeSettings(settings({jobRow(-1, QString())}, 102, true));
    start();
    cntlr->menuNeedsUpdate();
    EXPECT_FALSE(isEnabled(kFirstScan));
    // State alone does not count while the application is closed.
    writeSettings(settings({jobRow(-1, QString())}, 102, false));
    cntlr->menuNeedsUpdate();
    EXPECT_TRUE(isEnabled(kFirstScan));
}

// ---- Menu actions ------------------------------------------------------------------------------

TEST_F(PerchAgentTest, FirstScanWhileClosedRemembersMinusOneAndLaunches) {
    start();
    cntlr->selectedAction(kFirstScan);
    // With the application closed the choice cannot be sent, so it is kept until the launched
    // application asks for it.
    EXPECT_EQ(cntlr->scanModeNum(), -1);
    EXPECT_EQ(launches.size(), 1);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PerchAgentTest, MenuActionsWhileTheApplicationRunsBecomeEvents) {
    appRunning = true;
    start();
    // The job number is the tag without its base: 1003 sends 3.
    cntlr->selectedAction(1003);
    cntlr->selectedAction(kLaunch);
    cntlr->selectedAction(kVersion);
    EXPECT_TRUE(launches.isEmpty());
    ASSERT_EQ(sentIds(), (std::vector<OSType>{PerchKeys::kEventScan, PerchKeys::kEventActiveWindow,
                                              PerchKeys::kEventVersionPanel}));
    EXPECT_EQ(sent[0].event.paramInt32(PerchKeys::kKeyParam), 3);
    EXPECT_EQ(sent[1].event.paramInt32(PerchKeys::kKeyParam), 1);
    EXPECT_EQ(sent[1].mode, 0x20);
    EXPECT_EQ(sent[2].mode, 0x23);
    EXPECT_EQ(sent[2].timeout, kNoTimeOut);
    // A choice that was sent at once must not be remembered as well, or a later launch query would
    // report it again.
    EXPECT_EQ(cntlr->scanModeNum(), 0);
}

TEST_F(PerchAgentTest, MenuActionsWhileClosed) {
    start();
    // With the application closed the agent shows its own version window and does not launch
    // anything for it.
    cntlr->selectedAction(kVersion);
    ASSERT_NE(cntlr->versionPanel(), nullptr);
    EXPECT_TRUE(cntlr->versionPanel()->isVisible());
    EXPECT_TRUE(launches.isEmpty());
    cntlr->selectedAction(kLaunch);
    EXPECT_EQ(launches.size(), 1);
    // The plain launch entry leaves no chosen job, so the application will not start a scan on its
    // account.
    EXPECT_EQ(cntlr->scanModeNum(), 0);
    cntlr->selectedAction(kCloseApp);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(alerts, 0);
}

TEST_F(PerchAgentTest, WithoutTheApplicationsPathEveryEntryButQuitShowsTheAlert) {
    // An empty path stands for an application that cannot be found. It has to be cleared before
    // the controller is built.
    env.mainAppPath.clear();
    start();
    for (int tag : {kVersion, kLaunch, kFirstScan, 1002}) cntlr->selectedAction(tag);
    EXPECT_EQ(alerts, 4);
    EXPECT_TRUE(launches.isEmpty());
    // A job that could not lead to a launch is not kept, so it cannot surface in a later start.
    EXPECT_EQ(cntlr->scanModeNum(), 0);
    cntlr->selectedAction(kCloseApp);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(alerts, 4);
}

TEST_F(PerchAgentTest, QuitWhileTheApplicationRunsQuitsItTooAndKeepsTheLoginItem) {
    appRunning = true;
    start();
    cntlr->applicationWillTerminate();
    EXPECT_FALSE(cntlr->isTimerRunning());
    // The quit request is the one event expected from the whole run; the start itself sends
    // nothing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].event.eventClass(), kCoreEventClass);
    EXPECT_EQ(sent[0].event.eventID(), kAEQuitApplication);
    // Quitting ends this session only. The login item depends on the resident setting, which has
    // not changed.
    EXPECT_TRUE(cntlr->checkLoginItem());
}

TEST_F(PerchAgentTest, ResidentSettingTurnedOffRemovesTheLoginItem) {
    start();
    ASSERT_TRUE(cntlr->checkLoginItem());
    writeSettings(settings({}, 0, false, false, false));
    // Reading the settings again is enough to bring the login item in line, in both directions and
    // without a restart.
    cntlr->checkAppDataPlist(false);
    EXPECT_FALSE(cntlr->checkLoginItem());
    writeSettings(settings({}, 0, false, false, true));
    cntlr->checkAppDataPlist(false);
    EXPECT_TRUE(cntlr->checkLoginItem());
}

TEST_F(PerchAgentTest, EntryImagesCarryTheBadgeOnlyForBadgeStateOne) {
    kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/share/PerchApp"));
    // The bundle path is shared by the whole process. Resetting it in a destructor also covers an
    // early return from a failed ASSERT.
    struct Restore {
        ~Restore() { kd::Bundle::setMainBundlePath(QString()); }
    } restore;
    start();
    auto badgeCorner = [this](int btnStatus) {
        const QIcon icon = cntlr->setJobMenuImg(nullptr, false, btnStatus, QIcon());
        // The entry's image is 37 by 16 with the badge in the left part. An alpha of 0 at (8, 8)
        // means nothing was drawn there.
        return icon.pixmap(37, 16).toImage().pixelColor(8, 8).alpha();
    };
    EXPECT_GT(badgeCorner(1), 0);
    EXPECT_EQ(badgeCorner(2), 0);
    EXPECT_EQ(badgeCorner(-1), 0);
    const QImage firstScan = cntlr->setJobMenuImg(nullptr, true, -1, QIcon()).pixmap(37, 16).toImage();
    EXPECT_EQ(firstScan.size(), QSize(37, 16));
    // Column 24 lies in the right part, where the job's own picture belongs, so it must be filled
    // even without a badge.
    EXPECT_GT(firstScan.pixelColor(24, 8).alpha(), 0);
}

// ---- Artwork ---------------------------------------------------------------------------------

TEST(PerchArtwork, EveryImageTheAgentAsksForIsDrawnInItsBundleAtSixteenPoints) {
    const kd::Bundle* bundle = kd::Bundle::withPath(QStringLiteral(KD_STAGE_DIR "/share/PerchApp"));
    ASSERT_NE(bundle, nullptr);
    const QStringList names = PerchAppCntlr::imageNamesInUse();
    EXPECT_GE(names.size(), 9);
    for (const QString& name : names) {
        const QImage image = kd::imageNamed(*bundle, name);
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        // The size is compared in points, so a 32-pixel image with a device pixel ratio of 2 also
        // passes as 16 by 16.
        EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(16, 16)) << name.toStdString();
    }
    const QString icon = bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleIconFile")).toString();
    EXPECT_EQ(kd::imageNamed(*bundle, icon).deviceIndependentSize().toSize(), QSize(128, 128)) << icon.toStdString();
}

TEST_F(PerchAgentTest, TheTrayShowsTheConnectedOrTheDisabledPicture) {
    kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/share/PerchApp"));
    struct Restore {
        ~Restore() { kd::Bundle::setMainBundlePath(QString()); }
    } restore;
    // The fixture turns the tray item off, so it is enabled before start(); otherwise statusItem()
    // would have nothing to show.
    env.statusItem = true;
    idle = {-1, 0};
    start();
    ASSERT_NE(cntlr->statusItem(), nullptr);
    const QImage disabled = cntlr->statusItem()->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(disabled.isNull());
    EXPECT_GT(disabled.pixelColor(1, 8).alpha(), 0) << "the picture fills its square, not a dot in the middle";
    polls = {{0, 0}};
    cntlr->checkConnectStatus();  // the scanner is plugged in
    ASSERT_EQ(cntlr->statusImageName(), QStringLiteral("pel_osx"));
    const QImage connected = cntlr->statusItem()->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(connected.isNull());
    // Both images are brought to one format first, so a difference must lie in the pixels and not
    // in how they are stored.
    EXPECT_NE(connected.convertToFormat(QImage::Format_ARGB32), disabled.convertToFormat(QImage::Format_ARGB32));
}
