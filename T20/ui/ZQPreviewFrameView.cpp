/*
 * Paints the page with its prescan image or message, and turns mouse input into crop changes or
 * scrolling. The crop is held twice, in base units (mCropRect) and in view coordinates
 * (mCropBounds), and mImageFrame links the two, so the frame has to be current before either is
 * converted. A press picks a crop region or starts a hand pan, moves go to trackCrop or trackPan,
 * and the release ends the drag. Between drags a timer picks the cursor and moves the dashes. Crop
 * changes leave through the notification centre in base units.
 */
#include "ui/ZQPreviewFrameView.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "Foundation/NotificationCenter.h"
#include "ui/ZQImages.h"

namespace {

struct CursorArt {
    const char* image;
    int hotX;
    int hotY;
    Qt::CursorShape fallback;
};

// Indexed by CursorIndex. The first nine entries must also stay in the order of the mouse regions,
// because mouseIdle passes a region number straight on as a cursor index. Opposite corners and
// opposite edges share an image.
constexpr std::array<CursorArt, ComKestoElectronicsT20ZQPreviewFrameView::kCursorCount> kCursorArts{{
    {"TPL_DragMouseULtoBR_N.tiff", 9, 9, Qt::SizeFDiagCursor},
    {"TPL_DragMouseURtoBL_N.tiff", 9, 9, Qt::SizeBDiagCursor},
    {"TPL_DragMouseULtoBR_N.tiff", 9, 9, Qt::SizeFDiagCursor},
    {"TPL_DragMouseURtoBL_N.tiff", 9, 9, Qt::SizeBDiagCursor},
    {"TPL_DragMouseV_N.tiff", 8, 9, Qt::SizeVerCursor},
    {"TPL_DragMouseH_N.tiff", 9, 9, Qt::SizeHorCursor},
    {"TPL_DragMouseV_N.tiff", 8, 9, Qt::SizeVerCursor},
    {"TPL_DragMouseH_N.tiff", 9, 9, Qt::SizeHorCursor},
    {"TPL_DragMouseCross_N.tiff", 8, 8, Qt::SizeAllCursor},
    {"TPL_GloveMouse_pa_N.tiff", 8, 8, Qt::OpenHandCursor},
    {"TPL_GloveMouse_gu_N.tiff", 8, 8, Qt::ClosedHandCursor},
}};

// The dashes of the crop rectangle: 4 on, 2 off, advanced one step per idle turn.
constexpr int kDashPeriod = 6;
constexpr int kMessageLargestFont = 16;
// Floor for the font size only; drawMessage goes on shrinking the margin below this value.
constexpr int kMessageSmallestFont = 8;
constexpr double kMessageMinWidth = 18.0;
// In view units: a drawn image side this close to the sheet's side is stretched or shrunk to match
// it.
constexpr double kImageSnap = 4.0;

QCursor LoadCursor(const CursorArt& art) {
    const QPixmap pixmap = ZQBundlePixmap(QString::fromLatin1(art.image));
    return pixmap.isNull() ? QCursor(art.fallback) : QCursor(pixmap, art.hotX, art.hotY);
}

}  // namespace

// The clip view is looked up here for a parent given at construction; event() repeats the lookup
// when the view is reparented, for instance into a scroll area.
ComKestoElectronicsT20ZQPreviewFrameView::ComKestoElectronicsT20ZQPreviewFrameView(QWidget* parent) : QWidget(parent) {
    for (size_t i = 0; i < mCursors.size(); ++i) mCursors[i] = LoadCursor(kCursorArts[i]);
    mTimer = new QTimer(this);
    mTimer->setInterval(kIdleIntervalMs);
    QObject::connect(mTimer, &QTimer::timeout, this, [this] { mouseIdle(); });
    mTimer->start();
    watchClipView();
}

ComKestoElectronicsT20ZQPreviewFrameView::~ComKestoElectronicsT20ZQPreviewFrameView() {
    mTimer->stop();
    // mWatchedClip is a QPointer and reads null once the clip widget is destroyed, so the filter
    // is only removed from a live widget.
    if (mWatchedClip != nullptr) mWatchedClip->removeEventFilter(this);
}

// Climbs the whole parent chain because a scroll area's document is a child of the viewport, not
// of the area itself. Null when the view is in no scroll area.
QScrollArea* ComKestoElectronicsT20ZQPreviewFrameView::scrollArea() const {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
    return nullptr;
}

