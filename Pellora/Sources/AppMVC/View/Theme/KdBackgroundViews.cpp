/*
 * Fills whole widgets with one KdUI background mode each, in y-up coordinates, through the shared
 * paintEvent of the base class. The settings band also keeps a child arrow, which is placed again
 * whenever its origin or the band's size changes and at each paint. The shadow view instead works
 * out a plan at every paint from the current state of the views it watches, so nothing has to
 * notify it of the result, only make it repaint.
 */
#include "KdBackgroundViews.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>

#include "KdFlip.h"
#include "KdScroller.h"
#include "KdUI.h"

KdThemedBackgroundView::KdThemedBackgroundView(int mode, QWidget* parent) : QWidget(parent), mMode(mode) {}

void KdThemedBackgroundView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    KdFlip::beginUnflipped(p, height());
    KdUI::drawRectForView(p, QRectF(0, 0, width(), height()), mMode);
}

TopView::TopView(QWidget* parent) : KdThemedBackgroundView(kKdViewModeTop, parent) {}
ListView::ListView(QWidget* parent) : KdThemedBackgroundView(kKdViewModeList, parent) {}
KdBasePreview::KdBasePreview(QWidget* parent) : KdThemedBackgroundView(kKdViewModePreview, parent) {}
KdPreviewToolbarView::KdPreviewToolbarView(QWidget* parent)
    : KdThemedBackgroundView(kKdViewModePreviewToolbar, parent) {}

ArrowView::ArrowView(QWidget* parent) : KdThemedBackgroundView(kKdViewModeArrow, parent) {
    // Whatever frame it is given, it takes the size of the arrow image.
    const QSizeF size = KdUI::viewSizeForDraw(kKdViewModeArrow);
    setGeometry(0, 0, int(size.width()), int(size.height()));
    setAttribute(Qt::WA_TranslucentBackground);
}

BaseSettingView::BaseSettingView(QWidget* parent) : KdThemedBackgroundView(kKdViewModeSettingBand, parent) {
    mArrowView = new ArrowView(this);
    // The origin starts at x 0, so the arrow stays hidden until setArrowOrigin gets an x above 0.
    placeArrow();
}

void BaseSettingView::setArrowOrigin(const QPointF& origin) {
    mArrowOrigin = origin;
    placeArrow();
    update();
}

void BaseSettingView::placeArrow() {
    if (!mArrowView) return;
    if (mArrowOrigin.x() > 0) {
        // Its top edge on the band's top edge (y-up: band height - arrow height).
        const QSize size = mArrowView->size();
        // With x 100, an arrow of 20 by 10 and a band 50 high, this gives x 90 and y 40, so the
        // arrow's top edge is at 50.
        const QRectF yUp(mArrowOrigin.x() - size.width() * 0.5, height() - size.height(), size.width(), size.height());
        mArrowView->setGeometry(KdFlip::toQt(yUp, height()).toRect());
        mArrowView->show();
    } else {
        mArrowView->hide();
    }
}

void BaseSettingView::resizeEvent(QResizeEvent* event) {
    KdThemedBackgroundView::resizeEvent(event);
    placeArrow();
}

void BaseSettingView::paintEvent(QPaintEvent* event) {
    placeArrow();
    KdThemedBackgroundView::paintEvent(event);
}

ShadowView::ShadowView(QWidget* parent, QWidget* relatedObject, QWidget* relatedSubObject)
    : KdThemedBackgroundView(kKdViewModeShadow, parent), mRelatedObject(relatedObject),
      mRelatedSubObject(relatedSubObject) {}

namespace {

// isHidden() reads the view's own state, so a view inside a hidden parent still counts as shown; a
// view without a parent does not.
bool inWindow(const QWidget* view) { return view && view->parentWidget() && !view->isHidden(); }

// Finds the nearest scroll area above the view; the search starts at the parent, so the view
// itself is not considered.
QAbstractScrollArea* enclosingScrollArea(const QWidget* view) {
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
    return nullptr;
}

}  // namespace

ShadowView::Plan ShadowView::drawingPlan() const {
    Plan plan;
    // The pointer also turns null when the watched widget is destroyed; the shadow is then drawn
    // whatever the sub-object does.
    if (!mRelatedObject) {
        plan.drawShadow = true;
        return plan;
    }
    bool hidden = !inWindow(mRelatedObject);
    QScrollBar* scroller = nullptr;
    if (QAbstractScrollArea* area = enclosingScrollArea(mRelatedObject)) {
        scroller = area->verticalScrollBar();
        // A list whose vertical scroll bar is hidden counts as hidden too, so it gets no shadow.
        // isVisibleTo ignores whether the area's own parents are shown.
        if (!hidden && scroller && !scroller->isVisibleTo(area)) hidden = true;
        if (!hidden && scroller && scroller->isVisibleTo(area)) {
            if (auto* themed = dynamic_cast<KdScroller*>(scroller); themed && themed->isFillBackground())
                plan.scrollerFillType = themed->fillType();
        }
    }
    // The sub-object works the other way round: while it is shown, the shadow is left out. A
    // scroller fill chosen above stays in the plan either way.
    if (mRelatedSubObject) plan.drawShadow = !hidden && !inWindow(mRelatedSubObject);
    else plan.drawShadow = !hidden;
    return plan;
}

void ShadowView::paintEvent(QPaintEvent*) {
    const Plan plan = drawingPlan();
    QPainter p(this);
    KdFlip::beginUnflipped(p, height());
    const QRectF bounds(0, 0, width(), height());
    // The fill goes first so that the shadow lies on top of it.
    if (plan.scrollerFillType) KdUI::drawScrollerBackgroundWithFrame(p, bounds, plan.scrollerFillType);
    if (plan.drawShadow) KdUI::drawRectForView(p, bounds, kKdViewModeShadow);
}
