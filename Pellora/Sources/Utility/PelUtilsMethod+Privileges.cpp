// Removal of an output plug-in that may need administrator rights.
//
// A plug-in in a plug-ins folder that this user owns and may write is removed directly. Anything else goes through one fixed helper program run by pkexec;
// the helper checks the path again itself, refuses symbolic links and reports its real
// result. Either way success means the folder is gone afterwards.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>

#include "KdFileSystem.h"
#include "PelBundleAccess.h"
#include "PelUtilsMethod.h"
#include "PelUtilsTesting.h"

namespace {

// Status codes in the platform's authorization range.
constexpr int kStatusInvalidRef = -60002;     // no authorization
constexpr int kStatusDenied = -60005;         // the administrator check failed
constexpr int kStatusCanceled = -60006;       // the user dismissed the prompt
constexpr int kStatusInvalidPath = -60003;    // not a plug-in folder of this application
constexpr int kStatusRemovalFailed = -60008;  // the folder is still there

QMutex gAuthorizationLock;
bool gAuthorization = false;

int runWithPkexec(const QString& helper, const QStringList& arguments) {
    QProcess process;
    process.setProgram(QStringLiteral("pkexec"));
    process.setArguments(QStringList{helper} + arguments);
    process.start();
    if (!process.waitForStarted(5000)) return kStatusDenied;
    // The administrator prompt waits for a person; give it a generous bound.
    if (!process.waitForFinished(10 * 60 * 1000)) {
        process.kill();
        process.waitForFinished(1000);
        return kStatusCanceled;
    }
    if (process.exitStatus() != QProcess::NormalExit) return kStatusRemovalFailed;
    return process.exitCode();
}

PelUtilsTesting::PrivilegedRunner gRunner = &runWithPkexec;

QString canonicalFolder(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// A plug-ins folder of this user's own (not a system-wide installation).
bool isOwnWritableFolder(const QString& path) {
    struct stat st;
    const QByteArray p = QFile::encodeName(path);
    return ::stat(p.constData(), &st) == 0 && st.st_uid == ::geteuid() && ::access(p.constData(), W_OK) == 0;
}

QString removerProgram() {
    const QString program = PelBundleAccess::mainExecutablePath();
    return QFileInfo(program).absolutePath() + QStringLiteral("/../lib/Pellora/PelPluginRemover");
}

}  // namespace

namespace PelUtilsTesting {
PrivilegedRunner setPrivilegedRunner(PrivilegedRunner runner) {
    PrivilegedRunner old = gRunner;
    gRunner = runner ? runner : &runWithPkexec;
    return old;
}
}  // namespace PelUtilsTesting

QString PelUtilsMethod::builtInPlugInsPath() {
    const QString bundle = PelBundleAccess::mainBundlePath();
    return bundle.isEmpty() ? QString() : bundle + QStringLiteral("/PlugIns");
}

int PelUtilsMethod::createSetupAuthorization() {
    QMutexLocker lock(&gAuthorizationLock);
    gAuthorization = true;
    return 0;
}

int PelUtilsMethod::acquireRight() {
    // The right is asked for when the helper runs: pkexec prompts for an administrator.
    return 0;
}

int PelUtilsMethod::releaseAuthorization() {
    QMutexLocker lock(&gAuthorizationLock);
    gAuthorization = false;
    return 0;
}

int PelUtilsMethod::removeFileWithPrivileges(const QString& path) {
    const QString plugIns = canonicalFolder(builtInPlugInsPath());
    const QFileInfo info(path);
    if (path.isEmpty() || plugIns.isEmpty() || info.suffix() != QLatin1String("plugin") ||
        canonicalFolder(info.absolutePath()) != plugIns)
        return kStatusInvalidPath;
    {
        QMutexLocker lock(&gAuthorizationLock);
        if (!gAuthorization) return kStatusInvalidRef;
    }
    if (const int status = acquireRight(); status != 0) return status;

    const QString target = plugIns + QLatin1Char('/') + info.fileName();
    const KdFileSystem::EntryKind kind = KdFileSystem::entryKind(target);
    if (kind == KdFileSystem::EntryKind::Missing) return 0;
    if (kind != KdFileSystem::EntryKind::Directory) return kStatusInvalidPath;

    if (isOwnWritableFolder(plugIns)) {
        KdFileSystem::removeTreeNoFollow(target);
    } else {
        const int status = gRunner(removerProgram(), QStringList{target});
        if (status == 126) return kStatusCanceled;
        if (status == 127) return kStatusDenied;
        if (status != 0 && KdFileSystem::entryKind(target) != KdFileSystem::EntryKind::Missing) return status;
    }
    return KdFileSystem::entryKind(target) == KdFileSystem::EntryKind::Missing ? 0 : kStatusRemovalFailed;
}
