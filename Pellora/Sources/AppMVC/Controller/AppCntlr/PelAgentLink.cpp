/*
 * Turns what the agent sends into launch information, job slots and yes/no answers, and builds the
 * settings record that goes the other way. A launch query passes its reply to the record parser,
 * which falls back to zeros on bad input; the slot functions then map a key status or job number
 * to a slot index. For the agent's menu, the list of job entries is placed in the settings record,
 * which is archived and stored. The functions keep no state between calls, so results depend on
 * the arguments, the preferences store and the system.
 */
#include "PelAgentLink.h"

#include <QFileInfo>
#include <QMetaType>

#include "Carbon/AEManager.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "KD_Func.h"
#include "PelFuncSettingMdl.h"
#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PelUtilsMethod.h"

namespace PelAgentLink {

namespace {

// Bool counts as a number, so true reads as 1. A string does not, which is why parseLaunchRecord
// ignores a string where it asks for a number.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A number's value as a 32-bit word (real numbers truncate, as an integer reading does).
std::int64_t numberValue(const QVariant& v) {
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (v.typeId() == QMetaType::Double) return std::int64_t(v.toDouble());
    if (v.typeId() == QMetaType::ULongLong) return std::int64_t(v.toULongLong());
    return v.toLongLong();
}

// Numbers and strings give an integer reading; a string reads its leading digits.
std::optional<int> integerReading(const QVariant& v) {
    // Narrowing keeps the low 32 bits, so 4294967295 reads as -1.
    if (isNumber(v)) return int(std::int32_t(numberValue(v)));
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // After the scan, end stands behind an optional sign and the digits that follow: "12abc"
        // gives 12 and "-3" gives -3. Without digits, or with a value too large for 64 bits, the
        // conversion fails and the reading is 0, so a string never yields nullopt.
        qsizetype end = 0;
        if (end < s.size() && (s[end] == u'-' || s[end] == u'+')) ++end;
        while (end < s.size() && s[end].isDigit()) ++end;
        bool ok = false;
        const qint64 value = s.left(end).toLongLong(&ok);
        return ok ? int(std::int32_t(value)) : 0;
    }
    // A missing key arrives here as an invalid QVariant, and the caller then keeps its default.
    return std::nullopt;
}

}  // namespace

// The launch type is read first because it decides which field receives the one data value. Type 1
// with "7" sets jobNum to 7, while type 2 with 65538 sets btnStatus to 65538. Without a type the
// value is read as the connection status; with a type above 2 the type is kept and the value
// ignored.
LaunchInfo parseLaunchRecord(const QByteArray& data) {
    LaunchInfo info;
    if (data.isEmpty()) return info;
    const auto parsed = kd::PropertyList::fromData(data);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap) return info;
    const QVariantMap record = parsed->toMap();
    if (auto type = integerReading(record.value(kLaunchTypeKey))) info.launchType = *type;
    const QVariant value = record.value(kDataForScanKey);
    if (info.launchType == 0 && isNumber(value)) {
        info.connectStatus = int(std::int32_t(numberValue(value)));
    } else if (info.launchType == 1) {
        // A job number may come as a string too, unlike the values of types 0 and 2.
        if (auto job = integerReading(value)) info.jobNum = *job;
    } else if (info.launchType == 2 && isNumber(value)) {
        info.btnStatus = std::uint32_t(numberValue(value));
    }
    return info;
}

LaunchInfo queryLaunchInfo(const QString& agentBundleIdentifier, kd::carbon::AEDesc* target) {
    using namespace kd::carbon;
    if (agentBundleIdentifier.isEmpty()) return {};
    const AEDesc address = AEDesc::bundleID(agentBundleIdentifier);
    // Filled before sending, so the caller has the address even when the query fails.
    if (target) *target = address;
    AppleEvent reply;
    const OSErr err =
        AEManager::shared().send(AppleEvent(kClassLaunch, kEventCheckStatus, address), &reply, kSendWaitReply,
                                 kAEDefaultTimeout);
    // A failed query gives the same result as a plain launch with connection status 0; the caller
    // cannot tell them apart.
    if (err != noErr) return {};
    const AEDesc* record = reply.param(kKeyReturn);
    if (!record || record->data().isEmpty()) return {};
    return parseLaunchRecord(record->data());
}

// Status 3 picks the first job whose key is 3. Status 0x10003 is above 0xFFFF, so the first job
// with a key other than -1 wins, even if that key is 5. A job with key -1 never matches, because
// the low 16 bits give 0 to 65535.
int slotForKeyStatus(const JobSlots& jobs, std::uint32_t keyStatus) {
    for (int slot = 0; slot < int(jobs.size()) && slot <= PelJobListSettingMdl::kMaxSlot; ++slot) {
        if (slot == PelJobListSettingMdl::kHeadingSlot || !jobs[size_t(slot)]) continue;
        const std::int32_t key = jobs[size_t(slot)]->jList_ScanBtnStatus();
        if ((keyStatus > 0xFFFF && key != -1) || std::int32_t(keyStatus & 0xFFFF) == key) return slot;
    }
    return -1;
}

