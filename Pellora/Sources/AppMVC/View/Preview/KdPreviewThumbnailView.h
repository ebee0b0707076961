// KdPreviewThumbnailView: one page of the thumbnail strip: its picture in a 50-point box, its
// number as title, the selection look and, while pages may be removed, a delete cross. The
// view is drawn y-up (unflipped); the rectangles below are in those coordinates.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

class KdPreviewThumbnailView : public QWidget {
public:
    explicit KdPreviewThumbnailView(const QRect& frame, QWidget* parent = nullptr);

    int thumbnailNumber() const { return mThumbnailNumber; }
    void setThumbnailNumber(int number) { mThumbnailNumber = number; }
    int state() const { return mState; }
    void setState(int state);
    const QImage& image() const { return mImage; }
    void setImage(const QImage& image) { mImage = image; update(); }
    const QString& title() const { return mTitle; }
    void setTitle(const QString& title) { mTitle = title; update(); }
    bool isValidRemove() const { return mIsValidRemove; }
    void setIsValidRemove(bool valid) { mIsValidRemove = valid; update(); }
    bool isButtonHighlighted() const { return mButtonHighlighted; }

    QRectF imageDrawRect() const { return mImageDrawRect; }
    // The delete cross, y-up.
    static QRectF deleteButtonRect() { return QRectF(8, 6, 14, 14); }
    // Where the picture goes (y-up): the box's origin, centred in the box on a short side.
    QRectF pictureRect() const;
    void drawThumbnail(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool isInDeleteButton(const QPointF& qtPoint) const;

    int mThumbnailNumber = 0;
    int mState = 0;
    bool mButtonHighlighted = false;
    bool mTracking = false;
    QImage mImage;
    QString mTitle;
    bool mIsValidRemove = false;
    QRectF mImageDrawRect;
};
