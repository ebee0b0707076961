// Host recognition from the identity, the device alerts with their texts and answers, the
// host's own alert found by name, and the roller reminder once per open.
#include <QDir>
#include <QFile>

#include <cstring>
#include <string>

#include "DataSourceTestSupport.h"
#include "Capability/CapValueFunctions.h"
#include "Foundation/Bundle.h"
#include "Foundation/Clock.h"
#include "Host/CClientApp.h"
#include "kd/ScannerErrors.h"
#include "KdTestEnv.h"

namespace se = kd::scanerr;

namespace {

// Exercises how the data source classifies its host and how it deals with the user through alerts,
// reminders and waiting for a scan or stop. The test program itself exports the two host functions
// that the source finds by name; they record what they receive in file-level variables and return
// scripted answers. Tests with other hosts use the fixture's recording presenter instead, and
// tests of the host's own alert first remove that override. Alert texts come from a small bundle
// written to disk once, so EnsureStringsBundle must run before texts are compared. The last tests
// script the scanner, the panel and the clock to drive the waiting loop.
std::vector<std::string> sHostAlertTexts;
// What the scripted host alert returns: 1 stands for OK and 0 for Cancel. The variable outlives a
// test, so a test that depends on the answer sets it first.
int32_t sHostAlertAnswer = 1;

}  // namespace

// The maker's application provides its alert under this name.
extern "C" __attribute__((visibility("default"))) int32_t KdAlert_runModal(const KdHostAlertRequest* request) {
    // Clearing first means the vector describes the latest alert alone. The order is message,
    // informative text, then the buttons. The texts are copied into strings, so they stay readable
    // after the request is gone.
    sHostAlertTexts.clear();
    sHostAlertTexts.push_back(request->messageText);
    sHostAlertTexts.push_back(request->informativeText);
    for (int i = 0; i < request->buttonCount; ++i) sHostAlertTexts.push_back(request->buttons[i]);
    return sHostAlertAnswer;
}

// A run of the maker's application without a window says so under this name.
namespace {
// Zero except during the windowless test, which sets it and puts it back.
int32_t sHostWindowless = 0;
}
// C linkage keeps the name unmangled and default visibility exports it, both of which a lookup by
// name at run time needs.
extern "C" __attribute__((visibility("default"))) int32_t KdAlert_isWindowless() { return sHostWindowless; }

namespace {

// The data source bundle's strings, laid out once for the program.
void EnsureStringsBundle() {
    // Set before the work begins, so the files are written at most once per program run. The
    // function returns void because the fatal assertions inside it need that.
    static bool done = false;
    if (done) return;
    done = true;
    // Placed under the tests' private home so that no real user folder is touched.
    const QString root = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/T20.ds");
    QDir().mkpath(root + QStringLiteral("/Resources/en.lproj"));
    QFile info(root + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.kestoElectronics.t20</string>
<key>CFBundleDevelopmentRegion</key><string>en</string>
</dict></plist>
)");
    // Closing flushes the file to disk, which must happen before the bundle is opened from this
    // path at the end.
    info.close();
    QFile strings(root + QStringLiteral("/Resources/en.lproj/Localizable.strings"));
    ASSERT_TRUE(strings.open(QIODevice::WriteOnly));
    // Holds just the texts these tests compare. The %d in the unknown-error message is where the
    // detail number goes, so an error with detail 5 reads "Error 5".
    strings.write(R"("Paper Jam Message" = "Paper jam";
"Paper Jam Info" = "Open the cover and remove the sheet.";
"No Page Message" = "No page";
"No Page Info" = "Load the documents.";
"Unknown Error Message" = "Error %d";
"Unknown Error Info" = "Something went wrong.";
"OK" = "OK";
"Cancel" = "Cancel";
)");
    strings.close();
    ASSERT_NE(kd::Bundle::withPath(root), nullptr);
}

// The cString flag selects how the helper lays out the names in the identity. The layout counts in
// the classification: the same manufacturer and product can give kind 4 in one form and 8 in the
// other.
struct KindCase {
    const char* name;
    const char* manufacturer;
    const char* product;
    bool cString;
    int32_t kind;
};

}  // namespace

