/*
 * Loads output plug-ins from bundles with dlopen, keeps them in a list and answers questions about
 * them by id or index. load checks and opens each bundle and passes it to add, which connects it.
 * An entry has no job data until setupAndAddData has run, which gives it default data and a
 * working copy. The job slots come from the caller; they decide whether a per-job id may be
 * deleted in a plug-in, and jobs that lose their plug-in are turned into save jobs in place.
 */
#include "PelPluginHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/PropertyList.h"
#include "PelFuncSettingMdl.h"
#include "PelJobListSettingMdl.h"

namespace {

using CreateFunction = PelOutputPlugin* (*)(int hostAbi);

// lstat does not follow links, so a symbolic link is neither folder nor regular file here and is
// refused. Mode 0775 fails, while a sticky folder with 1777 passes, because others cannot rename
// or delete entries there that they do not own. The sticky exception does not apply to files.
bool isTrustedEntry(const QByteArray& path, bool mustBeFolder) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return false;
    if (mustBeFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    const bool othersMayWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersMayWrite && !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))) return false;
    return true;
}

// One plug-in from its bundle; null when anything is missing or untrusted.
std::shared_ptr<PelOutputPlugin> loadBundle(const QString& bundlePath) {
    if (!PelPluginHost::isTrustedPath(bundlePath)) return nullptr;
    const auto info = kd::PropertyList::readDictionary(bundlePath + QStringLiteral("/Info.plist"));
    if (!info) return nullptr;
    const QString executable = info->value(QStringLiteral("CFBundleExecutable")).toString();
    const QString principal = info->value(QStringLiteral("NSPrincipalClass")).toString();
    // The executable must be a bare name: one with a slash, such as "../x", could lead out of the
    // bundle.
    if (executable.isEmpty() || executable.contains(QLatin1Char('/')) || principal.isEmpty()) return nullptr;
    const QString binary = bundlePath + QLatin1Char('/') + executable;
    // Must come before dlopen, which already runs the library's initialisers.
    if (!PelPluginHost::isTrustedPath(binary)) return nullptr;
    // The plug-in stays loaded until the process ends: its code may still be referenced by
    // objects it handed out.
    void* handle = ::dlopen(QFile::encodeName(binary).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    // A principal class "Foo" is looked up as the C symbol "Foo_PelPluginCreate".
    const QByteArray symbol = principal.toUtf8() + "_PelPluginCreate";
    auto create = reinterpret_cast<CreateFunction>(::dlsym(handle, symbol.constData()));
    if (!create) return nullptr;
    // The plug-in gets the host's ABI number and can decline with null. The shared_ptr takes
    // ownership and ends the object with delete.
    PelOutputPlugin* plugin = create(PEL_OUTPUT_PLUGIN_ABI);
    return plugin ? std::shared_ptr<PelOutputPlugin>(plugin) : nullptr;
}

}  // namespace

// The position in this list is the file-format value (pdf 0, tiff 1, jpg 2), so reordering it
// changes what the values in job data mean.
const QStringList& PelPluginHost::fileTypes() {
    static const QStringList types{QStringLiteral("pdf"), QStringLiteral("tiff"), QStringLiteral("jpg")};
    return types;
}

// An unknown type gives 0, the same as "pdf"; callers cannot tell the two apart.
int PelPluginHost::fileFormatValue(const QString& type) {
    const int index = int(fileTypes().indexOf(type));
    return index < 0 ? 0 : index;
}

bool PelPluginHost::isTrustedPath(const QString& path) {
    if (path.isEmpty()) return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QFileInfo info(absolute);
    // Only the path's last part is refused for being a link; links among the folders above are
    // resolved in the loop below.
    if (info.isSymLink()) return false;
    if (!isTrustedEntry(QFile::encodeName(absolute), info.isDir())) return false;
    // Every folder above it, up to the root.
    QString folder = QFileInfo(absolute).absolutePath();
    // For "/a/b/c.plugin" this checks "/a/b", "/a" and "/". A folder that does not exist has an
    // empty canonical path, so lstat fails and the whole path is refused.
    for (;;) {
        if (!isTrustedEntry(QFile::encodeName(QFileInfo(folder).canonicalFilePath()), true)) return false;
        if (folder == QLatin1String("/")) break;
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) break;
        folder = parent;
    }
    return true;
}

