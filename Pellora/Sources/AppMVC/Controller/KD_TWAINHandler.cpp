/*
 * Sends TWAIN operations through two funnels: callManager addresses the Data Source Manager,
 * callSource the source held in sourceIdentity_. The usual order is to open the manager, list
 * sources until the wanted one is stored, open it, exchange capabilities, enable it, and later
 * undo these steps in reverse. The flags and state_ record how far this has gone; the destructor
 * relies on the flags to know what is left to close. Capability values cross in memory handles,
 * which this code allocates for a set and frees after both a set and a get.
 */
#include "KD_TWAINHandler.h"

#include <cstring>

#include "TWAIN/DataSourceManager.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainUtil.h"

namespace {

constexpr std::size_t kItemOffset = offsetof(TW_ONEVALUE, Item);

// Passing through the signed type turns 0xFFFF into -1 instead of 65535.
int widen(TW_UINT16 rc) { return static_cast<int>(static_cast<TW_INT16>(rc)); }

// A string item starts where the 32-bit Item word does but is longer than it, so its container
// must be larger than TW_ONEVALUE.
std::size_t containerSize(TW_UINT16 itemType) {
    switch (itemType) {
    case TWTY_STR32: return kItemOffset + sizeof(TW_STR32);
    case TWTY_STR64: return kItemOffset + sizeof(TW_STR64);
    case TWTY_STR255: return kItemOffset + sizeof(TW_STR255);
    default: return sizeof(TW_ONEVALUE);
    }
}

// Bytes that travel for an item of this type when a value is set.
std::size_t setItemBytes(TW_UINT16 itemType) { return containerSize(itemType) - kItemOffset; }

}  // namespace

KD_TWAINHandler::KD_TWAINHandler(const char* manufacturer, const char* productFamily, const char* productName,
                                 const char* versionInfo, DSMENTRYPROC entry)
    : entry_(entry ? entry : &DSM_Entry) {
    appIdentity_.Id = 1;
    appIdentity_.Version.MajorNum = 1;
    appIdentity_.Version.MinorNum = 0;
    appIdentity_.Version.Language = TWLG_USA;
    appIdentity_.Version.Country = TWCY_USA;
    kd::twain::pstrcopy(appIdentity_.Version.Info, sizeof(TW_STR32), versionInfo);
    appIdentity_.ProtocolMajor = TWON_PROTOCOLMAJOR;
    appIdentity_.ProtocolMinor = TWON_PROTOCOLMINOR;
    appIdentity_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    kd::twain::pstrcopy(appIdentity_.Manufacturer, sizeof(TW_STR32), manufacturer);
    kd::twain::pstrcopy(appIdentity_.ProductFamily, sizeof(TW_STR32), productFamily);
    kd::twain::pstrcopy(appIdentity_.ProductName, sizeof(TW_STR32), productName);
}

// Goes from the innermost state outwards. A refused disable does not stop the closing that
// follows.
KD_TWAINHandler::~KD_TWAINHandler() {
    if (enabled_) {
        TW_USERINTERFACE ui{};
        disableDS(&ui);
    }
    if (sourceOpen_) closeDS();
    if (managerOpen_) closeDSM();
}

namespace {
// Counts calls by scope, so nested calls, such as one made from a callback, keep the depth above
// zero until the outermost returns.
struct CallDepth {
    explicit CallDepth(std::atomic<int>& depth) : depth_(depth) { ++depth_; }
    ~CallDepth() { --depth_; }
    std::atomic<int>& depth_;
};
}  // namespace

// The null destination marks the operation as meant for the manager and not for a source.
int KD_TWAINHandler::callManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    CallDepth inside(callDepth_);
    return widen(entry_(&appIdentity_, nullptr, dg, dat, msg, data));
}

int KD_TWAINHandler::callSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    CallDepth inside(callDepth_);
    return widen(entry_(&appIdentity_, &sourceIdentity_, dg, dat, msg, data));
}

// Opens the manager on first use. Since openDSM sets managerOpen_ before it knows the answer, only
// the operation that triggered a failed open gets kErrManagerNotOpen from here; later ones are
// sent on and return the manager's own code.
bool KD_TWAINHandler::ensureManagerOpen() { return managerOpen_ || openDSM() == TWRC_SUCCESS; }

