// Pellora on the private desktop, as a person starts and uses it: the virtual scanner plugged
// in with sheets in its feeder, the staged application started on the desktop with its map of
// controls, clicks on the controls a person would click, and the windows as the window
// manager shows them.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Desktop.h"
#include "Programs.h"

namespace desktop {

// The staged application's settings file in the test program's private home.
QString PelloraSettingsFile();
// Removes the application's settings, so that the next start is a first one.
void ForgetPelloraSettings();
// Stores where the main window was left (the application's own frame string).
void StoreMainWindowFrame(const QRect& frame);
// The bytes the scanner has received so far (its status), -1 when it does not answer.
qint64 ScannerBytesIn();

// Counts the times a file is written anew (written in place or replaced by a rename).
class FileWrites {
public:
    explicit FileWrites(const QString& path);
    ~FileWrites();
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;
    // The writes since construction.
    int count();

private:
    int mFd = -1;
    QString mName;
    int mCount = 0;
};

class PelloraAtDesk {
public:
    explicit PelloraAtDesk(Session& session);
    // Ends Pellora if it still runs, the agent started in this run and the scanner.
    ~PelloraAtDesk();
    PelloraAtDesk(const PelloraAtDesk&) = delete;
    PelloraAtDesk& operator=(const PelloraAtDesk&) = delete;

    // Plugs the scanner in with `sheets` (none: an empty feeder).
    bool plugScanner(const QStringList& sheets, QString* error);
    // Starts Pellora (with `args`, `environment` added) and waits for its main window.
    bool start(QString* error, const QStringList& args = {}, const QStringList& environment = {});
    // Follows a Pellora another program started (the agent): its process is found by its
    // runtime folder; its map is the one named in the environment this suite gives it.
    bool attachToStarted(double seconds, QString* error);

    Session& desk() { return mDesk; }
    WidgetMap& map() { return mMap; }
    Program& app() { return mApp; }
    pid_t pid() const { return mPid; }
    acceptance::ScannerDaemon& scanner() { return mScanner; }
    // The environment Pellora gets from this suite (the map's file).
    QStringList environment() const;

    // Re-reads the map until `ready` holds; false after `seconds`.
    bool waitForMap(const std::function<bool(const WidgetMap&)>& ready, double seconds = 60.0);
    // Clicks the control with `tag` once it is shown and enabled; false when it never is.
    bool clickTag(int tag, double seconds = 60.0);
    // Clicks the control showing `text` (of `className` when given).
    bool clickText(const QString& text, const QString& className = QString(), double seconds = 60.0);
    // Opens a menu of the menu bar and chooses an item.
    bool chooseMenu(const QString& menu, const QString& item);
    // The control with `tag` as the map shows it now.
    std::optional<QJsonObject> control(int tag);

    // Pellora's windows as the window manager lists them, bottom first, with all others.
    std::vector<TopWindow> stacking() const { return mDesk.stacking(); }
    // The first of Pellora's shown windows whose title contains `title`.
    std::optional<TopWindow> window(const QString& title) const;
    // Waits for such a window; nullopt after `seconds`.
    std::optional<TopWindow> waitForWindow(const QString& title, double seconds = 60.0) const;
    // Why a window of Pellora is not as a person needs it (see WindowFaults).
    QStringList windowFaults() const;
    // What a failing check shows: Pellora's output, its windows and their controls.
    std::string describe();
    // Whether the Pellora process still runs.
    bool running();
    // Waits for Pellora to end by itself; its exit status, nullopt when it did not end.
    std::optional<int> waitForExit(double seconds);

private:
    Session& mDesk;
    WidgetMap mMap;
    Program mApp;
    pid_t mPid = -1;  // the running Pellora, ours or the agent's
    bool mOwnsApp = false;
    acceptance::ScannerDaemon mScanner;
};

}  // namespace desktop
