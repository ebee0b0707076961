// scripts/main-job, as scripts/run-main runs it on a fresh clone: one PDF whose every page
// is straight with clean edges, whose blank backs are gone, and whose text layer holds the
// words of every printed side, back included. The script ends only what it started.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "KdTestEnv.h"
#include "PageMeasures.h"
#include "PageText.h"
#include "Programs.h"

using namespace acceptance;

namespace {

constexpr int kRenderDpi = 150;

// The words of a sample's side as the generator wrote them for the main job's sheets.
std::string Printed(const char* sheet, const char* side) { return SampleWords(QLatin1String(sheet), side); }

}  // namespace

TEST(MainJob, OnePdfOfStraightPagesWithEveryPrintedSideInItsTextLayer) {
    const QString output = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/output");
    // The staged agent started by somebody else (here: in this test's runtime folder, not
    // the script's): the script must leave it running.
    QProcess other;
    other.start(StagedProgram("PerchApp"), {});
    ASSERT_TRUE(other.waitForStarted());

    const RunResult run = RunProgram(QStringLiteral("/bin/bash"),
                              {QStringLiteral(KD_SOURCE_DIR "/scripts/main-job"), QStringLiteral(KD_STAGE_DIR), output}, 900);
    EXPECT_EQ(other.state(), QProcess::Running) << "the script ended a process it did not start";
    other.kill();
    other.waitForFinished();
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    const std::vector<std::string> files = FilesIn(output);
    ASSERT_EQ(files.size(), 1u) << run.output.toStdString();
    ASSERT_TRUE(QString::fromStdString(files.front()).endsWith(QStringLiteral(".pdf")));

    std::string failure;
    const std::string text = PdfText(files.front(), &failure);
    ASSERT_FALSE(text.empty()) << failure;
    const struct {
        const char* sheet;
        const char* side;
    } sides[] = {{"a4-letter", "front"}, {"a4-letter", "back"}, {"a4-report", "front"}, {"letter-memo", "front"}};
    for (const auto& s : sides) {
        SCOPED_TRACE(std::string(s.sheet) + " " + s.side);
        EXPECT_GE(WordsFound(Printed(s.sheet, s.side), text), 0.8) << "the text layer holds:\n" << text;
    }

    // Four printed sides; the Letter memo's blank back is dropped.
    const std::vector<Page> pages = RenderPdf(files.front(), kRenderDpi, &failure);
    ASSERT_EQ(pages.size(), 4u) << failure;
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_LE(std::fabs(ContentAngle(pages[i], 20)), 0.1) << "the text lines lean";
        EXPECT_EQ(DarkEdges(pages[i]), std::vector<std::string>{}) << "dark lines along the page's edges";
    }
}
