// Every fault the virtual scanner can show, at the open, at the first, middle and last sheet
// of a three-sheet duplex batch, through the real headless job (`Pellora --job`) and the
// command-line host (`twain-scan`): the program ends at once, far inside its own time-out,
// with the exit status of a failed job and a message naming the fault; the pages of the
// sheets scanned whole before the fault are kept in valid files; nothing complete-looking is
// left half written; and (for the job) the next scan works.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <ostream>

#include <tiffio.h>

#include "PelJobHarness.h"
#include "VirtualScannerClient.h"

namespace {

using namespace peljob;

enum class Format { PDF, TIFF };
enum class Host { Pellora, TwainScan };
// Where the fault comes: at the open's first command (before any sheet), or in the batch,
// once 0, 1 or 2 of its three sheets have been scanned whole.
enum class Position { Open, First, Middle, Last };

struct FaultKind {
    const char* kind;       // the virtual scanner's fault kind
    const char* inBatch;    // the command it waits for inside a batch (empty: its own default)
    const char* says;       // what the message must name (a pattern, any case)
    bool atOpen;            // it can come at the open
    bool inEverySheet;      // it can come at any sheet (else only as the batch starts)
    Format format;          // the job's output format
};

// The open's first command is the INQUIRY; a sense there is the scanner's answer to it.
const FaultKind kKinds[] = {
    {"jam", "", "paper jam", true, true, Format::PDF},
    {"doublefeed", "", "double feed", true, true, Format::TIFF},
    {"cover", "READ_IMAGE", "cover (is )?open", true, true, Format::PDF},
    {"nopaper", "READ_IMAGE", "no paper", true, true, Format::TIFF},
    {"stall", "READ_IMAGE", "communication with the scanner failed", true, true, Format::PDF},
    {"timeout", "READ_IMAGE", "did not answer", true, true, Format::TIFF},
    {"unplug", "READ_IMAGE", "cannot be found|unplugged", true, true, Format::PDF},
    {"busy", "READ_IMAGE", "scanner (is )?busy", true, true, Format::TIFF},
    {"ioerror", "READ_IMAGE", "communication with the scanner failed", true, true, Format::PDF},
    // Only the open asks the scanner who it is.
    {"vendor", "", "not a supported scanner", true, false, Format::TIFF},
    // A sheet's end: never at the open.
    {"residue", "", "communication with the scanner failed", false, true, Format::PDF},
    // The light curves are read once, as the batch starts (the calibration).
    {"emptypiece", "", "communication with the scanner failed", false, false, Format::TIFF},
    {"nosheetend", "", "did not answer", false, true, Format::PDF},
};
constexpr int kSheets = 3;
// The job's own time-out, as a user's job has it; the run must end far inside it.
constexpr int kJobTimeoutSeconds = 300;
constexpr int kDeadlineSeconds = 120;

struct MatrixCase {
    FaultKind fault;
    Position position;
    Host host;
};

int sheetsBefore(Position position)
{
    switch (position) {
    case Position::Middle: return 1;
    case Position::Last: return 2;
    default: return 0;
    }
}

const char* positionName(Position position)
{
    switch (position) {
    case Position::Open: return "open";
    case Position::First: return "first";
    case Position::Middle: return "middle";
    case Position::Last: return "last";
    }
    return "?";
}

void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << c.fault.kind << " at " << positionName(c.position) << " through "
        << (c.host == Host::Pellora ? "Pellora" : "twain-scan");
}

std::string caseName(const ::testing::TestParamInfo<MatrixCase>& info)
{
    return std::string(info.param.host == Host::Pellora ? "Pellora_" : "TwainScan_") + info.param.fault.kind + "_" +
           positionName(info.param.position);
}

