/*
 * Puts a question to the user through the desktop's notification service and blocks until it is
 * answered. ZQRunUserNotification subscribes to the service's signals, sends the call, then waits
 * on one event loop, first for the reply that carries the notification id and then, if needed, for
 * the answer. The two slots and the function share a ZQUserNotificationAnswer on the stack.
 */
#include "ui/ZQUserNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
const QString kCheckBoxAction = QStringLiteral("do-not-show-again");
// A caution: normal urgency, and no expiry, so the answer is the user's.
constexpr uchar kUrgencyNormal = 1;
constexpr int kNeverExpires = 0;

}  // namespace

void ZQUserNotificationAnswer::actionInvoked(uint notificationId, const QString& actionKey) {
    // Answers may arrive before the id is known; they are kept and matched then.
    if (answered || (idKnown && notificationId != id)) return;
    // Until the reply gives the id, the first signal is taken whatever its id, which is stored for
    // the comparison with the reply.
    if (!idKnown) id = notificationId;
    action = actionKey;
    answered = true;
    emit done();
}

void ZQUserNotificationAnswer::notificationClosed(uint notificationId, uint) {
    // When a close follows an action for the same notification, answered is already set and the
    // close changes nothing.
    if (answered || (idKnown && notificationId != id)) return;
    if (!idKnown) id = notificationId;
    answered = true;
    emit done();
}

std::optional<bool> ZQRunUserNotification(const QString& header, const QString& buttonTitle,
                                          const QString& checkBoxTitle) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    ZQUserNotificationAnswer answer;
    // Subscribing before the call goes out means that an answer arriving ahead of the reply is not
    // missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), &answer,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), &answer,
                SLOT(notificationClosed(uint, uint)));
    auto disconnect = [&] {
        bus.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), &answer,
                       SLOT(actionInvoked(uint, QString)));
        bus.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), &answer,
                       SLOT(notificationClosed(uint, uint)));
    };

    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    // The urgency hint travels as a D-Bus byte, hence the uchar constant; an int would be sent as
    // a different type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyNormal));
    // The action list alternates key and title; the key is what comes back in actionInvoked.
    notify << QStringLiteral("T20") << uint(0) << QStringLiteral("dialog-warning") << header << QString()
           << QStringList{kDefaultAction, buttonTitle, kCheckBoxAction, checkBoxTitle} << hints << kNeverExpires;
    QDBusPendingCallWatcher watcher(bus.asyncCall(notify));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!watcher.isFinished()) loop.exec();
    const QDBusPendingReply<uint> reply = watcher;
    if (reply.isError()) {
        disconnect();
        return std::nullopt;
    }
    const uint id = reply.value();
    if (answer.answered && answer.id != id) answer.answered = false;
    answer.id = id;
    answer.idKnown = true;
    if (!answer.answered) {
        // Connected only now, so that an early signal cannot end the first wait before the reply
        // is there.
        QObject::connect(&answer, &ZQUserNotificationAnswer::done, &loop, &QEventLoop::quit);
        loop.exec();
    }
    disconnect();
    return answer.action == kCheckBoxAction;
}
