// An output plug-in that answers everything plainly (named "Shelf", every format, no windows,
// success); the window tests override what they look at.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "PelOutputPlugin.h"

// Answers plug-in calls with fixed values, so a window test can subclass it and override just the
// calls it watches. It keeps no record of jobs: ids are handed out, copied and accepted without
// being looked up. Its one piece of state is the title, which serves as both name and title and
// which a subclass can change.
class StubOutputPlugin : public PelOutputPlugin {
public:
    explicit StubOutputPlugin(QString title = QStringLiteral("Shelf")) : mTitle(std::move(title)) {}
    void connect() override {}
    void disconnect() override {}
    std::optional<QString> getName() override { return mTitle; }
    std::optional<QString> getTitle() override { return mTitle; }
    std::optional<QString> getDescription() override { return std::nullopt; }
    std::optional<QString> getVersion() override { return QStringLiteral("1.0"); }
    std::optional<QString> getIcon() override { return std::nullopt; }
    bool getShowSettingButton() override { return false; }
    bool getShowCommonSettingButton() override { return false; }
    bool getIsExecutable() override { return true; }
    void isSupportedFileType(const QString&, bool* enabled) override { *enabled = true; }
    // Repeated calls give the same "job-1", so a test that must tell two jobs apart has to
    // override this.
    int createID(QString* newID) override
    {
        *newID = QStringLiteral("job-1");
        return 0;
    }
    // The copy shares the source's id.
    int copyID(const QString& id, QString* newID) override
    {
        *newID = id;
        return 0;
    }
    void deleteID(const QString&) override {}
    int showSettingWithID(const QString&, QWidget*) override { return 0; }
    int showCommonSettingWithParentWindow(QWidget*) override { return 0; }
    int executeOperationWithID(const QString&, const QStringList&, bool, QWidget*) override { return 0; }

protected:
    QString mTitle;
};
