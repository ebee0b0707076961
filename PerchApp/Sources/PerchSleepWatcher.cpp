/*
 * Turns logind's sleep signal into two callbacks. start() opens a private bus connection and
 * subscribes prepareForSleep, which Qt then calls from the event loop; the destructor closes the
 * connection by its name.
 */
#include "PerchSleepWatcher.h"

#include <QDBusConnection>

#include <atomic>

namespace {

// Each watcher has a connection of its own, so that closing it never touches another's.
QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("perch-sleep-%1").arg(++counter);
}

}  // namespace

PerchSleepWatcher::PerchSleepWatcher(std::function<void()> onSleep, std::function<void()> onWake, QObject* parent)
    : QObject(parent), mOnSleep(std::move(onSleep)), mOnWake(std::move(onWake)) {}

PerchSleepWatcher::~PerchSleepWatcher() {
    // The name is empty until start() has run, so an unstarted watcher closes nothing.
    if (!mConnectionName.isEmpty()) QDBusConnection::disconnectFromBus(mConnectionName);
}

bool PerchSleepWatcher::start() {
    // A repeated call must not subscribe twice, or each signal would run its callback twice.
    if (mWatching) return true;
    const QString address = qEnvironmentVariable(kBusAddressVariable);
    mConnectionName = nextConnectionName();
    QDBusConnection bus = address.isEmpty()
                              ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, mConnectionName)
                              : QDBusConnection::connectToBus(address, mConnectionName);
    if (!bus.isConnected()) return false;
    mWatching = bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                            QString::fromLatin1(kSignal), this, SLOT(prepareForSleep(bool)));
    return mWatching;
}

void PerchSleepWatcher::prepareForSleep(bool start) {
    const std::function<void()>& step = start ? mOnSleep : mOnWake;
    // Either callback may be empty, and calling an empty std::function throws.
    if (step) step();
}
