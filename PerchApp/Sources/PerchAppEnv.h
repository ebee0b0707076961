// What the agent's controller reaches outside itself, gathered so that tests can stand in
// for the scanner, the application, the event link and the user.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "Carbon/AEDesc.h"

struct PerchAppEnv {
    // GetZQButtonStatus through the data source binding.
    std::function<int(int* keyStatus, int* location)> buttonStatus;
    // Starts a program with an argument list; false when it could not be started.
    std::function<bool(const QString& program, const QStringList& args)> launcher;
    // The application runs (it listens for events in the agent's runtime folder).
    std::function<bool()> isMainAppRunning;
    // Runs the error alert; answers its result (-2 when none could be shown).
    std::function<int(const QString& title, const QString& informative)> alert;
    // Sends an event to the application.
    std::function<kd::carbon::OSErr(const kd::carbon::AppleEvent& event, kd::carbon::AppleEvent* reply,
                                    std::int32_t sendMode, std::int32_t timeout)>
        sendEvent;
    // Quits the agent's event loop.
    std::function<void()> quit;
    // The settings file to read ("ZQ_AppSetting"); asked every time.
    std::function<QString()> plistPath;
    // The photo library application's program or entry; empty when it is not installed.
    std::function<QString()> photoAppPath;

    QString mainAppPath;        // the application's program; empty: it cannot be formed
    QString mainAppIdentifier;  // its bundle identifier; empty: no events are sent
    QString agentPath;          // the agent's own program, its identity as a login item
    QString agentIdentifier;    // the agent's bundle identifier, where it listens
    bool statusItem = false;    // show the icon in the system tray
    bool listenForEvents = false;
    bool pollTimer = true;      // schedule the 2 s poll timer (tests drive the ticks)
    bool watchSleep = false;    // stop polling while the session sleeps (logind over D-Bus)

    // The installed agent: the staged layout, the event link, the tray.
    static PerchAppEnv system();
};
