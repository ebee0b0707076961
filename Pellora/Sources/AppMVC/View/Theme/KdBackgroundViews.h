// The themed background views of the main window: each paints its whole area with one
// background mode of KdUI (see KdViewMode). These views stand for unflipped views: their
// drawing runs in y-up coordinates.
#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

class KdThemedBackgroundView : public QWidget {
public:
    KdThemedBackgroundView(int mode, QWidget* parent);
    int backgroundMode() const { return mMode; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int mMode;
};

// Main window's top area ("background").
class TopView : public KdThemedBackgroundView {
public:
    explicit TopView(QWidget* parent = nullptr);
};

// Job list column ("background_left_column").
class ListView : public KdThemedBackgroundView {
public:
    explicit ListView(QWidget* parent = nullptr);
};

// Preview area ("background_scan").
class KdBasePreview : public KdThemedBackgroundView {
public:
    explicit KdBasePreview(QWidget* parent = nullptr);
};

// Preview toolbar (left, middle, right pieces).
class KdPreviewToolbarView : public KdThemedBackgroundView {
public:
    explicit KdPreviewToolbarView(QWidget* parent = nullptr);
};

// The settings band's pointer arrow; always the size of its image.
class ArrowView : public KdThemedBackgroundView {
public:
    explicit ArrowView(QWidget* parent = nullptr);
};

// The settings band, with the arrow that points at the selected setting.
class BaseSettingView : public KdThemedBackgroundView {
public:
    explicit BaseSettingView(QWidget* parent = nullptr);
    // Only x is used: the arrow's centre; 0 or less hides the arrow.
    void setArrowOrigin(const QPointF& origin);
    QPointF arrowOrigin() const { return mArrowOrigin; }
    ArrowView* arrowView() const { return mArrowView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeArrow();

    ArrowView* mArrowView = nullptr;
    QPointF mArrowOrigin{0, 0};
};

// The shadow strip beside a list, or the window's corner grip. With watched views, it draws
// only while they are shown (see paintEvent). A watched view counts as in its window while it
// has a parent widget and is not hidden.
class ShadowView : public KdThemedBackgroundView {
public:
    explicit ShadowView(QWidget* parent = nullptr, QWidget* relatedObject = nullptr,
                        QWidget* relatedSubObject = nullptr);
    // What the drawing decides, for the current state of the watched views.
    struct Plan {
        int scrollerFillType = 0;  // fill with the scroller background first (0: no)
        bool drawShadow = false;
    };
    Plan drawingPlan() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> mRelatedObject;
    QPointer<QWidget> mRelatedSubObject;
};
