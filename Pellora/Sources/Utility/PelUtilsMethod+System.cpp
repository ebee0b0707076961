// System version, locale, Info.plist, archived dictionaries, icons and the process list.
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>

#include "Foundation/PropertyList.h"
#include "KD_Func.h"
#include "PelBundleAccess.h"
#include "PelUtilsMethod.h"

namespace {

// The system answers one version, 10.9.5 in the packed form, so that the newest branch of
// every version test applies.
constexpr std::uint32_t kSystemVersion = 0x1095;

QString resolvedExecutable(const QString& procLink) {
    QString target = QFileInfo(procLink).symLinkTarget();
    if (target.endsWith(QLatin1String(" (deleted)"))) target.chop(10);
    return target;
}

bool isInside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

std::uint32_t PelUtilsMethod::currentOSVersion() { return kSystemVersion; }

bool PelUtilsMethod::isOS1030() { return currentOSVersion() <= 0x103F; }

QString PelUtilsMethod::currentLocaleStr() {
    const QStringList localizations = PelBundleAccess::preferredLocalizations();
    return localizations.isEmpty() ? QString() : localizations.front();
}

bool PelUtilsMethod::isEqualToLocaleStr(const QString& locale) {
    const QString current = currentLocaleStr();
    return !current.isEmpty() && !locale.isEmpty() && current == locale;
}

QVariant PelUtilsMethod::objectFromInfoDict(const QString& key) { return PelBundleAccess::infoValue(key); }

std::optional<QByteArray> PelUtilsMethod::encodeDictToData(const std::optional<QVariantMap>& dict) {
    if (!dict) return std::nullopt;
    QByteArray data = kd::PropertyList::archive(*dict);
    if (data.isEmpty()) return std::nullopt;
    return data;
}

std::optional<QVariantMap> PelUtilsMethod::decodeDataToDict(const std::optional<QByteArray>& data) {
    if (!data) return std::nullopt;
    return kd::PropertyList::unarchive(*data);
}

QString PelUtilsMethod::defaultMailAppPath() { return KD_Func::defaultMailAppPath(); }

QIcon PelUtilsMethod::fileIcnImage(const QString& path) {
    if (!KD_Func::isExistsFile(path)) return {};
    QFileIconProvider provider;
    return provider.icon(QFileInfo(path));
}

QIcon PelUtilsMethod::defaultOSFolderIcnImage() {
    QFileIconProvider provider;
    return provider.icon(QAbstractFileIconProvider::Folder);
}

QString PelUtilsMethod::targetAppPath() {
    const QString agentName = objectFromInfoDict(QStringLiteral("KDTaskAppName")).toString();
    const QString program = PelBundleAccess::mainExecutablePath();
    if (agentName.isEmpty() || program.isEmpty()) return {};
    return QFileInfo(program).absolutePath() + QLatin1Char('/') + agentName;
}

QList<PelProcessInfo> PelUtilsMethod::runningProcesses() {
    QList<PelProcessInfo> processes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) continue;
        // Only this user's processes show their program; the others cannot be read.
        const QString exe = resolvedExecutable(QStringLiteral("/proc/") + entry + QStringLiteral("/exe"));
        if (exe.isEmpty()) continue;
        processes.append(PelProcessInfo{pid, exe, PelBundleAccess::bundleIdentifierForProgram(exe)});
    }
    return processes;
}

bool PelUtilsMethod::isLaunchedApp(const QString& path) {
    if (!KD_Func::isExistsFile(path)) return false;
    QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty()) target = path;
    const QList<PelProcessInfo> processes = runningProcesses();
    for (const PelProcessInfo& process : processes)
        if (isInside(process.executablePath, target)) return true;
    return false;
}

bool PelUtilsMethod::isAnotherCopyRunning(const QList<PelProcessInfo>& processes, const QString& ownIdentifier,
                                          const QString& ownExecutable, const QString& agentIdentifier,
                                          const QString& agentExecutable) {
    auto isOtherCopy = [](const PelProcessInfo& process, const QString& identifier, const QString& executable) {
        if (identifier.isEmpty() || executable.isEmpty()) return false;
        return process.bundleIdentifier == identifier && process.executablePath != executable;
    };
    for (const PelProcessInfo& process : processes) {
        if (isOtherCopy(process, ownIdentifier, ownExecutable)) return true;
        if (isOtherCopy(process, agentIdentifier, agentExecutable)) return true;
    }
    return false;
}

bool PelUtilsMethod::isAppLaunched() {
    const QString ownIdentifier = PelBundleAccess::mainBundleIdentifier();
    const QString ownExecutable = PelBundleAccess::mainExecutablePath();
    const QString agentProgram = targetAppPath();
    QString agentExecutable = QFileInfo(agentProgram).canonicalFilePath();
    if (agentExecutable.isEmpty()) agentExecutable = agentProgram;
    const QString agentIdentifier = PelBundleAccess::bundleIdentifierForProgram(agentProgram);
    return isAnotherCopyRunning(runningProcesses(), ownIdentifier, ownExecutable, agentIdentifier, agentExecutable);
}