std::vector<MatrixCase> allCases()
{
    std::vector<MatrixCase> cases;
    for (Host host : {Host::Pellora, Host::TwainScan}) {
        for (const FaultKind& fault : kKinds) {
            for (Position position : {Position::Open, Position::First, Position::Middle, Position::Last}) {
                if (position == Position::Open ? !fault.atOpen
                                               : (position != Position::First && !fault.inEverySheet))
                    continue;
                if (position == Position::First && std::string(fault.kind) == "vendor")
                    continue;
                cases.push_back({fault, position, host});
            }
        }
    }
    return cases;
}

std::string control(const std::vector<std::string>& args)
{
    std::string answer;
    VirtualScanner::SendControl(args, &answer);
    return answer;
}

int statusNumber(const std::string& status, const std::string& label)
{
    const auto at = status.find(label + ": ");
    return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + label.size() + 2);
}

// Pages of a PDF that is whole (header, cross-reference table, trailer); -1 otherwise.
int pdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF-") || !bytes.trimmed().endsWith("%%EOF") || !bytes.contains("\nxref\n") ||
        !bytes.contains("trailer"))
        return -1;
    const QRegularExpression count(QStringLiteral("/Type /Pages /Kids \\[[^\\]]*\\] /Count (\\d+)"));
    const auto match = count.match(QString::fromLatin1(bytes));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Pages of a TIFF whose every page reads whole; -1 otherwise.
int tiffPages(const QString& path)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return -1;
    int pages = 0;
    bool whole = true;
    do {
        uint32_t height = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        std::vector<uint8_t> line(size_t(TIFFScanlineSize(tiff)));
        for (uint32_t y = 0; whole && y < height; ++y)
            whole = TIFFReadScanline(tiff, line.data(), y, 0) == 1;
        ++pages;
    } while (whole && TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return whole ? pages : -1;
}

// One run of a program, waited for no longer than the deadline (then killed).
struct ProgramRun {
    int exitCode = -1;  // -1: crashed, or killed at the deadline
    bool endedInTime = false;
    double seconds = 0;
    QString log;
};

