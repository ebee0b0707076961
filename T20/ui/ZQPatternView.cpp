/*
 * Paints a brush behind a widget through a child object that filters the widget's events. The
 * setters find or create that child, replace its brush and ask for a repaint. The child then draws
 * on each paint event, before the widget's own handler. The widget's child list is the only link
 * to its fill.
 */
#include "ui/ZQPatternView.h"

#include <QBrush>
#include <QEvent>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

class PatternFill : public QObject {
public:
    explicit PatternFill(QWidget* view) : QObject(view), mBrush(Qt::white), mView(view) {
        view->installEventFilter(this);
    }
    QBrush mBrush;

    void draw(QPainter& painter) const {
        painter.save();
        QBrush brush = mBrush;
        if (brush.style() == Qt::TexturePattern) {
            // The phase: the view's origin in window coordinates.
            const QPoint phase = mView->mapTo(mView->window(), QPoint(0, 0));
            // A view at (30, 10) in its window shifts its tiles by (-30, -10).
            brush.setTransform(QTransform::fromTranslate(-phase.x(), -phase.y()));
        }
        painter.fillRect(mView->rect(), brush);
        painter.restore();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == mView && event->type() == QEvent::Paint) {
            // This painter ends with the block, before the widget opens its own.
            QPainter painter(mView);
            draw(painter);
        }
        return false;
    }

private:
    QPointer<QWidget> mView;
};

PatternFill* FillOf(QWidget* view, bool create) {
    if (view == nullptr) return nullptr;
    for (QObject* child : view->children()) {
        // PatternFill has no Q_OBJECT macro, so qobject_cast could not pick it out.
        if (auto* fill = dynamic_cast<PatternFill*>(child)) return fill;
    }
    return create ? new PatternFill(view) : nullptr;
}

}  // namespace

void ZQPatternViewSetColor(QWidget* view, const QColor& color) {
    if (PatternFill* fill = FillOf(view, true)) {
        fill->mBrush = QBrush(color);
        view->update();
    }
}

void ZQPatternViewSetPatternImage(QWidget* view, const QPixmap& image) {
    if (PatternFill* fill = FillOf(view, true)) {
        fill->mBrush = image.isNull() ? QBrush(Qt::white) : QBrush(image);
        view->update();
    }
}

void ZQPatternViewDrawRect(QWidget* view, QPainter& painter) {
    if (PatternFill* fill = FillOf(view, true)) fill->draw(painter);
}

ComKestoElectronicsT20FPatternView::ComKestoElectronicsT20FPatternView(QWidget* parent) : QWidget(parent) {
    ZQPatternViewSetColor(this, Qt::white);
}
