// AppMainCntlr(AE): the application's side of the link with its menu-bar agent.
#include "AppMainCntlr.h"

#include <QFileInfo>

#include "AppMainCntlrLinkHooks.h"
#include "Carbon/AEManager.h"
#include "Foundation/Bundle.h"
#include "PelAgentLink.h"
#include "PelAppSettingMdl.h"
#include "PelBundleAccess.h"
#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PelPrefsSettingMdl.h"
#include "PelUtilsMethod.h"

using namespace kd::carbon;

namespace {

// The agent's bundle identifier: of the bundle folder itself, or of the program's bundle.
QString agentBundleIdentifier(const QString& path) {
    // A bundle folder is asked directly and a plain program file through PelBundleAccess. A folder
    // that yields no bundle gives an empty identifier, which sendAEToPerchApp() takes as a reason
    // to stop.
    if (QFileInfo(path).isDir()) {
        kd::Bundle* bundle = kd::Bundle::withPath(path);
        return bundle ? bundle->identifier() : QString();
    }
    return PelBundleAccess::bundleIdentifierForProgram(path);
}

// The program to start for the agent at `path` (a program file or a bundle folder).
QString agentProgram(const QString& path) {
    // An empty result means a folder without a usable bundle, and launchTaskApp() then reports
    // failure instead of starting anything.
    if (QFileInfo(path).isDir()) {
        kd::Bundle* bundle = kd::Bundle::withPath(path);
        return bundle ? bundle->executablePath() : QString();
    }
    return path;
}

// Leaves *value untouched when the event yields no number, so the caller's initial value acts as
// the default. The handlers below start from 0 for this reason.
OSErr int32Param(const AppleEvent& event, OSType keyword, std::int32_t* value) {
    OSErr err = noErr;
    const auto v = event.paramInt32(keyword, &err);
    if (v) *value = *v;
    return err;
}

}  // namespace

// Starts or finds the agent and queries it first, then listens under the application's own
// identifier and installs the handlers. Each early return leaves the handlers uninstalled, so no
// agent event reaches this object. The handlers capture this, so releaseAgentTarget() has to run
// before the controller goes away.
void AppMainCntlr::setAppleEvent() {
    LinkHooks& hooks = linkHooks();
    // A path set in the hooks takes precedence over the usual one, even when it is empty; an empty
    // path ends the setup on the next line.
    const QString path = hooks.agentPath ? *hooks.agentPath : PelUtilsMethod::targetAppPath();
    if (path.isEmpty() || !launchTaskApp(path)) return;
    sendAEToPerchApp(path);

    AEManager& manager = AEManager::shared();
    const QString own = PelBundleAccess::mainBundleIdentifier();
    if (own.isEmpty() || manager.startListening(own) != noErr) return;
    manager.attachToEventLoop();
    manager.installEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventConnect,
                                [this](const AppleEvent& event, AppleEvent&) {
                                    std::int32_t status = 0, key = 0, launched = 0;
                                    // The connect status travels under kKeyParam and the button
                                    // status under kKeyStatus. A parameter that is absent stays 0,
                                    // and a button status of 0 refreshes the connection without
                                    // scanning.
                                    int32Param(event, PelAgentLink::kKeyParam, &status);
                                    int32Param(event, PelAgentLink::kKeyStatus, &key);
                                    int32Param(event, PelAgentLink::kKeyLaunched, &launched);
                                    scanFromPerchDeviceBtn(status, std::uint32_t(key), launched > 0);
                                    return noErr;
                                });
    manager.installEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventAppData,
                                [this](const AppleEvent&, AppleEvent& reply) {
                                    // The settings are stored before the handler returns. The
                                    // reply is filled in even when there was no record to store.
                                    saveAppSettingForLogin();
                                    // Two bytes holding the 16-bit value 1; the agent does not read it.
                                    reply.putParam(PelAgentLink::kKeyReturn, AEDesc(typeSInt32, QByteArray("\x00\x01", 2)));
                                    return noErr;
                                });
    manager.installEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventActiveWindow,
                                [this](const AppleEvent& event, AppleEvent&) {
                                    std::int32_t value = 0;
                                    int32Param(event, PelAgentLink::kKeyParam, &value);
                                    if (value > 0 && ui()) ui()->orderFrontMainWindow();
                                    return noErr;
                                });
    manager.installEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventVersionPanel,
                                [this](const AppleEvent& event, AppleEvent&) {
                                    std::int32_t value = 0;
                                    int32Param(event, PelAgentLink::kKeyParam, &value);
                                    if (value > 0) {
                                        // The about window clears the automatic quit.
                                        setIsAutoCloseApp(false);
                                        if (ui()) ui()->showAboutWindow();
                                    }
                                    return noErr;
                                });
    manager.installEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventScan,
                                [this](const AppleEvent& event, AppleEvent&) {
                                    std::int32_t job = 0;
                                    // The error is checked here, unlike in the other handlers, so
                                    // a failed read is not mistaken for a request for job 0.
                                    if (int32Param(event, PelAgentLink::kKeyParam, &job) == noErr) scanFromPerchMenu(job);
                                    return noErr;
                                });
    // Quitting the agent quits the application, through the same guard as any quit request.
    manager.installEventHandler(kCoreEventClass, kAEQuitApplication, [this](const AppleEvent&, AppleEvent&) {
        performTerminate();
        return noErr;
    });
}

