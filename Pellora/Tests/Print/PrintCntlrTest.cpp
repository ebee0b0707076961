// Printing as the main controller runs it in state 302: the run's raw page files through the
// page reader into a PDF printer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>

#include "LinkCntlrFixture.h"
#include "PelFuncSettingMdl.h"
#include "PelUtilsMethod.h"

namespace {

// Sets up a selected print job and leaves pages to the tests: addPage() writes a raw file and its
// record, then exePrintImgFiles() prints them into a PDF through the replaced printer factory.
class PrintCntlr : public LinkCntlrTest {
protected:
    void SetUp() override {
        // The base fixture comes first because it provides the controller, the window and the jobs
        // used below.
        LinkCntlrTest::SetUp();
        makeJobs(2, PelFuncSettingMdl::FuncPrint);
        ui->selectRowOfJobTable(2);
        job(2)->jList_FuncSettingMdl()->setPrintInfoDict(
            QVariantMap{{QStringLiteral("NSPaperSize"), QVariantList{612, 792}}});
        job(2)->jList_FuncSettingMdl()->setPrintLayoutType(1);
        pdf = QDir::tempPath() + QStringLiteral("/printed-%1.pdf").arg(++sRun);
        cntlr->linkHooks().printerFactory = [this](const PelPrintInfo&) {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        };
        cntlr->linkHooks().availablePrinters = [] { return QStringList(); };
        // The folder must exist before addPage() writes into it. A failed ASSERT here makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
        cntlr->scanRun().initImgInfoArray();
    }
    // Undoes SetUp() in reverse order, so the folder goes while the base fixture is still up.
    void TearDown() override {
        PelUtilsMethod::removeTmpFolder();
        LinkCntlrTest::TearDown();
    }
    // A raw 8-bit page of width x height at 150 dpi.
    void addPage(int n, int width, int height, int rotation = 0) {
        QFile f(PelUtilsMethod::tmpImageFilePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(width * height, char(40 * n)));
        // Closed before the record is added, so the bytes are on disk for the page reader.
        f.close();
        PelScannedPage page;
        page.record = {{QStringLiteral("ImgInfo_NameKey"), QStringLiteral("tmpImg_%1").arg(n)},
                       {QStringLiteral("ImgInfo_bppKey"), 8},
                       {QStringLiteral("ImgInfo_WidthKey"), width},
                       {QStringLiteral("ImgInfo_HeightKey"), height},
                       {QStringLiteral("ImgInfo_XResKey"), 150.0},
                       {QStringLiteral("ImgInfo_YResKey"), 150.0},
                       {QStringLiteral("ImgInfo_RotateKey"), rotation}};
        cntlr->addImgInfo(page);
    }
    int pdfPages() const {
        QFile f(pdf);
        // -1 tells a file that was not written apart from a PDF without pages.
        if (!f.open(QIODevice::ReadOnly)) return -1;
        return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    }
    static inline int sRun = 0;
    QString pdf;
};

}  // namespace

TEST_F(PrintCntlr, EveryPageOfTheRunPrintsOnASheet) {
    addPage(0, 300, 400);
    // A rotated page between two upright ones must still take exactly one sheet.
    addPage(1, 300, 400, 1);
    addPage(2, 200, 100);
    ASSERT_EQ(cntlr->countOfImgInfoDict(), 3u);
    cntlr->exePrintImgFiles();
    EXPECT_EQ(pdfPages(), 3);
    EXPECT_EQ(cntlr->appState(), 306);
    EXPECT_TRUE(alerts.all().isEmpty());
}

TEST_F(PrintCntlr, MissingPageFileFailsThePrint) {
    addPage(0, 100, 100);
    addPage(1, 100, 100);
    // Only the file goes; its record stays, so the run still counts two pages and fails on reading
    // the second.
    QFile::remove(PelUtilsMethod::tmpImageFilePath(1));
    cntlr->exePrintImgFiles();
    EXPECT_TRUE(cntlr->isErrInFinalOutput());
    ASSERT_EQ(alerts.all().size(), 1);
    EXPECT_TRUE(alerts.all()[0].contains(QStringLiteral("Err_PrintFailed")));
}

TEST_F(PrintCntlr, JobWithoutPrintSettings) {
    addPage(0, 100, 100);
    job(2)->jList_FuncSettingMdl()->setPrintInfoDict(std::nullopt);
    cntlr->exePrintImgFiles();
    EXPECT_TRUE(cntlr->isErrInFinalOutput());
    // value(0) gives an empty string if no alert was raised, so the check fails instead of reading
    // past the end.
    EXPECT_TRUE(alerts.all().value(0).contains(QStringLiteral("Err_UnknownError")));
    // The run stops before a printer is set up, so no file appears.
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintCntlr, NoPrinterEndsWithoutAMessage) {
    addPage(0, 100, 100);
    // Returns an empty pointer of the exact type the hook expects. The run is marked as failed,
    // but the user sees no alert.
    cntlr->linkHooks().printerFactory = [](const PelPrintInfo&) { return std::unique_ptr<QPrinter>(); };
    cntlr->exePrintImgFiles();
    EXPECT_TRUE(cntlr->isErrInFinalOutput());
    EXPECT_TRUE(alerts.all().isEmpty());
}
