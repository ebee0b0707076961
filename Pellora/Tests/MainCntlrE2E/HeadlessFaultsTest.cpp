// The headless job when things go wrong: it never crashes on its way out, whatever its
// threads were doing; its output appears under a final name only when whole and never
// replaces or follows what is already there; damaged settings are kept aside.
#include <gtest/gtest.h>

#include <QFileInfo>

#include <tiffio.h>

#include "PelJobHarness.h"
#include "VirtualScannerClient.h"

namespace {

using namespace peljob;

std::string control(const std::vector<std::string>& args)
{
    std::string answer;
    VirtualScanner::SendControl(args, &answer);
    return answer;
}

int sheetsScanned()
{
    const std::string status = control({"status"});
    const auto at = status.find("sheets scanned: ");
    return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 16);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isWholePdf(const QByteArray& bytes)
{
    return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF") && bytes.contains("\nxref\n");
}

class HeadlessJob : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(daemon.start({})) << "the virtual scanner did not start";
        bundle = writeBundle();
        output = home() + QStringLiteral("/scans");
        QDir(output).removeRecursively();
        QDir().mkpath(output);
    }
    // The job of slot 2: `format` 0 PDF, 1 TIFF, 2 JPEG, all pages in one file (or `perFile`
    // pages a file), named `name`, into the output folder.
    void storeJob(int format, int colour, int resolution, int perFile = 0, bool fullAuto = false,
                  bool continuousFeeding = false)
    {
        storeJobList(2, [&](PelJobListSettingMdl& job) {
            job.setJList_FunctionType(0);
            auto scan = job.jList_ScanSettingMdl();
            scan->setIsFullAutoMode(fullAuto);
            scan->setCCAP_KDI_FEEDER_JAMLESS(continuousFeeding ? 1 : 0);
            scan->setScnStColType(colour);
            scan->setScnStResType(resolution);
            scan->setScnStReaderSideType(PelScanSettingMdl::SideBoth);
            scan->setIsRecCharDir(false);
            auto func = job.jList_FuncSettingMdl();
            func->setFileFormatType(format, 0);
            func->setFF_MultiType_PDF(perFile > 0 ? 1 : 0, 0);
            func->setFF_MultiType_TIFF(perFile > 0 ? 1 : 0, 0);
            if (perFile > 0) {
                func->setMultiPageNum_PDF(perFile, 0);
                func->setMultiPageNum_TIFF(perFile, 0);
            }
            func->setIsAddOCR(false, 0);
            func->setSaveType(3, 0);
            func->setFileSavePath(output, 0);
        });
    }
    void load(int sheets)
    {
        std::vector<std::string> args{"load"};
        args.insert(args.end(), size_t(sheets), "gen:text");
        ASSERT_NE(control(args).find("loaded"), std::string::npos);
    }
    JobRun runJob(int timeoutSeconds = 90, const std::function<bool(qint64)>& watch = {})
    {
        return runPellora(bundle, {QStringLiteral("--job"), QStringLiteral("2")}, timeoutSeconds, watch);
    }

    ScannerDaemon daemon;
    QString bundle;
    QString output;
};

struct ExitCase {
    const char* name;
    int format, colour, resolution;
    bool fullAuto;      // the source decides colour per page (a text page may come out black-and-white)
    const char* fault;    // armed once the first sheet is scanned; none when empty
    const char* command;  // the command it waits for (empty: its default)
    int timeoutSeconds;
    int exitCode;
    const char* says;
};

// Runs each case a few times: each ends with its own status and never with a crash.
void runRepeatedly(HeadlessJob& test, const ExitCase& c, int repetitions);

// Jobs that failed mid-batch while their writers worked (a PDF and a TIFF job): each ends
// with its own status, and never with a crash, however often it runs (their writer threads
// used to outlive the controller).
TEST_F(HeadlessJob, FailedAndRefusedJobsNeverCrashOnTheirWayOut)
{
    const ExitCase cases[] = {
        {"jam mid-batch", 0, PelScanSettingMdl::ColGray, PelScanSettingMdl::Res150, false, "jam", "", 90, 1,
         "paper jam"},
        {"cover opened mid-batch", 1, PelScanSettingMdl::ColGray, PelScanSettingMdl::Res150, false, "cover",
         "READ_IMAGE", 90, 1,
         "cover is open"},
    };
    for (const ExitCase& c : cases)
        runRepeatedly(*this, c, 5);
}

// A job that timed out while its scan and writers ran: the data source may be closed while
// a call into it still waits for the scanner; the driver that call uses stays until it has
// returned.
TEST_F(HeadlessJob, ATimedOutJobNeverCrashesOnItsWayOut)
{
    runRepeatedly(*this,
                  {"time-out while writing", 1, PelScanSettingMdl::ColColor, PelScanSettingMdl::Res300, false, "", "",
                   3, 2, "timed out"},
                  5);
}

