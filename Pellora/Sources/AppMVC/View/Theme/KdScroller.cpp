/*
 * Paints themed controls over standard Qt widgets: geometry comes from Qt and its style, and the
 * drawing goes to KdUI. Painters are turned y-up with KdFlip for backgrounds, shadows and the
 * stepper, while knobs and the selected row's highlight are drawn in Qt's own y-down coordinates,
 * so each flip has to be undone before the next part is drawn. A scroller reports its visibility
 * through the notification center with its scroll area as the object. The split view's handles
 * paint nothing themselves but call back into the split view. In the stepper, mouse, timer and
 * keyboard all go through one step method, and the direction it records also selects the
 * highlighted button.
 */
#include "KdScroller.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QThread>
#include <cmath>

#include "KdFlip.h"

// ---- Scrollers -----------------------------------------------------------------------------------

KdScroller::KdScroller(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

// Climbs through all ancestors because the direct parent is normally the scroll area's own box
// around the bar, not the area itself. The nearest area wins.
QAbstractScrollArea* KdScroller::enclosingScrollArea() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
    return nullptr;
}

// Outside a scroll area nothing is posted, since there would be no object to identify the sender
// by.
void KdScroller::postHideDidChange() {
    if (QAbstractScrollArea* area = enclosingScrollArea())
        kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kScrollerHideDidChange), area);
}

void KdScroller::setVisible(bool visible) {
    // Show and hide events arrive while QScrollBar::setVisible() is still running. The flag keeps
    // both handlers quiet meanwhile, so a direct call posts one notification, not two.
    mInSetVisible = true;
    QScrollBar::setVisible(visible);
    mInSetVisible = false;
    postHideDidChange();
}

// A scroll area shows and hides the box that holds its scroller rather than the scroller
// itself; the scroller learns of it by the show and hide events it then receives.
void KdScroller::hideEvent(QHideEvent* event) {
    QScrollBar::hideEvent(event);
    QAbstractScrollArea* area = enclosingScrollArea();
    QWidget* box = parentWidget();
    // isHidden() is true only for a box that was hidden itself. When the whole window or another
    // ancestor goes away the box is not marked hidden, so nothing is posted and the area's layout
    // is not taken to have changed.
    if (mInSetVisible || !area || !box || box == area || !box->isHidden()) return;
    mHiddenByArea = true;
    postHideDidChange();
}

void KdScroller::showEvent(QShowEvent* event) {
    QScrollBar::showEvent(event);
    // Only a show that follows a hide by the area counts; the first appearance of the window must
    // not be reported as a change.
    if (mInSetVisible || !mHiddenByArea) return;
    mHiddenByArea = false;
    postHideDidChange();
}

// Asking the style keeps the painted knob in step with the slider rectangle Qt uses for the
// current value, range and page step.
QRectF KdScroller::knobRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

// Paints from back to front: background, shadow, knob. Each y-up part is wrapped in save and
// restore, because a leftover flip would put the knob at the wrong end of the track.
void KdScroller::drawScroller(QPainter& painter) {
    const QRectF bounds(0, 0, width(), height());
    if (mIsFillBackground) {
        painter.save();
        KdFlip::beginUnflipped(painter, height());
        KdUI::drawScrollerBackgroundWithFrame(painter, bounds, mFillType);
        painter.restore();
    }
    if (mIsDrawShadow) {
        painter.save();
        KdFlip::beginUnflipped(painter, height());
        KdUI::drawRectForView(painter, bounds, kKdViewModeShadow);
        painter.restore();
    }
    // Scrollers are flipped views: the knob is drawn in Qt's own coordinates.
    KdUI::drawScrollerWithFrame(painter, knobRect(), orientation() == Qt::Horizontal, 0);
}

void KdScroller::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawScroller(p);
}

// ---- Scroll view -------------------------------------------------------------------------------

