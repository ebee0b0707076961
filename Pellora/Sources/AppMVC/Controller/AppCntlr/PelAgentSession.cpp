// PelAgentSession: the application's side of the link with its menu-bar agent.
#include "PelAgentSession.h"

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
    if (QFileInfo(path).isDir()) {
        kd::Bundle* bundle = kd::Bundle::withPath(path);
        // A folder that is not a bundle gives an empty identifier, and sendAEToPerchApp then stops
        // before sending anything.
        return bundle ? bundle->identifier() : QString();
    }
    return PelBundleAccess::bundleIdentifierForProgram(path);
}

// The program to start for the agent at `path` (a program file or a bundle folder).
QString agentProgram(const QString& path) {
    if (QFileInfo(path).isDir()) {
        kd::Bundle* bundle = kd::Bundle::withPath(path);
        return bundle ? bundle->executablePath() : QString();
    }
    return path;
}

// Leaves *value untouched when the parameter cannot be read, so the caller's starting value serves
// as the default. The returned error lets a caller tell a missing parameter from a real 0.
OSErr int32Param(const AppleEvent& event, OSType keyword, std::int32_t* value) {
    OSErr err = noErr;
    const auto v = event.paramInt32(keyword, &err);
    if (v) *value = *v;
    return err;
}

}  // namespace

// The order matters: the agent is started, then queried, and after that the application listens
// and installs its handlers, so the launch information is set before these handlers can run. A
// query that fails does not stop the rest; a missing agent, a failed start or a failed listen
// does.
void PelAgentSession::setAppleEvent() {
    AppMainCntlr::LinkHooks& hooks = mCntlr.linkHooks();
    // A path set in the hooks wins over the usual one, even when it is empty, in which case no
    // link is made.
    const QString path = hooks.agentPath ? *hooks.agentPath : PelUtilsMethod::targetAppPath();
    if (path.isEmpty() || !launchTaskApp(path)) return;
    sendAEToPerchApp(path);

    AEManager& manager = AEManager::shared();
    const QString own = PelBundleAccess::mainBundleIdentifier();
    if (own.isEmpty() || manager.startListening(own) != noErr) return;
    manager.attachToEventLoop();
    manager.installEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventConnect,
                                [this](const AppleEvent& event, AppleEvent&) {
                                    // Parameters that are missing stay 0. Key 0 starts no scan, so
                                    // such an event still updates the connection status and
                                    // nothing more.
                                    std::int32_t status = 0, key = 0, launched = 0;
                                    int32Param(event, PelAgentLink::kKeyParam, &status);
                                    int32Param(event, PelAgentLink::kKeyStatus, &key);
                                    int32Param(event, PelAgentLink::kKeyLaunched, &launched);
                                    scanFromPerchDeviceBtn(status, std::uint32_t(key), launched > 0);
                                    return noErr;
                                });
    manager.installEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventAppData,
                                [this](const AppleEvent&, AppleEvent& reply) {
                                    // Saving comes before the reply, so the agent gets its answer
                                    // after the store was attempted. The reply is the same whether
                                    // or not a record was written.
                                    saveAppSettingForLogin();
                                    // Two bytes holding the 16-bit value 1; the agent does not read it.
                                    reply.putParam(PelAgentLink::kKeyReturn, AEDesc(typeSInt32, QByteArray("\x00\x01", 2)));
                                    return noErr;
                                });
    manager.installEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventActiveWindow,
                                [this](const AppleEvent& event, AppleEvent&) {
                                    std::int32_t value = 0;
                                    int32Param(event, PelAgentLink::kKeyParam, &value);
                                    if (value > 0 && mCntlr.ui()) mCntlr.ui()->orderFrontMainWindow();
                                    return noErr;
                                });
    manager.installEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventVersionPanel,
                                [this](const AppleEvent& event, AppleEvent&) {
                                    std::int32_t value = 0;
                                    int32Param(event, PelAgentLink::kKeyParam, &value);
                                    if (value > 0) {
                                        // The about window clears the automatic quit.
                                        mCntlr.setIsAutoCloseApp(false);
                                        if (mCntlr.ui()) mCntlr.ui()->showAboutWindow();
                                    }
                                    return noErr;
                                });
    manager.installEventHandler(PelAgentLink::kClassPerch, PelAgentLink::kEventScan,
                                [this](const AppleEvent& event, AppleEvent&) {
                                    std::int32_t job = 0;
                                    // The error is checked here because 0 could be taken for a job
                                    // number; without the check an event lacking its parameter
                                    // would look for job 0.
                                    if (int32Param(event, PelAgentLink::kKeyParam, &job) == noErr) scanFromPerchMenu(job);
                                    return noErr;
                                });
    // Quitting the agent quits the application, through the same guard as any quit request.
    manager.installEventHandler(kCoreEventClass, kAEQuitApplication, [this](const AppleEvent&, AppleEvent&) {
        mCntlr.performTerminate();
        return noErr;
    });
}

