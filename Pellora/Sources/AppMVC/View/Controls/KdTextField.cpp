/*
 * Filters, colours and lays out line edits, combo boxes and labels built on Qt widgets. Committed
 * text passes through a validator and composed text through inputMethodEvent, and both ask the one
 * KdInputFilter the field holds. A cell, when set, paints the background before Qt draws the text
 * and gives the text rectangle, which a field turns into margins and the combo box into its
 * editor's geometry. The in-place editor ends through one method, reached by key or by loss of
 * focus. Labels watch their container's resizes through an event filter and move their related
 * control along.
 */
#include "KdTextField.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QValidator>
#include <cmath>

#include "KdControlsNotifications.h"
#include "KdTextCells.h"
#include "KdUI.h"

namespace {

// Checks each change of a line edit against the filter. The text before the change is the
// last text the line edit reported, so the change itself can be told apart from the rest.
class FilterValidator : public QValidator {
public:
    // The filter is held by reference, so later changes to the field's rules apply without a new
    // validator. The edit is the QObject parent and deletes this object.
    FilterValidator(const KdInputFilter& filter, QLineEdit* edit) : QValidator(edit), mFilter(filter) {
        mLast = edit->text();
        // textChanged comes only after validation, so while validate runs mLast still holds the
        // text from before the change.
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { mLast = text; });
    }
    State validate(QString& input, int&) const override {
        // QLineEdit also validates unchanged text, for example before it emits returnPressed.
        // There is no change to judge then, so it must pass.
        if (input == mLast) return Acceptable;
        const KdInputFilter::Change c = KdInputFilter::difference(mLast, input);
        return mFilter.shouldChange(mLast, c.start, c.length, c.replacement, false).allow ? Acceptable : Invalid;
    }

private:
    const KdInputFilter& mFilter;
    QString mLast;
};

}  // namespace

// ---- KD_FTextField ----------------------------------------------------------------------

KD_FTextField::KD_FTextField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new FilterValidator(mFilter, this));
}

KD_FTextField::~KD_FTextField() = default;

bool KD_FTextField::event(QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange) {
        if (mCell) {
            mCell->applyTextColors(this);
        } else if (auto* combo = dynamic_cast<KD_FComboBox*>(parentWidget()); combo && combo->cell()) {
            // The combo box's own field takes the combo box cell's colours.
            combo->cell()->applyTextColors(this);
        }
    }
    return QLineEdit::event(event);
}

void KD_FTextField::setCell(std::unique_ptr<KdControlCell> cell) {
    mCell = std::move(cell);
    setFrame(!mCell);
    if (mCell) {
        mCell->applyTextColors(this);
        const QRect t = mCell->textRect(rect());
        // QRect::right() is left + width - 1, hence the extra 1. In a field 200 wide, a text
        // rectangle from 10 to 189 gives a right margin of 200 - 189 - 1 = 10.
        setTextMargins(t.left(), t.top(), width() - t.right() - 1, height() - t.bottom() - 1);
    } else {
        setTextMargins(0, 0, 0, 0);
    }
    update();
}

void KD_FTextField::resizeEvent(QResizeEvent* event) {
    if (mCell) {
        // The margins are distances from the edges worked out for one size, so they are computed
        // again before QLineEdit handles the new size.
        const QRect t = mCell->textRect(rect());
        setTextMargins(t.left(), t.top(), width() - t.right() - 1, height() - t.bottom() - 1);
    }
    QLineEdit::resizeEvent(event);
}

void KD_FTextField::paintEvent(QPaintEvent* event) {
    if (mCell) {
        // The painter lives only in this block: it must be gone before QLineEdit opens its own on
        // the same widget, which then draws the text over the background.
        QPainter painter(this);
        mCell->drawBackground(painter, rect(), this);
    }
    QLineEdit::paintEvent(event);
}