KdScrollView::KdScrollView(QWidget* parent) : QScrollArea(parent) {
    // The scroll area takes ownership of both bars and drops its default ones. They are installed
    // before widenContent(), which raises the box of the vertical bar in place at that moment.
    setVerticalScrollBar(new KdScroller_V(this));
    setHorizontalScrollBar(new KdScroller_H(this));
    widenContent();
}

// With a style whose scroll bars are 16 wide this gives 19.
int KdScrollView::extraContentWidth() {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 3;
}

void KdScrollView::widenContent() {
    // A negative right margin lets the content area reach under the vertical scroller and
    // beyond, as wide as the scroll area lays it out plus the extra width.
    setViewportMargins(0, 0, -extraContentWidth(), 0);
    // The widened viewport now overlaps the vertical bar, so the box holding the bar is raised to
    // stay visible and clickable above the content.
    if (QWidget* bar = verticalScrollBar()) {
        if (bar->parentWidget()) bar->parentWidget()->raise();
    }
}

void KdScrollView::resizeEvent(QResizeEvent* event) {
    // The base class lays out first; the margin is then computed again, which also picks up a
    // changed scroll bar width, and the bar is raised again.
    QScrollArea::resizeEvent(event);
    widenContent();
}

// ---- Slider --------------------------------------------------------------------------------------

KdSlider::KdSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {}

void KdSlider::awakeFromNib() {
    const QRect g = geometry();
    setGeometry(g.x(), g.y(), int(KdUI::sliderKnobImageSize().width() + 8), g.height());
}

KdDrawFlags KdSlider::drawFlags() const {
    KdDrawFlags flags = kKdDrawFlipped;
    if (!isEnabled()) flags |= kKdDrawDisabled;
    if (isSliderDown()) flags |= kKdDrawSelected;
    // Focus shows only in the active window, so a slider that keeps the focus in a background
    // window is drawn without it.
    if (isEnabled() && hasFocus() && window() && window()->isActiveWindow()) flags |= kKdDrawFocus;
    return flags;
}

QRectF KdSlider::knobRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

// Gives an empty rectangle for an index outside the tick marks. Example: range 0 to 100, five
// marks, height 112, knob height 12. Index 1 stands for value 25, the travel is 100, and with the
// larger values at the top the position is 75. The mark is then 2 high at y = 80, centred on 81,
// where the knob's centre lies at that value.
QRectF KdSlider::rectOfTickMarkAtIndex(int index) const {
    if (mTickMarks <= 0 || index < 0 || index >= mTickMarks) return {};
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRectF knob = knobRect();
    const int span = height() - int(knob.height());
    // Tick marks spread evenly over the knob's travel; a single one sits in the middle.
    const int value = mTickMarks == 1 ? (minimum() + maximum()) / 2
                                      : minimum() + int(std::lround(double(index) * (maximum() - minimum()) / (mTickMarks - 1)));
    const int pos = QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, !invertedAppearance());
    return QRectF(0, pos + knob.height() * 0.5 - 1, width(), 2);
}

// The knob comes last, after the tick marks from index 0 up, so five marks give six rectangles and
// a slider without marks still gives one. The order is part of what KdUI receives.
QList<QRectF> KdSlider::drawParameters() const {
    QList<QRectF> param;
    for (int i = 0; i < mTickMarks; ++i) param.append(rectOfTickMarkAtIndex(i));
    param.append(knobRect());
    return param;
}

void KdSlider::paintEvent(QPaintEvent* event) {
    // The theme's parts are a vertical track; a horizontal slider (the JPEG quality) is drawn
    // by the style, track and tick marks included, instead of a knob on nothing.
    if (orientation() == Qt::Horizontal) {
        QSlider::paintEvent(event);
        return;
    }
    QPainter p(this);
    KdUI::drawSliderWithFrame(p, QRectF(0, 0, width(), height()), drawParameters(), drawFlags());
}

// ---- Split view --------------------------------------------------------------------------------

