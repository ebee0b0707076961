// The PDF writer with the real pgkit2: pages prepared as the page reader prepares them end
// up in the files, with their sizes, image kinds and groups.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>

#include "PelPdf.h"
#include "FakeHost.h"
#include "PdfReader.h"
#include "PelError.h"
#include "TextPage.h"

namespace {

// getenv returns null when the variable is not set, and a std::string must not be built from null,
// hence the fallback to /tmp.
std::string tmpPath(const std::string& name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/" + name;
}

// The page borrows the image's pixels without copying them, so the image must outlive the write.
// The caller has to pass a bit depth that matches the image format, as nothing checks it here.
PelPdfPage pageOf(const QImage& img, int bpp, float dpi) {
    return PelPdfPage{img.constBits(), static_cast<int32_t>(img.bytesPerLine()), bpp, img.width(), img.height(), dpi, dpi};
}

// Writes three pages with a group size of two. Pages 0 and 1 fill the first file, and page 2 goes
// alone into the second, which closes because it is marked as the last page.
TEST(PdfWriterFiles, GroupsOfTwoMakeTwoFilesWithPagesByKind) {
    // 24-bit rows already in blue, green, red order; 8-bit grey; 1-bit with 1 = black.
    QImage colour(170, 220, QImage::Format_RGB888);
    colour.fill(QColor(10, 200, 30));
    QImage grey(340, 110, QImage::Format_Grayscale8);
    grey.fill(90);
    QImage mono(850, 1100, QImage::Format_Mono);
    // Clears the sheet to 0, which is white here; the loop then draws a black block of 300 by 100
    // pixels.
    mono.fill(0);
    for (int y = 100; y < 200; ++y)
        for (int x = 100; x < 400; ++x) mono.setPixel(x, y, 1);

    FakePdfHost host;
    host.settings.multiType = 1;
    host.settings.multiPageNum = 2;
    host.settings.compType = 1;
    host.settings.compRate = 2;
    const PGK_FUNCTIONS& pgk = *PGK_functionTable();
    const std::string first = tmpPath("group-1.pdf");
    const std::string second = tmpPath("group-2.pdf");
    ASSERT_TRUE(PelPdf::writePage(host, pgk, pageOf(colour, 24, 100.0f), QString::fromStdString(first), 0, false));
    EXPECT_TRUE(host.open);
    // The path is empty because the page joins the file already open; a path is given for pages 0
    // and 2, which start a file.
    ASSERT_TRUE(PelPdf::writePage(host, pgk, pageOf(grey, 8, 200.0f), QString(), 1, false));
    EXPECT_FALSE(host.open) << "page 1 ends the first group";
    // The total grows as files are closed, so it is noted here to show that the second file adds
    // its own size.
    const uint64_t afterFirst = host.closedTotal;
    EXPECT_GT(afterFirst, 0u);
    ASSERT_TRUE(PelPdf::writePage(host, pgk, pageOf(mono, 1, 100.0f), QString::fromStdString(second), 2, true));
    EXPECT_FALSE(host.open);
    EXPECT_GT(host.closedTotal, afterFirst);

    const pgktest::PdfFile a = pgktest::readPdf(first);
    ASSERT_TRUE(a.valid) << a.error;
    ASSERT_EQ(a.pages.size(), 2u);
    EXPECT_EQ(a.pages[0].image.filter, "DCTDecode");
    EXPECT_EQ(a.pages[0].image.colorSpace, "DeviceRGB");
    // Page sizes are in points, pixels * 72 / dpi: 170 * 72 / 100 = 122.4. The grey page has twice
    // the pixels at twice the resolution, 340 * 72 / 200, and so the same width.
    EXPECT_NEAR(a.pages[0].width, 122.4, 0.01);
    EXPECT_NEAR(a.pages[0].height, 158.4, 0.01);
    EXPECT_EQ(a.pages[1].image.colorSpace, "DeviceGray");
    EXPECT_NEAR(a.pages[1].width, 122.4, 0.01);
    const pgktest::PdfFile b = pgktest::readPdf(second);
    ASSERT_TRUE(b.valid) << b.error;
    ASSERT_EQ(b.pages.size(), 1u);
    // The 1-bit page gets fax coding, although the same settings gave the colour page JPEG.
    EXPECT_EQ(b.pages[0].image.filter, "CCITTFaxDecode");
    EXPECT_NEAR(b.pages[0].width, 612.0, 0.01);
    EXPECT_NEAR(b.pages[0].height, 792.0, 0.01);
}

TEST(PdfWriterFiles, TextLayerInTheJobsLanguageHoldsThePrintedWords) {
    const QImage text = pgktest::drawText(pgktest::sampleText(), 200);
    const pgktest::RawPage mono = pgktest::bilevelPage(text);  // as the reader prepares it: 1 = black
    // The page points into the pixel buffer of mono, which therefore has to live until writePage
    // returns.
    const PelPdfPage page{mono.pixels.data(), mono.stride, 1, mono.width, mono.height, 200.0f, 200.0f};
    FakePdfHost host;
    host.settings.isAddOCR = true;
    host.settings.ocrLangType = 2;  // English
    const std::string path = tmpPath("ocr.pdf");
    try {
        ASSERT_TRUE(PelPdf::writePage(host, *PGK_functionTable(), page, QString::fromStdString(path), 0, true));
    } catch (const PelError& e) {
        // Missing recognition data says nothing about the writer, so the test is skipped; any
        // other error fails it.
        if (e.name() == QStringLiteral("Err_LoadModuleFailed")) GTEST_SKIP() << "no English recognition data";
        FAIL() << e.name().toStdString();
    }
    const pgktest::PdfFile f = pgktest::readPdf(path);
    ASSERT_TRUE(f.valid) << f.error;
    ASSERT_EQ(f.pages.size(), 1u);
    EXPECT_TRUE(f.pages[0].invisibleText);
    bool quick = false, searchable = false;
    // Looks for the words as substrings, so punctuation or a neighbouring word attached by the
    // recognition does not matter.
    for (const std::string& w : f.pages[0].words) {
        quick = quick || w.find("quick") != std::string::npos;
        searchable = searchable || w.find("searchable") != std::string::npos;
    }
    EXPECT_TRUE(quick);
    EXPECT_TRUE(searchable);
}

TEST(PdfWriterFiles, MissingFolderIsFileCreateFailed) {
    QImage grey(10, 10, QImage::Format_Grayscale8);
    grey.fill(0);
    FakePdfHost host;
    try {
        PelPdf::writePage(host, *PGK_functionTable(), pageOf(grey, 8, 72.0f),
                          QString::fromStdString(tmpPath("no-such-folder/x.pdf")), 0, true);
        // FAIL returns from the test and does not throw, so the handler below sees just the
        // writer's own error.
        FAIL() << "no exception";
    } catch (const PelError& e) {
        EXPECT_EQ(e.name(), QStringLiteral("Err_FileCreateFailed"));
    }
    // After the failed create the host must not be left marked as open, or a next page would be
    // taken as belonging to an open file.
    EXPECT_FALSE(host.open);
}

}  // namespace
