// The roller-exchange reminder in a host without windows of its own (its main bundle says
// LSBackgroundOnly): no window opens; the reminder goes to the desktop's notification
// service of the session bus, here a private bus with a scripted service, and the user's
// answer there decides whether the reminder comes again.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "KdTestEnv.h"
#include "KdTestProcess.h"
#include "ModuleHost.h"
#include "kd/TwainCustom.h"

using namespace modulehost;

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The notification service: notes each notification and answers it with a chosen action.
class ScriptedNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit ScriptedNotifications(QDBusConnection connection) : mConnection(connection) {}
    QString answerAction;
    QStringList summaries;
    QList<QStringList> actions;
    QList<int> timeouts;
public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&,
                const QStringList& actionList, const QVariantMap&, int timeout) {
        summaries.append(summary);
        actions.append(actionList);
        timeouts.append(timeout);
        const uint id = uint(summaries.size());
        const QString action = answerAction;
        QDBusConnection connection = mConnection;
        QTimer::singleShot(0, [connection, id, action] {
            QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
            signal << id << action;
            QDBusConnection(connection).send(signal);
        });
        return id;
    }

private:
    QDBusConnection mConnection;
};

class ExchangeAlert : public ModuleHost {
protected:
    void SetUp() override {
        // A socket path must stay short; the private home's may not.
        const std::string bus = "/tmp/kd-session-bus-" + std::to_string(::getpid());
        ::unlink(bus.c_str());
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        ASSERT_FALSE(program.isEmpty()) << "dbus-daemon is one of the packages the tests need";
        busDaemon = kdtest::spawn({program.toStdString(), "--session", "--nofork", "--address=unix:path=" + bus});
        struct stat st {};
        for (int i = 0; i < 200 && ::stat(bus.c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        address = QString::fromStdString("unix:path=" + bus);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit().constData(), 1);
        // The host is a background-only program.
        const QString bundle = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/Agent");
        QDir().mkpath(bundle);
        kd::PropertyList::writeDictionary(bundle + QStringLiteral("/Info.plist"),
                                          {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("test.agent")},
                                           {QStringLiteral("LSBackgroundOnly"), true}});
        kd::Bundle::setMainBundlePath(bundle);
        ModuleHost::SetUp();
    }
    void TearDown() override {
        ModuleHost::TearDown();
        kd::Bundle::setMainBundlePath(QString());
        kdtest::reap(busDaemon, SIGTERM);
        ::unlink(("/tmp/kd-session-bus-" + std::to_string(::getpid())).c_str());
    }
    // The roller has run its exchange count of pages.
    void WearTheRoller() {
        uint32_t counts[4] = {200000, 150000, 0, 0};
        ASSERT_EQ(PassThru(KD_PASSTHRU_SETSCANCOUNTER, counts, sizeof counts), TWRC_SUCCESS);
    }

    pid_t busDaemon = -1;
    QString address;
};

}  // namespace

TEST_F(ExchangeAlert, ABackgroundHostGetsTheReminderAsANotificationAndItsAnswerCounts) {
    QDBusConnection server = QDBusConnection::connectToBus(address, QStringLiteral("notification-service"));
    ASSERT_TRUE(server.isConnected());
    ScriptedNotifications service(server);
    ASSERT_TRUE(server.registerObject(kPath, &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(kInterface));

    const struct {
        const char* name;
        const char* action;
        bool stored;
    } answers[] = {{"the default button", "default", false}, {"do not show again", "do-not-show-again", true}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        service.answerAction = QString::fromLatin1(a.action);
        OpenSource();
        WearTheRoller();
        // The count is read when the source is opened and enabled again.
        ASSERT_EQ(Dsm(DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
        open = false;
        const qsizetype before = service.summaries.size();
        OpenSource();
        ASSERT_EQ(Enable(false), TWRC_SUCCESS);
        ASSERT_EQ(service.summaries.size(), before + 1) << "one notification";
        EXPECT_FALSE(service.summaries.back().isEmpty());
        EXPECT_EQ(service.actions.back().size(), 4) << "the default button and the check box's action";
        EXPECT_EQ(service.timeouts.back(), 0) << "it waits for the user";
        EXPECT_EQ(SettingsWindow(), nullptr) << "no window in a host without windows";
        EXPECT_EQ(ReadPreferences().value(QStringLiteral("RollerExchangeMessageNotDisplayed")).toBool(), a.stored);
        // The scan without the dialog is ready: the host drops it.
        TW_PENDINGXFERS pending{};
        Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        ASSERT_EQ(Disable(), TWRC_SUCCESS);
        ASSERT_EQ(Dsm(DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
        open = false;
    }
    // Stored: the reminder does not come again.
    const qsizetype before = service.summaries.size();
    OpenSource();
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    EXPECT_EQ(service.summaries.size(), before);
}

#include "ExchangeAlertTest.moc"
