/*
 * Answers TWAIN requests for one scanner: a table maps group, data type and message to a typed
 * member operation, and one current object carries the session through its states from closed to
 * transferring. OpenDS takes the scanner lock, then builds the capabilities and sets up the
 * scanner; enabling works only after that, and CloseDS undoes it. Failures store a condition code
 * that the host fetches with GetStatus. Enabling registers the handlers through which scan and
 * window events reach the host. A closed object is retired and deleted once the outermost entry
 * has returned, since its own code may still be running.
 */
#include "Core/CDataSource.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "Core/CKestZQDS.h"
#include "Capability/CCapContainer.h"
#include "Foundation/Clock.h"
#include "Foundation/NotificationCenter.h"
#include "Host/CClientApp.h"
#include "Host/DataSourceNotifications.h"
#include "TWAIN/DataSourceManager.h"
#include "kd/TwainUtil.h"

namespace {

// Gives member operations with different argument types one plain function signature, so that they
// fit in one table. The cast is unchecked: data must point to the type named in the row. A virtual
// operation still reaches the derived class.
template <typename T, uint16_t (CDataSource::*Operation)(TW_IDENTITY*, T*)>
uint16_t Thunk(CDataSource* source, TW_IDENTITY* origin, TW_MEMREF data) {
    return (source->*Operation)(origin, static_cast<T*>(data));
}

// Closed sources waiting for deletion. Being a local static, the list is made on first use,
// independent of the order in which other statics are built.
std::vector<CDataSource*>& RetiredDataSources() {
    static std::vector<CDataSource*> retired;
    return retired;
}

// How many entries are running inside one another; retired sources are deleted only when it is 0.
int sEntryDepth = 0;
int sLiveCount = 0;
CDataSource::CallbackRoute& Route() {
    static CDataSource::CallbackRoute route;
    return route;
}

// The data source's own identity texts.
constexpr const char* kManufacturer = "Copyright Kesto Electronics 2013";
constexpr const char* kProductFamily = "Kesto T-20 Driver";
constexpr const char* kProductName = "Kesto T-20 TWAIN";

// The pause after a try that found the lock held; on the process's clock, so tests that
// install a manual clock do not wait for real.
constexpr qint64 kLockRetryPauseMs = 1500;
// A source held elsewhere delays the failure by 4.5 seconds, because OpenDS pauses 1500 ms after
// each of the three tries.
constexpr int kLockTries = 3;

}  // namespace

// The template argument ties Type to the operation's parameter, so a row with the wrong record
// type does not compile.
#define TRIPLET(dg, dat, msg, Type, Op) {dg, dat, msg, &Thunk<Type, &CDataSource::Op>}

// A request is answered only if it has a row here. To add one, write an operation with the usual
// two parameters and add its triplet; GetTripletHandler takes the first match.
const STripletHandler CDataSource::sTripletHandlers[] = {
    TRIPLET(DG_CONTROL, DAT_IDENTITY, MSG_GET, TW_IDENTITY, GetIdentity),
    TRIPLET(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TW_IDENTITY, OpenDS),
    TRIPLET(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, TW_IDENTITY, CloseDS),
    TRIPLET(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TW_USERINTERFACE, EnableDS),
    TRIPLET(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, TW_USERINTERFACE, EnableDSUIOnly),
    TRIPLET(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TW_USERINTERFACE, DisableDS),
    TRIPLET(DG_CONTROL, DAT_CAPABILITY, MSG_GET, TW_CAPABILITY, GetCapability),
    TRIPLET(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, TW_CAPABILITY, GetCurrentCapability),
    TRIPLET(DG_CONTROL, DAT_CAPABILITY, MSG_GETDEFAULT, TW_CAPABILITY, GetDefaultCapability),
    TRIPLET(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, TW_CAPABILITY, ResetCapability),
    TRIPLET(DG_CONTROL, DAT_CAPABILITY, MSG_SET, TW_CAPABILITY, SetCapability),
    TRIPLET(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TW_PENDINGXFERS, PendingEndXfers),
    TRIPLET(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, TW_PENDINGXFERS, GetPendingXfers),
    TRIPLET(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, TW_PENDINGXFERS, ResetPendingXfers),
    TRIPLET(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, TW_SETUPMEMXFER, SetupMemXfer),
    TRIPLET(DG_CONTROL, DAT_STATUS, MSG_GET, TW_STATUS, GetStatus),
    TRIPLET(DG_CONTROL, DAT_XFERGROUP, MSG_GET, TW_UINT32, GetXferGroup),
    TRIPLET(DG_CONTROL, DAT_DEVICEEVENT, MSG_GET, TW_DEVICEEVENT, GetDeviceEvent),
    TRIPLET(DG_CONTROL, DAT_PASSTHRU, MSG_PASSTHRU, TW_PASSTHRU, PassThru),
    TRIPLET(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, TW_IMAGELAYOUT, GetImageLayout),
    TRIPLET(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT, TW_IMAGELAYOUT, GetDefaultImageLayout),
    TRIPLET(DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, TW_IMAGELAYOUT, ResetImageLayout),
    TRIPLET(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, TW_IMAGELAYOUT, SetImageLayout),
    TRIPLET(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, TW_IMAGEINFO, GetImageInfo),
    TRIPLET(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, TW_IMAGEMEMXFER, ImageMemXfer),
    TRIPLET(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TW_HANDLE, ImageNativeXfer),
    TRIPLET(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, TW_SETUPFILEXFER2, ImageFileXfer),
};
#undef TRIPLET