QWidget* ComKestoElectronicsT20ZQPreviewFrameView::clipView() const {
    QScrollArea* area = scrollArea();
    return area != nullptr ? area->viewport() : parentWidget();
}

// A change of the clip area's size lays the page out again at the same zoom.
void ComKestoElectronicsT20ZQPreviewFrameView::watchClipView() {
    QWidget* clip = clipView();
    if (clip == mWatchedClip) return;
    if (mWatchedClip != nullptr) mWatchedClip->removeEventFilter(this);
    mWatchedClip = clip;
    if (clip != nullptr) clip->installEventFilter(this);
}

bool ComKestoElectronicsT20ZQPreviewFrameView::eventFilter(QObject* watched, QEvent* event) {
    // Setting the same ratio again is not a no-op: the view size is derived from the clip size,
    // which has just changed.
    if (watched == mWatchedClip && event->type() == QEvent::Resize) setZoomRatio(mZoomRatio);
    return false;
}

bool ComKestoElectronicsT20ZQPreviewFrameView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) watchClipView();
    return QWidget::event(event);
}

void ComKestoElectronicsT20ZQPreviewFrameView::setMouseTrackerEnabled(bool enabled) {
    mEnableMouseTrack = enabled;
    update();
}

void ComKestoElectronicsT20ZQPreviewFrameView::setInformationMessage(const QString& message) {
    mInfoMessage = message;
    if (mImage.isNull()) update();
}

// Only mImageFrame follows the new size. The widget's size and mCropBounds keep their old values
// until setZoomRatio runs; setCropRect renews the bounds alone.
void ComKestoElectronicsT20ZQPreviewFrameView::setBaseSize(const QSizeF& size) {
    mBaseSize = size;
    calcImageFrame();
}

void ComKestoElectronicsT20ZQPreviewFrameView::setZoomRatio(float ratio) {
    mZoomRatio = ratio;
    // The resize has to come first, since calcImageFrame reads the widget's rect, and the crop
    // bounds are then derived from the new frame. mCropRect stays untouched in base units, so
    // repeated zooming adds no rounding drift to the selection. A computed size of zero by zero
    // leaves the widget as it was.
    if (QWidget* clip = clipView()) {
        const QSizeF size = zqpreview::zoomedViewSize(ratio, QSizeF(clip->size()), mBaseSize);
        const QRectF frame = zqpreview::integralRect(QRectF(QPointF(0, 0), size));
        if (!frame.isNull()) resize(frame.size().toSize());
    }
    calcImageFrame();
    mCropBounds = zqpreview::baseToView(mCropRect, mImageFrame, mBaseSize);
    update();
}

void ComKestoElectronicsT20ZQPreviewFrameView::setPreviewImage(const QImage& image) {
    mImage = image;
    update();
}

void ComKestoElectronicsT20ZQPreviewFrameView::setDragImageMode(bool on) {
    mDragImageMode = on;
    // With the tracker off and drag mode off, neither cursor branch of mouseIdle runs, so a hand
    // cursor would stay. With the tracker on, the next idle turn chooses the cursor.
    if (!on && !mEnableMouseTrack) setDocumentCursor(kCursorArrow);
}

void ComKestoElectronicsT20ZQPreviewFrameView::setCropRect(const QRectF& rect) {
    // The limits use the base size and minimum crop size in force now; changing either later does
    // not limit the kept rectangle again.
    const QRectF limited = zqpreview::limitCropRect(rect, mBaseSize, mMinCropSize);
    mCropBounds = zqpreview::baseToView(limited, mImageFrame, mBaseSize);
    // Reported before it is kept, so an observer can still tell it from the old one.
    postCrop(kPreviewFrameCropChangedNotification, limited);
    mCropRect = limited;
    update();
}

void ComKestoElectronicsT20ZQPreviewFrameView::calcImageFrame() {
    mImageFrame = zqpreview::imageFrameFor(QRectF(rect()), mZoomRatio, mBaseSize);
}

int ComKestoElectronicsT20ZQPreviewFrameView::testMouseRegion() const {
    // Asks for the global pointer position because the idle timer has no mouse event to take it
    // from.
    return zqpreview::regionAt(zqpreview::mouseRegions(mCropBounds), QPointF(mapFromGlobal(QCursor::pos())));
}

