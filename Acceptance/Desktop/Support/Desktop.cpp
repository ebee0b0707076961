/*
 * Brings up a private X server, a session bus and a window manager as child processes, plays
 * pointer and key events into that server and reads windows and pixels back. Session::shared()
 * does this once and hands the same object to later callers; the display name and bus address go
 * into the environment, which children started afterwards inherit. stacking() takes a snapshot of
 * the windows, which WindowFaults() judges without asking the server again. WidgetMap finds
 * controls in a JSON file, whose rectangles give the points to click, and Program runs and reaps
 * one program under test.
 */
#include "Desktop.h"

#include <QFile>
#include <QJsonDocument>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "KdTestEnv.h"

// Xlib last: its macros (None, Bool, Status) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace desktop {
namespace {

// The header holds the connection as void* and so needs no Xlib include; this turns it back.
Display* dpy(void* d) { return static_cast<Display*>(d); }

// Windows come and go while the suite reads them; an error about one that went is no fault.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts a program in a child that dies with the test program, with `environment` added; its
// output goes to `log`.
pid_t spawn(const std::vector<std::string>& args, const QString& log, int keepFd = -1,
            const Environment& environment = {})
{
    const std::string logPath = log.toStdString();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        // Append mode keeps what an earlier program wrote to the same log.
        const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        // Only the pipe it reports on stays open.
        for (int fd = 3; fd < 1024; ++fd) {
            // With keepFd at -1 no number matches, so the whole range is closed. The descriptor
            // `out` goes too; its copies on 1 and 2 stay.
            if (fd != keepFd)
                ::close(fd);
        }
        // The pointers borrow the strings in `args`, which outlive the call to execvp; the list
        // must end with a null pointer.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // A negative value means the fork failed. A program that cannot be executed still gives a
    // valid id here and shows up later as exit code 127.
    return pid;
}

// Reads one line a child writes on a pipe, within `seconds`.
QString readLine(int fd, double seconds)
{
    // Kept outside the poll, so that a line arriving in pieces is put together over several polls.
    QByteArray line;
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    WaitFor(
        [&] {
            char c = 0;
            while (::read(fd, &c, 1) == 1) {
                if (c == '\n')
                    return true;
                line.append(c);
            }
            // No more bytes for now, or the other end has closed: both just wait for the next
            // poll. At the time limit the text read so far is returned, and the callers take an
            // empty one as a failed start.
            return false;
        },
        seconds);
    return QString::fromLocal8Bit(line).trimmed();
}

// Asks with SIGTERM, gives the child five seconds, then kills it and waits for it, so no zombie is
// left. The id becomes -1, which makes a second call do nothing.
void endChild(pid_t& pid)
{
    // kill() with 0 or -1 would signal a whole group of processes, this one among them.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child still runs, and its id once it has been
    // reaped.
    if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 5.0)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    pid = -1;
}

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Reads a list property of a window, up to 4096 values. A missing property, another type or a
// window that has gone gives an empty list, so callers need no separate error path.
std::vector<unsigned long> longsOf(Display* d, Window w, const char* property, Atom type)
{
    std::vector<unsigned long> values;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom(d, property), 0, 4096, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data) {
        // Xlib hands out 32-bit items as an array of C longs, 8 bytes each on a 64-bit system;
        // hence the cast to unsigned long and not to a 32-bit type.
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

// The length is counted in 32-bit units, so 1024 allows titles of up to 4096 bytes. A window
// without a UTF-8 _NET_WM_NAME gives an empty title.
QString textOf(Display* d, Window w)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString text;
    if (XGetWindowProperty(d, w, atom(d, "_NET_WM_NAME"), 0, 1024, False, atom(d, "UTF8_STRING"), &actual, &format,
                           &count, &after, &data) == Success &&
        data) {
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
    }
    return text;
}

// Set after a successful start, and deleted at exit so that the child processes end with the test
// program.
Session* gSession = nullptr;

void endSharedSession()
{
    delete gSession;
    gSession = nullptr;
}

}  // namespace

