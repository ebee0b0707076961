/*
 * Draws themed buttons and handles their presses. At each paint KdButton copies its state into its
 * cell, describes itself in a view context and hands both to drawWithFrame, which turns them into
 * flags, lets KdUI draw the body and puts the title and icon on top. The cell subclasses vary
 * colours, rectangles and flags within that path. Between paints a cell keeps the state of the
 * last syncCell, so code that measures through the cell depends on that call. Mouse handling asks
 * the cell whether a point hits, and only the scan button follows its shape.
 */
#include "KdButtonCell.h"

#include <QButtonGroup>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "KdFlip.h"
#include "PelUtilsMethod.h"

namespace {

// Fades the title, its shadow and the icon; the body learns of the disabled state through
// kKdDrawDisabled instead.
constexpr float kDisabledAlpha = 0.3f;

}  // namespace

// ---- KdButtonCell -------------------------------------------------------------------------------

void KdButtonCell::loadFromTag(int tag) {
    // A tag of 0x05030000 gives kind 0x300 (768, a grey push button) and icon index 5.
    mControlKind = controlKindOfTag(tag);
    mIconIndex = iconIndexOfTag(tag);
}

KdDrawFlags KdButtonCell::drawFlags(const KdCellViewContext& view) const {
    // The kind already lies in bits 8-15, so it serves as the start value to which the state flags
    // are added.
    KdDrawFlags flags = KdDrawFlags(mControlKind);
    if (view.flipped) flags |= kKdDrawFlipped;
    if (!enabled) flags |= kKdDrawDisabled;
    if (highlighted) {
        flags |= kKdDrawSelected;
        if (view.isMatrix && view.selectedInMatrix) flags |= kKdDrawSelected | kKdDrawItem;
    }
    // Must come before the focus test below, which reads kKdDrawItem: in an exclusive group, a
    // focused button that is neither on nor pressed while selected gets no focus flag.
    if (!lightsByGray && on) flags |= kKdDrawItem;
    // In a matrix only the on or selected cell shows the focus.
    if (view.isFirstResponder && (!view.isMatrix || (flags & kKdDrawItem))) flags |= kKdDrawFocus;
    return flags;
}

void KdButtonCell::setPatternPhase(QPainter& painter, const QRectF& frame) const {
    // Starts tiled brushes at the frame's corner, so the pattern moves with the button. Callers
    // save and restore the painter around this.
    painter.setBrushOrigin(frame.topLeft());
}

void KdButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame, const KdCellViewContext& view) {
    painter.save();
    const KdDrawFlags flags = drawFlags(view);
    setPatternPhase(painter, frame);
    KdUI::drawControlWithFrame(painter, frame, flags);
    drawInteriorWithFrame(painter, frame, view);
    painter.restore();
}

QImage KdButtonCell::iconImage() const {
    const QImage icon = KdUI::iconImageAtIndex(mIconIndex);
    // The theme's icon wins; the cell's own image is used only when the index yields none.
    return icon.isNull() ? image : icon;
}

void KdButtonCell::drawInteriorWithFrame(QPainter& painter, const QRectF& frame, const KdCellViewContext& view) {
    // Only the icon needs this value, as the title's attributes already carry the disabled alpha.
    const qreal opacity = enabled ? 1.0 : kDisabledAlpha;
    if (!title.isEmpty())
        KdTextStyle::drawString(painter, title, titleRectForBounds(frame), dictForAttributedString(), !view.flipped);
    // Radio buttons and toolbar kinds stop after the title, even if the cell has an image; for
    // toolbar buttons that image still counts in awakeFromNib.
    if (mControlKind == kKdKindRadioButton || isToolbarKind(mControlKind)) return;
    const QImage icon = iconImage();
    if (icon.isNull()) return;
    const QRectF r = imageRectForBounds(frame);
    // Upright in the flipped view, at the image rectangle.
    KdUI::drawImage(painter, icon, QRectF(r.topLeft(), KdUI::imageSize(icon)), {}, opacity, view.flipped);
}

QRectF KdButtonCell::baseTitleRect(const QRectF& bounds) const {
    if (title.isEmpty()) return QRectF(bounds.x(), bounds.y(), 0, 0);
    KdTextAttributes attrs = dictForAttributedString();
    const QSizeF size = KdTextStyle::sizeOfString(title, attrs);
    qreal x = bounds.x();
    // A title 40 wide in bounds 100 wide starts 30 in; one 120 wide starts 10 to the left of the
    // bounds, since nothing is clipped here. An alignment with neither flag means left.
    if (alignment & Qt::AlignHCenter) x = bounds.x() + (bounds.width() - size.width()) * 0.5;
    else if (alignment & Qt::AlignRight) x = bounds.right() - size.width();
    return QRectF(x, bounds.y() + (bounds.height() - size.height()) * 0.5, size.width(), size.height());
}

