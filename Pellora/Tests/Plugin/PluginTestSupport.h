// Plug-ins for the host's tests: an in-process fake that records its calls, and bundles of
// the test plug-in laid out in a folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include <map>
#include <memory>

#include "Foundation/PropertyList.h"
#include "PelOutputPlugin.h"

// Tests set the public fields to steer the answers, before or between calls of the host. Several
// fakes can share one log, since each line starts with the fake's name; this shows the order of
// calls across plug-ins. The log is not owned and must outlive the fake. The getters, the settings
// windows and createID leave no line.
class FakePlugin : public PelOutputPlugin {
public:
    explicit FakePlugin(QString name, QStringList* log) : mName(std::move(name)), mLog(log) {}
    void connect() override { note(QStringLiteral("connect")); }
    void disconnect() override { note(QStringLiteral("disconnect")); }
    std::optional<QString> getName() override { return mName; }
    std::optional<QString> getTitle() override { return title; }
    std::optional<QString> getDescription() override { return std::nullopt; }
    std::optional<QString> getVersion() override { return QStringLiteral("2.1"); }
    std::optional<QString> getIcon() override { return icon; }
    bool getShowSettingButton() override { return true; }
    bool getShowCommonSettingButton() override { return false; }
    bool getIsExecutable() override { return true; }
    // Answers only the types it knows; leaves the answer word alone for the others.
    void isSupportedFileType(const QString& type, bool* enabled) override {
        // Recorded before the lookup, so types without an answer show up as well and the order of
        // the questions can be checked.
        asked << type;
        auto it = answers.find(type);
        // An absent type leaves the caller's value as it was, which is not the same as answering
        // false.
        if (it != answers.end()) *enabled = it->second;
    }
    int createID(QString* newID) override {
        *newID = mName + QStringLiteral("-id");
        return 0;
    }
    // The new id is written even when copyResult is an error, so a test can tell whether the
    // caller discards it.
    int copyID(const QString& id, QString* newID) override {
        note(QStringLiteral("copyID ") + id);
        *newID = id + QStringLiteral("-copy");
        return copyResult;
    }
    void deleteID(const QString& id) override { note(QStringLiteral("deleteID ") + id); }
    int showSettingWithID(const QString&, QWidget*) override { return 0; }
    int showCommonSettingWithParentWindow(QWidget*) override { return 0; }
    int executeOperationWithID(const QString& id, const QStringList& files, bool fileDelete, QWidget*) override {
        // For example "A execute a1 [/x.pdf,/y.pdf] delete". The files themselves are not touched.
        note(QStringLiteral("execute %1 [%2] %3")
                 .arg(id, files.join(QLatin1Char(',')), fileDelete ? QStringLiteral("delete") : QStringLiteral("keep")));
        return executeResult;
    }

    // Accepts all three types by default; a test replaces the whole map to narrow them.
    std::map<QString, bool> answers{{QStringLiteral("pdf"), true}, {QStringLiteral("tiff"), true},
                                    {QStringLiteral("jpg"), true}};
    QStringList asked;
    std::optional<QString> title = QStringLiteral("Fake");
    std::optional<QString> icon;
    int copyResult = 0;
    int executeResult = 0;

private:
    void note(const QString& what) {
        // A null log is allowed and turns recording off.
        if (mLog) *mLog << mName + QLatin1Char(' ') + what;
    }
    QString mName;
    QStringList* mLog;
};

// Lays out "<folder>/<name>" as a bundle of the test plug-in (folders 0755, files 0644,
// the shared object 0755). Leave principal empty to leave NSPrincipalClass out.
inline void makePluginBundle(const QString& folder, const QString& name,
                             const QString& principal = QStringLiteral("TestOutputPlugin")) {
    const QString bundle = folder + QLatin1Char('/') + name;
    QDir().mkpath(bundle);
    // Set outright, because the mode that mkpath gives depends on the process's umask. The
    // enclosing folder is reset as well, so a test that wants looser permissions has to set them
    // after this call.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(bundle, QFile::permissions(folder));
    QVariantMap info{{QStringLiteral("CFBundleExecutable"), QStringLiteral("plugin.so")},
                     {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.") + name}};
    // An absent key is a different case from a key naming an unknown class, and the host's tests
    // cover both.
    if (!principal.isEmpty()) info.insert(QStringLiteral("NSPrincipalClass"), principal);
    kd::PropertyList::writeDictionary(bundle + QStringLiteral("/Info.plist"), info);
    QFile::setPermissions(bundle + QStringLiteral("/Info.plist"), QFile::ReadOwner | QFile::WriteOwner);
    const QString binary = bundle + QStringLiteral("/plugin.so");
    // QFile::copy refuses to overwrite an existing file, so an old copy has to go first.
    QFile::remove(binary);
    // TEST_OUTPUT_PLUGIN must be a string literal given by the build, as QStringLiteral accepts
    // nothing else. Each bundle gets its own copy of the binary.
    QFile::copy(QStringLiteral(TEST_OUTPUT_PLUGIN), binary);
    QFile::setPermissions(binary, QFile::permissions(folder));
}
