// The settings window controller: set-up by flag, showing and hiding, and the
// notifications its actions post to the data source.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QWidget>

#include <array>

#include "Foundation/MainThread.h"
#include "Host/DataSourceNotifications.h"
#include "Host/IZQUIController.h"
#include "CapabilityTables.h"
#include "SettingsWindowTestSupport.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQUIClasses.h"

namespace {

// The names the recorders listen for in most tests below. Window show and hide notifications are
// not among them, so showing a window does not disturb the expected counts.
const QStringList kDataSourceNames{kdds::kXferReadyNotification, kdds::kCloseRequestNotification,
                                   kdds::kCloseDSOkayNotification, kdds::kDestroyImageRequestNotification};

// Reads the scan mode from a posted map. A missing key also reads as 0, because an empty QVariant
// converts to 0.
int ModeOf(const PostedNotification& p) { return p.object.toMap().value(kdds::kScanModeParamKey).toInt(); }

// Builds a name record: the character count in byte 0, then each UTF-16 unit with its low byte
// first, the rest zero. "Office" gives 6 in byte 0, 'O' in bytes 1 and 2, and its last letter in
// bytes 11 and 12. The name may have at most 32 units, as a 33rd would need byte 66, past the end.
std::array<uint8_t, 66> NameRecord(const char16_t* name) {
    std::array<uint8_t, 66> record{};
    size_t n = 0;
    for (; name[n] != 0; ++n) {
        record[1 + 2 * n] = static_cast<uint8_t>(name[n] & 0xFF);
        record[2 + 2 * n] = static_cast<uint8_t>(name[n] >> 8);
    }
    record[0] = static_cast<uint8_t>(n);
    return record;
}

class Controller : public SettingsWindowTest {};

}  // namespace

TEST_F(Controller, ScanningDialogShowsBothModesAndAnnouncesShowAndHide) {
    auto controller = MakeReady(true);
    ASSERT_NE(controller->settingModeTab(), nullptr);
    EXPECT_FALSE(controller->isSetupSequence());
    EXPECT_EQ(controller->settings(), pool);
    EXPECT_EQ(controller->settingModeTab()->count(), 2);
    EXPECT_TRUE(controller->isSimpleMode());

    // Created after the set-up, so it records just what the show and hide calls below post.
    NotificationRecorder recorder({QString::fromLatin1(kShowZQWindowNotification),
                                   QString::fromLatin1(kHideZQWindowNotification)});
    controller->showMainWindow();
    EXPECT_TRUE(controller->isMainWindowVisible());
    controller->showMainWindow();  // already visible: announced once
    controller->hideMainWindow();
    EXPECT_FALSE(controller->isMainWindowVisible());
    ASSERT_EQ(recorder.names(), (QStringList{QString::fromLatin1(kShowZQWindowNotification),
                                             QString::fromLatin1(kHideZQWindowNotification)}));
    // Both notifications must carry the window itself as their object, so a listener can tell
    // which window is meant.
    EXPECT_EQ(recorder.posted[0].rawObject, controller->mainWindow());
    EXPECT_EQ(recorder.posted[1].rawObject, controller->mainWindow());
}

// A false flag selects the settings-only form: one tab remains, the advanced view is current from
// the start, and the button with tag 2 reads Cancel.
TEST_F(Controller, SettingsOnlyDialogShowsTheAdvancedSettingsAloneWithCancel) {
    auto controller = MakeReady(false);
    EXPECT_TRUE(controller->isSetupSequence());
    ASSERT_NE(controller->settingModeTab(), nullptr);
    EXPECT_EQ(controller->settingModeTab()->count(), 1);
    EXPECT_FALSE(controller->isSimpleMode());
    EXPECT_EQ(controller->currentView()->objectName(), QStringLiteral("mAdvanceModeView"));
    EXPECT_EQ(GetItemString(controller->mainWindow(), 2), QStringLiteral("Cancel"));
    controller->showMainWindow();
    EXPECT_TRUE(controller->isMainWindowVisible());
    EXPECT_EQ(controller->mainWindow()->windowTitle(), QStringLiteral(" Settings"));
}

