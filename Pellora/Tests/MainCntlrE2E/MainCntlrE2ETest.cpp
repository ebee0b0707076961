// The application program runs a job from the virtual scanner into output files: the
// scanner daemon serves generated sheets, the program scans them through the staged data
// source and the Data Source Manager, writes them with the job's output settings and quits
// by itself when the job has finished.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QVariantMap>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <tiffio.h>

#include "Foundation/PropertyList.h"
#include "PdfReader.h"
#include "PelUtilsMethod.h"
#include "Foundation/UserDefaults.h"
#include "KdTestEnv.h"
#include "KdTestProcess.h"
#include "PelloraE2ESupport.h"
#include "PelJobList.h"
#include "PelScanSettingMdl.h"

namespace {

using namespace pele2e;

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
        daemon = plugInScanner({"gen:text", "gen:text"});
        ASSERT_TRUE(scannerReady()) << "the virtual scanner did not start";
        bundle = writeBundle();
        output = home() + QStringLiteral("/scans");
        QDir(output).removeRecursively();
        QDir().mkpath(output);
    }
    void TearDown() override { kdtest::reap(daemon, SIGTERM); }

    // Runs the program; its exit status, or -1 when it did not end in time.
    int run(const QStringList& args)
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        QStringList all = args;
        all << QStringLiteral("--bundle") << bundle << QStringLiteral("--timeout") << QStringLiteral("90");
        program.start(QStringLiteral(KD_PELLORA_PATH), all);
        if (!program.waitForFinished(120000)) {
            program.kill();
            program.waitForFinished(5000);
            log = QString::fromLocal8Bit(program.readAll());
            return -1;
        }
        log = QString::fromLocal8Bit(program.readAll());
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }
    QStringList outputFiles() const { return QDir(output).entryList(QDir::Files, QDir::Name); }

    pid_t daemon = -1;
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
    // The run went through the scan and the job-scan output to the finished state, and
    // said so in words.
    EXPECT_TRUE(log.contains(QStringLiteral("Pellora: scanning (state 102)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Pellora: done (state 306)"))) << log.toStdString();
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

TEST_F(PelloraJob, PdfJobWithTextLayerSaysWhatItDoesWithEachPage)
{
    storeJobList(4, [this](PelJobListSettingMdl& job) {
        job.setJList_FunctionType(0);
        auto func = job.jList_FuncSettingMdl();
        func->setFileFormatType(0, 0);  // PDF, one file for all pages
        func->setFF_MultiType_PDF(0, 0);
        func->setIsAddOCR(true, 0);
        func->setFF_OCRLangType(2, 0);  // English
        job.jList_ScanSettingMdl()->setIsRecCharDir(false);
        func->setSaveType(3, 0);
        func->setFileSavePath(output, 0);
    });
    ASSERT_EQ(run({QStringLiteral("--job"), QStringLiteral("4")}), 0) << log.toStdString();
    const QStringList files = outputFiles();
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString() << "\n" << log.toStdString();
    const pgktest::PdfFile pdf = pgktest::readPdf(QDir(output).filePath(files.first()).toStdString());
    ASSERT_TRUE(pdf.valid) << pdf.error;
    ASSERT_EQ(pdf.pages.size(), 2u);
    for (const pgktest::PdfPage& page : pdf.pages) {
        EXPECT_TRUE(page.invisibleText);
        EXPECT_FALSE(page.words.empty());
    }
    // Each page in words: found while earlier ones were written, the count of pages so far
    // after it; the last page knows the whole count.
    const std::string text = log.toStdString();
    for (const char* line : {"Pellora: Page 1 of ", "Pellora: Page 2 of 2: recognising text", "Pellora: Page 2 of 2: writing",
                             "Pellora: Pages scanned: 1", "Pellora: scanning (state 102)"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("Pellora: Page 1 of [12]: recognising text")))) << text;
    // No state is reported by its number alone.
    EXPECT_FALSE(log.contains(QRegularExpression(QStringLiteral("Pellora: state \\d")))) << text;
}

// Page folders of a killed run: a page folder and a send-to-plug-in folder, and a folder
// that is not the application's.
void plantLeftovers(const QString& base)
{
    for (const QString& folder : {QStringLiteral("/Pel_T20_Tmp/Mail"), QStringLiteral("/0F8FAD5B-D9CB-469F-A165-70867728950E"),
                                  QStringLiteral("/notes")})
        QDir().mkpath(base + folder);
    QFile page(base + QStringLiteral("/Pel_T20_Tmp/tmpImg_0"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(QByteArray(4096, 'x'));
}

TEST(PelloraStart, ClearsPageFoldersOfKilledRunsUnlessAnotherInstanceRuns)
{
    const QString base = PelUtilsMethod::userTemporaryDirectory();
    QDir(base).removeRecursively();
    plantLeftovers(base);
    auto start = [] {
        QProcess program;  // a bad command line: the program starts and ends at once
        program.start(QStringLiteral(KD_PELLORA_PATH), {QStringLiteral("--job"), QStringLiteral("1")});
        return program.waitForFinished(60000) ? program.exitCode() : -1;
    };
    ASSERT_EQ(start(), 64);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Pel_T20_Tmp")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/notes")).isDir()) << "not the application's";

    // A running instance holds the instance lock shared: its folders stay.
    plantLeftovers(base);
    const int fd = ::open(QFile::encodeName(base + QStringLiteral("/.instances.lock")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    ASSERT_EQ(start(), 64);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/Pel_T20_Tmp/tmpImg_0")));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/0F8FAD5B-D9CB-469F-A165-70867728950E")).isDir());
    ::close(fd);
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
    // No data source is the scanner's: the device controller says so ("Err_NotUseScannerDriver").
    EXPECT_TRUE(log.contains(QStringLiteral("The scanner cannot be used."))) << log.toStdString();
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