int KD_TWAINHandler::openDSM() {
    // Marked open before the call, so a failed open is not retried by later operations.
    managerOpen_ = true;
    state_ = kStateManagerOpen;
    return callManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr);
}

// The manager's answer is dropped and all flags are cleared, so the wrapper counts as closed even
// if the manager refused.
int KD_TWAINHandler::closeDSM() {
    if (!managerOpen_) return kErrManagerNotOpen;
    callManager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr);
    state_ = kStateNothingOpen;
    managerOpen_ = sourceOpen_ = enabled_ = false;
    return TWRC_SUCCESS;
}

int KD_TWAINHandler::registerCallback(DSMENTRYPROC callback, TW_UINT32 refCon) {
    if (!ensureManagerOpen()) return kErrManagerNotOpen;
    TW_CALLBACK record{};
    record.CallBackProc = reinterpret_cast<TW_MEMREF>(callback);
    record.RefCon = refCon;
    record.Message = 0;
    return callManager(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &record);
}

int KD_TWAINHandler::list(TW_UINT16 msg) {
    if (!ensureManagerOpen()) return kErrManagerNotOpen;
    TW_IDENTITY listed{};
    const int rc = callManager(DG_CONTROL, DAT_IDENTITY, msg, &listed);
    // The manager fills a local record first, so reaching the end of the list or failing leaves
    // the previously found source selected for openDS.
    if (rc == TWRC_SUCCESS) sourceIdentity_ = listed;
    return rc;
}

int KD_TWAINHandler::getFirst() { return list(MSG_GETFIRST); }

int KD_TWAINHandler::getNext() { return list(MSG_GETNEXT); }

// Opens the identity last stored by list(). The member itself is passed, so whatever the manager
// writes into it is used by later callSource calls.
int KD_TWAINHandler::openDS() {
    if (!ensureManagerOpen()) return kErrManagerNotOpen;
    const int rc = callManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity_);
    if (rc == TWRC_SUCCESS) {
        sourceOpen_ = true;
        state_ = kStateSourceOpen;
    }
    return rc;
}

// State and flags are reset whatever the manager answers, unlike disableDS, which keeps enabled_
// set until the source reports success.
int KD_TWAINHandler::closeDS() {
    const int rc = callManager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity_);
    state_ = kStateSourceClosed;
    sourceOpen_ = enabled_ = false;
    return rc;
}

int KD_TWAINHandler::enable(TW_UINT16 msg, TW_USERINTERFACE* ui) {
    const int rc = callSource(DG_CONTROL, DAT_USERINTERFACE, msg, ui);
    if (rc == TWRC_SUCCESS) {
        enabled_ = true;
        state_ = kStateEnabled;
    }
    return rc;
}

int KD_TWAINHandler::enableDS(TW_USERINTERFACE* ui) { return enable(MSG_ENABLEDS, ui); }

int KD_TWAINHandler::enableDSUIOnly(TW_USERINTERFACE* ui) { return enable(MSG_ENABLEDSUIONLY, ui); }

int KD_TWAINHandler::disableDS(TW_USERINTERFACE* ui) {
    const int rc = callSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, ui);
    if (rc == TWRC_SUCCESS) {
        enabled_ = false;
        state_ = kStateDisabled;
    }
    return rc;
}

int KD_TWAINHandler::setDSCapability(TW_UINT16 cap, TW_INT16 itemType, const void* value, std::size_t valueSize) {
    const TW_UINT16 type = static_cast<TW_UINT16>(itemType);
    const std::size_t bytes = setItemBytes(type);
    // Checked before allocating, so a short variable is never read past its end. A TW_STR32 item
    // needs 34 bytes.
    if (!value || valueSize < bytes) return kErrItemMismatch;
    TW_HANDLE container = KdNewHandleClear(containerSize(type));
    if (!container) return kErrNoMemory;
    char* block = KdHLock(container);
    // The item type is the first field of TW_ONEVALUE, so it goes at offset 0.
    std::memcpy(block, &type, sizeof(type));
    std::memcpy(block + kItemOffset, value, bytes);
    KdHUnlock(container);

    TW_CAPABILITY capability{};
    capability.Cap = cap;
    capability.ConType = TWON_ONEVALUE;
    capability.hContainer = container;
    const int rc = callSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    // The application owns the container of a set, so it is freed here whether or not the source
    // accepted the value.
    KdDisposeHandle(container);
    return rc;
}