TEST(ClientApp, KindsFromTheHostTable) {
    // The rows pin how exact a match must be. Several spellings of one manufacturer are
    // recognized, and a particular product version has kind 5 where its neighbour has 4. The
    // maker's name must match in full: a longer or shorter form gives 0, while the product and the
    // string form make no difference.
    const KindCase cases[] = {
        {"TWAIN bridge", "Apple Computer", "TWAINBridge", false, 1},
        {"Image Capture", "Apple Computer, Inc.", "Image Capture", false, 2},
        {"Image Capture TWAIN", "Apple", "Image Capture TWAIN", false, 3},
        {"Acrobat", "Adobe", "Adobe Acrobat 9", false, 7},
        {"Photoshop CS3", "Adobe Systems, Inc.", "Adobe Photoshop CS3", false, 5},
        {"another Photoshop", "Adobe Systems, Inc.", "Adobe Photoshop CS4", false, 4},
        {"another Photoshop, C string", "Adobe Systems, Inc.", "Adobe Photoshop CS4", true, 8},
        {"Office", "Microsoft", "Microsoft Office", false, 6},
        {"scan module", "NewSoftInc", "ScanModule", false, 9},
        {"maker", "Kesto Electronics", "Anything", false, 10},
        {"maker, C string", "Kesto Electronics", "Anything", true, 10},
        {"maker with more words", "Kesto Electronics Europe", "Pellora", false, 0},
        {"first word of the maker", "Kesto", "Pellora", false, 0},
        {"empty manufacturer", "", "Pellora", false, 0},
        {"unknown", "Someone", "Viewer", false, 0},
    };
    for (const KindCase& c : cases) {
        const TW_IDENTITY id = HostIdentity(c.manufacturer, c.product, c.cString);
        EXPECT_EQ(CClientApp::KindForIdentity(id), c.kind) << c.name;
    }
}

TEST(ClientApp, ZeroTerminatedTextFillingTheWholeFieldReadsAsThirtyFourCharacters) {
    TW_IDENTITY id{};
    // Fills the field with the letter M, whose code is 77. That is too large to be a length within
    // 34 bytes, and no zero follows, so the field's size is the one thing that can end the text.
    std::memset(id.Manufacturer, 'M', sizeof id.Manufacturer);
    EXPECT_EQ(CClientApp::FieldText(id.Manufacturer).size(), 34u);
}

// The two accommodations are separate: some hosts have page-type detection disabled without
// requiring the next-transfer request. No row shows the opposite pairing. The string form matters
// here too, since the same product read as a C string gets neither.
TEST(ClientApp, HostAccommodations) {
    const struct {
        const char* manufacturer;
        const char* product;
        bool cString;
        bool nextTransferRequest;
        bool disableDetectPageType;
    } cases[] = {{"Someone", "Viewer", false, false, false},
                 {"Apple Computer", "TWAINBridge", false, false, true},
                 {"Apple Computer, Inc.", "Image Capture", false, true, true},
                 {"Apple", "Image Capture TWAIN", false, true, true},
                 {"Adobe", "Adobe Reader", false, true, true},
                 {"Adobe Systems, Inc.", "Adobe Photoshop CS3", false, true, true},
                 {"Microsoft", "Microsoft Word", false, false, true},
                 {"Adobe", "Adobe Acrobat", false, false, true},
                 {"Adobe", "Adobe Reader", true, false, false},
                 {"NewSoftInc", "ScanModule", false, false, true},
                 {"Kesto Electronics", "Pellora", false, false, false}};
    for (const auto& c : cases) {
        const TW_IDENTITY id = HostIdentity(c.manufacturer, c.product, c.cString);
        // The record lives for one pass of the loop and registers itself as the current one. It
        // goes before the next pass creates its successor, which is what leaves the static null
        // after the loop. The identity is declared first, so it outlives the record that was given
        // its address.
        CClientApp app(&id);
        EXPECT_EQ(CClientApp::Current(), &app);
        EXPECT_EQ(app.RequireNextTransferRequest(), c.nextTransferRequest) << c.product;
        EXPECT_EQ(app.IsDisableDetectPageType(), c.disableDetectPageType) << c.product;
    }
    EXPECT_EQ(CClientApp::Current(), nullptr) << "a record clears the static when it goes";
}

