// Every fault the scanner can show, at the first, middle and last sheet of a three-sheet
// duplex batch, through the real headless job: the program ends in bounded time with a
// message naming the fault, the pages before the fault are intact in a valid output file,
// nothing complete-looking is left half written, and the next scan works. (A kind that only a
// batch's start can meet is tried only at the first sheet.)
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <ostream>

#include <tiffio.h>

#include "PelJobHarness.h"
#include "VirtualScannerClient.h"

namespace {

using namespace peljob;

enum class Format { PDF, TIFF };

struct FaultCase {
    const char* kind;     // the daemon's fault kind
    const char* command;  // the command it waits for once the batch runs (empty: its default)
    const char* says;     // what the job's message must name (a pattern, any case)
    Format format;
};

// The kinds, each with the command that reaches it inside a running batch (a fault of the
// batch's one SCAN can only happen before the batch).
const FaultCase kKinds[] = {
    {"jam", "", "paper jam", Format::PDF},
    {"doublefeed", "", "double feed", Format::TIFF},
    {"cover", "READ_IMAGE", "cover is open", Format::PDF},
    {"nopaper", "READ_IMAGE", "no paper", Format::TIFF},
    {"stall", "", "did not answer|not respond|cannot be found|communicat", Format::PDF},
    {"timeout", "", "did not answer|not respond|cannot be found|communicat", Format::TIFF},
    {"unplug", "", "cannot be found|unplugged|disconnected", Format::PDF},
    {"emptypiece", "", "did not answer|hardware error|not respond|communicat|image data", Format::TIFF},
};
constexpr int kSheets = 3;
constexpr int kTimeoutSeconds = 90;

struct MatrixCase {
    FaultCase fault;
    int sheetsBefore;  // sheets scanned whole before the fault is armed: 0, 1 or 2
};

void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << c.fault.kind << " after " << c.sheetsBefore << " sheet(s)";
}

std::string caseName(const ::testing::TestParamInfo<MatrixCase>& info)
{
    static const char* positions[] = {"first", "middle", "last"};
    return std::string(info.param.fault.kind) + "_" + positions[info.param.sheetsBefore];
}

std::vector<MatrixCase> allCases()
{
    std::vector<MatrixCase> cases;
    for (const FaultCase& fault : kKinds)
        for (int before = 0; before < kSheets; ++before) {
            // The light curves are read only as a batch starts (the calibration): an empty
            // piece of them has no place inside a batch.
            if (std::string(fault.kind) == "emptypiece" && before > 0)
                continue;
            cases.push_back({fault, before});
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
            job.setJList_FunctionType(0);
            auto scan = job.jList_ScanSettingMdl();
            scan->setScnStResType(PelScanSettingMdl::Res150);
            scan->setScnStReaderSideType(PelScanSettingMdl::SideBoth);
            scan->setIsRecCharDir(false);
            auto func = job.jList_FuncSettingMdl();
            func->setFileFormatType(format == Format::PDF ? 0 : 1, 0);
            func->setFF_MultiType_PDF(0, 0);
            func->setFF_MultiType_TIFF(0, 0);
            func->setIsAddOCR(false, 0);
            func->setSaveType(3, 0);
            func->setFileSavePath(output, 0);
        });
    }

    std::vector<std::string> batch() const { return std::vector<std::string>(kSheets, "gen:text"); }

    // Checks every output file is whole and answers the pages they hold.
    int wholePages(const QStringList& files)
    {
        int pages = 0;
        for (const QString& name : files) {
            const QString path = QDir(output).filePath(name);
            const int n = GetParam().fault.format == Format::PDF ? pdfPages(path) : tiffPages(path);
            EXPECT_GE(n, 1) << name.toStdString() << " is not a whole document";
            pages += std::max(n, 0);
        }
        return pages;
    }

    ScannerDaemon daemon;
    QString bundle;
    QString output;
};

TEST_P(FaultMatrix, EndsNamingTheFaultKeepsWholePagesAndTheNextScanWorks)
{
    const MatrixCase& c = GetParam();
    ASSERT_TRUE(daemon.start(batch())) << "the virtual scanner did not start";
    std::vector<std::string> arm{"fault", c.fault.kind};
    if (c.sheetsBefore > 0 && *c.fault.command)
        arm.push_back(c.fault.command);
    // A fault at the first sheet is set before the job starts.
    bool armed = false;
    if (c.sheetsBefore == 0) {
        ASSERT_NE(control(arm).find("armed"), std::string::npos);
        armed = true;
    }
    const JobRun run = runPellora(bundle, {QStringLiteral("--job"), QStringLiteral("2")}, kTimeoutSeconds,
                                  [&](qint64) {
                                      if (!armed && statusNumber(control({"status"}), "sheets scanned") >=
                                                        c.sheetsBefore) {
                                          armed = control(arm).find("armed") != std::string::npos;
                                      }
                                      return true;
                                  });
    const std::string log = run.log.toStdString();
    ASSERT_TRUE(run.endedInTime) << log;
    EXPECT_TRUE(run.normalExit) << "the program crashed\n" << log;
    EXPECT_NE(run.exitCode, 2) << "it ended only by its time-out\n" << log;
    EXPECT_FALSE(run.log.contains(QStringLiteral("timed out"))) << log;
    const std::string status = daemon.hasEnded() ? std::string() : control({"status"});
    EXPECT_EQ(status.find("faults: none") != std::string::npos || status.empty(), true)
        << "the fault never came: " << status << "\n" << log;
    EXPECT_TRUE(run.log.contains(QRegularExpression(QString::fromLatin1(c.fault.says),
                                                    QRegularExpression::CaseInsensitiveOption)))
        << "no message names the " << c.fault.kind << "\n" << log;
    // A faulty scanner is not reported as a driver that cannot be used.
    EXPECT_FALSE(run.log.contains(QStringLiteral("cannot be used"))) << log;

    EXPECT_TRUE(partFiles(output).isEmpty()) << partFiles(output).join(", ").toStdString();
    const QStringList first = finalFiles(output);
    const int pages = wholePages(first);
    // Both sides of every sheet scanned before the fault was armed are there.
    EXPECT_GE(pages, 2 * c.sheetsBefore) << first.join(", ").toStdString() << "\n" << log;
    EXPECT_LE(pages, 2 * kSheets);

    // The next scan: the fault is cleared (a replug after an unplug) and sheets are loaded.
    if (daemon.hasEnded() || std::string(c.fault.kind) == "unplug") {
        ASSERT_TRUE(daemon.start(batch()));
    } else {
        control({"fault", "clear"});
        control({"load", "gen:text", "gen:text", "gen:text"});
    }
    const int sheets = statusNumber(control({"status"}), "feeder");
    ASSERT_GE(sheets, kSheets);
    const JobRun next = runPellora(bundle, {QStringLiteral("--job"), QStringLiteral("2")}, kTimeoutSeconds);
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