// Has to stand in this file, after the table, where the size of the array is known.
const uint32_t CDataSource::TRIPLETHANDLER_COUNT = sizeof(sTripletHandlers) / sizeof(sTripletHandlers[0]);

CDataSource* CDataSource::sDataSource = nullptr;

// Makes the source on first use, and a fresh one after Retire has cleared the pointer. The result
// is null when memory runs out.
CDataSource* CDataSource::CurrentDataSource() {
    if (sDataSource == nullptr) sDataSource = new (std::nothrow) CKestZQDS();
    return sDataSource;
}

// A route that holds a function takes over all callbacks from InvokeCallback; an empty one gives
// them back to the notification or the manager.
void CDataSource::SetCallbackRoute(CallbackRoute route) { Route() = std::move(route); }
const CDataSource::CallbackRoute& CDataSource::CurrentCallbackRoute() { return Route(); }

// Fills in the identity that GetIdentity and OpenDS copy out to the host. The Id of 1 stands until
// one of them takes over the Id in the caller's record.
CDataSource::CDataSource() {
    ++sLiveCount;
    mIdentity.Id = 1;
    mIdentity.Version.MajorNum = 1;
    mIdentity.Version.MinorNum = 0;
    mIdentity.Version.Language = TWLG_USA;
    mIdentity.Version.Country = TWCY_USA;
    kd::twain::setPString(mIdentity.Version.Info, "1.0");
    mIdentity.ProtocolMajor = TWON_PROTOCOLMAJOR;
    mIdentity.ProtocolMinor = TWON_PROTOCOLMINOR;
    mIdentity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    kd::twain::setPString(mIdentity.Manufacturer, kManufacturer);
    kd::twain::setPString(mIdentity.ProductFamily, kProductFamily);
    kd::twain::setPString(mIdentity.ProductName, kProductName);
}

CDataSource::~CDataSource() {
    // The handlers go first, so that no notification can reach an object that is being taken
    // apart.
    if (mNotificationHandler) mNotificationHandler->removeNotificationHandlers();
    if (mLock != nullptr) DestroyExclusiveLockObject(mLock);
    // A retired source may be deleted after its successor was made, so the pointer is cleared only
    // when it still names this object.
    if (sDataSource == this) sDataSource = nullptr;
    --sLiveCount;
}

int CDataSource::LiveCount() { return sLiveCount; }

// Answers null for a triplet without a row, so the caller has to test the result before calling
// it.
TripletHandler CDataSource::GetTripletHandler(uint32_t dg, uint16_t dat, uint16_t msg) const {
    for (uint32_t i = 0; i < TRIPLETHANDLER_COUNT; ++i) {
        const STripletHandler& row = sTripletHandlers[i];
        if (row.dg == dg && row.dat == dat && row.msg == msg) return row.handler;
    }
    return nullptr;
}

// Returns rc unchanged, so a failure can be recorded and answered in one statement. The code stays
// until GetStatus reads it or a later call replaces it; success in most operations does not clear
// it.
uint16_t CDataSource::SetConditionCode(int16_t cc, uint16_t rc) {
    mConditionCode = cc;
    return rc;
}

// ---------------------------------------------------------------------------------------
// Entry nesting and retirement
// ---------------------------------------------------------------------------------------

