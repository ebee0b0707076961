/*
 * Runs the print operation against a QPrinter that writes PDF, then reads the file back to check
 * the number and size of its sheets. The fixture supplies the three things a run needs: settings
 * with a paper dictionary, a page loader that makes images, and a printer factory that notes the
 * printer name it was asked for. Results other than Printed are checked by their code and by the
 * message key that belongs to it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>

#include "PelFuncSettingMdl.h"
#include "PelPrintOperation.h"
#include "PelRenderingView.h"

using PelPrintOperation::Result;

namespace {

struct PdfFacts {
    int pages = 0;
    QList<QSizeF> mediaBoxes;  // width and height of each page's box
};

// Searches the raw PDF text instead of parsing it. Latin-1 turns each byte into one character, so
// binary streams do no harm. A file that cannot be opened gives zero pages, which fails the
// caller's comparison.
PdfFacts readPdf(const QString& path) {
    QFile file(path);
    PdfFacts facts;
    if (!file.open(QIODevice::ReadOnly)) return facts;
    const QByteArray pdf = file.readAll();
    const QString text = QString::fromLatin1(pdf);
    // The character after "/Page" must not be an s, otherwise the "/Pages" tree node would be
    // counted as a page.
    facts.pages = int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    auto it = QRegularExpression(QStringLiteral("/MediaBox\\s*\\[([^\\]]*)\\]")).globalMatch(text);
    while (it.hasNext()) {
        // A box is listed as two corners, x0 y0 x1 y1, so the size is a difference. Rounding lets
        // it be compared with whole points.
        const QStringList n = it.next().captured(1).simplified().split(QLatin1Char(' '));
        if (n.size() == 4)
            facts.mediaBoxes << QSizeF(qRound(n[2].toDouble() - n[0].toDouble()), qRound(n[3].toDouble() - n[1].toDouble()));
    }
    return facts;
}

class PrintToPdf : public ::testing::Test {
protected:
    // Makes a new file name and new settings at each call, so a test may call it again midway to
    // return to usable settings.
    void SetUp() override {
        pdfPath = QDir::tempPath() + QStringLiteral("/print-%1.pdf").arg(++sCount);
        settings = std::make_unique<PelFuncSettingMdl>();
        settings->setPrintInfoDict(QVariantMap{{QStringLiteral("NSPaperSize"), QVariantList{612, 792}},
                                               {QStringLiteral("NSLeftMargin"), 36},
                                               {QStringLiteral("NSRightMargin"), 36},
                                               {QStringLiteral("NSTopMargin"), 36},
                                               {QStringLiteral("NSBottomMargin"), 36}});
        // 1 fits the page into the printable area; the A4 test uses 0 for actual size.
        settings->setPrintLayoutType(1);
    }

    // Notes the printer name chosen by the operation but returns a PDF printer whatever the name
    // is. The function keeps a pointer to the fixture, so it must not be used after the test.
    PelPrintOperation::PrinterFactory pdfPrinter() {
        return [this](const PelPrintInfo& info) {
            chosenPrinter = info.printerName;
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdfPath);
            return printer;
        };
    }

    // Gives a page for any index, with width and grey level growing with it: index 2 is 320 pixels
    // wide with grey 80. If a list is passed it records the indexes asked for, and it must outlive
    // the loader.
    PelRenderingView::PageLoader pages(std::vector<int>* asked = nullptr) {
        return [asked](int index) -> std::optional<PelPrintPage> {
            if (asked) asked->push_back(index);
            QImage image(300 + index * 10, 400, QImage::Format_Grayscale8);
            image.fill(index * 40);
            return PelPrintPage{image, 150.0, 150.0};
        };
    }

    static inline int sCount = 0;
    QString pdfPath;
    QString chosenPrinter;
    std::unique_ptr<PelFuncSettingMdl> settings;
};

}  // namespace

TEST_F(PrintToPdf, FourPagesPrintFourSheetsInOrder) {
    std::vector<int> asked;
    ASSERT_EQ(PelPrintOperation::run(settings.get(), 4, pages(&asked), pdfPrinter(), [] { return QStringList(); }),
              Result::Printed);
    // Indexes start at 0, and each page is loaded once, in printing order.
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));
    const PdfFacts pdf = readPdf(pdfPath);
    EXPECT_EQ(pdf.pages, 4);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(pdf.mediaBoxes.isEmpty());
    for (const QSizeF& box : pdf.mediaBoxes) EXPECT_EQ(box, QSizeF(612, 792));
}

TEST_F(PrintToPdf, ActualSizeOnA4) {
    settings->setPrintLayoutType(0);
    // Replaces the whole dictionary, so the margins from SetUp() are gone and defaults apply. The
    // size is given as text here, where SetUp() gives a list of two numbers.
    settings->setPrintInfoDict(QVariantMap{{QStringLiteral("NSPaperSize"), QStringLiteral("{595, 842}")}});
    ASSERT_EQ(PelPrintOperation::run(settings.get(), 2, pages(), pdfPrinter(), [] { return QStringList(); }),
              Result::Printed);
    const PdfFacts pdf = readPdf(pdfPath);
    EXPECT_EQ(pdf.pages, 2);
    ASSERT_FALSE(pdf.mediaBoxes.isEmpty());
    EXPECT_EQ(pdf.mediaBoxes.first(), QSizeF(595, 842));
}

TEST_F(PrintToPdf, PrinterOfTheJobIsUsedWhenItExists) {
    settings->setPrinterName(QStringLiteral("Lab"));
    // Works on a copy of the stored dictionary, so paper size and margins stay in place when the
    // printer is added.
    QVariantMap dict = *settings->printInfoDict();
    dict.insert(QStringLiteral("NSPrinter"), QStringLiteral("Office"));
    settings->setPrintInfoDict(dict);
    PelPrintOperation::run(settings.get(), 1, pages(), pdfPrinter(), [] { return QStringList{QStringLiteral("Lab")}; });
    EXPECT_EQ(chosenPrinter, QStringLiteral("Lab"));
    // With no printers listed the job's "Lab" is passed over, and the name from the dictionary is
    // used although it is not listed either.
    PelPrintOperation::run(settings.get(), 1, pages(), pdfPrinter(), [] { return QStringList(); });
    EXPECT_EQ(chosenPrinter, QStringLiteral("Office"));
}

TEST_F(PrintToPdf, FailuresAndTheirMessages) {
    EXPECT_EQ(PelPrintOperation::run(nullptr, 1, pages(), pdfPrinter()), Result::NoSettings);
    PelFuncSettingMdl noDict;
    noDict.setPrintInfoDict(std::nullopt);
    EXPECT_EQ(PelPrintOperation::run(&noDict, 1, pages(), pdfPrinter()), Result::NoSettings);
    // The dictionary exists but its paper size cannot be read, a different result from having no
    // dictionary at all.
    settings->setPrintInfoDict(QVariantMap{{QStringLiteral("NSPaperSize"), QStringLiteral("huge")}});
    EXPECT_EQ(PelPrintOperation::run(settings.get(), 1, pages(), pdfPrinter()), Result::NoPrintInfo);
    // Puts back a usable dictionary; otherwise the calls below would stop at NoPrintInfo.
    SetUp();
    EXPECT_EQ(PelPrintOperation::run(settings.get(), 1, pages(), [](const PelPrintInfo&) { return nullptr; }),
              Result::NoOperation);
    // Printing no pages counts as a failure, not as an empty success.
    EXPECT_EQ(PelPrintOperation::run(settings.get(), 0, pages(), pdfPrinter()), Result::Failed);
    // A page that cannot be read fails the print instead of repeating the page before it.
    const auto secondMissing = [](int index) -> std::optional<PelPrintPage> {
        if (index == 1) return std::nullopt;
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::black);
        return PelPrintPage{image, 72, 72};
    };
    EXPECT_EQ(PelPrintOperation::run(settings.get(), 3, secondMissing, pdfPrinter()), Result::Failed);

    EXPECT_EQ(PelPrintOperation::messageKey(Result::NoSettings), QStringLiteral("Err_UnknownError"));
    EXPECT_EQ(PelPrintOperation::messageKey(Result::NoPrintInfo), QStringLiteral("Err_MemFullError"));
    EXPECT_EQ(PelPrintOperation::messageKey(Result::Failed), QStringLiteral("Err_PrintFailed"));
    // An empty key means that there is no message to show for a missing printer.
    EXPECT_EQ(PelPrintOperation::messageKey(Result::NoOperation), QString());
}
