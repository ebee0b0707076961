// A job started by the scanner's key while the application is closed, as a person starts it:
// the agent polls the key and launches the application on the job bound to it, which writes
// its file and ends by itself.
#include <gtest/gtest.h>

#include "DesktopJourney.h"
#include "PelFuncSettingMdl.h"
#include "PelScanSettingMdl.h"

using namespace desktop;
using acceptance::SampleSheet;

namespace {

using KeyJobJourney = DesktopJourney;

TEST_F(KeyJobJourney, AJobStartedByTheScannersKeyWithTheApplicationClosedWritesItsFileAndEnds)
{
    const QString output = acceptance::FreshFolder("key-output");
    ForgetPelloraSettings();
    ASSERT_TRUE(acceptance::StorePelloraJob(
        2,
        [&](PelJobListSettingMdl& job) {
            job.jList_ScanSettingMdl()->setScnStResType(PelScanSettingMdl::Res150);
            acceptance::SaveIntoOneFile(job, acceptance::JobFile::Pdf, output);
            job.jList_FuncSettingMdl()->setIsAddOCR(false, 0);
        },
        &error, 1))  // the scanner's start key (1) runs this job
        << error.toStdString();
    PelloraAtDesk pel(*desk);
    ASSERT_TRUE(pel.plugScanner({SampleSheet(QStringLiteral("letter-memo"), false)}, &error)) << error.toStdString();
    Program agent;
    const qint64 before = ScannerBytesIn();
    ASSERT_TRUE(agent.start(acceptance::StagedProgram("PerchApp"), {}, pel.environment(), &error));
    // The agent drains the keys as it starts, then polls them: once it has asked twice, a
    // press starts the application on the job.
    qint64 drained = -1;
    ASSERT_TRUE(WaitFor([&] { return (drained = ScannerBytesIn()) > before; }, 60.0)) << agent.log().toStdString();
    ASSERT_TRUE(WaitFor([&] { return ScannerBytesIn() > drained; }, 60.0)) << agent.log().toStdString();
    ASSERT_EQ(acceptance::RunProgram(acceptance::StagedProgram("virtual-scanner"),
                                     {QStringLiteral("ctl"), QStringLiteral("key"), QStringLiteral("1")}, 30)
                  .exitCode,
              0);
    ASSERT_TRUE(pel.attachToStarted(60.0, &error)) << error.toStdString() << "\n" << agent.log().toStdString();
    ASSERT_TRUE(WaitFor([&] { return acceptance::FilesIn(output).size() == 1; }, 300.0))
        << agent.log().toStdString() << "\n" << pel.describe();
    EXPECT_EQ(pel.windowFaults(), QStringList{});
    // It quits by itself once the finished window has been up a moment.
    EXPECT_TRUE(pel.waitForExit(60.0).has_value()) << "Pellora did not end by itself";
    agent.stop();
}

}  // namespace
