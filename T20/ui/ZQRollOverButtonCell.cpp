/*
 * Paints image buttons in place of their style and holds the roll-over flag that helps choose the
 * picture. installOn ties a cell to its button through a dynamic property and an event filter;
 * cellOf reads the property back, which lets the free functions at the end reach the cell from a
 * plain widget. Paint events arrive in eventFilter and go on to drawWithFrame, which takes the
 * look from currentLook, draws that picture or a shaded background with the normal one, and puts
 * the title on top. Setting the flag draws nothing by itself; the update() that follows brings the
 * next paint.
 */
#include "ui/ZQRollOverButtonCell.h"

#include <QAbstractButton>
#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace {

const char* const kCellProperty = "kdRollOverCell";

// The tangent arc at `corner` between the line coming in from `from` and the line going out
// toward `toward`, joined to the current point by a straight line. The arc's radius is
// |radius|; its tangent points lie |radius| / tan(angle / 2) from the corner along each line.
void ArcFromCorner(QPainterPath& path, QPointF corner, QPointF toward, qreal radius) {
    const QPointF from = path.currentPosition();
    const qreal r = std::fabs(radius);
    QPointF u = from - corner;
    QPointF v = toward - corner;
    const qreal lu = std::hypot(u.x(), u.y());
    const qreal lv = std::hypot(v.x(), v.y());
    // With no radius there is no arc, and a line of zero length has no direction to divide out
    // below, so the corner stays sharp.
    if (r == 0 || lu == 0 || lv == 0) {
        path.lineTo(corner);
        return;
    }
    u /= lu;
    v /= lv;
    // Rounding can push the product of two unit vectors slightly past 1, where acos would give
    // NaN.
    const qreal cosTheta = std::clamp(u.x() * v.x() + u.y() * v.y(), -1.0, 1.0);
    const qreal theta = std::acos(cosTheta);
    // At angle 0 the tangent below would be a zero divisor, and at 180 degrees u + v vanishes and
    // leaves no bisector.
    if (theta < 1e-9 || std::fabs(theta - M_PI) < 1e-9) {
        path.lineTo(corner);
        return;
    }
    // At a right angle tan(45 degrees) is 1, so a radius of 2 puts the tangent points 2 from the
    // corner and the centre 2 / sin(45 degrees), about 2.83, along the bisector.
    const qreal distance = r / std::tan(theta / 2);
    const QPointF t1 = corner + u * distance;
    const QPointF t2 = corner + v * distance;
    QPointF bisector = u + v;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF centre = corner + bisector * (r / std::sin(theta / 2));
    path.lineTo(t1);
    // Qt's angles are counter-clockwise in a y-up sense, so y differences are negated.
    const qreal start = std::atan2(-(t1.y() - centre.y()), t1.x() - centre.x()) * 180.0 / M_PI;
    const qreal end = std::atan2(-(t2.y() - centre.y()), t2.x() - centre.x()) * 180.0 / M_PI;
    // The difference is brought into -180 to 180 so that the arc takes the short way round: from
    // 170 to -170 it is -340, which becomes 20.
    qreal sweep = end - start;
    while (sweep > 180.0) sweep -= 360.0;
    while (sweep < -180.0) sweep += 360.0;
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), start, sweep);
}

// Room the title keeps on either side inside the picture.
constexpr qreal kTitlePadding = 8.0;
// The ends of a picture that keep their shape when it is drawn wider (its rounded corners).
constexpr qreal kPictureCap = 8.0;

// Draws the picture centred in frame at `width` (its own width or more): the ends as they
// are, the middle stretched between them.
void DrawCentred(QPainter& painter, const QPixmap& image, const QRectF& frame, qreal width) {
    const QSizeF size = image.deviceIndependentSize();
    const QPointF origin(frame.x() + (frame.width() - width) / 2, frame.y() + (frame.height() - size.height()) / 2);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    // A picture at most 16 wide has no middle left between its two caps, so it is drawn
    // unstretched and centred by its own width, whatever width was asked for.
    if (width <= size.width() || size.width() <= 2 * kPictureCap) {
        painter.drawPixmap(QPointF(frame.x() + (frame.width() - size.width()) / 2, origin.y()), image);
        return;
    }
    const qreal ratio = image.devicePixelRatio();
    // Source rectangles count the pixmap's own pixels while target rectangles are in logical
    // units; at a pixel ratio of 2 the cap of 8 is 16 source pixels.
    const qreal cap = kPictureCap * ratio;
    const qreal sourceWidth = size.width() * ratio;
    const qreal sourceHeight = size.height() * ratio;
    const qreal h = size.height();
    painter.drawPixmap(QRectF(origin.x(), origin.y(), kPictureCap, h), image, QRectF(0, 0, cap, sourceHeight));
    // Takes all the extra width: a picture 40 wide drawn at 60 keeps two ends of 8 while its
    // middle goes from 24 to 44.
    painter.drawPixmap(QRectF(origin.x() + kPictureCap, origin.y(), width - 2 * kPictureCap, h), image,
                       QRectF(cap, 0, sourceWidth - 2 * cap, sourceHeight));
    painter.drawPixmap(QRectF(origin.x() + width - kPictureCap, origin.y(), kPictureCap, h), image,
                       QRectF(sourceWidth - cap, 0, cap, sourceHeight));
}

}  // namespace

