// PelPluginHost: the loaded output plug-ins, in the order their bundles were found, each
// with its default job data and its working copy. PelPlugins (the controller's plug-in
// concern) keeps one and adds what touches the window and the jobs.
//
// Loading never takes code from a place other users could change: the plug-ins folder, the
// bundle, its executable and every folder above them must belong to the user or to root and
// must not be writable by group or others (sticky folders such as /tmp excepted).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

#include "PelOutputPlugin.h"

class PelJobListSettingMdl;

class PelPluginHost {
public:
    using JobSlots = std::vector<std::shared_ptr<PelJobListSettingMdl>>;

    struct Entry {
        QString id;  // the bundle's file name, "<Name>.plugin"
        std::shared_ptr<PelOutputPlugin> plugin;
        std::shared_ptr<PelJobListSettingMdl> defData;
        std::shared_ptr<PelJobListSettingMdl> modData;
    };

    // File types as the plug-ins name them, and their file-format values.
    static const QStringList& fileTypes();  // "pdf", "tiff", "jpg"
    static int fileFormatValue(const QString& type);

    // Loads every "*.plugin" bundle of the folder (sorted by name) and connects it. Bundles
    // that fail any check, do not load, or have no principal class are skipped silently.
    void load(const QString& folder);
    // Adds an already made plug-in (connected here), as load does for a bundle.
    void add(const QString& id, std::shared_ptr<PelOutputPlugin> plugin);
    // Disconnects every plug-in and drops the list.
    void release();
    void connectOrDisconnectAll(bool connect);

    int count() const { return int(mEntries.size()); }
    QString idAt(int index) const;
    PelOutputPlugin* objectAt(int index) const;
    int indexOf(const QString& id) const;
    PelOutputPlugin* objectByID(const QString& id) const;
    const std::vector<Entry>& entries() const { return mEntries; }

    // "pdf", "tiff", "jpg" less those the plug-in refuses; nothing when empty. Without a
    // loaded plug-in of that id: all three.
    std::optional<QStringList> supportedFileTypeList(const QString& id) const;
    std::optional<QList<int>> supportedFileTypeValueList(const QString& id) const;
    // Types 0-4 name, title, description, version, icon path (strings; invalid when the
    // plug-in answers none); 5-7 the three flags (bool). Invalid otherwise.
    QVariant valueForPluginIDWithType(const QString& id, int type) const;

    // Rebuilds every plug-in's default data and working copy; a per-job id made in the
    // working copy that no job uses is deleted in the plug-in first.
    void setupAndAddData(const JobSlots& jobs);
    std::shared_ptr<PelJobListSettingMdl> modData(const QString& id) const;

    // Unloads one plug-in: deletes an unused per-job id of its working copy, turns its jobs
    // into save jobs, disconnects it and removes it. Answers the index it had, -1 when none.
    int remove(const QString& id, const JobSlots& jobs);

    // Jobs of function type 4 whose plug-in id is set but names no loaded plug-in become
    // save jobs (slots 0 and 2-11). Answers how many changed.
    int checkJobFunctionTypeByPluginID(const JobSlots& jobs) const;

    // The path checks of loading, for one path (a folder or a file).
    static bool isTrustedPath(const QString& path);

private:
    static bool isJobUsingID(const JobSlots& jobs, const QString& pluginID, const QString& jobID);
    std::vector<Entry> mEntries;
};