// A path without a .ui file leaves the controller without a main window. Set-up must then report
// failure, and asking for visibility must still work and answer false.
TEST_F(Controller, WithoutItsWindowsTheSetUpFails) {
    ComKestoElectronicsT20ZQUIController controller(QStringLiteral("/nonexistent/KestZQUI.ui"));
    EXPECT_EQ(controller.mainWindow(), nullptr);
    EXPECT_FALSE(controller.setupMainUIWithParam(&parameters, true));
    EXPECT_FALSE(controller.isMainWindowVisible());
}

TEST_F(Controller, RegisteredMakerBuildsTheController) {
    RegisterComKestoElectronicsT20ZQUIController();
    const ZQUIControllerMaker maker = LookUpZQUIControllerClass(kZQUIControllerClassName);
    // The registry outlives the test, so the entry is cleared right after the look-up. Doing it
    // before the assertions keeps a failed one from leaving the maker registered for later tests.
    RegisterZQUIControllerClass(kZQUIControllerClassName, nullptr);
    ASSERT_NE(maker, nullptr);
    std::unique_ptr<IZQUIController> made = maker();
    EXPECT_NE(dynamic_cast<ComKestoElectronicsT20ZQUIController*>(made.get()), nullptr);
}

TEST_F(Controller, FavouriteNameSurvivesTheSimpleModeSetUp) {
    const auto office = NameRecord(u"Office");
    // Both values go into the pool before the controller exists, because the reset under test
    // happens during the set-up. Edge emphasis starts at 1 so that the reset to 3 is visible.
    SetCapStrValueBounded(pool, CCAP_KDIM_FAVORITENAME, office.data(), office.size());
    SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, 1);
    auto controller = MakeReady(true);
    ASSERT_TRUE(controller->isSimpleMode());
    // The simple mode's reset ran (edge emphasis is one of its rows) ...
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS), 3);
    // ... but the favourite chosen before stays.
    std::array<uint8_t, 66> now{};
    ASSERT_EQ(GetCapStrValueBounded(pool, CCAP_KDIM_FAVORITENAME, now.data(), now.size()), 66u);
    EXPECT_EQ(now, office);
}

TEST_F(Controller, SimpleScanResetsFlaggedRowsKeepsTheOthersAndPostsModeZeroSynchronously) {
    auto controller = MakeReady(true);
    // Each value is changed after the set-up, since the set-up does its own reset. The first four
    // belong to rows that a simple scan keeps; edge emphasis and margin length belong to rows it
    // resets.
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
    SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, 3);
    SetCapSIntValue(pool, ICAP_PIXELTYPE, 1);
    SetCapSIntValue(pool, CAP_DUPLEXENABLED, 1);
    SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, 0);
    SetCapSIntValue(pool, CCAP_KDI_MARGINLENGTH, 7);
    NotificationRecorder recorder(kDataSourceNames);
    // The probe's reading is stored with the notification as capsAtPost. It shows what a listener
    // finds in the pool at that moment, which a check after performScan could not tell.
    recorder.probe = [this] { return QVariantMap{{"edge", GetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS)}}; };

    controller->performScan();

    ASSERT_EQ(recorder.posted.size(), 1u);  // delivered before performScan returned
    EXPECT_EQ(recorder.posted[0].name, kdds::kXferReadyNotification);
    EXPECT_EQ(ModeOf(recorder.posted[0]), kZQScanModeScan);
    EXPECT_FALSE(recorder.posted[0].object.toMap().contains(kdds::kPendingImageCountKey));
    // Edge emphasis went in as 0 and must already be 3 at the post, so the reset has to come
    // before the notification that starts the transfer.
    EXPECT_EQ(recorder.posted[0].capsAtPost.value("edge").toInt(), 3);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_MARGINLENGTH), 0);
    EXPECT_FLOAT_EQ(GetCapFloatValue(pool, ICAP_XRESOLUTION), 300.0f);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE), 3);
    EXPECT_EQ(GetCapSIntValue(pool, ICAP_PIXELTYPE), 1);
    EXPECT_EQ(GetCapSIntValue(pool, CAP_DUPLEXENABLED), 1);
}

