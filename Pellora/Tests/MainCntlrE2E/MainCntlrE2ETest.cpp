// The application program runs a job from the virtual scanner into output files: the
// scanner daemon serves generated sheets, the program scans them through the staged data
// source and the Data Source Manager, writes them with the job's output settings and quits
// by itself when the job has finished.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <sys/file.h>
#include <fcntl.h>
#include <tiffio.h>

#include "PdfReader.h"
#include "PelJobHarness.h"
#include "PelUtilsMethod.h"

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
    // The sheets the virtual scanner still holds in its feeder.
    static int sheetsInFeeder()
    {
        QProcess ctl;
        ctl.start(QStringLiteral(KD_VIRTUAL_SCANNER_PATH), {QStringLiteral("ctl"), QStringLiteral("status")});
        if (!ctl.waitForFinished(30000)) return -1;
        const QString status = QString::fromLocal8Bit(ctl.readAllStandardOutput());
        const qsizetype at = status.indexOf(QStringLiteral("feeder: "));
        return at < 0 ? -1 : status.mid(at + 8).section(QLatin1Char(' '), 0, 0).toInt();
    }

    // A job that saves every page into one PDF file in the output folder, with an English
    // text layer or without one.
    void storePdfJob(int slot, bool textLayer)
    {
        storeJobList(slot, [this, textLayer](PelJobListSettingMdl& job) {
            job.setJList_FunctionType(0);
            auto func = job.jList_FuncSettingMdl();
            func->setFileFormatType(0, 0);  // PDF, one file for all pages
            func->setFF_MultiType_PDF(0, 0);
            func->setIsAddOCR(textLayer, 0);
            if (textLayer) func->setFF_OCRLangType(2, 0);  // English
            job.jList_ScanSettingMdl()->setIsRecCharDir(false);
            func->setSaveType(3, 0);
            func->setFileSavePath(output, 0);
        });
    }

    // A job that saves every page into one TIFF file called `name` in the output folder.
    void storeTiffBatchJob(int slot, const QString& name)
    {
        storeJobList(slot, [this, name](PelJobListSettingMdl& job) {
            job.setJList_FunctionType(0);
            auto func = job.jList_FuncSettingMdl();
            func->setFileFormatType(1, 0);  // TIFF
            func->setFF_MultiType_TIFF(0, 0);
            func->setSaveType(3, 0);
            func->setFileSavePath(output, 0);
            func->setIsUseFNSetting(false, 0);
            func->setFreeFileName(name, 0);
        });
    }

    ScannerDaemon daemon;
    QString bundle;
    QString output;
    QString log;
};

}  // namespace

