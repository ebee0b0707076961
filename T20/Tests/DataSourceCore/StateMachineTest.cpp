// The TWAIN entry and the data source's states: identity, open and close with the scanner
// lock, enable with and without the dialog, pending transfers, status, memory set-up.

#include "DataSourceTestSupport.h"
#include <QFile>

#include "Capability/CDataSourcePreferences.h"
#include "Capability/CapValueFunctions.h"
#include "Foundation/Clock.h"
#include "Foundation/NotificationCenter.h"
#include "Lock/CExclusiveLock.h"
#include "kd/TwainUtil.h"

using kd::twain::pstring;

TEST_F(DataSourceTest, IdentityCarriesTheCallersIdAndTheProductTexts) {
    TW_IDENTITY identity{};
    identity.Id = 42;
    ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity), TWRC_SUCCESS);
    EXPECT_EQ(identity.Id, 42u);
    EXPECT_EQ(pstring(identity.ProductFamily), "Kesto T-20 Driver");
    EXPECT_EQ(pstring(identity.ProductName), "Kesto T-20 TWAIN");
    // The manufacturer text fills the field's 32 characters. Byte 0 holds the length and bytes 1
    // to 32 the text, so the zero checked at the end of this test sits at index 33.
    EXPECT_EQ(pstring(identity.Manufacturer).size(), 32u);
    EXPECT_EQ(pstring(identity.Version.Info), "1.0");
    EXPECT_EQ(identity.Version.Language, TWLG_USA);
    EXPECT_EQ(identity.Version.Country, TWCY_USA);
    EXPECT_EQ(identity.ProtocolMajor, 1);
    EXPECT_EQ(identity.ProtocolMinor, 9);
    // 3 is DG_CONTROL (1) plus DG_IMAGE (2).
    EXPECT_EQ(identity.SupportedGroups, 3u);
    EXPECT_EQ(identity.Manufacturer[1 + 32], 0) << "a zero byte follows the text";
}

TEST_F(DataSourceTest, UnsupportedTripletsAnswerBadProtocolOnce) {
    const struct {
        TW_UINT32 dg;
        TW_UINT16 dat;
        TW_UINT16 msg;
    } triplets[] = {{DG_CONTROL, DAT_CAPABILITY, MSG_QUERYSUPPORT},
                    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET},
                    {DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT},
                    {DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET},
                    {DG_AUDIO, DAT_IDENTITY, MSG_GET}};
    // A real, zeroed buffer goes with each triplet, so the refusal cannot come from missing data.
    char buffer[512] = {};
    for (const auto& t : triplets) {
        EXPECT_EQ(Call(t.dg, t.dat, t.msg, buffer), TWRC_FAILURE);
        // Reading the status also clears it, so the order of these two checks matters: the first
        // gets the code, the second finds success.
        EXPECT_EQ(Status(), TWCC_BADPROTOCOL);
        EXPECT_EQ(Status(), TWCC_SUCCESS) << "the condition code is answered once";
    }
    // Adding or removing a handled triplet changes this number, and the test must follow.
    EXPECT_EQ(CDataSource::TRIPLETHANDLER_COUNT, 27u);
}

