/*
 * Shows the scanned pages as a strip of thumbnails and one large picture, which is resampled from
 * the selected page's raw file and turned by the page's rotation code. A selection change starts a
 * timer; thumbnailChange then resets the view, and updatePreview lays out the area, rebuilds the
 * picture, turns and sizes it, and writes the page fraction, in that order. A picture already
 * present is rebuilt only during a scan, so steps that need a new one clear it first. The page
 * list and the thumbnail array are separate and must stay equally long, or moving and removing
 * pages does nothing.
 */
#include "AppMainCntlrPreview.h"

#include "PelBundleAccess.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FG_Zoom.h"
#include "KD_Func.h"
#include "KdButtonCell.h"
#include "KdPreImageView.h"
#include "KdPreviewMath.h"
#include "KdPreviewRecordKeys.h"
#include "KdPreviewThumbnailListView.h"
#include "KdPreviewThumbnailView.h"
#include "KdPreviewTopbar.h"
#include "KdScroller.h"
#include "PelUtilsMethod.h"

namespace M = KdPreviewMath;
namespace K = KdPreviewRecordKeys;

namespace {
// A key missing from the record reads as 0: a page without a rotation is upright, and one without
// a width or height is refused by resampleRawPage.
int intOf(const QVariantMap& record, const char* key)
{
    return record.value(QString::fromLatin1(key)).toInt();
}

// Runs the preview's control check when the enclosing step leaves, whatever way it leaves.
struct ControlsOnExit {
    AppMainCntlrPreview* preview;
    ~ControlsOnExit() { preview->updateControls(); }
};

// Keeps the preview's own widgets sized with the preview area, as the window resizes it.
class BasePreviewFollower : public QObject {
public:
    BasePreviewFollower(QWidget* base, AppMainCntlrPreview* preview) : QObject(base), mPreview(preview)
    {
        base->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == parent())
            mPreview->followBasePreview();
        return false;
    }

private:
    AppMainCntlrPreview* mPreview;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

AppMainCntlrPreview::AppMainCntlrPreview(KdPreviewPageList* pages)
    : mPages(pages), mThumbnailChangeTimer(std::make_unique<QTimer>()), mControlCheckTimer(std::make_unique<QTimer>())
{
    // A burst of selection changes or strip scrolls is handled once, half a second after the
    // last one.
    for (QTimer* timer : {mThumbnailChangeTimer.get(), mControlCheckTimer.get()}) {
        timer->setSingleShot(true);
        timer->setInterval(500);
    }
    QObject::connect(mThumbnailChangeTimer.get(), &QTimer::timeout, [this] { thumbnailChange(); });
    QObject::connect(mControlCheckTimer.get(), &QTimer::timeout, [this] { updateControls(); });

    auto& center = kd::NotificationCenter::defaultCenter();
    mSelectionObserver = kd::ObserverRegistration(
        center, center.addObserver(this, QString::fromLatin1(kThumbnailSelectionDidChangeNotification),
                                   [this](kd::Notification&) { mThumbnailChangeTimer->start(); }));
    mControlObserver = kd::ObserverRegistration(
        center, center.addObserver(this, QString::fromLatin1(kThumbnailControlEnableCheckNotification),
                                   [this](kd::Notification&) { mControlCheckTimer->start(); }));
    // A resized bar is handled at once, without a timer, so the picture's area follows it
    // directly. The key-view callback is optional and runs after the new layout.
    mResizeObserver = kd::ObserverRegistration(
        center, center.addObserver(this, QString::fromLatin1(kPreviewTopbarResizeNotification),
                                   [this](kd::Notification&) {
                                       updatePreview();
                                       if (mChangeKeyView)
                                           mChangeKeyView();
                                   }));
}

AppMainCntlrPreview::~AppMainCntlrPreview()
{
    // The area may outlive the preview; its filter must not call back into it.
    delete mFollower.data();
    // The observers go before the members are destroyed, so no notification can start a timer or a
    // layout on a half-destroyed object. The strip may also outlive this object, hence the cleared
    // delegate.
    mSelectionObserver.reset();
    mControlObserver.reset();
    mResizeObserver.reset();
    if (KdPreviewThumbnailListView* strip = listView())
        strip->setDelegate(nullptr);
}

QString AppMainCntlrPreview::imageFolder() const
{
    return mImageFolder.isEmpty() ? PelUtilsMethod::tmpImageFolderPath() : mImageFolder;
}

KdPreviewThumbnailListView* AppMainCntlrPreview::listView() const
{
    return mPreviewTopbar ? mPreviewTopbar->listView() : nullptr;
}

// ---- Installing -----------------------------------------------------------------------------

void AppMainCntlrPreview::installInto(QWidget* basePreview, QWidget* toolbarView, QWidget* fractionHost)
{
    mBasePreview = basePreview;
    mPreviewToolbarView = toolbarView;
    mFractionHost = fractionHost;
    if (!basePreview)
        return;

    mPreviewTopbar = new KdPreviewTopbar(basePreview);
    mPreviewTopbar->setObjectName(QStringLiteral("previewTopbar"));
    const int w = basePreview->width();
    const int barHeight = int(M::kTopbarExpandedHeight);
    mPreviewTopbar->setGeometry(0, 0, w, barHeight);
    auto* strip = new KdPreviewThumbnailListView(mPreviewTopbar);
    strip->setGeometry(30, 0, std::max(0, w - 60), barHeight - int(M::kTopbarCollapsedHeight));
    strip->setDelegate(this);
    mPreviewTopbar->setListView(strip);
    mPreviewTopbar->addClipView();
    // The theme draws the strip's arrows from their own control kinds.
    const auto arrow = [this](int tag, int kindInFlags) {
        auto* button = new KdButton(std::make_unique<KdThumbnailButtonCell>(kindInFlags, 0), mPreviewTopbar);
        button->setProperty("tag", tag);
        return button;
    };
    // Each arrow's frame holds the theme's whole part, centred on the strip's middle (50) in
    // the 30 points beside the strip.
    auto* left = arrow(M::kTagStripLeft, kKdKindTopBarLeftArrow);
    // With a part no larger than 24 by 40, the left arrow sits at x = (30 - 24) / 2 = 3 and y = 50
    // - 20 = 30; in an area 800 wide the right one starts at 800 - 3 - 24 = 773. A larger part
    // enlarges the frame instead of being cut, and x stops at 0.
    const QSize arrowSize = QSize(24, 40).expandedTo(left->partsExtent());
    const int arrowX = std::max(0, (30 - arrowSize.width()) / 2);
    const int arrowY = 50 - arrowSize.height() / 2;
    left->setGeometry(arrowX, arrowY, arrowSize.width(), arrowSize.height());
    auto* right = arrow(M::kTagStripRight, kKdKindTopBarRightArrow);
    right->setGeometry(std::max(0, w - arrowX - arrowSize.width()), arrowY, arrowSize.width(), arrowSize.height());
    left->setAccessibleName(PelBundleAccess::localizedString(QStringLiteral("PreviewBtn_PagesBack")));
    right->setAccessibleName(PelBundleAccess::localizedString(QStringLiteral("PreviewBtn_PagesForward")));
    // The strip is the scan's pages, as the tool bar's button that shows and hides it says.
    mPreviewTopbar->setAccessibleName(PelBundleAccess::localizedString(QStringLiteral("PreviewBtn_Thumbnail")));
    mPreviewTopbar->connectArrowButtons();
    mPreviewTopbar->show();

    mScrollView = new QScrollArea(basePreview);
    mScrollView->setObjectName(QStringLiteral("previewScrollView"));
    // The scroll view must not resize the picture itself: setPreviewArea sizes it at fit scale,
    // and rotateZoomImage does so when zoomed, where it may become larger than the view.
    mScrollView->setWidgetResizable(false);
    mScrollView->setFrameShape(QFrame::NoFrame);
    // The themed scrollers tell the picture when they hide, so it offers the hand only when
    // there is something to pan.
    mScrollView->setVerticalScrollBar(new KdScroller_V);
    mScrollView->setHorizontalScrollBar(new KdScroller_H);
    mPreImageView = new KdPreImageView;
    mScrollView->setWidget(mPreImageView);
    mScrollView->show();

    if (toolbarView)
        addButtonsTo(toolbarView);
    mFollower = new BasePreviewFollower(basePreview, this);
    setPreviewArea();
    updateControls();
}

// Only lays out the widgets. The picture's fit size is not recomputed here; previewFrameDidChange
// does that through updatePreview when there are pages.
void AppMainCntlrPreview::followBasePreview()
{
    if (!mBasePreview)
        return;
    // The bar keeps its height and its place (raised when collapsed); only its width follows.
    if (mPreviewTopbar && mPreviewTopbar->width() != mBasePreview->width())
        mPreviewTopbar->resize(mBasePreview->width(), mPreviewTopbar->height());
    setPreviewArea();
}

void AppMainCntlrPreview::previewFrameDidChange()
{
    if (thumbnailCount() > 0)
        updatePreview();
    else
        setPreviewArea();
}

void AppMainCntlrPreview::addButtonsTo(QWidget* toolbarView)
{
    for (int tag : {M::kTagZoomIn, M::kTagFit, M::kTagZoomOut}) {
        if (auto* button = qobject_cast<QAbstractButton*>(PelUtilsMethod::itemInViewFromTag(toolbarView, tag)))
            QObject::connect(button, &QAbstractButton::clicked, button, [this, tag] { zoomOrReduceBtn(tag); });
    }
    for (int tag : {M::kTagRotateLeft, M::kTagRotateRight, M::kTagRotate180}) {
        if (auto* button = qobject_cast<QAbstractButton*>(PelUtilsMethod::itemInViewFromTag(toolbarView, tag)))
            QObject::connect(button, &QAbstractButton::clicked, button, [this, tag] { rotateBtn(tag); });
    }
}

QWidget* AppMainCntlrPreview::toolbarItem(int tag) const
{
    if (tag == M::kTagStripLeft || tag == M::kTagStripRight)
        return PelUtilsMethod::itemInViewFromTag(mPreviewTopbar, tag);
    return PelUtilsMethod::itemInViewFromTag(mPreviewToolbarView, tag);
}

// ---- Scan workflow ------------------------------------------------------------------------

void AppMainCntlrPreview::displayOfPreview(int index, const QImage& preview, const QImage& thumbnail)
{
    // The reset comes first: outside a scan it clears the picture, so after the delivery it would
    // wipe the new preview.
    setDefaultImage();
    savePreviewImage(preview, thumbnail, index);
}

void AppMainCntlrPreview::savePreviewImage(const QImage& preview, const QImage& thumbnail, int index)
{
    const QSizeF p(std::floor(double(preview.width())), std::floor(double(preview.height())));
    if (mPreImageView) {
        if (mIsScanning)
            mPreImageView->setIsUseHighQualityInDraw(false);
        mPreImageView->setPreviewImage(preview);
        mPreImageView->setSrcFitImageSize(p);
        // The picture takes the view's size first because the fit size is computed from it.
        if (mScrollView)
            mPreImageView->resize(mScrollView->size());
        mPreImageView->setFitSize(M::fitSizeForDeliveredPreview(p, QSizeF(mPreImageView->size())));
    }
    // The thumbnail is stored before the strip adds its view, so thumbnailImageAtIndex can already
    // answer for the new page. The fraction comes last because it reads the strip's selection.
    mThumbnailArray.append(thumbnail);
    if (KdPreviewThumbnailListView* strip = listView()) {
        strip->appendThumbnail();
        strip->selectItemIndex(index, true, false);
        strip->update();
    }
    updatePageFraction();
}

void AppMainCntlrPreview::setupPreviewByStartScan()
{
    // The flag is set before the reset, because setDefaultImage keeps the current picture only
    // while it is on.
    mIsScanning = true;
    resetPreviewArea();
    updateControls();
}

void AppMainCntlrPreview::restorePreviewByEndScan()
{
    if (mPreImageView)
        mPreImageView->setIsUseHighQualityInDraw(true);
    resetPreviewArea();
    // The scanning flag falls only after this call. While it is set, thumbnailChange keeps the
    // last delivered preview on show and still rebuilds it from the raw file; if that file is
    // missing, the preview stays.
    thumbnailChange();
    mIsScanning = false;
}

void AppMainCntlrPreview::resetPreviewArea()
{
    updatePageFraction();
    // With pages in the list only the fraction is refreshed. Without a list, or with an empty one,
    // the thumbnails and the strip are emptied and the view is reset.
    if (mPages && mPages->pageCount() != 0)
        return;
    mThumbnailArray.clear();
    setDefaultImage();
    setPreviewArea();
    if (KdPreviewThumbnailListView* strip = listView()) {
        strip->resetListViewAndIndex();
        strip->deleteAllThumbnailView();
    }
}

void AppMainCntlrPreview::renewTempArrayOfPre(int pageCount)
{
    // Cuts from the end: five thumbnails with a pageCount of 3 lose the last two. A negative count
    // removes nothing, and a count above the present size adds nothing.
    while (pageCount >= 0 && mThumbnailArray.size() > pageCount)
        mThumbnailArray.removeLast();
    setDefaultImage();
    updatePreview();
    updateControls();
}

// ---- Layout -------------------------------------------------------------------------------

void AppMainCntlrPreview::updatePreview()
{
    // The order matters: the area gives the picture its size at fit scale, the rebuild supplies
    // the picture and its source fit size, and the turn needs these to compute the frame or the
    // fit size.
    setPreviewArea();
    createZoomImageAndsetZoomPreview();
    rotateZoomImage();
    updatePageFraction();
}

void AppMainCntlrPreview::setPreviewArea()
{
    if (!mBasePreview || !mScrollView)
        return;
    const int bw = mBasePreview->width();
    const int bh = mBasePreview->height();
    const int th = mPreviewToolbarView ? mPreviewToolbarView->height() : 0;
    const bool collapsed = mPreviewTopbar && mPreviewTopbar->isShrinked();
    const int t = int(collapsed ? M::kTopbarCollapsedHeight : M::kTopbarExpandedHeight);
    // The picture gets what the two bars leave: an area 700 high with a top bar taking 100 and a
    // tool bar of 50 leaves 550, starting at y = 100. An area too low for both gives 0, not a
    // negative height.
    const int h = std::max(0, bh - th - t);
    mScrollView->setGeometry(0, t, bw, h);
    if (mPreImageView && mPreImageView->getScale() == 0)
        mPreImageView->resize(bw, h);
}

int AppMainCntlrPreview::getSelectedIndex() const
{
    KdPreviewThumbnailListView* strip = listView();
    return strip ? strip->selectedItemIndex() : 0;
}

int AppMainCntlrPreview::getRotateType(int index) const
{
    if (!mPages)
        return 0;
    const auto record = mPages->pageAtIndex(index);
    return record ? intOf(*record, K::kRotate) : 0;
}

QImage AppMainCntlrPreview::originThumbnailImageAtIndex(int index) const
{
    if (index < 0 || index >= mThumbnailArray.size())
        return QImage();
    return mThumbnailArray[index];
}

void AppMainCntlrPreview::setDefaultImage()
{
    if (!mPreImageView)
        return;
    // During a scan the picture stays until another replaces it, so this reset does not blank the
    // view.
    if (!mIsScanning)
        mPreImageView->setPreviewImage(QImage());
    mPreImageView->setBoundsRotation(0);
    mPreImageView->setScale(0);
    if (mScrollView) {
        mScrollView->horizontalScrollBar()->setValue(0);
        mScrollView->verticalScrollBar()->setValue(0);
    }
    mPreImageView->move(0, 0);
}

void AppMainCntlrPreview::updatePageFraction()
{
    auto* control = PelUtilsMethod::itemInViewFromTag(mFractionHost, M::kTagPageFraction);
    if (!control)
        return;
    const QString text = mThumbnailArray.isEmpty()
                             ? QString()
                             : QStringLiteral("%1/%2").arg(getSelectedIndex() + 1).arg(mThumbnailArray.size());
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* field = qobject_cast<QLineEdit*>(control))
        field->setText(text);
    else
        control->setProperty("stringValue", text);
}