// True means the agent already listens or its start was accepted. It may not be listening yet in
// the second case, which is why sendAEToPerchApp waits.
bool PelAgentSession::launchTaskApp(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    // Running means listening in this runtime folder, where the launch query goes.
    if (AEManager::isPeerListening(agentBundleIdentifier(path))) return true;
    const QString program = agentProgram(path);
    if (program.isEmpty()) return false;
    AppMainCntlr::LinkHooks& hooks = mCntlr.linkHooks();
    // A launcher in the hooks replaces the system one, so the start can be intercepted without
    // running a process.
    const PelDelivery::Launcher launch = hooks.launcher ? hooks.launcher : PelDelivery::systemLauncher();
    return launch(program, {});
}

void PelAgentSession::sendAEToPerchApp(const QString& path) {
    const QString identifier = agentBundleIdentifier(path);
    if (identifier.isEmpty()) return;
    // An identifier that gives no socket path cannot be reached; leaving here keeps the stored
    // target and the controller's launch information as they were.
    if (AEManager::socketPathForIdentifier(identifier).isEmpty()) return;
    // Stored before the wait, so targetDescForAE names the agent even if it never answers.
    mTargetDescForAE = identifier;
    // A just-started agent needs a moment before it listens; its socket file alone is not
    // enough, the query goes out once a connection would be taken.
    AEManager::waitForPeer(identifier, mCntlr.linkHooks().agentStartWaitMs);
    // Sent even when the wait ran out. The query then answers zeros, and these replace the
    // controller's launch information.
    const PelAgentLink::LaunchInfo info = PelAgentLink::queryLaunchInfo(identifier);
    // The argument order is type, job, key, connection, which differs from the field order of
    // LaunchInfo; three of the values are int, so a swap would compile unnoticed.
    mCntlr.setLaunchInfo(info.launchType, info.jobNum, info.btnStatus, info.connectStatus);
}

// Undoes setAppleEvent. The handlers hold a pointer to this object, so this must run before it is
// destroyed, and an event added there has to be added to this list as well. Handlers go first,
// then listening ends.
void PelAgentSession::releaseAgentTarget() {
    AEManager& manager = AEManager::shared();
    for (OSType id : {PelAgentLink::kEventConnect, PelAgentLink::kEventAppData, PelAgentLink::kEventActiveWindow,
                      PelAgentLink::kEventVersionPanel, PelAgentLink::kEventScan})
        manager.removeEventHandler(PelAgentLink::kClassPerch, id);
    manager.removeEventHandler(kCoreEventClass, kAEQuitApplication);
    manager.stopListening();
    mTargetDescForAE.clear();
}

bool PelAgentSession::isValidScanByDviceBtn() const {
    return PelAgentLink::isValidScanByDeviceBtn(mCntlr.appState(), mCntlr.isModalWindow());
}

