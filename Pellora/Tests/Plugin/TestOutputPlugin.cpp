// An output plug-in for the host's tests: offers TIFF only, names per-job ids "job-<n>",
// fails an operation for the id "fail-job" with code 5, and logs every call.
#include <QString>
#include <QStringList>

#include <mutex>
#include <string>

#include "PelOutputPlugin.h"

namespace {

// Guards gLog, for writing and for reading.
std::mutex gLogLock;
std::string gLog;

void note(const QString& line) {
    std::lock_guard lock(gLogLock);
    gLog += line.toStdString() + "\n";
}

}  // namespace

// The calls made so far, one a line.
extern "C" __attribute__((visibility("default"))) const char* TestOutputPlugin_log() {
    std::lock_guard lock(gLogLock);
    // Static, so the pointer stays valid after the return and later log lines don't disturb it.
    // The next call overwrites the text, so a caller should copy it first.
    static std::string copy;
    copy = gLog;
    return copy.c_str();
}

// Kept outside the unnamed namespace. Its name is also the default NSPrincipalClass that
// makePluginBundle writes, so the two have to change together.
class TestOutputPlugin : public PelOutputPlugin {
public:
    void connect() override { note(QStringLiteral("connect")); }
    void disconnect() override { note(QStringLiteral("disconnect")); }
    std::optional<QString> getName() override { return QStringLiteral("Test"); }
    std::optional<QString> getTitle() override { return QStringLiteral("Send to Test"); }
    std::optional<QString> getDescription() override { return std::nullopt; }
    std::optional<QString> getVersion() override { return QStringLiteral("1.0"); }
    std::optional<QString> getIcon() override { return QStringLiteral("/nonexistent/icon.png"); }
    bool getShowSettingButton() override { return true; }
    bool getShowCommonSettingButton() override { return false; }
    bool getIsExecutable() override { return true; }
    // Writes an answer for each type asked, so no earlier answer carries over: only tiff comes out
    // true.
    void isSupportedFileType(const QString& type, bool* enabled) override {
        *enabled = type == QLatin1String("tiff");
    }
    // The counter is raised before use, so the first id is job-1. It belongs to the object, and a
    // new instance starts over.
    int createID(QString* newID) override {
        *newID = QStringLiteral("job-%1").arg(++mNext);
        return 0;
    }
    int copyID(const QString& id, QString* newID) override {
        note(QStringLiteral("copyID ") + id);
        *newID = id + QStringLiteral("-copy");
        return 0;
    }
    void deleteID(const QString& id) override { note(QStringLiteral("deleteID ") + id); }
    int showSettingWithID(const QString&, QWidget*) override { return 0; }
    int showCommonSettingWithParentWindow(QWidget*) override { return 0; }
    int executeOperationWithID(const QString& id, const QStringList& files, bool fileDelete, QWidget*) override {
        note(QStringLiteral("execute %1 %2 %3").arg(id, files.join(QLatin1Char(',')),
                                                     fileDelete ? QStringLiteral("delete") : QStringLiteral("keep")));
        // The call is logged before the result is chosen, so a failing operation leaves its line
        // too.
        return id == QLatin1String("fail-job") ? 5 : 0;
    }

private:
    int mNext = 0;
};

// The name must match the bundle's NSPrincipalClass; a bundle that names another class, such as
// Missing, is skipped by the host.
PEL_OUTPUT_PLUGIN_PRINCIPAL_CLASS(TestOutputPlugin)