void AppMainCntlrPreview::updateControls()
{
    const bool pages = thumbnailCount() > 0;
    const int s = mPreImageView ? mPreImageView->getScale() : 0;
    KdPreviewThumbnailListView* strip = listView();
    const int last = thumbnailCount() - 1;
    // With pages present, scale 0 allows zooming in but neither fit nor zooming out, and
    // kMaxScaleIndex allows the reverse. The pages test stands first in the arrows' conditions, so
    // the strip is not asked about last = -1 when there are no thumbnails.
    const struct {
        int tag;
        bool enabled;
    } wanted[] = {
        {M::kTagZoomIn, pages && s < M::kMaxScaleIndex},
        {M::kTagFit, pages && s != 0},
        {M::kTagZoomOut, pages && s > 0},
        {M::kTagRotateLeft, pages},
        {M::kTagRotateRight, pages},
        {M::kTagRotate180, pages},
        {M::kTagDeletePage, pages && isValidMoveAndRemove()},
        {M::kTagPages, true},
        {M::kTagFinish, pages},
        {M::kTagStripLeft, pages && strip && !strip->isCompletelyDisplayThumbnail(0)},
        {M::kTagStripRight, pages && strip && !strip->isCompletelyDisplayThumbnail(last)},
    };
    for (const auto& item : wanted) {
        QWidget* control = toolbarItem(item.tag);
        if (control && control->isEnabled() != item.enabled)
            control->setEnabled(item.enabled);
    }
}