// The clock is a steady one, so a change of the system time cannot stretch or cut the wait.
bool WaitFor(const std::function<bool()>& done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        pause(50);
    }
    // One more look after the deadline. With `seconds` at 0 the loop is skipped and this is the
    // single poll, which Program::running() relies on.
    return done();
}

// The outcome of the first call is kept either way. After a failure later callers get the stored
// reason at once and do not sit through the time limits again.
Session* Session::shared(QString* error)
{
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto* session = new Session;
        if (session->start(&failure)) {
            gSession = session;
            std::atexit(endSharedSession);
        } else {
            // The destructor calls stop(), which ends whatever part of the desktop had already
            // come up.
            delete session;
        }
    }
    if (!gSession && error)
        *error = failure;
    return gSession;
}

Session::~Session() { stop(); }

// The order matters: the server must run before the display can be opened, and the display and bus
// variables must be set before the programs that need them are spawned. A failed step returns at
// once and leaves its children to stop().
bool Session::start(QString* error)
{
    const QString home = QString::fromStdString(kdtest::privateHome());
    // The server picks a free display and says which on the pipe, so runs never clash.
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = QStringLiteral("no pipe");
        return false;
    }
    // The pipe's write end is named in the arguments and also passed as the descriptor to keep;
    // otherwise the child would close it before the server could report. The depth of 24 is what
    // screenshot() counts on when it splits pixels into colours.
    mServer = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                     "-noreset"},
                    home + QStringLiteral("/xvfb.log"), fds[1]);
    ::close(fds[1]);
    const QString number = readLine(fds[0], 30.0);
    ::close(fds[0]);
    if (number.isEmpty()) {
        *error = QStringLiteral("the X server (Xvfb) did not start; is it installed?");
        return false;
    }
    // The server writes the bare number: "5" becomes ":5".
    mDisplayName = QLatin1Char(':') + number;
    ::setenv("DISPLAY", mDisplayName.toLocal8Bit().constData(), 1);
    // Programs the suite starts show their windows on this server.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // Xlib's default handler ends the process on an error, so this one has to be in place before
    // windows are read. It applies to the whole process.
    XSetErrorHandler(ignoreXErrors);
    // The lambda assigns mDisplay on each try, so a server that is not yet accepting connections
    // gets up to ten seconds.
    WaitFor([&] { return (mDisplay = XOpenDisplay(mDisplayName.toLocal8Bit().constData())) != nullptr; }, 10.0);
    if (!mDisplay) {
        *error = QStringLiteral("cannot open the display ") + mDisplayName;
        return false;
    }
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy(mDisplay), &event, &errorBase, &major, &minor)) {
        *error = QStringLiteral("the X server has no test-input extension");
        return false;
    }

    // Both ends of the first pipe are closed by now, so the array can be used again.
    if (::pipe(fds) != 0) {
        *error = QStringLiteral("no pipe");
        return false;
    }
    // With --nofork the daemon stays our direct child, and mBus is the id that endChild() can
    // signal and reap.
    mBus = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=" + std::to_string(fds[1])},
                 home + QStringLiteral("/dbus.log"), fds[1]);
    ::close(fds[1]);
    const QString address = readLine(fds[0], 30.0);
    ::close(fds[0]);
    if (address.isEmpty()) {
        *error = QStringLiteral("the session bus (dbus-daemon) did not start");
        return false;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit().constData(), 1);

    mWindowManager = spawn({"openbox", "--sm-disable"}, home + QStringLiteral("/openbox.log"));
    Display* d = dpy(mDisplay);
    // A window manager sets this property on the root window once it has taken over. Waiting for
    // it keeps test programs from opening windows that nobody frames or lists.
    if (!WaitFor(
            [&] {
                return !longsOf(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
            },
            30.0)) {
        *error = QStringLiteral("the window manager (openbox) did not start; is it installed?");
        return false;
    }
    return true;
}

// Clients go before the server. The connection in particular must be closed while the server
// lives, because Xlib ends the process when it finds the connection broken. Also works after a
// start that got only part of the way.
void Session::stop()
{
    endChild(mWindowManager);
    endChild(mBus);
    if (mDisplay)
        XCloseDisplay(dpy(mDisplay));
    mDisplay = nullptr;
    endChild(mServer);
}

