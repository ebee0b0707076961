/*
 * Draws themed text fields and combo boxes and keeps their text colours in step with the theme.
 * The two cell classes collect the control's state into draw flags, let KdUI paint the background
 * and give the rectangle left for the text. KdComboBoxTextCell paints the rows of the list that
 * setUpDropDown installs. KdTextView remembers the attached controls and recolours them at each
 * system colour change, through the same setTitleColors that the cells use.
 */
#include "KdTextCells.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTextCharFormat>

#include "Foundation/NotificationCenter.h"
#include "KdScroller.h"
#include "KdUI.h"

namespace {

// A focused child counts as well as the control itself. isAncestorOf stops at window borders, so
// focus in a separate pop-up window does not count, and with no focus widget at all the answer is
// false.
bool focusInside(const QWidget* control) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

// The field's own background is the theme's drawing: the toolkit draws none, and the text is
// in the theme's title colour. The fields apply it again when the theme changes.
void setTitleColors(QWidget* control) {
    if (!control) return;
    QPalette p = control->palette();
    // Text that is fully transparent stays so: giving it the title colour here would make hidden
    // text visible again.
    if (p.color(QPalette::Text) == QColor(Qt::transparent)) return;
    p.setColor(QPalette::Text, KdUI::controlTitleColor());
    p.setColor(QPalette::Base, Qt::transparent);
    control->setPalette(p);
}

}  // namespace

// ---- KdTextFieldCell ----------------------------------------------------------------------

void KdTextFieldCell::drawBackground(QPainter& painter, const QRect& frame, QWidget* controlView) {
    // controlView must not be null. A control that is not a QLineEdit passes the read-only test
    // and gets its background.
    auto* edit = qobject_cast<QLineEdit*>(controlView);
    if (edit && edit->isReadOnly()) return;  // a field that cannot be edited draws no background
    KdDrawFlags flags = KdDrawFlags(mControlKind) | kKdDrawFlipped;
    if (!controlView->isEnabled()) flags |= kKdDrawDisabled;
    if (focusInside(controlView)) flags |= kKdDrawFocus;
    painter.save();
    // Moves the brush origin to the field's corner, so a pattern brush starts there wherever the
    // field lies; save and restore keep the change from the caller's painter.
    painter.setBrushOrigin(frame.topLeft());
    KdUI::drawControlWithFrame(painter, QRectF(frame), flags);
    painter.restore();
}

// Leaves 10 at each side and 4 at the top: a frame of 100 by 22 at (0, 0) gives a text area of 80
// by 18 at (10, 4).
QRect KdTextFieldCell::textRect(const QRect& frame) const {
    return QRect(frame.x() + 10, frame.y() + 4, frame.width() - 20, frame.height() - 4);
}

void KdTextFieldCell::applyTextColors(QWidget* controlView) { setTitleColors(controlView); }

// ---- KdComboBoxCell -----------------------------------------------------------------------

void KdComboBoxCell::drawBackground(QPainter& painter, const QRect& frame, QWidget* controlView) {
    KdDrawFlags flags = kKdDrawMenuArrow | kKdDrawFlipped;
    if (!controlView->isEnabled()) flags |= kKdDrawDisabled;
    // The item flag is set just while the drop-down list is visible, so the closed and the open
    // box can be drawn differently.
    if (auto* combo = qobject_cast<QComboBox*>(controlView); combo && combo->view() && combo->view()->isVisible())
        flags |= kKdDrawItem;
    if (focusInside(controlView)) flags |= kKdDrawFocus;
    painter.save();
    painter.setBrushOrigin(frame.topLeft());
    KdUI::drawComboBoxWithFrame(painter, QRectF(frame), kButtonWidth, flags);
    painter.restore();
}

// Takes 8 from the left and 22 from the right: a frame of 100 by 22 at (0, 0) gives 70 by 20 at
// (8, 1).
QRect KdComboBoxCell::textRect(const QRect& frame) const {
    // The text, editing included, stays clear of the button.
    return QRect(frame.x() + 8, frame.y() + 1, frame.width() - 30, frame.height() - 2);
}

void KdComboBoxCell::applyTextColors(QWidget* controlView) { setTitleColors(controlView); }

