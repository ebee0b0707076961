// Names of the notifications the toolkit's controls post on kd::NotificationCenter, and how
// their objects travel. A notification's object is a pointer that is valid only during the
// (synchronous) post:
//  - a value (a row, a string, a flag) travels as `const QVariant*`; read it with
//    kdNotificationValue(notification);
//  - "kTBRightClickedNotification" carries the `QMouseEvent*` of the click;
//  - a null object means "none" (no row, an empty string).
#pragma once

#include <QVariant>

#include "Foundation/NotificationCenter.h"

// Posted with YES before a themed alert runs and with NO after it was closed.
inline constexpr const char* kKdAlertRunModalNotification = "kKdAlertRunModalNotification";

// The job table (KdTableView). None of them names a sender: every observer hears every table.
inline constexpr const char* kTBSelectedNotification = "kTBSelectedNotification";            // int row
inline constexpr const char* kTBRightClickedNotification = "kTBRightClickedNotification";    // QMouseEvent*
inline constexpr const char* kTBConfirmCancelNotification = "kTBConfirmCancelNotification";  // int row
inline constexpr const char* kTBUpdateFocusNotification = "kTBUpdateFocusNotification";      // none
inline constexpr const char* kTBDelKeyDownNotification = "kTBDelKeyDownNotification";        // none
inline constexpr const char* kTBViewUpdateNotification = "kTBViewUpdateNotification";        // none

// The in-place job-name field ended: QString typed, or a null object when it was empty.
inline constexpr const char* kShortLifeTextDidEndEditing = "kShortLifeTextDidEndEditing";

// The theme engine's change notification, which the themed text controls follow.
inline constexpr const char* kKdSystemColorsDidChangeNotification = "NSSystemColorsDidChangeNotification";

// The value a notification's object points at; invalid for a null object.
inline QVariant kdNotificationValue(const kd::Notification& notification) {
    return notification.object ? *static_cast<const QVariant*>(notification.object) : QVariant();
}

// Posts `name` with `value` as its object (invalid value: null object).
inline void kdPostValue(const char* name, const QVariant& value) {
    QVariant copy = value;
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), value.isValid() ? &copy : nullptr);
}