// An index outside the table, such as kCursorArrow (-1), removes the view's own cursor, so the
// parent's applies.
void ComKestoElectronicsT20ZQPreviewFrameView::setDocumentCursor(int index) {
    mCursorIndex = index;
    if (index >= 0 && index < kCursorCount) setCursor(mCursors[static_cast<size_t>(index)]);
    else unsetCursor();
}

// Both cursor branches stand still during a drag, so the cursor and mMouseRegion chosen at the
// press last until the release. Outside the active window the arrow is shown.
void ComKestoElectronicsT20ZQPreviewFrameView::mouseIdle() {
    const bool zoomedPan = mDragImageMode && mZoomRatio > 1.0f;
    const bool key = window() != nullptr && window()->isActiveWindow();
    if (mEnableMouseTrack && !mMouseTracking && !zoomedPan) {
        mMouseRegion = testMouseRegion();
        setDocumentCursor(key && mMouseRegion != -1 ? mMouseRegion : kCursorArrow);
    }
    if (zoomedPan && !mMouseTracking) {
        QWidget* clip = clipView();
        // A zoomed view can reach far beyond what is visible, so the pointer is tested against the
        // clip view instead of the view's own rect.
        const bool inside = clip != nullptr && clip->rect().contains(clip->mapFromGlobal(QCursor::pos()));
        setDocumentCursor(key && inside ? kCursorOpenHand : kCursorArrow);
        mMouseRegion = -1;
    }
    if (mEnableMouseTrack && !mMouseTracking) {
        update();
        // The period equals the dash pattern's length (4 + 2), so the step from 5 back to 0 shows
        // no jump. update() only schedules a paint, which therefore sees the new phase.
        mLinePhase = (mLinePhase + 1) % kDashPeriod;
    }
}

// ---------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQPreviewFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), QColor(0xD8, 0xD8, 0xD8));

    const QRectF sheet = mImageFrame.adjusted(-1, -1, 1, 1);
    if (!sheet.isEmpty()) {
        // A soft grey shadow below and to the right of the sheet.
        for (int blur = 3; blur >= 1; --blur) {
            // Three overlapping layers, the widest and faintest first: blur 3 grows the rectangle
            // by 2 at alpha 28, blur 2 by 1 at alpha 42, and blur 1 by 0 at alpha 56.
            QColor shade(0, 0, 0, 28 + 14 * (3 - blur));
            painter.fillRect(sheet.translated(2, 2).adjusted(-blur + 1, -blur + 1, blur - 1, blur - 1), shade);
        }
        painter.fillRect(sheet, Qt::white);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        painter.drawRect(sheet);
    }

    if (!mImage.isNull() && mImage.width() > 0) {
        const double ix = mImageFrame.x(), iy = mImageFrame.y(), iw = mImageFrame.width(), ih = mImageFrame.height();
        // The page width in image pixels. A base width of 10200 at base resolution 1200 and image
        // resolution 75 gives 637.5; on a frame 400 wide, a 638 pixel image is then drawn about
        // 400.3 wide and snaps to 401, while a 319 pixel one covers about half the sheet. Without
        // a base resolution the image takes the full frame width.
        const double pageWidthInPixels =
            mBaseResolution > 0.0f ? mBaseSize.width() * mImageResolution / mBaseResolution : 0.0;
        double w = pageWidthInPixels > 0.0 ? mImage.width() * iw / pageWidthInPixels : iw;
        // Taken from the width before snapping, so the height follows the image's true proportions
        // and snaps on its own.
        double h = w * mImage.height() / mImage.width();
        if (std::fabs(w - (iw + 1)) <= kImageSnap) w = iw + 1;
        if (std::fabs(h - (ih + 1)) <= kImageSnap) h = ih + 1;
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // An image longer or wider than the page is cut off at the sheet instead of running over
        // the background.
        painter.setClipRect(QRectF(ix, iy - 1, iw + 1, ih + 1));
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setOpacity(1.0);
        painter.drawImage(QRectF(ix, iy - 1, w, h), mImage);
        painter.restore();
    } else if (!mInfoMessage.isEmpty()) {
        drawMessage(painter);
    }

    if (mEnableMouseTrack) drawCrop(painter);
    painter.restore();
}

