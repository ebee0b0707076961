// View order, the key-view loop, window placement, moving views between parents, menus and
// text measuring, on offscreen widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <cmath>

#include "KD_Func.h"
#include "PelUtilsMethod.h"

namespace {

// Makes a line edit, since it accepts keyboard focus, as the key loop tests need. The parent owns
// it. A negative tag leaves the "tag" property unset, so tag lookups cannot find the view.
QWidget* child(QWidget* parent, int x, int y, int w = 40, int h = 20, int tag = -1) {
    auto* view = new QLineEdit(parent);
    view->setGeometry(x, y, w, h);
    if (tag >= 0) view->setProperty("tag", tag);
    return view;
}

// SortViewFunc compares the top edge first and the left edge only within a row. It returns -1, 0
// or 1 like other comparison functions.
TEST(KdViewOrder, RowsFromTheTopThenLeftToRight) {
    QWidget window;
    QWidget* lowLeft = child(&window, 0, 100);
    QWidget* highRight = child(&window, 300, 10);
    QWidget* highLeft = child(&window, 5, 10);
    EXPECT_EQ(KD_Func::SortViewFunc(highLeft, highRight), -1);
    EXPECT_EQ(KD_Func::SortViewFunc(highRight, highLeft), 1);
    // The tops are 10 and 100, so the view at x 300 still comes before the one at x 0.
    EXPECT_EQ(KD_Func::SortViewFunc(highRight, lowLeft), -1) << "higher comes first whatever its x";
    EXPECT_EQ(KD_Func::SortViewFunc(lowLeft, lowLeft), 0);

    // Frames count in window coordinates, not in each view's own parent.
    auto* box = new QWidget(&window);
    // Placed at y 50 to fall between the rows at 10 and 100. Its child has y 0 in the box, which
    // would wrongly put it first if parent coordinates were compared.
    box->setGeometry(0, 50, 200, 100);
    QWidget* inBox = child(box, 0, 0);  // y 50 in the window
    EXPECT_EQ(KD_Func::SortViewFunc(inBox, lowLeft), -1);
    EXPECT_EQ(KD_Func::SortViewFunc(highLeft, inBox), -1);

    // The box's child comes straight after the box and before lowLeft, because each subtree is
    // finished before the next sibling starts.
    const QList<QWidget*> deep = KD_Func::deepSubviewsAtView(&window);
    EXPECT_EQ(deep, (QList<QWidget*>{&window, highLeft, highRight, box, inBox, lowLeft}))
        << "the view, then its children in view order, each followed by its own";
    EXPECT_TRUE(KD_Func::deepSubviewsAtView(nullptr).isEmpty());
}

// Six views stacked from the top down, so that an index in the list is also the place in view
// order.
class KdKeyLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // The tops are 10, 40, 70, 100, 130 and 160.
        for (int i = 0; i < 6; ++i) views.append(child(&window, 10, 10 + 30 * i));
    }
    QWidget window;
    QList<QWidget*> views;
};

TEST_F(KdKeyLoop, ThreeViewsLinkTheLastBackToTheFirst) {
    const QList<QWidget*> three{views[0], views[1], views[2]};
    KD_Func::setNextKeyViewsAtWindow(&window, three);
    EXPECT_EQ(KD_Func::nextKeyView(views[0]), views[1]);
    EXPECT_EQ(KD_Func::nextKeyView(views[1]), views[2]);
    EXPECT_EQ(KD_Func::nextKeyView(views[2]), views[0]);
    // Views left out of the list get no successor.
    EXPECT_EQ(KD_Func::nextKeyView(views[3]), nullptr);
}

TEST_F(KdKeyLoop, TargetsOutsideTheWindowFallBackToAllViews) {
    QWidget other;
    // One view from another window is enough to reject the whole list, even though views[2] is
    // valid.
    QWidget* stranger = child(&other, 0, 0);
    KD_Func::setNextKeyViewsAtWindow(&window, {views[2], stranger});
    // The loop runs over the window and all its views in view order.
    EXPECT_EQ(KD_Func::nextKeyView(&window), views[0]);
    EXPECT_EQ(KD_Func::nextKeyView(views[2]), views[3]);
    // The fallback loop has seven members, the window and its six views, so the last view leads
    // back to the window.
    EXPECT_EQ(KD_Func::nextKeyView(views[5]), &window);
}

