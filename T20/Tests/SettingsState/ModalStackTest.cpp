// The window class's stack of modal panels and its shield, the filtered text field and
// the label that follows its control.
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "StateTestSupport.h"
#include "ui/ZQUIClasses.h"

namespace {

using FWindow = ComKestoElectronicsT20FWindow;

// A click where the window's topmost child at that point receives it, as the platform
// routes it.
void ClickAt(QWidget* window, QPoint at) {
    // childAt() gives the topmost child at the point, so a shield lying over a button receives the
    // click in its place. It gives null where no child lies, and then the window itself is the
    // target.
    QWidget* target = window->childAt(at);
    if (target == nullptr) target = window;
    // Mouse events carry positions in the receiver's own coordinates: 20,20 in the window becomes
    // 10,10 in a button placed at 10,10.
    const QPoint local = target->mapFrom(window, at);
    const QPointF global = target->mapToGlobal(QPointF(local));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The last button argument is the state after the event, so the press lists the left button as
    // held and the release lists none.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers before it returns, so a caller can check its click counter straight
    // after ClickAt. A push button counts a click when it has had both the press and the release.
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

}  // namespace

TEST(ModalStack, ASecondShieldChangesNothing) {
    FWindow window;
    window.resize(300, 200);
    window.setShieldWindow(true);
    QWidget* first = window.shieldWindow();
    ASSERT_NE(first, nullptr);
    window.setShieldWindow(false);
    EXPECT_EQ(window.shieldWindow(), first);
    // Counting the children by name also finds a second shield that was created but that
    // shieldWindow() does not report.
    EXPECT_EQ(window.findChildren<QWidget*>(QStringLiteral("kdShieldWindow")).size(), 1);
    EXPECT_EQ(first->geometry(), window.rect()) << "it covers the window";
    window.removeShieldWindow();
    EXPECT_EQ(window.shieldWindow(), nullptr);
}

TEST(ModalStack, AShieldedWindowCannotBecomeKeyOrMainAndSwallowsClicks) {
    FWindow window;
    window.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    button->setGeometry(10, 10, 100, 30);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    EXPECT_TRUE(window.canBecomeKeyWindow());
    // The click without a shield is the baseline: it shows that this point reaches the button, so
    // an unchanged count later is the shield's doing.
    ClickAt(&window, QPoint(20, 20));
    EXPECT_EQ(clicks, 1);

    window.setShieldWindow(true);
    EXPECT_FALSE(window.canBecomeKeyWindow());
    EXPECT_FALSE(window.canBecomeMainWindow());
    ClickAt(&window, QPoint(20, 20));
    EXPECT_EQ(clicks, 1) << "the click went to the shield";
    window.resize(500, 400);
    EXPECT_EQ(window.shieldWindow()->geometry(), window.rect()) << "it follows the window's size";
}

// Keys reach the window's focus widget, which the shield does not cover.
TEST(ModalStack, AShieldedWindowsKeysGoNowhereAndTheFocusComesBackAfterwards) {
    // Run both ways because a window keeps its focus widget while hidden, and the shield has to
    // take over that remembered focus too.
    for (const bool shown : {true, false}) {
        FWindow window;
        window.resize(300, 200);
        auto* button = new QPushButton(QStringLiteral("Go"), &window);
        button->setGeometry(10, 10, 100, 30);
        button->setFocusPolicy(Qt::StrongFocus);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        if (shown) window.show();
        button->setFocus();
        // focusWidget() is used rather than hasFocus(), which also needs the window to be the
        // active one.
        ASSERT_EQ(window.focusWidget(), button);

        window.setShieldWindow(false);
        QWidget* focus = window.focusWidget();
        EXPECT_EQ(focus, window.shieldWindow()) << (shown ? "shown" : "hidden");
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // Space pressed and released is how a focused push button is clicked from the
            // keyboard, so both events are sent.
            QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            // The check above does not stop the test when it fails, so a null focus widget falls
            // back to the window instead of being dereferenced.
            QCoreApplication::sendEvent(focus != nullptr ? focus : &window, &key);
        }
        EXPECT_EQ(clicks, 0) << "a key while shielded pressed the button";

        window.removeShieldWindow();
        EXPECT_EQ(window.focusWidget(), button) << "the focus is given back";
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(window.focusWidget(), &key);
        }
        // Exactly one click: the pair of keys sent after the removal counts, and nothing sent
        // during the shielded time is delivered late.
        EXPECT_EQ(clicks, 1) << "the button works again";
    }
}