QRect Session::screen() const
{
    Display* d = dpy(mDisplay);
    return QRect(0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
}

// The last argument of the XTest calls is a delay, and CurrentTime is 0, so the event happens at
// once. XSync waits until the server has handled it; the pause leaves the program under the
// pointer time to react.
void Session::moveTo(QPoint p)
{
    Display* d = dpy(mDisplay);
    XTestFakeMotionEvent(d, DefaultScreen(d), p.x(), p.y(), CurrentTime);
    XSync(d, False);
    pause(30);
}

// Press and release are synced apart with a pause between them, so the program sees a button held
// for a moment.
void Session::click(QPoint p, int button)
{
    Display* d = dpy(mDisplay);
    moveTo(p);
    XTestFakeButtonEvent(d, unsigned(button), True, CurrentTime);
    XSync(d, False);
    pause(30);
    XTestFakeButtonEvent(d, unsigned(button), False, CurrentTime);
    XSync(d, False);
    pause(80);
}

// The two clicks follow about 40 ms apart, to fall within a toolkit's double-click time.
void Session::doubleClick(QPoint p)
{
    Display* d = dpy(mDisplay);
    moveTo(p);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        pause(40);
    }
    pause(80);
}

// Moves in small steps with the button down, because toolkits start a drag on motion events, not
// on a single jump.
void Session::drag(QPoint from, QPoint to)
{
    Display* d = dpy(mDisplay);
    moveTo(from);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    pause(60);
    constexpr int kSteps = 12;
    // Multiplying before dividing makes the last step land exactly on `to`. From (0,0) to (120,60)
    // the first step is (10,5) and the twelfth is (120,60).
    for (int i = 1; i <= kSteps; ++i)
        moveTo(from + (to - from) * i / kSteps);
    pause(60);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    pause(100);
}

