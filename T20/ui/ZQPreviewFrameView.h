// The document view of the settings window's preview scroll area: a white sheet with a
// shadow, the prescan image scaled into it (or an information message without one), and on
// top a dashed crop rectangle with eight handles that the user drags to choose the scan area.
//
// It zooms by resizing itself inside the scroll area (zoom 1 fits the page into the visible
// part), lets the user pan a zoomed image with the hand, and reports each change of the
// crop rectangle in base units by notification:
//  - "PreviewFrameCropChanging" while the user drags,
//  - "PreviewFrameCropChanged" when a drag ends and whenever setCropRect() is called; it is
//    posted before the new rectangle is kept, so cropRect() still answers the old one.
// The notification's object is a QVariant* holding the rectangle as a QRectF in base units.
//
// Base units are the caller's: the prescan image's pixels at the prescan resolution, or the
// scan area in 1/1200 inch with base resolution 1200. Coordinates are top-down throughout.
// Main thread only.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>

#include "ui/ZQPreviewGeometry.h"

class QScrollArea;
class QTimer;

inline constexpr const char* kPreviewFrameCropChangingNotification = "PreviewFrameCropChanging";
inline constexpr const char* kPreviewFrameCropChangedNotification = "PreviewFrameCropChanged";

class ComKestoElectronicsT20ZQPreviewFrameView : public QWidget {
public:
    // Cursor indices (the bundle's cursor images, with Qt's shapes when an image is missing).
    enum CursorIndex {
        kCursorTopLeft = 0,
        kCursorTopRight,
        kCursorBottomRight,
        kCursorBottomLeft,
        kCursorTop,
        kCursorRight,
        kCursorBottom,
        kCursorLeft,
        kCursorMove,
        kCursorOpenHand,
        kCursorClosedHand,
        kCursorCount,
        kCursorArrow = -1,
    };
    static constexpr int kIdleIntervalMs = 200;

    explicit ComKestoElectronicsT20ZQPreviewFrameView(QWidget* parent = nullptr);
    ~ComKestoElectronicsT20ZQPreviewFrameView() override;

    void setMouseTrackerEnabled(bool enabled);
    bool isMouseTrackerEnabled() const { return mEnableMouseTrack; }
    // Shown when there is no image; redraws only then.
    void setInformationMessage(const QString& message);
    QString informationMessage() const { return mInfoMessage; }
    void setBaseSize(const QSizeF& size);
    QSizeF baseSize() const { return mBaseSize; }
    void setBaseResolution(float resolution) { mBaseResolution = resolution; }
    float baseResolution() const { return mBaseResolution; }
    void setPreviewResolution(float resolution) { mImageResolution = resolution; }
    float previewResolution() const { return mImageResolution; }
    void setMinCropSize(const QSizeF& size) { mMinCropSize = size; }
    QSizeF minCropSize() const { return mMinCropSize; }

    float zoomRatio() const { return mZoomRatio; }
    // Resizes the view inside its scroll area for the ratio and lays the page out anew.
    void setZoomRatio(float ratio);

    // A null image removes it.
    void setPreviewImage(const QImage& image);
    const QImage& previewImage() const { return mImage; }
    bool hasPreviewImage() const { return !mImage.isNull(); }

    bool dragImageMode() const { return mDragImageMode; }
    void setDragImageMode(bool on);

    QRectF cropRect() const { return mCropRect; }
    // Keeps the rectangle (base units, limited to the page), posts PreviewFrameCropChanged.
    void setCropRect(const QRectF& rect);

    QRectF imageFrame() const { return mImageFrame; }
    QRectF cropBounds() const { return mCropBounds; }
    int mouseRegion() const { return mMouseRegion; }
    int linePhase() const { return mLinePhase; }
    bool isTracking() const { return mMouseTracking; }
    // The cursor index last chosen for the scroll area (kCursorArrow for the arrow).
    int documentCursorIndex() const { return mCursorIndex; }

    void calcImageFrame();
    // The region under the mouse pointer (0 to 8), -1 for none.
    int testMouseRegion() const;
    // One turn of the 0.2 s idle timer: cursor by region and the marching dashes.
    void mouseIdle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QScrollArea* scrollArea() const;
    QWidget* clipView() const;
    void watchClipView();
    void setDocumentCursor(int index);
    void drawCrop(class QPainter& painter);
    void drawMessage(class QPainter& painter);
    void trackCrop(const QPointF& point);
    void trackPan(const QPointF& scrollPoint);
    void postCrop(const char* name, const QRectF& rect);
    QPointF scrollPoint(const QPointF& viewPoint) const;

    float mZoomRatio = 1.0f;
    float mImageResolution = 0.0f;
    float mBaseResolution = 0.0f;
    bool mEnableMouseTrack = false;
    bool mMouseTracking = false;
    bool mDragImageMode = false;
    bool mPanning = false;
    QSizeF mBaseSize{0, 0};
    QSizeF mMinCropSize{0, 0};
    int mMouseRegion = -1;
    int mLinePhase = 0;
    QImage mImage;
    QString mInfoMessage;
    QRectF mImageFrame;
    QRectF mCropRect;
    QRectF mCropBounds;
    QTimer* mTimer = nullptr;
    std::array<QCursor, kCursorCount> mCursors;
    int mCursorIndex = kCursorArrow;
    QPointer<QWidget> mWatchedClip;

    // The drag in progress.
    QRectF mPressBounds;
    QRectF mDragRect;
    QRectF mLastBounds;
    QPointF mPressPoint;
    QPointF mPanPrevious;
};
