// The generic TWAIN data source: the one object that lives from the first DS_Entry of a
// connection to MSG_CLOSEDS, its states, the table that routes each triplet to a member
// operation, and the control operations that move between the states. The scanner's own
// data source (CKestZQDS) derives from it.
//
// States: 0 closed, 1 open, 2 enabled, 4 transfer ready, 5 transferring (TWAIN states 3 to
// 7; there is no state 3). Operations return TWAIN return codes and leave the condition
// code in the object for a following DAT_STATUS.
//
// Everything runs on the host's thread that calls DS_Entry. A callback to the host may
// re-enter DS_Entry, and a host may even close the source from inside one: the object is
// then only retired, and deleted when the outermost DS_Entry returns.
#pragma once

#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Capability/CZQCapabilities.h"
#include "Core/CDataSourceNotificationHandler.h"
#include "Host/IZQUIController.h"
#include "Lock/CExclusiveLock.h"
#include "kd/Twain.h"

class CDataSource;

// One row of the triplet table: the member operation behind a thunk that gives it its
// TWAIN record type.
using TripletHandler = uint16_t (*)(CDataSource* source, TW_IDENTITY* origin, TW_MEMREF data);

struct STripletHandler {
    uint32_t dg;
    uint16_t dat;
    uint16_t msg;
    TripletHandler handler;
};

class CDataSource {
public:
    enum : int32_t { kStateClosed = 0, kStateOpen = 1, kStateEnabled = 2, kStateXferReady = 4, kStateTransferring = 5 };

    static const STripletHandler sTripletHandlers[];
    static const uint32_t TRIPLETHANDLER_COUNT;

    // The data source of the connection, created on first use (null when out of memory).
    static CDataSource* CurrentDataSource();
    // The object, when one exists, without creating it.
    static CDataSource* ExistingDataSource() { return sDataSource; }

    // How callbacks reach the host; tests replace the route (null restores the manager).
    using CallbackRoute = std::function<uint16_t(TW_IDENTITY* source, TW_CALLBACK* callback)>;
    static void SetCallbackRoute(CallbackRoute route);
    static const CallbackRoute& CurrentCallbackRoute();
    // Whether this module's bundle lies in the host application's own frameworks folder.
    static bool LiesInHostFrameworks();

    CDataSource();
    virtual ~CDataSource();
    CDataSource(const CDataSource&) = delete;
    CDataSource& operator=(const CDataSource&) = delete;

    virtual TripletHandler GetTripletHandler(uint32_t dg, uint16_t dat, uint16_t msg) const;
    virtual int16_t GetConditionCode() const { return mConditionCode; }
    // Stores cc and returns rc.
    virtual uint16_t SetConditionCode(int16_t cc, uint16_t rc);

