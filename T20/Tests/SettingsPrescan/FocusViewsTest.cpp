// Keyboard use of the scrolled settings view: wrapping in the focus ring view, the shared
// focus hook, scrolling a focused control into sight and line scrolling by arrow keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "Foundation/MainThread.h"
#include "ui/ZQFocusViews.h"

namespace {

// A window holding a 300 x 200 scroll area at (20, 30) whose document view is 280 x 1000
// with buttons at y 50, 500 and 900.
struct ScrolledWindow {
    ScrolledWindow() {
        window.resize(400, 300);
        area = new QScrollArea(&window);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setGeometry(20, 30, 300, 200);
        view = new ComKestoElectronicsT20KFScrollableContentView;
        view->resize(280, 1000);
        for (int y : {50, 500, 900}) {
            auto* button = new QPushButton(QStringLiteral("Button"), view);
            button->setGeometry(10, y, 100, 30);
            buttons.push_back(button);
        }
        area->setWidget(view);
    }
    void showActive() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ~ScrolledWindow() {
        if (setUp) view->terminate();
    }

    QWidget window;
    QScrollArea* area = nullptr;
    ComKestoElectronicsT20KFScrollableContentView* view = nullptr;
    std::vector<QPushButton*> buttons;
    bool setUp = false;
};

}  // namespace

TEST(FocusViews, SetupOutsideAScrollAreaDoesNothing) {
    ComKestoElectronicsT20KFScrollableContentView view;
    view.setup();
    EXPECT_EQ(view.focusRingView(), nullptr);
    EXPECT_EQ(ComKestoElectronicsT20KFScrollableContentView::focusHookCount(), 0);
    EXPECT_FALSE(ComKestoElectronicsT20KFScrollableContentView::isFocusHookInstalled());
}

TEST(FocusViews, SetupWrapsTheScrollAreaSixPointsInsideTheRing) {
    ScrolledWindow w;
    w.view->setup();
    w.setUp = true;
    ComKestoElectronicsT20KFFocusRingView* ring = w.view->focusRingView();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->parentWidget(), &w.window);
    EXPECT_EQ(ring->scrollArea(), w.area);
    EXPECT_EQ(ring->geometry(), QRect(14, 24, 312, 212));
    w.showActive();
    EXPECT_EQ(w.area->geometry(), QRect(6, 6, 300, 200));
}

TEST(FocusViews, SetUpViewsShareOneHookRemovedAfterTheLastTerminate) {
    ScrolledWindow a, b;
    a.view->setup();
    b.view->setup();
    EXPECT_EQ(ComKestoElectronicsT20KFScrollableContentView::focusHookCount(), 2);
    EXPECT_TRUE(ComKestoElectronicsT20KFScrollableContentView::isFocusHookInstalled());
    a.view->terminate();
    EXPECT_TRUE(ComKestoElectronicsT20KFScrollableContentView::isFocusHookInstalled());
    b.view->terminate();
    EXPECT_FALSE(ComKestoElectronicsT20KFScrollableContentView::isFocusHookInstalled());
    // A terminate without its set-up leaves the count at zero.
    b.view->terminate();
    EXPECT_EQ(ComKestoElectronicsT20KFScrollableContentView::focusHookCount(), 0);
}

TEST(FocusViews, AFocusedControlIsScrolledIntoSightWithMarginsOnce) {
    ScrolledWindow w;
    w.view->setup();
    w.setUp = true;
    w.showActive();
    QScrollBar* bar = w.area->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);

    // Fully visible: no scrolling.
    w.buttons[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return kd::Delayed::pendingCount(w.view) == 0; }, 5.0));
    EXPECT_EQ(bar->value(), 0);

    // Two focus changes in a row scroll once, to the control focused last: its bottom and
    // 26 points below it (900 + 30 + 26) end at the visible bottom.
    w.buttons[1]->setFocus(Qt::TabFocusReason);
    w.buttons[2]->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(kd::Delayed::pendingCount(w.view), 1);
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return kd::Delayed::pendingCount(w.view) == 0; }, 5.0));
    EXPECT_EQ(bar->value(), 900 + 30 + 26 - 200);

    // Upwards the control's top less 26 points becomes the visible top.
    w.buttons[1]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return kd::Delayed::pendingCount(w.view) == 0; }, 5.0));
    EXPECT_EQ(bar->value(), 500 - 26);
}

TEST(FocusViews, ArrowKeysScrollByLinesWhileTheViewHasTheFocus) {
    ScrolledWindow w;
    w.view->setup();
    w.setUp = true;
    w.showActive();
    QScrollBar* bar = w.area->verticalScrollBar();
    const int step = bar->singleStep();
    ASSERT_GT(step, 0);
    ASSERT_EQ(w.view->focusPolicy(), Qt::StrongFocus);
    w.view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(w.view->hasFocus());
    EXPECT_TRUE(w.view->focusRingView()->showsFocusRing());

    QTest::keyClick(w.view, Qt::Key_Down);
    QTest::keyClick(w.view, Qt::Key_Down);
    EXPECT_EQ(bar->value(), 2 * step);
    QTest::keyClick(w.view, Qt::Key_Up);
    EXPECT_EQ(bar->value(), step);

    // With the focus on a control the view neither scrolls by lines nor shows the ring.
    w.buttons[0]->setFocus(Qt::TabFocusReason);
    w.view->moveDown();
    EXPECT_EQ(bar->value(), step);
    EXPECT_FALSE(w.view->focusRingView()->showsFocusRing());
}

TEST(FocusViews, WithoutFullKeyboardAccessTheViewTakesNoFocus) {
    QWidget window;
    auto* area = new QScrollArea(&window);
    auto* view = new ComKestoElectronicsT20KFScrollableContentView;
    new QLabel(QStringLiteral("text only"), view);
    area->setWidget(view);
    view->setup();
    EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(view->focusRingView()->showsFocusRing());
    view->terminate();
}
