/*
 * Keeps the table of replaceable hooks through which the models reach the system: locale, folders,
 * printers, icons, clock and defaults. The environment in use is a merge of the installed one, if
 * any, with the system hooks filling its gaps. It is worked out on first use and again whenever a
 * PelModelEnvScope begins or ends. Shared print information is held apart under its own lock and
 * is read through a hook.
 */
#include "PelModelEnv.h"

#include "PelPlatformBridge.h"

#include "Foundation/Clock.h"
#include "KD_Func.h"
#include "PelUtilsMethod.h"

#include <QPrinterInfo>

#include <mutex>

namespace {

std::mutex sPrintInfoLock;
std::optional<QVariantMap> sSharedPrintInfo;

QImage iconImage(const QIcon& icon)
{
    if (icon.isNull())
        return QImage();
    return icon.pixmap(16, 16).toImage();
}

// Null while no scope has installed an environment; resolve then uses the system hooks alone.
std::unique_ptr<PelModelEnv>& installedEnv()
{
    static std::unique_ptr<PelModelEnv> env;
    return env;
}

PelModelEnv& resolvedEnv()
{
    static PelModelEnv env;
    return env;
}

// Fills the hooks that the installed environment leaves empty from the system's.
void resolve()
{
    // Each merge starts from the installed environment and not from the last result, so hooks of
    // an ended scope do not linger. A hook added to PelModelEnv needs its own line below, or it
    // stays empty when an environment leaves it out.
    PelModelEnv merged = installedEnv() ? *installedEnv() : PelModelEnv();
    const PelModelEnv sys = PelModelEnv::system();
    if (!merged.currentLocaleStr) merged.currentLocaleStr = sys.currentLocaleStr;
    if (!merged.defaultPictureFolder) merged.defaultPictureFolder = sys.defaultPictureFolder;
    if (!merged.defaultPrinterName) merged.defaultPrinterName = sys.defaultPrinterName;
    if (!merged.sharedPrintInfoDict) merged.sharedPrintInfoDict = sys.sharedPrintInfoDict;
    if (!merged.localizedString) merged.localizedString = sys.localizedString;
    if (!merged.now) merged.now = sys.now;
    if (!merged.applicationPath) merged.applicationPath = sys.applicationPath;
    if (!merged.defaultMailAppPath) merged.defaultMailAppPath = sys.defaultMailAppPath;
    if (!merged.folderIcon) merged.folderIcon = sys.folderIcon;
    if (!merged.fileIcon) merged.fileIcon = sys.fileIcon;
    if (!merged.themeIcon) merged.themeIcon = sys.themeIcon;
    if (!merged.userDefaults) merged.userDefaults = sys.userDefaults;
    // Assigns into the same object, so references already returned by pelModelEnv stay valid but
    // see the new hooks.
    resolvedEnv() = std::move(merged);
}

}  // namespace

PelModelEnv PelModelEnv::system()
{
    PelModelEnv env;
    env.currentLocaleStr = pelSystemLocaleStr;
    env.defaultPictureFolder = [] { return KD_Func::defaultPictureFolder(); };
    env.defaultPrinterName = [] { return QPrinterInfo::defaultPrinterName(); };
    // Reads the value at call time under the lock, so a later pelSetSharedPrintInfoDict is seen
    // without resolving again.
    env.sharedPrintInfoDict = []() -> std::optional<QVariantMap> {
        std::lock_guard lock(sPrintInfoLock);
        return sSharedPrintInfo;
    };
    env.localizedString = pelSystemLocalizedString;
    env.now = [] { return kd::Clock::current().now().toLocalTime(); };
    env.applicationPath = [](const QString& name) { return KD_Func::applicationPathNamed(name); };
    env.defaultMailAppPath = [] { return KD_Func::defaultMailAppPath(); };
    env.folderIcon = [] { return iconImage(PelUtilsMethod::defaultOSFolderIcnImage()); };
    env.fileIcon = [](const QString& path) { return iconImage(PelUtilsMethod::fileIcnImage(path)); };
    // The system environment supplies no theme icons, so createScanBtnImg gives a null image
    // unless an installed environment sets this hook.
    env.themeIcon = [](int) { return QImage(); };
    env.userDefaults = pelSystemUserDefaults();
    return env;
}

const PelModelEnv& pelModelEnv()
{
    static std::once_flag once;
    std::call_once(once, resolve);
    return resolvedEnv();
}

// The one-time resolve is triggered first, so it cannot run later in the middle of the scope. The
// environment installed before is copied aside, which lets scopes nest.
PelModelEnvScope::PelModelEnvScope(PelModelEnv env)
{
    (void)pelModelEnv();
    if (installedEnv())
        mPrevious = std::make_unique<PelModelEnv>(*installedEnv());
    installedEnv() = std::make_unique<PelModelEnv>(std::move(env));
    resolve();
}

PelModelEnvScope::~PelModelEnvScope()
{
    // With nothing saved this installs null, which returns to the system hooks. Nested scopes must
    // end in reverse order, because each puts back what it found.
    installedEnv() = std::move(mPrevious);
    resolve();
}

void pelSetSharedPrintInfoDict(const std::optional<QVariantMap>& dict)
{
    std::lock_guard lock(sPrintInfoLock);
    sSharedPrintInfo = dict;
}
