/*
 * Runs the life of one scanner driver inside the generic TWAIN source. SetupScanner creates the
 * driver, leaves its session open and holds it in mDriver; TerminateScanner or the destructor
 * closes it. The entry points wrap their CDataSource counterparts, and the side of the base call
 * on which a step stands matters: enabling clears the scan counters and registers the notification
 * handlers first, while disabling renews the capability snapshot only after the base class has
 * succeeded. During a scan, Idle turns a stop in the panel or progress window into a driver abort.
 */
#include "Core/CKestZQDS.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

#include "Capability/CapValueFunctions.h"
#include "Core/ZQDriverFactory.h"
#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "Host/CClientApp.h"
#include "Host/DataSourceNotifications.h"
#include "kd/ScannerErrors.h"
#include "kd/TwainCustom.h"

namespace {

// The longest a held panel key may keep CLOSEDS waiting for its release.
constexpr double kKeyReleaseWaitSeconds = 5.0;

}  // namespace

CKestZQDS::CKestZQDS() = default;

CKestZQDS::~CKestZQDS() {
    // The timer goes first so that it cannot fire into a half-destroyed object. A driver is still
    // present here when TerminateScanner left it alone because it was called from inside another
    // entry.
    InvalidateTransferReadyTimer();
    if (mDriver) mDriver->CloseSession();
}

bool CKestZQDS::IsMakerHost() const {
    return CClientApp::Current() != nullptr && CClientApp::Current()->Kind() == CClientApp::kMakerHost;
}

bool CKestZQDS::IsBackgroundOnlyHost() const {
    return CClientApp::Current() != nullptr && CClientApp::Current()->IsBackgroundOnly();
}

void CKestZQDS::InvalidateTransferReadyTimer() {
    // The timer is a shared pointer, so dropping this reference alone need not stop it; it is
    // invalidated first.
    if (mTransferReadyTimer) mTransferReadyTimer->invalidate();
    mTransferReadyTimer.reset();
}

// ---------------------------------------------------------------------------------------
// Open and close
// ---------------------------------------------------------------------------------------

uint16_t CKestZQDS::OpenDS(TW_IDENTITY* origin, TW_IDENTITY* identity) {
    const uint16_t rc = CDataSource::OpenDS(origin, identity);
    mTransferReadyTimer.reset();
    mRollerCheckPending = true;
    mUIScanMode = 0;
    mCurrentDeviceEvent = KD_DEVICEEVENT_IDLE;
    // The resets above happen whatever the base class answered, but the snapshot is renewed only
    // for a source that really opened.
    if (rc == TWRC_SUCCESS && mCaps) mCaps->RenewOpenSnapshot();
    return rc;
}

uint16_t CKestZQDS::CloseDS(TW_IDENTITY* origin, TW_IDENTITY* identity) {
    InvalidateTransferReadyTimer();
    mRollerCheckPending = false;
    if (mCaps) mCaps->ReleaseOpenSnapshot();
    return CDataSource::CloseDS(origin, identity);
}

bool CKestZQDS::SetupUserInterfaceParameters(QVariantMap* parameters) {
    if (!CDataSource::SetupUserInterfaceParameters(parameters)) return false;
    // The window gets a borrowed pointer: mDriver stays the owner, and the pointer is dead once
    // TerminateScanner resets it.
    parameters->insert(QStringLiteral("ScannerObject"), QVariant::fromValue(mDriver.get()));
    return true;
}