TEST_F(Controller, ScanWithThePrescanCapabilityPostsModeTwo) {
    auto controller = MakeReady(true);
    controller->settingModeTab()->setCurrentIndex(1);  // advanced: nothing reset at the scan
    // Set after the tab change, because switching modes resets the settings and could undo an
    // earlier value.
    SetCapSIntValue(pool, CCAP_KDI_PRESCAN, 1);
    NotificationRecorder recorder(kDataSourceNames);
    controller->performScan();
    ASSERT_EQ(recorder.posted.size(), 1u);
    EXPECT_EQ(ModeOf(recorder.posted[0]), kZQScanModeScanWithPrescanCap);
}

// One duplex setting and the pending image count it must lead to: 0 gives 1 image, 1 gives 2.
struct ContinueCase {
    const char* name;
    int duplex;
    int pending;
};

class ContinueScan : public SettingsWindowTest, public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(ContinueScan, AdvancedScanWithAPreviewContinuesWithThePendingCount) {
    auto controller = MakeReady(true);
    controller->settingModeTab()->setCurrentIndex(1);
    SetCapSIntValue(pool, CAP_DUPLEXENABLED, GetParam().duplex);
    // The preview is set after the switch to the advanced tab, since a mode switch drops it. With
    // a preview present the scan continues the earlier one instead of starting anew.
    controller->setPreviewImage(true);
    NotificationRecorder recorder(kDataSourceNames);
    recorder.probe = [this] { return QVariantMap{{"prescan", GetCapSIntValue(pool, CCAP_KDI_PRESCAN)}}; };
    controller->performScan();
    ASSERT_EQ(recorder.posted.size(), 1u);
    const QVariantMap object = recorder.posted[0].object.toMap();
    EXPECT_EQ(object.value(kdds::kScanModeParamKey).toInt(), kZQScanModeContinueScan);
    EXPECT_EQ(object.value(kdds::kPendingImageCountKey).toInt(), GetParam().pending);
    // The prescan capability has to read -1 by the time the notification goes out, so a listener
    // no longer sees a prescan request.
    EXPECT_EQ(recorder.posted[0].capsAtPost.value("prescan").toInt(), -1);
}

