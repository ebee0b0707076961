// sample-sheets run as a program: every sheet at its size at 300 dpi, the same bytes on
// every run, colour only where a logo is printed, and words that OCR reads back.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "KdTestEnv.h"
#include "PageImage.h"
#include "PageMeasures.h"
#include "PageText.h"
#include "Programs.h"

using namespace acceptance;

namespace {

// Runs the program into a folder of its own under the private home and returns its path. Each test
// passes a different folder name, because several of them compare complete file lists and would
// trip over another test's output. With no names given, the whole set is expected.
QString Generate(const char* folder, const QStringList& names = {}) {
    const QString dir = QString::fromStdString(kdtest::privateHome()) + QLatin1Char('/') + QLatin1String(folder);
    const RunResult r = RunProgram(QStringLiteral(KD_SAMPLE_SHEETS), QStringList{dir} + names, 300);
    // An EXPECT, since gtest's fatal ASSERT cannot be used in a function that returns a value;
    // after a failure the caller still goes on.
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    return dir;
}

// Comparing digests keeps a failure message short, where the files themselves can run to 26 MB for
// an A4 colour side.
QByteArray Digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

TEST(SampleSheets, EverySheetAtItsSizeWithColourOnlyWhereALogoIs) {
    const QDir dir(Generate("sheets"));
    const struct {
        const char* file;
        double widthMm, heightMm;
        Page::Kind kind;
    } cases[] = {
        {"a4-letter-front.ppm", 210, 297, Page::Kind::Colour},   {"a4-letter-back.pgm", 210, 297, Page::Kind::Grey},
        {"a4-report-front.pgm", 210, 297, Page::Kind::Grey},     {"letter-memo-front.pgm", 215.9, 279.4, Page::Kind::Grey},
        {"a5-notice-front.pgm", 148, 210, Page::Kind::Grey},     {"card-front.ppm", 85, 55, Page::Kind::Colour},
        {"receipt-front.pgm", 80, 300, Page::Kind::Grey},        {"a5-french-front.pgm", 148, 210, Page::Kind::Grey},
        {"a5-german-front.pgm", 148, 210, Page::Kind::Grey},     {"a5-japanese-front.pgm", 148, 210, Page::Kind::Grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        const std::vector<Page> pages = LoadPnm(dir.filePath(QLatin1String(c.file)).toStdString(), &error);
        // Has to be fatal, as the checks below read pages[0]; it ends the whole test, not just
        // this case.
        ASSERT_EQ(pages.size(), 1u) << error;
        // One pixel is 0.085 mm at 300 dpi, so 0.1 mm leaves room for rounding to whole pixels:
        // 210 mm become 2480 pixels, or 209.97 mm.
        EXPECT_NEAR(WidthMm(pages[0], 300), c.widthMm, 0.1);
        EXPECT_NEAR(HeightMm(pages[0], 300), c.heightMm, 0.1);
        EXPECT_EQ(pages[0].kind, c.kind);
        EXPECT_GT(InkShare(pages[0]), 0.005) << "printed";
        EXPECT_GT(MeanBrightness(pages[0]), 0.85) << "white paper";
        // Short lines (card, receipt) give the measure less to hold on to.
        EXPECT_LE(std::abs(ContentAngle(pages[0])), 0.05) << "set straight";
        if (c.kind == Page::Kind::Colour) {
            EXPECT_GT(ColourShare(pages[0]), 0.002) << "the logo";
        }
    }
    // Blank backs are left to the scanner.
    EXPECT_EQ(dir.entryList({QStringLiteral("*-back.*")}, QDir::Files),
              QStringList({QStringLiteral("a4-letter-back.pgm"), QStringLiteral("a4-letter-back.txt")}));
}

TEST(SampleSheets, TheSameBytesOnEveryRun) {
    const QDir first(Generate("first")), second(Generate("second"));
    const QStringList files = first.entryList(QDir::Files, QDir::Name);
    // Nine fronts and one back are printed, each as a picture and a text file, which makes 20.
    // Fatal, so that an empty folder cannot pass by leaving the loop nothing to compare.
    ASSERT_EQ(files.size(), 20);
    EXPECT_EQ(second.entryList(QDir::Files, QDir::Name), files);
    for (const QString& f : files) EXPECT_EQ(Digest(first.filePath(f)), Digest(second.filePath(f))) << f.toStdString();
}

TEST(SampleSheets, OnlyTheNamedSheetsAndUnknownNamesRefused) {
    const QDir dir(Generate("named", {QStringLiteral("card")}));
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("card-front.ppm"), QStringLiteral("card-front.txt")}));
    // Uses the folder just filled, and a name that no sheet has. Exit status 2 stands for the
    // refused name here, while the missing font in the next test gives 1.
    const RunResult unknown = RunProgram(QStringLiteral(KD_SAMPLE_SHEETS), {dir.path(), QStringLiteral("poster")}, 60);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.output.contains(QStringLiteral("no sheet named 'poster'"))) << unknown.output.toStdString();
}