QRectF KdButtonCell::titleRectForBounds(const QRectF& R) const {
    QRectF T = baseTitleRect(R);
    if (mControlKind == kKdKindGreyPushButton) {
        // Centred, moved right by half the icon's width to make room for the icon at its left.
        const qreal iconWidth = KdUI::imageSize(iconImage()).width();
        // Replaces the alignment's x. In a frame at 0 that is 100 wide, a title of 40 with an icon
        // of 16 starts at 30 + 8 = 38; imageRectForBounds then puts the icon at 20.
        T.moveLeft(int(R.x() + R.width() * 0.5 - T.width() * 0.5) + int(iconWidth * 0.5));
    }
    // Every title stays in the middle of its frame's height, where the control's body is
    // drawn: a fixed offset from the top put it across the body's top border in taller frames.
    return T;
}

QRectF KdButtonCell::imageRectForBounds(const QRectF& R) const {
    const QSizeF size = KdUI::imageSize(iconImage());
    const qreal y = R.y() + (R.height() - size.height()) * 0.5;
    if (title.isEmpty()) return QRectF(QPointF(R.x() + (R.width() - size.width()) * 0.5, y), size);
    // The icon sits at the title's left.
    const QRectF T = titleRectForBounds(R);
    // The 2 is the gap between icon and title; the limit keeps the icon from starting left of the
    // frame when the title is wide.
    return QRectF(QPointF(std::max(R.x(), T.x() - size.width() - 2), y), size);
}

QColor KdButtonCell::titleColor() const {
    if (highlighted || (!lightsByGray && on)) return QColor(Qt::white);
    return KdUI::controlTitleColor();
}

// Tests the same condition as titleColor, so white text gets the shadow of white level 0; change
// both together.
KdTextShadow KdButtonCell::titleShadowWithAlpha(float alpha) const {
    if (highlighted || (!lightsByGray && on)) return KdUI::textShaowWithCalibratedWhite(0.0f, alpha);
    return KdUI::textShaowWithAlpha(alpha);
}

KdTextAttributes KdButtonCell::dictForAttributedString() const {
    const float alpha = enabled ? 1.0f : kDisabledAlpha;
    KdTextAttributes attrs;
    attrs.alignment = alignment;
    attrs.lineBreak = lineBreak;
    attrs.color = titleColor();
    // Multiplies rather than replaces, so a colour that is already translucent keeps its share:
    // 0.5 becomes 0.15 when disabled.
    attrs.color.setAlphaF(attrs.color.alphaF() * alpha);
    attrs.shadow = titleShadowWithAlpha(alpha);
    // Only the size comes from the cell's font; the family is the application's and the weight is
    // always bold. A QFont set in pixels reports a point size of -1, hence the two branches.
    attrs.font = QGuiApplication::font();
    attrs.font.setBold(true);
    if (font.pointSizeF() > 0) attrs.font.setPointSizeF(font.pointSizeF());
    else if (font.pixelSize() > 0) attrs.font.setPixelSize(font.pixelSize());
    return attrs;
}

// The point must be y-up, as hitButton passes it. Kinds other than the scan button accept the
// whole frame.
bool KdButtonCell::acceptsPointInFrame(const QPointF& yUpPoint, const QRectF& frame) const {
    if (!tracksShape()) return frame.contains(yUpPoint);
    return KdUI::hitTest(yUpPoint, frame, KdDrawFlags(mControlKind));
}

// ---- Subclasses ---------------------------------------------------------------------------------

QColor KdRoundLabelButtonCell::titleColor() const { return KdUI::staticTextColor(kKdKindStaticTextTitleColor); }

// Like the title colour, this ignores pressed and on, because the label stands beside the button
// and not on its lit body.
KdTextShadow KdRoundLabelButtonCell::titleShadowWithAlpha(float alpha) const { return KdUI::textShaowWithAlpha(alpha); }