TEST_F(DataSourceTest, AlertsFollowTheTable) {
    EnsureStringsBundle();
    // A host other than the maker's, so the alerts go to the recording presenter and not to the
    // exported host function.
    host = OtherHost();
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    CKestZQDS* ds = Source();

    alerts.answer = 1;
    // The results used in this test are 3 to stop, 2 to try again and 0 when no choice was made.
    // An alert with a single OK button gives 3, because acknowledging it does not ask for a retry.
    EXPECT_EQ(ds->ShowAlert(se::PaperJam), 3u);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("Paper jam"));
    EXPECT_EQ(alerts.shown[0].informativeText, QStringLiteral("Open the cover and remove the sheet."));
    EXPECT_EQ(alerts.shown[0].buttons, QStringList{QStringLiteral("OK")});

    // No page: OK asks for another try, Cancel stops.
    EXPECT_EQ(ds->ShowAlert(se::NoDocumentFed), 2u);
    EXPECT_EQ(alerts.shown.back().buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
    // From here on the answer is the second button. The one-button errors below still give 3, so
    // for them the answer does not change the outcome.
    alerts.answer = 0;
    EXPECT_EQ(ds->ShowAlert(se::NoDocumentFed), 3u);

    // Image-processing failures show their detail number.
    EXPECT_EQ(ds->ShowAlert(0x8000005), 3u);
    // The detail is the low part of the code: 0x8000005 shows 5. The code 0x1234 further down is
    // not an image-processing failure, so it gets the same text with 0 and not a number taken from
    // its own digits.
    EXPECT_EQ(alerts.shown.back().messageText, QStringLiteral("Error 5"));
    EXPECT_EQ(alerts.shown.back().informativeText, QStringLiteral("Something went wrong."));
    EXPECT_EQ(ds->ShowAlert(0x1234), 3u);
    EXPECT_EQ(alerts.shown.back().messageText, QStringLiteral("Error 0"));

    // No alert for success, the stop without a message and the operator's abort.
    const size_t before = alerts.shown.size();
    EXPECT_EQ(ds->ShowAlert(se::None), 0u);
    EXPECT_EQ(ds->ShowAlert(se::StopWithoutMessage), 0u);
    EXPECT_EQ(ds->ShowAlert(se::OperatorAbort), 3u);
    // The return values cannot show whether an alert appeared, as the operator's abort gives 3
    // just like an acknowledged alert. The unchanged count proves that nothing was presented.
    EXPECT_EQ(alerts.shown.size(), before);

    // An alert that cannot be shown makes no choice.
    alerts.answer.reset();
    EXPECT_EQ(ds->ShowAlert(se::PaperJam), 0u);
}

// Looks up the text keys directly, without opening a source or showing anything. Every code listed
// gives an alert without Cancel; the missing-page error, which offers both buttons, is covered by
// the previous test.
TEST_F(DataSourceTest, AlertTextKeysForEveryErrorOfTheTable) {
    const struct {
        uint32_t error;
        const char* message;
        const char* info;
    } rows[] = {{2, "Memory Error Message", "Memory Error Info"},
                {0x100, "Device Not Found Message", "Device Not Found Info"},
                {0x10000, "Not Ready Message", "Not Ready Info"},
                {0x20000, "Medium Not Present Message", "Medium Not Present Info"},
                {0x40000, "Cover Open Message", "Cover Open Info"},
                {0x50000, "Double Feed Detect Message", "Double Feed Detect Info"},
                {0x60000, "Lamp Error Message", "Lamp Error Info"},
                {0x70000, "Hardware Error Message", "Hardware Error Info"},
                {0x80000, "Illegal Request Message", "Illegal Request Info"},
                {0xA0000, "Time out Error Message", "Time out Error Info"},
                {0xB0000, "Command Sequence Error Message", "Command Sequence Error Info"},
                {0xC0000, "System Resource Failure Message", "System Resource Failure Info"},
                {0xF0000, "Unknown DeviceError Message", "Unknown DeviceError Info"},
                // A broken exchange (I/O error, a stall the sense gives no reason for).
                {0x300, "Communication Error Message", "Communication Error Info"},
                {0x1000, "Communication Error Message", "Communication Error Info"},
                // Another program holds the scanner; another device answered.
                {0x200, "Device Busy Message", "Device Busy Info"},
                {0x400, "Unsupported Device Message", "Unsupported Device Info"},
                {0x90000000u, "Unknown Error Message", "Unknown Error Info"}};
    for (const auto& row : rows) {
        const CKestZQDS::SAlertTexts texts = CKestZQDS::AlertTextsFor(row.error);
        // Fatal, because the comparisons that follow need a real string. They compare contents, so
        // it does not matter where the table keeps its text.
        ASSERT_NE(texts.message, nullptr) << std::hex << row.error;
        EXPECT_STREQ(texts.message, row.message);
        EXPECT_STREQ(texts.info, row.info);
        EXPECT_FALSE(texts.withCancel);
    }
}