ProgramRun runProgram(const QString& program, const QStringList& args)
{
    ProgramRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const auto started = std::chrono::steady_clock::now();
    process.start(program, args);
    if (!process.waitForStarted(30000))
        return run;
    run.endedInTime = process.waitForFinished(kDeadlineSeconds * 1000);
    if (!run.endedInTime) {
        process.kill();
        process.waitForFinished(10000);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.log = QString::fromLocal8Bit(process.readAll());
    if (run.endedInTime && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

class FaultMatrix : public ::testing::TestWithParam<MatrixCase> {
protected:
    void SetUp() override
    {
        bundle = writeBundle();
        output = home() + QStringLiteral("/scans");
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        const Format format = GetParam().fault.format;
        storeJobList(2, [this, format](PelJobListSettingMdl& job) {
            configureQuickDuplexJob(job, format == Format::PDF ? 0 : 1, output);
        });
    }

    std::vector<std::string> batch() const { return std::vector<std::string>(kSheets, "gen:text"); }

    ProgramRun scan()
    {
        if (GetParam().host == Host::Pellora)
            return runProgram(QStringLiteral(KD_PELLORA_PATH),
                              {QStringLiteral("--job"), QStringLiteral("2"), QStringLiteral("--bundle"), bundle,
                               QStringLiteral("--timeout"), QString::number(kJobTimeoutSeconds)});
        return runProgram(QStringLiteral(KD_TWAIN_SCAN_PATH),
                          {QStringLiteral("--output"), output, QStringLiteral("--gray"), QStringLiteral("--duplex"),
                           QStringLiteral("--resolution"), QStringLiteral("100"), QStringLiteral("--timeout"),
                           QString::number(kJobTimeoutSeconds)});
    }

    // Checks every output file is whole and answers the pages they hold.
    int wholePages(const QStringList& files)
    {
        int pages = 0;
        for (const QString& name : files) {
            const QString path = QDir(output).filePath(name);
            const bool pdf = name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
            const int n = pdf ? pdfPages(path) : tiffPages(path);
            EXPECT_GE(n, 1) << name.toStdString() << " is not a whole document";
            pages += std::max(n, 0);
        }
        return pages;
    }

    ScannerDaemon daemon;
    QString bundle;
    QString output;
};

TEST_P(FaultMatrix, EndsAtOnceNamingTheFaultAndKeepsTheWholeSheets)
{
    const MatrixCase& c = GetParam();
    const bool pellora = c.host == Host::Pellora;
    ASSERT_TRUE(daemon.start(batch())) << "the virtual scanner did not start";
    // The fault is set before the run, for the command and the sheet it is to meet.
    std::vector<std::string> arm{"fault", c.fault.kind};
    if (c.position == Position::Open)
        arm.push_back("INQUIRY");
    else if (*c.fault.inBatch)
        arm.push_back(c.fault.inBatch);
    if (sheetsBefore(c.position) > 0) {
        arm.push_back("after");
        arm.push_back(std::to_string(sheetsBefore(c.position)));
    }
    ASSERT_NE(control(arm).find("armed"), std::string::npos);

    const ProgramRun run = scan();
    const std::string log = run.log.toStdString();
    ASSERT_TRUE(run.endedInTime) << "still running after " << kDeadlineSeconds << " s\n" << log;
    ASSERT_NE(run.exitCode, -1) << "the program crashed\n" << log;
    // A failed job; for the command-line host, a fault of the scanner.
    EXPECT_EQ(run.exitCode, pellora ? 1 : 3) << log;
    EXPECT_FALSE(run.log.contains(QStringLiteral("timed out"))) << log;
    const std::string status = daemon.hasEnded() ? std::string() : control({"status"});
    EXPECT_TRUE(status.find("faults: none") != std::string::npos || status.empty())
        << "the fault never came: " << status << "\n" << log;
    EXPECT_EQ(statusNumber(status, "sheets scanned") >= sheetsBefore(c.position) || status.empty(), true) << status;
    EXPECT_TRUE(run.log.contains(
        QRegularExpression(QString::fromLatin1(c.fault.says), QRegularExpression::CaseInsensitiveOption)))
        << "no message names the " << c.fault.kind << "\n" << log;
    // A faulty scanner is neither a driver that cannot be used nor a missing source, and
    // its fault is not an unknown one.
    for (const char* misnamed : {"cannot be used", "no data source", "operation error", "unknown"})
        EXPECT_FALSE(run.log.contains(QLatin1String(misnamed), Qt::CaseInsensitive)) << misnamed << "\n" << log;

    EXPECT_TRUE(partFiles(output).isEmpty()) << partFiles(output).join(", ").toStdString();
    const QStringList first = finalFiles(output);
    const int pages = wholePages(first);
    // Both sides of every sheet scanned whole before the fault are there; of the sheet the
    // fault met, both sides at most (a fault after its last line leaves it whole).
    EXPECT_GE(pages, 2 * sheetsBefore(c.position)) << first.join(", ").toStdString() << "\n" << log;
    EXPECT_LE(pages, 2 * sheetsBefore(c.position) + 2) << first.join(", ").toStdString() << "\n" << log;
    if (c.position == Position::Open) {
        EXPECT_EQ(pages, 0);
    }

    if (!pellora)
        return;
    // The next scan: the fault is cleared (a replug after an unplug) and sheets are loaded.
    if (daemon.hasEnded() || std::string(c.fault.kind) == "unplug") {
        ASSERT_TRUE(daemon.start(batch()));
    } else {
        control({"fault", "clear"});
        control({"load", "gen:text", "gen:text", "gen:text"});
    }
    const int sheets = statusNumber(control({"status"}), "feeder");
    ASSERT_GE(sheets, kSheets);
    const ProgramRun next = scan();
    ASSERT_EQ(next.exitCode, 0) << next.log.toStdString();
    QStringList added = finalFiles(output);
    for (const QString& name : first)
        added.removeAll(name);
    ASSERT_EQ(added.size(), 1) << added.join(", ").toStdString();
    EXPECT_EQ(wholePages(added), 2 * sheets);
    EXPECT_TRUE(partFiles(output).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryKindAtEverySheet, FaultMatrix, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