void KD_FTextField::inputMethodEvent(QInputMethodEvent* event) {
    // Composed text is not yet part of text(), so the validator never sees it and it is checked
    // here. An event with an empty preedit, such as a plain commit, goes on to QLineEdit, where
    // the validator judges the result.
    const QString preedit = event->preeditString();
    if (!preedit.isEmpty()) {
        const bool hasSelection = hasSelectedText();
        // A composition replaces the selection if there is one, otherwise it is inserted at the
        // cursor with length 0.
        const int start = hasSelection ? selectionStart() : cursorPosition();
        const int length = hasSelection ? int(selectedText().size()) : 0;
        const KdInputFilter::Decision d = mFilter.shouldChange(text(), start, length, preedit, true);
        if (!d.allow) {
            if (d.abandonMarkedText) {
                ++mAbandoned;
                if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
                // The reset ends the composition in the input method; the empty event removes the
                // marked text QLineEdit may still show from an earlier step.
                QInputMethodEvent clear;
                QLineEdit::inputMethodEvent(&clear);
            }
            if (d.postTextDidChange) emit textEdited(text());
            mPreedit.clear();
            event->accept();
            return;
        }
    }
    mPreedit = preedit;
    if (!preedit.isEmpty() && KdTextView::isAttached(this)) {
        // The attributes of an input method event cannot be changed, so a new one is built. Its
        // commit string and replacement range must be copied too, or text committed by the same
        // event would be lost.
        QInputMethodEvent themed(preedit, KdTextView::customizeMarkedText(*event));
        themed.setCommitString(event->commitString(), event->replacementStart(), event->replacementLength());
        QLineEdit::inputMethodEvent(&themed);
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

// ---- KD_FComboBox -----------------------------------------------------------------------

KD_FComboBox::KD_FComboBox(QWidget* parent) : QComboBox(parent), mEdit(new KD_FTextField) {
    setEditable(true);
    // The combo box takes ownership of mEdit here and drops the default editor that setEditable
    // created. NoInsert keeps typed text out of the list when Return is pressed.
    setLineEdit(mEdit);
    setInsertPolicy(QComboBox::NoInsert);
}

KD_FComboBox::~KD_FComboBox() = default;

void KD_FComboBox::setCell(std::unique_ptr<KdControlCell> cell) {
    mCell = std::move(cell);
    // The themed combo box cell themes the drop-down list too.
    if (dynamic_cast<KdComboBoxCell*>(mCell.get())) KdComboBoxCell::setUpDropDown(this);
    if (mCell) {
        setAttribute(Qt::WA_MacShowFocusRect, false);
        mCell->applyTextColors(this);
        if (QLineEdit* edit = lineEdit()) {
            edit->setFrame(false);
            mCell->applyTextColors(edit);
        }
    }
    update();
}

void KD_FComboBox::paintEvent(QPaintEvent* event) {
    if (!mCell) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    mCell->drawBackground(painter, rect(), this);
    if (QLineEdit* edit = lineEdit()) {
        const QRect t = mCell->textRect(rect());
        // QComboBox places its editor by the style, so it is moved to the cell's rectangle here.
        // The comparison stops each paint from causing another one.
        if (edit->geometry() != t) edit->setGeometry(t);
    }
}

// ---- KdTextField ------------------------------------------------------------------------

KdTextField::KdTextField(QWidget* parent) : KD_FTextField(parent) { setUpForInit(false); }

// Can run again after the constructor, which passes false, to turn the field into an in-place
// editor. The height is only ever raised, so a field taller than the minimum keeps its size.
void KdTextField::setUpForInit(bool isShortLife) {
    mIsShortLife = isShortLife;
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAutoFillBackground(false);
    // Drawn over the row it edits: no background of its own, and the theme's text colour
    // (the palette's, which follows a theme change).
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    if (height() < kMinimumHeight) resize(width(), kMinimumHeight);
    setMinimumHeight(kMinimumHeight);
}

void KdTextField::textDidEndEditing() {
    if (!mIsShortLife) return;
    // Cleared before anything else, because hide() takes the focus away and focusOutEvent calls
    // this method again. The second call then returns at once, so the name is posted once.
    mIsShortLife = false;
    const QString typed = text();
    kdPostValue(kShortLifeTextDidEndEditing, typed.isEmpty() ? QVariant() : QVariant(typed));
    hide();
    setParent(nullptr);
    // Deleted later because the call usually comes from the field's own key or focus handler,
    // which still has to return through this object.
    deleteLater();
}

void KdTextField::focusOutEvent(QFocusEvent* event) {
    // QLineEdit finishes its own focus handling first, before the field may be taken from its
    // parent.
    KD_FTextField::focusOutEvent(event);
    textDidEndEditing();
}

void KdTextField::keyPressEvent(QKeyEvent* event) {
    if (mIsShortLife && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Accepted and not passed on, so the Return that ends the edit does not also press the
        // default button of a KdWindow around it.
        event->accept();
        textDidEndEditing();
        return;
    }
    KD_FTextField::keyPressEvent(event);
}

// ---- KdStaticTextField ------------------------------------------------------------------

namespace {

// Shared by measuring and painting, so textWidth uses the same bold font that is drawn. A disabled
// label fades its text and its shadow by the same fraction.
KdTextAttributes staticAttributes(const QLabel* label, int kind) {
    const float alpha = label->isEnabled() ? 1.0f : KdUI::kDisabledFraction;
    KdTextAttributes a;
    a.font = label->font();
    a.font.setBold(true);
    QColor c = KdUI::staticTextColor(unsigned(kind));
    c.setAlphaF(alpha);
    a.color = c;
    a.shadow = KdUI::textShaowWithAlpha(alpha);
    a.alignment = label->alignment() & Qt::AlignHorizontal_Mask;
    a.lineBreak = Qt::ElideNone;
    return a;
}

}  // namespace

// A parent given to the constructor is set before this class's event() can be reached, so the
// watch is started by hand.
KdStaticTextField::KdStaticTextField(QWidget* parent) : QLabel(parent) { watchParent(); }

KdStaticTextField::~KdStaticTextField() {
    if (mWatched) mWatched->removeEventFilter(this);
}

void KdStaticTextField::setStaticTextControlKind(int kind) {
    mControlKind = kind;
    update();
}

void KdStaticTextField::syncEnableState() {
    setEnabled(!mRelatedObject || mRelatedObject->isEnabled());
}

void KdStaticTextField::syncStaticTextInView(QWidget* view) {
    if (!view) return;
    for (QObject* child : view->children()) {
        auto* sub = qobject_cast<QWidget*>(child);
        // Child windows are skipped together with everything inside them.
        if (!sub || sub->isWindow()) continue;
        syncStaticTextInView(sub);
        if (auto* label = dynamic_cast<KdStaticTextField*>(sub)) label->syncEnableState();
    }
}

int KdStaticTextField::textWidth() const {
    return int(std::ceil(KdTextStyle::sizeOfString(text(), staticAttributes(this, mControlKind)).width()));
}

void KdStaticTextField::viewFrameDidChangeForStaticText() {
    QWidget* container = parentWidget();
    if (!container) return;
    // A wrapping text of its own (an alert's message) keeps the column its owner gave it.
    if (wordWrap() && !mRelatedObject) return;
    const QRect bounds = container->rect();
    // Example: a container 400 wide gives 200 - 45 = 155. A text of 120 then gets width 155 and
    // the control starts at 160.
    const int half = int(std::ceil(bounds.width() * 0.5)) - 45;
    const int text = textWidth();
    int width = text > half ? text : half;
    setGeometry(bounds.x(), y(), width, height());
    if (!mRelatedObject) return;
    QWidget* control = mRelatedObject;
    int x = width + 5;
    control->move(x, control->y());
    const int right = x + control->width();
    if (right > bounds.width()) {
        // Continuing the example, a control 260 wide ends at 420, so with a scroll bar of 15 over
        // is 20 + 15 = 35. The control moves to 125 and the label shrinks to 120, which keeps the
        // gap of 5.
        const int over = right - bounds.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        control->move(x - over, control->y());
        setGeometry(bounds.x(), y(), width - over, height());
    }
}

void KdStaticTextField::watchParent() {
    if (mWatched == parentWidget()) return;
    if (mWatched) mWatched->removeEventFilter(this);
    mWatched = parentWidget();
    if (mWatched) mWatched->installEventFilter(this);
}

bool KdStaticTextField::eventFilter(QObject* watched, QEvent* event) {
    // The container already has its new size when Qt delivers the event. The event itself is not
    // consumed.
    if (watched == mWatched && event->type() == QEvent::Resize) viewFrameDidChangeForStaticText();
    return QLabel::eventFilter(watched, event);
}

bool KdStaticTextField::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) watchParent();
    return QLabel::event(event);
}

void KdStaticTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    KdTextAttributes attrs = staticAttributes(this, mControlKind);
    attrs.lineBreak = wordWrap() ? Qt::ElideNone : Qt::ElideRight;
    const QRect r = contentsRect();
    if (!wordWrap()) {
        KdTextStyle::drawString(painter, text(), r, attrs, false);
        return;
    }
    // A wrapping text is broken between words into the lines its width holds, as QLabel
    // measures it (the themed string draws one line).
    const QFontMetricsF metrics(attrs.font);
    qreal y = r.top();
    const auto drawLine = [&](const QString& line) {
        KdTextStyle::drawString(painter, line, QRectF(r.left(), y, r.width(), metrics.height()), attrs, false);
        y += metrics.lineSpacing();
    };
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // A word wider than the label gets a line of its own and is not split. The check for
            // an empty line avoids drawing a blank one before it.
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > r.width()) {
                drawLine(line);
                line = word;
            } else {
                line = longer;
            }
        }
        // Also runs for an empty paragraph, so a blank line in the text keeps its height.
        drawLine(line);
    }
}