TEST_F(DataSourceTest, TheMakersHostDrawsTableAlertsWithItsOwnAlert) {
    EnsureStringsBundle();
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    // Removes the fixture's recording presenter, which would otherwise take the alert before the
    // host's own function is reached.
    CAlertPresenter::SetOverride(nullptr);
    sHostAlertAnswer = 0;  // Cancel
    EXPECT_EQ(Source()->ShowAlert(se::NoDocumentFed), 3u);
    EXPECT_EQ(sHostAlertTexts, (std::vector<std::string>{"No page", "Load the documents.", "OK", "Cancel"}));
    sHostAlertAnswer = 1;
    EXPECT_EQ(Source()->ShowAlert(se::NoDocumentFed), 2u);
    // An answer that matches no button counts as no choice and gives 0, the same result as an
    // unanswered alert in the recording presenter.
    sHostAlertAnswer = 99;  // the host could not show it
    EXPECT_EQ(Source()->ShowAlert(se::PaperJam), 0u);
}

// Without a window the maker's application answers every alert at once through its own, an
// error without a row of the table too: the plain dialog would wait for an answer nobody can
// give, and the scan with it.
TEST_F(DataSourceTest, AWindowlessRunOfTheMakersHostGetsEveryAlertThroughItsOwn) {
    EnsureStringsBundle();
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    CAlertPresenter::SetOverride(nullptr);
    // Set after the fatal check on opening, so a failed open cannot leave the flag on for later
    // tests. The checks that follow are non-fatal and let the test reach the line that clears it.
    sHostWindowless = 1;
    // Set explicitly because another test leaves 99 here, which would turn both results into 0.
    sHostAlertAnswer = 1;
    // Drops texts left by earlier alerts. If the host's function were not called, the comparison
    // would then meet an empty list instead of a stale one.
    sHostAlertTexts.clear();
    EXPECT_EQ(Source()->ShowAlert(0x1234), 3u);
    EXPECT_EQ(sHostAlertTexts, (std::vector<std::string>{"Error 0", "Something went wrong.", "OK"}));
    sHostAlertTexts.clear();
    EXPECT_EQ(Source()->ShowAlert(0x8000005), 3u);
    EXPECT_EQ(sHostAlertTexts, (std::vector<std::string>{"Error 5", "Something went wrong.", "OK"}));
    sHostWindowless = 0;
}

TEST_F(DataSourceTest, RollerReminderRunsAtTheFirstEnableAfterEachOpen) {
    // The pair tests both sides of the limit: a count equal to its limit already brings the
    // reminder, while the pad count stays below and brings none.
    Script().serviceData[1] = 100000;  // roller count at the default limit
    Script().serviceData[2] = 9999;    // pad count below its limit
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    // Opening marks the check as due, and the first enable carries it out and clears the mark.
    // That is what ties the reminder to the open and not to the enable.
    EXPECT_TRUE(Source()->IsRollerCheckPending());
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    EXPECT_EQ(ScriptedUI::rollerAlerts, 1);
    EXPECT_EQ(ScriptedUI::padAlerts, 0);
    EXPECT_FALSE(Source()->IsRollerCheckPending());
    TW_PENDINGXFERS pending{};
    // In TWAIN a source is disabled from state 5. Discarding the pending transfers brings it back
    // there when the enable has already moved it on to a ready transfer.
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    EXPECT_EQ(ScriptedUI::rollerAlerts, 1) << "once per open, not at every enable";
    ASSERT_EQ(Close(), TWRC_SUCCESS);

    // The scripted counters are unchanged, so the second reminder comes from reopening alone.
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    EXPECT_EQ(ScriptedUI::rollerAlerts, 2);
}