namespace {

// Passes its painting on to the split view, which knows the table and its selection. The split
// view is the handle's parent, so the plain pointer stays valid as long as the handle lives.
class KdSplitHandle : public QSplitterHandle {
public:
    KdSplitHandle(Qt::Orientation o, KdSplitView* parent) : QSplitterHandle(o, parent), mSplit(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Paint in the split view's coordinates, so the column tiles line up with the list.
        p.translate(-geometry().topLeft());
        mSplit->drawDividerInRect(p, QRectF(geometry()));
    }

private:
    KdSplitView* mSplit;
};

}  // namespace

KdSplitView::KdSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setHandleWidth(kDividerThickness);
    auto& center = kd::NotificationCenter::defaultCenter();
    // The callback captures this, so the registration is held as a member and not left to outlive
    // the view. The handles do the divider's painting and are therefore updated too.
    mObserver = kd::ObserverRegistration(
        center, center.addObserver(this, QStringLiteral("kTBViewUpdateNotification"), [this](kd::Notification&) {
            update();
            for (int i = 0; i < count(); ++i)
                if (QSplitterHandle* h = handle(i)) h->update();
        }));
}

KdSplitView::~KdSplitView() = default;

QSplitterHandle* KdSplitView::createHandle() { return new KdSplitHandle(orientation(), this); }

KdSplitView::DividerPlan KdSplitView::dividerPlan(const QRectF& D) const {
    DividerPlan plan;
    // The background starts at x = 0 instead of at the divider, so its pattern is laid out from
    // the same origin as the column's. A divider at x = 200, 3 wide, gives a rectangle 203 wide,
    // of which the handle's own clip shows the last 3.
    plan.background = QRectF(0, D.y(), D.x() + D.width(), D.height());
    if (!mTableView) return plan;
    plan.hasTable = true;
    QRectF row;
    const QModelIndexList selected =
        mTableView->selectionModel() ? mTableView->selectionModel()->selectedRows() : QModelIndexList();
    // Only the first selected row is continued into the divider. mapTo() needs the table to lie
    // somewhere inside this split view.
    if (!selected.isEmpty()) {
        const int r = selected.first().row();
        const QWidget* viewport = mTableView->viewport();
        const QPoint topLeft = viewport->mapTo(this, QPoint(0, mTableView->rowViewportPosition(r)));
        row = QRectF(topLeft.x(), topLeft.y(), viewport->width(), mTableView->rowHeight(r));
    }
    // Starts where the viewport's width ends, which meets the row when the column begins at x = 0.
    // A row at y = 40, 200 wide and 24 high, gives (200, 41, 3, 24). Without a selection the
    // height is 0.
    plan.highlight = QRectF(row.width(), row.y() + 1, kDividerThickness, row.height());
    plan.highlightFlags = kKdDrawSelected;
    // This is the focus widget remembered by the window, so the focus look does not depend on the
    // window being active.
    if (window() && window()->focusWidget() == mTableView) plan.highlightFlags = kKdDrawSelected | kKdDrawFocus;
    return plan;
}

// The highlight goes over the background and the shadow over both. The inner save and restore
// removes the first flip before the highlight is drawn; the outer pair removes the second.
void KdSplitView::drawDividerInRect(QPainter& painter, const QRectF& divider) const {
    const DividerPlan plan = dividerPlan(divider);
    const qreal h = height();
    painter.save();
    painter.save();
    KdFlip::beginUnflipped(painter, h);
    KdUI::drawRectForView(painter, KdFlip::fromQt(plan.background, h), kKdViewModeList);
    painter.restore();
    // The table and the split view are flipped: the row highlight draws in Qt's coordinates.
    if (plan.hasTable) KdUI::drawTableCellWithFrame(painter, plan.highlight, plan.highlightFlags);
    KdFlip::beginUnflipped(painter, h);
    KdUI::drawRectForView(painter, KdFlip::fromQt(plan.background, h), kKdViewModeShadow);
    painter.restore();
}

// ---- Stepper -----------------------------------------------------------------------------------

