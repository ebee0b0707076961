// Keyboard use of the advanced tone view in the settings window: the view is the
// keyboard-scrolled document view of its scroll view, set up once the scroll view sits in
// the advanced mode view, and it gives its share of the focus hook back with the controller.
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "Foundation/MainThread.h"
#include "ToneTestSupport.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQFocusViews.h"

namespace {

using ScrollableView = ComKestoElectronicsT20KFScrollableContentView;

class ToneKeyboard : public ToneTest {};

ScrollableView* KeyboardView(ToneController& controller) {
    return dynamic_cast<ScrollableView*>(controller.tone().advImageSettingView);
}

}  // namespace

TEST_F(ToneKeyboard, TheAdvancedViewIsSetUpInItsRingAmongTheModeViewsPanels) {
    const int before = ScrollableView::focusHookCount();
    auto c = MakeReady();
    ScrollableView* view = KeyboardView(*c);
    ASSERT_NE(view, nullptr) << "the .ui's KFScrollableView is the keyboard-scrolled view";
    QScrollArea* scroller = c->tone().advToneSettingScroller;
    ASSERT_EQ(scroller->widget(), view);
    ComKestoElectronicsT20KFFocusRingView* ring = view->focusRingView();
    ASSERT_NE(ring, nullptr) << "set up after it joined its scroll view";
    EXPECT_EQ(ring->scrollArea(), scroller);
    EXPECT_EQ(ring->parentWidget(), c->advanceView());
    EXPECT_TRUE(ring->property("kdPanel").toBool()) << "later panels go below it, above the buttons";
    EXPECT_EQ(ScrollableView::focusHookCount(), before + 1);
    EXPECT_TRUE(ScrollableView::isFocusHookInstalled());

    // Filling the tone panel again (mode switch, favourites) sets nothing up a second time.
    ToAdvanced(*c);
    c->settingModeTab()->setCurrentWidget(c->simpleView());
    c->settingModeTab()->setCurrentWidget(c->advanceView());
    EXPECT_EQ(view->focusRingView(), ring);
    EXPECT_EQ(ScrollableView::focusHookCount(), before + 1);
}

TEST_F(ToneKeyboard, DestroyingTheControllerGivesTheHookBack) {
    const int before = ScrollableView::focusHookCount();
    auto first = MakeReady();
    auto second = MakeReady();
    EXPECT_EQ(ScrollableView::focusHookCount(), before + 2);
    first.reset();
    EXPECT_EQ(ScrollableView::focusHookCount(), before + 1);
    EXPECT_TRUE(ScrollableView::isFocusHookInstalled()) << "the other window still uses it";
    second.reset();
    EXPECT_EQ(ScrollableView::focusHookCount(), before);
    if (before == 0) {
        EXPECT_FALSE(ScrollableView::isFocusHookInstalled());
    }
}

TEST_F(ToneKeyboard, ArrowKeysAndAFocusedControlScrollTheAdvancedView) {
    auto c = MakeReady();
    ToAdvanced(*c);
    ScrollableView* view = KeyboardView(*c);
    ASSERT_NE(view, nullptr);
    QScrollArea* scroller = c->tone().advToneSettingScroller;
    // Shorter than the view as designed, so that there is something to scroll.
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFixedHeight(c->tone().advToneDesignedHeight / 2);
    QWidget* window = c->mainWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QScrollBar* bar = scroller->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);

    ASSERT_EQ(view->focusPolicy(), Qt::StrongFocus) << "its controls take the focus by Tab";
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(bar->value(), std::min(bar->singleStep(), bar->maximum()));
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(bar->value(), 0);

    // The contrast field lies below the visible part: once it has the focus it is
    // scrolled into sight.
    QWidget* field = ViewWithTag(view, 214);
    ASSERT_NE(field, nullptr);
    const QRect visibleBefore(view->mapFrom(scroller->viewport(), QPoint(0, 0)), scroller->viewport()->size());
    ASSERT_FALSE(visibleBefore.contains(QRect(field->pos(), field->size())));
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return kd::Delayed::pendingCount(view) == 0; }, 5.0));
    EXPECT_GT(bar->value(), 0);
    const QRect visible(view->mapFrom(scroller->viewport(), QPoint(0, 0)), scroller->viewport()->size());
    EXPECT_TRUE(visible.contains(QRect(field->pos(), field->size())));
    window->hide();
}