int32_t CKestZQDS::SetupScanner() {
    mPendingSheetImages = 0;
    mContinueCount = 0;
    // While this is zero, SetupScannerFailure answers TWCC_NODS, so a setup that ends because no
    // driver could be created is reported that way.
    mSetupFault = 0;
    bool noScanner = false;
    mDriver = CreateDriverForFirstScanner(&noScanner);
    if (!mDriver) return 0;

    // The library's OCR data lies in the Frameworks folder of the data source's bundle, or of
    // the host's when the source is carried in there.
    kd::Bundle* bundle = LiesInHostFrameworks()
                             ? &kd::Bundle::main()
                             : kd::Bundle::containingAddress(reinterpret_cast<const void*>(&CreateDriverForFirstScanner));
    if (bundle != nullptr && !bundle->bundlePath().isEmpty()) {
        // absoluteFilePath gives no trailing slash, so one is added: a bundle at /A/B yields
        // /A/B/Frameworks/.
        const QByteArray path = QDir(bundle->bundlePath()).absoluteFilePath(QStringLiteral("Frameworks")).toUtf8() + "/";
        mDriver->SetOcrPath(path.constData());
    }

    uint32_t maxLength = 0;
    uint32_t maxWidth = 0;
    uint32_t err = mDriver->OpenSession();
    // The two limits are read inside a scan started without parameters, which feeds the
    // capabilities below.
    if (err == kd::scanerr::None) err = mDriver->StartScan(nullptr);
    if (err == kd::scanerr::None) {
        err = mDriver->GetStatus(kStatusMaxScanLength, &maxLength);
        if (err == kd::scanerr::None) err = mDriver->GetStatus(kStatusMaxScanWidth, &maxWidth);
        // The scan is ended even when a status read failed. Its own result counts only if nothing
        // failed earlier, so the first error is the one reported.
        const uint32_t finish = mDriver->FinishScan();
        if (err == kd::scanerr::None) err = finish;
    }
    if (err != kd::scanerr::None) {
        // Clearing mDriver makes the later null checks treat the source as having no scanner.
        // FailScannerCheck returns the 0 that means failure here.
        mDriver->CloseSession();
        mDriver.reset();
        return FailScannerCheck(err);
    }
    CCapability* height = Pool() != nullptr ? Pool()->GetCapability(ICAP_PHYSICALHEIGHT) : nullptr;
    CCapability* width = Pool() != nullptr ? Pool()->GetCapability(ICAP_PHYSICALWIDTH) : nullptr;
    if (height == nullptr || width == nullptr) return 0;
    // The division is done in whole numbers, so the fraction is lost before the conversion to
    // float: a maxLength of 1000 gives 6000 / 127, stored as 47.0. The width is stored just as the
    // driver reports it.
    const auto heightValue = static_cast<float>(static_cast<uint32_t>(6u * maxLength) / 127u);
    height->WriteValue(heightValue, kCapCurrent);
    height->WriteValue(heightValue, kCapDefault);
    width->WriteValue(static_cast<float>(maxWidth), kCapCurrent);
    width->WriteValue(static_cast<float>(maxWidth), kCapDefault);
    return 1;
}