void PelPluginHost::load(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    if (!isTrustedPath(folder)) return;
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // Skipping ids already in the list lets load run again on the same folder: only new
        // bundles are opened. The suffix test is case-sensitive.
        if (QFileInfo(name).suffix() != QLatin1String("plugin") || indexOf(name) >= 0) continue;
        if (auto plugin = loadBundle(folder + QLatin1Char('/') + name)) add(name, std::move(plugin));
    }
}

// Keeps ids unique and non-empty, which the lookups by id rely on. A refused plug-in is not
// connected.
void PelPluginHost::add(const QString& id, std::shared_ptr<PelOutputPlugin> plugin) {
    if (!plugin || id.isEmpty() || indexOf(id) >= 0) return;
    plugin->connect();
    mEntries.push_back(Entry{id, std::move(plugin), nullptr, nullptr});
}

void PelPluginHost::release() {
    // Disconnecting comes first, while the entries still hold their plug-ins.
    connectOrDisconnectAll(false);
    mEntries.clear();
}

void PelPluginHost::connectOrDisconnectAll(bool connect) {
    for (const Entry& e : mEntries) {
        if (connect)
            e.plugin->connect();
        else
            e.plugin->disconnect();
    }
}

QString PelPluginHost::idAt(int index) const {
    return index >= 0 && index < count() ? mEntries[size_t(index)].id : QString();
}

// The pointer still belongs to the list, so it must not be kept across remove or release. Index -1
// gives null, which objectByID needs for an unknown id.
PelOutputPlugin* PelPluginHost::objectAt(int index) const {
    return index >= 0 && index < count() ? mEntries[size_t(index)].plugin.get() : nullptr;
}

int PelPluginHost::indexOf(const QString& id) const {
    if (id.isEmpty()) return -1;
    for (int i = 0; i < count(); ++i)
        if (mEntries[size_t(i)].id == id) return i;
    return -1;
}

PelOutputPlugin* PelPluginHost::objectByID(const QString& id) const { return objectAt(indexOf(id)); }

std::optional<QStringList> PelPluginHost::supportedFileTypeList(const QString& id) const {
    QStringList types = fileTypes();
    if (PelOutputPlugin* plugin = objectByID(id)) {
        // One answer word for every question, set to NO once: a plug-in that does not set it
        // leaves the previous answer standing.
        bool enabled = false;
        // Going backwards keeps removeAt from shifting types not yet asked about. It also fixes
        // the order of questions as jpg, tiff, pdf: a plug-in that says yes to jpg and leaves the
        // other two unanswered keeps all three.
        for (int i = int(types.size()) - 1; i >= 0; --i) {
            plugin->isSupportedFileType(types[i], &enabled);
            if (!enabled) types.removeAt(i);
        }
    }
    if (types.isEmpty()) return std::nullopt;
    return types;
}

// A list that is returned has at least one value, so setupAndAddData can take first() from it.
std::optional<QList<int>> PelPluginHost::supportedFileTypeValueList(const QString& id) const {
    const auto types = supportedFileTypeList(id);
    if (!types) return std::nullopt;
    QList<int> values;
    for (const QString& t : *types) values << fileFormatValue(t);
    return values;
}

QVariant PelPluginHost::valueForPluginIDWithType(const QString& id, int type) const {
    PelOutputPlugin* plugin = objectByID(id);
    if (!plugin) return {};
    std::optional<QString> text;
    switch (type) {
    case 0:
        text = plugin->getName();
        break;
    case 1:
        text = plugin->getTitle();
        break;
    case 2:
        text = plugin->getDescription();
        break;
    case 3:
        text = plugin->getVersion();
        break;
    case 4:
        text = plugin->getIcon();
        break;
    case 5:
        return plugin->getShowSettingButton();
    case 6:
        return plugin->getShowCommonSettingButton();
    case 7:
        return plugin->getIsExecutable();
    default:
        return {};
    }
    // An empty string from the plug-in stays a valid QVariant; only a missing answer becomes an
    // invalid one.
    return text ? QVariant(*text) : QVariant();
}

// Both ids must match the same job. An unset id compares as an empty string, so callers rule out
// an empty jobID first; otherwise it would match a job of that plug-in that has none.
bool PelPluginHost::isJobUsingID(const JobSlots& jobs, const QString& pluginID, const QString& jobID) {
    for (size_t slot = 0; slot < jobs.size() && slot <= size_t(PelJobListSettingMdl::kMaxSlot); ++slot) {
        if (slot == size_t(PelJobListSettingMdl::kHeadingSlot) || !jobs[slot]) continue;
        if (jobs[slot]->jList_PluginID().value_or(QString()) == pluginID &&
            jobs[slot]->jList_PluginGUID().value_or(QString()) == jobID)
            return true;
    }
    return false;
}

