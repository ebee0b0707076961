// The application program runs a job from the virtual scanner into output files: the
// scanner daemon serves generated sheets, the program scans them through the staged data
// source and the Data Source Manager, writes them with the job's output settings and quits
// by itself when the job has finished.
#include <gtest/gtest.h>

#include <QFileInfo>

#include <tiffio.h>

#include "PelJobHarness.h"

namespace {

using namespace peljob;

int tiffPageCount(const QString& path, uint32_t* firstWidth)
{
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tiff)
        return -1;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, firstWidth);
    int pages = 0;
    do {
        ++pages;
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

class PelloraJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(daemon.start({"gen:text", "gen:text"})) << "the virtual scanner did not start";
        bundle = writeBundle();
        output = home() + QStringLiteral("/scans");
        QDir(output).removeRecursively();
        QDir().mkpath(output);
    }

    // Runs the program; its exit status, or -1 when it crashed or did not end in time.
    int run(const QStringList& args)
    {
        const JobRun result = runPellora(bundle, args, 90);
        log = result.log;
        return result.exitCode;
    }
    QStringList outputFiles() const { return QDir(output).entryList(QDir::Files, QDir::Name); }

    ScannerDaemon daemon;
    QString bundle;
    QString output;
    QString log;
};

}  // namespace

TEST_F(PelloraJob, JobSlotScansEverySheetIntoOneTiff)
{
    storeJobList(2, [this](PelJobListSettingMdl& job) {
        job.setJList_FunctionType(0);
        auto func = job.jList_FuncSettingMdl();
        func->setFileFormatType(1, 0);  // TIFF
        func->setFF_MultiType_TIFF(0, 0);
        func->setSaveType(3, 0);
        func->setFileSavePath(output, 0);
        func->setIsUseFNSetting(false, 0);
        func->setFreeFileName(QStringLiteral("batch"), 0);
    });
    ASSERT_EQ(run({QStringLiteral("--job"), QStringLiteral("2")}), 0) << log.toStdString();
    const QStringList files = outputFiles();
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString() << "\n" << log.toStdString();
    EXPECT_TRUE(files.first().endsWith(QStringLiteral(".tiff"))) << files.first().toStdString();
    uint32_t width = 0;
    EXPECT_EQ(tiffPageCount(QDir(output).filePath(files.first()), &width), 2);
    EXPECT_NEAR(double(width), 2480.0, 4.0) << "A4 at 300 dpi";
    // The run went through the scan and the job-scan output to the finished state.
    EXPECT_TRUE(log.contains(QStringLiteral("state 102")));
    EXPECT_TRUE(log.contains(QStringLiteral("state 306")));
    EXPECT_FALSE(log.contains(QStringLiteral("state 105")));
}

TEST_F(PelloraJob, KeyLaunchRunsTheJobTheKeyIsAssignedTo)
{
    storeJobList(3, [this](PelJobListSettingMdl& job) {
        job.setJList_FunctionType(0);
        job.setJList_ScanBtnStatus(1);
        auto func = job.jList_FuncSettingMdl();
        func->setFileFormatType(2, 0);  // JPEG, a file a page
        func->setSaveType(3, 0);
        func->setFileSavePath(output, 0);
    });
    ASSERT_EQ(run({QStringLiteral("--key"), QStringLiteral("1")}), 0) << log.toStdString();
    const QStringList files = outputFiles();
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString() << "\n" << log.toStdString();
    for (const QString& name : files) {
        QFile file(QDir(output).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(3);
        EXPECT_EQ(head, QByteArray("\xFF\xD8\xFF", 3)) << name.toStdString();
    }
}

TEST_F(PelloraJob, PdfJobWritesOneDocument)
{
    storeJobList(4, [this](PelJobListSettingMdl& job) {
        job.setJList_FunctionType(0);
        auto func = job.jList_FuncSettingMdl();
        func->setFileFormatType(0, 0);  // PDF, one file for all pages
        func->setFF_MultiType_PDF(0, 0);
        func->setIsAddOCR(false, 0);
        job.jList_ScanSettingMdl()->setIsRecCharDir(false);
        func->setSaveType(3, 0);
        func->setFileSavePath(output, 0);
    });
    ASSERT_EQ(run({QStringLiteral("--job"), QStringLiteral("4")}), 0) << log.toStdString();
    const QStringList files = outputFiles();
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString() << "\n" << log.toStdString();
    EXPECT_TRUE(files.first().endsWith(QStringLiteral(".pdf"))) << files.first().toStdString();
    QFile file(QDir(output).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
}

TEST_F(PelloraJob, AJobWithoutAScannerIdentityFailsInsteadOfWaiting)
{
    storeJobList(2, [](PelJobListSettingMdl&) {});
    // A bundle naming no data source: the device controller cannot open one.
    const QVariantMap info{{QStringLiteral("CFBundleIdentifier"), kIdentifier},
                           {QStringLiteral("KDCurrentFileVersion"), int(kVersion)}};
    kd::PropertyList::writeDictionary(bundle + QStringLiteral("/Info.plist"), info);
    EXPECT_EQ(run({QStringLiteral("--job"), QStringLiteral("2")}), 1) << log.toStdString();
    EXPECT_TRUE(outputFiles().isEmpty());
    // No data source is the scanner's: the device controller says so.
    EXPECT_TRUE(log.contains(QStringLiteral("Err_NotUseScannerDriver"))) << log.toStdString();
}

TEST(PelloraCommandLine, RefusesAMissingOrDoubleJob)
{
    QProcess program;
    program.start(QStringLiteral(KD_PELLORA_PATH), {QStringLiteral("--job"), QStringLiteral("1")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 64);
    program.start(QStringLiteral(KD_PELLORA_PATH),
                  {QStringLiteral("--job"), QStringLiteral("2"), QStringLiteral("--key"), QStringLiteral("1")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 64);
}
