// PelAgentLink: the application's side of the link with its menu-bar agent, apart from the
// main controller: the event codes, the launch query and its reply record, the rules that
// pick a job for a key press or a menu choice, and the settings record "ZQ_AppSetting" that
// the agent reads to build its job menu. PelAgentSession puts these together.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Carbon/AEDesc.h"
#include "PelAgentProtocol.h"

class PelJobListSettingMdl;
class PelUserDefaults;

namespace PelAgentLink {

using namespace PelAgentProtocol;

// Why the application was launched, as the agent tells it.
struct LaunchInfo {
    int launchType = 0;       // 0 plain, 1 a job from the agent's menu, 2 the panel key
    int connectStatus = 0;    // type 0: the agent's connection status
    int jobNum = 0;           // type 1
    std::uint32_t btnStatus = 0;  // type 2
    bool operator==(const LaunchInfo&) const = default;
};

// The launch record (any property-list format) read into launch information. Every field
// starts at 0; a value of the wrong kind, or a record that does not parse, changes nothing.
LaunchInfo parseLaunchRecord(const QByteArray& data);

// The launch query: 'evPL'/'CkSt' to the agent's bundle identifier, waiting with the default
// time-out. The target descriptor is stored in *target when it could be built. Any failure
// answers all 0.
LaunchInfo queryLaunchInfo(const QString& agentBundleIdentifier, kd::carbon::AEDesc* target = nullptr);

// The job slots, index = slot; null entries are slots without a job.
using JobSlots = std::vector<std::shared_ptr<PelJobListSettingMdl>>;

// The slot a key status starts: the first slot other than 1 whose job has a key and the key
// status is above 0xFFFF, or whose key number equals the status's low 16 bits. -1 when none.
int slotForKeyStatus(const JobSlots& jobs, std::uint32_t keyStatus);
// The slot a menu choice starts: 0 for a negative job number, else the first slot other than
// 1 whose job number is that number. -1 when none.
int slotForJobNumber(const JobSlots& jobs, int jobNum);
// A key press may start a scan: no modal window, and the state is main (0-99), scan finished
// (104-105) or output finished (above 305).
bool isValidScanByDeviceBtn(int appState, bool isModal);
// A menu choice may start a scan: main (0-99) or output finished (above 305).
bool isValidScanByMenu(int appState);

// Where the agent takes an entry's icon: (function type, job) -> path; empty for none.
using IconPathResolver = std::function<QString(const PelJobListSettingMdl& job)>;
// The icon path of the Part's table for the standard functions; plug-in icons come from
// `pluginIconPath` (plug-in id -> icon file).
QString defaultIconPath(const PelJobListSettingMdl& job, const std::function<QString(const QString&)>& pluginIconPath);

// One menu entry per listed job in slot order: slot 0 always; slot 1 never; slots 2-11 only
// with a job whose title is not empty.
QVariantList jobMdlArrayForLogin(const JobSlots& jobs, const IconPathResolver& iconPath);
// The whole settings record.
QVariantMap appSettingForLogin(bool isModal, int appState, bool startAppPlugInScan, bool showIconLogInPC,
                               const QVariantList& jobMdlArray);

// Stores the archived record under "ZQ_AppSetting" in the user defaults and, when
// `oneKeyFilePath` is not empty, also writes {"ZQ_AppSetting": data} there as a property list
// (atomically, mode 0600). False when the record cannot be archived or the file written.
bool storeAppSetting(const QVariantMap& record, PelUserDefaults& defaults, const QString& oneKeyFilePath);

// The extension-less file the agent reads first: the application's user-defaults folder
// joined with its bundle identifier. Empty without an identifier.
QString oneKeyFilePath(const QString& bundleIdentifier);

}  // namespace PelAgentLink