QRectF KdRoundLabelButtonCell::imageRectForBounds(const QRectF& R) const {
    // A radio button without an image of its own measures as its radio image.
    QSizeF size = KdUI::imageSize(iconImage());
    if (size.isEmpty() && mControlKind == kKdKindRadioButton) size = KdUI::controlImageSizeWithKind(mControlKind);
    // Centres the icon across the control's picture: a control 20 wide and an icon 16 wide give an
    // offset of 2. The radio fallback has the control's own size, so its offset is 0.
    const qreal controlWidth = KdUI::controlImageSizeWithKind(mControlKind).width();
    return QRectF(R.x() + 0.5 * (controlWidth - size.width()), R.y() + (R.height() - size.height()) * 0.5,
                  size.width(), size.height());
}

QRectF KdRoundLabelButtonCell::titleRectForBounds(const QRectF& R) const {
    QRectF T = baseTitleRect(R);
    const bool radio = mControlKind == kKdKindRadioButton;
    // Measured from the image's right edge, whatever the alignment: an image from 2 to 18 puts the
    // title at 24, or at 22 for a radio button.
    T.moveLeft(imageRectForBounds(R).right() + (radio ? 4 : 6));
    return T;
}

QRectF KdLabelButtonCell::titleRectForBounds(const QRectF& R) const {
    QRectF T = baseTitleRect(R);
    const bool midRight = mControlKind == kKdKindGreyControlMidRight || mControlKind == kKdKindBlackControlMidRight;
    // Nudges the title by one point: left for the two mid-right segments, right for all other
    // kinds.
    T.translate(midRight ? -1 : 1, 0);
    return T;
}

void KdToolbarButtonCell::awakeFromNib(QWidget* controlView) {
    if (!controlView || title.isEmpty()) return;
    // With an image the current width is dropped, so the button may become narrower; without one
    // it never does. An image 32 wide and a title needing 40.3 give 41.
    const qreal base = image.isNull() ? controlView->width() : KdUI::imageSize(image).width();
    // Measures in the font the title is drawn in, bold included, and not in the widget's font.
    const QFont titleFont = dictForAttributedString().font;
    const qreal fit = PelUtilsMethod::frameWidthFitString(title, &titleFont, 1.0f);
    const QRect g = controlView->geometry();
    controlView->setGeometry(g.x(), g.y(), int(std::ceil(std::max(base, fit))), g.height());
}

QColor KdToolbarButtonCell::titleColor() const { return KdUI::staticTextColor(kKdKindStaticTextTitleColor); }

KdTextShadow KdToolbarButtonCell::titleShadowWithAlpha(float alpha) const { return KdUI::textShaowWithAlpha(alpha); }

// Hiding the matrix from the base lets a button in an exclusive group show focus without being on,
// and keeps a press from adding the item flag. Being on still adds it for a checkable button.
KdDrawFlags KdToolbarButtonCell::drawFlags(const KdCellViewContext& view) const {
    KdCellViewContext plain = view;
    plain.isMatrix = false;
    plain.selectedInMatrix = false;
    return KdButtonCell::drawFlags(plain);
}

void KdToolbarButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame, const KdCellViewContext& view) {
    painter.save();
    setPatternPhase(painter, frame);
    KdUI::drawToolbarButtonWithFrame(painter, frame, drawFlags(view));
    drawInteriorWithFrame(painter, frame, view);
    painter.restore();
}

// Drops the matrix state as the toolbar cell does, so focus shows on a button that is not on.
KdDrawFlags KdThumbnailButtonCell::drawFlags(const KdCellViewContext& view) const {
    KdCellViewContext plain = view;
    plain.isMatrix = false;
    plain.selectedInMatrix = false;
    return KdButtonCell::drawFlags(plain);
}

// Leaves out drawInteriorWithFrame, so a title or icon set on this cell is not drawn.
void KdThumbnailButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame, const KdCellViewContext& view) {
    painter.save();
    setPatternPhase(painter, frame);
    KdUI::drawThumbnailButtonWithFrame(painter, frame, drawFlags(view));
    painter.restore();
}

// ---- KdButton -----------------------------------------------------------------------------------

namespace {

// What every themed button shares: it takes the keyboard focus, its font is the bold one its
// cell draws the title in (so what measures the button measures what is drawn), and it draws
// its picture from the theme's parts, not from an icon.
void setUpThemedButton(QAbstractButton* button) {
    button->setFocusPolicy(Qt::StrongFocus);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->setProperty("kdDrawsImage", true);
}

}  // namespace

