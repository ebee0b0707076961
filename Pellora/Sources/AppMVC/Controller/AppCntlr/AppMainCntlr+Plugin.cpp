// AppMainCntlr(Plugin): the output plug-in host as the rest of the application sees it.
#include "AppMainCntlr.h"

#include <QFileInfo>

#include "KD_Message.h"
#include "PelError.h"
#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PelPluginHost.h"
#include "PelUtilsMethod.h"

namespace {

// Keeps one plug-in host for the controller and a list of menu entries that mirrors its order.
// Loading, setup and removal create the host on demand, while the const queries never do and give
// a neutral answer when there is none. The host is loaded first, then checkPluginAndSetup builds
// the entries and passes the job list to the host. Stored plug-in settings travel as one block
// through the user defaults, with the plug-ins disconnected and connected again around the access.
// The job functions copy or delete what a plug-in holds under a job's own ID.
const QString kPluginsDefaultsKey = QStringLiteral("Plugins");
// Save, mail, print and application come before the plug-ins in the output menus.
constexpr int kBuiltInOutputFunctions = 4;

}  // namespace

PelPluginHost& AppMainCntlr::pluginHost() {
    if (!mPluginArray) mPluginArray = std::make_shared<PelPluginHost>();
    return *mPluginArray;
}

void AppMainCntlr::createPluginArray() { pluginHost().load(PelUtilsMethod::builtInPlugInsPath()); }

void AppMainCntlr::releasePluginArray() {
    // The host is told to release explicitly, since reset() only drops this reference to a shared
    // object. The menu entries go as well, because their tags are positions in that host.
    if (mPluginArray) mPluginArray->release();
    mPluginArray.reset();
    mPluginMenuEntries.clear();
}

void AppMainCntlr::checkPluginAndSetup() {
    // Starting from an empty list lets this run again without doubling entries.
    mPluginMenuEntries.clear();
    PelPluginHost& host = pluginHost();
    for (int i = 0; i < host.count(); ++i) {
        const QString id = host.idAt(i);
        PluginMenuEntry entry;
        entry.pluginID = id;
        entry.title = host.valueForPluginIDWithType(id, 1).toString();
        const QString icon = host.valueForPluginIDWithType(id, 4).toString();
        // The icon path stays unset unless it names an existing file.
        if (!icon.isEmpty() && QFileInfo(icon).isFile()) entry.iconPath = icon;
        // The tag is the host index shifted past the built-in functions: the first plug-in gets 4,
        // the third 6.
        entry.tag = kBuiltInOutputFunctions + i;
        entry.formats = host.supportedFileTypeValueList(id).value_or(QList<int>());
        mPluginMenuEntries.append(entry);
    }
    // The data setup comes before the check of the job types, in the same order as in
    // loadPluginsData.
    setupAndAddDataToPluginDict();
    checkJobFunctionTypeByPluginID();
}

void AppMainCntlr::setupAndAddDataToPluginDict() { pluginHost().setupAndAddData(jobListMdlArray()); }

void AppMainCntlr::checkJobFunctionTypeByPluginID() { pluginHost().checkJobFunctionTypeByPluginID(jobListMdlArray()); }

std::shared_ptr<PelJobListSettingMdl> AppMainCntlr::pluginModData(const QString& pluginID) const {
    return mPluginArray ? mPluginArray->modData(pluginID) : nullptr;
}

std::optional<QStringList> AppMainCntlr::supportedFileTypeList(const QString& pluginID) const {
    // An empty temporary host answers when none exists, so the reply for an unknown ID is defined
    // in PelPluginHost alone.
    return mPluginArray ? mPluginArray->supportedFileTypeList(pluginID) : PelPluginHost().supportedFileTypeList(pluginID);
}

std::optional<QList<int>> AppMainCntlr::supportedFileTypeValueList(const QString& pluginID) const {
    return mPluginArray ? mPluginArray->supportedFileTypeValueList(pluginID)
                        : PelPluginHost().supportedFileTypeValueList(pluginID);
}

int AppMainCntlr::countOfPluginArray() const { return mPluginArray ? mPluginArray->count() : 0; }

QString AppMainCntlr::pluginIDAtIndex(int index) const { return mPluginArray ? mPluginArray->idAt(index) : QString(); }

