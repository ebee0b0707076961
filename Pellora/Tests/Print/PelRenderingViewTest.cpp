/*
 * Checks the geometry of a printed page and the reading of stored print settings. Sizes are in
 * points, 72 to the inch: a scan is converted from pixels, placed on the sheet either fitted or at
 * its own size, and drawn by a view that loads a page when its rectangle is asked for. The static
 * functions are tested with plain numbers first, then the view with a loader and a painter, and
 * last the settings dictionary with its defaults, refusals and choice of printer.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "PelPrintInfo.h"
#include "PelRenderingView.h"

namespace {

// The same margin on all four sides, so one number explains both offsets in the expected frames.
PelPrintInfo sheet(double w, double h, double margin, double factor = 1.0) {
    PelPrintInfo info;
    info.paperSize = QSizeF(w, h);
    info.leftMargin = info.rightMargin = info.topMargin = info.bottomMargin = margin;
    info.scalingFactor = factor;
    return info;
}

}  // namespace

TEST(PelRenderingView, ScannedSizeIsFlooredPoints) {
    // 2480 / 300 * 72 = 595.2 and 3508 / 300 * 72 = 841.92; both are cut, not rounded, to 595 and
    // 841.
    EXPECT_EQ(PelRenderingView::scannedSize(QSize(2480, 3508), 300, 300), QSizeF(595, 841));
    // A resolution of 0 would mean dividing by zero, so the answer is a default QSizeF, which Qt
    // regards as invalid.
    EXPECT_EQ(PelRenderingView::scannedSize(QSize(100, 100), 0, 300), QSizeF());
}

TEST(PelRenderingView, FitToPageScalesIntoThePrintableArea) {
    // Letter with half-inch margins: a 540 x 720 printable area.
    const PelPrintInfo info = sheet(612, 792, 36);
    const QRectF frame = PelRenderingView::imageFrame(true, QSizeF(595, 841), QSizeF(612, 792), info);
    // The smaller ratio wins so that both sides fit: 540 / 595 is about 0.908 and 720 / 841 about
    // 0.856, so height decides and the width becomes 509.
    const double s = std::min(540.0 / 595.0, 720.0 / 841.0);
    EXPECT_DOUBLE_EQ(frame.x(), 36.0);
    EXPECT_DOUBLE_EQ(frame.y(), 36.0);
    EXPECT_DOUBLE_EQ(frame.width(), std::floor(s * 595));
    // Written as the same expression rather than 720, because the product may fall just below 720
    // and be floored to 719.
    EXPECT_DOUBLE_EQ(frame.height(), std::floor(s * 841));
    // A small page is enlarged.
    const QRectF small = PelRenderingView::imageFrame(true, QSizeF(100, 100), QSizeF(612, 792), info);
    // The ratios are 5.4 and 7.2, so the page grows to 540.
    EXPECT_DOUBLE_EQ(small.width(), 540.0);
}

TEST(PelRenderingView, ScannedSizeIsCentredWhenTheSheetIsLarger) {
    const QRectF frame = PelRenderingView::imageFrame(false, QSizeF(200, 300), QSizeF(612, 792), sheet(612, 792, 10));
    // Half the free space, (612 - 200) / 2 = 206 and (792 - 300) / 2 = 246, with the margin of 10
    // added to each.
    EXPECT_EQ(frame, QRectF(206 + 10, 246 + 10, 200, 300));
}

TEST(PelRenderingView, PageWiderThanTheSheetStartsAtTheCorner) {
    const QRectF frame = PelRenderingView::imageFrame(false, QSizeF(700, 300), QSizeF(612, 792), sheet(612, 792, 10));
    // The height of 300 would fit, yet the page is not centred vertically either: one side that is
    // too long puts both at the margin, without scaling.
    EXPECT_EQ(frame, QRectF(10, 10, 700, 300));
}

TEST(PelRenderingView, PageRangeAndLoadingFollowTheRecords) {
    PelRenderingView view(QRectF(0, 0, 612, 792));
    EXPECT_TRUE(view.pageFit());
    EXPECT_TRUE(view.drawingBounds().isNull());
    std::vector<int> asked;
    view.setPageLoader([&](int index) -> std::optional<PelPrintPage> {
        asked.push_back(index);
        QImage image(144, 72, QImage::Format_RGB32);
        image.fill(Qt::red);
        return PelPrintPage{image, 72.0, 72.0};
    });
    // The view takes its page range from this count, not from the loader, which would answer for
    // any index.
    view.setPrintCount(4);
    int first = 0, last = 0;
    EXPECT_TRUE(view.knowsPageRange(&first, &last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    // Pages are numbered from 1, so 0 is outside the range and must give a null rectangle.
    EXPECT_TRUE(view.rectForPage(0).isNull());
    EXPECT_EQ(view.rectForPage(3), QRectF(0, 0, 612, 792));
    EXPECT_TRUE(view.rectForPage(5).isEmpty());  // beyond the records: nothing is loaded
    // Page 3 is index 2, and it is the only one loaded by the three calls above. The braces make a
    // list holding the number 2, not a list of two elements.
    EXPECT_EQ(asked, std::vector<int>{2});
    // At 72 dots per inch a pixel is a point, so 144 x 72 stays as it is.
    EXPECT_EQ(view.realSize(), QSizeF(144, 72));
}

TEST(PelRenderingView, DrawsThePageIntoItsBounds) {
    // Render at 1 pixel per point on a white sheet whose painter origin is the margins' corner.
    const PelPrintInfo info = sheet(200, 200, 10);
    PelRenderingView view(QRectF(0, 0, 200, 200));
    // Page fit is on by default and would enlarge the picture; off, it keeps 50 x 40 and is
    // centred.
    view.setPageFit(false);
    view.setPrintCount(1);
    view.setPageLoader([](int) -> std::optional<PelPrintPage> {
        QImage image(50, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return PelPrintPage{image, 72.0, 72.0};
    });
    // Asking for the rectangle is what loads the page, so it has to come before drawRect().
    ASSERT_FALSE(view.rectForPage(1).isEmpty());
    QImage sheetImage(200, 200, QImage::Format_RGB32);
    sheetImage.fill(Qt::white);
    QPainter painter(&sheetImage);
    painter.translate(info.leftMargin, info.topMargin);
    view.drawRect(painter, info);
    // no
    painter.end();
    // Centred: origin (75, 80) plus the margins.
    EXPECT_EQ(view.drawingBounds(), QRectF(85, 90, 50, 40));
    // The picture covers x 85 to 134 and y 90 to 129 of the sheet. These two points lie just
    // inside opposite corners. If the painter's shift were added on top of the margins, it would
    // start at 95 and the first point would be white.
    EXPECT_EQ(sheetImage.pixelColor(86, 91), QColor(Qt::blue));
    EXPECT_EQ(sheetImage.pixelColor(133, 128), QColor(Qt::blue));
    // One pixel left of the picture and just past its right edge must still be paper.
    EXPECT_EQ(sheetImage.pixelColor(84, 91), QColor(Qt::white));
    EXPECT_EQ(sheetImage.pixelColor(136, 91), QColor(Qt::white));
}

TEST(PelPrintInfo, ReadsTheStoredDictionary) {
    auto info = PelPrintInfo::fromDict({{QStringLiteral("NSPaperSize"), QStringLiteral("{595, 842}")},
                                        {QStringLiteral("NSLeftMargin"), 18},
                                        {QStringLiteral("NSScalingFactor"), 0.5},
                                        {QStringLiteral("NSPrinter"), QStringLiteral("Office")}});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->paperSize, QSizeF(595, 842));
    EXPECT_EQ(info->leftMargin, 18.0);
    // The top margin is not in the dictionary, so this is its default.
    EXPECT_EQ(info->topMargin, 90.0);
    EXPECT_EQ(info->scalingFactor, 0.5);
    EXPECT_EQ(info->printerName, QStringLiteral("Office"));
    // Compares dictionaries after a full round trip, so whatever toDict() writes must be read back
    // to the same values.
    EXPECT_EQ(PelPrintInfo::fromDict(info->toDict())->toDict(), info->toDict());
    // An empty dictionary is valid: every setting has a default.
    EXPECT_TRUE(PelPrintInfo::fromDict({}));
}

TEST(PelPrintInfo, RefusesUnusableSettings) {
    // In turn: a size that is not two numbers, a width of 0, a negative margin, a scale of 0, and
    // side margins of 60 + 60 = 120 on a sheet only 100 wide.
    const QVariantMap bad[] = {
        {{QStringLiteral("NSPaperSize"), QStringLiteral("A4")}},
        {{QStringLiteral("NSPaperSize"), QVariantList{0, 842}}},
        {{QStringLiteral("NSTopMargin"), -1}},
        {{QStringLiteral("NSScalingFactor"), 0}},
        {{QStringLiteral("NSPaperSize"), QVariantList{100, 100}}, {QStringLiteral("NSLeftMargin"), 60},
         {QStringLiteral("NSRightMargin"), 60}},
    };
    for (const QVariantMap& d : bad) EXPECT_FALSE(PelPrintInfo::fromDict(d)) << QVariant(d).toString().toStdString();
}

TEST(PelPrintInfo, JobPrinterWinsOnlyWhenItExists) {
    const QStringList printers{QStringLiteral("Office"), QStringLiteral("Lab")};
    EXPECT_EQ(PelPrintInfo::choosePrinterName(QStringLiteral("Lab"), QStringLiteral("Office"), printers),
              QStringLiteral("Lab"));
    // The job's printer is not in the list, so the choice falls back to the second name.
    EXPECT_EQ(PelPrintInfo::choosePrinterName(QStringLiteral("Gone"), QStringLiteral("Office"), printers),
              QStringLiteral("Office"));
    EXPECT_EQ(PelPrintInfo::choosePrinterName(QString(), QString(), printers), QString());
}
