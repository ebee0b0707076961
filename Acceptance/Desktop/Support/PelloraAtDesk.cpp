/*
 * Drives the staged Pellora program on the private desktop: starts it or attaches to one already
 * running, clicks its controls and watches its windows, settings file and exit. The program writes
 * a JSON map of its controls, and the waiting methods read that file again at each poll until what
 * they need is there, then click the place it gives. mPid names the process in both cases, while
 * mOwnsApp tells whether it is our child, which decides how its end is noticed. The free functions
 * prepare settings and ask the virtual scanner for its byte count.
 */
#include "PelloraAtDesk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "KdTestEnv.h"

namespace desktop {

namespace {

// Settings are filed under the identifier in the staged program's bundle, so it is read from there
// and not written down here. Without a bundle it is empty.
QString stagedIdentifier()
{
    kd::Bundle* bundle =
        kd::Bundle::withPath(kd::Bundle::bundlePathForProgram(acceptance::StagedProgram("Pellora")));
    return bundle ? bundle->identifier() : QString();
}

// Looks in /proc because waitpid works for children only, and an attached program is not one.
bool alive(pid_t pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // A zombie has ended; only its parent has not yet looked.
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself contain spaces or ")", so the last one
    // is sought. In "42 (a b) S 1" the state letter is two places after it.
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

}  // namespace

QString PelloraSettingsFile() { return kd::UserDefaults::pathForIdentifier(stagedIdentifier()); }

void ForgetPelloraSettings()
{
    // This program's own copy of them goes too, or its next write would bring them back.
    kd::UserDefaults::forIdentifier(stagedIdentifier()).setPersistentDomain(QVariantMap());
    QFile::remove(PelloraSettingsFile());
}

// Writes the frame as text, for example "{{10, 20}, {800, 600}}", position first and then size.
void StoreMainWindowFrame(const QRect& frame)
{
    kd::UserDefaults::forIdentifier(stagedIdentifier())
        .setObject(QStringLiteral("MainWindowFrameKey"), QStringLiteral("{{%1, %2}, {%3, %4}}")
                                                              .arg(frame.x())
                                                              .arg(frame.y())
                                                              .arg(frame.width())
                                                              .arg(frame.height()));
}

// Returns -1 when the status command fails or its output lacks the phrase.
qint64 ScannerBytesIn()
{
    const acceptance::RunResult status = acceptance::RunProgram(
        acceptance::StagedProgram("virtual-scanner"), {QStringLiteral("ctl"), QStringLiteral("status")}, 30);
    const qsizetype at = status.output.indexOf(QStringLiteral(" bytes in"));
    if (status.exitCode != 0 || at < 0)
        return -1;
    // Cuts out the word before the phrase: in "x 512 bytes in" the phrase starts at 5 and the
    // space before the number is at 1, which leaves "512".
    const qsizetype from = status.output.lastIndexOf(QLatin1Char(' '), at - 1);
    return status.output.mid(from + 1, at - from - 1).toLongLong();
}

// Watches the folder and not the file, which need not exist yet and may be replaced by a rename; a
// watch on the file itself would stay with the old one. Both a finished write and a rename into
// place count.
FileWrites::FileWrites(const QString& path) : mName(QFileInfo(path).fileName())
{
    mFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (mFd >= 0)
        ::inotify_add_watch(mFd, QFileInfo(path).absolutePath().toLocal8Bit().constData(), IN_CLOSE_WRITE | IN_MOVED_TO);
}

FileWrites::~FileWrites()
{
    if (mFd >= 0)
        ::close(mFd);
}

// Drains the waiting events and returns the total since construction, not the number since the
// last call. The descriptor does not block, so the loop ends when the queue is empty.
int FileWrites::count()
{
    // Events are read in place through a cast, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = mFd >= 0 ? ::read(mFd, buffer, sizeof buffer) : -1;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len && QString::fromLocal8Bit(event->name) == mName)
                ++mCount;
            // Records vary in size: a fixed header, then `len` bytes of padded name.
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    return mCount;
}

PelloraAtDesk::PelloraAtDesk(Session& session)
    : mDesk(session),
      mMap(QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/pellora-controls.json"))
{
    // A map left by an earlier run would show controls that are no longer on the screen.
    QFile::remove(mMap.path());
}

PelloraAtDesk::~PelloraAtDesk()
{
    mApp.stop();
    // True for an attached program, or for a child that somehow outlived stop(). Its end is polled
    // for, as it may have another parent to reap it.
    if (alive(mPid)) {
        ::kill(mPid, SIGKILL);
        WaitFor([&] { return !alive(mPid); }, 10.0);
    }
    acceptance::EndStagedProgramsOfThisRun("PerchApp");
    mScanner.stop();
    QFile::remove(mMap.path());
}

QStringList PelloraAtDesk::environment() const { return {QStringLiteral("KD_WIDGET_MAP=") + mMap.path()}; }

bool PelloraAtDesk::plugScanner(const QStringList& sheets, QString* error) { return mScanner.start(sheets, error); }

// On failure the program is left as it is, and the destructor ends it.
bool PelloraAtDesk::start(QString* error, const QStringList& args, const QStringList& environment)
{
    // The parameter hides the method of the same name, hence `this->`. The caller's entries come
    // last and win over equal names.
    if (!mApp.start(acceptance::StagedProgram("Pellora"), args, this->environment() + environment, error))
        return false;
    // A copy, because Program resets its own id to -1 once the child has been reaped.
    mPid = mApp.pid();
    mOwnsApp = true;
    // Tag 3000 is the start button. Both must hold: the control is in the map, and the window
    // manager lists a viewable window.
    if (!waitForMap([](const WidgetMap& map) { return map.tagged(3000).has_value(); }, 90.0) ||
        !waitForWindow(QString(), 30.0)) {
        if (error)
            *error = QStringLiteral("the main window did not show:\n") + mApp.log();
        return false;
    }
    return true;
}

// For a Pellora that something else launched. mOwnsApp is left alone, so running() and
// waitForExit() go by the process id.
bool PelloraAtDesk::attachToStarted(double seconds, QString* error)
{
    std::vector<pid_t> found;
    WaitFor(
        [&] {
            found = acceptance::StagedProgramsOfThisRun("Pellora");
            return !found.empty();
        },
        seconds);
    if (found.empty()) {
        if (error)
            *error = QStringLiteral("Pellora did not start");
        return false;
    }
    mPid = found.front();
    return true;
}

// `ready` is called just after a successful read, so it does not judge an outdated map.
bool PelloraAtDesk::waitForMap(const std::function<bool(const WidgetMap&)>& ready, double seconds)
{
    return WaitFor([&] { return mMap.refresh() && ready(mMap); }, seconds);
}

// Does not wait. If the file cannot be read, the answer comes from the last good map.
std::optional<QJsonObject> PelloraAtDesk::control(int tag)
{
    mMap.refresh();
    return mMap.tagged(tag);
}

// Waits until the control is enabled as well as present, since a click on a disabled one would be
// lost. The place clicked comes from the same read that found it enabled.
bool PelloraAtDesk::clickTag(int tag, double seconds)
{
    std::optional<QJsonObject> found;
    if (!waitForMap(
            [&](const WidgetMap& map) {
                found = map.tagged(tag);
                return found && found->value(QStringLiteral("enabled")).toBool();
            },
            seconds))
        return false;
    mDesk.click(CentreOf(*found));
    return true;
}

bool PelloraAtDesk::clickText(const QString& text, const QString& className, double seconds)
{
    std::optional<QJsonObject> found;
    if (!waitForMap(
            [&](const WidgetMap& map) {
                found = map.withText(text, className);
                return found && found->value(QStringLiteral("enabled")).toBool();
            },
            seconds))
        return false;
    mDesk.click(CentreOf(*found));
    return true;
}

// The menu has to be opened first; its entry is then waited for separately, as the map may take a
// moment to show it.
bool PelloraAtDesk::chooseMenu(const QString& menu, const QString& item)
{
    std::optional<QJsonObject> title;
    if (!waitForMap([&](const WidgetMap& map) { return (title = map.menuItem(menu)).has_value(); }, 30.0))
        return false;
    mDesk.click(CentreOf(*title));
    std::optional<QJsonObject> command;
    if (!waitForMap(
            [&](const WidgetMap& map) {
                command = map.menuItem(item);
                // An entry that does not say whether it is enabled counts as enabled.
                return command && command->value(QStringLiteral("enabled")).toBool(true);
            },
            30.0))
        return false;
    mDesk.click(CentreOf(*command));
    return true;
}

// The search runs from the bottom of the stack, so with several matches the lowest window is
// returned.
std::optional<TopWindow> PelloraAtDesk::window(const QString& title) const
{
    for (const TopWindow& w : mDesk.stacking()) {
        if (w.pid == mPid && w.viewable && (title.isEmpty() || w.title.contains(title)))
            return w;
    }
    return std::nullopt;
}

std::optional<TopWindow> PelloraAtDesk::waitForWindow(const QString& title, double seconds) const
{
    std::optional<TopWindow> found;
    WaitFor([&] { return (found = window(title)).has_value(); }, seconds);
    return found;
}

QStringList PelloraAtDesk::windowFaults() const { return WindowFaults(mDesk.stacking(), mPid, mDesk.screen()); }

std::string PelloraAtDesk::describe()
{
    QString text = QStringLiteral("Pellora's output:\n") + mApp.log() + QStringLiteral("\nwindows, bottom first:\n");
    for (const TopWindow& w : mDesk.stacking()) {
        // arg() fills the lowest number still open, so the two hexadecimal ids, printed first but
        // numbered 8 and 9, are passed last.
        text += QStringLiteral("  0x%8 over 0x%9 \"%1\" pid %2 at %3,%4 %5x%6%7\n")
                    .arg(w.title)
                    .arg(w.pid)
                    .arg(w.frame.x())
                    .arg(w.frame.y())
                    .arg(w.frame.width())
                    .arg(w.frame.height())
                    .arg(w.viewable ? QString() : QStringLiteral(" (not shown)"))
                    .arg(w.id, 0, 16)
                    .arg(w.transientFor, 0, 16);
    }
    mMap.refresh();
    for (const QJsonValue& v : mMap.windows()) {
        const QJsonObject w = v.toObject();
        text += QStringLiteral("controls of 0x%2 \"%1\":")
                    .arg(w.value(QStringLiteral("title")).toString())
                    .arg(quint64(w.value(QStringLiteral("id")).toInteger()), 0, 16);
        for (const QJsonValue& c : w.value(QStringLiteral("widgets")).toArray()) {
            const QJsonObject o = c.toObject();
            // Controls with neither tag nor text say nothing about the failure and would swell the
            // message.
            if (!o.contains(QStringLiteral("tag")) && !o.contains(QStringLiteral("text")))
                continue;
            text += QStringLiteral(" [%1 %2 \"%3\"%4]")
                        .arg(o.value(QStringLiteral("class")).toString())
                        .arg(o.value(QStringLiteral("tag")).toInt())
                        .arg(o.value(QStringLiteral("text")).toString().left(40))
                        .arg(o.value(QStringLiteral("enabled")).toBool() ? QString() : QStringLiteral(" off"));
        }
        text += QLatin1Char('\n');
    }
    return text.toStdString();
}

bool PelloraAtDesk::running() { return mOwnsApp ? mApp.running() : alive(mPid); }

// For an attached program 0 means that it has ended, not that it ended well.
std::optional<int> PelloraAtDesk::waitForExit(double seconds)
{
    if (mOwnsApp)
        return mApp.waitForExit(seconds);
    if (!WaitFor([&] { return !alive(mPid); }, seconds))
        return std::nullopt;
    // Not our child: its status went to the agent.
    return 0;
}

}  // namespace desktop
