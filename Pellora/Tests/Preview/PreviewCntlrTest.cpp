/*
 * Drives the preview controller as the window would and checks what reaches the picture view, the
 * thumbnails, the page records, the raw files and the controls. The fixture installs the
 * controller into a bare window with tool buttons; helpers then write a raw page, add its record
 * and deliver a preview and a thumbnail for the same index. That index ties the page list to the
 * controller's thumbnails, and moving or removing needs both lists equally long. A delivered
 * picture is shown first; zooming, a change of selection or the end of a scan rebuilds it from the
 * raw file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include "AppMainCntlrPreview.h"
#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "KdButtonCell.h"
#include "KdPreImageView.h"
#include "KdPreviewMath.h"
#include "KdPreviewRecordKeys.h"
#include "KdPreviewThumbnailListView.h"
#include "KdPreviewTopbar.h"
#include "KdUI.h"
#include "PelUtilsMethod.h"

namespace K = KdPreviewRecordKeys;
namespace M = KdPreviewMath;

namespace {

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The controller is declared last and so destroyed first, while the page list and the widgets it
// was given still exist. The other widgets are Qt children of the window and go with it.
class PreviewCntlr : public ::testing::Test {
protected:
    QTemporaryDir folder;
    KdPreviewMemoryPageList pages;
    QWidget window;
    QWidget* base = new QWidget(&window);
    QWidget* toolbar = new QWidget(base);
    QLabel* fraction = new QLabel(&window);
    std::unique_ptr<AppMainCntlrPreview> preview;

    void SetUp() override
    {
        KdUI::setBackgroundTheme(0, false);
        window.resize(900, 800);
        base->setGeometry(0, 0, 800, 700);
        toolbar->setGeometry(0, 660, 800, 40);
        for (int tag = 6000; tag <= 6005; ++tag)
            button(tag);
        button(6009);
        fraction->setProperty("tag", 6012);
        preview = std::make_unique<AppMainCntlrPreview>(&pages);
        preview->setImageFolder(folder.path());
        preview->setPreviewInitSize(QSizeF(1000, 700));
        preview->installInto(base, toolbar, &window);
    }
    QPushButton* button(int tag)
    {
        // SetUp makes the buttons and later calls find them again by object name, so a test looks
        // at the very button that was there when the controller was installed.
        if (auto* existing = toolbar->findChild<QPushButton*>(QString::number(tag)))
            return existing;
        auto* b = new QPushButton(toolbar);
        b->setObjectName(QString::number(tag));
        b->setProperty("tag", tag);
        return b;
    }
    QWidget* control(int tag)
    {
        // These two are the strip's arrow buttons, which live in the top bar; the lookup may give
        // null, so the first test asserts on it.
        if (tag == 6013 || tag == 6014)
            return PelUtilsMethod::itemInViewFromTag(preview->topbar(), tag);
        return button(tag);
    }
    // Writes a raw page of `rows` identical rows and adds its record.
    void addPage(int w, int h, int bpp, const QByteArray& row, bool writeFile = true)
    {
        // The name comes from the count before the record is added, so the first page is page_0;
        // tests rely on these names.
        const QString name = QStringLiteral("page_%1").arg(pages.pageCount());
        // The row is written as given, so its length must match width and depth: 20 bytes for 20
        // pixels at 8 bits. The inner block closes the file before the record is added. Without
        // writeFile the record names a file that does not exist.
        if (writeFile) {
            QFile file(folder.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < h; ++i)
                file.write(row);
        }
        pages.appendPage({{K::kName, name}, {K::kWidth, w}, {K::kHeight, h}, {K::kBpp, bpp}});
    }
    void deliver(int count, QSize previewSize = {200, 300})
    {
        for (int i = 0; i < count; ++i) {
            addPage(20, 30, 8, QByteArray(20, char(0x80)));
            // The preview is green and the raw rows are grey 0x80, so one pixel tells which of
            // them is on screen.
            preview->displayOfPreview(pages.pageCount() - 1, solid(previewSize, Qt::green), solid({40, 30}, Qt::blue));
        }
    }
    KdPreImageView* view() { return preview->imageView(); }
};

}  // namespace

TEST_F(PreviewCntlr, WithoutPagesEveryControlIsOffAndTheFractionEmpty)
{
    preview->updatePageFraction();
    EXPECT_EQ(fraction->text(), QString());
    for (int tag : {6000, 6001, 6002, 6003, 6004, 6005, 6009, 6013, 6014}) {
        ASSERT_NE(control(tag), nullptr) << tag;
        EXPECT_FALSE(control(tag)->isEnabled()) << tag;
    }
}

TEST_F(PreviewCntlr, FractionCountsThePagesAndShowsTheSelection)
{
    deliver(3);
    EXPECT_EQ(fraction->text(), QStringLiteral("3/3")) << "the newest page is selected";
    preview->listView()->selectItemIndex(1, false, false);
    preview->updatePageFraction();
    EXPECT_EQ(fraction->text(), QStringLiteral("2/3"));
}

TEST_F(PreviewCntlr, ZoomStepsAndTheControlsThatFollow)
{
    deliver(1);
    preview->updateControls();
    EXPECT_TRUE(control(6000)->isEnabled());
    EXPECT_FALSE(control(6001)->isEnabled()) << "fit mode";
    EXPECT_FALSE(control(6002)->isEnabled());
    EXPECT_TRUE(control(6003)->isEnabled());
    EXPECT_TRUE(control(6009)->isEnabled());

    for (int i = 0; i < 5; ++i)
        preview->zoomOrReduceBtn(M::kTagZoomIn);
    EXPECT_EQ(view()->getScale(), 4);
    EXPECT_FALSE(control(6000)->isEnabled()) << "no zoom in at the top";
    EXPECT_TRUE(control(6001)->isEnabled());
    EXPECT_TRUE(control(6002)->isEnabled());

    preview->zoomOrReduceBtn(M::kTagFit);
    EXPECT_EQ(view()->getScale(), 0);
    preview->zoomOrReduceBtn(M::kTagZoomOut);
    EXPECT_EQ(view()->getScale(), 0);
    EXPECT_FALSE(control(6002)->isEnabled());
}

TEST_F(PreviewCntlr, ZoomedPictureIsRebuiltAtTheScaledFitSize)
{
    addPage(400, 300, 8, QByteArray(400, char(0x40)));
    preview->displayOfPreview(0, solid({200, 150}, Qt::green), solid({40, 30}, Qt::blue));
    const QSizeF fit = view()->getFitSize();
    ASSERT_FALSE(fit.isEmpty());
    preview->zoomOrReduceBtn(M::kTagZoomIn);
    // The first zoom step doubles the fit size. The grey 0x40 checked next can only come from the
    // raw page, since the delivered picture is green.
    EXPECT_EQ(view()->image().size(), QSize(int(fit.width() * 2), int(fit.height() * 2)));
    EXPECT_EQ(view()->image().pixelColor(3, 3), QColor(0x40, 0x40, 0x40));
    EXPECT_GE(view()->width(), int(fit.width() * 2));
}

TEST_F(PreviewCntlr, RotationCodesAreWrittenIntoThePageRecord)
{
    deliver(1);
    // The codes count clockwise quarter turns, 0 to 3. Four turns come back to 0, a left turn
    // wraps to 3, two right turns lead over 0 to 1, and the half turn makes it 3, which the view
    // shows as 270 degrees.
    for (int i = 0; i < 4; ++i)
        preview->rotateBtn(M::kTagRotateRight);
    EXPECT_EQ(preview->getRotateType(0), 0);
    preview->rotateBtn(M::kTagRotateLeft);
    EXPECT_EQ(pages.pageAtIndex(0)->value(K::kRotate).toInt(), 3);
    preview->rotateBtn(M::kTagRotateRight);
    preview->rotateBtn(M::kTagRotateRight);
    preview->rotateBtn(M::kTagRotate180);
    EXPECT_EQ(preview->getRotateType(0), 3);
    EXPECT_DOUBLE_EQ(view()->boundsRotation(), 270.0);
}

TEST_F(PreviewCntlr, HalfTurnKeepsTheSourceFitAndQuarterTurnsEnlargeIt)
{
    // A page large enough that the fit-mode picture is never clamped to it.
    addPage(5090, 7000, 8, QByteArray(), false);
    preview->displayOfPreview(0, solid({509, 700}, Qt::green), solid({36, 50}, Qt::blue));
    view()->setSrcFitImageSize(QSizeF(509, 700));
    preview->rotateBtn(M::kTagRotate180);
    EXPECT_EQ(view()->getSrcFitImageSize(), QSizeF(509, 700));
    // Turned, the 509 x 700 picture can grow by 700 / 509 to fill the height of the 1000 x 700
    // initial area. That gives 962 x 700, kept in the page's own orientation as 700 x 962 with the
    // fraction cut off.
    preview->rotateBtn(M::kTagRotateRight);
    EXPECT_EQ(view()->getSrcFitImageSize(), QSizeF(700, 962));
    preview->rotateBtn(M::kTagRotateLeft);
    EXPECT_EQ(view()->getSrcFitImageSize(), QSizeF(700, 962)) << "never shrinks on the way back";
}

TEST_F(PreviewCntlr, RebuildReadsRowsOfTheRightLengthForEachDepth)
{
    struct Case { int bpp; QByteArray row; QColor expected; };
    QByteArray rgb;
    // The length is given because the bytes include zeros, at which a plain string would end.
    for (int i = 0; i < 10; ++i)
        rgb.append("\xff\x00\x00", 3);
    // Ten pixels need 30, 10 or 2 bytes a row; in the 1-bit case 0xff 0xc0 holds ten set bits and
    // six bits of padding.
    const Case cases[] = {
        {24, rgb, QColor(255, 0, 0)},
        {8, QByteArray(10, char(0x33)), QColor(0x33, 0x33, 0x33)},
        // 1 bit: bits set are white, taken over as they are.
        {1, QByteArray("\xff\xc0", 2), QColor(255, 255, 255)},
        {1, QByteArray("\x00\x00", 2), QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("raw"));
        // All cases share one file. Truncating it matters because the 24-bit case leaves 180 bytes
        // and the next one writes only 60.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int i = 0; i < 6; ++i)
            file.write(c.row);
        file.close();
        const QImage picture = AppMainCntlrPreview::resampleRawPage(path, 10, 6, c.bpp, QSize(10, 6));
        ASSERT_FALSE(picture.isNull()) << c.bpp;
        // A wrong row length would shift the samples of later rows; the last row shows it.
        EXPECT_EQ(picture.pixelColor(9, 5), c.expected) << c.bpp;
        EXPECT_EQ(picture.pixelColor(0, 0), c.expected) << c.bpp;
    }
}

TEST_F(PreviewCntlr, MissingRawFileLeavesNoPictureOutsideAScan)
{
    addPage(20, 30, 8, QByteArray(), false);
    preview->displayOfPreview(0, solid({20, 30}, Qt::green), solid({40, 30}, Qt::blue));
    // This tries to rebuild from a file that is not there. The delivered picture is then dropped
    // and not kept in its place, and the failed try is not counted.
    preview->thumbnailChange();
    EXPECT_TRUE(view()->image().isNull());
    EXPECT_EQ(preview->rebuildCount(), 0);
}

TEST_F(PreviewCntlr, DuringAScanTheDeliveredPreviewIsShownAsItCame)
{
    // Scan mode must be on before the delivery, as it turns off high-quality drawing and keeps the
    // picture at its own size.
    preview->setupPreviewByStartScan();
    EXPECT_TRUE(preview->isScanning());
    addPage(20, 30, 8, QByteArray(20, char(0x80)));
    const QImage delivered = solid({200, 100}, Qt::green);
    preview->displayOfPreview(0, delivered, solid({40, 30}, Qt::blue));
    EXPECT_EQ(view()->image().cacheKey(), delivered.cacheKey());
    EXPECT_FALSE(view()->isUseHighQualityInDraw());
    EXPECT_EQ(view()->getFitSize(), QSizeF(200, 100)) << "never enlarged";
    EXPECT_EQ(view()->getSrcFitImageSize(), QSizeF(200, 100));

    preview->restorePreviewByEndScan();
    EXPECT_FALSE(preview->isScanning());
    EXPECT_TRUE(view()->isUseHighQualityInDraw());
    EXPECT_EQ(preview->rebuildCount(), 1) << "rebuilt from the raw page at the end";
    EXPECT_EQ(view()->image().pixelColor(0, 0), QColor(0x80, 0x80, 0x80));
}

TEST_F(PreviewCntlr, MovesOnlyInAFreeScanAndBothListsMove)
{
    deliver(3);
    pages.setFreeScan(false);
    EXPECT_FALSE(preview->isValidMoveAndRemove());
    pages.setFreeScan(true);
    EXPECT_TRUE(preview->isValidMoveAndRemove());
    // All delivered thumbnails look alike, so the cache key is used to follow this one to its new
    // place.
    const QImage first = preview->originThumbnailImageAtIndex(0);
    preview->moveThumbnail(0, 2);
    EXPECT_EQ(pages.pageAtIndex(2)->value(K::kName).toString(), QStringLiteral("page_0"));
    EXPECT_EQ(pages.pageAtIndex(0)->value(K::kName).toString(), QStringLiteral("page_1"));
    EXPECT_EQ(preview->originThumbnailImageAtIndex(2).cacheKey(), first.cacheKey());
    preview->moveThumbnail(0, 3);
    EXPECT_EQ(pages.pageAtIndex(0)->value(K::kName).toString(), QStringLiteral("page_1")) << "out of range";
}

TEST_F(PreviewCntlr, ListsOfDifferentLengthsAreNotTouched)
{
    deliver(2);
    // This record has no thumbnail, so the lists count 3 and 2. Moving or removing by index could
    // then pair a page with the wrong picture, and both calls do nothing.
    pages.appendPage({{K::kName, QStringLiteral("extra")}});
    preview->moveThumbnail(0, 1);
    preview->removeThumbnailAtIndex(0);
    EXPECT_EQ(pages.pageCount(), 3);
    EXPECT_EQ(pages.pageAtIndex(0)->value(K::kName).toString(), QStringLiteral("page_0"));
}

TEST_F(PreviewCntlr, RemovingAPageDeletesItsRawFile)
{
    deliver(3);
    ASSERT_TRUE(QFile::exists(folder.filePath(QStringLiteral("page_1"))));
    preview->removeThumbnailAtIndex(1);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("page_1"))));
    EXPECT_EQ(preview->thumbnailCount(), 2);
    // After the first removal page_2 has moved down to index 1, so the same index takes a
    // different page.
    preview->removeThumbnailAtIndex(1);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("page_2")))) << "the next page went";
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("page_0"))));
    EXPECT_EQ(pages.pageCount(), 1);
}

TEST_F(PreviewCntlr, TurnedThumbnailExchangesItsSidesAndFits)
{
    QImage thumb(40, 20, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        thumb.setPixelColor(0, y, Qt::red);
    const QImage turned = AppMainCntlrPreview::rotatedThumbnail(thumb, 1);
    EXPECT_EQ(turned.size(), QSize(25, 50));
    // A quarter turn clockwise takes the left column to the top row.
    EXPECT_EQ(turned.pixelColor(12, 0), QColor(Qt::red));
    EXPECT_EQ(turned.pixelColor(12, 49), QColor(Qt::blue));
    EXPECT_EQ(AppMainCntlrPreview::rotatedThumbnail(thumb, 0).cacheKey(), thumb.cacheKey());

    deliver(1);
    preview->rotateBtn(M::kTagRotateRight);
    // The 40 x 30 thumbnail turns to 30 x 40 and grows by 1.25 to 37.5 x 50, rounded to 38. The
    // turn is applied on reading; the stored picture is not changed.
    EXPECT_EQ(preview->thumbnailImageAtIndex(0).size(), QSize(38, 50));
    EXPECT_EQ(preview->originThumbnailImageAtIndex(0).size(), QSize(40, 30)) << "the stored one stays";
    EXPECT_TRUE(preview->originThumbnailImageAtIndex(5).isNull());
    EXPECT_EQ(preview->thumbnailTitleAtIndex(4), QStringLiteral("5"));
}

TEST_F(PreviewCntlr, BurstOfSelectionChangesRebuildsOnce)
{
    deliver(3);
    // Deliveries may cause rebuilds too, so the count is compared with this value and not with
    // zero.
    const int before = preview->rebuildCount();
    for (int i = 0; i < 10; ++i)
        kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kThumbnailSelectionDidChangeNotification));
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return preview->rebuildCount() > before; }, 5.0, 0.02));
    // The first rebuild ends the wait above. The loop runs on so that a second one, had the posts
    // not been merged, would still be counted.
    kd::MainThread::runEventLoopFor(0.7);
    EXPECT_EQ(preview->rebuildCount(), before + 1);
}

TEST_F(PreviewCntlr, TrimmingAndResetFollowThePageList)
{
    deliver(3);
    pages.takePageAtIndex(2);
    preview->renewTempArrayOfPre(pages.pageCount());
    EXPECT_EQ(preview->thumbnailCount(), 2);

    preview->resetPreviewArea();
    EXPECT_EQ(preview->thumbnailCount(), 2) << "pages remain";
    pages.clear();
    // The same call kept the thumbnails above because pages remained; with the list empty it
    // clears thumbnails, strip and picture.
    preview->resetPreviewArea();
    EXPECT_EQ(preview->thumbnailCount(), 0);
    EXPECT_TRUE(preview->listView()->thumbnailViews().isEmpty());
    EXPECT_EQ(preview->listView()->selectedItemIndex(), 0);
    EXPECT_TRUE(view()->image().isNull());
}

TEST_F(PreviewCntlr, PreviewAreaLeavesRoomForTheTopBarAndToolBar)
{
    preview->setPreviewArea();
    EXPECT_EQ(preview->scrollView()->geometry(), QRect(0, 111, 800, 700 - 40 - 111));
    preview->topbar()->setShrinked(true);
    EXPECT_EQ(preview->scrollView()->geometry(), QRect(0, 14, 800, 700 - 40 - 14)) << "the resize notice re-lays it";
}

TEST_F(PreviewCntlr, TheOwnWidgetsFollowTheAreaAsTheWindowResizesIt)
{
    // Qt holds back resize events of hidden widgets until they are shown, so the window is shown
    // before the resizing.
    window.show();
    base->resize(600, 500);
    toolbar->setGeometry(0, 460, 600, 40);
    EXPECT_EQ(preview->topbar()->geometry(), QRect(0, 0, 600, 111)) << "only the width follows";
    EXPECT_EQ(preview->scrollView()->geometry(), QRect(0, 111, 600, 500 - 40 - 111));
    EXPECT_EQ(view()->size(), QSize(600, 500 - 40 - 111)) << "fit mode fills the scroll area";
    auto* right = PelUtilsMethod::itemInViewFromTag(preview->topbar(), M::kTagStripRight);
    ASSERT_NE(right, nullptr);
    auto* rightCell = dynamic_cast<KdThumbnailButtonCell*>(static_cast<KdButton*>(right)->cell());
    ASSERT_NE(rightCell, nullptr) << "the theme's arrow button";
    EXPECT_EQ(rightCell->controlKind(), kKdKindTopBarRightArrow);
    auto* left = PelUtilsMethod::itemInViewFromTag(preview->topbar(), M::kTagStripLeft);
    ASSERT_NE(left, nullptr);
    // QRect::right() is the last column inside the button, hence the - 1 when measuring the free
    // space beside it.
    EXPECT_EQ(600 - 1 - right->geometry().right(), left->geometry().left())
        << "the right arrow keeps the margin the left one has";

    preview->topbar()->setShrinked(true);
    base->resize(700, 500);
    // Raised by 96, the 111-high bar ends at 15, one point below the top of the scroll area at 14.
    EXPECT_EQ(preview->topbar()->geometry(), QRect(0, -96, 700, 111)) << "collapsed, it stays raised";
    EXPECT_EQ(preview->scrollView()->geometry(), QRect(0, 14, 700, 500 - 40 - 14));
}

TEST_F(PreviewCntlr, FrameChangeRefitsThePageOnlyWhenThereArePages)
{
    base->resize(600, 300);
    // The window is hidden, so the resize event is held back and the two follow-up steps are
    // called by hand, area first.
    preview->followBasePreview();
    view()->setFitSize(QSizeF(7, 7));
    preview->previewFrameDidChange();
    EXPECT_EQ(view()->getFitSize(), QSizeF(7, 7)) << "no page: only the area is laid out";
    EXPECT_EQ(preview->scrollView()->geometry(), QRect(0, 111, 600, 300 - 40 - 111));

    addPage(2000, 3000, 8, QByteArray(), false);
    preview->displayOfPreview(0, solid({200, 300}, Qt::green), solid({33, 50}, Qt::blue));
    base->resize(600, 500);
    preview->followBasePreview();
    preview->previewFrameDidChange();
    // The delivered 200 x 300 picture is kept and fitted again into 600 x 349.
    EXPECT_EQ(preview->rebuildCount(), 0);
    // The height of 349 is the limit: 200 x 349 / 300 = 232.67, cut to 232. The 2000 x 3000 page
    // is large enough to allow growth past the delivered size.
    EXPECT_EQ(view()->getFitSize(), QSizeF(232, 349));
}

TEST_F(PreviewCntlr, ThemedScrollersOfferTheHandOnlyWhileThePictureCanBePanned)
{
    window.show();
    addPage(4000, 3000, 8, QByteArray(4000, char(0x40)));
    preview->displayOfPreview(0, solid({400, 300}, Qt::green), solid({50, 38}, Qt::blue));
    QWidget* clip = preview->scrollView()->viewport();
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return !view()->isShowScroller(); }, 2.0, 0.02));
    EXPECT_FALSE(clip->testAttribute(Qt::WA_SetCursor)) << "fit mode: nothing to pan";

    // One step doubles the picture past the visible area, so the scrollers appear and there is
    // something to pan.
    preview->zoomOrReduceBtn(M::kTagZoomIn);
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return view()->isShowScroller(); }, 2.0, 0.02))
        << view()->width() << "x" << view()->height() << " in " << preview->scrollView()->width() << "x"
        << preview->scrollView()->height();
    EXPECT_EQ(clip->cursor().shape(), Qt::OpenHandCursor);

    preview->zoomOrReduceBtn(M::kTagFit);
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return !view()->isShowScroller(); }, 2.0, 0.02));
    EXPECT_FALSE(clip->testAttribute(Qt::WA_SetCursor));
}