TEST_F(DataSourceTest, RollerReminderNeedsBothStatusQueries) {
    // Well above the limit of 100000, so the missing reminder can be put down to the failed query
    // and not to a low count.
    Script().serviceData[1] = 500000;
    Script().statusError = se::TimeOut;
    Script().maxLength = 0;
    // The open itself reads the maximum length; let it through, then fail the queries.
    Script().statusError = 0;
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    Script().statusError = se::TimeOut;
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    EXPECT_EQ(ScriptedUI::rollerAlerts, 0);
    // A failed query still uses up the check: the pending mark is cleared although no reminder was
    // shown.
    EXPECT_FALSE(Source()->IsRollerCheckPending());
}

TEST_F(DataSourceTest, ManualFeedingWaitsForTheUserOrThePanelKey) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    CKestZQDS* ds = Source();

    // The panel's buttons.
    ScriptedUI::onIdleScanPanel = [](int idles) { ScriptedUI::panelStatus = idles >= 3 ? 1 : 0; };
    // The panel reports Scan from its third idle on, so the wait has to keep polling and not
    // decide at once. False means go on scanning and true means stop.
    EXPECT_FALSE(ds->WaitForUserAction(false)) << "Scan pressed";
    EXPECT_EQ(ScriptedUI::sessions, 0) << "the modal session ended";
    // Put back by hand because the status is static and would still say Scan when the next wait
    // begins.
    ScriptedUI::panelStatus = 0;
    ScriptedUI::onIdleScanPanel = [](int) { ScriptedUI::panelStatus = 2; };
    EXPECT_TRUE(ds->WaitForUserAction(false)) << "Stop pressed";

    // The scanner's keys.
    ScriptedUI::panelStatus = 0;
    // With no idle callback and a neutral panel status, the scanner's keys are the one thing that
    // can end the following waits.
    ScriptedUI::onIdleScanPanel = nullptr;
    Script().keys = 2;
    EXPECT_TRUE(ds->WaitForUserAction(false)) << "stop key";
    Script().keys = 1;
    EXPECT_FALSE(ds->WaitForUserAction(false)) << "start key";
    Script().keys = 0;
}

TEST_F(DataSourceTest, ManualFeedingAutoStartsAfterTheDocumentsRestedLongEnough) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    SetCapFloatValue(Source()->Pool(), CCAP_KDI_AUTOSTARTDELAY, 3.0f);
    // Declared before the scoped replacement, so it is destroyed after it and the replacement
    // never refers to a clock that is gone.
    kd::ManualClock clock;
    kd::ScopedClock scoped(clock);
    // Documents arrive at the first idle, are taken away after 2 s, come back and rest 3.5 s.
    ScriptedUI::onIdleScanPanel = [&](int idles) {
        // The first idle happens at time zero and later ones add half a second. Documents are
        // present up to idle 5 at 2.0 s, absent at idle 6 and back at idle 7, at 3.0 s.
        if (idles > 1) clock.advance(500);
        const bool ready = idles <= 5 || idles >= 7;
        Script().documents = ready ? 1 : 0;
        if (idles > 40) ScriptedUI::panelStatus = 2;  // give up: a wrong outcome, not a hang
    };
    // The argument is true here and false in the previous test, where nothing starts by itself.
    // False as the result means the scan started.
    EXPECT_FALSE(Source()->WaitForUserAction(true));
    // The rest time counts from idle 7. Six idles later exactly 3.0 s have passed, which is not
    // yet more than the delay; the seventh makes 3.5 s and starts the scan, so 14 idles in all. If
    // removing the documents did not restart the count, it would start at idle 8.
    EXPECT_EQ(static_cast<ScriptedUI*>(Source()->UserInterface())->idles, 7 + 7)
        << "started once the documents had rested more than 3 s after coming back";
}
