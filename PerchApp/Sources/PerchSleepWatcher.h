// PerchSleepWatcher: the session's sleep and wake-up, as systemd-logind announces them with
// its PrepareForSleep signal (true before sleeping, false after waking) on the system bus.
// The agent stops its key polling while the machine sleeps and starts it again on waking.
//
// The bus is the system bus, or the bus at the address in $PERCH_SLEEP_BUS_ADDRESS when that
// is set (tests run a private bus there). Without a bus, or without logind on it, nothing is
// watched and nothing is said: the agent then simply polls on.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class PerchSleepWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kBusAddressVariable = "PERCH_SLEEP_BUS_ADDRESS";
    static constexpr const char* kService = "org.freedesktop.login1";
    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kInterface = "org.freedesktop.login1.Manager";
    static constexpr const char* kSignal = "PrepareForSleep";

    PerchSleepWatcher(std::function<void()> onSleep, std::function<void()> onWake, QObject* parent = nullptr);
    ~PerchSleepWatcher() override;

    // Connects to the bus and watches the signal; false (quietly) when that cannot be done.
    bool start();
    bool isWatching() const { return mWatching; }

private Q_SLOTS:
    void prepareForSleep(bool start);

private:
    std::function<void()> mOnSleep;
    std::function<void()> mOnWake;
    QString mConnectionName;
    bool mWatching = false;
};