void AppMainCntlrPreview::thumbnailChange()
{
    if (mPreImageView) {
        // The previous page's sizes are dropped, so they cannot enter the new page's rebuild
        // through rebuildDestSize.
        mPreImageView->setSrcFitImageSize(QSizeF(0, 0));
        mPreImageView->setFitSize(QSizeF(0, 0));
    }
    setDefaultImage();
    updatePreview();
    updateControls();
}

// ---- Rebuilding the picture --------------------------------------------------------------

QImage AppMainCntlrPreview::resampleRawPage(const QString& path, int width, int height, int bpp, QSize dest)
{
    if (width <= 0 || height <= 0 || dest.width() <= 0 || dest.height() <= 0)
        return QImage();
    if (bpp != 1 && bpp != 8 && bpp != 24)
        return QImage();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        return QImage();
    const size_t srcRowBytes = size_t(M::rawRowBytes(width, bpp));
    QImage bitmap;
    switch (bpp) {
    case 24:
        bitmap = QImage(dest, QImage::Format_RGB888);
        break;
    case 8:
        bitmap = QImage(dest, QImage::Format_Grayscale8);
        break;
    default:
        // 1 bit in a white colour space: 0 black, 1 white, taken over as they are.
        bitmap = QImage(dest, QImage::Format_Mono);
        bitmap.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        break;
    }
    if (bitmap.isNull())
        return QImage();
    // Rows that never arrive keep this colour: index 1, white, for 1-bit pages and 0, black, for
    // the others.
    bitmap.fill(bpp == 1 ? 1 : 0);
    const size_t dstRowBytes = size_t(M::rawRowBytes(dest.width(), bpp));
    std::vector<uint8_t> srcRow(srcRowBytes);
    std::vector<uint8_t> dstRow(dstRowBytes);

    FG_Zoom zoom;
    if (zoom.Open(dest.width(), dest.height(), width, height, bpp, 2) == FG_Zoom::kOK) {
        int written = 0;
        for (int row = 0; row < height; ++row) {
            // A file with fewer rows than its record says ends the loop here; the rows written so
            // far are still returned.
            if (std::fread(srcRow.data(), 1, srcRowBytes, file.get()) != srcRowBytes)
                break;
            int rc = zoom.Send(srcRow.data());
            // A source row may yield no result row when shrinking, or several when enlarging, so
            // the ready rows are taken before the next one is sent. The check on written keeps
            // scanLine inside the bitmap.
            while (rc == FG_Zoom::kOK && zoom.readyLines() > 0 && written < dest.height()) {
                rc = zoom.Read(dstRow.data());
                // Rows are copied one at a time because QImage aligns its scan lines to 4 bytes:
                // 101 pixels at 24 bits fill 303 bytes of a 304-byte line.
                if (rc == FG_Zoom::kOK)
                    std::memcpy(bitmap.scanLine(written++), dstRow.data(), dstRowBytes);
            }
        }
        zoom.Close();
    }
    return bitmap;
}

