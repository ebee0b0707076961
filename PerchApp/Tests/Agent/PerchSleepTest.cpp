// Sleep and wake-up reach the agent from logind's PrepareForSleep signal over D-Bus: a
// private bus with a stand-in logind that announces sleeping and waking; the poll stops and
// starts again. Without a bus the agent starts as before and polls on.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstdlib>

#include "Foundation/MainThread.h"
#include "KdTestProcess.h"
#include "PerchAgentFixture.h"
#include "PerchSleepWatcher.h"

namespace {

constexpr const char* kLogind = "perch-test-logind";

bool waitFor(const std::function<bool()>& done) { return kd::MainThread::runEventLoopUntil(done, 10.0, 0.005); }

class PerchSleep : public PerchAgentTest {
protected:
    void SetUp() override {
        PerchAgentTest::SetUp();
        const QString folder = QDir::tempPath() + QStringLiteral("/perch-bus");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString socket = folder + QStringLiteral("/bus");
        address = QStringLiteral("unix:path=") + socket;
        bus = kdtest::spawn({"/usr/bin/dbus-daemon", "--session", "--nofork",
                             "--address=" + address.toStdString()});
        ASSERT_GT(bus, 0);
        for (int i = 0; i < 500 && !QFileInfo::exists(socket); ++i) QThread::msleep(10);
        ASSERT_TRUE(QFileInfo::exists(socket)) << "the private bus did not start (dbus-daemon)";
        ::setenv(PerchSleepWatcher::kBusAddressVariable, address.toLocal8Bit().constData(), 1);
        // The stand-in logind owns logind's name on the private bus.
        QDBusConnection logind = QDBusConnection::connectToBus(address, QString::fromLatin1(kLogind));
        ASSERT_TRUE(logind.isConnected()) << logind.lastError().message().toStdString();
        ASSERT_TRUE(logind.registerService(QString::fromLatin1(PerchSleepWatcher::kService)));
    }
    void TearDown() override {
        cntlr.reset();
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kLogind));
        ::unsetenv(PerchSleepWatcher::kBusAddressVariable);
        if (bus > 0) kdtest::reap(bus, SIGTERM);
        PerchAgentTest::TearDown();
    }
    // logind's announcement: true before the machine sleeps, false once it woke up.
    void announce(bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(PerchSleepWatcher::kPath),
                                                         QString::fromLatin1(PerchSleepWatcher::kInterface),
                                                         QString::fromLatin1(PerchSleepWatcher::kSignal));
        signal << sleeping;
        ASSERT_TRUE(QDBusConnection(QString::fromLatin1(kLogind)).send(signal));
    }

    QString address;
    pid_t bus = -1;
};

}  // namespace

TEST_F(PerchSleep, ThePollStopsWhileTheSessionSleepsAndRunsAgainOnWaking) {
    env.watchSleep = true;
    start();
    ASSERT_TRUE(cntlr->isWatchingSleep());
    ASSERT_TRUE(cntlr->isTimerRunning());

    announce(true);
    EXPECT_TRUE(waitFor([this] { return !cntlr->isTimerRunning(); })) << "still polling in sleep";
    announce(false);
    EXPECT_TRUE(waitFor([this] { return cntlr->isTimerRunning(); })) << "not polling after waking";
}

TEST_F(PerchSleep, WithoutABusTheAgentStartsQuietlyAndPolls) {
    ::setenv(PerchSleepWatcher::kBusAddressVariable, "unix:path=/nonexistent/bus", 1);
    env.watchSleep = true;
    start();
    EXPECT_FALSE(cntlr->isWatchingSleep());
    EXPECT_TRUE(cntlr->isTimerRunning());
    EXPECT_EQ(alerts, 0);
}