TEST_F(KdKeyLoop, MovingAViewShiftsTheOnesBetween) {
    // The last two arguments take views[1] out of its place and put it directly behind views[4].
    KD_Func::setNextKeyViewsAtWindow(&window, views, views[1], views[4]);
    // Order 0, 2, 3, 4, 1, 5.
    EXPECT_EQ(KD_Func::nextKeyView(views[0]), views[2]);
    EXPECT_EQ(KD_Func::nextKeyView(views[2]), views[3]);
    EXPECT_EQ(KD_Func::nextKeyView(views[3]), views[4]);
    EXPECT_EQ(KD_Func::nextKeyView(views[4]), views[1]);
    EXPECT_EQ(KD_Func::nextKeyView(views[1]), views[5]);
    // With an explicit list the window is not part of the loop, so the last view leads to the
    // first one.
    EXPECT_EQ(KD_Func::nextKeyView(views[5]), views[0]);
}

TEST_F(KdKeyLoop, TabFollowsTheLoop) {
    window.show();
    // hasFocus is true only in the active window, so showing and activating must come before the
    // focus checks.
    QApplication::setActiveWindow(&window);
    // The order 4, 1, 3 differs from the positions on screen, so the checks cannot pass through
    // Qt's own tab order.
    KD_Func::setNextKeyViewsAtWindow(&window, {views[4], views[1], views[3]});
    views[3]->setFocus();
    ASSERT_TRUE(views[3]->hasFocus());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(views[3], &tab);
    EXPECT_TRUE(views[4]->hasFocus()) << "from the last view back to the first";
    QApplication::sendEvent(views[4], &tab);
    EXPECT_TRUE(views[1]->hasFocus());
    // Backtab walks the loop the other way, from views[1] to views[4].
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(views[1], &backtab);
    EXPECT_TRUE(views[4]->hasFocus());
    // A disabled view is passed over.
    views[1]->setEnabled(false);
    QApplication::sendEvent(views[4], &tab);
    // The successor of views[4] is the disabled views[1], so the focus goes on to the one after
    // it.
    EXPECT_TRUE(views[3]->hasFocus());
}

// The free space is halved on both axes: x is 100 + (1000 - 600) / 2 = 300 and y is 100 + (800 -
// 400) / 2 = 300.
TEST(KdPlacement, CentreOnParent) {
    KD_Func::PlacementInput in;
    in.frame = QRectF(0, 0, 600, 400);
    in.reference = QRectF(100, 100, 1000, 800);
    in.screen = QRectF(0, 0, 2000, 2000);
    in.alignment = KD_Func::kAlignCentre;
    EXPECT_EQ(KD_Func::placeWindowFrame(in), QRectF(300, 300, 600, 400));
}

TEST(KdPlacement, KeptOnScreen) {
    KD_Func::PlacementInput in;
    in.reference = in.screen = QRectF(0, 0, 1000, 800);
    // The right edge would be at 700 + 400 = 1100, which is 100 past the screen, so x becomes 600.
    in.frame = QRectF(700, 100, 400, 300);
    EXPECT_EQ(KD_Func::placeWindowFrame(in), QRectF(600, 100, 400, 300)) << "moved left by the excess";
    in.frame = QRectF(-50, -20, 400, 300);
    EXPECT_EQ(KD_Func::placeWindowFrame(in), QRectF(0, 0, 400, 300));
    // In these coordinates y grows upwards. The top edge would be at 700 + 300 = 1000 against a
    // screen top of 800, so y drops by 200 to 500.
    in.frame = QRectF(10, 700, 400, 300);
    EXPECT_EQ(KD_Func::placeWindowFrame(in), QRectF(10, 500, 400, 300)) << "top kept below the screen's top";
}