void AppMainCntlrPreview::createZoomImageAndsetZoomPreview()
{
    if (!mPreImageView || !mPages)
        return;
    // A picture already present is kept, so resizing the window reads no file. To force a rebuild,
    // callers clear the picture first; during a scan this test lets the rebuild through, because
    // setDefaultImage does not clear the picture then.
    if (!mPreImageView->image().isNull() && !mIsScanning)
        return;
    const auto record = mPages->pageAtIndex(getSelectedIndex());
    if (!record)
        return;
    const int w = intOf(*record, K::kWidth);
    const int h = intOf(*record, K::kHeight);
    const int bpp = intOf(*record, K::kBpp);
    const QString path = imageFolder() + QLatin1Char('/') + record->value(QString::fromLatin1(K::kName)).toString();
    const int s = mPreImageView->getScale();
    const QSizeF d = M::rebuildDestSize(s, mPreImageView->getFitSize(), mPreImageView->getSrcFitImageSize(),
                                        QSizeF(w, h), mPreviewInitSize);
    // Stored before the file is looked for, so rotateZoomImage has a size to work with even when
    // the file is missing and a delivered preview remains on show.
    if (s == 0)
        mPreImageView->setSrcFitImageSize(d);
    if (!QFile::exists(path))
        return;
    const QImage picture = resampleRawPage(path, w, h, bpp, QSize(int(d.width()), int(d.height())));
    if (picture.isNull())
        return;
    ++mRebuildCount;
    mPreImageView->setPreviewImage(picture);
}

