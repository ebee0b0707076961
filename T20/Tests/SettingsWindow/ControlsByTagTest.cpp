// Controls reached by tag, and the reading order of the Tab key.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QSpinBox>
#include <QWidget>

#include <memory>

#include "ui/ZQControlsByTag.h"

namespace {

// Creates a T under parent and stores the tag as the dynamic property "tag", the same property the
// tests set by hand on a container. The parent owns the widget, so tests use the returned pointer
// without deleting it.
template <typename T>
T* Tagged(QWidget* parent, int tag) {
    auto* widget = new T(parent);
    widget->setProperty("tag", tag);
    return widget;
}

// Builds a combo box whose items each carry a tag of their own, separate from the tag of the box.
// An item's data goes in right after its addItem, because count() - 1 is then the index of that
// item. For {9, -2, 7} the item at index 1 reads "-2" and has tag -2.
QComboBox* PopUp(QWidget* parent, int tag, const QList<int>& itemTags) {
    auto* combo = Tagged<QComboBox>(parent, tag);
    for (int itemTag : itemTags) {
        combo->addItem(QString::number(itemTag));
        combo->setItemData(combo->count() - 1, itemTag, kMenuItemTagRole);
    }
    return combo;
}

QPixmap Filled(Qt::GlobalColor color) {
    QPixmap pixmap(4, 4);
    pixmap.fill(color);
    return pixmap;
}

}  // namespace

// The lookup has to pass through box, which has no tag, to reach the field tagged 3. ownWindow is
// also a child of the container, but the Qt::Window flag makes it a window of its own, so the
// field tagged 4 inside it must stay out of reach. A null root gives nullptr.
TEST(ControlsByTag, FindsTheContainerItselfAndNestedControlsButNotOtherWindows) {
    QWidget container;
    container.setProperty("tag", 9);
    auto* box = new QWidget(&container);
    auto* nested = Tagged<QLineEdit>(box, 3);
    auto* ownWindow = new QWidget(&container, Qt::Window);
    Tagged<QLineEdit>(ownWindow, 4);

    EXPECT_EQ(ViewWithTag(&container, 9), &container);
    EXPECT_EQ(ViewWithTag(&container, 3), nested);
    EXPECT_EQ(ViewWithTag(&container, 4), nullptr);
    EXPECT_EQ(ViewWithTag(nullptr, 3), nullptr);
}

// No control has tag 77. The getters then answer -1 or a null string, not merely an empty one, and
// the setters do nothing. The field tagged 1 shows that a miss does not land on some other
// control.
TEST(ControlsByTag, MissingControlAnswersTheStatedValuesAndChangesNothing) {
    QWidget container;
    auto* edit = Tagged<QLineEdit>(&container, 1);
    edit->setText(QStringLiteral("kept"));

    EXPECT_EQ(GetItemIntValue(&container, 77), -1);
    EXPECT_EQ(GetMenuItemIntValue(&container, 77), -1);
    EXPECT_EQ(GetMenuItemWithTag(&container, 77, 1), -1);
    EXPECT_TRUE(GetItemString(&container, 77).isNull());
    SetItemIntValue(&container, 77, 5);
    SetItemString(&container, 77, QStringLiteral("lost"));
    SetItemHidden(&container, 77, true);
    SetItemEnabled(&container, 77, false);
    EXPECT_EQ(edit->text(), QStringLiteral("kept"));
    EXPECT_TRUE(edit->isEnabled());
}

// Five items have indexes 0 to 4. Writing 5 therefore leaves the earlier selection 2 in place,
// while 4 is taken.
TEST(ControlsByTag, PopUpIndexIsSetOnlyBelowItsItemCount) {
    QWidget container;
    auto* combo = PopUp(&container, 10, {100, 101, 102, 103, 104});
    combo->setCurrentIndex(2);

    SetItemIntValue(&container, 10, 5);  // five items: index 5 does not exist
    EXPECT_EQ(GetItemIntValue(&container, 10), 2);
    SetItemIntValue(&container, 10, 4);
    EXPECT_EQ(GetItemIntValue(&container, 10), 4);
    SetItemIntValue(&container, 10, -1);  // a negative index is passed on: no selection
    EXPECT_EQ(GetItemIntValue(&container, 10), -1);
}