KdStepper::KdStepper(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void KdStepper::awakeFromNib() {
    const QSizeF size = KdUI::stepperBtnSizeForBounds();
    setGeometry(x(), y(), int(size.width()), int(size.height()));
    mStepperDirection = false;
    mIsTracking = false;
}

// The minimum must not exceed the maximum, as std::clamp requires. The present value is pulled
// into the new range without calling the callback: 50 becomes 23 when the range changes to 0 to
// 23.
void KdStepper::setRange(double minimum, double maximum) {
    mMinimum = minimum;
    mMaximum = maximum;
    setValue(mValue);
}

void KdStepper::setValue(double value) {
    mValue = std::clamp(value, mMinimum, mMaximum);
    update();
}

// Passing an end never carries the remainder over. With range 0 to 59, increment 10 and value 55,
// a step up gives 0 when wrapping and 59 otherwise. The callback runs after the value is stored,
// even if the step left it unchanged at an end.
void KdStepper::stepInUpDirection(bool up) {
    mStepperDirection = up;
    double next = mValue + (up ? mIncrement : -mIncrement);
    if (next > mMaximum) next = mWraps ? mMinimum : mMaximum;
    if (next < mMinimum) next = mWraps ? mMaximum : mMinimum;
    mValue = next;
    update();
    if (mOnValueChanged) mOnValueChanged(mValue);
    // Keyboard steps repeat no faster than this.
    if (!mIsTracking) QThread::usleep(30000);
}

KdDrawFlags KdStepper::drawFlags() const {
    KdDrawFlags flags = kKdDrawFlipped;
    if (!isEnabled()) flags |= kKdDrawDisabled;
    if (mHighlighted) flags |= kKdDrawSelected;
    if (isEnabled() && hasFocus() && window() && window()->isActiveWindow()) flags |= kKdDrawFocus;
    return flags;
}

// 0 selects the up button, 1 the down button and -1 neither.
int KdStepper::highlightedType() const {
    if (!isEnabled() || !mHighlighted) return -1;
    return mStepperDirection ? 0 : 1;
}

void KdStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The stepper's images stack the up button above the down one in y-up terms.
    KdFlip::beginUnflipped(p, height());
    // The painter is already y-up here, so the flipped flag is taken out; leaving it in would
    // announce a flip that has been made.
    KdUI::drawStepperWithFrame(p, QRectF(0, 0, width(), height()), highlightedType(), drawFlags() & ~kKdDrawFlipped);
}

void KdStepper::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return QWidget::mousePressEvent(event);
    // Upper half (Qt's smaller y) steps up.
    mStepperDirection = event->position().y() < height() * 0.5;
    // Set before the first step, because a step outside tracking pauses the thread for the
    // keyboard's sake.
    mIsTracking = true;
    mHighlighted = true;
    stepInUpDirection(mStepperDirection);
    if (mAutorepeat) {
        // Created on the first press that needs it and then reused, so the timeout is connected
        // once and steps are not doubled.
        if (!mRepeat) {
            mRepeat = new QTimer(this);
            connect(mRepeat, &QTimer::timeout, this, [this] {
                // Also ends the repeat when the stepper is disabled while the button is still
                // down.
                if (!mIsTracking || !isEnabled()) {
                    mRepeat->stop();
                    return;
                }
                // The first timeout comes after the long delay, and from then on the short
                // interval applies: a press held for a second steps at about 0, 500, 600 and so on
                // up to 1000 ms, seven times.
                mRepeat->setInterval(kAutorepeatIntervalMs);
                stepInUpDirection(mStepperDirection);
            });
        }
        mRepeat->start(kAutorepeatDelayMs);
    }
    update();
}

void KdStepper::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // The timer is null until a press with autorepeat has happened.
    if (mRepeat) mRepeat->stop();
    mIsTracking = false;
    mHighlighted = false;
    update();
}

void KdStepper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) stepInUpDirection(true);
    else if (event->key() == Qt::Key_Down) stepInUpDirection(false);
    else QWidget::keyPressEvent(event);
}