INSTANTIATE_TEST_SUITE_P(Controller, ContinueScan,
                         ::testing::Values(ContinueCase{"simplex", 0, 1}, ContinueCase{"duplex", 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Same steps as the continuing scan, but the positioning flag makes the preview not count, so the
// posted mode is a plain scan.
TEST_F(Controller, PositioningPrescanCountsAsNoPreview) {
    auto controller = MakeReady(true);
    controller->settingModeTab()->setCurrentIndex(1);
    controller->setPreviewImage(true);
    controller->setPositioningPrescan(true);
    NotificationRecorder recorder(kDataSourceNames);
    controller->performScan();
    ASSERT_EQ(recorder.posted.size(), 1u);
    EXPECT_EQ(ModeOf(recorder.posted[0]), kZQScanModeScan);
}

TEST_F(Controller, PrescanRunsInsideThePostWithItsOwnSettingsAndPutsAllElevenBack) {
    auto controller = MakeReady(true);
    controller->settingModeTab()->setCurrentIndex(1);
    // The starting values differ from those the prescan uses, otherwise a missing restore would go
    // unnoticed. The two resolutions also differ from each other, 300 and 600, so swapping them on
    // the way back would show.
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
    SetCapFloatValue(pool, ICAP_YRESOLUTION, 600.0f);
    SetCapSIntValue(pool, CAP_XFERCOUNT, 5);
    SetCapSIntValue(pool, CCAP_KDI_MARGINLENGTH, 9);
    SetCapSIntValue(pool, CCAP_KDI_BLANKSKIP, 1);
    SetCapSIntValue(pool, CCAP_KDI_FEEDER_JAMLESS, 1);
    SetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION, 1);
    SetCapSIntValue(pool, CCAP_KDI_DETECTDBLFEED_LENGTH, 1);
    SetCapSIntValue(pool, CCAP_KDI_DETECTDBLFEED_ULTRASONIC, 1);
    // Auto feed is not set by the test, so its value is read here, before the prescan turns it
    // off, and compared at the end.
    const int autofeed = GetCapSIntValue(pool, CAP_AUTOFEED);
    NotificationRecorder recorder(kDataSourceNames);
    // The temporary settings exist just while the post is being delivered, so they have to be read
    // from inside it.
    recorder.probe = [this] {
        return QVariantMap{{"x", GetCapFloatValue(pool, ICAP_XRESOLUTION)},
                           {"y", GetCapFloatValue(pool, ICAP_YRESOLUTION)},
                           {"count", GetCapSIntValue(pool, CAP_XFERCOUNT)},
                           {"margin", GetCapSIntValue(pool, CCAP_KDI_MARGINLENGTH)},
                           {"prescan", GetCapSIntValue(pool, CCAP_KDI_PRESCAN)},
                           {"autofeed", GetCapSIntValue(pool, CAP_AUTOFEED)},
                           {"ultrasonic", GetCapSIntValue(pool, CCAP_KDI_DETECTDBLFEED_ULTRASONIC)}};
    };

    controller->performPrescan();

    ASSERT_EQ(recorder.posted.size(), 1u);
    EXPECT_EQ(ModeOf(recorder.posted[0]), kZQScanModePrescan);
    // What a listener sees during the prescan: both resolutions at 150, a single transfer, no
    // margin, and auto feed and ultrasonic detection off.
    const QVariantMap during = recorder.posted[0].capsAtPost;
    EXPECT_FLOAT_EQ(during.value("x").toFloat(), 150.0f);
    EXPECT_FLOAT_EQ(during.value("y").toFloat(), 150.0f);
    EXPECT_EQ(during.value("count").toInt(), 1);
    EXPECT_EQ(during.value("margin").toInt(), 0);
    EXPECT_EQ(during.value("prescan").toInt(), 1);
    EXPECT_EQ(during.value("autofeed").toInt(), 0);
    EXPECT_EQ(during.value("ultrasonic").toInt(), 0);

    // Once performPrescan returns, the eleven capabilities are back, including those the probe did
    // not read. The prescan capability, 1 during the post, must read 0 again.
    EXPECT_FLOAT_EQ(GetCapFloatValue(pool, ICAP_XRESOLUTION), 300.0f);
    EXPECT_FLOAT_EQ(GetCapFloatValue(pool, ICAP_YRESOLUTION), 600.0f);
    EXPECT_EQ(GetCapSIntValue(pool, CAP_XFERCOUNT), 5);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_MARGINLENGTH), 9);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_BLANKSKIP), 1);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_FEEDER_JAMLESS), 1);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION), 1);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_DETECTDBLFEED_LENGTH), 1);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_DETECTDBLFEED_ULTRASONIC), 1);
    EXPECT_EQ(GetCapSIntValue(pool, CAP_AUTOFEED), autofeed);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_PRESCAN), 0);
}

