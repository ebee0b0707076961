// Notifications the data source hears in the host process (default notification center).
//
// The object of each notification, when there is one, points to a QVariant:
//   XferReadyNotification      a QVariantMap with kScanModeParamKey (the UI scan mode: 0
//                              scan, 1 preview, 2 scan with preview, 3 scan complete, 4
//                              continue scan) and, for 3 and 4, kPendingImageCountKey (1, or
//                              2 with duplex); null for an ordinary scan
//   CloseRequestNotification   a bool: true to save the settings
//   CloseDSOkayNotification, DeviceEventNotification, DestroyImageRequestNotification: null
// A poster that wants the callback's return code puts an empty QVariantMap under "Result"
// in the user information and reads "Code" from it in what post() returns.
#pragma once

#include <QString>

namespace kdds {

inline const QString kXferReadyNotification = QStringLiteral("XferReadyNotification");
inline const QString kCloseRequestNotification = QStringLiteral("CloseRequestNotification");
inline const QString kCloseDSOkayNotification = QStringLiteral("CloseDSOkayNotification");
inline const QString kDeviceEventNotification = QStringLiteral("DeviceEventNotification");
inline const QString kDestroyImageRequestNotification = QStringLiteral("DestroyImageRequestNotification");
inline const QString kApplicationWillTerminateNotification =
    QStringLiteral("NSApplicationWillTerminateNotification");
// Posted instead of a TWAIN callback when the data source lies in the host's own
// frameworks folder.
inline const QString kDSMNotification = QStringLiteral("DSM Notification");

inline const QString kResultKey = QStringLiteral("Result");
inline const QString kCodeKey = QStringLiteral("Code");
inline const QString kScanModeParamKey = QStringLiteral("scanModeParam.xferReady.zqds");
inline const QString kPendingImageCountKey = QStringLiteral("pendingImageCount.xferReady.zqds");

}  // namespace kdds