TEST_F(PelloraJob, JobSlotScansEverySheetIntoOneTiff)
{
    storeTiffBatchJob(2, QStringLiteral("batch"));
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
    storePdfJob(4, false);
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
    storePdfJob(4, true);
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

// A JPEG job with automatic colour, or in full auto, writes every scanned page as a JPEG of
// white paper (a page that comes out black-and-white is written as 8-bit grey); a JPEG job
// asking for black-and-white pages is refused before any sheet is fed.
TEST_F(PelloraJob, JpegJobsWriteEveryScannedPageOrAreRefusedBeforeScanning)
{
    const struct {
        const char* name;
        bool fullAuto;
        int colour;
        bool refused;
    } cases[] = {
        {"automatic colour", false, PelScanSettingMdl::ColAuto, false},
        {"full auto", true, PelScanSettingMdl::ColGray, false},
        {"black and white", false, PelScanSettingMdl::ColBW, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        kdtest::reap(kdtest::spawn({KD_VIRTUAL_SCANNER_PATH, "ctl", "load", "gen:text:3", "gen:text:4", "gen:text:5"}), 0);
        const int sheets = sheetsInFeeder();
        ASSERT_GE(sheets, 3);
        storeJobList(2, [&](PelJobListSettingMdl& job) {
            job.setJList_FunctionType(0);
            auto scan = job.jList_ScanSettingMdl();
            scan->setIsFullAutoMode(c.fullAuto);
            scan->setScnStColType(c.colour);
            auto func = job.jList_FuncSettingMdl();
            func->setFileFormatType(2, 0);  // JPEG, a file a page
            func->setSaveType(3, 0);
            func->setFileSavePath(output, 0);
        });
        const int status = run({QStringLiteral("--job"), QStringLiteral("2")});
        EXPECT_FALSE(log.contains(QStringLiteral("The JPEG settings are not valid"))) << log.toStdString();
        const QStringList files = outputFiles();
        if (c.refused) {
            // The test bundle has no strings: the message shows as its key.
            EXPECT_TRUE(log.contains(QStringLiteral("JPEG files cannot be made"))) << log.toStdString();  // Err_NotCreateJpegFromAutoBW
            EXPECT_NE(status, 0);
            EXPECT_TRUE(files.isEmpty()) << files.join(", ").toStdString();
            EXPECT_EQ(sheetsInFeeder(), sheets) << "no sheet was fed";
            continue;
        }
        ASSERT_EQ(status, 0) << log.toStdString();
        // Full auto scans both sides; the generated sheets are printed on both.
        ASSERT_EQ(files.size(), c.fullAuto ? 2 * sheets : sheets) << files.join(", ").toStdString() << "\n" << log.toStdString();
        for (const QString& name : files) {
            SCOPED_TRACE(name.toStdString());
            QImage page(QDir(output).filePath(name), "JPEG");
            ASSERT_FALSE(page.isNull());
            const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
            double sum = 0;
            for (int y = 0; y < grey.height(); ++y)
                for (int x = 0; x < grey.width(); ++x) sum += grey.constScanLine(y)[x];
            EXPECT_GT(sum / (255.0 * grey.width() * grey.height()), 0.8) << "white paper";
        }
    }
}

// Full auto asks the scan for colour or grey: its text pages are grey (or colour) at the
// resolution found for them, never black-and-white pages doubled to 600 dpi.
TEST_F(PelloraJob, FullAutoWritesGreyOrColourPagesAtTheFoundResolution)
{
    // Sheets of black print on white, with nothing coloured on them.
    const QString sheet = home() + QStringLiteral("/grey-text.pgm");
    {
        const int w = 2400, h = 3300;
        QByteArray pixels(w * h, char(235));
        for (int y = 300; y < 3000; y += 60)
            for (int x = 300; x < 2100; ++x)
                for (int dy = 0; dy < 14; ++dy)
                    if ((x / 9) % 4 != 0) pixels[(y + dy) * w + x] = char(25);
        QFile file(sheet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("P5\n") + QByteArray::number(w) + " " + QByteArray::number(h) + "\n255\n");
        file.write(pixels);
    }
    ASSERT_TRUE(daemon.start({sheet.toStdString(), sheet.toStdString()}));
    storeJobList(2, [this](PelJobListSettingMdl& job) {
        job.setJList_FunctionType(0);
        job.jList_ScanSettingMdl()->setIsFullAutoMode(true);
        auto func = job.jList_FuncSettingMdl();
        func->setFileFormatType(1, 0);  // TIFF
        func->setFF_MultiType_TIFF(0, 0);
        func->setSaveType(3, 0);
        func->setFileSavePath(output, 0);
        func->setIsUseFNSetting(false, 0);
        func->setFreeFileName(QStringLiteral("auto"), 0);
    });
    ASSERT_EQ(run({QStringLiteral("--job"), QStringLiteral("2")}), 0) << log.toStdString();
    const QStringList files = outputFiles();
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString() << "\n" << log.toStdString();
    TIFF* tiff = TIFFOpen(QDir(output).filePath(files.first()).toLocal8Bit().constData(), "r");
    ASSERT_NE(tiff, nullptr);
    int pages = 0;
    do {
        ++pages;
        uint16_t bits = 0;
        float xres = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres);
        EXPECT_EQ(bits, 8) << "page " << pages;
        EXPECT_LE(xres, 300.5f) << "page " << pages;
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    EXPECT_EQ(pages, 2) << "the fronts of both sheets; their blank backs are skipped";
}

TEST_F(PelloraJob, AnotherCopyRefusesTheStartOnlyInItsOwnSession)
{
    storeTiffBatchJob(2, QStringLiteral("session"));
    const QString elsewhere = QStringLiteral("/opt/elsewhere/bin/Pellora");
    const QString lockName = PelUtilsMethod::instanceLockName(QStringLiteral(KD_PELLORA_PATH));
    struct Case {
        const char* name;
        bool sameSession;
    };
    for (const Case& c : {Case{"a copy in another session", false}, Case{"a copy in this session", true}}) {
        SCOPED_TRACE(c.name);
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!c.sameSession) {
            runtime = home() + QStringLiteral("/other-session");
            QDir().mkpath(runtime);
        }
        const int copy = PelUtilsMethod::acquireInstanceLock(runtime, lockName, elsewhere);
        ASSERT_GE(copy, 0);
        const int status = run({QStringLiteral("--job"), QStringLiteral("2")});
        ::close(copy);
        if (c.sameSession) {
            EXPECT_EQ(status, 1) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("another copy"))) << log.toStdString();
            EXPECT_TRUE(outputFiles().isEmpty());
        } else {
            EXPECT_EQ(status, 0) << log.toStdString();
            ASSERT_EQ(outputFiles().size(), 1) << log.toStdString();
            EXPECT_TRUE(outputFiles().first().endsWith(QStringLiteral(".tiff"))) << outputFiles().first().toStdString();
        }
    }
}