int CDataSource::EntryDepth() { return sEntryDepth; }
// Has to be paired with LeaveEntry on every way out, or the depth never returns to 0 and retired
// sources pile up.
void CDataSource::EnterEntry() { ++sEntryDepth; }
void CDataSource::LeaveEntry() {
    // Only the outermost entry deletes: in a nested one, a member function of the retired source
    // may still be on the stack.
    if (--sEntryDepth == 0) DeleteRetiredDataSources();
}

void CDataSource::DeleteRetiredDataSources() {
    std::vector<CDataSource*> retired;
    // Takes the list over before deleting, so that a source retired during a destructor goes into
    // a new list and does not disturb this loop.
    retired.swap(RetiredDataSources());
    for (CDataSource* source : retired) delete source;
}

// With no entry running this deletes the object at once, so a caller must not touch a member
// afterwards; CloseDS only returns a constant.
void CDataSource::Retire() {
    if (sDataSource == this) sDataSource = nullptr;
    RetiredDataSources().push_back(this);
    if (sEntryDepth == 0) DeleteRetiredDataSources();
}

// ---------------------------------------------------------------------------------------
// Identity, open and close
// ---------------------------------------------------------------------------------------

uint16_t CDataSource::GetIdentity(TW_IDENTITY*, TW_IDENTITY* identity) {
    if (identity == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    // The Id is taken from the caller's record before the whole identity is copied over it; in the
    // other order it would be lost.
    mIdentity.Id = identity->Id;
    *identity = mIdentity;
    return TWRC_SUCCESS;
}

// Works from the closed state only. The state moves to open as the very last step, so a failure on
// the way leaves the source closed.
uint16_t CDataSource::OpenDS(TW_IDENTITY* origin, TW_IDENTITY* identity) {
    if (mState != kStateClosed) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (identity != nullptr) {
        // The manager names the source by the Id it gave it; callbacks go out under it.
        if (identity->Id != 0) mIdentity.Id = identity->Id;
        *identity = mIdentity;
    }
    // Not kept in a member: later code asks for CClientApp::Current(), and CloseDS calls
    // DeleteCurrent.
    new CClientApp(origin);

    // The lock comes before any work on the scanner, so that two sources do not set it up at the
    // same time.
    mLock = CreateExclusiveLockObject(kScannerLockName);
    if (mLock == nullptr) return SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
    bool locked = false;
    for (int attempt = 0; attempt < kLockTries && !locked; ++attempt) {
        locked = LockObject(mLock, 1) != 0;
        if (!locked) kd::Clock::current().sleepMs(kLockRetryPauseMs);
    }
    auto fail = [this](int16_t cc) {
        UnlockObject(mLock);
        DestroyExclusiveLockObject(mLock);
        // Cleared so that the destructor does not destroy the same lock object again.
        mLock = nullptr;
        return SetConditionCode(cc, TWRC_FAILURE);
    };
    if (!locked) return fail(TWCC_MAXCONNECTIONS);

    // The handler object is only made here; its handlers are added when the host enables the
    // source.
    mNotificationHandler.reset(new (std::nothrow) ComKestoElectronicsT20DataSourceNotificationHandler(this));
    if (!mNotificationHandler || !SetupCapabilities()) return fail(TWCC_LOWMEMORY);
    // Comes after SetupCapabilities, which creates mCaps. The result is ignored, so the source
    // opens even when no saved settings could be loaded.
    LoadCustomCapabilities();
    if (SetupScanner() == 0) return fail(SetupScannerFailure());
    SyncCapability(ICAP_PIXELTYPE);
    SyncCapability(CCAP_KDIM_PAPERSIZE);

    mDialogShown = false;
    mImageInfoReady = false;
    mTransferCount = 0;
    mState = kStateOpen;
    return TWRC_SUCCESS;
}

// The order matters: the window goes before the capabilities it was set up from, settings are
// saved while the pool still exists, and the lock is given up last, so that nobody else gets the
// scanner before TerminateScanner has run.
void CDataSource::ReleaseOpenResources() {
    ReleaseUserInterface();
    // EnableDS sets the flag for scans without the dialog and clears it when the dialog shows,
    // where other steps do the saving.
    if (mSaveAtClose && Pool() != nullptr) SaveCustomCapabilities();
    if (mCaps) mCaps->DestroyCapabilities();
    mCaps.reset();
    TerminateScanner();
    // The handler object itself may be running this close (a host closing from inside a
    // callback); it is freed with the data source.
    RemoveNotificationHandlers();
    mDialogShown = false;
    mImageInfoReady = false;
    mXferReady = false;
    mState = kStateClosed;
    if (mLock != nullptr) {
        UnlockObject(mLock);
        DestroyExclusiveLockObject(mLock);
        mLock = nullptr;
    }
}

// Accepts any state and answers success even for a source that was never opened.
uint16_t CDataSource::CloseDS(TW_IDENTITY*, TW_IDENTITY*) {
    if (mState == kStateXferReady || mState == kStateTransferring) {
        // A host that closes without ending its transfers: drop the page and leave nothing
        // of the open source behind.
        RecoverScan();
        // Moves out of the transfer states before the resources go; the release below then runs as
        // for an enabled source.
        mState = kStateEnabled;
    }
    if (mState != kStateClosed) ReleaseOpenResources();
    CClientApp::DeleteCurrent();
    Retire();
    return TWRC_SUCCESS;
}

// ---------------------------------------------------------------------------------------
// Enable and disable
// ---------------------------------------------------------------------------------------

void CDataSource::RegisterStandardNotifications() {
    // Called at each enable and undone by DisableDS, by a failed enable or by the close.
    if (!mNotificationHandler) return;
    mNotificationHandler->addNotificationHandler(&CDataSource::HandleXferReadyNotification,
                                                 kdds::kXferReadyNotification);
    mNotificationHandler->addNotificationHandler(&CDataSource::HandleCloseRequestNotification,
                                                 kdds::kCloseRequestNotification);
    mNotificationHandler->addNotificationHandler(&CDataSource::HandleCloseDsOkayNotification,
                                                 kdds::kCloseDSOkayNotification);
    mNotificationHandler->addNotificationHandler(&CDataSource::HandleDeviceEventNotification,
                                                 kdds::kDeviceEventNotification);
}

void CDataSource::RemoveNotificationHandlers() {
    if (mNotificationHandler) mNotificationHandler->removeNotificationHandlers();
}

bool CDataSource::CreateUserInterfaceObject() {
    if (mUI) return true;
    // The window's class is looked up by name at run time, so the source also works without one as
    // long as the host shows no dialog.
    ZQUIControllerMaker maker = LookUpZQUIControllerClass(kZQUIControllerClassName);
    if (maker == nullptr) return false;
    mUI = maker();
    return mUI != nullptr;
}

void CDataSource::ReleaseUserInterface() {
    mUISetUp = false;
    if (!mUI) return;
    // Delayed requests are cancelled first, since one that fired later would reach a controller
    // that is already gone.
    mUI->cancelPreviousPerformRequests();
    mUI.reset();
}

// Posts the notification with an empty result map and takes the handler's return code from the map
// that comes back. Without a code nobody answered, which is reported as TWCC_OPERATIONERROR.
uint16_t CDataSource::PostAndWaitForCode(const QString& name, QVariant* object) {
    QVariantMap userInfo;
    userInfo.insert(kdds::kResultKey, QVariantMap());
    const QVariantMap answered = kd::NotificationCenter::defaultCenter().post(name, object, userInfo);
    const QVariantMap result = answered.value(kdds::kResultKey).toMap();
    if (!result.contains(kdds::kCodeKey)) return SetConditionCode(TWCC_OPERATIONERROR, TWRC_FAILURE);
    return static_cast<uint16_t>(result.value(kdds::kCodeKey).toUInt());
}

// Without the dialog it announces a page at once; with it, it shows the window and leaves the scan
// to the user. Both need the open state.
uint16_t CDataSource::EnableDS(TW_IDENTITY*, TW_USERINTERFACE* ui) {
    if (ui == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    const bool showUI = ui->ShowUI != 0;
    mHostWindow = reinterpret_cast<uintptr_t>(ui->hParent);
    const bool haveClass = LookUpZQUIControllerClass(kZQUIControllerClassName) != nullptr;
    uint16_t rc = TWRC_SUCCESS;
    if (mState != kStateOpen) {
        rc = SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    } else if (showUI && !haveClass) {
        rc = SetConditionCode(TWCC_OPERATIONERROR, TWRC_FAILURE);
    } else {
        // Registered before the post below, because that notification reaches this object only
        // through these handlers.
        RegisterStandardNotifications();
        mDialogShown = showUI;
        mTransferCount = 0;
        if (!showUI) {
            // The host scans without the dialog: it hears MSG_XFERREADY from inside this
            // call and finds the source in state 4 when the call returns.
            mSaveAtClose = true;
            // The post runs HandleXferReadyNotification, which sets the ready state and calls the
            // host, so the host's answer becomes the result of this call.
            rc = PostAndWaitForCode(kdds::kXferReadyNotification, nullptr);
        } else {
            QVariantMap parameters;
            if (!SetupUserInterfaceParameters(&parameters) || !CreateUserInterfaceObject()) {
                rc = SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
            } else if (!(mUISetUp = mUI->setupMainUIWithParam(&parameters, true))) {
                // A window that cannot set itself up stays hidden; the source stays open.
                ReleaseUserInterface();
                rc = SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
            } else {
                mUI->showMainWindow();
                // With the dialog, HandleNotification and DisableDS save the settings, so the
                // close does not.
                mSaveAtClose = false;
                mState = kStateEnabled;
            }
        }
    }
    // A failed enable takes back the handlers; otherwise they would stay active on a source that
    // is not enabled.
    if (rc != TWRC_SUCCESS) RemoveNotificationHandlers();
    return rc;
}

uint16_t CDataSource::EnableDSUIOnly(TW_IDENTITY*, TW_USERINTERFACE* ui) {
    if (ui == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    mHostWindow = reinterpret_cast<uintptr_t>(ui->hParent);
    uint16_t rc = TWRC_SUCCESS;
    if (mState != kStateOpen) {
        rc = SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    } else if (LookUpZQUIControllerClass(kZQUIControllerClassName) == nullptr) {
        rc = SetConditionCode(TWCC_OPERATIONERROR, TWRC_FAILURE);
    } else {
        RegisterStandardNotifications();
        // False although a window opens: HandleNotification then saves only on MSG_CLOSEDSOK, and
        // DisableDS does not save. With mSaveAtClose off as well, closing the window without
        // accepting keeps the old settings.
        mDialogShown = false;
        mSaveAtClose = false;
        QVariantMap parameters;
        if (!SetupUserInterfaceParameters(&parameters) || !CreateUserInterfaceObject()) {
            rc = SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
        } else if (!(mUISetUp = mUI->setupMainUIWithParam(&parameters, false))) {
            ReleaseUserInterface();
            rc = SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
        } else {
            mUI->showMainWindow();
            mState = kStateEnabled;
        }
    }
    if (rc != TWRC_SUCCESS) RemoveNotificationHandlers();
    return rc;
}

// Works only from the enabled state, so a host in the middle of a transfer has to end it first.
uint16_t CDataSource::DisableDS(TW_IDENTITY*, TW_USERINTERFACE*) {
    if (mState != kStateEnabled) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (mUI) {
        mUI->cancelPreviousPerformRequests();
        // A dialog still on screen when the host disables the source has its settings saved; this
        // has to come before mUI is released.
        if (mDialogShown && Pool() != nullptr && mUI->isMainWindowVisible()) SaveCustomCapabilities();
        mUI.reset();
        mUISetUp = false;
    }
    RemoveNotificationHandlers();
    mState = kStateOpen;
    return TWRC_SUCCESS;
}

// ---------------------------------------------------------------------------------------
// Pending transfers, memory set-up, status, transfer group
// ---------------------------------------------------------------------------------------

int32_t CDataSource::GetPendingDocumentCount() { return mXferReady ? 1 : 0; }

uint16_t CDataSource::GetPendingXfers(TW_IDENTITY*, TW_PENDINGXFERS* pending) {
    if (mState == kStateClosed) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (pending == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    // One page at most is pending: 1 from MSG_XFERREADY until the page is done or dropped, then 0.
    pending->Count = static_cast<TW_UINT16>(mXferReady ? GetPendingDocumentCount() : 0);
    return TWRC_SUCCESS;
}

uint16_t CDataSource::PendingEndXfers(TW_IDENTITY*, TW_PENDINGXFERS* pending) {
    if (mState != kStateXferReady && mState != kStateTransferring)
        return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (pending == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    // Cleared before the count is asked for, so GetPendingDocumentCount above answers 0 and the
    // source goes back to enabled. A count other than 0 would make it ready for the next page.
    mXferReady = false;
    mImageInfoReady = false;
    pending->Count = static_cast<TW_UINT16>(GetPendingDocumentCount());
    if (pending->Count != 0) {
        mState = kStateXferReady;
        mXferReady = true;
    } else {
        mState = kStateEnabled;
    }
    return TWRC_SUCCESS;
}

uint16_t CDataSource::ResetPendingXfers(TW_IDENTITY*, TW_PENDINGXFERS* pending) {
    if (mState != kStateXferReady && mState != kStateTransferring)
        return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (mXferReady) {
        mXferReady = false;
        mState = kStateEnabled;
    }
    // The record is optional here, unlike in PendingEndXfers.
    if (pending != nullptr) pending->Count = 0;
    mImageInfoReady = false;
    return TWRC_SUCCESS;
}

// Suggests buffer sizes for ImageMemXfer. Before GetImageInfo has run there is no page to measure,
// so the fixed sizes set first are the answer.
uint16_t CDataSource::SetupMemXfer(TW_IDENTITY*, TW_SETUPMEMXFER* setup) {
    if (mState < kStateOpen || mState > kStateXferReady) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (setup == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    setup->MinBufSize = 32768;
    setup->MaxBufSize = 0xFFFFFFFFu;
    setup->Preferred = 2097152;
    if (mImageInfoReady && mBytesPerLine != 0) {
        const uint32_t length = mImageInfo.ImageLength > 0 ? static_cast<uint32_t>(mImageInfo.ImageLength) : 0;
        const double yResolution = kd::twain::fix32ToFloat(mImageInfo.YResolution);
        // A resolution of 0 gives a length of 0 inches instead of a division by zero.
        const double inches = yResolution > 0 ? length / yResolution : 0.0;
        // Pages over 14 inches are held to 4194304 bytes, others to 14680064. At 2550 bytes a line
        // and 300 dots per inch, 3300 lines (11 inches) fit whole in 8415000 bytes, while 6000
        // lines (20 inches) are cut to 1644, or 4192200 bytes.
        const uint32_t limit = (inches > 14.0 ? 4194304u : 14680064u) / mBytesPerLine;
        const uint64_t bytes = uint64_t(mBytesPerLine) * std::min(length, limit);
        const auto b = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
        // A page smaller than the fixed sizes lowers the minimum but not the maximum: 10000 bytes
        // give 10000, 2097152 and a preferred 10000.
        setup->MinBufSize = std::min<uint32_t>(32768, b);
        setup->MaxBufSize = std::max<uint32_t>(2097152, b);
        setup->Preferred = b;
    }
    return TWRC_SUCCESS;
}

uint16_t CDataSource::GetStatus(TW_IDENTITY*, TW_STATUS* status) {
    if (status == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    status->ConditionCode = static_cast<TW_UINT16>(mConditionCode);
    status->Reserved = 0;
    // Reading the code clears it, so a second request in a row answers TWCC_SUCCESS.
    mConditionCode = TWCC_SUCCESS;
    return TWRC_SUCCESS;
}

uint16_t CDataSource::GetXferGroup(TW_IDENTITY*, TW_UINT32* group) {
    if (mState < kStateOpen || mState > kStateXferReady) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (group == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    *group = DG_IMAGE;
    return TWRC_SUCCESS;
}

uint16_t CDataSource::GetDeviceEvent(TW_IDENTITY*, TW_DEVICEEVENT*) {
    // The triplet has a row in the table, but there are no events to hand out; PassThru answers in
    // the same way.
    return SetConditionCode(TWCC_BADPROTOCOL, TWRC_FAILURE);
}

uint16_t CDataSource::PassThru(TW_IDENTITY*, TW_PASSTHRU*) { return SetConditionCode(TWCC_BADPROTOCOL, TWRC_FAILURE); }

// ---------------------------------------------------------------------------------------
// Capabilities
// ---------------------------------------------------------------------------------------

namespace {
// The capability calls answer a condition code, not a return code. This turns it into the pair the
// host expects: TWRC_FAILURE, with the code kept for GetStatus.
uint16_t CapResult(CDataSource* source, uint16_t cc) {
    return cc == TWCC_SUCCESS ? TWRC_SUCCESS : source->SetConditionCode(static_cast<int16_t>(cc), TWRC_FAILURE);
}
}  // namespace

uint16_t CDataSource::GetCapability(TW_IDENTITY*, TW_CAPABILITY* capability) {
    // mCaps is made by OpenDS and released at close, so its absence means the call came out of
    // order. The four operations below test the same.
    if (!mCaps) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    return CapResult(this, mCaps->GetCapability(capability));
}
uint16_t CDataSource::GetCurrentCapability(TW_IDENTITY*, TW_CAPABILITY* capability) {
    if (!mCaps) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    return CapResult(this, mCaps->GetCurrentCapability(capability));
}
uint16_t CDataSource::GetDefaultCapability(TW_IDENTITY*, TW_CAPABILITY* capability) {
    if (!mCaps) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    return CapResult(this, mCaps->GetDefaultCapability(capability));
}
uint16_t CDataSource::ResetCapability(TW_IDENTITY*, TW_CAPABILITY* capability) {
    if (!mCaps) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    return CapResult(this, mCaps->ResetCapability(capability));
}
uint16_t CDataSource::SetCapability(TW_IDENTITY*, TW_CAPABILITY* capability) {
    if (!mCaps) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    return CapResult(this, mCaps->SetCapability(capability));
}

bool CDataSource::SetupCapabilities() {
    mCaps.reset(new (std::nothrow) CZQCapabilities());
    if (!mCaps) return false;
    // Hands over a function instead of a value, so the capabilities see the state at the time of
    // each request. It captures this, which is fine because this object owns mCaps.
    mCaps->SetStateFunction([this] { return mState; });
    mCaps->SetHostKindFunction([] { return CClientApp::Current() ? CClientApp::Current()->Kind() : 0; });
    return mCaps->SetupCapabilities();
}

bool CDataSource::SetupUserInterfaceParameters(QVariantMap* parameters) {
    if (!mCaps || parameters == nullptr) return false;
    mCaps->SetupUserInterfaceParameters(parameters);
    // The host's window, so that the settings window stays over it.
    if (mHostWindow != 0) parameters->insert(QStringLiteral("HostWindow"), QVariant::fromValue<qulonglong>(mHostWindow));
    return true;
}

// Like the save below, answers false without capabilities, so callers need no test of their own.
bool CDataSource::LoadCustomCapabilities() { return mCaps && mCaps->LoadCustomCapabilities(); }
bool CDataSource::SaveCustomCapabilities() { return mCaps && mCaps->SaveCustomCapabilities(); }
void CDataSource::SyncCapability(uint16_t capId) {
    if (mCaps) mCaps->SyncCapability(capId);
}

// ---------------------------------------------------------------------------------------
// Image layout, image information, transfers: the transfer code's
// ---------------------------------------------------------------------------------------

namespace {

// GetDefaultImageLayout keeps and restores values by index into this list, so both of its loops
// have to use the same order.
constexpr uint16_t kScanAreaIds[4] = {CCAP_KDIM_SCANAREA_X, CCAP_KDIM_SCANAREA_Y, CCAP_KDIM_SCANAREA_WIDTH,
                                      CCAP_KDIM_SCANAREA_HEIGHT};

}  // namespace

// The layout is the frame capability seen through a record: its handler does the unit
// conversion both ways, so the two views can never disagree.
uint16_t CDataSource::GetImageLayout(TW_IDENTITY*, TW_IMAGELAYOUT* layout) {
    if (layout == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    if (!mCaps || Pool() == nullptr) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    const CZQCapabilities::Handler handler = mCaps->GetCapHandler(ICAP_FRAMES);
    if (handler == nullptr) return SetConditionCode(TWCC_BUMMER, TWRC_FAILURE);
    // No container goes in: on MSG_GET the handler supplies one, and this function has to dispose
    // of it.
    TW_CAPABILITY request{ICAP_FRAMES, TWON_DONTCARE16, nullptr};
    uint16_t handled = 0;
    // Success alone is not enough: the handler also has to report that it handled the request and
    // leave a container, or the result is TWCC_LOWMEMORY.
    const uint16_t code = (mCaps.get()->*handler)(MSG_GET, &request, Pool()->GetCapability(ICAP_FRAMES), &handled);
    uint16_t result = TWRC_SUCCESS;
    if (code != TWCC_SUCCESS) {
        result = SetConditionCode(code, TWRC_FAILURE);
    } else if (handled == 0 || request.hContainer == nullptr) {
        result = SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
    } else {
        uint32_t words[4] = {};
        bool read = true;
        {
            // The inner block ends the reader's life before the handle is disposed of below.
            CCapContainer container(request.hContainer);
            for (int i = 0; i < 4; ++i)
                read = read && container.ReadU32(offsetof(TW_ONEVALUE, Item) + 4 * i, &words[i]);
        }
        if (!read) {
            result = SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
        } else {
            // The four words lie in the order left, top, right, bottom, each a TW_FIX32 packed
            // into 32 bits; SetImageLayout writes them in the same order.
            layout->Frame.Left = kd::twain::fix32FromWord(words[0]);
            layout->Frame.Top = kd::twain::fix32FromWord(words[1]);
            layout->Frame.Right = kd::twain::fix32FromWord(words[2]);
            layout->Frame.Bottom = kd::twain::fix32FromWord(words[3]);
            layout->DocumentNumber = 1;
            layout->PageNumber = 1;
            layout->FrameNumber = 1;
        }
    }
    // Reached on success and failure alike, so a container that came with an error is freed too.
    if (request.hContainer != nullptr) CCapContainer::Dispose(request.hContainer);
    return result;
}

// Finds the default by really resetting the scan area, reading the layout and putting the current
// values back. The pool therefore holds the defaults for a moment.
uint16_t CDataSource::GetDefaultImageLayout(TW_IDENTITY* origin, TW_IMAGELAYOUT* layout) {
    if (Pool() == nullptr) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    int32_t kept[4] = {};
    for (int i = 0; i < 4; ++i) {
        const CCapability* area = Pool()->GetCapability(kScanAreaIds[i]);
        if (area != nullptr) area->ReadValue(&kept[i], kCapCurrent);
    }
    const uint16_t result = ResetImageLayout(origin, layout);
    // Runs whatever the result was, so a failed read does not leave the area reset.
    for (int i = 0; i < 4; ++i) {
        CCapability* area = Pool()->GetCapability(kScanAreaIds[i]);
        if (area != nullptr) area->WriteValue(kept[i], kCapCurrent);
    }
    return result;
}

uint16_t CDataSource::ResetImageLayout(TW_IDENTITY* origin, TW_IMAGELAYOUT* layout) {
    if (Pool() == nullptr) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    // Resets only the four scan area values; the frame is worked out from the pool by the handler
    // when GetImageLayout asks for it.
    for (uint16_t id : kScanAreaIds) {
        CCapability* area = Pool()->GetCapability(id);
        if (area != nullptr) area->Reset();
    }
    return GetImageLayout(origin, layout);
}

// Packs the frame into a one-value container and passes it to the frame handler as an ordinary
// MSG_SET. The document, page and frame numbers in the record are ignored.
uint16_t CDataSource::SetImageLayout(TW_IDENTITY*, TW_IMAGELAYOUT* layout) {
    if (layout == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    if (!mCaps || Pool() == nullptr) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    const CZQCapabilities::Handler handler = mCaps->GetCapHandler(ICAP_FRAMES);
    if (handler == nullptr) return SetConditionCode(TWCC_BUMMER, TWRC_FAILURE);
    // 16 bytes for the four sides at 4 bytes each, after the container's header.
    TW_HANDLE handle = CCapContainer::Allocate(static_cast<uint32_t>(offsetof(TW_ONEVALUE, Item)) + 16);
    if (handle == nullptr) return SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
    {
        CCapContainer container(handle);
        container.WriteU16(offsetof(TW_ONEVALUE, ItemType), TWTY_FRAME);
        const TW_FIX32 sides[4] = {layout->Frame.Left, layout->Frame.Top, layout->Frame.Right, layout->Frame.Bottom};
        for (int i = 0; i < 4; ++i)
            container.WriteU32(offsetof(TW_ONEVALUE, Item) + 4 * i, kd::twain::fix32ToWord(sides[i]));
    }
    TW_CAPABILITY request{ICAP_FRAMES, TWON_ONEVALUE, handle};
    uint16_t handled = 0;
    const uint16_t code = (mCaps.get()->*handler)(MSG_SET, &request, Pool()->GetCapability(ICAP_FRAMES), &handled);
    // Disposed of before the code is looked at, so no way out below can leak it.
    CCapContainer::Dispose(handle);
    if (code != TWCC_SUCCESS) return SetConditionCode(code, TWRC_FAILURE);
    if (handled == 0) return SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
    return TWRC_SUCCESS;
}
