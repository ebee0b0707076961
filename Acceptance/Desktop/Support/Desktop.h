// A private desktop for the journeys of a person at the screen: an X server of its own
// (Xvfb, its display number chosen by the server), a real window manager (openbox) and a
// session message bus, all started once per test program and ended by their process ids.
// Input goes in as the X server's test events (pointer and keys, as a person's hands give
// them); what the person sees comes back from the X server: the window manager's window list
// in stacking order, each window's frame, parent and state, and the screen's pixels.
#pragma once

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

#include <ostream>

// Window names and faults in a failing check's message.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (const QString& item : list)
        *os << "\n  " << item.toStdString();
    *os << '}';
}

namespace desktop {

// Polls `done` every 50 ms until it holds or `seconds` pass; the answer is the last poll's.
bool WaitFor(const std::function<bool()>& done, double seconds);

// A top-level window as the window manager lists it.
struct TopWindow {
    unsigned long id = 0;          // the client's own window
    pid_t pid = 0;                 // _NET_WM_PID
    QString title;                 // _NET_WM_NAME
    QRect rect;                    // the client area on the screen
    QRect frame;                   // with the window manager's frame
    unsigned long transientFor = 0;
    bool viewable = false;         // mapped, and its frame too
    bool hidden = false;           // _NET_WM_STATE_HIDDEN (miniaturised)
};

class Session {
public:
    // The program's desktop, started on first use; null (and why in *error) when it cannot
    // start here.
    static Session* shared(QString* error);
    ~Session();

    QString displayName() const { return mDisplayName; }
    QRect screen() const;

    // Input, as the X server's test events.
    void moveTo(QPoint p);
    void click(QPoint p, int button = 1);
    void doubleClick(QPoint p);
    void drag(QPoint from, QPoint to);
    // Keys: "ctrl+q", "Return", "Delete", "alt+F4"; names are X key symbol names.
    void key(const QString& combo);
    void type(const QString& text);

    // The window manager's client list, bottom first.
    std::vector<TopWindow> stacking() const;
    QImage screenshot(const QRect& area) const;
    // Clicks the close box of a window's frame.
    void clickCloseBox(const TopWindow& window);

private:
    Session() = default;
    bool start(QString* error);
    void stop();

    QString mDisplayName;
    void* mDisplay = nullptr;  // Display*
    pid_t mServer = -1;
    pid_t mWindowManager = -1;
    pid_t mBus = -1;
};

// The windows of `pid` among `all` that are shown, and why each one is not as a person
// needs it: off screen, not mapped, below its transient parent, or covered by a window that
// is not one of its own transient children. Empty when all is well.
QStringList WindowFaults(const std::vector<TopWindow>& all, pid_t pid, const QRect& screen);

// The program's map of its own controls (KD_WIDGET_MAP): where to click.
class WidgetMap {
public:
    explicit WidgetMap(const QString& path) : mPath(path) {}
    QString path() const { return mPath; }
    // Reads the file again; false while it is not there.
    bool refresh();
    QJsonArray windows() const { return mWindows; }
    // The first shown window whose title contains `title` (any when empty).
    std::optional<QJsonObject> window(const QString& title = QString()) const;
    // The first visible control with that tag, in any window (or in `window`).
    std::optional<QJsonObject> tagged(int tag, const QJsonObject* window = nullptr) const;
    // The first visible control whose text is `text`, or of class `className` when given.
    std::optional<QJsonObject> withText(const QString& text, const QString& className = QString(),
                                        const QJsonObject* window = nullptr) const;
    std::vector<QJsonObject> ofClass(const QString& className, const QJsonObject* window = nullptr) const;
    // An item of a menu bar or an open menu.
    std::optional<QJsonObject> menuItem(const QString& text) const;

private:
    QString mPath;
    QJsonArray mWindows;
};

QRect RectOf(const QJsonObject& o);
inline QPoint CentreOf(const QJsonObject& o) { return RectOf(o).center(); }

// A program of the test run on the private desktop, its output in a log file.
class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts `program` with `args`; `environment` entries (NAME=VALUE) are added.
    bool start(const QString& program, const QStringList& args, const QStringList& environment, QString* error);
    pid_t pid() const { return mPid; }
    // Its exit status once it has ended within `seconds`, -2 when it died by a signal.
    std::optional<int> waitForExit(double seconds);
    bool running();
    QString log() const;
    // Ends it by its id (a TERM, then a KILL).
    void stop();

private:
    pid_t mPid = -1;
    QString mLog;
    std::optional<int> mStatus;
};

}  // namespace desktop