void AppMainCntlrPreview::rotateZoomImage()
{
    if (!mPreImageView || mPreImageView->image().isNull())
        return;
    // The code counts quarter turns, and 0 and 2 leave width and height in place. The pixels are
    // not turned: the view gets a bounds rotation and, for 1 and 3, swapped sizes, so 600 by 800
    // becomes 800 by 600.
    const int r = getRotateType(getSelectedIndex());
    const bool upright = r == 0 || r == 2;
    mPreImageView->setBoundsRotation(M::boundsRotationForCode(r));
    const int s = mPreImageView->getScale();
    QSizeF size = s > 0 ? mPreImageView->getFitSize() : mPreImageView->getSrcFitImageSize();
    if (!upright)
        size = size.transposed();
    if (s > 0) {
        // The zoomed size is a multiple of the fit size: with a factor of 2, 800 by 600 gives 1600
        // by 1200. The view's size and the scroll bars' extent also go into the frame, and a bar
        // whose policy is AlwaysOff is passed as absent.
        const double k = M::scaleFactor(s);
        const QSizeF z(size.width() * k, size.height() * k);
        QSizeF frame = z;
        if (mScrollView) {
            const int extent = mScrollView->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            frame = M::zoomedFrameSize(z, QSizeF(mScrollView->size()),
                                       mScrollView->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff, extent,
                                       mScrollView->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff, extent);
        }
        const QSize frameSize(int(std::ceil(frame.width())), int(std::ceil(frame.height())));
        if (mPreImageView->size() != frameSize)
            mPreImageView->resize(frameSize);
        return;
    }
    QSizeF page;
    if (const auto record = mPages ? mPages->pageAtIndex(getSelectedIndex()) : std::nullopt)
        page = QSizeF(intOf(*record, K::kWidth), intOf(*record, K::kHeight));
    // This result is the base that later zoom steps multiply, so it has to be set before zooming.
    // Without a record, page stays the invalid default size.
    mPreImageView->setFitSize(M::fitModeFitSize(size, QSizeF(mPreImageView->size()), upright, page));
}