// Position and tag are two separate numbers here: tags 9, -2 and 7 sit at indexes 0, 1 and 2.
// GetMenuItemWithTag turns a tag into an index, GetItemIntValue reads the selected index, and
// GetMenuItemIntValue reads the selected item's tag. As -1 also reports a miss, an item tagged -1
// could not be told from no item.
TEST(ControlsByTag, MenuItemsAreAddressedByTheirOwnTags) {
    QWidget container;
    PopUp(&container, 10, {9, -2, 7});
    auto* field = Tagged<QLineEdit>(&container, 11);
    field->setText(QStringLiteral("3"));

    EXPECT_EQ(GetMenuItemWithTag(&container, 10, 7), 2);
    EXPECT_EQ(GetMenuItemWithTag(&container, 10, 8), -1);
    SetMenuItemIntValue(&container, 10, -2);
    EXPECT_EQ(GetItemIntValue(&container, 10), 1);
    EXPECT_EQ(GetMenuItemIntValue(&container, 10), -2);
    SetMenuItemIntValue(&container, 10, 8);  // no such item: selection stays
    EXPECT_EQ(GetMenuItemIntValue(&container, 10), -2);

    EXPECT_EQ(GetMenuItemIntValue(&container, 11), -1);  // a text field has no menu
    EXPECT_EQ(GetItemIntValue(&container, 11), 3);
}

TEST(ControlsByTag, IntValuesOfOtherControls) {
    QWidget container;
    auto* check = Tagged<QCheckBox>(&container, 1);
    auto* spin = Tagged<QSpinBox>(&container, 2);
    // A QSpinBox starts with the range 0 to 99 and clamps what it is given, so without the wider
    // range the -42 below would become 0.
    spin->setRange(-100, 100);
    auto* label = Tagged<QLabel>(&container, 3);

    SetItemIntValue(&container, 1, 1);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(GetItemIntValue(&container, 1), 1);
    SetItemIntValue(&container, 2, -42);
    EXPECT_EQ(spin->value(), -42);
    // A label keeps its number only as text, so the value must be written as plain digits, without
    // a group separator, and parsed back from them.
    SetItemIntValue(&container, 3, 1200);
    EXPECT_EQ(label->text(), QStringLiteral("1200"));
    EXPECT_EQ(GetItemIntValue(&container, 3), 1200);
}

TEST(ControlsByTag, StringsHiddenAndEnabled) {
    QWidget container;
    auto* label = Tagged<QLabel>(&container, 802);
    SetItemString(&container, 802, QStringLiteral("Scanning"));
    EXPECT_EQ(label->text(), QStringLiteral("Scanning"));
    EXPECT_EQ(GetItemString(&container, 802), QStringLiteral("Scanning"));
    SetItemHidden(&container, 802, true);
    // The container is never shown, so isVisible() would be false with or without the call.
    // isHidden() reads the label's own hidden state.
    EXPECT_TRUE(label->isHidden());
    SetItemEnabled(&container, 802, false);
    EXPECT_FALSE(label->isEnabled());
}

TEST(ControlsByTag, ImageViewWithTwoImagesShowsTheOneForItsState) {
    QWidget container;
    auto* stepper = Tagged<QLabel>(&container, 205);
    const QPixmap normal = Filled(Qt::red);
    const QPixmap grey = Filled(Qt::gray);
    // The list holds the image for the enabled state first and the one for the disabled state
    // second.
    stepper->setProperty("representedObject", QVariantList{QVariant(normal), QVariant(grey)});
    auto* plain = Tagged<QLabel>(&container, 206);
    plain->setPixmap(normal);

    // The stepper has no pixmap yet, so this call itself has to put the grey one in. The label
    // tagged 206 has no image list, and there only the enabled state may change.
    SetItemEnabled(&container, 205, false);
    EXPECT_FALSE(stepper->isEnabled());
    EXPECT_EQ(stepper->pixmap().toImage(), grey.toImage());
    SetItemEnabled(&container, 205, true);
    EXPECT_EQ(stepper->pixmap().toImage(), normal.toImage());

    SetItemEnabled(&container, 206, false);
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_EQ(plain->pixmap().toImage(), normal.toImage());
}