TEST_F(DataSourceTest, OpenTakesTheLockAndASecondOpenIsASequenceError) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(sourceIdentity.Id, 5u) << "the manager's Id stays";
    EXPECT_EQ(pstring(sourceIdentity.ProductName), "Kesto T-20 TWAIN");
    EXPECT_EQ(Source()->State(), CDataSource::kStateOpen);
    EXPECT_TRUE(Source()->HoldsScannerLock());
    EXPECT_EQ(Script().opens, 1);

    // A second lock object of the same name plays another user of the scanner. LockObject answers
    // 0 when the lock is taken and 1 when it is obtained.
    SExclusiveLock* other = CreateExclusiveLockObject(kScannerLockName);
    EXPECT_EQ(LockObject(other, 0), 0) << "the source holds the scanner lock";

    // The refused open must not undo the first one: state and lock are checked again because a
    // failure path that cleans up too much would release them.
    EXPECT_EQ(Open(), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    EXPECT_EQ(Source()->State(), CDataSource::kStateOpen);
    EXPECT_TRUE(Source()->HoldsScannerLock());

    // The scanner's maximum length and width reach the physical-size capabilities.
    EXPECT_EQ(GetCapFloatValue(Source()->Pool(), ICAP_PHYSICALHEIGHT), float(6 * 16800 / 127));
    // The height expected above uses integer arithmetic: 6 * 16800 / 127 is 793, with the fraction
    // dropped before the conversion to float.
    EXPECT_EQ(GetCapFloatValue(Source()->Pool(), ICAP_PHYSICALWIDTH), 10208.0f);
    // The container handle starts null; the successful call fills it, and the caller has to
    // dispose of it.
    TW_CAPABILITY cap{ICAP_PHYSICALHEIGHT, TWON_DONTCARE16, nullptr};
    ASSERT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap), TWRC_SUCCESS) << "hosts can ask for it";
    KdDisposeHandle(cap.hContainer);

    ASSERT_EQ(Close(), TWRC_SUCCESS);
    EXPECT_EQ(CDataSource::ExistingDataSource(), nullptr);
    EXPECT_EQ(Script().closes, 1);
    EXPECT_EQ(LockObject(other, 0), 1) << "CLOSEDS releases the lock";
    DestroyExclusiveLockObject(other);
}

TEST_F(DataSourceTest, AfterCloseTheNextCallFindsAFreshClosedSource) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    TW_USERINTERFACE ui{};
    // This call itself brings the new source into being. It is refused because the fresh source is
    // closed, not because none exists.
    EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_FAILURE);
    ASSERT_NE(Source(), nullptr);
    EXPECT_EQ(Source()->State(), CDataSource::kStateClosed);
    EXPECT_EQ(Source()->Identity().Id, 1u) << "Id 1 until a host supplies one";
}

TEST_F(DataSourceTest, OpenWithoutAScannerFailsWithNoDataSourceAndFreesTheLock) {
    // Without a transport the open fails after the lock stage, so the failure path has to give the
    // lock back; the second lock object below proves that it did.
    kd::usb::SetTransport(nullptr);
    EXPECT_EQ(Open(), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_NODS);
    EXPECT_EQ(Source()->State(), CDataSource::kStateClosed);
    EXPECT_FALSE(Source()->HoldsScannerLock());
    SExclusiveLock* other = CreateExclusiveLockObject(kScannerLockName);
    EXPECT_EQ(LockObject(other, 0), 1);
    DestroyExclusiveLockObject(other);
}

TEST_F(DataSourceTest, OpenWhileAnotherHolderHasTheLockFailsAfterThreeTries) {
    // The lock is held for the whole test, so all the tries fail and the open never gets as far as
    // the scanner.
    SExclusiveLock* holder = CreateExclusiveLockObject(kScannerLockName);
    ASSERT_EQ(LockObject(holder, 1), 1);
    // The pauses pass on a manual clock, so the test does not wait them out for real.
    kd::ManualClock clock;
    // The clock has to be replaced before the open, whose pauses then advance the manual time read
    // below.
    kd::ScopedClock scopedClock(clock);
    const qint64 start = clock.monotonicMs();
    EXPECT_EQ(Open(), TWRC_FAILURE);
    const double seconds = double(clock.monotonicMs() - start) / 1000.0;
    EXPECT_EQ(Status(), TWCC_MAXCONNECTIONS);
    // Three pauses of 1.5 s make 4.5 s; the bound of 4.4 leaves a little room for rounding.
    EXPECT_GE(seconds, 4.4) << "three tries, each followed by a 1.5 s pause";
    EXPECT_EQ(Script().opens, 0) << "the scanner is not touched without the lock";
    DestroyExclusiveLockObject(holder);
}