int KD_TWAINHandler::getDSCapability(TW_UINT16 msg, TW_UINT16 cap, TW_UINT16 itemType, void* value,
                                     std::size_t valueSize) {
    TW_CAPABILITY capability{};
    capability.Cap = cap;
    capability.ConType = TWON_DONTCARE16;
    capability.hContainer = nullptr;
    const int rc = callSource(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
    if (rc != TWRC_SUCCESS) {
        // A source that fails may still have left a container behind.
        if (capability.hContainer) KdDisposeHandle(capability.hContainer);
        return rc;
    }
    if (capability.ConType != TWON_ONEVALUE) {
        if (capability.hContainer) KdDisposeHandle(capability.hContainer);
        return TWRC_INFONOTSUPPORTED;
    }
    // Look at the answered type first, so a value of another type is never stored.
    TW_UINT16 answered = 0;
    // A handle too small for a type leaves answered at 0; getOneValue still checks the full
    // container size.
    if (capability.hContainer && KdGetHandleSize(capability.hContainer) >= sizeof(TW_UINT16))
        std::memcpy(&answered, *capability.hContainer, sizeof(answered));
    if (!capability.hContainer || answered != itemType) {
        if (capability.hContainer) KdDisposeHandle(capability.hContainer);
        return kErrItemMismatch;
    }
    TW_UINT16 type = 0;
    // Passing true hands the container over to getOneValue, which frees it on its success and
    // mismatch paths, so it must not be freed again here.
    return getOneValue(capability, &type, value, valueSize, true);
}

int KD_TWAINHandler::getOneValue(TW_CAPABILITY& capability, TW_UINT16* itemType, void* value, std::size_t valueSize,
                                 bool freeContainer) {
    if (capability.ConType != TWON_ONEVALUE) return kErrNotOneValue;
    auto release = [&] {
        if (freeContainer) {
            if (capability.hContainer) KdDisposeHandle(capability.hContainer);
            capability.hContainer = nullptr;
        }
    };
    const std::size_t available = capability.hContainer ? KdGetHandleSize(capability.hContainer) : 0;
    // Even a one-byte item must come in a full TW_ONEVALUE, because the code below may read the
    // whole 32-bit word.
    if (available < sizeof(TW_ONEVALUE)) {
        release();
        return kErrItemMismatch;
    }
    // Points into the container, so the copy has to happen before release().
    const char* block = *capability.hContainer;
    TW_UINT16 type = 0;
    std::memcpy(&type, block, sizeof(type));
    if (itemType) *itemType = type;

    // A 34-byte TW_STR32 copies 34 bytes. A two-byte item copies 4 bytes into a 4-byte variable
    // but 2 into a 2-byte one. Size 0 is treated as a 32-bit word.
    const std::uint32_t size = getItemSize(type);
    std::size_t bytes;
    if (size > 2)
        bytes = size;
    else if (valueSize >= sizeof(TW_UINT32) || size == 0)
        bytes = sizeof(TW_UINT32);  // the whole item word; the caller reads the low bits it needs
    else
        bytes = size;               // a one- or two-byte variable gets its own bytes (little-endian)
    if (!value || bytes > valueSize || kItemOffset + bytes > available) {
        release();
        return kErrItemMismatch;
    }
    std::memcpy(value, block + kItemOffset, bytes);
    release();
    return TWRC_SUCCESS;
}

std::uint32_t KD_TWAINHandler::getItemSize(TW_UINT16 itemType) { return kd::twain::itemSize(itemType); }

int KD_TWAINHandler::passThru(TW_PASSTHRU* record) {
    return callSource(DG_CONTROL, DAT_PASSTHRU, MSG_PASSTHRU, record);
}

int KD_TWAINHandler::getDeviceEvent(TW_DEVICEEVENT* event) {
    return callSource(DG_CONTROL, DAT_DEVICEEVENT, MSG_GET, event);
}

int KD_TWAINHandler::getDSStatus(TW_STATUS* status) { return callSource(DG_CONTROL, DAT_STATUS, MSG_GET, status); }

// Sends any operation to the source without touching the flags or state_: a MSG_DISABLEDS sent
// this way would leave enabled_ set.
int KD_TWAINHandler::messageDS(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return callSource(dg, dat, msg, data);
}
