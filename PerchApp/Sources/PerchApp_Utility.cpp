/*
 * Works out where the application, its settings file and the data source lie, starting from the
 * agent's own program path and names in its Info.plist. The application's path leads to its bundle
 * identifier, and that to the settings file, whose record readAppSetting decodes. Key queries go
 * through one process-wide binding that loads the data source on demand. The instance checks
 * compare programs by their resolved paths.
 */
#include "PerchApp_Utility.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/Bundle.h"
#include "Foundation/BundleImage.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "PelAgentProtocol.h"
#include "PelBundleAccess.h"
#include "PelUtilsMethod.h"

namespace {

using PelAgentProtocol::kAppSettingKey;

// Guards names read from a plist before they are joined to a folder: "T20.ds" passes, while
// "../T20.ds" or ".." would lead out of that folder and is refused.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

}  // namespace

// Goes from the bundle's Info.plist to the binary's name, loads it and looks up the symbol.
// mFunction is set only after the last step, so a call after a failure begins again from the
// plist.
PerchButtonStatusFn PerchDataSourceBinding::function() {
    if (mFunction) return mFunction;
    if (mBundleFolder.isEmpty()) return nullptr;
    const auto info = kd::PropertyList::readDictionary(mBundleFolder + QStringLiteral("/Info.plist"));
    if (!info) return nullptr;
    const QString executable = info->value(QStringLiteral("CFBundleExecutable")).toString();
    if (!isPlainFileName(executable)) return nullptr;
    const QByteArray path = QFile::encodeName(mBundleFolder + QLatin1Char('/') + executable);
    // RTLD_NOW makes a module with unresolved functions fail here, not in the middle of a later
    // key query. RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
    void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    auto function = reinterpret_cast<PerchButtonStatusFn>(::dlsym(module, "GetZQButtonStatus"));
    // Without the close, each retry on a module lacking the symbol would add another reference to
    // it.
    if (!function) {
        ::dlclose(module);
        return nullptr;
    }
    // Never unloaded: the module's static state lives as long as the agent.
    mFunction = function;
    return mFunction;
}

// The pointers are tested before anything is written. Both outputs are zeroed before binding, so
// they read 0 even when no function is found.
int PerchDataSourceBinding::check(int* keyStatus, int* location) {
    if (!keyStatus || !location) return PerchApp_Utility::kStatusNoScanner;
    *keyStatus = 0;
    *location = 0;
    const PerchButtonStatusFn fn = function();
    if (!fn) return PerchApp_Utility::kStatusNoScanner;
    return fn(keyStatus, location);
}

QString PerchApp_Utility::agentProgramPath() { return PelBundleAccess::mainExecutablePath(); }

QString PerchApp_Utility::mainAppPathFor(const QString& agentProgram, const QString& mainAppName) {
    if (agentProgram.isEmpty() || !isPlainFileName(mainAppName)) return {};
    // Only the path is formed; whether the program exists is not checked here.
    return QFileInfo(agentProgram).absolutePath() + QLatin1Char('/') + mainAppName;
}

QString PerchApp_Utility::getMainAppPath() {
    return mainAppPathFor(agentProgramPath(), objectFromInfoDict(QStringLiteral("KDMainAppName")).toString());
}

QString PerchApp_Utility::mainAppIdentifier(const QString& mainAppPath) {
    if (mainAppPath.isEmpty()) return {};
    return PelBundleAccess::bundleIdentifierForProgram(mainAppPath);
}

QString PerchApp_Utility::plistPathFor(const QString& folder, const QString& identifier, std::uint32_t osVersion) {
    if (identifier.isEmpty() || folder.isEmpty()) return {};
    const QString base = folder + QLatin1Char('/') + identifier;
    const QString withExtension = base + QStringLiteral(".plist");
    // With version 0x1090 and both files present the answer is "<identifier>"; with 0x1070, or
    // with either file missing, it is "<identifier>.plist", which need not exist.
    if (osVersion >= kOneKeyFileVersion && QFileInfo::exists(withExtension) && QFileInfo::exists(base)) return base;
    return withExtension;
}

QString PerchApp_Utility::getPlistPath() {
    const QString identifier = mainAppIdentifier(getMainAppPath());
    if (identifier.isEmpty()) return {};
    // Only the folder of the defaults path is kept; plistPathFor chooses the file name.
    const QString folder = QFileInfo(kd::UserDefaults::pathForIdentifier(identifier)).absolutePath();
    return plistPathFor(folder, identifier, currentOSVersion());
}