    // Triplet operations.
    virtual uint16_t GetIdentity(TW_IDENTITY* origin, TW_IDENTITY* identity);
    virtual uint16_t OpenDS(TW_IDENTITY* origin, TW_IDENTITY* identity);
    virtual uint16_t CloseDS(TW_IDENTITY* origin, TW_IDENTITY* identity);
    virtual uint16_t EnableDS(TW_IDENTITY* origin, TW_USERINTERFACE* ui);
    virtual uint16_t EnableDSUIOnly(TW_IDENTITY* origin, TW_USERINTERFACE* ui);
    virtual uint16_t DisableDS(TW_IDENTITY* origin, TW_USERINTERFACE* ui);
    virtual uint16_t PendingEndXfers(TW_IDENTITY* origin, TW_PENDINGXFERS* pending);
    virtual uint16_t GetPendingXfers(TW_IDENTITY* origin, TW_PENDINGXFERS* pending);
    virtual uint16_t ResetPendingXfers(TW_IDENTITY* origin, TW_PENDINGXFERS* pending);
    virtual uint16_t SetupMemXfer(TW_IDENTITY* origin, TW_SETUPMEMXFER* setup);
    virtual uint16_t GetStatus(TW_IDENTITY* origin, TW_STATUS* status);
    virtual uint16_t GetXferGroup(TW_IDENTITY* origin, TW_UINT32* group);
    virtual uint16_t GetDeviceEvent(TW_IDENTITY* origin, TW_DEVICEEVENT* event);
    virtual uint16_t PassThru(TW_IDENTITY* origin, TW_PASSTHRU* passThru);
    virtual uint16_t GetCapability(TW_IDENTITY* origin, TW_CAPABILITY* capability);
    virtual uint16_t GetCurrentCapability(TW_IDENTITY* origin, TW_CAPABILITY* capability);
    virtual uint16_t GetDefaultCapability(TW_IDENTITY* origin, TW_CAPABILITY* capability);
    virtual uint16_t ResetCapability(TW_IDENTITY* origin, TW_CAPABILITY* capability);
    virtual uint16_t SetCapability(TW_IDENTITY* origin, TW_CAPABILITY* capability);
    // Image layout is not offered (TWCC_BADPROTOCOL). Image information and the three
    // transfers are in CDataSource+Transfers.cpp: memory strips, a device-independent bitmap
    // in a handle for the native transfer, and TIFF, BMP or JPEG files.
    virtual uint16_t GetImageLayout(TW_IDENTITY* origin, TW_IMAGELAYOUT* layout);
    virtual uint16_t GetDefaultImageLayout(TW_IDENTITY* origin, TW_IMAGELAYOUT* layout);
    virtual uint16_t ResetImageLayout(TW_IDENTITY* origin, TW_IMAGELAYOUT* layout);
    virtual uint16_t SetImageLayout(TW_IDENTITY* origin, TW_IMAGELAYOUT* layout);
    virtual uint16_t GetImageInfo(TW_IDENTITY* origin, TW_IMAGEINFO* info);
    virtual uint16_t ImageMemXfer(TW_IDENTITY* origin, TW_IMAGEMEMXFER* xfer);
    virtual uint16_t ImageNativeXfer(TW_IDENTITY* origin, TW_HANDLE* picture);
    // The request names the file: FileName a length-prefixed path (a relative one lies in the
    // process's current folder); VRefNum and parID are not used.
    virtual uint16_t ImageFileXfer(TW_IDENTITY* origin, TW_SETUPFILEXFER2* request);

    // Set-up steps of OPENDS and ENABLEDS.
    virtual bool SetupCapabilities();
    virtual bool SetupUserInterfaceParameters(QVariantMap* parameters);
    virtual bool LoadCustomCapabilities();
    virtual bool SaveCustomCapabilities();
    virtual void SyncCapability(uint16_t capId);
    virtual int32_t GetPendingDocumentCount();

    // Callbacks to the host and the notification bridge.
    virtual uint16_t InvokeCallback(TW_CALLBACK* callback, const QVariant* param);
    virtual uint16_t HandleNotification(int16_t message, const QVariant* param);
    uint16_t HandleXferReadyNotification(const QVariant* object);
    uint16_t HandleCloseRequestNotification(const QVariant* object);
    uint16_t HandleCloseDsOkayNotification(const QVariant* object);
    uint16_t HandleDeviceEventNotification(const QVariant* object);

    // The scanner: found and connected at OPENDS, released at CLOSEDS. Return 1 on success.
    virtual int32_t SetupScanner() = 0;
    // The condition code of an open that SetupScanner refused: no source, unless the
    // scanner was there and failed its check with a fault that has a name.
    virtual uint16_t SetupScannerFailure() const { return TWCC_NODS; }
    virtual int32_t TerminateScanner() = 0;
    virtual void RecoverScan() {}
    // The scan steps the transfers call: prepare the next page, read lines of it, end it.
    // Without a scanner they fail with "bad protocol".
    virtual uint16_t PrepareScan() { return SetConditionCode(TWCC_BADPROTOCOL, TWRC_FAILURE); }
    virtual uint16_t ReadImage(uint8_t* data, uint32_t bytesPerLine, uint32_t* lines);
    virtual uint16_t FinishScan() { return TWRC_SUCCESS; }
    // Pulls the whole page (at most maxLines kept; 0 keeps all) through the memory transfer
    // into pixels[ImageLength or maxLines rows × bytes per line].
    uint16_t TransferWholeImage(TW_IDENTITY* origin, std::vector<uint8_t>* pixels, uint32_t maxLines);
    const TW_IMAGEINFO& ImageInfo() const { return mImageInfo; }
    uint32_t BytesPerLine() const { return mBytesPerLine; }