TEST_F(Controller, OkOfTheScanningDialogCompletesWithThePendingCount) {
    auto controller = MakeReady(true);
    controller->showMainWindow();
    auto* ok = qobject_cast<QAbstractButton*>(ViewWithTag(controller->mainWindow(), kZQTagOK));
    ASSERT_NE(ok, nullptr);
    NotificationRecorder recorder(kDataSourceNames);
    // A scanning dialog offers OK only once a prescan has put its page into the preview.
    EXPECT_TRUE(ok->isHidden());
    EXPECT_FALSE(ok->isEnabled());
    // Qt ignores click() on a disabled button, so nothing may be posted here.
    ok->click();
    EXPECT_TRUE(recorder.posted.empty());

    // The capability and the preview stand in for a finished prescan. The button's state does not
    // follow them until syncPrescanUI is called.
    SetCapSIntValue(pool, CCAP_KDI_PRESCAN, 1);
    controller->setPreviewImage(true);
    controller->syncPrescanUI();
    ASSERT_FALSE(ok->isHidden());
    ASSERT_TRUE(ok->isEnabled());
    ok->click();
    ASSERT_EQ(recorder.posted.size(), 1u);
    const QVariantMap object = recorder.posted[0].object.toMap();
    EXPECT_EQ(object.value(kdds::kScanModeParamKey).toInt(), kZQScanModeScanComplete);
    EXPECT_EQ(object.value(kdds::kPendingImageCountKey).toInt(), 1);
    // Completing the scan sets the prescan capability to -1, but unlike in a settings-only dialog
    // the window stays open.
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_PRESCAN), -1);
    EXPECT_TRUE(controller->isMainWindowVisible());
}

TEST_F(Controller, OkOfASettingsOnlyDialogWithoutPreviewClosesWithoutACloseRequest) {
    auto controller = MakeReady(false);
    controller->showMainWindow();
    NotificationRecorder recorder(kDataSourceNames);
    controller->performScanComplete();
    // Closing gives up the window, so mainWindow() is null from here on and pointers to it must
    // not be kept across performScanComplete.
    EXPECT_EQ(controller->mainWindow(), nullptr);
    ASSERT_EQ(recorder.names(), QStringList{kdds::kCloseDSOkayNotification});
    EXPECT_EQ(recorder.posted[0].object.typeId(), QMetaType::QVariantMap);
    // The close request the closing scheduled was withdrawn: it never comes.
    kd::MainThread::runEventLoopFor(0.4);
    EXPECT_EQ(recorder.names(), QStringList{kdds::kCloseDSOkayNotification});
}

// Closing by the window itself takes the deferred route: the window goes at once, while the close
// request arrives from the event loop afterwards. Its object is a plain bool, true, and not a map
// as in the scan notifications.
TEST_F(Controller, ClosingTheWindowAsksToCloseLaterWithSaving) {
    auto controller = MakeReady(true);
    controller->showMainWindow();
    NotificationRecorder recorder(kDataSourceNames);
    controller->mainWindow()->close();
    EXPECT_EQ(controller->mainWindow(), nullptr);
    EXPECT_TRUE(recorder.posted.empty());  // not from inside the closing
    // Waits until the request arrives, with ten seconds as the upper limit, so a slow machine does
    // not fail the test.
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return !recorder.posted.empty(); }, 10.0));
    ASSERT_EQ(recorder.names(), QStringList{kdds::kCloseRequestNotification});
    EXPECT_EQ(recorder.posted[0].object.typeId(), QMetaType::Bool);
    EXPECT_TRUE(recorder.posted[0].object.toBool());
}

// A request that has been scheduled but not yet delivered can still be withdrawn. The event loop
// then runs for 0.4 seconds to give a request left over the time to show up.
TEST_F(Controller, CancelledCloseRequestNeverArrives) {
    auto controller = MakeReady(true);
    NotificationRecorder recorder(kDataSourceNames);
    controller->closeRequest(false);
    controller->cancelPreviousPerformRequests();
    kd::MainThread::runEventLoopFor(0.4);
    EXPECT_TRUE(recorder.posted.empty());
}