TEST(SampleSheets, TheJapaneseFaceIsNeededOnlyForTheJapanesePage) {
    const QString dir = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/cjk");
    // The options shared by both runs: a font path that does not exist, then the output folder.
    // The sheet name is added at the end and is the only difference between the runs.
    const QStringList noFace{QStringLiteral("--cjk-font"), dir + QStringLiteral("/missing.ttf"), dir};
    const RunResult japanese = RunProgram(QStringLiteral(KD_SAMPLE_SHEETS), noFace + QStringList{QStringLiteral("a5-japanese")}, 300);
    EXPECT_EQ(japanese.exitCode, 1);
    EXPECT_TRUE(japanese.output.contains(QStringLiteral("missing.ttf"))) << japanese.output.toStdString();
    EXPECT_TRUE(japanese.output.contains(QStringLiteral("fonts-ipafont-gothic"))) << japanese.output.toStdString();
    // Succeeds with the same missing font, which shows that the face is not demanded for a page
    // set in the Latin fonts.
    const RunResult french = RunProgram(QStringLiteral(KD_SAMPLE_SHEETS), noFace + QStringList{QStringLiteral("a5-french")}, 300);
    EXPECT_EQ(french.exitCode, 0) << french.output.toStdString();
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/a5-french-front.pgm")));
}

// The words are real text a reader (and OCR) can read: both sides of the letter, the card
// and the receipt.
TEST(SampleSheets, OcrReadsTheWordsBack) {
    const QDir dir(Generate("ocr", {QStringLiteral("a4-letter"), QStringLiteral("card"), QStringLiteral("receipt")}));
    for (const char* side : {"a4-letter-front.ppm", "a4-letter-back.pgm", "card-front.ppm", "receipt-front.pgm"}) {
        SCOPED_TRACE(side);
        std::string error;
        const std::vector<Page> pages = LoadPnm(dir.filePath(QLatin1String(side)).toStdString(), &error);
        ASSERT_EQ(pages.size(), 1u) << error;
        QString words = dir.filePath(QLatin1String(side));
        // Swaps the extension: a4-letter-front.ppm leads to a4-letter-front.txt, the words as they
        // were meant to be printed.
        words = words.left(words.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".txt");
        const std::string read = OcrText(pages[0], 300);
        // Stops short of 1 so that a few misread words do not fail the test.
        EXPECT_GE(WordsFound(ReadTextFile(words.toStdString()), read), 0.95) << "OCR read:\n" << read;
    }
}

// The suite's angle measure on a sheet turned by known angles: it must see far less than
// the 0.1 degree the finished pages are held to.
TEST(SampleSheets, TheAngleMeasureSeesAKnownTilt) {
    const QDir dir(Generate("tilt", {QStringLiteral("a5-notice")}));
    QImage sheet(dir.filePath(QStringLiteral("a5-notice-front.pgm")));
    ASSERT_FALSE(sheet.isNull());
    // Gives three bytes a pixel, the layout that page.rgb is filled with below.
    sheet = sheet.convertToFormat(QImage::Format_RGB888);
    // Both directions, a large and a small angle each; the signs also check that a clockwise turn
    // is measured as positive.
    for (double degrees : {-7.0, -0.3, 0.15, 2.5}) {
        SCOPED_TRACE(degrees);
        QImage turned(sheet.size(), QImage::Format_RGB888);
        // A new QImage holds undefined pixels, and the turned sheet leaves the corners uncovered;
        // white makes them look like paper.
        turned.fill(Qt::white);
        QPainter p(&turned);
        // At 0.15 degrees a text line moves by one pixel only every 382 pixels; without smoothing
        // it would show as steps.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The three calls together turn the sheet about its centre. At 7 degrees the corners of
        // the text area come no further than 821 pixels sideways and 1140 up or down, inside the
        // half sizes of 874 and 1240, so no print is cut off.
        p.translate(turned.width() / 2.0, turned.height() / 2.0);
        p.rotate(degrees);  // clockwise on screen
        p.translate(-turned.width() / 2.0, -turned.height() / 2.0);
        p.drawImage(0, 0, sheet);
        // Painting has to be finished before the pixels are read.
        p.end();
        Page page;
        page.width = turned.width();
        page.height = turned.height();
        page.rgb.resize(size_t(page.width) * size_t(page.height) * 3);
        // Copied row by row because QImage pads each row to a multiple of four bytes: 1748 pixels
        // need 5244 and no padding, but 1749 would need 5247 and take 5248.
        for (int y = 0; y < page.height; ++y)
            std::copy_n(turned.constScanLine(y), size_t(page.width) * 3, &page.rgb[size_t(y) * size_t(page.width) * 3]);
        EXPECT_NEAR(ContentAngle(page), degrees, 0.03);
    }
}