void runRepeatedly(HeadlessJob& test, const ExitCase& c, int repetitions)
{
    test.storeJob(c.format, c.colour, c.resolution, 0, c.fullAuto);
    for (int i = 0; i < repetitions; ++i) {
        control({"fault", "clear"});
        test.load(3);
        bool armed = !*c.fault;
        const JobRun run = test.runJob(c.timeoutSeconds, [&](qint64) {
            if (!armed && sheetsScanned() >= 1)
                armed = control(*c.command ? std::vector<std::string>{"fault", c.fault, c.command}
                                           : std::vector<std::string>{"fault", c.fault})
                            .find("armed") != std::string::npos;
            return true;
        });
        ASSERT_TRUE(run.endedInTime) << c.name << "\n" << run.log.toStdString();
        ASSERT_TRUE(run.normalExit) << c.name << ": crashed on run " << i + 1 << "\n" << run.log.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(QString::fromLatin1(c.says), Qt::CaseInsensitive))
            << c.name << "\n" << run.log.toStdString();
        // Sheets the run left in the feeder go with it.
        test.daemon.stop();
        ASSERT_TRUE(test.daemon.start({}));
    }
}

// With continuous (jam-less) feeding a feed fault asks whether to retry, continue or stop;
// a run without a window says what happened on the standard error and stops at once, as
// nobody is there to clear the feeder. Pages read before the fault are still written.
TEST_F(HeadlessJob, ContinuousFeedingFaultsStopTheRunAtOnceAndSaySo)
{
    const struct {
        const char* name;
        std::vector<std::string> fault;
        bool afterTheFirstSheet;
        const char* says;
        int exitCode;  // 0 when the pages read before the fault made the output
    } cases[] = {
        {"jam at the first sheet", {"fault", "jam"}, false, "paper jam", 1},
        {"jam mid-batch", {"fault", "jam"}, true, "paper jam", 0},
        {"cover opened mid-batch", {"fault", "cover", "READ_IMAGE"}, true, "cover is open", 0},
    };
    storeJob(0, PelScanSettingMdl::ColGray, PelScanSettingMdl::Res150, 0, false, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control({"fault", "clear"});
        load(3);
        bool armed = !c.afterTheFirstSheet && control(c.fault).find("armed") != std::string::npos;
        ASSERT_TRUE(armed || c.afterTheFirstSheet);
        // Far longer than a stopped run takes: a run that waits for an answer times out.
        const JobRun run = runJob(60, [&](qint64) {
            if (!armed && sheetsScanned() >= 1) armed = control(c.fault).find("armed") != std::string::npos;
            return true;
        });
        ASSERT_TRUE(run.endedInTime) << run.log.toStdString();
        ASSERT_TRUE(run.normalExit) << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(QStringLiteral("timed out"))) << run.log.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(QString::fromLatin1(c.says), Qt::CaseInsensitive)) << run.log.toStdString();
        EXPECT_EQ(finalFiles(output).size(), c.exitCode == 0 ? 1 : 0) << run.log.toStdString();
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        daemon.stop();
        ASSERT_TRUE(daemon.start({}));
    }
}

// A scanner whose roller and pad are due for exchange (well past 100,000 sheets): a run
// without a window is told so as a message on its standard error, not in a dialog that
// nobody could close, and the job runs to its end. A run that waited on a dialog would
// time out.
TEST_F(HeadlessJob, AnExchangeReminderIsSaidAndTheJobRunsOn)
{
    storeJob(0, PelScanSettingMdl::ColGray, PelScanSettingMdl::Res150);
    ASSERT_NE(control({"count", "150000"}).find("150000"), std::string::npos);
    load(1);
    const JobRun run = runJob(60);
    ASSERT_TRUE(run.endedInTime) << run.log.toStdString();
    EXPECT_FALSE(run.log.contains(QStringLiteral("timed out"))) << run.log.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
    EXPECT_EQ(finalFiles(output).size(), 1) << run.log.toStdString();
    EXPECT_EQ(run.log.count(QStringLiteral("It is time to replace the feed roller.")), 1) << run.log.toStdString();
    EXPECT_EQ(run.log.count(QStringLiteral("It is time to replace the separation pad.")), 1) << run.log.toStdString();
}

