// Both sides of a sheet: a printed back reads the right way round (OCR finds its words) in
// Pellora's job and through twain-scan, and a blank back is dropped from the job's pages.
#include <gtest/gtest.h>

#include "JobOutput.h"
#include "PageMeasures.h"
#include "PageText.h"
#include "PelScanSettingMdl.h"
#include "Programs.h"

using namespace acceptance;

namespace {

constexpr int kDpi = 300;
// OCR of a clean 300 dpi scan finds nearly every word; a mirrored or upside-down side none.
constexpr double kWordsRead = 0.8;

}  // namespace

TEST(BothSides, PrintedBackReadsTheRightWayInTheJob) {
    std::string failure;
    const std::vector<Page> pages = ScanGreyIntoOneTiff({SampleSheet(QStringLiteral("a4-letter"))}, PelScanSettingMdl::SideBoth, &failure);
    ASSERT_EQ(pages.size(), 2u) << failure;
    EXPECT_GE(WordsFound(SampleWords(QStringLiteral("a4-letter"), "front"), OcrText(pages[0], kDpi)), kWordsRead)
        << "the front's words";
    const std::string back = OcrText(pages[1], kDpi);
    EXPECT_GE(WordsFound(SampleWords(QStringLiteral("a4-letter"), "back"), back), kWordsRead)
        << "the back's words; OCR read:\n" << back;
}

TEST(BothSides, BlankBacksAreDroppedPrintedOnesKept) {
    std::string failure;
    // A Letter memo with a blank back, the A4 letter with its printed back, and an A5 notice
    // with a blank back fed askew (its slanted edges must not pass for print).
    const std::vector<Page> pages =
        ScanGreyIntoOneTiff({SampleSheet(QStringLiteral("letter-memo")), SampleSheet(QStringLiteral("a4-letter")),
                      SampleSheet(QStringLiteral("a5-notice"), true, 4)},
                     PelScanSettingMdl::SideBothSkipBlank, &failure);
    ASSERT_FALSE(pages.empty()) << failure;
    ASSERT_EQ(pages.size(), 4u) << "the memo's front, the letter's front and back, the notice's front";
    // Told apart by their size: the memo is Letter (279.4 mm long), the letter A4 (297 mm),
    // the notice A5 (210 mm).
    EXPECT_NEAR(HeightMm(pages[0], kDpi), 279.4, 1.0);
    EXPECT_NEAR(HeightMm(pages[1], kDpi), 297.0, 1.0);
    EXPECT_NEAR(HeightMm(pages[2], kDpi), 297.0, 1.0);
    EXPECT_NEAR(HeightMm(pages[3], kDpi), 210.0, 1.0);
    for (const Page& page : pages) EXPECT_GT(InkShare(page), 0.005) << "a page without print";
}

TEST(BothSides, PrintedBackReadsTheRightWayThroughTwainScan) {
    ScannerDaemon scanner;
    QString error;
    ASSERT_TRUE(scanner.start({SampleSheet(QStringLiteral("a4-letter"))}, &error)) << error.toStdString();
    const QString output = FreshFolder("pages");
    const RunResult run = RunProgram(StagedProgram("twain-scan"),
                              {QStringLiteral("--duplex"), QStringLiteral("--gray"), QStringLiteral("--resolution"),
                               QString::number(kDpi), QStringLiteral("--transfer"), QStringLiteral("memory"),
                               QStringLiteral("--output"), output, QStringLiteral("--timeout"), QStringLiteral("120")},
                              240);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const std::vector<std::string> files = FilesIn(output);
    ASSERT_EQ(files.size(), 2u) << run.output.toStdString();
    std::string failure;
    const std::vector<Page> back = LoadPages(files[1], &failure);
    ASSERT_EQ(back.size(), 1u) << failure;
    const std::string text = OcrText(back[0], kDpi);
    EXPECT_GE(WordsFound(SampleWords(QStringLiteral("a4-letter"), "back"), text), kWordsRead) << "OCR read:\n" << text;
}
