/*
 * Builds the environment of the real agent by filling PerchAppEnv with live calls. The paths,
 * identifiers and tray answer are computed once, while system() runs; the function members do
 * their work at each call. main builds it after QApplication, which the tray query needs.
 */
#include "PerchAppEnv.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QSystemTrayIcon>

#include "Carbon/AEManager.h"
#include "Foundation/Bundle.h"
#include "KD_Func.h"
#include "PelUtilsMethod.h"
#include "PerchApp_Utility.h"

PerchAppEnv PerchAppEnv::system() {
    PerchAppEnv env;
    env.buttonStatus = [](int* keyStatus, int* location) { return PerchApp_Utility::dsButtonStatusCheck(keyStatus, location); };
    env.launcher = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    env.mainAppPath = PerchApp_Utility::getMainAppPath();
    // Derived from the path, so the path must be set first; an empty path gives an empty
    // identifier.
    env.mainAppIdentifier = PerchApp_Utility::mainAppIdentifier(env.mainAppPath);
    // Running means listening for events in this agent's own runtime folder, where the
    // agent's events go; a copy in another session is not ours to talk to.
    env.isMainAppRunning = [identifier = env.mainAppIdentifier]() {
        // The identifier is held by value, because env is local to system() and the lambda
        // outlives it.
        return kd::carbon::AEManager::isPeerListening(identifier);
    };
    env.alert = [](const QString& title, const QString& informative) {
        QMessageBox box(QMessageBox::Critical, title, informative, QMessageBox::NoButton);
        box.setDefaultButton(box.addButton(kd::localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole));
        box.activateWindow();
        return box.exec();
    };
    env.sendEvent = [](const kd::carbon::AppleEvent& event, kd::carbon::AppleEvent* reply, std::int32_t mode,
                       std::int32_t timeout) { return kd::carbon::AEManager::shared().send(event, reply, mode, timeout); };
    env.quit = [] { QCoreApplication::quit(); };
    env.plistPath = [] { return PerchApp_Utility::getPlistPath(); };
    env.photoAppPath = [] { return KD_Func::applicationPathNamed(QStringLiteral("iPhoto")); };
    env.agentPath = PerchApp_Utility::agentProgramPath();
    env.agentIdentifier = kd::Bundle::main().identifier();
    env.statusItem = QSystemTrayIcon::isSystemTrayAvailable();
    // pollTimer keeps its default of true, so the agent schedules its own ticks.
    env.listenForEvents = true;
    env.watchSleep = true;
    return env;
}