TEST_F(DataSourceTest, EnableWithoutDialogReturnsAfterTheTransferReadyCallback) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    // No state is expected to be -1, so a callback that never ran cannot pass for one that saw the
    // right state.
    int32_t stateInCallback = -1;
    TW_UINT16 pendingInCallback = 0;
    onCallback = [&](TW_INT16 message) {
        if (message != MSG_XFERREADY) return;
        // The callback runs inside Enable, and the host may call back into the source from there.
        // The state must therefore be set to transfer-ready before the message goes out, or the
        // query below would see the old one.
        stateInCallback = Source()->State();
        TW_PENDINGXFERS pending{};
        EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
        pendingInCallback = pending.Count;
    };
    callbackAnswer = TWRC_SUCCESS;
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    ASSERT_EQ(heard, std::vector<TW_INT16>{MSG_XFERREADY});
    EXPECT_EQ(stateInCallback, CDataSource::kStateXferReady);
    // An open page count (CAP_XFERCOUNT -1) with a transfer ready: more pages, number open.
    EXPECT_EQ(pendingInCallback, 0xFFFF);
    // The state outlives the callback: the source stays transfer-ready until the host ends or
    // resets the transfers. Enabling without the dialog also marks the settings for saving at
    // close.
    EXPECT_EQ(Source()->State(), CDataSource::kStateXferReady);
    EXPECT_TRUE(Source()->IsSaveAtClose());

    // Not enabled-only: DISABLEDS needs the pending transfers dropped first.
    EXPECT_EQ(Disable(), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    TW_PENDINGXFERS pending{};
    // A value other than 0 shows that the reset writes the count itself.
    pending.Count = 9;
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
    // From the enabled state the same call that was refused above succeeds and returns the source
    // to open.
    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    EXPECT_EQ(Source()->State(), CDataSource::kStateOpen);
    // Handlers left registered would let a later notification reach a host that has already
    // disabled the source.
    EXPECT_FALSE(Source()->NotificationHandler()->isObserving(QStringLiteral("XferReadyNotification")));
}

TEST_F(DataSourceTest, EnableAnswersWhatTheHostsCallbackAnswered) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    // The callback's return code travels back through Enable, so a host that cancels in its
    // callback sees the cancel as the result of enabling.
    callbackAnswer = TWRC_CANCEL;
    EXPECT_EQ(Enable(false), TWRC_CANCEL);
    EXPECT_FALSE(Source()->NotificationHandler()->isObserving(QStringLiteral("XferReadyNotification")))
        << "a failed enable removes its handlers";
}

TEST_F(DataSourceTest, EndOfTransferWithoutFurtherPagesReturnsToEnabled) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TW_PENDINGXFERS pending{};
    // The page count is open, but no further page is ready, so ending the transfer answers 0 and
    // leaves the transfer-ready state.
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
    // The second end is refused because the first has already moved the source back to enabled.
    EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
}

TEST_F(DataSourceTest, EnableWithDialogShowsTheWindowAndDisableReleasesIt) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    EXPECT_TRUE(heard.empty()) << "with the dialog the host waits for the user";
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
    EXPECT_EQ(ScriptedUI::instances, 1);
    EXPECT_EQ(ScriptedUI::shown, 1);
    // The cast relies on ScriptedUI being the registered dialog class. The parameter key has to
    // match this exact spelling, since the lookup is by text.
    auto* ui = static_cast<ScriptedUI*>(Source()->UserInterface());
    EXPECT_TRUE(ui->lastParameters.contains(QStringLiteral("CapabiltyObject")));
    // With the dialog the settings are saved when it hands over, so the save at close stays off,
    // unlike an enable without it.
    EXPECT_FALSE(Source()->IsSaveAtClose());

    // The window's OK reaches the host as MSG_CLOSEDSOK.
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("CloseDSOkayNotification"));
    EXPECT_EQ(heard, std::vector<TW_INT16>{MSG_CLOSEDSOK});

    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    // Disabling destroys the window object and does not merely hide it.
    EXPECT_EQ(ScriptedUI::instances, 0);
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("CloseDSOkayNotification"));
    EXPECT_EQ(heard.size(), 1u) << "after DISABLEDS notifications no longer reach the host";
}