TEST(KdPlacement, ResizableWindowIsNarrowedButNotBelowItsMinimum) {
    KD_Func::PlacementInput in;
    in.reference = in.screen = QRectF(0, 0, 1000, 800);
    in.frame = QRectF(0, 0, 1200, 900);
    in.resizable = true;
    // The width shrinks from 1200 to the screen's 1000, which is above the minimum of 800. The
    // height stops at its minimum of 850, although the screen has only 800.
    in.minimumSize = QSizeF(800, 850);
    EXPECT_EQ(KD_Func::placeWindowFrame(in).size(), QSizeF(1000, 850));
    in.resizable = false;
    // A window of fixed size keeps it even when it is larger than the screen.
    EXPECT_EQ(KD_Func::placeWindowFrame(in).size(), QSizeF(1200, 900));
}

// Top and bottom swap their arithmetic with flippedContent, because y grows upwards without it.
// Left and right keep a gap of 3 to the reference edge; top and bottom have none.
TEST(KdPlacement, EdgeAlignments) {
    KD_Func::PlacementInput in;
    in.screen = QRectF(0, 0, 2000, 2000);
    in.reference = QRectF(100, 100, 1000, 800);
    in.frame = QRectF(400, 400, 200, 100);
    in.alignment = KD_Func::kAlignTop | KD_Func::kAlignLeft;
    // x is 100 + 3 = 103, and y is 100 + 800 - 100 = 800, which brings the two top edges together.
    EXPECT_EQ(KD_Func::placeWindowFrame(in), QRectF(103, 800, 200, 100));
    in.alignment = KD_Func::kAlignBottom | KD_Func::kAlignRight;
    // x is 100 + 1000 - 200 - 3 = 897, and y is the reference's lower edge.
    EXPECT_EQ(KD_Func::placeWindowFrame(in), QRectF(897, 100, 200, 100));
    in.alignment = KD_Func::kAlignTop;
    in.flippedContent = true;
    // With y growing downwards the reference's top is simply its own y.
    EXPECT_EQ(KD_Func::placeWindowFrame(in).y(), 100.0);
    in.alignment = 0;
    EXPECT_EQ(KD_Func::placeWindowFrame(in), QRectF(400, 400, 200, 100)) << "0 keeps the position";
}

TEST(KdPlacement, QtWindowIsCentredOnItsParentAndKeptOnItsScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Positions below are offsets from this rectangle, since the usable area need not start at 0,
    // 0.
    const QRect visible = screen->availableGeometry();

    QWidget parent;
    parent.setGeometry(visible.x() + 40, visible.y() + 30, 400, 300);
    QWidget window;
    window.setFixedSize(200, 100);
    window.move(visible.x(), visible.y());
    KD_Func::windowPositionAdjustment(&window, &parent, KD_Func::kAlignCentre);
    // QRect's centre is rounded down: for 200 by 100 it lies 99 and 49 from the corner, so
    // subtracting these gives the expected corner.
    EXPECT_EQ(window.frameGeometry().topLeft(), parent.frameGeometry().center() - QPoint(99, 49))
        << "centred within a pixel of rounding";
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - parent.frameGeometry().center().x()), 1);
    EXPECT_LE(std::abs(window.frameGeometry().center().y() - parent.frameGeometry().center().y()), 1);

    // Only about 50 pixels of the 200 fit here, so the window must move left until the right edges
    // meet; its y already fits and stays.
    window.move(visible.right() - 50, visible.y() + 10);
    KD_Func::windowPositionAdjustment(&window, nullptr, 0);
    EXPECT_EQ(window.frameGeometry().right(), visible.right());
    EXPECT_EQ(window.frameGeometry().y(), visible.y() + 10);
}