// True means the agent already listens or the launcher reported success. A freshly started agent
// may not be listening yet, which is why sendAEToPerchApp() waits for it.
bool AppMainCntlr::launchTaskApp(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    // Running means listening in this runtime folder, where the launch query goes.
    if (AEManager::isPeerListening(agentBundleIdentifier(path))) return true;
    const QString program = agentProgram(path);
    if (program.isEmpty()) return false;
    LinkHooks& hooks = linkHooks();
    const PelDelivery::Launcher launch = hooks.launcher ? hooks.launcher : PelDelivery::systemLauncher();
    return launch(program, {});
}

void AppMainCntlr::sendAEToPerchApp(const QString& path) {
    const QString identifier = agentBundleIdentifier(path);
    if (identifier.isEmpty()) return;
    if (AEManager::socketPathForIdentifier(identifier).isEmpty()) return;
    // Kept before the wait, so the target stays known even if the agent does not answer in time;
    // releaseAgentTarget() clears it.
    mTargetDescForAE = identifier;
    // A just-started agent needs a moment before it listens; its socket file alone is not
    // enough, the query goes out once a connection would be taken.
    AEManager::waitForPeer(identifier, linkHooks().agentStartWaitMs);
    // The wait's result is not looked at: the query goes out even after the time has run out, and
    // whatever it returns is passed to setLaunchInfo().
    const PelAgentLink::LaunchInfo info = PelAgentLink::queryLaunchInfo(identifier);
    setLaunchInfo(info.launchType, info.jobNum, info.btnStatus, info.connectStatus);
}

void AppMainCntlr::releaseAgentTarget() {
    AEManager& manager = AEManager::shared();
    // This list has to match the kClassPerch handlers installed in setAppleEvent(); an event added
    // there but not here would keep a handler holding this. The quit handler belongs to another
    // event class and is removed separately.
    for (OSType id : {PelAgentLink::kEventConnect, PelAgentLink::kEventAppData, PelAgentLink::kEventActiveWindow,
                      PelAgentLink::kEventVersionPanel, PelAgentLink::kEventScan})
        manager.removeEventHandler(PelAgentLink::kClassPerch, id);
    manager.removeEventHandler(kCoreEventClass, kAEQuitApplication);
    manager.stopListening();
    mTargetDescForAE.clear();
}

bool AppMainCntlr::isValidScanByDviceBtn() const {
    return PelAgentLink::isValidScanByDeviceBtn(appState(), isModalWindow());
}

