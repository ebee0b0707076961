// scripts/main-job, as scripts/run-main runs it on a fresh clone: one PDF whose every page
// is straight with clean edges, whose blank backs are gone, and whose text layer holds the
// words of every printed side, back included. The script ends only what it started.
#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <csignal>
#include <sys/prctl.h>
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
    // Another run's agent, as a process listing shows it: a program whose command line is
    // the staged agent's (here a sleeping stand-in, not of this script's run). The script
    // must leave it running.
    const std::string agentName = StagedProgram("PerchApp").toStdString();
    const pid_t other = ::fork();
    if (other == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execl("/bin/sleep", agentName.c_str(), "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(other, 0);

    const RunResult run = RunProgram(QStringLiteral("/bin/bash"),
                              {QStringLiteral(KD_SOURCE_DIR "/scripts/main-job"), QStringLiteral(KD_STAGE_DIR), output}, 900);
    int status = 0;
    EXPECT_EQ(::waitpid(other, &status, WNOHANG), 0) << "the script ended a process it did not start";
    ::kill(other, SIGKILL);
    ::waitpid(other, &status, 0);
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