void KdComboBoxCell::setUpDropDown(QComboBox* combo) {
    if (!combo) return;
    auto* list = new QListView;
    list->setSpacing(0);
    // With uniform sizes the list measures one row and uses that for the others, which relies on
    // KdComboBoxTextCell::sizeHint giving the same height for each row.
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    // The list scrolls with a themed knob over the menu's centre colour, without arrows.
    auto* scroller = new KdScroller_V;
    scroller->setIsFillBackground(true);
    scroller->setFillType(3);
    list->setVerticalScrollBar(scroller);
    // The combo takes ownership of the list, and the list of its scroll bar. The view is set
    // before the delegate because the combo passes a delegate on to its current view.
    combo->setView(list);
    // Setting a delegate does not transfer ownership, so the list is made its parent and deletes
    // it.
    list->setItemDelegate(new KdComboBoxTextCell(list));
    combo->setAttribute(Qt::WA_MacShowFocusRect, false);
}

// ---- KdComboBoxTextCell -------------------------------------------------------------------

void KdComboBoxTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The row under the pointer looks the same as the selected one. The base paint is not called,
    // so of the item's data only the display text appears.
    const bool highlighted = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    const QRectF frame(option.rect);
    painter->save();
    painter->setBrushOrigin(frame.topLeft());
    KdUI::drawComboBoxItemWithFrame(*painter, frame,
                                    kKdKindLeftColumnSelection | kKdDrawFlipped | (highlighted ? kKdDrawSelected : 0));
    painter->restore();
    KdTextAttributes attrs;
    attrs.font = QApplication::font();
    attrs.font.setBold(true);
    attrs.color = highlighted ? QColor(Qt::white) : KdUI::controlTitleColor();
    attrs.shadow = highlighted ? KdUI::textShaowWithCalibratedWhite(0, 1.0f) : KdUI::textShaowWithAlpha(1.0f);
    attrs.alignment = Qt::AlignLeft;
    attrs.lineBreak = Qt::ElideNone;
    painter->save();
    // The text rectangle is moved by 8 but keeps the full width: in a row 120 wide at x 0 it runs
    // from 8 to 128. Nothing is elided, so the clip is what cuts long text at 120.
    painter->setClipRect(frame);
    KdTextStyle::drawString(*painter, index.data(Qt::DisplayRole).toString(),
                            QRectF(frame.x() + 8, frame.y() + 4, frame.width(), frame.height()), attrs, false);
    painter->restore();
}

QSize KdComboBoxTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Only the width comes from the item; the height is fixed, whatever the font.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), KdComboBoxCell::kRowHeight);
}

// ---- KdTextView ---------------------------------------------------------------------------

KdTextView::KdTextView() {
    // The observer holds a bare this, which stays valid for the instance from shared() because
    // that one is never destroyed.
    kd::NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kNSSystemColorsDidChangeNotification),
                                                        [this](kd::Notification&) { handleSystemColorsDidChange(); });
}

KdTextView& KdTextView::shared() {
    // Kept for the life of the process, as the main window's field editor is.
    static KdTextView* view = new KdTextView;
    return *view;
}

void KdTextView::attach(QWidget* control) {
    // The property set below marks the control, so attaching it twice neither lists it twice nor
    // recolours it.
    if (!control || isAttached(control)) return;
    mControls.append(control);
    control->setProperty("kdThemedFieldEditor", true);
    setTitleColors(control);
    // An editable combo shows its text in an inner line edit, which is coloured too; a combo that
    // is not editable has none.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) setTitleColors(combo->lineEdit());
}

bool KdTextView::isAttached(const QWidget* control) {
    return control && control->property("kdThemedFieldEditor").toBool();
}

void KdTextView::handleSystemColorsDidChange() {
    // The list does not own its controls. Entries of destroyed ones have become null and must go
    // first, since the loop calls update() without a check.
    mControls.removeAll(nullptr);
    for (const QPointer<QWidget>& control : mControls) {
        setTitleColors(control);
        if (auto* combo = qobject_cast<QComboBox*>(control.data()); combo && combo->lineEdit())
            setTitleColors(combo->lineEdit());
        control->update();
    }
}

QList<QInputMethodEvent::Attribute> KdTextView::customizeMarkedText(const QInputMethodEvent& event) {
    QList<QInputMethodEvent::Attribute> attributes = event.attributes();
    const QString preedit = event.preeditString();
    if (preedit.isEmpty()) return attributes;
    QTextCharFormat format;
    format.setForeground(KdUI::controlTitleColor());
    format.setUnderlineColor(KdUI::controlTitleColor());
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    // The format covers the whole marked text, so three characters give start 0 and length 3. It
    // is added after the input method's own attributes, which are kept; with no marked text they
    // are returned unchanged.
    attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, int(preedit.size()), format));
    return attributes;
}