// Two different failures are tried on one open source: first a window whose set-up fails, then no
// window class at all. They give different condition codes, and neither may move the source out of
// the open state.
TEST_F(DataSourceTest, EnableFailuresLeaveTheSourceOpen) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ScriptedUI::setupFails = true;
    EXPECT_EQ(Enable(true), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_LOWMEMORY);
    EXPECT_EQ(Source()->State(), CDataSource::kStateOpen);
    // The half-built window must be destroyed as well, or each failed enable would leave one
    // behind.
    EXPECT_EQ(ScriptedUI::instances, 0);
    EXPECT_EQ(ScriptedUI::shown, 0);

    // Registering a null creator takes the dialog class away, so there is nothing to set up. The
    // settings-only dialog needs the same class and fails in the same way.
    RegisterZQUIControllerClass(kZQUIControllerClassName, nullptr);
    EXPECT_EQ(Enable(true), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_OPERATIONERROR);
    TW_USERINTERFACE ui{};
    EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, &ui), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_OPERATIONERROR);
    EXPECT_EQ(Source()->State(), CDataSource::kStateOpen);
}

TEST_F(DataSourceTest, HostClosingFromInsideTheCallbackDoesNotPullTheSourceAway) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    // Close arrives while Enable is still on the stack. The source has to stay alive until Enable
    // has returned, yet afterwards neither the object nor its lock may remain.
    onCallback = [&](TW_INT16 message) {
        if (message == MSG_XFERREADY) {
            EXPECT_EQ(Close(), TWRC_SUCCESS);
        }
    };
    EXPECT_EQ(Enable(false), TWRC_SUCCESS);
    EXPECT_EQ(CDataSource::ExistingDataSource(), nullptr);
    SExclusiveLock* other = CreateExclusiveLockObject(kScannerLockName);
    EXPECT_EQ(LockObject(other, 0), 1) << "the close released the scanner";
    // Destroying the object has to come before the next open, which needs the same lock.
    DestroyExclusiveLockObject(other);
    onCallback = nullptr;
    ASSERT_EQ(Open(), TWRC_SUCCESS) << "a new source opens afterwards";
    EXPECT_EQ(Source()->State(), CDataSource::kStateOpen);
}

TEST_F(DataSourceTest, CloseWhileTransferReadyReleasesEverything) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    // The host closes without resetting the transfers or disabling, so Close alone has to undo the
    // enable, the driver session and the lock.
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    ASSERT_EQ(Source()->State(), CDataSource::kStateXferReady);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    SExclusiveLock* other = CreateExclusiveLockObject(kScannerLockName);
    EXPECT_EQ(LockObject(other, 0), 1);
    DestroyExclusiveLockObject(other);
    // The driver is closed exactly once, although several steps are undone together.
    EXPECT_EQ(Script().closes, 1);
}