ComKestoElectronicsT20FRollOverButtonCell::ComKestoElectronicsT20FRollOverButtonCell() = default;

void ComKestoElectronicsT20FRollOverButtonCell::installOn(QAbstractButton* button) {
    if (button == nullptr) return;
    if (ComKestoElectronicsT20FRollOverButtonCell* old = cellOf(button); old != nullptr && old != this) {
        // deleteLater leaves the old cell alive until control is back in the event loop, so its
        // filter is removed first to keep the button's events from it.
        button->removeEventFilter(old);
        old->deleteLater();
    }
    mButton = button;
    // From here the button owns the cell and deletes it along with itself.
    setParent(button);
    // The cast fixes the stored type to QObject*, the one cellOf asks the variant for.
    button->setProperty(kCellProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    button->installEventFilter(this);
    // Repeats the setting because a call made before there was a button could not set the
    // accessible name.
    setImageOnly(mImageOnly);
    button->update();
}

ComKestoElectronicsT20FRollOverButtonCell* ComKestoElectronicsT20FRollOverButtonCell::cellOf(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    auto* object = widget->property(kCellProperty).value<QObject*>();
    // The class has no Q_OBJECT macro, so qobject_cast could not tell it from other objects.
    return dynamic_cast<ComKestoElectronicsT20FRollOverButtonCell*>(object);
}

void ComKestoElectronicsT20FRollOverButtonCell::setImageOnly(bool imageOnly) {
    mImageOnly = imageOnly;
    // Copies the title as it is now; after a later change of text the call has to be repeated for
    // the name to follow.
    if (mButton != nullptr && mImageOnly) mButton->setAccessibleName(accessibilityAttributeValue(QStringLiteral("AXTitle")));
}

// The first match wins: disabled, then pressed, then rolled over, then focused. A cell without a
// button counts as disabled. The result is also an index into mImages.
int ComKestoElectronicsT20FRollOverButtonCell::currentLook(bool focused) const {
    if (mButton == nullptr || !mButton->isEnabled()) return kZQLookDisabled;
    if (mButton->isDown()) return kZQLookPressed;
    if (mIsRollOver) return focused ? kZQLookRolledOverFocused : kZQLookRolledOver;
    return focused ? kZQLookFocused : kZQLookNormal;
}

bool ComKestoElectronicsT20FRollOverButtonCell::isOnLook(int look) const {
    return !mHighlightsByPushIn && mButton != nullptr && mButton->isCheckable() && mButton->isChecked() &&
           look != kZQLookDisabled;
}

void ComKestoElectronicsT20FRollOverButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame) {
    const QWidget* window = mButton != nullptr ? mButton->window() : nullptr;
    // A non-null window implies a non-null mButton, which makes the hasFocus call valid.
    const bool focused = window != nullptr && window->isActiveWindow() && mButton->hasFocus();
    const QPainterPath outline = bezierPathWithRoundingRect(frame, -2.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int look = currentLook(focused);
    const bool on = isOnLook(look);
    const QPixmap& lookImage = mImages[static_cast<size_t>(look)];
    // Measured on the normal picture for every look. If there is none, the width is negative and
    // DrawCentred uses the picture's own size.
    const qreal pictureWidth = pictureSizeIn(frame).width();
    // A checked button takes the other branch even if its look has a picture, because its "on"
    // background goes with the normal picture.
    if (!lookImage.isNull() && !on) {
        DrawCentred(painter, lookImage, frame, pictureWidth);
    } else {
        const QPainterPath inner = bezierPathWithRoundingRect(frame.adjusted(1, 1, -1, -1), -2.0);
        if (on) {
            painter.fillPath(outline, QColor::fromRgbF(0, 0, 0, 0.32f));
            painter.fillPath(inner, QColor::fromRgbF(1, 1, 1, 0.34f));
        } else if (mIsRollOver || look == kZQLookPressed) {
            const bool pressed = look == kZQLookPressed;
            painter.fillPath(outline, QColor::fromRgbF(0, 0, 0, pressed ? 0.24f : 0.16f));
            painter.fillPath(inner, QColor::fromRgbF(1, 1, 1, pressed ? 0.26f : 0.40f));
        }
        const QPixmap& normal = mImages[kZQLookNormal];
        if (!normal.isNull()) {
            DrawCentred(painter, normal, frame, pictureWidth);
            // A look drawn from its own picture never gets here, so it has no ring.
            if (focused) {
                // The focus ring goes over the image.
                painter.setPen(QPen(mButton->palette().color(QPalette::Highlight), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 3, 3);
            }
        }
    }
    painter.restore();

    if (mButton == nullptr || mImageOnly || mButton->text().isEmpty()) return;
    painter.save();
    painter.setFont(mButton->font());
    const QPalette::ColorGroup group = look == kZQLookDisabled ? QPalette::Disabled : QPalette::Active;
    painter.setPen(mButton->palette().color(group, QPalette::ButtonText));
    const QString title = mButton->text();
    const QSizeF size = QFontMetricsF(mButton->font()).size(Qt::TextSingleLine, title);
    QRectF titleRect(frame.x() + (frame.width() - size.width()) / 2, frame.y() + (frame.height() - size.height()) / 2,
                     size.width(), size.height());
    // Moves the title alone; the picture stays in place.
    if (look == kZQLookPressed) titleRect.translate(1, 1);
    painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine, title);
    painter.restore();
}

QSizeF ComKestoElectronicsT20FRollOverButtonCell::pictureSizeIn(const QRectF& frame) const {
    const QPixmap& normal = mImages[kZQLookNormal];
    if (normal.isNull()) return {};
    QSizeF size = normal.deviceIndependentSize();
    if (mButton != nullptr && !mImageOnly && !mButton->text().isEmpty()) {
        const qreal title = QFontMetricsF(mButton->font()).horizontalAdvance(mButton->text()) + 2 * kTitlePadding;
        // The frame limits the room given to the title, but the picture never gets narrower than
        // its own width. With a picture 40 wide and a title of 50, 50 + 16 = 66 is wanted and a
        // frame of 60 allows 60.
        size.setWidth(std::max(size.width(), std::min(title, frame.width())));
    }
    return size;
}

QString ComKestoElectronicsT20FRollOverButtonCell::accessibilityAttributeValue(const QString& attribute) const {
    if (mButton == nullptr) return QString();
    // Has to come before the accessible name: setImageOnly stores this answer as that name and
    // would otherwise read its own earlier value back.
    if (attribute == QLatin1String("AXTitle") && mImageOnly) return mButton->text();
    if (!mButton->accessibleName().isEmpty()) return mButton->accessibleName();
    return mButton->text();
}

bool ComKestoElectronicsT20FRollOverButtonCell::eventFilter(QObject* watched, QEvent* event) {
    // Without any artwork the button keeps the style's look; the roll-over state is still
    // tracked.
    const bool hasArtwork = std::any_of(mImages.begin(), mImages.end(), [](const QPixmap& p) { return !p.isNull(); });
    if (watched == mButton && event->type() == QEvent::Paint && hasArtwork) {
        QPainter painter(mButton);
        drawWithFrame(painter, QRectF(mButton->rect()));
        // Ends the event here, so the button's own painting does not run over the picture.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QPainterPath ComKestoElectronicsT20FRollOverButtonCell::bezierPathWithRoundingRect(const QRectF& rect, qreal r) {
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    QPainterPath path;
    // With radius -2 on a 100 x 20 rectangle at the origin, the path starts at (0, 22) and runs up
    // to (0, -2); the first arc then ends at (-2, 0), outside the corner.
    path.moveTo(x, y + h - r);
    path.lineTo(x, y + r);
    ArcFromCorner(path, QPointF(x, y), QPointF(x + r, y), r);
    path.lineTo(x + w - r, y);
    ArcFromCorner(path, QPointF(x + w, y), QPointF(x + w, y + r), r);
    path.lineTo(x + w, y + h - r);
    ArcFromCorner(path, QPointF(x + w, y + h), QPointF(x + w - r, y + h), r);
    path.lineTo(x + r, y + h);
    ArcFromCorner(path, QPointF(x, y + h), QPointF(x, y + h - r), r);
    path.closeSubpath();
    return path;
}

bool ComKestoElectronicsT20AcceptsRollOverControl(const QWidget* control) {
    // cellOf accepts null, so the lookup may precede the null check below.
    const ComKestoElectronicsT20FRollOverButtonCell* cell = ComKestoElectronicsT20FRollOverButtonCell::cellOf(control);
    return control != nullptr && control->isEnabled() && cell != nullptr && cell->isRollOverEnabled();
}

void ComKestoElectronicsT20BecomeRollOverControl(QWidget* control) {
    if (ComKestoElectronicsT20FRollOverButtonCell* cell = ComKestoElectronicsT20FRollOverButtonCell::cellOf(control)) {
        cell->setRollOver(true);
        control->update();
    }
}

void ComKestoElectronicsT20ResignRollOverControl(QWidget* control) {
    // Does not ask whether the control still accepts roll-over, so a control disabled in the
    // meantime loses its flag too.
    if (ComKestoElectronicsT20FRollOverButtonCell* cell = ComKestoElectronicsT20FRollOverButtonCell::cellOf(control)) {
        cell->setRollOver(false);
        control->update();
    }
}
