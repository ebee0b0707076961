// PelPlugins: the output plug-in host as the rest of the application sees it.
#include "PelPlugins.h"

#include "AppMainCntlr.h"

#include <QFileInfo>

#include "KD_Message.h"
#include "PelError.h"
#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PelPluginHost.h"
#include "PelUtilsMethod.h"

namespace {

// Backup and restore both go through this one key, so the two must keep using the same name.
const QString kPluginsDefaultsKey = QStringLiteral("Plugins");
// Save, mail, print and application come before the plug-ins in the output menus.
constexpr int kBuiltInOutputFunctions = 4;

}  // namespace

// Makes an empty host when there is none, also after releasePluginArray. The const queries below
// test mPluginArray themselves, so asking about plug-ins never creates a host.
PelPluginHost& PelPlugins::pluginHost() {
    if (!mPluginArray) mPluginArray = std::make_shared<PelPluginHost>();
    return *mPluginArray;
}

void PelPlugins::createPluginArray() { pluginHost().load(PelUtilsMethod::builtInPlugInsPath()); }

// The host is released before the pointer is dropped, and the menu entries go with it so that none
// names a plug-in that is no longer held.
void PelPlugins::releasePluginArray() {
    if (mPluginArray) mPluginArray->release();
    mPluginArray.reset();
    mPluginMenuEntries.clear();
}

// Rebuilds the entries from an empty list, so a second call does not double them. Afterwards the
// job slots get their plug-in data first and are checked against the loaded plug-ins second, the
// same order loadPluginsData uses.
void PelPlugins::checkPluginAndSetup() {
    mPluginMenuEntries.clear();
    PelPluginHost& host = pluginHost();
    for (int i = 0; i < host.count(); ++i) {
        const QString id = host.idAt(i);
        MenuEntry entry;
        entry.pluginID = id;
        entry.title = host.valueForPluginIDWithType(id, 1).toString();
        const QString icon = host.valueForPluginIDWithType(id, 4).toString();
        // A path that does not lead to an existing file is dropped; the entry then keeps its empty
        // iconPath, which stands for the generic icon.
        if (!icon.isEmpty() && QFileInfo(icon).isFile()) entry.iconPath = icon;
        // Plug-in tags follow the built-in ones: the plug-in at index 0 gets tag 4, the one at
        // index 2 gets tag 6.
        entry.tag = kBuiltInOutputFunctions + i;
        entry.formats = host.supportedFileTypeValueList(id).value_or(QList<int>());
        mPluginMenuEntries.append(entry);
    }
    setupAndAddDataToPluginDict();
    checkJobFunctionTypeByPluginID();
}

void PelPlugins::setupAndAddDataToPluginDict() { pluginHost().setupAndAddData(mCntlr.jobListMdlArray()); }

void PelPlugins::checkJobFunctionTypeByPluginID() {
    pluginHost().checkJobFunctionTypeByPluginID(mCntlr.jobListMdlArray());
}

std::shared_ptr<PelJobListSettingMdl> PelPlugins::pluginModData(const QString& pluginID) const {
    return mPluginArray ? mPluginArray->modData(pluginID) : nullptr;
}

// Without a host, a temporary empty one answers, so the result for an unknown plug-in is decided
// in PelPluginHost alone and not repeated here.
std::optional<QStringList> PelPlugins::supportedFileTypeList(const QString& pluginID) const {
    return mPluginArray ? mPluginArray->supportedFileTypeList(pluginID) : PelPluginHost().supportedFileTypeList(pluginID);
}

std::optional<QList<int>> PelPlugins::supportedFileTypeValueList(const QString& pluginID) const {
    return mPluginArray ? mPluginArray->supportedFileTypeValueList(pluginID)
                        : PelPluginHost().supportedFileTypeValueList(pluginID);
}

int PelPlugins::countOfPluginArray() const { return mPluginArray ? mPluginArray->count() : 0; }

QString PelPlugins::pluginIDAtIndex(int index) const { return mPluginArray ? mPluginArray->idAt(index) : QString(); }

PelOutputPlugin* PelPlugins::pluginObjectAtIndex(int index) const {
    return mPluginArray ? mPluginArray->objectAt(index) : nullptr;
}