void PelPluginHost::setupAndAddData(const JobSlots& jobs) {
    const int pluginSlot = PelFuncSettingMdl::fIndexByFType(PelFuncSettingMdl::FuncPlugin);
    for (Entry& e : mEntries) {
        std::shared_ptr<PelJobListSettingMdl> def = PelJobListSettingMdl::initWithBlankJobMdlIndex(0);
        if (def && def->jList_FuncSettingMdl()) {
            const auto values = supportedFileTypeValueList(e.id);
            // The default format is the first one the plug-in supports: 1 (tiff) when it refuses
            // only pdf, and 0 when it supports none.
            def->jList_FuncSettingMdl()->setFileFormatType(values ? values->first() : 0, pluginSlot);
        }
        // The old working copy is examined before it is replaced below, since its per-job id would
        // be lost with it and could no longer be deleted in the plug-in.
        if (e.modData) {
            const QString pluginID = e.modData->jList_PluginID().value_or(QString());
            const QString jobID = e.modData->jList_PluginGUID().value_or(QString());
            if (!pluginID.isEmpty() && !jobID.isEmpty() && !isJobUsingID(jobs, pluginID, jobID)) {
                e.plugin->deleteID(jobID);
            }
        }
        e.defData = def;
        e.modData = def ? std::shared_ptr<PelJobListSettingMdl>(def->copy()) : nullptr;
    }
}

// Null for an unknown id and before setupAndAddData. A caller that keeps the result across the
// next setupAndAddData holds the former copy.
std::shared_ptr<PelJobListSettingMdl> PelPluginHost::modData(const QString& id) const {
    const int i = indexOf(id);
    return i < 0 ? nullptr : mEntries[size_t(i)].modData;
}

int PelPluginHost::remove(const QString& id, const JobSlots& jobs) {
    // Matches the plug-in id stored in the working copy, not the entry's own id. It has to run
    // before the entry is erased, because deleteID needs the plug-in.
    for (const Entry& e : mEntries) {
        if (!e.modData || e.modData->jList_PluginID().value_or(QString()) != id) continue;
        const QString jobID = e.modData->jList_PluginGUID().value_or(QString());
        if (!jobID.isEmpty() && !isJobUsingID(jobs, id, jobID)) {
            if (PelOutputPlugin* plugin = objectByID(id)) plugin->deleteID(jobID);
        }
        break;
    }
    const int index = indexOf(id);
    // An id that is not loaded returns here, before any job is changed.
    if (index < 0) return -1;
    // Only jobs whose function is the plug-in change; a job that merely carries the id keeps its
    // function. The id itself stays in the job.
    for (size_t slot = 0; slot < jobs.size() && slot <= size_t(PelJobListSettingMdl::kMaxSlot); ++slot) {
        if (slot == size_t(PelJobListSettingMdl::kHeadingSlot) || !jobs[slot]) continue;
        if (jobs[slot]->jList_PluginID().value_or(QString()) == id &&
            jobs[slot]->jList_FunctionType() == PelFuncSettingMdl::FuncPlugin)
            jobs[slot]->setJList_FunctionType(PelFuncSettingMdl::FuncSave);
    }
    mEntries[size_t(index)].plugin->disconnect();
    mEntries.erase(mEntries.begin() + index);
    // Later entries have moved down by one: after removing index 1 of three, the former index 2 is
    // at 1.
    return index;
}

// Jobs with an empty plug-in id are left alone. Changed jobs no longer have the plug-in function,
// so a second call with the same jobs answers 0.
int PelPluginHost::checkJobFunctionTypeByPluginID(const JobSlots& jobs) const {
    int changed = 0;
    for (size_t slot = 0; slot < jobs.size() && slot <= size_t(PelJobListSettingMdl::kMaxSlot); ++slot) {
        if (slot == size_t(PelJobListSettingMdl::kHeadingSlot) || !jobs[slot]) continue;
        const QString id = jobs[slot]->jList_PluginID().value_or(QString());
        if (!id.isEmpty() && indexOf(id) < 0 && jobs[slot]->jList_FunctionType() == PelFuncSettingMdl::FuncPlugin) {
            jobs[slot]->setJList_FunctionType(PelFuncSettingMdl::FuncSave);
            ++changed;
        }
    }
    return changed;
}