TEST_F(Controller, CancelOfTheScanningDialogKeepsItOpenDropsThePreviewAndResetsBrightness) {
    auto controller = MakeReady(true);
    controller->showMainWindow();
    controller->setPreviewImage(true);
    // Moves a front value, a back value and the text enhancement away from their neutral settings,
    // so the reset is seen on both sides of the page.
    SetCapFloatValue(pool, ICAP_BRIGHTNESS, 500.0f);
    SetCapFloatValue(pool, kdBackSideCap(ICAP_CONTRAST), -500.0f);
    SetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_BRIGHTNESS, 10);
    NotificationRecorder recorder(kDataSourceNames);
    controller->performCancel();
    EXPECT_TRUE(controller->isMainWindowVisible());
    EXPECT_FALSE(controller->hasScanImage());
    EXPECT_EQ(recorder.names(), QStringList{kdds::kDestroyImageRequestNotification});
    // The request to destroy the image is posted without an object.
    EXPECT_EQ(recorder.posted[0].rawObject, nullptr);
    EXPECT_FLOAT_EQ(GetCapFloatValue(pool, ICAP_BRIGHTNESS), 0.0f);
    EXPECT_FLOAT_EQ(GetCapFloatValue(pool, kdBackSideCap(ICAP_CONTRAST)), 0.0f);
    // The neutral value of this capability is 128, not 0 as for brightness and contrast.
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_BRIGHTNESS), 128);
}

// With the false flag, cancelling closes the window instead of keeping it, and the close request
// follows later through the event loop, so the test has to wait for it.
TEST_F(Controller, CancelOfASettingsOnlyDialogClosesIt) {
    auto controller = MakeReady(false);
    controller->showMainWindow();
    NotificationRecorder recorder(kDataSourceNames);
    controller->performCancel();
    EXPECT_FALSE(controller->isMainWindowVisible());
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return !recorder.posted.empty(); }, 10.0));
    EXPECT_EQ(recorder.names(), QStringList{kdds::kCloseRequestNotification});
}

TEST_F(Controller, ResetReturnsEveryRowAndMakesTheScanAreaThePage) {
    auto controller = MakeReady(true);
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 600.0f);
    SetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION, 1);
    // A width of 100 must give way to the page size, which is read from the physical width and
    // height with the fraction cut off.
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH, 100);
    controller->performReset();
    EXPECT_FLOAT_EQ(GetCapFloatValue(pool, ICAP_XRESOLUTION), 200.0f);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION), 0);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH), static_cast<int>(GetCapFloatValue(pool, ICAP_PHYSICALWIDTH)));
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_HEIGHT), static_cast<int>(GetCapFloatValue(pool, ICAP_PHYSICALHEIGHT)));
    // Without this check the comparison would also hold if both widths were 0.
    EXPECT_GT(GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH), 0);
}

// Starts edge emphasis at 0 so that the 3 found afterwards comes from the automatic setting and
// not from the earlier set-up.
TEST_F(Controller, FullAutoSettingSetsTheAutomaticCapabilities) {
    auto controller = MakeReady(true);
    SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, 0);
    controller->performFullAutoSetting();
    EXPECT_EQ(GetCapSIntValue(pool, ICAP_PIXELTYPE), 2);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE), -2);
    EXPECT_EQ(GetCapSIntValue(pool, CAP_DUPLEXENABLED), 1);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION), 1);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS), 3);
}

TEST(UIRelatedCaps, TableHoldsEachCapabilityOnceWithTheSimpleModeFlags) {
    ASSERT_EQ(sUIRelatedCapsCount, 78u);
    int flagged = 0;
    for (uint32_t i = 0; i < sUIRelatedCapsCount; ++i) {
        // The flag counts as 0 or 1, so the sum is the number of rows that a simple scan resets.
        flagged += sUIRelatedCaps[i].simpleReset;
        // Starts after row i, so a row is not compared with itself and each pair is compared once.
        for (uint32_t j = i + 1; j < sUIRelatedCapsCount; ++j) EXPECT_NE(sUIRelatedCaps[i].capId, sUIRelatedCaps[j].capId);
    }
    // The total, the flag count and the first and last rows are fixed here; a change to the table
    // must update these numbers with it.
    EXPECT_EQ(flagged, 51);
    EXPECT_EQ(sUIRelatedCaps[0].capId, ICAP_PIXELTYPE);
    EXPECT_EQ(sUIRelatedCaps[77].capId, CCAP_KDIM_FAVORITENAME);
}

class ModeSwitch : public SettingsWindowTest {};

// Answers the confirmation of a mode switch with no, which lets the refused path run without a
// dialog.
class VetoingController : public TestController {
protected:
    bool confirmModeSwitch() override { return false; }
};

