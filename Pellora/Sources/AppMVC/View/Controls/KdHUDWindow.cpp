#include "KdHUDWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "KdFlip.h"
#include "KdUI.h"

namespace {

constexpr qreal kBodyCornerRadius = 10;

void makeHUD(QWidget* window) {
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->setWindowFlag(Qt::NoDropShadowWindowHint, true);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAutoFillBackground(false);
    window->setMinimumSize(KdHUDGeometry::kMinimumSide, KdHUDGeometry::kMinimumSide);
}

// The window's shape: its drawn body with rounded corners. Without a compositor the transparent
// shadow margins would show as a black frame round the panel; the shape leaves them out, so the
// panel reads the same on every desktop.
void shapeToBody(QWidget* window) {
    const QRect body = KdHUDGeometry::bodyRect(window->size());
    if (body.isEmpty()) {
        window->clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(body), kBodyCornerRadius, kBodyCornerRadius);
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

}  // namespace

// ---- Content view ------------------------------------------------------------------------------

KdHUDWindowContentView::KdHUDWindowContentView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void KdHUDWindowContentView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    KdFlip::beginUnflipped(p, height());
    QWidget* w = window();
    const auto* hud = dynamic_cast<const KdHUDWindow*>(w);
    KdTextAttributes attrs;
    if (hud) attrs = hud->dictForAttributedString();
    KdUI::drawHUDContentView(p, QRectF(0, 0, width(), height()), w ? w->windowTitle() : QString(),
                             hud ? &attrs : nullptr);
}

void KdHUDWindowContentView::mousePressEvent(QMouseEvent* event) {
    // Presses on the transparent margin do nothing.
    if (event->button() != Qt::LeftButton || !KdHUDGeometry::bodyRect(size()).contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    mDragging = true;
    mPressGlobal = event->globalPosition();
    mStartWindowPos = window()->pos();
}

void KdHUDWindowContentView::mouseMoveEvent(QMouseEvent* event) {
    if (!mDragging) return;
    QWidget* w = window();
    const QPointF delta = event->globalPosition() - mPressGlobal;
    QPoint next(mStartWindowPos.x() + int(delta.x()), mStartWindowPos.y() + int(delta.y()));
    if (QScreen* screen = w->screen()) next.setY(std::max(next.y(), KdHUDGeometry::highestTop(screen->availableGeometry())));
    w->move(next);
}

void KdHUDWindowContentView::mouseReleaseEvent(QMouseEvent* event) {
    if (!mDragging) return;
    mouseMoveEvent(event);
    mDragging = false;
    QWidget* w = window();
    if (QScreen* screen = w->screen()) {
        // Keep the title band above the bottom of the visible area.
        const int lowest = KdHUDGeometry::lowestTop(screen->availableGeometry());
        if (w->y() > lowest) w->move(w->x(), lowest);
    }
}

// ---- HUD window --------------------------------------------------------------------------------

// A dialog for the window manager: it names its parent window (set here or when attached), so
// it stays over that window and never falls behind it.
KdHUDWindow::KdHUDWindow(QWidget* parent) : KdWindow(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    makeHUD(this);
    mContentView = new KdHUDWindowContentView(this);
    mContentView->setGeometry(rect());
}

void KdHUDWindow::resizeEvent(QResizeEvent* event) {
    KdWindow::resizeEvent(event);
    if (mContentView) mContentView->setGeometry(rect());
    shapeToBody(this);
}

void KdHUDWindow::setHUDContentView(QWidget* view) {
    mHUDContentView = view;
    if (view && view->parentWidget() != mContentView) view->setParent(mContentView);
}

KdTextAttributes KdHUDWindow::dictForAttributedString() const {
    KdTextAttributes attrs;
    attrs.font = QGuiApplication::font();
    attrs.font.setBold(true);
    // 24 of the theme's points, which are screen pixels: in points at the desktop's 96 dpi the
    // title grew a third past the band drawn behind it.
    attrs.font.setPixelSize(24);
    attrs.color = KdUI::staticTextColor(4096);
    attrs.alignment = Qt::AlignHCenter;
    attrs.shadow = KdUI::textShaowWithAlpha(1.0f);
    return attrs;
}

qreal KdHUDWindow::titleRectWidth() const {
    const QString title = windowTitle();
    if (title.isEmpty()) return 0;
    return KdTextStyle::sizeOfString(title, dictForAttributedString()).width();
}

void KdHUDWindow::setHUDContentViewSize(const QSize& size) {
    if (!mHUDContentView || mHUDContentView->parentWidget() != mContentView) return;
    mContentView->setGeometry(rect());
    const QSize s(std::max(size.width(), KdHUDGeometry::kMinimumSide), std::max(size.height(), KdHUDGeometry::kMinimumSide));
    // Origin (28, 33) of the content view in y-up terms.
    const QRectF yUp(KdHUDGeometry::kLeft, KdHUDGeometry::kBottom, s.width(), s.height());
    mHUDContentView->setGeometry(KdFlip::toQt(yUp, mContentView->height()).toRect());
}

QSize KdHUDWindow::hudContentViewSize() const { return mHUDContentView ? mHUDContentView->size() : QSize(); }

// ---- Alert window ------------------------------------------------------------------------------

KdAlertWindow::KdAlertWindow(const QRect& contentRect, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    makeHUD(this);
    setWindowTitle(QString());
    setGeometry(contentRect);
    mContentView = new KdHUDWindowContentView(this);
    mContentView->setGeometry(0, 0, contentRect.width(), contentRect.height());
}

void KdAlertWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (mContentView) mContentView->setGeometry(rect());
    shapeToBody(this);
}