void AppMainCntlr::scanFromPerchDeviceBtn(int connectStatus, uint32_t btnStatus, bool isLaunchApp) {
    // The status is stored and shown before any check, so a disconnect still updates the window
    // although no scan follows.
    setConnectStatus(connectStatus);
    if (ui()) ui()->checkConnect();
    // A scan needs connect status 0 and a non-zero button status. For example, (0, 0) just
    // refreshes the display, and (0, 2) goes on if the state and modal check allow it.
    if (connectStatus != 0 || btnStatus == 0 || !isValidScanByDviceBtn()) return;
    const int state = appState();
    // In states 104 and 105 the button repeats the scan, with no job lookup and no change to the
    // automatic quit.
    if (state == 104 || state == 105) {
        againExeScan();
        return;
    }
    const int slot = PelAgentLink::slotForKeyStatus(jobListMdlArray(), btnStatus);
    // A negative slot means that no job matches this button status.
    if (slot < 0) return;
    exeJobScanByLogin(slot);
    // When isLaunchApp is true, the automatic quit setting is left as it is.
    if (!isLaunchApp) setIsAutoCloseApp(true);
}

// Unlike the device button path, this one looks the job up by number and never touches the
// automatic quit.
void AppMainCntlr::scanFromPerchMenu(int jobNum) {
    if (!PelAgentLink::isValidScanByMenu(appState())) return;
    const int slot = PelAgentLink::slotForJobNumber(jobListMdlArray(), jobNum);
    if (slot >= 0) exeJobScanByLogin(slot);
}

void AppMainCntlr::exeJobScanByLogin(int slot) {
    // The heading slot is refused because it holds no job; kMaxSlot itself is still accepted.
    if (slot == PelJobListSettingMdl::kHeadingSlot || slot < 0 || slot > PelJobListSettingMdl::kMaxSlot) return;
    if (!ui() || !ui()->hasJobTable()) return;
    // If the state fails this test, as it may when coming from the device button, the selected row
    // and the stored index stay as they are and startScanByMenu() is still called.
    if (PelAgentLink::isValidScanByMenu(appState())) {
        ui()->selectRowOfJobTable(slot);
        if (const auto settings = appSettingObj()) settings->setSelJobIndex(slot);
        clearProcessAndShiftToMain(LeaveSender::None);
    }
    startScanByMenu();
}

// The outer callback supplies an icon path for a job, and the inner one lets defaultIconPath()
// look up plug-in values through this controller.
QVariantList AppMainCntlr::pipeJobMdlArrayForLogin() const {
    return PelAgentLink::jobMdlArrayForLogin(jobListMdlArray(), [this](const PelJobListSettingMdl& job) {
        return PelAgentLink::defaultIconPath(
            job, [this](const QString& id) { return valueForPluginIDWithType(id, 4).toString(); });
    });
}

std::optional<QVariantMap> AppMainCntlr::pipeAppSettingForLogin() const {
    const std::shared_ptr<PelPrefsSettingMdl> prefs = prefsSettingObj();
    // No record is built until both settings objects exist and the job list has entries, so
    // saveAppSettingForLogin() does not overwrite stored data with a partial record.
    if (!appSettingObj() || !prefs || jobListMdlArray().empty()) return std::nullopt;
    return PelAgentLink::appSettingForLogin(isModalWindow(), appState(), prefs->isShowPlugInScan(),
                                            prefs->isPELResiding(), pipeJobMdlArrayForLogin());
}

void AppMainCntlr::saveAppSettingForLogin() {
    const auto record = pipeAppSettingForLogin();
    if (!record) return;
    // Version 0x1080 itself already gets a file path; lower versions pass an empty one.
    const QString oneKeyFile = PelUtilsMethod::currentOSVersion() >= 0x1080
                                   ? PelAgentLink::oneKeyFilePath(PelBundleAccess::mainBundleIdentifier())
                                   : QString();
    PelAgentLink::storeAppSetting(*record, *pelModelEnv().userDefaults, oneKeyFile);
}
