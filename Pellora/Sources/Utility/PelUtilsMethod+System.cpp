// System version, locale, Info.plist, archived dictionaries, icons and the process list.
#include <QDir>
#include <QFileIconProvider>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Linux appends " (deleted)" to the link target when a running program's file has been
    // removed. Cutting these 10 characters gives back the former path.
    if (target.endsWith(QLatin1String(" (deleted)"))) target.chop(10);
    return target;
}

// A lock is named by a program's file name: no folders, nothing hidden.
bool isPlainLockName(const QString& name) {
    // The name becomes part of a path; without a "/" the lock file stays directly inside the
    // runtime folder.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'));
}

// The program's real path when it exists, else the path as given.
QString canonicalProgram(const QString& program) {
    const QString canonical = QFileInfo(program).canonicalFilePath();
    return canonical.isEmpty() ? program : canonical;
}

}  // namespace

std::uint32_t PelUtilsMethod::currentOSVersion() { return kSystemVersion; }

// In the packed form 0x103F is the upper end of 10.3.x. The fixed 0x1095 lies above it, so the
// answer is false.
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
    // An empty archive is answered like a missing dictionary, so a result that is present holds at
    // least one byte.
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

// The agent is expected beside this program: with /opt/x/bin/Main running and the name "Helper"
// the answer is /opt/x/bin/Helper. Whether that file exists is not checked.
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
        // /proc also holds folders such as "sys" and "net"; only the numeric names are process
        // ids.
        if (!numeric) continue;
        // Only this user's processes show their program; the others cannot be read.
        const QString exe = resolvedExecutable(QStringLiteral("/proc/") + entry + QStringLiteral("/exe"));
        if (exe.isEmpty()) continue;
        // Programs that belong to no bundle are listed too, with an empty identifier.
        processes.append(PelProcessInfo{pid, exe, PelBundleAccess::bundleIdentifierForProgram(exe)});
    }
    return processes;
}

// Answers an open descriptor that holds the lock, -1 when the lock is already held, or -2 when the
// lock file cannot be used. The lock lives as long as the descriptor, so the caller must keep it
// open for as long as the instance counts as running; the kernel drops it when the process ends,
// even after a crash.
int PelUtilsMethod::acquireInstanceLock(const QString& runtimeFolder, const QString& name, const QString& executable) {
    if (!QDir::isAbsolutePath(runtimeFolder) || !isPlainLockName(name)) return -2;
    const QByteArray path = QFile::encodeName(runtimeFolder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    // There is no O_TRUNC because the file may still belong to a holder whose path must stay
    // readable. O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold
    // the lock beyond this program's end. O_NOFOLLOW fails on a symbolic link.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -2;
    struct stat st {};
    // Checked on the descriptor, not on the path, so the answer concerns the very file that gets
    // locked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return -2;
    }
    ::fchmod(fd, 0600);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // Whoever finds the lock held reads who holds it.
    const QByteArray program = QFile::encodeName(executable);
    // Emptying the file first keeps the tail of a longer earlier path from surviving behind a
    // shorter one. A failed write is tolerated: the lock still holds, and instanceLockHolder then
    // answers an empty path.
    if (::ftruncate(fd, 0) == 0 && !program.isEmpty()) {
        const ssize_t written = ::pwrite(fd, program.constData(), size_t(program.size()), 0);
        (void)written;
    }
    return fd;
}

// Nothing means that no holder was found or the file cannot be used; an empty string means that
// the lock is held but no path could be read.
std::optional<QString> PelUtilsMethod::instanceLockHolder(const QString& runtimeFolder, const QString& name) {
    if (!QDir::isAbsolutePath(runtimeFolder) || !isPlainLockName(name)) return std::nullopt;
    const QByteArray path = QFile::encodeName(runtimeFolder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return std::nullopt;
    }
    // A shared lock is refused while a holder has the exclusive one. Being shared, it also keeps
    // two simultaneous probes from taking each other for a holder. Closing the descriptor gives it
    // back.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        // Nobody holds it: a lock file left by a program that ended.
        ::close(fd);
        return std::nullopt;
    }
    QByteArray program(4096, '\0');
    const ssize_t n = ::pread(fd, program.data(), size_t(program.size()), 0);
    ::close(fd);
    // Both an empty file (0) and a read error (-1) end as an empty path.
    program.truncate(n > 0 ? int(n) : 0);
    return QFile::decodeName(program);
}

bool PelUtilsMethod::isAnotherCopyRunning(const QString& runtimeFolder, const QString& ownName,
                                          const QString& ownExecutable, const QString& partnerName,
                                          const QString& partnerExecutable) {
    // If the lock is held from /home/u/bin/Main while executable is /opt/x/bin/Main, another copy
    // is running. The same path on both sides does not count, so a second start of one copy is not
    // detected here.
    auto elsewhere = [&](const QString& name, const QString& executable) {
        if (name.isEmpty()) return false;
        const std::optional<QString> holder = instanceLockHolder(runtimeFolder, name);
        // A holder that has not written its path yet counts as elsewhere only when it did.
        return holder && !holder->isEmpty() && *holder != executable;
    };
    return elsewhere(ownName, ownExecutable) || elsewhere(partnerName, partnerExecutable);
}

// /opt/x/bin/Main and /home/u/bin/Main both give "Main". Copies in different folders thus meet at
// one lock file, which isAnotherCopyRunning depends on.
QString PelUtilsMethod::instanceLockName(const QString& program) {
    return QFileInfo(program).fileName();
}

bool PelUtilsMethod::isAppLaunched() {
    // Paths are compared as plain strings, so symbolic links are resolved first. Without an agent
    // name the agent's path and lock name are empty and its test is skipped; without
    // XDG_RUNTIME_DIR the answer is false.
    const QString ownExecutable = canonicalProgram(PelBundleAccess::mainExecutablePath());
    const QString agentExecutable = canonicalProgram(targetAppPath());
    return isAnotherCopyRunning(qEnvironmentVariable("XDG_RUNTIME_DIR"), instanceLockName(ownExecutable),
                                ownExecutable, instanceLockName(agentExecutable), agentExecutable);
}