int PelPlugins::indexOfPluginArrayByPluginID(const QString& pluginID) const {
    return mPluginArray ? mPluginArray->indexOf(pluginID) : -1;
}

PelOutputPlugin* PelPlugins::pluginObjectByID(const QString& pluginID) const {
    return mPluginArray ? mPluginArray->objectByID(pluginID) : nullptr;
}

QVariant PelPlugins::valueForPluginIDWithType(const QString& pluginID, int type) const {
    return mPluginArray ? mPluginArray->valueForPluginIDWithType(pluginID, type) : QVariant();
}

// A negative index from the host means nothing was removed, and the menu entries stay as they are.
// Otherwise the remaining entries are numbered again without a gap: with tags 4, 5 and 6, removing
// the plug-in at 5 turns the 6 into 5. Tags held from before the call are therefore out of date.
void PelPlugins::removeFromPluginArray(const QString& pluginID) {
    const int index = pluginHost().remove(pluginID, mCntlr.jobListMdlArray());
    if (index < 0) return;
    mPluginMenuEntries.removeIf([&](const MenuEntry& e) { return e.pluginID == pluginID; });
    for (int i = 0; i < mPluginMenuEntries.size(); ++i) mPluginMenuEntries[i].tag = kBuiltInOutputFunctions + i;
}

void PelPlugins::connectOrDisconnectForAllPlugin(bool connect) {
    if (mPluginArray) mPluginArray->connectOrDisconnectAll(connect);
}

// Every plug-in is disconnected and connected again before the key is read, so the backup includes
// whatever they store during that cycle. A stored value that is not a map counts as no settings.
std::optional<QByteArray> PelPlugins::pluginsData() {
    if (countOfPluginArray() == 0) return std::nullopt;
    connectOrDisconnectForAllPlugin(false);
    connectOrDisconnectForAllPlugin(true);
    const QVariant stored = pelModelEnv().userDefaults->objectForKey(kPluginsDefaultsKey);
    if (!stored.isValid() || stored.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return PelUtilsMethod::encodeDictToData(stored.toMap());
}

// The plug-ins are disconnected while their stored dictionary is replaced and connected again
// afterwards. Data that cannot be decoded leaves the stored settings alone, but the reconnect and
// the job checks still run.
void PelPlugins::loadPluginsData(const QByteArray& data) {
    connectOrDisconnectForAllPlugin(false);
    if (const auto dict = PelUtilsMethod::decodeDataToDict(data))
        pelModelEnv().userDefaults->setObject(kPluginsDefaultsKey, *dict);
    connectOrDisconnectForAllPlugin(true);
    setupAndAddDataToPluginDict();
    checkJobFunctionTypeByPluginID();
}

// The new id is cleared first, so a failed copy cannot leave an older id with the caller. A result
// of 0 with an empty id means there was nothing to copy. A non-zero code has already been shown to
// the user here, so callers need not report it again.
int PelPlugins::copyPluginJobID(const PelJobListSettingMdl& job, QString* newID) {
    if (newID) newID->clear();
    PelOutputPlugin* plugin = pluginObjectByID(job.jList_PluginID().value_or(QString()));
    const QString jobID = job.jList_PluginGUID().value_or(QString());
    if (!plugin || jobID.isEmpty()) return 0;
    QString copy;
    const int code = plugin->copyID(jobID, &copy);
    if (code != 0) {
        showPluginError(code);
        return code;
    }
    if (newID) *newID = copy;
    return 0;
}

void PelPlugins::deletePluginJobID(const PelJobListSettingMdl& job) {
    PelOutputPlugin* plugin = pluginObjectByID(job.jList_PluginID().value_or(QString()));
    const QString jobID = job.jList_PluginGUID().value_or(QString());
    if (plugin && !jobID.isEmpty()) plugin->deleteID(jobID);
}

void PelPlugins::showPluginError(int code) {
    KD_Message::showErrorPanel(PelError(QStringLiteral("Err_NotPossibleContinue"),
                                        QVariantMap{{QString::fromLatin1(PelError::kPluginErrCodeKey), code}}));
}
