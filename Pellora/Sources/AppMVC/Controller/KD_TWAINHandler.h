// KD_TWAINHandler: the application's side of the TWAIN protocol. It owns the application's
// identity and the identity of the data source in use, a connection state code and three
// flags, and wraps every operation the application sends to the Data Source Manager.
//
// Every call goes through one entry function, DSM_Entry of the Data Source Manager unless
// another is given (tests pass a scripted manager). Operations return the manager's 16-bit
// return code sign-extended, or one of the wrapper's own negative codes below. The wrapper
// never checks its state before a call: the manager and the source answer for themselves.
// All calls are made on the main thread; the wrapper has no lock.
#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kd/Twain.h"

class KD_TWAINHandler {
public:
    // Connection state codes.
    enum State : std::uint32_t {
        kStateNothingOpen = 10,
        kStateManagerOpen = 30,
        kStateSourceOpen = 40,
        kStateEnabled = 50,
        kStateDisabled = 55,
        kStateTransferReady = 60,
        kStateTransferring = 70,
        kStateSourceClosed = 80,
    };
    // The wrapper's own codes.
    static constexpr int kErrManagerNotOpen = -1;    // opening the manager failed, or it is not open
    static constexpr int kErrNotOneValue = -50;      // the container is not a one-value container
    static constexpr int kErrItemMismatch = -51;     // item type or size differs from what the caller holds
    static constexpr int kErrNoMemory = -108;        // no memory for a container

    // The four strings are length-prefixed (TW_STR32 buffers): manufacturer, product family,
    // product name and version text.
    KD_TWAINHandler(const char* manufacturer, const char* productFamily, const char* productName,
                    const char* versionInfo, DSMENTRYPROC entry = nullptr);
    // Disables an enabled source, closes an open source, then closes an open manager.
    virtual ~KD_TWAINHandler();
    KD_TWAINHandler(const KD_TWAINHandler&) = delete;
    KD_TWAINHandler& operator=(const KD_TWAINHandler&) = delete;

    int openDSM();
    int closeDSM();
    int registerCallback(DSMENTRYPROC callback, TW_UINT32 refCon);
    int getFirst();
    int getNext();
    int openDS();
    int closeDS();
    int enableDS(TW_USERINTERFACE* ui);
    int enableDSUIOnly(TW_USERINTERFACE* ui);
    int disableDS(TW_USERINTERFACE* ui = nullptr);

    // MSG_SET with a one-value container of `itemType`. `value` points at `valueSize`
    // bytes: a 32-bit word for every non-string type (one- and two-byte values are held in
    // a 32-bit variable), the whole buffer (34, 66 or 256 bytes) for TW_STR32, TW_STR64 and
    // TW_STR255. A smaller variable is refused with kErrItemMismatch and nothing is sent.
    int setDSCapability(TW_UINT16 cap, TW_INT16 itemType, const void* value, std::size_t valueSize);
    template <class T>
    int setDSCapability(TW_UINT16 cap, TW_INT16 itemType, const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return setDSCapability(cap, itemType, &value, sizeof(T));
    }

    // Asks the source for a capability's value with `msg` (MSG_GETCURRENT for the device
    // controller). Only a one-value answer of `itemType` whose item fits `valueSize` bytes
    // is stored; any other container answers TWRC_INFONOTSUPPORTED (8), a different type
    // or a value that does not fit answers kErrItemMismatch. The container is always freed.
    int getDSCapability(TW_UINT16 msg, TW_UINT16 cap, TW_UINT16 itemType, void* value, std::size_t valueSize);
    template <class T>
    int getDSCapability(TW_UINT16 msg, TW_UINT16 cap, TW_UINT16 itemType, T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return getDSCapability(msg, cap, itemType, &value, sizeof(T));
    }

    // Extracts a one-value container's item into `value` (room for `valueSize` bytes) and
    // its type into `*itemType`. Strings, frames and four-byte items are copied at their
    // item size; one- and two-byte items as the container's 32-bit word when the variable
    // holds 32 bits, else as their own bytes. Never copies more than `valueSize` bytes and
    // never reads past the container: kErrItemMismatch then, with nothing stored. With
    // `freeContainer` the handle is freed and cleared in `capability`, whatever the result
    // (except kErrNotOneValue, which changes nothing).
    int getOneValue(TW_CAPABILITY& capability, TW_UINT16* itemType, void* value, std::size_t valueSize,
                    bool freeContainer);
    static std::uint32_t getItemSize(TW_UINT16 itemType);

    int passThru(TW_PASSTHRU* passThru);
    int getDeviceEvent(TW_DEVICEEVENT* event);
    int getDSStatus(TW_STATUS* status);
    int messageDS(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

    std::uint32_t getDSState() const { return state_; }
    void setDSState(std::uint32_t state) { state_ = state; }

    bool isManagerOpen() const { return managerOpen_; }
    bool isSourceOpen() const { return sourceOpen_; }
    bool isEnabled() const { return enabled_; }
    const TW_IDENTITY& appIdentity() const { return appIdentity_; }
    const TW_IDENTITY& sourceIdentity() const { return sourceIdentity_; }
    // A call into the manager or the source is under way (on any thread): the source may be
    // running the host's event loop inside it, so closing it from there must wait.
    bool isInsideCall() const { return callDepth_.load() > 0; }

private:
    int callManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    int callSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    bool ensureManagerOpen();
    int list(TW_UINT16 msg);
    int enable(TW_UINT16 msg, TW_USERINTERFACE* ui);

    std::uint32_t state_ = kStateNothingOpen;
    bool managerOpen_ = false;
    bool sourceOpen_ = false;
    bool enabled_ = false;
    TW_IDENTITY appIdentity_{};
    TW_IDENTITY sourceIdentity_{};
    DSMENTRYPROC entry_;
    std::atomic<int> callDepth_{0};
};
