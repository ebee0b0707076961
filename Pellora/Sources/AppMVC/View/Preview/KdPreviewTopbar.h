// KdPreviewTopbar: the band at the top of the preview area carrying the thumbnail strip in a
// clip view of its own, with a centre selector arrow that collapses and expands the strip (a
// click or the space key). Collapsed, the bar stands 96 points higher so that only its lower
// 14 points show. The left and right arrow keys select pages; the arrow buttons tagged
// PreviewTag::StripLeftArrow and StripRightArrow page the strip.
#pragma once

#include <QWidget>

#include <memory>

class KdPreviewClipView;
class KdPreviewThumbnailListView;
class KdViewAnimation;

class KdPreviewTopbar : public QWidget {
public:
    explicit KdPreviewTopbar(QWidget* parent = nullptr);
    ~KdPreviewTopbar() override;

    // The strip; the bar makes one if it was given none.
    KdPreviewThumbnailListView* listView() const { return mThumbnailListView; }
    void setListView(KdPreviewThumbnailListView* listView);
    // Puts the strip into a clip view of the strip's frame, once.
    void addClipView();
    KdPreviewClipView* clipView() const;
    // Wires the arrow buttons (PreviewTag::StripLeftArrow and StripRightArrow, children of the bar) to the strip's paging.
    void connectArrowButtons();

    void setShrinked(bool collapse);
    bool isShrinked() const { return mShrinked; }
    bool isButtonHighlighted() const { return mButtonHighlighted; }

    // The bar's bounds and the selector (clip view) frame, y-up.
    QRectF barFrame() const;
    QRectF selectorFrame() const;
    void drawTopbar(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int hitTestAt(const QPointF& qtPoint) const;

    KdPreviewThumbnailListView* mThumbnailListView = nullptr;
    bool mButtonHighlighted = false;
    bool mShrinked = false;
    bool mTracking = false;
    bool mLastHit = false;
    int mClipLeftMargin = 0;
    int mClipRightMargin = 0;
    int mRightArrowMargin = 0;
    std::unique_ptr<KdViewAnimation> mAnim;
};