// ---- Buttons --------------------------------------------------------------------------------

void AppMainCntlrPreview::zoomOrReduceBtn(int tag)
{
    ControlsOnExit controls{this};
    if (!mPreImageView)
        return;
    const int s = M::zoomStep(mPreImageView->getScale(), tag);
    // Clearing the picture lets the rebuild run, and the scale must be set before it because the
    // destination size depends on it. rotateZoomImage puts the rotation back afterwards.
    mPreImageView->setPreviewImage(QImage());
    mPreImageView->setBoundsRotation(0);
    mPreImageView->setScale(s);
    updatePreview();
}

void AppMainCntlrPreview::rotateBtn(int tag)
{
    ControlsOnExit controls{this};
    const int index = getSelectedIndex();
    const int code = M::rotateStep(getRotateType(index), tag);
    // A half turn leaves width and height as they are; only a quarter turn needs a new source fit
    // size.
    if (tag != M::kTagRotate180 && mPreImageView)
        mPreImageView->setSrcFitImageSize(
            M::srcFitAfterQuarterTurn(mPreImageView->getSrcFitImageSize(), code, mPreviewInitSize));
    // The new code is stored before the update, since rotateZoomImage reads it back from the page
    // list. setDefaultImage below returns the view to fit scale, so turning a page also ends a
    // zoom.
    if (mPages)
        mPages->setRotateAtIndex(index, code);
    setDefaultImage();
    updatePreview();
    if (KdPreviewThumbnailListView* strip = listView())
        strip->reloadData();
}