// The same calls are made in three situations. While closed, all five are sequence errors; once
// open, four succeed and the image information is still refused, because no page is ready. The
// last part checks the enabled state.
TEST_F(DataSourceTest, StatesEachTripletAccepts) {
    TW_SETUPMEMXFER setup{};
    TW_UINT32 group = 0;
    TW_DEVICEEVENT event{};
    TW_PENDINGXFERS pending{};
    TW_IMAGEINFO info{};
    EXPECT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    EXPECT_EQ(Call(DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    EXPECT_EQ(Call(DG_CONTROL, DAT_DEVICEEVENT, MSG_GET, &event), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);

    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
    // No page is known yet, so fixed sizes are answered: 32768 bytes (32 KB) at least and 2097152
    // (2 MB) preferred. The maximum has all bits set, which is TWAIN's "don't care" value.
    EXPECT_EQ(setup.MinBufSize, 32768u);
    EXPECT_EQ(setup.MaxBufSize, 0xFFFFFFFFu);
    EXPECT_EQ(setup.Preferred, 2097152u);
    ASSERT_EQ(Call(DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_SUCCESS);
    EXPECT_EQ(group, DG_IMAGE);
    ASSERT_EQ(Call(DG_CONTROL, DAT_DEVICEEVENT, MSG_GET, &event), TWRC_SUCCESS);
    EXPECT_EQ(event.Event, 0x8001u) << "idle between scans";
    EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);

    // Capabilities are set only while open, not while enabled.
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
    EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &cap), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    // Being enabled does not block everything: the buffer sizes can still be asked for where the
    // capability reset is refused.
    EXPECT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
}

TEST_F(DataSourceTest, SettingsAreSavedWhenTheDialogHandsOver) {
    // True when the preferences can be read and hold capability data; a missing file counts as not
    // saved.
    const auto saved = [] {
        const std::optional<QVariantMap> preferences = CDataSourcePreferences::Read();
        return preferences && preferences->contains(CDataSourcePreferences::kCapData);
    };
    // Preferences left by an earlier run would make the checks below pass or fail for the wrong
    // reason.
    QFile::remove(CDataSourcePreferences::FilePath());
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    ASSERT_FALSE(saved());

    // The flag goes along as a pointer to this local variable, and its effect is checked straight
    // after the post. The host hears the close request even when nothing is saved.
    QVariant dontSave(false);
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("CloseRequestNotification"), &dontSave);
    EXPECT_EQ(heard, std::vector<TW_INT16>{MSG_CLOSEDSREQ});
    EXPECT_FALSE(saved()) << "a close request saves only when asked to";

    QVariant save(true);
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("CloseRequestNotification"), &save);
    EXPECT_TRUE(saved());
    // Removed again so that the save made by the dialog's Scan can be told from the one just
    // checked.
    QFile::remove(CDataSourcePreferences::FilePath());

    // The dialog's Scan: the settings are kept, then the host hears transfer-ready.
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("XferReadyNotification"));
    // The list already holds the close request, so the newest entry is the one that counts.
    EXPECT_EQ(heard.back(), MSG_XFERREADY);
    EXPECT_TRUE(saved());
    EXPECT_EQ(Source()->State(), CDataSource::kStateXferReady);
}

namespace {

// A data source whose current page is set by hand, as the image information leaves it.
class PageProbe : public CKestZQDS {
public:
    // Puts the source into transfer-ready with a known page, without a scanner or an enable. The
    // ready flag belongs with the other fields: the sizes are to follow this page and not the
    // fixed values used before a page exists.
    void SetPage(int32_t lines, float yResolution, uint32_t bytesPerLine) {
        mState = kStateXferReady;
        mImageInfo.ImageLength = lines;
        mImageInfo.YResolution = kd::twain::floatToFix32(yResolution);
        mBytesPerLine = bytesPerLine;
        mImageInfoReady = true;
    }
};

}  // namespace

TEST(MemoryTransferSetUp, BufferSizesFollowTheCurrentPage) {
    // 3000 lines at 300 dpi are 10 inches, and the maximum is 1957 lines of 7500 bytes, 14677500.
    // 5000 lines are about 16.7 inches, and the maximum drops to 559 lines, 4192500. In both cases
    // the preferred size equals the maximum. The small page takes 10 * 100 = 1000 bytes, which
    // becomes both minimum and preferred size, below the usual 32768.
    const struct {
        const char* name;
        int32_t lines;
        float resolution;
        uint32_t bytesPerLine;
        uint32_t min, max, preferred;
    } cases[] = {
        {"10 inches: the whole page fits", 3000, 300, 7500, 32768, 14677500, 14677500},
        {"over 14 inches: a smaller limit", 5000, 300, 7500, 32768, 4192500, 4192500},
        {"small page", 10, 300, 100, 1000, 2097152, 1000},
    };
    for (const auto& c : cases) {
        // A new probe for each case, so no page carries over. The method is called directly,
        // without the entry point or the test fixture.
        PageProbe probe;
        probe.SetPage(c.lines, c.resolution, c.bytesPerLine);
        TW_SETUPMEMXFER setup{};
        ASSERT_EQ(probe.SetupMemXfer(nullptr, &setup), TWRC_SUCCESS) << c.name;
        EXPECT_EQ(setup.MinBufSize, c.min) << c.name;
        EXPECT_EQ(setup.MaxBufSize, c.max) << c.name;
        EXPECT_EQ(setup.Preferred, c.preferred) << c.name;
    }
}

