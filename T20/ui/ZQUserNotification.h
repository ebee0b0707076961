// The exchange reminder of a host without windows of its own: a desktop notification
// (org.freedesktop.Notifications on the session bus) that stays until the user answers.
// Desktop notifications have no check box, so the reminder offers two actions: the alert's
// default button, and a second one titled with the check box, which stands for the default
// button pressed with the box ticked.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Shows the notification and waits for the answer. true: the user chose the check box's
// action; false: the default button, or the notification was closed; none: no notification
// service answered (no session bus, no server, or the server refused it).
std::optional<bool> ZQRunUserNotification(const QString& header, const QString& buttonTitle,
                                          const QString& checkBoxTitle);

// Receives the notification service's answers for one notification.
class ZQUserNotificationAnswer : public QObject {
    Q_OBJECT
public:
    explicit ZQUserNotificationAnswer(QObject* parent = nullptr) : QObject(parent) {}
    uint id = 0;
    bool idKnown = false;
    bool answered = false;
    QString action;
signals:
    void done();
public slots:
    void actionInvoked(uint notificationId, const QString& actionKey);
    void notificationClosed(uint notificationId, uint reason);
};