// ---- Strip data source ------------------------------------------------------------------

QImage AppMainCntlrPreview::rotatedThumbnail(const QImage& thumbnail, int code)
{
    if (thumbnail.isNull() || code == 0)
        return thumbnail;
    // A 35 by 50 thumbnail with code 1 turns to 50 by 35, which fits the 50 by 50 box. The fitted
    // size already holds the ratio, so scaled() may ignore it.
    const QImage turned = thumbnail.transformed(QTransform().rotate(90.0 * code));
    const QSizeF fitted = PelUtilsMethod::resizeKeepRatio(QSizeF(turned.size()), QSizeF(50, 50));
    return turned.scaled(QSize(int(std::lround(fitted.width())), int(std::lround(fitted.height()))),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage AppMainCntlrPreview::thumbnailImageAtIndex(int index) const
{
    // The stored thumbnail stays unturned and the code is applied on each call, so repeated turns
    // do not add up losses. An index out of range gives a null image.
    return rotatedThumbnail(originThumbnailImageAtIndex(index), getRotateType(index));
}

QString AppMainCntlrPreview::thumbnailTitleAtIndex(int index) const
{
    return QString::number(index + 1);
}

bool AppMainCntlrPreview::removeSelectedPage()
{
    KdPreviewThumbnailListView* strip = listView();
    const int index = getSelectedIndex();
    if (!strip || !isValidMoveAndRemove() || index < 0 || index >= thumbnailCount())
        return false;
    // The strip keeps views only near its visible part: bring the page into view first.
    KdPreviewThumbnailView* view = strip->viewWithNumber(index);
    if (!view) {
        strip->selectItemIndex(index, false, true);
        view = strip->viewWithNumber(index);
    }
    if (!view)
        return false;
    const int before = thumbnailCount();
    // The same request the page's delete cross makes, so the strip animates and renumbers.
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kThumbnailRemoveRequestNotification), view);
    // No result is taken from the request, so a shorter thumbnail array is the sign that the page
    // was removed before post returned.
    return thumbnailCount() < before;
}

void AppMainCntlrPreview::toggleThumbnailStrip()
{
    if (mPreviewTopbar)
        mPreviewTopbar->setShrinked(!mPreviewTopbar->isShrinked());
}

bool AppMainCntlrPreview::isValidMoveAndRemove() const
{
    return mPages && mPages->isFreeScan();
}

bool AppMainCntlrPreview::isValidMoveAndRemoveInfos() const
{
    // An index means the same page in both lists only while they are equally long; with 5 records
    // and 4 thumbnails, moving and removing are refused.
    return mPages && mPages->pageCount() == mThumbnailArray.size();
}

void AppMainCntlrPreview::moveThumbnail(int from, int to)
{
    if (!isValidMoveAndRemoveInfos())
        return;
    mPages->movePage(from, to);
    kdMoveInList(mThumbnailArray, from, to);
}

void AppMainCntlrPreview::removeThumbnailAtIndex(int index)
{
    if (!isValidMoveAndRemoveInfos())
        return;
    // The record leaves the list first but still names the raw file, which is deleted with it. The
    // thumbnail follows, which keeps the two lists equally long.
    if (const auto record = mPages->takePageAtIndex(index)) {
        const QString path =
            imageFolder() + QLatin1Char('/') + record->value(QString::fromLatin1(K::kName)).toString();
        if (KD_Func::isExistsFile(path))
            KD_Func::isRemoveFile(path);
    }
    if (index >= 0 && index < mThumbnailArray.size())
        mThumbnailArray.removeAt(index);
}