// The shield depends on the list of panels, not on which panel ends. The list goes from first and
// second to second alone, which keeps the shield, and then to empty, which removes it.
TEST(ModalStack, EndingTheLastOfTwoPanelsRemovesTheShieldEndingTheFirstKeepsIt) {
    FWindow window;
    window.resize(300, 200);
    window.show();
    QWidget first;
    QWidget second;
    FWindow::beginModalWindow(&first, &window);
    FWindow::beginModalWindow(&second, &window);
    EXPECT_EQ(window.modalWindows(), (QList<QWidget*>{&first, &second}));
    EXPECT_EQ(FWindow::behindWindow(&second), &window);
    EXPECT_TRUE(second.isVisible());

    FWindow::endModalWindow(&first);
    EXPECT_NE(window.shieldWindow(), nullptr) << "a panel is still over the window";
    EXPECT_FALSE(first.isVisible());
    EXPECT_EQ(FWindow::behindWindow(&first), nullptr);

    // The second argument decides whether the panel is hidden as well. Left out, as for the first
    // panel, it hides it; false takes the panel off the stack and leaves it on screen.
    FWindow::endModalWindow(&second, false);
    EXPECT_EQ(window.shieldWindow(), nullptr);
    EXPECT_TRUE(second.isVisible()) << "not ordered out when not asked";
    EXPECT_TRUE(window.modalWindows().isEmpty());
}

TEST(ModalStack, AnyWindowCanBeShieldedAndTheStackIgnoresNullAndRepeats) {
    QWidget palette;
    palette.resize(100, 100);
    // The static forms take a plain QWidget, so a window that is not an FWindow can be shielded
    // too.
    FWindow::setShieldWindow(&palette, false);
    EXPECT_NE(FWindow::shieldWindow(&palette), nullptr);
    FWindow::removeShieldWindow(&palette);
    EXPECT_EQ(FWindow::shieldWindow(&palette), nullptr);

    FWindow window;
    QWidget panel;
    window.setModalWindow(nullptr);
    window.setModalWindow(&panel);
    window.setModalWindow(&panel);
    // Three calls leave one entry: the null is skipped and the repeat is not added.
    EXPECT_EQ(window.modalWindows().size(), 1);
    // One call is enough to empty the list, since the panel was held once however often it was
    // set.
    window.clearModalWindow(&panel);
    EXPECT_TRUE(window.modalWindows().isEmpty());
}

TEST(KeyPanel, TakesTheKeyboardOnlyWhenNotAskedToWait) {
    ComKestoElectronicsT20FKeyPanel panel;
    EXPECT_TRUE(panel.canBecomeKeyWindow());
    panel.setBecomesKeyOnlyIfNeeded(true);
    EXPECT_FALSE(panel.canBecomeKeyWindow());
    // With this attribute Qt shows the panel without making it the active window.
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
}

// ----- filtered text field --------------------------------------------------------------

