// KdPreviewThumbnailListView: the row of page thumbnails. It is the document of a
// KdPreviewClipView that the top bar makes; it scrolls by moving its own frame x (0 or
// negative) inside the clip view, which itself never scrolls. Only the pages within half a
// clip width on either side of the visible part have views; they are made, reused and removed
// as the row moves. Pages are selected by click or key, paged with the arrow buttons, dragged
// to a new place under the private type "ThumbnailViewNumber" and removed with their cross.
//
// Geometry is along x; a slot is 66 x 82 points standing on the strip's bottom edge.
#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

#include "Foundation/NotificationCenter.h"
#include "KdViewAnimation.h"

class KdPreviewThumbnailDataSource;
class QMimeData;
class KdPreviewThumbnailView;

// The clip view the strip lives in (the strip checks for it before following its frame).
class KdPreviewClipView : public QWidget {
public:
    explicit KdPreviewClipView(QWidget* parent = nullptr) : QWidget(parent) {}
};

class KdPreviewThumbnailListView : public QWidget {
public:
    explicit KdPreviewThumbnailListView(QWidget* parent = nullptr);
    ~KdPreviewThumbnailListView() override;

    void setDelegate(KdPreviewThumbnailDataSource* delegate) { mDelegate = delegate; }
    KdPreviewThumbnailDataSource* delegate() const { return mDelegate; }

    void recalcFrameSize();
    void adjustThmbnailViews();
    void reloadData();
    void appendThumbnail();
    void selectItemIndex(int index, bool isScanning, bool isMoveToShow);
    int selectedItemIndex() const { return mSelectedIndex; }
    void selectItemIndexByKey(bool toLeft);
    void resetListViewAndIndex();
    void deleteAllThumbnailView();
    KdPreviewThumbnailView* viewWithNumber(int number) const;
    bool isCompletelyDisplayThumbnail(int index) const;
    void scrollLeft();
    void scrollRight();

    // ---- Drag and drop, as steps (the Qt drag events call these) -----------------------
    // Records the views' frames and the strip's x; the drag is in progress until endDrag.
    void beginDrag();
    void endDrag();
    // Move when the data carries the private type.
    bool draggingEntered(bool hasThumbnailType) const { return hasThumbnailType; }
    // `stripPoint` is the pointer in the strip's coordinates; `n` the dragged page.
    void draggingUpdated(const QPointF& stripPoint, int n);
    void draggingScroll(bool toLeft);
    void draggingExited(int n);
    bool performDragOperation(int n);
    void concludeDragOperation(int n);

    void handleRemoveThumbnail(KdPreviewThumbnailView* view);

    // Runs the drag of a page once a press on it has moved far enough; by default the
    // platform's drag, which returns when the page was dropped. A test or a caller without a
    // drag service may put its own here.
    using DragRunner = std::function<void(KdPreviewThumbnailView* view, QMimeData* data)>;
    void setDragRunner(DragRunner runner) { mDragRunner = std::move(runner); }

    // ---- State for the top bar and tests ---------------------------------------------
    QList<QRect> slotFrames() const { return mThumbnailViewFrames; }
    // A slot in the strip's (Qt) coordinates; an empty rectangle for an index with no slot.
    QRect slotFrame(int index) const;
    int spaceIndex() const { return mSpaceIndex; }
    bool isDragging() const { return mIsDragging; }
    bool isAnimating() const { return mAnim && mAnim->isAnimating(); }
    // Duration and mode of the last animation started (-1 before any).
    double lastAnimationDuration() const { return mLastAnimDuration; }
    bool lastAnimationBlocking() const { return mLastAnimBlocking; }
    QList<KdPreviewThumbnailView*> thumbnailViews() const;
    double clipWidth() const;
    double clipHeight() const;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    KdPreviewClipView* clipView() const;
    double stripX() const { return x(); }
    void setStripX(int newX);
    QRect frameOfNumber(int number) const;
    void runAnimation(QList<KdViewAnimation::Item> items, double duration, bool blocking);
    void stopAnimation();
    double acceleratedDuration(double window);
    void pageBy(bool toLeft);
    KdPreviewThumbnailView* viewAt(const QPointF& stripPoint) const;
    void startDrag(KdPreviewThumbnailView* view, QMouseEvent* event);
    void finishMouse();

    KdPreviewThumbnailDataSource* mDelegate = nullptr;
    int mSelectedIndex = 0;
    std::unique_ptr<KdViewAnimation> mAnim;
    double mLastAccTime = -1e9;
    int mContinuousCount = 0;
    QHash<int, QRect> mOriginalFrames;
    bool mHasOriginalFrames = false;
    QList<QRect> mThumbnailViewFrames;
    int mSpaceIndex = -1;
    bool mIsDragging = false;
    int mOriginalXOffs = 0;
    double mLastAnimDuration = -1;
    bool mLastAnimBlocking = false;
    int mDragNumber = -1;
    // Mouse handling of one click.
    bool mMouseActive = false;
    bool mDragTookPlace = false;
    int mCandidate = -1;
    QPointF mStartPoint;
    kd::ObserverRegistration mRemoveObserver;
    DragRunner mDragRunner;
};