TEST_F(DataSourceTest, ImageCaptureEnablingAgainWhileEnabledHasNoEffect) {
    host = HostIdentity("Apple", "Image Capture TWAIN");
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    // Success alone would not show that the call did nothing; the window count staying at 1 does.
    EXPECT_EQ(Enable(true), TWRC_SUCCESS);
    EXPECT_EQ(ScriptedUI::shown, 1);
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);

    // Any other host enabling twice gets a sequence error.
    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    // The host is changed while the source is closed, so the next open introduces the new one.
    host = OtherHost();
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    EXPECT_EQ(Enable(true), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
}

TEST_F(DataSourceTest, SettingsOnlyDialogConfirmsWithCloseOkay) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    TW_USERINTERFACE ui{};
    ui.ShowUI = 1;
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, &ui), TWRC_SUCCESS);
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
    // The source counts as enabled, but the window was set up without scanning and the scan dialog
    // is not reported as shown.
    EXPECT_FALSE(ScriptedUI::lastSetupScanning) << "the settings-only dialog";
    EXPECT_FALSE(Source()->IsDialogShown());
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("CloseDSOkayNotification"));
    EXPECT_EQ(heard, std::vector<TW_INT16>{MSG_CLOSEDSOK});
    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, &ui), TWRC_SUCCESS) << "again after DISABLEDS";
}

TEST_F(DataSourceTest, HostQuittingDisablesAndClosesAnEnabledSource) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    // The host makes no disable or close call of its own. The notification alone has to take the
    // source through both, or the scanner would stay locked.
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("NSApplicationWillTerminateNotification"));
    EXPECT_EQ(CDataSource::ExistingDataSource(), nullptr);
    EXPECT_EQ(Script().closes, 1);
    SExclusiveLock* other = CreateExclusiveLockObject(kScannerLockName);
    EXPECT_EQ(LockObject(other, 0), 1);
    DestroyExclusiveLockObject(other);
}

TEST_F(DataSourceTest, ContinuousFeedingAlertAnswers) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    CKestZQDS* ds = Source();
    // The window's answer is translated for the driver: 1 becomes 2, 3 becomes 0 and 0 becomes 3.
    ScriptedUI::continueAnswer = 1;
    EXPECT_EQ(ds->ShowContinueModeAlert(0x30000), 2u) << "retry";
    EXPECT_EQ(ds->PendingSheetImages(), 0);
    ScriptedUI::continueAnswer = 3;
    EXPECT_EQ(ds->ShowContinueModeAlert(0x90000000u), 0u) << "continue with the pages read";
    EXPECT_EQ(ds->UIScanMode(), 6u);
    // Continuing leaves one sheet's images to deliver: 2 when duplex is enabled, otherwise 1.
    const int32_t images = GetCapSIntValue(ds->Pool(), CAP_DUPLEXENABLED) != 0 ? 2 : 1;
    EXPECT_EQ(ds->PendingSheetImages(), images);
    EXPECT_EQ(ds->ContinueCount(), images);
    // Stop comes after continue on purpose: images are pending at this point, so the zero checked
    // below shows that stopping discards them.
    ScriptedUI::continueAnswer = 0;
    EXPECT_EQ(ds->ShowContinueModeAlert(0x50000), 3u) << "stop";
    EXPECT_EQ(ds->PendingSheetImages(), 0);
}

TEST_F(DataSourceTest, ScanningWithoutTheDialogSavesTheSettingsAtClose) {
    QFile::remove(CDataSourcePreferences::FilePath());
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TW_PENDINGXFERS pending{};
    // The reset is needed first, as disabling is refused while a transfer is ready.
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    EXPECT_FALSE(CDataSourcePreferences::Read().has_value()) << "nothing saved before CLOSEDS";
    // The settings reach the file at this step, because the enable without the dialog marked them
    // for saving.
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    const std::optional<QVariantMap> preferences = CDataSourcePreferences::Read();
    ASSERT_TRUE(preferences.has_value());
    EXPECT_TRUE(preferences->contains(CDataSourcePreferences::kCapData));

    // Opened and closed without a scan: nothing is written.
    QFile::remove(CDataSourcePreferences::FilePath());
    // No enable takes place this time, so the mark is never set and closing leaves the file
    // absent.
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    EXPECT_FALSE(CDataSourcePreferences::Read().has_value());
}
