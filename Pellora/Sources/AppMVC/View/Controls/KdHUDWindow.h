// HUD windows: borderless, transparent panels whose content view draws the nine-slice HUD
// background with the window's title, and lets the user drag the window by its body.
//
// HUD geometry: the drawn body lies inside the window with margins of 28 points on the left,
// 29 on the right, 33 at the bottom and 24 at the top (width - 57 by height - 57); the title
// band is 56 points high from the body's top edge. The margins hold the image's shadow.
#pragma once

#include <QAbstractScrollArea>  // KdWindow.h needs it whole
#include <QDialog>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "KdTextStyle.h"
#include "KdWindow.h"

struct KdHUDGeometry {
    static constexpr int kLeft = 28, kRight = 29, kBottom = 33, kTop = 24;
    static constexpr int kTitleBand = 56;
    static constexpr int kMinimumSide = 60;

    // The body of a content view of that size, in Qt coordinates.
    static QRect bodyRect(const QSize& view) {
        return QRect(kLeft, kTop, view.width() - (kLeft + kRight), view.height() - (kTop + kBottom));
    }
    // Where a dragged window may go, in Qt screen coordinates: its top no higher than 24
    // points above the visible area's top (only the transparent margin may leave it).
    static int highestTop(const QRect& visible) { return visible.top() - kTop; }
    // After a drag: the lowest top that keeps the title band above the visible area's bottom.
    static int lowestTop(const QRect& visible) { return visible.top() + visible.height() - (kTop + kTitleBand); }
};

class KdHUDWindowContentView : public QWidget {
public:
    explicit KdHUDWindowContentView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool mDragging = false;
    QPointF mPressGlobal;
    QPoint mStartWindowPos;
};

class KdHUDWindow : public KdWindow {
public:
    explicit KdHUDWindow(QWidget* parent = nullptr);

    bool canBecomeKeyWindow() const override { return true; }

    // The window's own content view (fills the window) and the panel's content inside it.
    KdHUDWindowContentView* contentView() const { return mContentView; }
    void setHUDContentView(QWidget* view);
    QWidget* hudContentView() const { return mHUDContentView; }

    // Title attributes: bold 24-point system font, static-text colour, centred, theme shadow.
    KdTextAttributes dictForAttributedString() const;
    // Width of the title drawn with those attributes; 0 without a title.
    qreal titleRectWidth() const;
    // Sizes the panel's content (each side at least 60) at (28, 33) of the HUD body, when it
    // lies directly in the content view; otherwise does nothing.
    void setHUDContentViewSize(const QSize& size);
    QSize hudContentViewSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KdHUDWindowContentView* mContentView = nullptr;
    QPointer<QWidget> mHUDContentView;
};

// The themed alert's panel: the same borderless HUD, with an empty title. A dialog, so the
// alert that lives in it (KdAlert) runs it modally; the content view fills the window and
// holds what the alert places in it, and the body drags the window.
class KdAlertWindow : public QDialog {
public:
    explicit KdAlertWindow(const QRect& contentRect, QWidget* parent = nullptr);
    KdHUDWindowContentView* contentView() const { return mContentView; }
    // Borderless, yet it takes the key focus.
    bool canBecomeKeyWindow() const { return true; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KdHUDWindowContentView* mContentView = nullptr;
};