    // State, for the capability code, the window and tests.
    int32_t State() const { return mState; }
    const TW_IDENTITY& Identity() const { return mIdentity; }
    bool IsTransferReady() const { return mXferReady; }
    bool IsDialogShown() const { return mDialogShown; }
    bool IsSaveAtClose() const { return mSaveAtClose; }
    int32_t TransferCount() const { return mTransferCount; }
    CZQCapabilities* Capabilities() const { return mCaps.get(); }
    CCapPool* Pool() const { return mCaps ? mCaps->Pool() : nullptr; }
    IZQUIController* UserInterface() const { return mUI.get(); }
    bool HoldsScannerLock() const { return mLock != nullptr; }
    ComKestoElectronicsT20DataSourceNotificationHandler* NotificationHandler() const {
        return mNotificationHandler.get();
    }

    // Retired objects (closed from inside a callback) are deleted here when the outermost
    // entry returns.
    static void DeleteRetiredDataSources();
    // Nesting depth of the calls into the data source that may reach the host: DS_Entry,
    // notifications and timer ticks. A source closed inside them lives until the outermost
    // one returns.
    static int EntryDepth();
    static void EnterEntry();
    static void LeaveEntry();
    struct SEntryGuard {
        SEntryGuard() { EnterEntry(); }
        ~SEntryGuard() { LeaveEntry(); }
        SEntryGuard(const SEntryGuard&) = delete;
        SEntryGuard& operator=(const SEntryGuard&) = delete;
    };
    // Data-source objects alive, retired ones included.
    static int LiveCount();

protected:
    // The close steps (CLOSEDS in states 1 and 2, and in 4 and 5 after the transfer is
    // dropped): settings window, pool, scanner, handlers, lock.
    virtual void ReleaseOpenResources();
    // Makes the settings window when it does not exist; false when its class is missing or
    // it cannot be made.
    bool CreateUserInterfaceObject();
    void ReleaseUserInterface();
    void RegisterStandardNotifications();
    void RemoveNotificationHandlers();
    // Posts a notification to this data source and answers the code its handler stored.
    uint16_t PostAndWaitForCode(const QString& name, QVariant* object);
    // Takes the object out of the static (the next DS_Entry makes a new one) and deletes it
    // now or, inside a running DS_Entry, when that returns.
    void Retire();

    int32_t mState = kStateClosed;
    int16_t mConditionCode = TWCC_SUCCESS;
    TW_IDENTITY mIdentity{};
    bool mXferReady = false;
    std::unique_ptr<CZQCapabilities> mCaps;
    SExclusiveLock* mLock = nullptr;
    bool mDialogShown = false;
    // The window the host enabled the source from (its hParent, an X window id), or 0.
    uintptr_t mHostWindow = 0;
    bool mImageInfoReady = false;
    bool mSaveAtClose = false;
    TW_IMAGEINFO mImageInfo{};
    uint32_t mBytesPerLine = 0;
    uint32_t mLinesTransferred = 0;
    int32_t mTransferCount = 0;
    std::unique_ptr<IZQUIController> mUI;
    // The window was prepared with its parameters (a window made only for the scan panel
    // and the progress window is not).
    bool mUISetUp = false;
    std::unique_ptr<ComKestoElectronicsT20DataSourceNotificationHandler> mNotificationHandler;

    static CDataSource* sDataSource;
};