int32_t CKestZQDS::TerminateScanner() {
    if (mUI) {
        mUI->setShield(false);
        mUI->hideProgressWindow();
        mUI->hideScanPanel();
    }
    if (!mDriver) return 1;
    // Closed from inside another call into this source (the host closes it from a callback,
    // or from its own loop run while that call waits for the scanner): the driver is still
    // at work further up the stack. It is closed with this object, once that call has
    // returned and the object is deleted.
    if (EntryDepth() > 1) return 1;
    // If the scan cannot be started, the wait is skipped and the session is closed at once.
    if (mDriver->StartScan(nullptr) == kd::scanerr::None) {
        // Wait for a held panel key to be released, so that the agent's next poll does not
        // see the press that belonged to this session.
        kd::MainThread::runEventLoopUntil(
            [this] {
                uint32_t keys = 0;
                // A failed status read also ends the wait, so a scanner that no longer answers
                // does not hold up the close.
                return mDriver->GetStatus(kStatusPanelKey, &keys) != kd::scanerr::None || keys == 0;
            },
            kKeyReleaseWaitSeconds);
        mDriver->FinishScan();
    }
    const uint32_t err = mDriver->CloseSession();
    // The driver is dropped even if closing its session failed; the error shows only in the return
    // value, 0 instead of 1.
    mDriver.reset();
    return err == kd::scanerr::None ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Enable and disable
// ---------------------------------------------------------------------------------------

uint16_t CKestZQDS::EnableDS(TW_IDENTITY* origin, TW_USERINTERFACE* ui) {
    CClientApp* host = CClientApp::Current();
    if (host == nullptr) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (ui == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    const bool showUI = ui->ShowUI != 0;
    // A repeated enable with the dialog from this kind of host must return before anything below
    // runs, or it would clear the counters of a session already under way.
    if (host->Kind() == CClientApp::kImageCaptureTwain && showUI && mState >= kStateEnabled) return TWRC_SUCCESS;

    if (CCapPool* pool = Pool()) {
        if (showUI) {
            // Blank skipping brings duplex with it when the dialog is used; without the dialog the
            // host's duplex setting is left as it is.
            if (GetCapSIntValue(pool, CCAP_KDI_BLANKSKIP) != 0 && GetCapSIntValue(pool, CAP_DUPLEXENABLED) == 0)
                SetCapSIntValue(pool, CAP_DUPLEXENABLED, 1);
        } else if (host->IsDisableDetectPageType()) {
            SetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE, 0);
        }
    }
    // Only a source coming from the open state gets the reminder and the check. The check follows
    // the adjustments above, so it sees the adjusted values.
    if (mState == kStateOpen) {
        ShowRollerExchangeAlert();
        if (mCaps) mCaps->CheckCapabilities(showUI);
    }
    mUIScanMode = 0;
    mPendingSheetImages = 0;
    mContinueCount = 0;
    mCurrentDeviceEvent = KD_DEVICEEVENT_IDLE;
    if (mNotificationHandler) {
        // The cast turns a CKestZQDS member pointer into the handler base's type, which is valid
        // only while the handler calls it on a CKestZQDS object.
        mNotificationHandler->addNotificationHandler(
            static_cast<ComKestoElectronicsT20DataSourceNotificationHandler::Operation>(
                &CKestZQDS::HandleApplicationWillTerminate),
            kdds::kApplicationWillTerminateNotification);
        mNotificationHandler->addNotificationHandler(
            static_cast<ComKestoElectronicsT20DataSourceNotificationHandler::Operation>(
                &CKestZQDS::HandleDestroyImageRequest),
            kdds::kDestroyImageRequestNotification);
    }
    return CDataSource::EnableDS(origin, ui);
}

uint16_t CKestZQDS::EnableDSUIOnly(TW_IDENTITY* origin, TW_USERINTERFACE* ui) {
    if (ui == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    // Unlike EnableDS, this path leaves the UI scan mode, the counters and the duplex and
    // page-type settings untouched.
    if (mState == kStateOpen) {
        ShowRollerExchangeAlert();
        if (mCaps) mCaps->CheckCapabilities(ui->ShowUI != 0);
    }
    if (mNotificationHandler) {
        mNotificationHandler->addNotificationHandler(
            static_cast<ComKestoElectronicsT20DataSourceNotificationHandler::Operation>(
                &CKestZQDS::HandleApplicationWillTerminate),
            kdds::kApplicationWillTerminateNotification);
        mNotificationHandler->addNotificationHandler(
            static_cast<ComKestoElectronicsT20DataSourceNotificationHandler::Operation>(
                &CKestZQDS::HandleDestroyImageRequest),
            kdds::kDestroyImageRequestNotification);
    }
    return CDataSource::EnableDSUIOnly(origin, ui);
}

uint16_t CKestZQDS::DisableDS(TW_IDENTITY* origin, TW_USERINTERFACE* ui) {
    const uint16_t rc = CDataSource::DisableDS(origin, ui);
    if (rc == TWRC_SUCCESS && mCaps) mCaps->RenewOpenSnapshot();
    return rc;
}

uint16_t CKestZQDS::ResetPendingXfers(TW_IDENTITY* origin, TW_PENDINGXFERS* pending) {
    // While the timer is still scheduled, the state is taken back one step before the base class
    // sees it. This must precede InvalidateTransferReadyTimer, which clears the pointer tested
    // here.
    if (mState == kStateTransferring && mTransferReadyTimer && mTransferReadyTimer->isScheduledOnCurrentThread())
        mState = kStateXferReady;
    InvalidateTransferReadyTimer();
    const uint16_t rc = CDataSource::ResetPendingXfers(origin, pending);
    if (rc != TWRC_SUCCESS) return rc;
    // A driver state above 1 is taken as a scan in progress, as in RecoverScan. The abort comes
    // first because RecoverScan then finishes the scan and clears the counters.
    if (mDriver && mDriver->GetState() > 1) {
        mDriver->AbortScan();
        RecoverScan();
    }
    mXferReady = false;
    // Reached only after the base class succeeded: whatever state it left, the source ends enabled
    // with nothing pending.
    mState = kStateEnabled;
    if (pending != nullptr) pending->Count = 0;
    mCurrentDeviceEvent = KD_DEVICEEVENT_IDLE;
    return TWRC_SUCCESS;
}

uint16_t CKestZQDS::HandleApplicationWillTerminate(const QVariant*) {
    if (mState == kStateEnabled || mState == kStateXferReady || mState == kStateTransferring) {
        DisableDS(nullptr, nullptr);
        // Closing depends on DisableDS having brought the state back to open; if it was refused,
        // the source is not closed here.
        if (mState == kStateOpen) CloseDS(nullptr, nullptr);
    }
    return TWRC_SUCCESS;
}

uint16_t CKestZQDS::HandleDestroyImageRequest(const QVariant*) {
    // Besides ending the scan, this sets both resolutions to 300 when automatic resolution is on.
    RecoverScan();
    return TWRC_SUCCESS;
}

// ---------------------------------------------------------------------------------------
// Device events
// ---------------------------------------------------------------------------------------

void CKestZQDS::SignalDeviceEvent(uint32_t event) {
    // The notification carries no event code, so the code has to be stored before posting. It
    // stays set afterwards, unlike in Idle.
    mCurrentDeviceEvent = event;
    kd::NotificationCenter::defaultCenter().post(kdds::kDeviceEventNotification);
}

void CKestZQDS::Idle() {
    CDataSource::SEntryGuard guard;
    if (mUI && mUI->isScanPanelVisible()) {
        mUI->idleScanPanel();
        // Panel status 2 is treated as the user's stop.
        if (mUI->scanPanelStatus() == 2 && mDriver) mDriver->AbortScan();
    }
    if (mUI && mUI->idleProgress() && mDriver) mDriver->AbortScan();
    if (!mDialogShown && IsMakerHost()) {
        // The scanning event holds only while the notification is posted: an idle source reads as
        // scanning during the post and as idle again after it.
        const uint32_t saved = mCurrentDeviceEvent;
        mCurrentDeviceEvent = KD_DEVICEEVENT_SCANNING;
        kd::NotificationCenter::defaultCenter().post(kdds::kDeviceEventNotification);
        mCurrentDeviceEvent = saved;
    }
}