// The message in the largest font from 16 points down that fits the sheet.
void ComKestoElectronicsT20ZQPreviewFrameView::drawMessage(QPainter& painter) {
    QFont font = QApplication::font("QLabel");
    QRectF used;
    bool found = false;
    // n is both the margin and the wanted font size. From 16 to 8 both shrink together; below 8
    // the font stays at 8 and only the margin gets smaller, so n = 3 means font 8 with a margin of
    // 3.
    for (int n = kMessageLargestFont; n >= 1 && !found; --n) {
        const QRectF inset = mImageFrame.adjusted(n, n, -n, -n);
        if (inset.width() <= 0 || inset.height() <= 0) continue;
        font.setPointSizeF(std::max(n, kMessageSmallestFont));
        const QFontMetricsF metrics(font);
        used = metrics.boundingRect(QRectF(0, 0, inset.width(), 1e6), Qt::TextWordWrap | Qt::AlignLeft, mInfoMessage);
        // Word wrap does not break a single long word, so the measured width can exceed the inset
        // and has to be checked as well as the height.
        found = used.width() > kMessageMinWidth && used.width() <= inset.width() && used.height() <= inset.height();
    }
    // A text that never fits is drawn at the smallest size.
    if (!found) {
        font.setPointSizeF(kMessageSmallestFont);
        // The lower bound of 1 keeps the wrapping width positive when the frame is empty.
        used = QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(1.0, mImageFrame.width()), 1e6),
                                               Qt::TextWordWrap | Qt::AlignLeft, mInfoMessage);
    }
    const QRectF box(mImageFrame.x() + (mImageFrame.width() - used.width()) / 2.0,
                     mImageFrame.y() + (mImageFrame.height() - used.height()) / 2.0, used.width() + 1,
                     used.height() + 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawText(box, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, mInfoMessage);
    painter.restore();
}

void ComKestoElectronicsT20ZQPreviewFrameView::drawCrop(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QRectF r = mCropBounds;
    if (mZoomRatio > 1.0f) r = QRectF(r.x(), r.y() + 1, r.width() - 1, r.height() - 1);
    painter.setBrush(Qt::NoBrush);
    // Solid white goes under the black dashes, so the gaps show white and the outline stands out
    // on dark and light images alike.
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(r);
    QPen dashes(Qt::black, 1);
    dashes.setDashPattern({4, 2});
    dashes.setDashOffset(mLinePhase);
    painter.setPen(dashes);
    painter.drawRect(r);
    // The handles come from the same regions that mousePressEvent tests, so what is drawn and what
    // can be grabbed move together. Each is drawn slightly smaller than its region.
    const auto regions = zqpreview::mouseRegions(mCropBounds);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    for (int i = 0; i < zqpreview::kRegionInside; ++i) {
        const QRectF handle = regions[static_cast<size_t>(i)].adjusted(1, 1, -1, -1);
        painter.drawRect(QRectF(handle.x(), handle.y() + 1, handle.width() - 1, handle.height() - 1));
    }
    painter.restore();
}

// ---------------------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQPreviewFrameView::mousePressEvent(QMouseEvent* event) {
    const bool zoomedPan = mDragImageMode && mZoomRatio > 1.0f;
    if (event->button() == Qt::LeftButton && mEnableMouseTrack && !zoomedPan) {
        // The region under the pointer at the press, as the idle timer would find it.
        mMouseRegion = zqpreview::regionAt(zqpreview::mouseRegions(mCropBounds), event->position());
        if (mMouseRegion != -1) {
            // The drag works on copies: mPressBounds is the fixed start, mLastBounds the last
            // result, and mDragRect the base-unit rectangle being built. mCropRect keeps the old
            // selection until the release.
            mPressBounds = mCropBounds;
            mLastBounds = mCropBounds;
            mDragRect = mCropRect;
            mPressPoint = event->position();
            mMouseTracking = true;
            return;
        }
    }
    if (event->button() == Qt::LeftButton && zoomedPan) {
        mMouseTracking = true;
        mPanning = true;
        setDocumentCursor(kCursorClosedHand);
        mPanPrevious = scrollPoint(event->position());
        return;
    }
    QWidget::mousePressEvent(event);
}

void ComKestoElectronicsT20ZQPreviewFrameView::mouseMoveEvent(QMouseEvent* event) {
    // A pan sets both flags, so mPanning has to be tested first.
    if (mMouseTracking && mPanning) trackPan(scrollPoint(event->position()));
    else if (mMouseTracking) trackCrop(event->position());
    else QWidget::mouseMoveEvent(event);
}