namespace {

// The key code of a symbol and whether it needs Shift on this keyboard.
std::pair<KeyCode, bool> keyFor(Display* d, KeySym sym)
{
    // Zero means that no key of this keyboard carries the symbol; key() then skips that part.
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (!code)
        return {0, false};
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(d, code, 1, &perCode);
    // Column 0 of the mapping is the plain key and column 1 the key with Shift. For "A" on a key
    // that holds "a" and "A", the first differs and the second matches, so Shift is needed.
    const bool shifted = perCode > 1 && syms[0] != sym && syms[1] == sym;
    XFree(syms);
    return {code, shifted};
}

// The short names match in any case; other names go to Xlib as written, where case counts
// ("Return", "F4").
KeySym symbolFor(const QString& name)
{
    static const struct {
        const char* alias;
        const char* name;
    } aliases[] = {{"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}, {"super", "Super_L"},
                   {"enter", "Return"},   {"esc", "Escape"}};
    for (const auto& a : aliases) {
        if (name.compare(QLatin1String(a.alias), Qt::CaseInsensitive) == 0)
            return XStringToKeysym(a.name);
    }
    return XStringToKeysym(name.toLatin1().constData());
}

}  // namespace

// Presses the parts from left to right and releases them in reverse, as fingers do. "ctrl+q" gives
// Control down, q down, q up, Control up.
void Session::key(const QString& combo)
{
    Display* d = dpy(mDisplay);
    std::vector<KeyCode> held;
    for (const QString& part : combo.split(QLatin1Char('+'))) {
        const auto [code, shifted] = keyFor(d, symbolFor(part));
        if (!code)
            continue;
        // Shift goes down before its key and stays down until the end of the combination, since it
        // joins the held keys.
        if (shifted) {
            const KeyCode shift = XKeysymToKeycode(d, XStringToKeysym("Shift_L"));
            XTestFakeKeyEvent(d, shift, True, CurrentTime);
            held.push_back(shift);
        }
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        held.push_back(code);
        XSync(d, False);
        pause(20);
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(d, *it, False, CurrentTime);
    XSync(d, False);
    pause(60);
}

// Letters and digits are their own X symbol names, but punctuation has a word for a name, so a
// further mark needs its own branch here. A "+" cannot pass as itself, because key() splits on it.
void Session::type(const QString& text)
{
    for (const QChar c : text) {
        QString name;
        if (c == QLatin1Char(' '))
            name = QStringLiteral("space");
        else if (c == QLatin1Char('-'))
            name = QStringLiteral("minus");
        else if (c == QLatin1Char('.'))
            name = QStringLiteral("period");
        else if (c == QLatin1Char('_'))
            name = QStringLiteral("underscore");
        else
            name = QString(c);
        key(name);
    }
}

std::vector<TopWindow> Session::stacking() const
{
    Display* d = dpy(mDisplay);
    XSync(d, False);
    const Window root = DefaultRootWindow(d);
    std::vector<TopWindow> windows;
    const Atom hiddenState = atom(d, "_NET_WM_STATE_HIDDEN");
    // The list runs from the bottom window to the top one, and the result keeps that order;
    // WindowFaults() depends on it.
    for (unsigned long id : longsOf(d, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
        TopWindow w;
        w.id = id;
        const auto pid = longsOf(d, id, "_NET_WM_PID", XA_CARDINAL);
        // A window that does not state its process gets 0, which matches no program's id.
        w.pid = pid.empty() ? 0 : pid_t(pid.front());
        w.title = textOf(d, id);
        XWindowAttributes attrs{};
        // The window went away after the list was read; it is left out.
        if (!XGetWindowAttributes(d, id, &attrs))
            continue;
        int x = 0, y = 0;
        Window child = 0;
        // A framed window sits inside the window manager's frame, so its own x and y are relative
        // to that. Translating its corner to the root gives the place on the screen.
        XTranslateCoordinates(d, id, root, 0, 0, &x, &y, &child);
        w.rect = QRect(x, y, attrs.width, attrs.height);
        const auto extents = longsOf(d, id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (extents.size() == 4) {
            // The extents come as left, right, top, bottom. With 1, 1, 20, 5 a client area at
            // (100,100) of 400x300 gets a frame at (99,80) of 402x325.
            w.frame = w.rect.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        } else {
            w.frame = w.rect;
        }
        Window parent = 0;
        if (XGetTransientForHint(d, id, &parent))
            w.transientFor = parent;
        // IsViewable also requires the ancestors to be mapped, so a window in an unmapped frame
        // does not count.
        w.viewable = attrs.map_state == IsViewable;
        for (unsigned long state : longsOf(d, id, "_NET_WM_STATE", XA_ATOM))
            w.hidden = w.hidden || state == hiddenState;
        windows.push_back(w);
    }
    return windows;
}

QImage Session::screenshot(const QRect& area) const
{
    Display* d = dpy(mDisplay);
    // XGetImage fails when the area reaches past the screen, so it is cropped first. The image can
    // thus be smaller than asked for, and its corner is that of the cropped area.
    const QRect r = area.intersected(screen());
    if (r.isEmpty())
        return {};
    XImage* image = XGetImage(d, DefaultRootWindow(d), r.x(), r.y(), unsigned(r.width()), unsigned(r.height()),
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage out(r.size(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < r.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // A pixel is laid out as 0xRRGGBB: 0xff8000 gives red 255, green 128, blue 0.
            line[x] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
        }
    }
    XDestroyImage(image);
    return out;
}

// Works from the positions in `window`, so the snapshot must be taken after the window last moved.
void Session::clickCloseBox(const TopWindow& window)
{
    // The theme puts the close box last in the title bar, a few pixels from the frame's
    // right edge, as tall as the bar allows.
    const int titleHeight = window.rect.top() - window.frame.top();
    // For a frame at (99,80), 402 wide, with a 20-pixel title bar, right() is 500 and the click
    // goes to (488,90).
    click(QPoint(window.frame.right() - titleHeight / 2 - 2, window.frame.top() + titleHeight / 2));
}

QStringList WindowFaults(const std::vector<TopWindow>& all, pid_t pid, const QRect& screen)
{
    QStringList faults;
    // The index doubles as the stacking height. An id that is not listed, such as the 0 of a
    // window without a parent, gives -1.
    auto indexOf = [&](unsigned long id) {
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].id == id)
                return int(i);
        }
        return -1;
    };
    // Whether `w` is `ancestor` or one of its transient children, at any depth.
    auto descends = [&](const TopWindow& w, unsigned long ancestor) {
        const TopWindow* at = &w;
        // The depth limit ends the walk if windows name each other as parents in a circle.
        for (int depth = 0; at && depth < 16; ++depth) {
            if (at->id == ancestor)
                return true;
            const int parent = indexOf(at->transientFor);
            at = parent < 0 ? nullptr : &all[size_t(parent)];
        }
        return false;
    };
    int withoutParent = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const TopWindow& w = all[i];
        if (w.pid != pid)
            continue;
        const QString name = QStringLiteral("\"%1\"").arg(w.title);
        // A window that is not shown gets this one fault; it is neither tested for cover nor
        // counted as lacking a parent.
        if (!w.viewable || w.hidden) {
            faults << name + QStringLiteral(" is listed but not shown");
            continue;
        }
        // Measures the client area, so a frame edge alone may reach past the screen.
        if (!screen.contains(w.rect))
            faults << name + QStringLiteral(" is partly off the screen");
        const int parent = indexOf(w.transientFor);
        if (parent < 0) {
            ++withoutParent;
        } else if (parent > int(i)) {
            faults << name + QStringLiteral(" is below its parent \"%1\"").arg(all[size_t(parent)].title);
        }
        // Windows later in the list are the ones that can cover this one, whichever program they
        // belong to. Their whole frame counts against this window's client area.
        for (size_t j = i + 1; j < all.size(); ++j) {
            const TopWindow& above = all[j];
            if (!above.viewable || above.hidden || descends(above, w.id))
                continue;
            if (above.frame.intersects(w.rect))
                faults << name + QStringLiteral(" is behind \"%1\"").arg(above.title);
        }
    }
    // One window without a listed parent is the main window; a second one is a fault.
    if (withoutParent > 1)
        faults << QStringLiteral("%1 windows have no parent window of the program").arg(withoutParent);
    return faults;
}

// A missing or half-written file returns false and leaves the last good map in place, so a poll
// simply tries again.
bool WidgetMap::refresh()
{
    QFile file(mPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return false;
    mWindows = doc.object().value(QStringLiteral("windows")).toArray();
    return true;
}

std::optional<QJsonObject> WidgetMap::window(const QString& title) const
{
    for (const QJsonValue& v : mWindows) {
        const QJsonObject w = v.toObject();
        if (title.isEmpty() || w.value(QStringLiteral("title")).toString().contains(title))
            return w;
    }
    return std::nullopt;
}

namespace {

// Walks windows and their widgets in file order and returns the first match. A null `window`
// searches them all.
template <class Match>
std::optional<QJsonObject> firstWidget(const QJsonArray& windows, const QJsonObject* window, Match match)
{
    for (const QJsonValue& v : windows) {
        const QJsonObject w = v.toObject();
        // Compares ids and not whole objects, because the caller's copy may stem from an earlier
        // read of the file.
        if (window && w.value(QStringLiteral("id")) != window->value(QStringLiteral("id")))
            continue;
        for (const QJsonValue& c : w.value(QStringLiteral("widgets")).toArray()) {
            if (match(c.toObject()))
                return c.toObject();
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QJsonObject> WidgetMap::tagged(int tag, const QJsonObject* window) const
{
    return firstWidget(mWindows, window, [tag](const QJsonObject& c) {
        // toInt() gives 0 for a missing value, so without the contains() test a search for tag 0
        // would hit untagged controls.
        return c.contains(QStringLiteral("tag")) && c.value(QStringLiteral("tag")).toInt() == tag;
    });
}

// The text must match exactly, unlike the title in window(), where a part is enough.
std::optional<QJsonObject> WidgetMap::withText(const QString& text, const QString& className,
                                               const QJsonObject* window) const
{
    return firstWidget(mWindows, window, [&](const QJsonObject& c) {
        return c.value(QStringLiteral("text")).toString() == text &&
               (className.isEmpty() || c.value(QStringLiteral("class")).toString() == className);
    });
}

std::vector<QJsonObject> WidgetMap::ofClass(const QString& className, const QJsonObject* window) const
{
    std::vector<QJsonObject> found;
    for (const QJsonValue& v : mWindows) {
        const QJsonObject w = v.toObject();
        if (window && w.value(QStringLiteral("id")) != window->value(QStringLiteral("id")))
            continue;
        for (const QJsonValue& c : w.value(QStringLiteral("widgets")).toArray()) {
            if (c.toObject().value(QStringLiteral("class")).toString() == className)
                found.push_back(c.toObject());
        }
    }
    return found;
}

// Takes two passes, so an entry of an open menu wins over one with the same text held by a control
// inside a window.
std::optional<QJsonObject> WidgetMap::menuItem(const QString& text) const
{
    auto inItems = [&](const QJsonObject& o) -> std::optional<QJsonObject> {
        for (const QJsonValue& i : o.value(QStringLiteral("items")).toArray()) {
            if (i.toObject().value(QStringLiteral("text")).toString() == text)
                return i.toObject();
        }
        return std::nullopt;
    };
    // Open menus first: they are windows of their own.
    for (const QJsonValue& v : mWindows) {
        if (auto item = inItems(v.toObject()))
            return item;
    }
    for (const QJsonValue& v : mWindows) {
        for (const QJsonValue& c : v.toObject().value(QStringLiteral("widgets")).toArray()) {
            if (auto item = inItems(c.toObject()))
                return item;
        }
    }
    return std::nullopt;
}

// A missing coordinate counts as 0.
QRect RectOf(const QJsonObject& o)
{
    return QRect(o.value(QStringLiteral("x")).toInt(), o.value(QStringLiteral("y")).toInt(),
                 o.value(QStringLiteral("w")).toInt(), o.value(QStringLiteral("h")).toInt());
}

Program::~Program() { stop(); }

bool Program::start(const QString& program, const QStringList& args, const QStringList& environment, QString* error)
{
    static int counter = 0;
    // The counter keeps logs apart when one program is started several times: the first start of
    // "/opt/Pellora" writes program-1-Pellora.log.
    mLog = QString::fromStdString(kdtest::privateHome()) +
           QStringLiteral("/program-%1-%2.log").arg(++counter).arg(program.section(QLatin1Char('/'), -1));
    std::vector<std::string> argv{program.toStdString()};
    for (const QString& a : args)
        argv.push_back(a.toStdString());
    Environment env;
    // Splits at the first "=", so a value may contain more of them: "A=b=c" sets A to "b=c".
    for (const QString& e : environment)
        env.emplace_back(e.section(QLatin1Char('='), 0, 0).toStdString(), e.section(QLatin1Char('='), 1).toStdString());
    // Without this, waitForExit() would answer with the status of the previous run.
    mStatus.reset();
    mPid = spawn(argv, mLog, -1, env);
    if (mPid < 0 && error)
        *error = QStringLiteral("cannot start ") + program;
    return mPid > 0;
}

// A child can be reaped just once, so its status is stored and later calls return the stored one.
// Nothing comes back while it still runs or when none was started.
std::optional<int> Program::waitForExit(double seconds)
{
    if (mStatus)
        return mStatus;
    if (mPid <= 0)
        return std::nullopt;
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(mPid, &status, WNOHANG) == mPid; }, seconds))
        return std::nullopt;
    // The system may give a reaped id to another process, so it must not be signalled again.
    mPid = -1;
    mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    return mStatus;
}

// Looks once without waiting, and reaps the child if it has ended.
bool Program::running() { return mPid > 0 && !waitForExit(0.0); }

QString Program::log() const
{
    QFile file(mLog);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

void Program::stop()
{
    if (mPid <= 0)
        return;
    ::kill(mPid, SIGTERM);
    // When the child ends in time, waitForExit() has already cleared mPid and kept the status.
    // After a kill no status is stored.
    if (!waitForExit(5.0)) {
        ::kill(mPid, SIGKILL);
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mPid = -1;
    }
}

}  // namespace desktop
