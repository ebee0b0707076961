// Callbacks to the host: the handling common to the four messages, and the way a callback
// reaches the host (through the manager, or as a "DSM Notification" when the source lies
// in the host application's own frameworks folder).
#include <QDir>
#include <QFileInfo>

#include "Core/CDataSource.h"
#include "Foundation/Bundle.h"
#include "Foundation/NotificationCenter.h"
#include "Host/DataSourceNotifications.h"
#include "TWAIN/DataSourceManager.h"

// Finds the bundle holding this code by the address of this very function, then compares its
// parent folder with the main bundle's Frameworks folder. Both paths are canonical, so links do
// not spoil the comparison.
bool CDataSource::LiesInHostFrameworks() {
    kd::Bundle* own = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&CDataSource::LiesInHostFrameworks));
    const QString mainPath = kd::Bundle::main().bundlePath();
    if (own == nullptr || mainPath.isEmpty()) return false;
    const QString folder = QFileInfo(QFileInfo(own->bundlePath()).absolutePath()).canonicalFilePath();
    const QString frameworks =
        QFileInfo(QDir(mainPath).absoluteFilePath(QStringLiteral("Frameworks"))).canonicalFilePath();
    // canonicalFilePath gives an empty string for a path that does not exist; without the first
    // test two missing folders would compare equal.
    return !folder.isEmpty() && folder == frameworks;
}

// Settings are saved and the state is moved before the host is called, since the host may ask for
// image information or close the source from inside its callback.
uint16_t CDataSource::HandleNotification(int16_t message, const QVariant* param) {
    if (Pool() != nullptr) {
        if (mDialogShown) {
            if (message == MSG_XFERREADY || message == MSG_CLOSEDSOK) SaveCustomCapabilities();
            // A close request saves only when its parameter is true; one without a parameter
            // leaves the saved settings alone.
            if (message == MSG_CLOSEDSREQ && param != nullptr && param->toBool()) SaveCustomCapabilities();
        } else if (message == MSG_CLOSEDSOK) {
            SaveCustomCapabilities();
        }
    }
    if (message == MSG_XFERREADY) {
        mXferReady = true;
        mState = kStateXferReady;
        // A newly ready page needs its own GetImageInfo: until then ImageMemXfer answers
        // TWRC_CANCEL.
        mImageInfoReady = false;
    }
    TW_CALLBACK callback{};
    callback.CallBackProc = nullptr;
    callback.RefCon = 0;
    callback.Message = message;
    return InvokeCallback(&callback, param);
}

uint16_t CDataSource::HandleXferReadyNotification(const QVariant* object) {
    return HandleNotification(MSG_XFERREADY, object);
}
uint16_t CDataSource::HandleCloseRequestNotification(const QVariant* object) {
    return HandleNotification(MSG_CLOSEDSREQ, object);
}
uint16_t CDataSource::HandleCloseDsOkayNotification(const QVariant* object) {
    return HandleNotification(MSG_CLOSEDSOK, object);
}
uint16_t CDataSource::HandleDeviceEventNotification(const QVariant* object) {
    return HandleNotification(MSG_DEVICEEVENT, object);
}

// Tries an installed route first, then the notification, then the manager's entry point. The
// second parameter is not used.
uint16_t CDataSource::InvokeCallback(TW_CALLBACK* callback, const QVariant*) {
    // Copied: a host may close the source from inside its callback.
    TW_IDENTITY identity = mIdentity;
    if (const CallbackRoute& route = CurrentCallbackRoute(); route) return route(&identity, callback);
    if (LiesInHostFrameworks()) {
        QVariantMap userInfo;
        userInfo.insert(QStringLiteral("ORIGIN"), QVariant::fromValue<qulonglong>(reinterpret_cast<quintptr>(&mIdentity)));
        userInfo.insert(QStringLiteral("DG"), QVariant::fromValue<qulonglong>(DG_CONTROL));
        userInfo.insert(QStringLiteral("DAT"), QVariant::fromValue<ushort>(DAT_CALLBACK));
        userInfo.insert(QStringLiteral("MSG"), QVariant::fromValue<ushort>(MSG_INVOKE_CALLBACK));
        // The address of HandleNotification's local record, so it is good only until that call
        // returns.
        userInfo.insert(QStringLiteral("DATA"), QVariant::fromValue<qulonglong>(reinterpret_cast<quintptr>(callback)));
        kd::NotificationCenter::defaultCenter().post(kdds::kDSMNotification, nullptr, userInfo);
        // The answer to the post is not looked at, so this route reports success whatever the
        // receiver did.
        return TWRC_SUCCESS;
    }
    return DSM_Entry(&identity, nullptr, DG_CONTROL, DAT_CALLBACK, MSG_INVOKE_CALLBACK, callback);
}
