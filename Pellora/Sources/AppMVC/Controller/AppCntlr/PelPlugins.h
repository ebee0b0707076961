// PelPlugins: the output plug-ins as the rest of the application sees them. It keeps the
// loaded plug-ins (a PelPluginHost), their entries in the output-function menus and their
// default job data, and does the plug-in side of job settings and settings backups.
//
// The controller owns one for its whole life and offers its calls under their own names;
// the job slots come from the controller. Main thread only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class AppMainCntlr;
class PelJobListSettingMdl;
class PelOutputPlugin;
class PelPluginHost;

class PelPlugins {
public:
    // One entry of the output-function menus (MainWindowTag::Function and ::OutputFunction) per plug-in, with the
    // formats its file-format menu (MainWindowTag::FileFormat) offers.
    struct MenuEntry {
        QString pluginID;
        QString title;
        QString iconPath;  // empty: the generic plug-in icon
        int tag = 0;
        QList<int> formats;
    };

    explicit PelPlugins(AppMainCntlr& cntlr) : mCntlr(cntlr) {}
    PelPlugins(const PelPlugins&) = delete;
    PelPlugins& operator=(const PelPlugins&) = delete;

    // At start: loads every bundle of the built-in plug-ins folder.
    void createPluginArray();
    // At quit: disconnects every plug-in and drops the list.
    void releasePluginArray();
    // At launch, once the window exists: the plug-ins' menu entries, their data, and jobs
    // whose plug-in is gone become save jobs.
    void checkPluginAndSetup();
    void setupAndAddDataToPluginDict();
    void checkJobFunctionTypeByPluginID();

    // The entries checkPluginAndSetup made (the window adds them to its menus).
    QList<MenuEntry> pluginMenuEntries() const { return mPluginMenuEntries; }

    std::shared_ptr<PelJobListSettingMdl> pluginModData(const QString& pluginID) const;
    std::optional<QStringList> supportedFileTypeList(const QString& pluginID) const;
    std::optional<QList<int>> supportedFileTypeValueList(const QString& pluginID) const;
    int countOfPluginArray() const;
    QString pluginIDAtIndex(int index) const;
    PelOutputPlugin* pluginObjectAtIndex(int index) const;
    int indexOfPluginArrayByPluginID(const QString& pluginID) const;
    PelOutputPlugin* pluginObjectByID(const QString& pluginID) const;
    // Types 0-4 strings, 5-7 booleans; invalid for an unknown id or type.
    QVariant valueForPluginIDWithType(const QString& pluginID, int type) const;
    // Uninstalling: unloads the plug-in and turns its jobs into save jobs.
    void removeFromPluginArray(const QString& pluginID);
    void connectOrDisconnectForAllPlugin(bool connect);
    // The plug-ins' stored settings (user-defaults key "Plugins") for a settings backup;
    // nothing without plug-ins or without the key.
    std::optional<QByteArray> pluginsData();
    void loadPluginsData(const QByteArray& data);
    // A job's per-job plug-in settings: a copy for a duplicated job (code, new id) and their
    // removal with the job. A plug-in that is not loaded: 0 and no id.
    int copyPluginJobID(const PelJobListSettingMdl& job, QString* newID);
    void deletePluginJobID(const PelJobListSettingMdl& job);
    // Non-zero plug-in results: the "Err_NotPossibleContinue" alert with the code.
    static void showPluginError(int code);

    // The loaded plug-ins; made on first use.
    PelPluginHost& pluginHost();

private:
    AppMainCntlr& mCntlr;
    std::shared_ptr<PelPluginHost> mPluginArray;
    QList<MenuEntry> mPluginMenuEntries;
};