void ComKestoElectronicsT20ZQPreviewFrameView::mouseReleaseEvent(QMouseEvent* event) {
    if (!mMouseTracking || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (mPanning) {
        trackPan(scrollPoint(event->position()));
        setDocumentCursor(kCursorOpenHand);
        mPanning = false;
        mMouseTracking = false;
        return;
    }
    trackCrop(event->position());
    mMouseTracking = false;
    // Posted before mCropRect is replaced, as in setCropRect, and also after a click that moved
    // nothing.
    postCrop(kPreviewFrameCropChangedNotification, mDragRect);
    mCropRect = mDragRect;
}

void ComKestoElectronicsT20ZQPreviewFrameView::trackCrop(const QPointF& point) {
    // Measured from the press, not from the previous move, so a pointer that overshoots a limit
    // and comes back meets the edge at the same place again.
    const QPointF delta = point - mPressPoint;
    const QRectF bounds = zqpreview::dragCropBounds(zqpreview::regionMask(mMouseRegion), mPressBounds, delta,
                                                    mImageFrame, mBaseSize, mMinCropSize);
    // Dragging the right edge, for example, changes only the width, so left, top and height in
    // mDragRect are not converted. When the left edge moves, moveLeft shifts the whole rectangle
    // first and setWidth then corrects the right side.
    if (bounds != mLastBounds) {
        // Only the components that moved are converted, so the others keep their exact value.
        if (bounds.x() != mLastBounds.x()) mDragRect.moveLeft(zqpreview::viewXToBase(bounds.x(), mImageFrame, mBaseSize));
        if (bounds.y() != mLastBounds.y()) mDragRect.moveTop(zqpreview::viewYToBase(bounds.y(), mImageFrame, mBaseSize));
        if (bounds.width() != mLastBounds.width())
            mDragRect.setWidth(zqpreview::viewWidthToBase(bounds.width(), mImageFrame, mBaseSize));
        if (bounds.height() != mLastBounds.height())
            mDragRect.setHeight(zqpreview::viewHeightToBase(bounds.height(), mImageFrame, mBaseSize));
        mLastBounds = bounds;
        mCropBounds = bounds;
        // cropRect() still answers the selection from before the drag here; observers have to use
        // the posted rectangle.
        postCrop(kPreviewFrameCropChangingNotification, mDragRect);
        update();
    }
    // Runs even when the bounds did not change, so the area keeps scrolling after the pointer.
    // Positions are in view coordinates, so the scrolled distance enters the next delta by itself.
    if (QScrollArea* area = scrollArea()) area->ensureVisible(qRound(point.x()), qRound(point.y()), 0, 0);
}

// Points in the scroll area's own coordinates, top-down like the scroll offsets, so the
// page follows the hand on both axes: a pointer moved up scrolls the page up with it.
QPointF ComKestoElectronicsT20ZQPreviewFrameView::scrollPoint(const QPointF& viewPoint) const {
    QScrollArea* area = scrollArea();
    if (area == nullptr) return viewPoint;
    // The view itself moves when the area scrolls, so its own coordinates would shift under a
    // resting pointer; the area's do not.
    return mapTo(area, viewPoint);
}

void ComKestoElectronicsT20ZQPreviewFrameView::trackPan(const QPointF& current) {
    QScrollArea* area = scrollArea();
    if (area == nullptr) return;
    QScrollBar* hBar = area->horizontalScrollBar();
    QScrollBar* vBar = area->verticalScrollBar();
    const double vx = hBar->value();
    const double vy = vBar->value();
    // Each call adds only the step since mPanPrevious, scaled by the zoom: with the bar at 100,
    // zoom 2 and a pointer moved 10 to the left, the new value is 100 - 1 + 20 = 119. The scroll
    // bar holds the value within its range.
    hBar->setValue(qRound(vx - 1 + (mPanPrevious.x() - current.x()) * mZoomRatio));
    vBar->setValue(qRound(vy - 1 + (mPanPrevious.y() - current.y()) * mZoomRatio));
    mPanPrevious = current;
}

void ComKestoElectronicsT20ZQPreviewFrameView::postCrop(const char* name, const QRectF& rect) {
    // The variant lives on the stack, so an observer must copy the rectangle and not keep the
    // pointer.
    QVariant object(rect);
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), &object);
}

QStringList ZQCursorImageNames() {
    QStringList names;
    for (const CursorArt& art : kCursorArts) names << QString::fromLatin1(art.image);
    // Entries that share an image are reported once, in order of first appearance: eleven cursors
    // give seven names.
    names.removeDuplicates();
    return names;
}