// The connection status is passed on in any case, even when no scan follows. With status 0 and key
// 3, state 10 starts the job that has key 3, state 104 repeats the last scan through againExeScan,
// and state 200 starts nothing.
void PelAgentSession::scanFromPerchDeviceBtn(int connectStatus, uint32_t btnStatus, bool isLaunchApp) {
    mCntlr.setConnectStatus(connectStatus);
    if (mCntlr.ui()) mCntlr.ui()->checkConnect();
    // Tested after checkConnect, so a state or modal window changed by that call already counts
    // here.
    if (connectStatus != 0 || btnStatus == 0 || !isValidScanByDviceBtn()) return;
    const int state = mCntlr.appState();
    // These two states pass the key check but not the menu check, so they are handled before the
    // slot lookup; which key was pressed makes no difference here.
    if (state == 104 || state == 105) {
        mCntlr.againExeScan();
        return;
    }
    const int slot = PelAgentLink::slotForKeyStatus(mCntlr.jobListMdlArray(), btnStatus);
    if (slot < 0) return;
    exeJobScanByLogin(slot);
    // Set after the scan starter returns, whatever came of it, and left alone when the event says
    // the application was launched for this key.
    if (!isLaunchApp) mCntlr.setIsAutoCloseApp(true);
}

// A negative number such as -1 leads to slot 0, the free scan. An unknown number gives -1 and
// nothing happens.
void PelAgentSession::scanFromPerchMenu(int jobNum) {
    if (!PelAgentLink::isValidScanByMenu(mCntlr.appState())) return;
    const int slot = PelAgentLink::slotForJobNumber(mCntlr.jobListMdlArray(), jobNum);
    if (slot >= 0) exeJobScanByLogin(slot);
}

// Accepts slot 0 and slots 2 up to kMaxSlot, and does not check that the slot holds a job. Without
// a window or its job table nothing is started.
void PelAgentSession::exeJobScanByLogin(int slot) {
    if (slot == PelJobListSettingMdl::kHeadingSlot || slot < 0 || slot > PelJobListSettingMdl::kMaxSlot) return;
    if (!mCntlr.ui() || !mCntlr.ui()->hasJobTable()) return;
    // startScanByMenu takes no slot, so the job must be chosen before that call: the row is
    // selected, the index stored, and the view brought back to main. In a state outside the menu
    // ranges this block is skipped and the selection stays as it is.
    if (PelAgentLink::isValidScanByMenu(mCntlr.appState())) {
        mCntlr.ui()->selectRowOfJobTable(slot);
        if (const auto settings = mCntlr.appSettingObj()) settings->setSelJobIndex(slot);
        mCntlr.clearProcessAndShiftToMain(AppMainCntlr::LeaveSender::None);
    }
    mCntlr.startScanByMenu();
}

// Type 4 asks the controller for the value used as the plug-in's icon path. If it has no text form
// the path is empty, and the entry carries 0 as its icon.
QVariantList PelAgentSession::pipeJobMdlArrayForLogin() const {
    return PelAgentLink::jobMdlArrayForLogin(mCntlr.jobListMdlArray(), [this](const PelJobListSettingMdl& job) {
        return PelAgentLink::defaultIconPath(
            job, [this](const QString& id) { return mCntlr.valueForPluginIDWithType(id, 4).toString(); });
    });
}

// Gives nothing until the settings, the preferences and at least one job slot exist.
// saveAppSettingForLogin then leaves the stored record alone instead of replacing it with an
// incomplete one. The application settings are tested for presence but add no value to the record.
std::optional<QVariantMap> PelAgentSession::pipeAppSettingForLogin() const {
    const std::shared_ptr<PelPrefsSettingMdl> prefs = mCntlr.prefsSettingObj();
    if (!mCntlr.appSettingObj() || !prefs || mCntlr.jobListMdlArray().empty()) return std::nullopt;
    return PelAgentLink::appSettingForLogin(mCntlr.isModalWindow(), mCntlr.appState(), prefs->isShowPlugInScan(),
                                            prefs->isPELResiding(), pipeJobMdlArrayForLogin());
}

void PelAgentSession::saveAppSettingForLogin() {
    const auto record = pipeAppSettingForLogin();
    if (!record) return;
    // Below 0x1080 the path stays empty, and storeAppSetting then writes the user defaults without
    // the extra file.
    const QString oneKeyFile = PelUtilsMethod::currentOSVersion() >= 0x1080
                                   ? PelAgentLink::oneKeyFilePath(PelBundleAccess::mainBundleIdentifier())
                                   : QString();
    // userDefaults is dereferenced here, so the model environment must be set up before the agent
    // can ask for the record.
    PelAgentLink::storeAppSetting(*record, *pelModelEnv().userDefaults, oneKeyFile);
}