namespace {

// Sends one key press per character, so each is judged against the text the earlier ones left. The
// key code is unknown on purpose: the field has to go by the event's text.
void Type(QWidget* field, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

}  // namespace

struct ReplaceCase {
    const char* name;
    int from;
    // Zero replaces nothing and so inserts at from.
    int length;
    const char* replacement;
    bool allowed;
};

class DigitField : public ::testing::TestWithParam<ReplaceCase> {};

// The limit applies to the text that would result, here 3 minus the replaced length plus the new
// characters. One digit replaced by two gives 3 - 1 + 2 = 4 and is refused, while all three
// replaced by two gives 2 and is allowed.
TEST_P(DigitField, ReplacementsAreCheckedForCharactersAndResultingLength) {
    ComKestoElectronicsT20FTextField field;
    field.setValidCharsInString(QStringLiteral("0123456789"));
    field.setValidLength(3);
    field.setText(QStringLiteral("123"));
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(field.shouldChangeText(c.from, c.length, QString::fromLatin1(c.replacement)), c.allowed);
}

// Each refusal has a single cause. The letter would leave a text of length 1, so it fails on its
// character alone, and the two refused digit cases fail on length alone. An empty replacement has
// no character to refuse, so deletion passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DigitField,
    ::testing::Values(ReplaceCase{"FourthDigit", 3, 0, "4", false}, ReplaceCase{"Letter", 0, 3, "a", false},
                      ReplaceCase{"OneSelectedDigitByTwo", 1, 1, "45", false},
                      ReplaceCase{"AllThreeByTwo", 0, 3, "45", true}, ReplaceCase{"OneByOne", 2, 1, "9", true},
                      ReplaceCase{"Deletion", 0, 1, "", true}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST(TextField, TypingIsFilteredWhileTheProgramsTextIsNot) {
    ComKestoElectronicsT20FTextField field;
    field.setValidCharsInString(QStringLiteral("0123456789"));
    field.setValidLength(3);
    // The text grows to 1, then 12; the a is dropped, 3 makes it 123, and 4 would make four
    // characters.
    Type(&field, QStringLiteral("12a34"));
    EXPECT_EQ(field.text(), QStringLiteral("123")) << "the letter and the fourth digit were refused";
    // With everything selected the 7 replaces three characters and leaves one. Without the
    // selection it would be a fourth character and be refused.
    field.selectAll();
    Type(&field, QStringLiteral("7"));
    EXPECT_EQ(field.text(), QStringLiteral("7"));
    // setText() skips both checks, so six letters stay in a field limited to three digits.
    field.setText(QStringLiteral("abcdef"));
    EXPECT_EQ(field.text(), QStringLiteral("abcdef"));
}

TEST(TextField, RefusedCharactersAndNoLimitWithoutACharacterSet) {
    ComKestoElectronicsT20FTextField names;
    names.setInvalidCharsInString(QStringLiteral("/:"));
    Type(&names, QStringLiteral("a/b:c"));
    EXPECT_EQ(names.text(), QStringLiteral("abc"));

    ComKestoElectronicsT20FTextField free;
    free.setValidLength(2);  // only checked together with a character set
    Type(&free, QStringLiteral("abcd"));
    EXPECT_EQ(free.text(), QStringLiteral("abcd"));
}

// ----- labels of controls ---------------------------------------------------------------

TEST(StaticText, LabelsGreyWithTheirControlAndALabelWithoutOneStaysEnabled) {
    QWidget view;
    auto* group = new QWidget(&view);
    auto* box = new QCheckBox(group);
    auto* label = new ComKestoElectronicsT20FStaticTextField(group);
    label->setRelatedControl(box);
    auto* lonely = new ComKestoElectronicsT20FStaticTextField(&view);
    // Disabled first so that the sync has something to change: a label with no related control is
    // switched back on.
    lonely->setEnabled(false);

    box->setEnabled(false);
    // The walk starts at the outer view, while the label sits a level deeper in the group, so
    // nested widgets have to be reached as well.
    ComKestoElectronicsT20FStaticTextField::syncStaticTextInView(&view);
    EXPECT_FALSE(label->isEnabled());
    EXPECT_TRUE(lonely->isEnabled());

    box->setEnabled(true);
    ComKestoElectronicsT20FStaticTextField::syncStaticTextInView(&view);
    EXPECT_TRUE(label->isEnabled());
    EXPECT_EQ(label->relatedControl(), box);
}
