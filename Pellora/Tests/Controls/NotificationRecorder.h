// Records the notifications of a set of names in the order they were posted, with the value
// each object carried (see KdControlsNotifications.h).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "KdControlsNotifications.h"

class NotificationRecorder {
public:
    struct Entry {
        QString name;
        QVariant value;      // for value notifications
        void* object = nullptr;
    };

    explicit NotificationRecorder(const QStringList& names) {
        for (const QString& name : names) {
            kd::NotificationCenter::defaultCenter().addObserver(this, name, [this](kd::Notification& n) {
                Entry e;
                e.name = n.name;
                e.object = n.object;
                if (n.object && n.name != QLatin1String(kTBRightClickedNotification)) e.value = kdNotificationValue(n);
                entries.append(e);
            });
        }
    }
    ~NotificationRecorder() { kd::NotificationCenter::defaultCenter().removeObserver(this); }

    QStringList names() const {
        QStringList list;
        for (const Entry& e : entries) list.append(e.name);
        return list;
    }
    void clear() { entries.clear(); }

    QList<Entry> entries;
};
