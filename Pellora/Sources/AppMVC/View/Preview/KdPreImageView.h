// KdPreImageView: the large picture of the selected page, the document of the preview's scroll
// area. It holds the picture and the numbers the preview controller computes for it (scale
// index, fit size, source fit size, rotation) and draws the picture at the fit size times the
// zoom factor, centred where the view is larger. A zoomed picture is panned by dragging it.
// The view is flipped (Qt's own coordinates); the bounds rotation turns the drawing about the
// view's centre, clockwise on screen.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include "Foundation/NotificationCenter.h"

class QAbstractScrollArea;

class KdPreImageView : public QWidget {
public:
    explicit KdPreImageView(QWidget* parent = nullptr);
    ~KdPreImageView() override;

    void setPreviewImage(const QImage& image);
    const QImage& image() const { return mImage; }
    void setIsUseHighQualityInDraw(bool on) { mIsUseHighQualityInDraw = on; }
    bool isUseHighQualityInDraw() const { return mIsUseHighQualityInDraw; }
    void setScale(int scale) { mScale = scale; }
    int getScale() const { return mScale; }
    void setFitSize(QSizeF size) { mFitSize = size; }
    QSizeF getFitSize() const { return mFitSize; }
    void setSrcFitImageSize(QSizeF size) { mSrcFitImageSize = size; }
    QSizeF getSrcFitImageSize() const { return mSrcFitImageSize; }
    // 0, 90, 180 or 270 degrees.
    void setBoundsRotation(double degrees);
    double boundsRotation() const { return mBoundsRotation; }
    QPointF lastPoint() const { return mLastPoint; }

    // The enclosing scroll area has a vertical or horizontal scroll bar that is not hidden.
    bool isShowScroller() const;
    QAbstractScrollArea* enclosingScrollView() const;
    // The bounds the drawing uses (turned with the rotation) and the rectangle the picture
    // goes into.
    QRectF rotatedBounds() const;
    QRectF drawTargetRect() const;
    // Draws the view as paintEvent does.
    void drawPicture(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollerHideDidChange(void* object);
    QWidget* clipView() const { return parentWidget(); }
    void setDocumentCursor(Qt::CursorShape shape, bool set);

    QImage mImage;
    bool mIsUseHighQualityInDraw = true;
    int mScale = 0;
    QSizeF mFitSize{0, 0};
    QSizeF mSrcFitImageSize{0, 0};
    double mBoundsRotation = 0.0;
    QPointF mLastPoint;
    kd::ObserverRegistration mScrollerObserver;
};