PelOutputPlugin* AppMainCntlr::pluginObjectAtIndex(int index) const {
    return mPluginArray ? mPluginArray->objectAt(index) : nullptr;
}

int AppMainCntlr::indexOfPluginArrayByPluginID(const QString& pluginID) const {
    return mPluginArray ? mPluginArray->indexOf(pluginID) : -1;
}

PelOutputPlugin* AppMainCntlr::pluginObjectByID(const QString& pluginID) const {
    return mPluginArray ? mPluginArray->objectByID(pluginID) : nullptr;
}

QVariant AppMainCntlr::valueForPluginIDWithType(const QString& pluginID, int type) const {
    return mPluginArray ? mPluginArray->valueForPluginIDWithType(pluginID, type) : QVariant();
}

void AppMainCntlr::removeFromPluginArray(const QString& pluginID) {
    const int index = pluginHost().remove(pluginID, jobListMdlArray());
    // A negative index means nothing was removed, so the menu stays as it is.
    if (index < 0) return;
    mPluginMenuEntries.removeIf([&](const PluginMenuEntry& e) { return e.pluginID == pluginID; });
    // Tags are positions and must close up after a removal: of 4, 5 and 6, taking out the middle
    // entry turns 6 into 5.
    for (int i = 0; i < mPluginMenuEntries.size(); ++i) mPluginMenuEntries[i].tag = kBuiltInOutputFunctions + i;
}

void AppMainCntlr::connectOrDisconnectForAllPlugin(bool connect) {
    if (mPluginArray) mPluginArray->connectOrDisconnectAll(connect);
}

std::optional<QByteArray> AppMainCntlr::pluginsData() {
    if (countOfPluginArray() == 0) return std::nullopt;
    // The defaults are read after a full disconnect and reconnect round, so anything that round
    // stores under the key is part of the result.
    connectOrDisconnectForAllPlugin(false);
    connectOrDisconnectForAllPlugin(true);
    const QVariant stored = pelModelEnv().userDefaults->objectForKey(kPluginsDefaultsKey);
    // A missing value or one that is not a map gives the same empty result as having no plug-ins.
    if (!stored.isValid() || stored.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return PelUtilsMethod::encodeDictToData(stored.toMap());
}

void AppMainCntlr::loadPluginsData(const QByteArray& data) {
    // The stored value is replaced while the plug-ins are disconnected, so they connect again with
    // the new value in place. Data that does not decode leaves the old value, but the reconnect
    // and both refresh steps still run.
    connectOrDisconnectForAllPlugin(false);
    if (const auto dict = PelUtilsMethod::decodeDataToDict(data))
        pelModelEnv().userDefaults->setObject(kPluginsDefaultsKey, *dict);
    connectOrDisconnectForAllPlugin(true);
    setupAndAddDataToPluginDict();
    checkJobFunctionTypeByPluginID();
}

int AppMainCntlr::copyPluginJobID(const PelJobListSettingMdl& job, QString* newID) {
    // Cleared first, so the caller sees an empty ID on every path except a successful copy.
    if (newID) newID->clear();
    PelOutputPlugin* plugin = pluginObjectByID(job.jList_PluginID().value_or(QString()));
    const QString jobID = job.jList_PluginGUID().value_or(QString());
    // Nothing to copy is not an error: the result is 0 and newID stays empty, so a caller must
    // look at both to know whether a copy exists.
    if (!plugin || jobID.isEmpty()) return 0;
    QString copy;
    // The plug-in writes to a local string, which keeps anything it left there on failure away
    // from the caller.
    const int code = plugin->copyID(jobID, &copy);
    if (code != 0) {
        showPluginError(code);
        return code;
    }
    if (newID) *newID = copy;
    return 0;
}

void AppMainCntlr::deletePluginJobID(const PelJobListSettingMdl& job) {
    PelOutputPlugin* plugin = pluginObjectByID(job.jList_PluginID().value_or(QString()));
    const QString jobID = job.jList_PluginGUID().value_or(QString());
    // An unknown plug-in or an empty job ID makes this a silent no-op.
    if (plugin && !jobID.isEmpty()) plugin->deleteID(jobID);
}

void AppMainCntlr::showPluginError(int code) {
    KD_Message::showErrorPanel(PelError(QStringLiteral("Err_NotPossibleContinue"),
                                        QVariantMap{{QString::fromLatin1(PelError::kPluginErrCodeKey), code}}));
}
