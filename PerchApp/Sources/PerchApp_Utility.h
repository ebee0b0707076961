// PerchApp_Utility: the agent's class-level utilities: where the application and its
// settings file lie, the run-time binding to the data source's key-status function, the
// single-instance rules, icons and the agent's own Info.plist.
//
// Paths are QStrings; "none" is an empty QString. Everything runs on the main thread.
#pragma once

#include <QIcon>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// int GetZQButtonStatus(int* keyStatus, int* usbLocationId)
using PerchButtonStatusFn = int (*)(int*, int*);

// Binds to GetZQButtonStatus in the data source module found in a bundle folder
// (<folder>/Info.plist names the binary with CFBundleExecutable). A failed attempt caches
// nothing, so a data source installed later is found by the next call; once bound, the
// module stays loaded for the life of the process.
class PerchDataSourceBinding {
public:
    explicit PerchDataSourceBinding(QString bundleFolder) : mBundleFolder(std::move(bundleFolder)) {}
    PerchButtonStatusFn function();
    // The function's result with both outputs zeroed first; -1 (no scanner) when the function
    // cannot be had or an output is null.
    int check(int* keyStatus, int* location);
    const QString& bundleFolder() const { return mBundleFolder; }

private:
    QString mBundleFolder;
    PerchButtonStatusFn mFunction = nullptr;
};

class PerchApp_Utility {
public:
    PerchApp_Utility() = delete;

    // Results of the data source's key query.
    static constexpr int kStatusOK = 0;
    static constexpr int kStatusNoScanner = -1;
    static constexpr int kStatusBusy = -2;

    // The first system version whose application writes the extension-less settings file.
    static constexpr std::uint32_t kOneKeyFileVersion = 0x1080;

    // ---- Paths ------------------------------------------------------------------------
    // The running agent program, symbolic links resolved.
    static QString agentProgramPath();
    // The application beside the agent: the agent program's folder joined with `mainAppName`;
    // empty when either is missing.
    static QString mainAppPathFor(const QString& agentProgram, const QString& mainAppName);
    // mainAppPathFor(agentProgramPath(), Info.plist KDMainAppName).
    static QString getMainAppPath();
    // The application's bundle identifier (from its bundle in the installed tree); empty
    // without one.
    static QString mainAppIdentifier(const QString& mainAppPath);
    // The file holding "ZQ_AppSetting" inside `folder`: "<identifier>.plist", or from
    // `osVersion` kOneKeyFileVersion on the extension-less "<identifier>" when both exist.
    // Empty without an identifier.
    static QString plistPathFor(const QString& folder, const QString& identifier, std::uint32_t osVersion);
    // The application's settings file in the user's preferences folder; empty without the
    // application's path or identifier.
    static QString getPlistPath();

    // ---- Settings ---------------------------------------------------------------------
    static std::optional<QVariantMap> decodeDataToDict(const std::optional<QByteArray>& data);
    // The decoded "ZQ_AppSetting" dictionary of the settings file; nothing when the file is
    // missing, unreadable, holds no such key or undecodable data.
    static std::optional<QVariantMap> readAppSetting(const QString& plistPath);

    // ---- Data source ------------------------------------------------------------------
    // <agent program folder>/../lib/twain/<dataSourceName>; empty for a name that is not a
    // plain file name.
    static QString dataSourceBundlePathFor(const QString& agentProgram, const QString& dataSourceName);
    // The process-wide binding to the installed data source (Info.plist KDDataSourceName).
    static PerchDataSourceBinding& dataSource();
    static PerchButtonStatusFn dsBtnFunctionCheck();
    static int dsButtonStatusCheck(int* keyStatus, int* location);

    // ---- Info.plist, system -----------------------------------------------------------
    static QVariant objectFromInfoDict(const QString& key);
    static std::uint32_t currentOSVersion();
    // `name` without its last extension ("T20.ds" -> "T20").
    static QString stripPathExtension(const QString& name);

    // ---- Icons and applications -------------------------------------------------------
    static QIcon fileIcnImage(const QString& path);
    static QIcon defaultOSFolderIcnImage();
    static QString defaultMailAppPath();
    // A named image of the agent's resources (kd::iconNamed: the drawing "<name>.svg"); null
    // when absent.
    static QIcon namedImage(const QString& name);

    // ---- Single instance --------------------------------------------------------------
    // Another copy of the application or of the agent runs from another place, as the locks
    // in this process's runtime folder ($XDG_RUNTIME_DIR) tell.
    static bool isAppLaunched();
    // The agent's lock name (its program's file name).
    static QString instanceLockName();
    // Takes the agent's lock in the runtime folder (<runtimeFolder>/<name>.lock, mode 0600,
    // flock) with the agent's program path in it. The answer is the open descriptor that
    // holds the lock, kept open for the life of the process; -1 when another agent holds it;
    // -2 when the lock file cannot be made.
    static int acquireInstanceLock(const QString& runtimeFolder, const QString& name);
};