struct RowCase {
    const char* name;
    int topB;
    int expected;  // ArrangeView(a, b) with a at (100, 50), b at (20, topB)
};

class ReadingOrder : public ::testing::TestWithParam<RowCase> {};

// Both argument orders are checked because a comparison used for sorting must change sign when its
// arguments are swapped.
TEST_P(ReadingOrder, RowsWithinEightPixelsReadLeftToRight) {
    QWidget parent;
    parent.resize(400, 400);
    auto* a = new QCheckBox(&parent);
    a->setGeometry(100, 50, 60, 20);
    auto* b = new QCheckBox(&parent);
    b->setGeometry(20, GetParam().topB, 60, 20);
    EXPECT_EQ(ArrangeView(a, b), GetParam().expected);
    EXPECT_EQ(ArrangeView(b, a), -GetParam().expected);
}

// With a at top 50, a top of 58 is 8 pixels away and still the same row, so b at left 20 reads
// before a at 100 and the result is 1. At 59 the distance is 9, b falls into a lower row, a reads
// first and the result is -1. With b higher up, b comes first in both cases.
INSTANTIATE_TEST_SUITE_P(ControlsByTag, ReadingOrder,
                         ::testing::Values(RowCase{"lowerByEight", 58, 1}, RowCase{"higherByEight", 42, 1},
                                           RowCase{"lowerByNine", 59, -1}, RowCase{"higherByNine", 41, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tops 10 and 14 count as one row and the left edges are equal, so the result is 0 although the
// frames differ.
TEST(ControlsByTag, SameRowAndSameLeftIsEqual) {
    QWidget parent;
    auto* a = new QWidget(&parent);
    a->setGeometry(10, 10, 5, 5);
    auto* b = new QWidget(&parent);
    b->setGeometry(10, 14, 5, 5);
    EXPECT_EQ(ArrangeView(a, b), 0);
}

TEST(ControlsByTag, DeepWalkIsDepthFirstInReadingOrderAndEntersScrolledContent) {
    QWidget window;
    // The children are created in the opposite of their reading order, so the expected list can
    // only come from their geometry. left at top 5 and right at top 0 share a row, hence left and
    // its inner view come before right.
    auto* bottom = new QWidget(&window);
    bottom->setGeometry(0, 200, 100, 50);
    auto* right = new QWidget(&window);
    right->setGeometry(150, 0, 100, 50);
    auto* left = new QWidget(&window);
    left->setGeometry(0, 5, 100, 50);
    auto* inner = new QWidget(left);
    auto* scroll = new QScrollArea(bottom);
    // Made without a parent because setWidget takes ownership and moves it inside the scroll area.
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* inContent = new QWidget(content);

    const QList<QWidget*> walk = GetDeepSubViews(&window);
    // The scroll area is followed directly by its content: the viewport and scroll bars that Qt
    // creates inside it are not part of the walk.
    const QList<QWidget*> expected{&window, left, inner, right, bottom, scroll, content, inContent};
    EXPECT_EQ(walk, expected);
    EXPECT_TRUE(GetDeepSubViews(nullptr).isEmpty());
}

TEST(ControlsByTag, KeyLoopLinksEveryViewAndClosesTheRing) {
    QWidget window;
    auto* second = new QLineEdit(&window);
    second->setGeometry(0, 100, 50, 20);
    auto* first = new QLineEdit(&window);
    first->setGeometry(0, 0, 50, 20);
    RecalcKeyViewLoop(&window);
    // The link is kept in the dynamic property "nextKeyView" as a QObject pointer. A view without
    // the property would give nullptr here.
    auto next = [](QWidget* w) { return w->property("nextKeyView").value<QObject*>(); };
    EXPECT_EQ(next(&window), first);
    EXPECT_EQ(next(first), second);
    EXPECT_EQ(next(second), &window);

    // A window without children is a ring of one and links to itself.
    QWidget alone;
    RecalcKeyViewLoop(&alone);
    EXPECT_EQ(next(&alone), &alone);
}