TEST(KdViews, AddAndRemoveKeepOwnershipRight) {
    QWidget parent;
    parent.show();
    // The guarded pointer turns null if the widget is deleted, which is how the test sees that
    // removal only detached it.
    QPointer<QWidget> view = new QWidget;
    PelUtilsMethod::addViewInParentView(&parent, view);
    EXPECT_TRUE(PelUtilsMethod::isAddedView(&parent, view));
    // Qt does not show a widget that is added to an already visible parent by itself, so adding
    // has to show it.
    EXPECT_TRUE(view->isVisible());
    PelUtilsMethod::addViewInParentView(&parent, view);  // already there: nothing
    EXPECT_EQ(parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);

    PelUtilsMethod::removeViewInParentView(&parent, view);
    EXPECT_FALSE(PelUtilsMethod::isAddedView(&parent, view));
    ASSERT_FALSE(view.isNull()) << "the caller owns it now";
    EXPECT_FALSE(view->isVisible());

    auto* hidden = new QWidget;
    // An explicit hide differs from a widget that has simply not been shown yet; only the latter
    // is shown when added.
    hidden->hide();
    PelUtilsMethod::addViewInParentView(&parent, hidden);
    EXPECT_TRUE(hidden->isHidden()) << "a view hidden on purpose stays hidden";
    // After its removal the view has no parent to delete it. The hidden one is still a child and
    // goes with the parent.
    delete view;
}

TEST(KdViews, TagsHiddenStateAndStacking) {
    QWidget window;
    auto* box = new QWidget(&window);
    // The tag sits on a grandchild of the window, so the search must go below direct children.
    QWidget* tagged = child(box, 0, 0, 40, 20, 3000);
    EXPECT_EQ(PelUtilsMethod::itemInViewFromTag(&window, 3000), tagged);
    EXPECT_EQ(PelUtilsMethod::itemInViewFromTag(&window, 4), nullptr);
    EXPECT_EQ(PelUtilsMethod::itemInViewFromTag(nullptr, 3000), nullptr);

    PelUtilsMethod::setHiddenItem(tagged, true);
    EXPECT_TRUE(tagged->isHidden());

    QWidget* a = child(&window, 5, 10, 100, 30);
    QWidget* b = child(&window, 7, 200, 80, 20);
    QWidget* c = child(&window, 9, 0, 60, 25);
    // Stacks the views in list order from the top of the first, ignoring their old y: 10, then 10
    // + 30 = 40, then 40 + 20 = 60. Each keeps its x and size.
    PelUtilsMethod::sortViews({a, b, c});
    EXPECT_EQ(a->geometry(), QRect(5, 10, 100, 30));
    EXPECT_EQ(b->geometry(), QRect(7, 40, 80, 20));
    EXPECT_EQ(c->geometry(), QRect(9, 60, 60, 25));

    // Covers the given view as well as what it contains, while its sibling stays enabled.
    KD_Func::setEnabledToAllSubViewsOfView(false, box);
    EXPECT_FALSE(tagged->isEnabled());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(a->isEnabled());
}

TEST(KdViews, TextWidth) {
    const QFont font = QApplication::font();
    // Empty text and a missing font both give width 0.
    EXPECT_EQ(PelUtilsMethod::frameWidthFitString(QString(), &font, 1.0f), 0.0f);
    EXPECT_EQ(PelUtilsMethod::frameWidthFitString(QStringLiteral("Scan"), nullptr, 1.0f), 0.0f);
    const float bare = PelUtilsMethod::frameWidthFitString(QStringLiteral("Scan"), &font, 0.0f);
    const float margin = PelUtilsMethod::frameWidthFitString(QStringLiteral("Scan"), &font, 1.0f);
    EXPECT_GT(bare, 0.0f);
    EXPECT_EQ(bare, std::ceil(bare));
    // The last argument adds a margin measured in font heights, so 1.0 adds about one. Widths are
    // rounded up to whole numbers, hence the tolerance of 1.
    EXPECT_NEAR(margin - bare, QFontMetricsF(font).height(), 1.0);
    EXPECT_GT(PelUtilsMethod::frameWidthFitString(QStringLiteral("Scan all pages"), &font, 0.0f), bare);

    // Shortening in the middle only works on one line, so wrapping is switched off along with it.
    // Without a text there is no result.
    const auto attributed = PelUtilsMethod::attrStrForLineBreak(QStringLiteral("abc"), PelAttributedString::TruncatingMiddle);
    ASSERT_TRUE(attributed.has_value());
    EXPECT_EQ(attributed->elideMode(), Qt::ElideMiddle);
    EXPECT_EQ(attributed->textOption().wrapMode(), QTextOption::NoWrap);
    EXPECT_FALSE(PelUtilsMethod::attrStrForLineBreak(std::nullopt, 0).has_value());
}

