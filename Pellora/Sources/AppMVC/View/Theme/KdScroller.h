// Themed scrollers, scroll view, slider, split view and stepper.
//
// KdScroller draws no track and no arrows: only an optional themed background, the
// right-aligned shadow strip and the themed knob. KdScrollView lets its document run
// underneath the vertical scroller. KdSlider is the vertical slider with tick marks of the
// JPEG settings. KdSplitView's 3-point divider continues the job list's column and its
// selected row's highlight. KdStepper draws the themed up and down buttons.
#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <functional>
#include <QWidget>

#include "Foundation/NotificationCenter.h"
#include "KdUI.h"

#include <QTableView>

// Posted with the enclosing scroll area as object whenever a KdScroller inside one is hidden
// or shown.
inline constexpr const char* kScrollerHideDidChange = "kScrollerHideDidChange";

class KdScroller : public QScrollBar {
public:
    explicit KdScroller(Qt::Orientation orientation, QWidget* parent = nullptr);

    // 1 part 3 pattern, 2 part 4 pattern, 3 the menu centre colour.
    void setFillType(int type) { mFillType = type; update(); }
    int fillType() const { return mFillType; }
    void setIsFillBackground(bool fill) { mIsFillBackground = fill; update(); }
    bool isFillBackground() const { return mIsFillBackground; }
    void setIsDrawShadow(bool draw) { mIsDrawShadow = draw; update(); }
    bool isDrawShadow() const { return mIsDrawShadow; }

    // Hiding or showing the scroller, directly or by the scroll area that shows and hides
    // its scroll bars as the content needs, posts kScrollerHideDidChange.
    void setVisible(bool visible) override;

    // The knob's rectangle in the scroller's own (y-down) coordinates.
    QRectF knobRect() const;
    // Draws the scroller as paintEvent does.
    void drawScroller(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The scroll area the scroller lies in; null outside one.
    QAbstractScrollArea* enclosingScrollArea() const;
    void postHideDidChange();

    bool mIsFillBackground = false;
    bool mIsDrawShadow = true;
    int mFillType = 0;
    bool mInSetVisible = false;
    // Hidden because the scroll area hid the box it keeps the scroller in.
    bool mHiddenByArea = false;
};

class KdScroller_V : public KdScroller {
public:
    explicit KdScroller_V(QWidget* parent = nullptr) : KdScroller(Qt::Vertical, parent) {}
};

class KdScroller_H : public KdScroller {
public:
    explicit KdScroller_H(QWidget* parent = nullptr) : KdScroller(Qt::Horizontal, parent) {}
};

// The content area is the standard scroller width plus 3 points wider than a plain scroll
// area gives it, so the document runs underneath the (transparent) vertical scroller.
class KdScrollView : public QScrollArea {
public:
    explicit KdScrollView(QWidget* parent = nullptr);
    static int extraContentWidth();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void widenContent();
};

// Vertical slider with tick marks; its width is the knob image's width + 8.
class KdSlider : public QSlider {
public:
    explicit KdSlider(QWidget* parent = nullptr);
    // The sizing done when the slider is loaded: keeps origin and height.
    void awakeFromNib();
    void setNumberOfTickMarks(int count) { mTickMarks = count; update(); }
    int numberOfTickMarks() const { return mTickMarks; }
    // Flags and parameters of the current state, as the drawing passes them to KdUI.
    KdDrawFlags drawFlags() const;
    QList<QRectF> drawParameters() const;
    QRectF rectOfTickMarkAtIndex(int index) const;
    QRectF knobRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int mTickMarks = 0;
};

// A splitter whose 3-point divider continues the job list column, its selected row's
// highlight and the shadow strip. Redraws on "kTBViewUpdateNotification".
class KdSplitView : public QSplitter {
public:
    explicit KdSplitView(QWidget* parent = nullptr);
    ~KdSplitView() override;
    void setTableView(QTableView* table) { mTableView = table; update(); }
    QTableView* tableView() const { return mTableView; }
    static constexpr int kDividerThickness = 3;

    // The divider's pieces for divider rectangle `divider` (split view coordinates, y-down).
    struct DividerPlan {
        QRectF background;
        QRectF highlight;  // empty without a table
        KdDrawFlags highlightFlags = 0;
        bool hasTable = false;
    };
    DividerPlan dividerPlan(const QRectF& divider) const;
    // Draws the divider into a painter in split view coordinates.
    void drawDividerInRect(QPainter& painter, const QRectF& divider) const;

protected:
    QSplitterHandle* createHandle() override;

private:
    QPointer<QTableView> mTableView;
    kd::ObserverRegistration mObserver;
};

// Up and down buttons; pressing the upper half steps up. Remembers the direction of the last
// press or step for drawing.
class KdStepper : public QWidget {
public:
    explicit KdStepper(QWidget* parent = nullptr);
    void awakeFromNib();

    void setRange(double minimum, double maximum);
    void setIncrement(double increment) { mIncrement = increment; }
    void setValue(double value);
    double value() const { return mValue; }
    void setValueWraps(bool wraps) { mWraps = wraps; }
    // A held press keeps stepping: first after kAutorepeatDelayMs, then every
    // kAutorepeatIntervalMs, until the button goes up.
    static constexpr int kAutorepeatDelayMs = 500;
    static constexpr int kAutorepeatIntervalMs = 100;
    void setAutorepeat(bool autorepeat) { mAutorepeat = autorepeat; }
    bool autorepeat() const { return mAutorepeat; }
    // Called with the new value after every step.
    void setOnValueChanged(std::function<void(double)> callback) { mOnValueChanged = std::move(callback); }

    bool stepperDirection() const { return mStepperDirection; }
    bool isTracking() const { return mIsTracking; }
    bool isHighlighted() const { return mHighlighted; }
    // One step, as the keyboard or a held press makes it.
    void stepInUpDirection(bool up);

    KdDrawFlags drawFlags() const;
    int highlightedType() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double mValue = 0, mMinimum = 0, mMaximum = 59, mIncrement = 1;
    bool mWraps = false;
    bool mAutorepeat = true;
    QTimer* mRepeat = nullptr;
    bool mStepperDirection = false;
    bool mIsTracking = false;
    bool mHighlighted = false;
    std::function<void(double)> mOnValueChanged;
};
