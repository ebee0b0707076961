/*
 * Prepares a job that saves into one file, runs it against a scanner holding the given sheets and
 * hands back the pages it wrote. The grey variant only supplies scan settings to the general one,
 * which empties a folder, runs the job and loads the single file found there. Failures come back
 * as an empty list with the reason in `*failure`, which must not be null.
 */
#include "JobOutput.h"

#include <QDir>

#include "KdTestEnv.h"
#include "PelFuncSettingMdl.h"
#include "PelScanSettingMdl.h"
#include "Programs.h"

namespace acceptance {

QString FreshFolder(const char* name) {
    const QString path = QString::fromStdString(kdtest::privateHome()) + QLatin1Char('/') + QLatin1String(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void SaveIntoOneFile(PelJobListSettingMdl& job, JobFile format, const QString& folder) {
    job.setJList_FunctionType(0);
    auto func = job.jList_FuncSettingMdl();
    if (format == JobFile::Tiff) {
        func->setFileFormatType(1, 0);
        func->setFF_MultiType_TIFF(0, 0);
    } else {
        func->setFileFormatType(0, 0);
        func->setFF_MultiType_PDF(0, 0);
        // The text layer is switched on for PDF only. A caller that wants none switches it off
        // after this call.
        func->setIsAddOCR(true, 0);
    }
    func->setSaveType(3, 0);
    func->setFileSavePath(folder, 0);
    func->setIsUseFNSetting(false, 0);
    func->setFreeFileName(QStringLiteral("pages"), 0);
}

std::vector<Page> ScanIntoOneTiff(const QStringList& sheets, const std::function<void(PelScanSettingMdl&)>& configure,
                                  std::string* failure) {
    // The scanner lives until this function returns, so it stays there for the whole job.
    ScannerDaemon scanner;
    QString error;
    if (!scanner.start(sheets, &error)) {
        *failure = error.toStdString();
        return {};
    }
    const QString output = FreshFolder("pages");
    const RunResult run = RunPelloraJob(
        [&](PelJobListSettingMdl& job) {
            // The caller's settings come first, so the save settings below have the last word.
            configure(*job.jList_ScanSettingMdl());
            SaveIntoOneFile(job, JobFile::Tiff, output);
        },
        300);
    const std::vector<std::string> files = FilesIn(output);
    // The folder was emptied before the job, so the count covers this run alone. An exit code of 0
    // with no file, or with two, is still a failure.
    if (run.exitCode != 0 || files.size() != 1) {
        *failure = "the job failed (exit " + std::to_string(run.exitCode) + ", " + std::to_string(files.size()) +
                   " files):\n" + run.output.toStdString();
        return {};
    }
    return LoadPages(files.front(), failure);
}

std::vector<Page> ScanGreyIntoOneTiff(const QStringList& sheets, int readerSide, std::string* failure) {
    return ScanIntoOneTiff(
        sheets,
        [&](PelScanSettingMdl& scan) {
            scan.setScnStColType(PelScanSettingMdl::ColGray);
            scan.setScnStReaderSideType(readerSide);
        },
        failure);
}

}  // namespace acceptance