std::optional<QVariantMap> PerchApp_Utility::decodeDataToDict(const std::optional<QByteArray>& data) {
    return PelUtilsMethod::decodeDataToDict(data);
}

std::optional<QVariantMap> PerchApp_Utility::readAppSetting(const QString& plistPath) {
    if (plistPath.isEmpty() || !QFileInfo(plistPath).isFile()) return std::nullopt;
    const auto file = kd::PropertyList::readDictionary(plistPath);
    if (!file) return std::nullopt;
    const QVariant data = file->value(kAppSettingKey);
    // The record must be stored as raw data; a string under the same key is refused, not
    // converted.
    if (data.typeId() != QMetaType::QByteArray) return std::nullopt;
    return decodeDataToDict(data.toByteArray());
}

QString PerchApp_Utility::dataSourceBundlePathFor(const QString& agentProgram, const QString& dataSourceName) {
    if (agentProgram.isEmpty() || !isPlainFileName(dataSourceName)) return {};
    // cleanPath folds the "..": "/opt/x/bin/agent" with "T20.ds" gives "/opt/x/lib/twain/T20.ds".
    return QDir::cleanPath(QFileInfo(agentProgram).absolutePath() + QStringLiteral("/../lib/twain/") +
                           dataSourceName);
}

PerchDataSourceBinding& PerchApp_Utility::dataSource() {
    // Built at the first call and shared from then on, so the loaded function is cached once. The
    // folder is fixed at that moment; if it comes out empty, every later query answers no scanner.
    static PerchDataSourceBinding binding(
        dataSourceBundlePathFor(agentProgramPath(), objectFromInfoDict(QStringLiteral("KDDataSourceName")).toString()));
    return binding;
}

PerchButtonStatusFn PerchApp_Utility::dsBtnFunctionCheck() { return dataSource().function(); }

int PerchApp_Utility::dsButtonStatusCheck(int* keyStatus, int* location) {
    return dataSource().check(keyStatus, location);
}

QVariant PerchApp_Utility::objectFromInfoDict(const QString& key) {
    if (key.isEmpty()) return {};
    return kd::Bundle::main().objectForInfoDictionaryKey(key);
}

std::uint32_t PerchApp_Utility::currentOSVersion() { return PelUtilsMethod::currentOSVersion(); }

QString PerchApp_Utility::stripPathExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    // Keeps names without an extension whole: no dot, a dot in a folder ("a.b/c"), or a leading
    // dot (".rc", "/x/.rc"). Only the last extension goes, so "a.tar.gz" becomes "a.tar".
    if (dot <= 0 || dot < slash + 1 || dot == slash + 1) return name;
    return name.left(dot);
}

QIcon PerchApp_Utility::fileIcnImage(const QString& path) { return PelUtilsMethod::fileIcnImage(path); }

QIcon PerchApp_Utility::defaultOSFolderIcnImage() { return PelUtilsMethod::defaultOSFolderIcnImage(); }

QString PerchApp_Utility::defaultMailAppPath() { return PelUtilsMethod::defaultMailAppPath(); }

QIcon PerchApp_Utility::namedImage(const QString& name) { return kd::iconNamed(kd::Bundle::main(), name); }

namespace {

QString canonicalProgram(const QString& program) {
    // canonicalFilePath is empty for a file that does not exist; the path as given is then used.
    const QString canonical = QFileInfo(program).canonicalFilePath();
    return canonical.isEmpty() ? program : canonical;
}

}  // namespace

bool PerchApp_Utility::isAppLaunched() {
    // Both paths are resolved first, so that a start through a symbolic link does not look like a
    // copy in another place.
    const QString ownExecutable = canonicalProgram(agentProgramPath());
    const QString appExecutable = canonicalProgram(getMainAppPath());
    return PelUtilsMethod::isAnotherCopyRunning(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                                PelUtilsMethod::instanceLockName(ownExecutable), ownExecutable,
                                                PelUtilsMethod::instanceLockName(appExecutable), appExecutable);
}

QString PerchApp_Utility::instanceLockName() {
    // Formed from the resolved path, as in isAppLaunched, so that the lock taken and the lock
    // looked for share a name.
    return PelUtilsMethod::instanceLockName(canonicalProgram(agentProgramPath()));
}

int PerchApp_Utility::acquireInstanceLock(const QString& runtimeFolder, const QString& name) {
    return PelUtilsMethod::acquireInstanceLock(runtimeFolder, name, canonicalProgram(agentProgramPath()));
}
