/*
 * Checks how text input is filtered by character set and length, first in KdInputFilter alone and
 * then through the field and combo box that use it, and how the text fields and static labels
 * behave around that. The filter judges a proposed change as a whole and answers with three flags:
 * allow it, abandon the composed text, announce a text change. The widget tests feed it typing,
 * insertion and input method events and look at the resulting text and the count of abandoned
 * compositions. The last tests cover a field that removes itself after editing and labels that
 * follow a related control.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QStyle>
#include <memory>

#include "ControlsTestSupport.h"
#include "KdInputFilter.h"
#include "KdTextField.h"
#include "NotificationRecorder.h"

namespace {

// Builds a filter that accepts digits only, up to the given length. Both limits are set because,
// as the cases below show, a length without a character set is not enforced.
KdInputFilter digits(int length) {
    KdInputFilter f;
    f.setValidCharsInString(QStringLiteral("1234567890"));
    f.setValidLength(length);
    return f;
}

}  // namespace

TEST(KdInputFilter, DecisionsForProposedChanges) {
    struct Case {
        const char* name;
        // Each case replaces length characters of current from start with replacement; marked says
        // that the text is still being composed. The last three flags are the expected answer.
        KdInputFilter filter;
        QString current;
        int start, length;
        QString replacement;
        bool marked;
        bool allow, abandon, didChange;
    };
    KdInputFilter lengthOnly;
    lengthOnly.setValidLength(2);
    KdInputFilter setOnly;
    setOnly.setInvalidCharsInString(QStringLiteral("/:"));
    // The length is judged after the replacement: "12" with one digit replaced gives 2 - 1 + 1 = 2
    // and passes a limit of 2, while adding a third digit gives 3 and is refused. A length alone
    // lets "abc" grow to 7 characters despite its limit of 2. Only composed text is abandoned, and
    // only the length refusal also asks for a text change.
    const Case cases[] = {
        {"digit within length", digits(2), "1", 1, 0, "2", false, true, false, false},
        {"third digit refused", digits(2), "12", 2, 0, "3", false, false, false, false},
        {"paste digit and letter refused whole", digits(5), "", 0, 0, "1a", false, false, false, false},
        {"replace a selected digit keeps length", digits(2), "12", 0, 1, "3", false, true, false, false},
        {"length without a set accepts anything", lengthOnly, "abc", 3, 0, "defg", false, true, false, false},
        {"set without length accepts any length", setOnly, QString(300, QChar('a')), 300, 0, "bb", false, true, false,
         false},
        {"invalid character refused", setOnly, "ab", 2, 0, "c/d", false, false, false, false},
        {"composed refused character cancels", digits(5), "1", 1, 0, "x", true, false, true, false},
        {"composed past the length cancels and announces", digits(2), "12", 2, 0, "3", true, false, true, true},
    };
    for (const Case& c : cases) {
        const auto d = c.filter.shouldChange(c.current, c.start, c.length, c.replacement, c.marked);
        EXPECT_EQ(d.allow, c.allow) << c.name;
        EXPECT_EQ(d.abandonMarkedText, c.abandon) << c.name;
        EXPECT_EQ(d.postTextDidChange, c.didChange) << c.name;
    }
}

TEST(KdInputFilter, DifferenceFindsTheReplacedRange) {
    // The two strings share "ab" in front and "ef" behind, so what remains is "cd" at position 2,
    // replaced by "XY".
    const auto c = KdInputFilter::difference(QStringLiteral("abcdef"), QStringLiteral("abXYef"));
    EXPECT_EQ(c.start, 2);
    EXPECT_EQ(c.length, 2);
    EXPECT_EQ(c.replacement, QStringLiteral("XY"));
    // Every "a" is alike, so the new one could sit at several positions. The test therefore checks
    // only that nothing was removed and one "a" added, and leaves the start open.
    const auto insert = KdInputFilter::difference(QStringLiteral("aa"), QStringLiteral("aaa"));
    EXPECT_EQ(insert.length, 0);
    EXPECT_EQ(insert.replacement, QStringLiteral("a"));
}

TEST(KD_FTextField, TypingAndPastingAreFiltered) {
    KD_FTextField field;
    field.setValidCharsInString(QStringLiteral("1234567890"));
    field.setValidLength(2);
    // The keys arrive one at a time, so "1" and "2" are taken and only the third is refused. An
    // insertion is a single change and stands or falls as a whole.
    ctltest::typeText(&field, QStringLiteral("123"));
    EXPECT_EQ(field.text(), QStringLiteral("12"));

    field.clear();
    field.insert(QStringLiteral("1a"));
    EXPECT_EQ(field.text(), QString()) << "a paste with one refused character is refused whole";

    // The field is already full, yet replacing the selected "1" keeps the length at 2, so "3" is
    // accepted.
    field.setText(QStringLiteral("12"));
    field.setSelection(0, 1);
    field.insert(QStringLiteral("3"));
    EXPECT_EQ(field.text(), QStringLiteral("32"));
}

TEST(KD_FTextField, RefusedCompositionIsCancelled) {
    KD_FTextField field;
    field.setValidCharsInString(QStringLiteral("1234567890"));
    field.setValidLength(2);
    int edits = 0;
    // Qt emits textEdited for user edits and not for setText(), so the setText() calls below leave
    // the count alone.
    QObject::connect(&field, &QLineEdit::textEdited, [&edits](const QString&) { ++edits; });

    // The first argument is the preedit text, which is still being composed and not committed. The
    // filter thus has to act before the text becomes part of the field.
    QInputMethodEvent letter(QStringLiteral("x"), {});
    QApplication::sendEvent(&field, &letter);
    EXPECT_EQ(field.abandonedCompositions(), 1);
    EXPECT_EQ(edits, 0);

    field.setText(QStringLiteral("12"));
    // "12" plus a composed "3" would make 3 characters where 2 are allowed. The composition is
    // dropped and textEdited comes once, although the text itself stays "12".
    QInputMethodEvent tooLong(QStringLiteral("3"), {});
    QApplication::sendEvent(&field, &tooLong);
    EXPECT_EQ(field.abandonedCompositions(), 2);
    EXPECT_EQ(edits, 1) << "a composition cut by the length announces a text change";
    EXPECT_EQ(field.text(), QStringLiteral("12"));

    field.setText(QStringLiteral("1"));
    // "1" plus "2" just reaches the limit of 2, so the count of abandoned compositions stays where
    // it was.
    QInputMethodEvent fine(QStringLiteral("2"), {});
    QApplication::sendEvent(&field, &fine);
    EXPECT_EQ(field.abandonedCompositions(), 2);
}

TEST(KD_FComboBox, EditingIsFiltered) {
    KD_FComboBox combo;
    combo.setInvalidCharsInString(QStringLiteral("\r\n/"));
    combo.setValidLength(4);
    // The slash makes the whole insertion fail, so the box is still empty and "abcd" then fits the
    // limit of 4 exactly. The "e" after it would be a fifth character.
    combo.lineEdit()->insert(QStringLiteral("ab/c"));
    EXPECT_EQ(combo.currentText(), QString());
    combo.lineEdit()->insert(QStringLiteral("abcd"));
    combo.lineEdit()->insert(QStringLiteral("e"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("abcd"));
}

TEST(KD_FComboBox, RefusedCompositionIsCancelledAsInAField) {
    KD_FComboBox combo;
    combo.setValidCharsInString(QStringLiteral("1234567890"));
    combo.setValidLength(2);
    // The composition count lives in the filtered line edit. If the combo box used another editor,
    // the events below would go past it, so the test stops here.
    ASSERT_EQ(combo.lineEdit(), combo.filteredLineEdit());
    QInputMethodEvent letter(QStringLiteral("x"), {});
    QApplication::sendEvent(combo.lineEdit(), &letter);
    EXPECT_EQ(combo.filteredLineEdit()->abandonedCompositions(), 1);
    combo.lineEdit()->insert(QStringLiteral("12"));
    QInputMethodEvent tooLong(QStringLiteral("3"), {});
    QApplication::sendEvent(combo.lineEdit(), &tooLong);
    EXPECT_EQ(combo.filteredLineEdit()->abandonedCompositions(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("12"));
    EXPECT_EQ(combo.inputFilter().validLength(), 2);
}

TEST(KdTextField, SetUpGivesAtLeastTheMinimumHeight) {
    KdTextField field;
    field.resize(120, 10);
    field.setUpForInit(false);
    EXPECT_GE(field.height(), KdTextField::kMinimumHeight);
    EXPECT_FALSE(field.hasFrame());
    EXPECT_FALSE(field.isShortLife());
}

TEST(KdTextField, ShortLifeFieldAnnouncesTheNameAndRemovesItself) {
    QWidget container;
    auto* field = new KdTextField(&container);
    field->setUpForInit(true);
    field->setInvalidCharsInString(QStringLiteral("\r\n"));
    field->setValidLength(40);
    // The field deletes itself, so the guard is the way to see that without touching a dangling
    // pointer.
    QPointer<KdTextField> guard(field);
    NotificationRecorder rec({kShortLifeTextDidEndEditing});
    field->setText(QStringLiteral("Receipts"));
    ctltest::keyPress(field, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(rec.entries.size(), 1);
    EXPECT_EQ(rec.entries[0].value.toString(), QStringLiteral("Receipts"));
    // Once it has no parent the container no longer deletes the field, and its own deferred
    // deletion has to do it.
    EXPECT_EQ(field->parentWidget(), nullptr);
    EXPECT_FALSE(field->isShortLife());
    // The object still exists here because its deletion is only queued. The short-life flag was
    // cleared by the first end, which keeps a second one from announcing the name again.
    field->textDidEndEditing();
    EXPECT_EQ(rec.entries.size(), 1) << "a second end does nothing special";
    // Deferred deletions wait for an event loop, and the test runs none, so they are delivered by
    // hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(KdTextField, EmptyShortLifeFieldAnnouncesNothingTyped) {
    QWidget container;
    auto* field = new KdTextField(&container);
    field->setUpForInit(true);
    NotificationRecorder rec({kShortLifeTextDidEndEditing});
    field->textDidEndEditing();
    ASSERT_EQ(rec.entries.size(), 1);
    // The end is still announced when nothing was typed. Receivers have to expect a null object in
    // that case.
    EXPECT_EQ(rec.entries[0].object, nullptr);
    EXPECT_EQ(field->parentWidget(), nullptr);
}

TEST(KdStaticTextField, FollowsItsRelatedControlsEnabledState) {
    QWidget view;
    auto* group = new QWidget(&view);
    auto* control = new QPushButton(group);
    auto* label = new KdStaticTextField(group);
    auto* free = new KdStaticTextField(&view);
    label->setRelatedObject(control);
    control->setEnabled(false);
    free->setEnabled(false);
    // The label sits inside a nested group, so the sync has to reach deeper than the view's direct
    // children. It also re-enables the free label, which was disabled by hand just before.
    KdStaticTextField::syncStaticTextInView(&view);
    EXPECT_FALSE(label->isEnabled());
    EXPECT_TRUE(free->isEnabled()) << "a label without a related control is always enabled";
    control->setEnabled(true);
    KdStaticTextField::syncStaticTextInView(&view);
    EXPECT_TRUE(label->isEnabled());
}

TEST(KdStaticTextField, LaysItselfOutBesideItsControl) {
    QWidget container;
    container.resize(400, 100);
    auto* label = new KdStaticTextField(&container);
    label->setText(QStringLiteral("Size"));
    label->setGeometry(30, 20, 50, 20);
    auto* control = new QWidget(&container);
    control->setGeometry(0, 18, 120, 24);
    label->setRelatedObject(control);
    container.show();

    // Layout happens when the container is resized, and one extra pixel of height is enough to
    // trigger it. The container was shown first because Qt holds back resize events for hidden
    // widgets.
    container.resize(400, 101);
    // Half of 400 less 45 gives a label width of 155, and the control starts 5 further on at x
    // 160. Both keep their own y and height.
    const int half = 200 - 45;
    ASSERT_LT(label->textWidth(), half);
    EXPECT_EQ(label->geometry(), QRect(0, 20, half, 20));
    EXPECT_EQ(control->geometry(), QRect(half + 5, 18, 120, 24));

    control->resize(300, 24);
    container.resize(400, 102);
    // A control 300 wide would end at 460, which is 60 too far, and the width of a scroll bar is
    // added on top. With a bar of 16, for example, both the control and the label's right edge
    // give way by 76. The extent depends on the style, so it is read and not written as a number.
    const int over = (half + 5 + 300) - 400 + label->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(control->x(), half + 5 - over);
    EXPECT_EQ(label->width(), half - over);

    // Sixty wide letters need more than the 155 pixels of the half, and without a related control
    // only the label itself is laid out.
    label->setText(QString(60, QChar('W')));
    label->setRelatedObject(nullptr);
    container.resize(400, 103);
    EXPECT_EQ(label->width(), label->textWidth()) << "a wider text keeps its own width";
}