// Killed while its file is being written (the temporary file is there), a job leaves no
// file under a final name, or only files that were already whole.
TEST_F(HeadlessJob, AKilledJobLeavesOnlyWholeFilesUnderFinalNames)
{
    struct Case {
        const char* name;
        int format;
        int perFile;       // 0: all pages in one file
        bool afterAFile;   // killed once a first file has its final name
    };
    const Case cases[] = {
        {"PDF, one file", 0, 0, false},
        {"TIFF, one file", 1, 0, false},
        {"TIFF, two pages a file", 1, 2, true},
    };
    for (const Case& c : cases) {
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        storeJob(c.format, PelScanSettingMdl::ColGray, PelScanSettingMdl::Res300, c.perFile);
        daemon.stop();
        ASSERT_TRUE(daemon.start({"gen:text", "gen:text", "gen:text"}));
        bool sawPart = false;
        const JobRun run = runJob(90, [&](qint64) {
            sawPart = !partFiles(output).isEmpty();
            const bool due = sawPart && (!c.afterAFile || !finalFiles(output).isEmpty());
            return !due;
        });
        ASSERT_TRUE(sawPart) << c.name << ": the job ended before it was killed\n" << run.log.toStdString();
        EXPECT_FALSE(run.normalExit) << c.name;
        const QStringList files = finalFiles(output);
        if (!c.afterAFile) {
            EXPECT_TRUE(files.isEmpty()) << c.name << ": " << files.join(", ").toStdString();
        } else {
            ASSERT_FALSE(files.isEmpty()) << c.name;
            for (const QString& name : files) {
                const QString path = QDir(output).filePath(name);
                uint32_t width = 0;
                TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
                ASSERT_NE(tiff, nullptr) << name.toStdString();
                int pages = 0;
                do {
                    ++pages;
                    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
                } while (TIFFReadDirectory(tiff));
                TIFFClose(tiff);
                EXPECT_EQ(pages, c.perFile) << c.name << ": " << name.toStdString();
            }
        }
    }
}

// Something already at the name a job would write (a file, a link to a file elsewhere, a
// dangling link) stays as it was; the job writes a new, whole file beside it.
TEST_F(HeadlessJob, NothingAtTheOutputNameIsReplacedOrFollowed)
{
    storeJob(0, PelScanSettingMdl::ColGray, PelScanSettingMdl::Res150);
    // The name the job gives its file, learnt from a first run.
    load(1);
    ASSERT_EQ(runJob().exitCode, 0);
    const QStringList learnt = finalFiles(output);
    ASSERT_EQ(learnt.size(), 1);
    const QString name = learnt.first();
    const QString path = QDir(output).filePath(name);

    const QString victim = home() + QStringLiteral("/victim.pdf");
    enum class Obstacle { File, LinkToFile, DanglingLink };
    for (const Obstacle obstacle : {Obstacle::File, Obstacle::LinkToFile, Obstacle::DanglingLink}) {
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        QFile::remove(victim);
        const QByteArray kept("not to be touched\n");
        if (obstacle == Obstacle::File) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(kept);
        } else {
            if (obstacle == Obstacle::LinkToFile) {
                QFile file(victim);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(kept);
            }
            ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(path).constData()), 0);
        }
        load(1);
        const JobRun run = runJob();
        ASSERT_EQ(run.exitCode, 0) << run.log.toStdString();
        const QFileInfo at(path);
        if (obstacle == Obstacle::File) {
            EXPECT_EQ(readAll(path), kept);
        } else {
            EXPECT_TRUE(at.isSymLink());
            EXPECT_EQ(at.symLinkTarget(), victim);
            if (obstacle == Obstacle::LinkToFile)
                EXPECT_EQ(readAll(victim), kept);
            else
                EXPECT_FALSE(QFileInfo::exists(victim)) << "the dangling link was followed";
        }
        QStringList files = finalFiles(output);
        files.removeAll(name);
        ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
        EXPECT_TRUE(isWholePdf(readAll(QDir(output).filePath(files.first()))));
    }
}

// Settings that do not read as settings at all are moved aside whole, not deleted; the
// program starts from fresh settings.
TEST_F(HeadlessJob, DamagedSettingsAreKeptAsideAndTheProgramStartsFresh)
{
    const QString settings = kd::UserDefaults::pathForIdentifier(kIdentifier);
    QDir().mkpath(QFileInfo(settings).absolutePath());
    const QByteArray garbage("bplist00\x01\x02 not a property list \xff\xfe", 33);
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    // The factory job of the slot starts on an empty feeder and ends at once.
    const JobRun run = runJob();
    ASSERT_TRUE(run.normalExit) << run.log.toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("No document was fed"))) << run.log.toStdString();
    EXPECT_EQ(readAll(settings + QStringLiteral(".damaged")), garbage);
    // What the program wrote since is settings again.
    if (QFileInfo::exists(settings)) {
        EXPECT_TRUE(kd::PropertyList::readDictionary(settings).has_value());
    }
}

}  // namespace