int slotForJobNumber(const JobSlots& jobs, int jobNum) {
    // Answered without looking at the list, so slot 0 is returned even when it holds no job.
    if (jobNum < 0) return PelJobListSettingMdl::kFreeScanSlot;
    for (int slot = 0; slot < int(jobs.size()) && slot <= PelJobListSettingMdl::kMaxSlot; ++slot) {
        if (slot == PelJobListSettingMdl::kHeadingSlot || !jobs[size_t(slot)]) continue;
        if (jobs[size_t(slot)]->jList_Num() == jobNum) return slot;
    }
    return -1;
}

bool isValidScanByDeviceBtn(int appState, bool isModal) {
    if (isModal) return false;
    // 305 itself is refused and 306 passes; negative states and 100 to 103 are refused too.
    return (appState >= 0 && appState <= 99) || appState == 104 || appState == 105 || appState > 305;
}

bool isValidScanByMenu(int appState) { return (appState >= 0 && appState <= 99) || appState > 305; }

QString defaultIconPath(const PelJobListSettingMdl& job, const std::function<QString(const QString&)>& pluginIconPath) {
    const auto func = job.jList_FuncSettingMdl();
    switch (job.jList_FunctionType()) {
    case PelFuncSettingMdl::FuncMail:
        return PelUtilsMethod::defaultMailAppPath();
    case PelFuncSettingMdl::FuncPrint:
        return func ? KD_Func::applicationPathNamed(func->printerName()) : QString();
    case PelFuncSettingMdl::FuncApplication:
        // Without a settings object, or with send type 0, the Evernote path is used.
        if (func && func->sendAppType() != 0) return func->applicationName().value_or(QString());
        return KD_Func::defaultEvernotePath();
    case PelFuncSettingMdl::FuncPlugin:
        return pluginIconPath ? pluginIconPath(job.jList_PluginID().value_or(QString())) : QString();
    default:
        return {};
    }
}

QVariantList jobMdlArrayForLogin(const JobSlots& jobs, const IconPathResolver& iconPath) {
    QVariantList entries;
    for (int slot = 0; slot < int(jobs.size()) && slot <= PelJobListSettingMdl::kMaxSlot; ++slot) {
        const auto& job = jobs[size_t(slot)];
        if (slot == PelJobListSettingMdl::kHeadingSlot || !job) continue;
        // The free-scan slot is listed even when its job is blank.
        if (slot != PelJobListSettingMdl::kFreeScanSlot && job->isBlankJob()) continue;
        QVariantMap entry;
        entry.insert(kMenuBtnStateKey, qint64(job->jList_ScanBtnStatus()));
        entry.insert(kMenuFuncTypeKey, qint64(job->jList_FunctionType()));
        const QString icon = iconPath ? iconPath(*job) : QString();
        // A missing icon or title is written as the number 0, not as an empty string, so a reader
        // must check the value's type before using it as text.
        entry.insert(kMenuFuncIcnsPathKey, icon.isEmpty() ? QVariant(qint64(0)) : QVariant(icon));
        const auto& title = job->jList_Title();
        entry.insert(kMenuTitleStrKey, title ? QVariant(*title) : QVariant(qint64(0)));
        entry.insert(kMenuNumKey, qint64(job->jList_Num()));
        entries.append(entry);
    }
    return entries;
}

QVariantMap appSettingForLogin(bool isModal, int appState, bool startAppPlugInScan, bool showIconLogInPC,
                               const QVariantList& jobMdlArray) {
    return QVariantMap{
        {kIsModalKey, isModal},
        {kAppStateKey, qint64(appState)},
        {kStartAppPlugInScnKey, startAppPlugInScan},
        {kShowIcnLogInPCKey, showIconLogInPC},
        {kJobMdlArrayKey, jobMdlArray},
    };
}

// The defaults are set before the file is written, so a false caused by the file still leaves the
// new record in the defaults. Both places get the same archived bytes.
bool storeAppSetting(const QVariantMap& record, PelUserDefaults& defaults, const QString& oneKeyFilePath) {
    const auto data = PelUtilsMethod::encodeDictToData(record);
    if (!data || data->isEmpty()) return false;
    defaults.setObject(kAppSettingKey, *data);
    if (oneKeyFilePath.isEmpty()) return true;
    return kd::PropertyList::writeDictionary(oneKeyFilePath, QVariantMap{{kAppSettingKey, *data}});
}

QString oneKeyFilePath(const QString& bundleIdentifier) {
    // With a defaults file /p/x.plist for identifier x, the result is /p/x.
    if (bundleIdentifier.isEmpty()) return {};
    return QFileInfo(kd::UserDefaults::pathForIdentifier(bundleIdentifier)).absolutePath() + QLatin1Char('/') +
           bundleIdentifier;
}

}  // namespace PelAgentLink
