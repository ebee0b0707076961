// The narrow interfaces the concerns are built on. The controller, as the application's
// composition root, hands each concern the others that implement what it takes; a test
// hands it fakes and builds it alone.
//
//   PelJobSource        the job being run: its output function and that function's settings
//                       (PelJobTable)
//   PelPageStore        the scanned pages' records (PelScanRun)
//   PelOutputFileStore  the output files being built under temporary names (PelOutputWriters)
//   PelPageWrittenSink  told of every page file written; the mail limit (PelMailLimit)
//   PelRunState         whether a scan is under way (the state machine)
//   PelJobListHolder    the job list and the application settings (PelJobTable)
#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class PelAppSettingMdl;
class PelFuncSettingMdl;
class PelJobListSettingMdl;

class PelJobSource {
public:
    virtual ~PelJobSource() = default;
    // The current job's function (-1 without a job) and output settings.
    virtual int curFuncTypeApp() const = 0;
    virtual std::shared_ptr<PelFuncSettingMdl> curFuncMdlApp() const = 0;
};

class PelPageStore {
public:
    virtual ~PelPageStore() = default;
    // The record of page `index`; none outside the list.
    virtual std::optional<QVariantMap> imgInfoAtIndex(int index) const = 0;
};

class PelOutputFileStore {
public:
    virtual ~PelOutputFileStore() = default;
    // Starts a file that appears at finalPath only once complete: the temporary path to
    // write, empty when finalPath is taken or being built.
    virtual QString beginOutputFile(const QString& finalPath) = 0;
    // The temporary path of a file being built; empty when none.
    virtual QString pendingOutputPath(const QString& finalPath) const = 0;
    // Moves the complete file to its final path; false when that failed.
    virtual bool commitOutputFile(const QString& finalPath) = 0;
    virtual void discardOutputFile(const QString& finalPath) = 0;
    // The final path of written-file entry `index`; empty when none.
    virtual QString writeFilePathAtIndex(int index) const = 0;
};

class PelPageWrittenSink {
public:
    virtual ~PelPageWrittenSink() = default;
    // Page `index` was written into the file at `path`. True when the output must stop
    // there (the mail's size limit was passed and the user chose not to go on).
    virtual bool pageFileWritten(int index, const QString& path) = 0;
};

class PelRunState {
public:
    virtual ~PelRunState() = default;
    // A scan is under way (a job scan writes its pages while it scans).
    virtual bool isExecuteScnState() const = 0;
};

class PelJobListHolder {
public:
    virtual ~PelJobListHolder() = default;
    virtual std::vector<std::shared_ptr<PelJobListSettingMdl>> jobListMdlArray() const = 0;
    virtual void setJobListMdlArray(std::vector<std::shared_ptr<PelJobListSettingMdl>> list) = 0;
    virtual std::shared_ptr<PelAppSettingMdl> appSettingObj() const = 0;
    virtual void setAppSettingObj(std::shared_ptr<PelAppSettingMdl> obj) = 0;
};