KdButton::KdButton(int tag, QWidget* parent) : QAbstractButton(parent), mCell(std::make_unique<KdButtonCell>()) {
    setProperty("tag", tag);
    mCell->loadFromTag(tag);
    setUpThemedButton(this);
}

// A null cell is replaced by a plain one, so the button always starts with a cell. Kind and icon
// must already be set in the one passed in.
KdButton::KdButton(std::unique_ptr<KdButtonCell> cell, QWidget* parent)
    : QAbstractButton(parent), mCell(cell ? std::move(cell) : std::make_unique<KdButtonCell>()) {
    setUpThemedButton(this);
}

void KdButton::awakeFromNib() {
    // The toolbar cell measures its own title and image, so they must be copied first; with an
    // empty title it would return without sizing.
    syncCell();
    if (auto* toolbar = dynamic_cast<KdToolbarButtonCell*>(mCell.get())) toolbar->awakeFromNib(this);
}

KdCellViewContext KdButton::viewContext() const {
    KdCellViewContext view;
    view.flipped = true;
    // Only an exclusive group counts as a matrix; with no button checked, checkedButton() is null
    // and no cell is selected.
    if (QButtonGroup* g = group(); g && g->exclusive()) {
        view.isMatrix = true;
        view.selectedInMatrix = g->checkedButton() == this;
    }
    view.isFirstResponder = hasFocus();
    return view;
}

void KdButton::syncCell() {
    mCell->title = text();
    mCell->font = font();
    // Filled only while the cell has no image, so an image set on the cell directly takes
    // precedence over the button's icon.
    if (!icon().isNull() && mCell->image.isNull()) mCell->image = icon().pixmap(iconSize()).toImage();
    mCell->enabled = isEnabled();
    mCell->highlighted = isDown();
    mCell->on = isChecked();
    // Makes a checkable button a switch: its on state then takes the item look and a white title
    // in the plain cell.
    mCell->lightsByGray = !isCheckable();
}

QSize KdButton::sizeHint() const {
    QSizeF control = KdUI::controlImageSizeWithKind(mCell->controlKind());
    const QSizeF title = KdTextStyle::sizeOfString(text(), mCell->dictForAttributedString());
    // Adds 24 to the title's width and 6 to its height, and is at least 22 high: a control of 60
    // by 20 with a title of 50 by 15 gives 74 by 22.
    return QSize(int(std::ceil(std::max(control.width(), title.width() + 24))), int(std::ceil(std::max({control.height(), title.height() + 6, 22.0}))));
}

QSize KdButton::partsExtent() const {
    if (!mCell) return {};
    // Asks with the kind alone, without state flags, so the result does not change with a press.
    // Parts 0 and 2 are the end pieces: 8 by 22 and 10 by 24 give 18 by 24.
    const QMap<int, QImage> parts = KdUI::partsWithFlag(KdDrawFlags(mCell->controlKind()));
    const QSizeF left = KdUI::imageSize(parts.value(0));
    const QSizeF right = KdUI::imageSize(parts.value(2));
    return QSizeF(left.width() + right.width(), std::max(left.height(), right.height())).toSize();
}

void KdButton::paintEvent(QPaintEvent*) {
    // Syncing at each paint means that changes to the button need only a repaint to reach the
    // cell.
    syncCell();
    QPainter p(this);
    mCell->drawWithFrame(p, QRectF(rect()), viewContext());
}

// QAbstractButton calls this while it tracks the mouse, in y-down points; the cell's shape test
// expects y-up, so the point is converted first.
bool KdButton::hitButton(const QPoint& pos) const {
    const QRectF frame(rect());
    return mCell->acceptsPointInFrame(KdFlip::fromQt(QPointF(pos), height()), frame);
}

void KdButton::mousePressEvent(QMouseEvent* event) {
    mTrackLost = false;
    QAbstractButton::mousePressEvent(event);
}

void KdButton::mouseMoveEvent(QMouseEvent* event) {
    // Leaving the scan button's opaque pixels ends the press for good.
    if (mCell->tracksShape() && isDown() && !hitButton(event->position().toPoint())) {
        mTrackLost = true;
        setDown(false);
    }
    // The base class would press the button again when the pointer came back over it, so moves are
    // kept from it until the release.
    if (mTrackLost) return;
    QAbstractButton::mouseMoveEvent(event);
}

void KdButton::mouseReleaseEvent(QMouseEvent* event) {
    // The lost press ends here without reaching the base class, so no click is sent, even if the
    // pointer is back on the button.
    if (mTrackLost) {
        mTrackLost = false;
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}