TEST_F(ModeSwitch, SwitchingModesResetsEverySettingAndDropsThePreview) {
    auto controller = MakeReady(true);
    controller->setPreviewImage(true);
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 600.0f);
    SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, 3);
    NotificationRecorder recorder(kDataSourceNames);
    // Changing the tab is what triggers the switch: the resolution falls from 600 to 200, the scan
    // area becomes the page again and the preview is given up with one notification.
    controller->settingModeTab()->setCurrentIndex(1);
    EXPECT_FALSE(controller->isSimpleMode());
    EXPECT_FLOAT_EQ(GetCapFloatValue(pool, ICAP_XRESOLUTION), 200.0f);
    EXPECT_NE(GetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE), 3);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH), static_cast<int>(GetCapFloatValue(pool, ICAP_PHYSICALWIDTH)));
    EXPECT_FALSE(controller->hasScanImage());
    EXPECT_EQ(recorder.names(), QStringList{kdds::kDestroyImageRequestNotification});
}

TEST_F(ModeSwitch, ARefusedSwitchKeepsTheModeAndTheSettings) {
    // Built and set up by hand because the test needs the refusing subclass. The resolution is set
    // after the set-up, so 600 surviving shows that the refusal came before any reset.
    auto controller = std::make_unique<VetoingController>();
    ASSERT_TRUE(controller->setupMainUIWithParam(&parameters, true));
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 600.0f);
    NotificationRecorder recorder(kDataSourceNames);
    controller->settingModeTab()->setCurrentIndex(1);
    EXPECT_TRUE(controller->isSimpleMode());
    EXPECT_FLOAT_EQ(GetCapFloatValue(pool, ICAP_XRESOLUTION), 600.0f);
    EXPECT_TRUE(recorder.posted.empty());
}

namespace {

// Sends one key press for each character, with the text carried in the event, so the key code does
// not matter. sendEvent delivers directly, so the field has handled the keys when this returns.
void Type(QWidget* field, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

}  // namespace

TEST_F(Controller, TypingInAFieldWithAnActionAppliesItOnceAfterTheLastKeystroke) {
    auto controller = MakeReady(true);
    auto* field = new ComKestoElectronicsT20FTextField(controller->currentView());
    int applied = 0;
    QString appliedText;
    field->setAction([&] {
        ++applied;
        appliedText = field->text();
    });
    // The field was added after the set-up, so the window's fields are watched once more before
    // the typing starts.
    controller->watchTextFields(controller->mainWindow());

    Type(field, QStringLiteral("12"));
    // The pause is shorter than the delay before the action, so the 5 arrives while the request
    // for "12" is still waiting and must replace it. The action then runs once, with "125".
    kd::MainThread::runEventLoopFor(0.2);
    Type(field, QStringLiteral("5"));
    EXPECT_EQ(applied, 0);  // never at the keystroke itself
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return applied > 0; }, 10.0));
    kd::MainThread::runEventLoopFor(1.3);  // a second request would have come by now
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(appliedText, QStringLiteral("125"));
    // A field with its own action does not also report its text changes to the panel.
    EXPECT_EQ(controller->fieldTextChanges, 0);
}

TEST_F(Controller, TypingInAFieldWithoutActionGoesToItsPanelAtOnce) {
    auto controller = MakeReady(true);
    auto* field = new ComKestoElectronicsT20FTextField(controller->currentView());
    auto* plain = new QLineEdit(controller->currentView());
    controller->watchTextFields(controller->mainWindow());
    controller->watchTextFields(controller->mainWindow());  // watching twice hears each key once
    Type(field, QStringLiteral("A4"));
    // One change for each of the two characters, without running the event loop. The count stays
    // at 2 after typing in the plain line edit, since that is not one of the module's own fields.
    EXPECT_EQ(controller->fieldTextChanges, 2);
    Type(plain, QStringLiteral("x"));
    EXPECT_EQ(controller->fieldTextChanges, 2);
}