// The tag has a role of its own, kTagRole, and the attached object uses Qt::UserRole, so the two
// can be set independently. A tag of -1 stores nothing.
TEST(KdMenus, PopUpItemsCarryTagsAndObjects) {
    QComboBox popUp;
    KD_Func::addMenuItem(&popUp, QStringLiteral("PDF"), 0, QIcon(), QVariant());
    KD_Func::addMenuItem(&popUp, QStringLiteral("TIFF"), 1, QIcon(), QStringLiteral("tiff"));
    KD_Func::addMenuItem(&popUp, QStringLiteral("Untagged"), -1, QIcon(), QVariant());
    ASSERT_EQ(popUp.count(), 3);
    EXPECT_EQ(popUp.itemData(1, KD_Func::kTagRole).toInt(), 1);
    EXPECT_EQ(popUp.itemData(1, Qt::UserRole).toString(), QStringLiteral("tiff"));
    EXPECT_FALSE(popUp.itemData(2, KD_Func::kTagRole).isValid());

    // Finds the item by tag. The empty icon and the invalid variant mean "leave as it is", so only
    // the title changes.
    KD_Func::changeMenuItemWithTag(&popUp, QStringLiteral("Multi TIFF"), 1, QIcon(), QVariant());
    EXPECT_EQ(popUp.itemText(1), QStringLiteral("Multi TIFF"));
    EXPECT_EQ(popUp.itemData(1, Qt::UserRole).toString(), QStringLiteral("tiff")) << "unset parts stay";
    // The reverse case: an empty title keeps "PDF" while the object becomes 42.
    KD_Func::changeMenuItemAtIndex(&popUp, QString(), 0, QIcon(), 42);
    EXPECT_EQ(popUp.itemText(0), QStringLiteral("PDF"));
    EXPECT_EQ(popUp.itemData(0, Qt::UserRole).toInt(), 42);

    KD_Func::setEnabledItemWithTag(false, 1, &popUp);
    // A combo box cannot disable an entry by itself; the state lives in the items of its standard
    // model.
    auto* model = qobject_cast<QStandardItemModel*>(popUp.model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(1)->isEnabled());
    KD_Func::addMenuItem(nullptr, QStringLiteral("x"), 0, QIcon(), QVariant());  // ignored
}

TEST(KdMenus, MenuActionsSelectionAndEnabling) {
    QMenu menu;
    for (int tag = 10; tag <= 12; ++tag) KD_Func::addMenuItem(&menu, QString::number(tag), tag, QIcon(), QVariant());
    // Selects tag 11 and clears the others from 10 to 12, so the range acts like a radio group.
    KD_Func::menuItemSelect(&menu, 11, 10, 12);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_FALSE(actions[2]->isChecked());
    KD_Func::setEnabledItemWithIndex(false, 2, &menu);
    EXPECT_FALSE(actions[2]->isEnabled());

    QPushButton button;
    button.setMenu(&menu);
    // For a button the item goes into the button's menu, so the count rises from 3 to 4.
    KD_Func::addMenuItem(&button, QStringLiteral("via button"), 13, QIcon(), QVariant());
    EXPECT_EQ(menu.actions().size(), 4);

    QWidget view;
    auto* first = new QRadioButton(&view);
    first->setProperty("tag", 1);
    auto* second = new QRadioButton(&view);
    second->setProperty("tag", 2);
    second->move(0, 30);
    // The same range selection for radio buttons in a view, which are found by their "tag"
    // property: 2 is chosen out of 1 to 2.
    KD_Func::viewItemSelect(&view, 2, 1, 2);
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());
}

}  // namespace
