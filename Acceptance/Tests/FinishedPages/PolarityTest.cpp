// Black-and-white pages show white paper and black print in every way a page leaves the
// system: each transfer mode and file format of the data source (through twain-scan), and
// Pellora's TIFF and PDF files.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "JobOutput.h"
#include "PageMeasures.h"
#include "PelScanSettingMdl.h"
#include "Programs.h"

using namespace acceptance;

namespace {

// A text page is mostly paper: bright on average, with a little dark print.
void ExpectWhitePaperBlackPrint(const Page& page) {
    EXPECT_EQ(KindName(page.kind), std::string("black-and-white"));
    EXPECT_GT(MeanBrightness(page), 0.8) << "the paper is not white";
    const double ink = InkShare(page);
    EXPECT_GT(ink, 0.003) << "no print";
    EXPECT_LT(ink, 0.2) << "more print than paper";
}

struct TransferCase {
    const char* name;
    QStringList args;
    bool mayBeUnoffered;  // a format the source need not offer for black and white
};

// The report sheet scanned in black and white once for each case, each page checked.
void ScanEachWay(const std::vector<TransferCase>& cases) {
    ScannerDaemon scanner;
    QString error;
    ASSERT_TRUE(scanner.start({}, &error)) << error.toStdString();
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(scanner.load({SampleSheet(QStringLiteral("a4-report"))}, &error)) << error.toStdString();
        const QString output = FreshFolder("pages");
        const RunResult run = RunProgram(StagedProgram("twain-scan"),
                                  QStringList{QStringLiteral("--bw"), QStringLiteral("--resolution"), QStringLiteral("200"),
                                              QStringLiteral("--output"), output, QStringLiteral("--timeout"), QStringLiteral("120")} +
                                      c.args,
                                  240);
        if (run.exitCode != 0 && c.mayBeUnoffered) {
            std::printf("[ note ] %s: not offered for black and white: %s\n", c.name, qPrintable(run.output.trimmed()));
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const std::vector<std::string> files = FilesIn(output);
        ASSERT_EQ(files.size(), 1u) << run.output.toStdString();
        std::string failure;
        const std::vector<Page> pages = LoadPages(files.front(), &failure);
        ASSERT_EQ(pages.size(), 1u) << failure;
        if (QFileInfo(QString::fromStdString(files.front())).suffix() == QLatin1String("jpg")) {
            // JPEG holds no bi-level pages: a black-and-white page comes as grey.
            EXPECT_GT(MeanBrightness(pages[0]), 0.8) << "the paper is not white";
            EXPECT_GT(InkShare(pages[0]), 0.003) << "no print";
            EXPECT_LT(InkShare(pages[0]), 0.2) << "more print than paper";
        } else {
            ExpectWhitePaperBlackPrint(pages[0]);
        }
    }
}

}  // namespace

TEST(BlackAndWhitePolarity, EveryTransferModeAndFileFormatOfTheDataSource) {
    const std::vector<TransferCase> cases = {
        {"memory transfer", {QStringLiteral("--transfer"), QStringLiteral("memory")}, false},
        {"file transfer, TIFF", {QStringLiteral("--transfer"), QStringLiteral("file"), QStringLiteral("--format"), QStringLiteral("tiff")}, false},
        {"file transfer, BMP", {QStringLiteral("--transfer"), QStringLiteral("file"), QStringLiteral("--format"), QStringLiteral("bmp")}, false},
        {"file transfer, JPEG", {QStringLiteral("--transfer"), QStringLiteral("file"), QStringLiteral("--format"), QStringLiteral("jpeg")}, true},
    };
    ScanEachWay(cases);
}

TEST(BlackAndWhitePolarity, NativeTransferOfTheDataSource) {
    ScanEachWay({{"native transfer", {QStringLiteral("--transfer"), QStringLiteral("native")}, false}});
}

TEST(BlackAndWhitePolarity, PellorasTiffAndPdfFiles) {
    for (JobFile format : {JobFile::Tiff, JobFile::Pdf}) {
        SCOPED_TRACE(format == JobFile::Tiff ? "TIFF" : "PDF");
        ScannerDaemon scanner;
        QString error;
        ASSERT_TRUE(scanner.start({SampleSheet(QStringLiteral("a4-report"))}, &error)) << error.toStdString();
        const QString output = FreshFolder("pages");
        const RunResult run = RunPelloraJob(
            [&](PelJobListSettingMdl& job) {
                auto scan = job.jList_ScanSettingMdl();
                scan->setScnStColType(PelScanSettingMdl::ColBW);
                scan->setScnStResType(PelScanSettingMdl::Res200);
                scan->setScnStReaderSideType(PelScanSettingMdl::SideOne);
                SaveIntoOneFile(job, format, output);
                if (format == JobFile::Pdf) job.jList_FuncSettingMdl()->setIsAddOCR(false, 0);
            },
            300);
        const std::vector<std::string> files = FilesIn(output);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        ASSERT_EQ(files.size(), 1u);
        std::string failure;
        std::vector<Page> pages = format == JobFile::Tiff ? LoadPages(files.front(), &failure) : RenderPdf(files.front(), 100, &failure);
        ASSERT_EQ(pages.size(), 1u) << failure;
        if (format == JobFile::Tiff) {
            ExpectWhitePaperBlackPrint(pages[0]);
        } else {
            // The PDF is rendered in colour: its paper and print, not its storage, are seen.
            EXPECT_GT(MeanBrightness(pages[0]), 0.8) << "the paper is not white";
            EXPECT_GT(InkShare(pages[0]), 0.003) << "no print";
        }
    }
}
