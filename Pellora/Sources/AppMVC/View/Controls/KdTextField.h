// The application's text controls:
//  - KD_FTextField and KD_FComboBox refuse characters and lengths while the user types,
//    pastes, drops or composes (KdInputFilter);
//  - KdTextField is the themed field, and with the short-life flag the in-place editor of a
//    new job's name, which announces the typed name ("kShortLifeTextDidEndEditing") and
//    removes itself after its one edit;
//  - KdStaticTextField is a label that follows the enabled state of the control it names and
//    lays itself out beside it when its container changes size.
// A control's themed look comes from a cell (KdTextCells.h) the control owns; without one it
// draws as a plain Qt control. Main thread only.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <memory>

#include "KdInputFilter.h"

class QPainter;

// The themed drawing of a control: what a cell does for its control.
class KdControlCell {
public:
    virtual ~KdControlCell() = default;
    // Draws the control's background in `frame` (the control's rectangle, Qt coordinates).
    virtual void drawBackground(QPainter& painter, const QRect& frame, QWidget* controlView) = 0;
    // Where the text goes inside `frame`.
    virtual QRect textRect(const QRect& frame) const = 0;
    // Applies the cell's text colours to the control (theme changes call it again).
    virtual void applyTextColors(QWidget* controlView) = 0;
};

class KD_FTextField : public QLineEdit {
public:
    explicit KD_FTextField(QWidget* parent = nullptr);
    ~KD_FTextField() override;

    void setInvalidCharsInString(const QString& chars) { mFilter.setInvalidCharsInString(chars); }
    void setValidCharsInString(const QString& chars) { mFilter.setValidCharsInString(chars); }
    void setValidLength(int length) { mFilter.setValidLength(length); }
    const KdInputFilter& inputFilter() const { return mFilter; }

    // Takes ownership of the themed cell; null returns to the plain look.
    void setCell(std::unique_ptr<KdControlCell> cell);
    KdControlCell* cell() const { return mCell.get(); }

    // Compositions the filter cancelled (an input method's marked text that was refused).
    int abandonedCompositions() const { return mAbandoned; }

protected:
    // A new application palette (a theme change): the cell's text colours again.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    class Validator;
    KdInputFilter mFilter;
    std::unique_ptr<KdControlCell> mCell;
    QString mPreedit;
    int mAbandoned = 0;
};

// The combo box edits in a KD_FTextField, so typing, pasting and composing are filtered
// alike; the filter calls go to that field.
class KD_FComboBox : public QComboBox {
public:
    explicit KD_FComboBox(QWidget* parent = nullptr);
    ~KD_FComboBox() override;

    void setInvalidCharsInString(const QString& chars) { mEdit->setInvalidCharsInString(chars); }
    void setValidCharsInString(const QString& chars) { mEdit->setValidCharsInString(chars); }
    void setValidLength(int length) { mEdit->setValidLength(length); }
    const KdInputFilter& inputFilter() const { return mEdit->inputFilter(); }
    KD_FTextField* filteredLineEdit() const { return mEdit; }

    void setCell(std::unique_ptr<KdControlCell> cell);
    KdControlCell* cell() const { return mCell.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KD_FTextField* mEdit;
    std::unique_ptr<KdControlCell> mCell;
};

class KdTextField : public KD_FTextField {
public:
    // Minimum height of a themed field.
    static constexpr int kMinimumHeight = 26;

    explicit KdTextField(QWidget* parent = nullptr);
    // No frame, no background, white text, at least 26 points high; the flag makes the
    // field an in-place editor that ends itself after one edit.
    void setUpForInit(bool isShortLife);
    bool isShortLife() const { return mIsShortLife; }

    // The end of editing (Return, Enter or the focus leaving): an in-place editor clears its
    // flag, posts "kShortLifeTextDidEndEditing" with the typed text (a null object when it is
    // empty) and removes itself from its parent (it is deleted later).
    void textDidEndEditing();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool mIsShortLife = false;
};

class KdStaticTextField : public QLabel {
public:
    explicit KdStaticTextField(QWidget* parent = nullptr);
    ~KdStaticTextField() override;

    // The control the label names (may be null).
    void setRelatedObject(QWidget* control) { mRelatedObject = control; }
    QWidget* relatedObject() const { return mRelatedObject; }

    // 4096 static colour, 4352 title colour, 4608 the third colour.
    void setStaticTextControlKind(int kind);
    int staticTextControlKind() const { return mControlKind; }

    // Enabled when there is no related control or it is enabled.
    void syncEnableState();
    // Syncs every KdStaticTextField below `view`, depth first (a view's own descendants
    // before the view); `view` itself is not synced.
    static void syncStaticTextInView(QWidget* view);

    // The layout beside the related control, run when the label's container changes size:
    // the label goes to the container's left edge with the larger of half the container
    // less 45 and its text width; the related control follows 5 points to the right and, when
    // it would pass the container's right edge, pulls itself and the label left by the
    // overflow plus a scroll bar's width.
    void viewFrameDidChangeForStaticText();
    // The text width the layout uses (the themed bold font).
    int textWidth() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void watchParent();
    QPointer<QWidget> mRelatedObject;
    QPointer<QWidget> mWatched;
    int mControlKind = 4096;
};
