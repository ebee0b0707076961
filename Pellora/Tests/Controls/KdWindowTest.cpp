/*
 * Checks how KdWindow makes panels modal over a parent window, and how it scrolls to focused
 * fields, places itself off screen and handles Return. beginModalWindow lists the panel with its
 * parent, covers the parent with one shield window shared by its panels, and attaches the panel to
 * that shield; endModalWindow undoes this and removes the shield with the last panel. While the
 * shield exists the parent drops input and cannot become the key window. Tests end their panels
 * before the local objects go away, and a shield pointer is good only while a panel is still
 * modal.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

#include "ControlsTestSupport.h"
#include "KdWindow.h"

namespace {

// A shown KdWindow with a button whose click count tells whether input gets through. The click
// handler keeps the address of this object, so a Parent must stay where it was created.
struct Parent {
    Parent() {
        window = std::make_unique<KdWindow>();
        window->setGeometry(100, 100, 400, 300);
        button = new QPushButton(QStringLiteral("Go"), window.get());
        button->setGeometry(10, 10, 80, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window->show();
    }
    void click() {
        ctltest::mousePress(button, QPoint(5, 5));
        ctltest::mouseRelease(button, QPoint(5, 5));
    }
    std::unique_ptr<KdWindow> window;
    QPushButton* button = nullptr;
    int clicks = 0;
};

// The panel is a plain top-level QWidget, since a modal panel need not be a KdWindow itself. It
// stays hidden until beginModalWindow shows it, and the caller owns it.
std::unique_ptr<QWidget> makePanel(const QRect& frame = QRect(150, 150, 200, 100)) {
    auto panel = std::make_unique<QWidget>(nullptr, Qt::Window);
    panel->setGeometry(frame);
    return panel;
}

}  // namespace

TEST(KdWindow, ParentIsBlockedUntilItsLastPanelEnds) {
    Parent parent;
    parent.click();
    ASSERT_EQ(parent.clicks, 1);

    auto first = makePanel();
    auto second = makePanel();
    KdWindow::beginModalWindow(first.get(), parent.window.get(), false);
    KdWindow::beginModalWindow(second.get(), parent.window.get(), false);
    ASSERT_NE(parent.window->shieldWindow(), nullptr);
    // The shield's geometry is in the window's own coordinates, so it starts at (0, 0) and not at
    // the window's place on the screen.
    EXPECT_EQ(parent.window->shieldWindow()->geometry(), parent.window->rect());
    EXPECT_FALSE(parent.window->canBecomeKeyWindow());
    EXPECT_TRUE(first->isVisible());
    // The two queries answer differently: attachedParent gives the shield the panel hangs on,
    // behindWindow the window that it blocks.
    EXPECT_EQ(KdWindow::attachedParent(first.get()), parent.window->shieldWindow());
    EXPECT_EQ(KdWindow::behindWindow(second.get()), parent.window.get());

    parent.click();
    ctltest::keyPress(parent.button, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(parent.clicks, 1) << "input to a shielded window is dropped";

    // The shield belongs to the parent and not to one panel, so it has to outlive the first end,
    // or the second panel would no longer block anything.
    KdWindow::endModalWindow(first.get());
    EXPECT_FALSE(first->isVisible());
    EXPECT_NE(parent.window->shieldWindow(), nullptr) << "one panel is still modal";
    parent.click();
    EXPECT_EQ(parent.clicks, 1);

    KdWindow::endModalWindow(second.get());
    EXPECT_EQ(parent.window->shieldWindow(), nullptr);
    EXPECT_TRUE(parent.window->canBecomeKeyWindow());
    EXPECT_TRUE(parent.window->modalWindows().isEmpty());
    parent.click();
    EXPECT_EQ(parent.clicks, 2);
}

TEST(KdWindow, ShieldFollowsItsWindowsSize) {
    Parent parent;
    auto panel = makePanel();
    KdWindow::beginModalWindow(panel.get(), parent.window.get(), false);
    parent.window->resize(640, 480);
    // The assertions read the shield only after the pending events of the resize have been
    // handled.
    ctltest::flush();
    ASSERT_NE(parent.window->shieldWindow(), nullptr);
    EXPECT_EQ(parent.window->shieldWindow()->geometry(), QRect(0, 0, 640, 480));
    KdWindow::endModalWindow(panel.get());
}

TEST(KdWindow, PanelOverAPanelShieldsBothParents) {
    Parent parent;
    // The middle window is a panel and a parent at once, so it has to be a KdWindow to carry a
    // shield of its own.
    auto middle = std::make_unique<KdWindow>();
    middle->setGeometry(150, 150, 200, 150);
    auto top = makePanel(QRect(170, 170, 100, 60));

    KdWindow::beginModalWindow(middle.get(), parent.window.get(), false);
    KdWindow::beginModalWindow(top.get(), middle.get(), false);
    EXPECT_NE(parent.window->shieldWindow(), nullptr);
    EXPECT_NE(middle->shieldWindow(), nullptr);
    EXPECT_FALSE(middle->canBecomeKeyWindow());
    EXPECT_EQ(KdWindow::attachedParent(top.get()), middle->shieldWindow());
    EXPECT_EQ(KdWindow::attachedParent(middle.get()), parent.window->shieldWindow());

    // Ending the top panel frees only the window directly beneath it. The outer parent stays
    // shielded because the middle window is still modal over it.
    KdWindow::endModalWindow(top.get());
    EXPECT_EQ(middle->shieldWindow(), nullptr);
    EXPECT_NE(parent.window->shieldWindow(), nullptr);
    KdWindow::endModalWindow(middle.get());
    EXPECT_EQ(parent.window->shieldWindow(), nullptr);
}

TEST(KdWindow, EndWithoutOrderOutKeepsThePanelButEndsItsModality) {
    Parent parent;
    auto panel = makePanel();
    KdWindow::beginModalWindow(panel.get(), parent.window.get(), false);
    // The second argument decides only whether the panel is hidden. Its links to the parent and
    // the shield are dropped either way.
    KdWindow::endModalWindow(panel.get(), false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(KdWindow::behindWindow(panel.get()), nullptr);
    EXPECT_EQ(KdWindow::attachedParent(panel.get()), nullptr);
    EXPECT_EQ(parent.window->shieldWindow(), nullptr);
}

TEST(KdWindow, BeginningTwiceListsTwiceAndOneEndRemovesBoth) {
    Parent parent;
    auto panel = makePanel();
    KdWindow::beginModalWindow(panel.get(), parent.window.get(), false);
    KdWindow::beginModalWindow(panel.get(), parent.window.get(), false);
    // The parent's list gets an entry for each begin, while the shield attaches the same panel
    // just once. An end removes every entry of the panel, so begins and ends need not be paired.
    EXPECT_EQ(parent.window->modalWindows().size(), 2);
    EXPECT_EQ(parent.window->shieldWindow()->attachedWindows().size(), 1);
    KdWindow::endModalWindow(panel.get());
    EXPECT_TRUE(parent.window->modalWindows().isEmpty());
    EXPECT_EQ(parent.window->shieldWindow(), nullptr);
}

TEST(KdWindow, EndingAPanelModalOverNothingOnlyHidesIt) {
    auto panel = makePanel();
    panel->show();
    // The panel was never begun, so there is no parent to release. What is left is hiding it,
    // which false suppresses and the default does.
    KdWindow::endModalWindow(panel.get(), false);
    EXPECT_TRUE(panel->isVisible());
    KdWindow::endModalWindow(panel.get());
    EXPECT_FALSE(panel->isVisible());
}

TEST(KdWindow, NullParentOnlyShowsThePanel) {
    auto panel = makePanel();
    // Without a parent there is nothing to block or attach to, so the call comes down to showing
    // the panel.
    KdWindow::beginModalWindow(panel.get(), nullptr, false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(KdWindow::attachedParent(panel.get()), nullptr);
}

TEST(KdWindow, AnimatedBeginZoomsFromTheParentsCentre) {
    Parent parent;
    auto panel = makePanel(QRect(150, 160, 200, 100));
    KdWindow::beginModalWindow(panel.get(), parent.window.get(), true);
    const QRect f = parent.window->geometry();
    // The start is an empty rectangle at the centre of the parent: a frame of (100, 100, 400, 300)
    // gives the point (300, 250). The frame is read back because the platform may have placed the
    // window elsewhere.
    EXPECT_EQ(KdWindowAnimation::lastStartFrame(), QRect(int(f.x() + f.width() * 0.5), int(f.y() + f.height() * 0.5), 0, 0));
    EXPECT_EQ(KdWindowAnimation::lastEndFrame(), QRect(150, 160, 200, 100));
    EXPECT_TRUE(panel->isVisible());
    // The panel already has its final frame when the call returns, so callers need not wait for
    // the zoom.
    EXPECT_EQ(panel->geometry(), QRect(150, 160, 200, 100));
    EXPECT_EQ(KdWindow::attachedParent(panel.get()), parent.window->shieldWindow());

    auto second = makePanel(QRect(10, 10, 50, 50));
    // A start rectangle passed by the caller takes the place of the parent's centre. The recorded
    // frames describe the latest animation only, so they are checked before the next one begins.
    KdWindow::beginModalWindow(second.get(), parent.window.get(), true, QRect(5, 6, 7, 8));
    EXPECT_EQ(KdWindowAnimation::lastStartFrame(), QRect(5, 6, 7, 8));
    KdWindow::endModalWindow(second.get());
    KdWindow::endModalWindow(panel.get());
}

TEST(KdWindow, KeyPanelComesToTheFrontOfItsSiblings) {
    Parent parent;
    auto first = makePanel();
    auto second = makePanel();
    KdWindow::beginModalWindow(first.get(), parent.window.get(), false);
    KdWindow::beginModalWindow(second.get(), parent.window.get(), false);
    KdWindow* shield = parent.window->shieldWindow();
    // The list starts in the order of the begins, and its last entry is the front one. A panel
    // that becomes key moves to the end and the others keep their order.
    ASSERT_EQ(shield->attachedWindows(), (QList<QWidget*>{first.get(), second.get()}));
    parent.window->handleWindowDidBecomeKey(first.get());
    EXPECT_EQ(shield->attachedWindows(), (QList<QWidget*>{second.get(), first.get()}));
    // Coming back from hiding must neither lose a panel nor attach one twice.
    parent.window->handleApplicationWillUnhide();
    EXPECT_EQ(shield->attachedWindows().size(), 2);
    KdWindow::endModalWindow(first.get());
    // One panel left: becoming key changes nothing.
    parent.window->handleWindowDidBecomeKey(second.get());
    EXPECT_EQ(shield->attachedWindows(), (QList<QWidget*>{second.get()}));
    KdWindow::endModalWindow(second.get());
}

namespace {

// A document 1000 high in an area of 200, with one field at y 10 in view and one at y 700 far
// below. The policy decides whether the vertical scroll bar shows, which the scrolling depends on.
// The area takes over the document, and the window owns the area.
struct ScrollingWindow {
    ScrollingWindow(Qt::ScrollBarPolicy policy) {
        window.resize(300, 200);
        area = new QScrollArea(&window);
        area->setGeometry(0, 0, 300, 200);
        area->setVerticalScrollBarPolicy(policy);
        auto* document = new QWidget;
        document->resize(260, 1000);
        near = new QLineEdit(document);
        near->setGeometry(10, 10, 100, 24);
        far = new QLineEdit(document);
        far->setGeometry(10, 700, 100, 24);
        area->setWidget(document);
        window.show();
        ctltest::flush();
    }
    KdWindow window;
    QScrollArea* area;
    QLineEdit* near;
    QLineEdit* far;
};

}  // namespace

TEST(KdWindow, FocusedFieldIsScrolledIntoView) {
    ScrollingWindow w(Qt::ScrollBarAsNeeded);
    w.window.setScrollView(w.area);
    EXPECT_TRUE(w.window.makeFirstResponder(w.near));
    EXPECT_EQ(w.area->verticalScrollBar()->value(), 0) << "a visible field does not scroll";
    EXPECT_TRUE(w.window.makeFirstResponder(w.far));
    // The field's top goes to the top of the view, hence 700. Scrolling just far enough to uncover
    // it would have stopped at about 700 + 24 - 200 = 524.
    EXPECT_EQ(w.area->verticalScrollBar()->value(), 700);
}

TEST(KdWindow, FocusMovedByOtherMeansAlsoScrolls) {
    ScrollingWindow w(Qt::ScrollBarAsNeeded);
    w.window.setScrollView(w.area);
    w.window.activateWindow();
    // Focus is set here through Qt and not through makeFirstResponder, so the window has to notice
    // the change itself. Starting at the near field makes the next step a move between two fields
    // of the same window.
    w.near->setFocus();
    ctltest::flush();
    w.far->setFocus();
    ctltest::flush();
    if (!w.far->hasFocus()) GTEST_SKIP() << "the platform gave the test window no focus";
    EXPECT_EQ(w.area->verticalScrollBar()->value(), 700);
}

TEST(KdWindow, NoScrollWithoutRegisteredAreaOrVisibleScroller) {
    ScrollingWindow unregistered(Qt::ScrollBarAsNeeded);
    unregistered.window.makeFirstResponder(unregistered.far);
    EXPECT_EQ(unregistered.area->verticalScrollBar()->value(), 0);

    // A bar that is switched off still has a range and could be moved, so the value 0 shows that
    // the window chose not to scroll.
    ScrollingWindow hidden(Qt::ScrollBarAlwaysOff);
    hidden.window.setScrollView(hidden.area);
    hidden.window.makeFirstResponder(hidden.far);
    EXPECT_EQ(hidden.area->verticalScrollBar()->value(), 0);
}

TEST(KdWindow, SetFrameSkipsTheScreenConstraint) {
    KdWindow window;
    window.show();
    const QRect offScreen(-5000, -5000, 200, 100);
    // First proves that this rectangle would be changed by the constraint; otherwise the exact
    // match after setFrame would show nothing.
    EXPECT_NE(window.constrainFrameRect(offScreen), offScreen);
    window.setFrame(offScreen, true, false);
    EXPECT_EQ(window.geometry(), offScreen);
}

// Return or Enter in a panel's field presses its default button, as in any dialog; without
// a default button the key does nothing there.
TEST(KdWindow, ReturnInAFieldPressesThePanelsDefaultButton) {
    const struct {
        const char* name;
        int key;
        bool hasDefault;
        int expectedClicks;
    } cases[] = {
        {"Return", Qt::Key_Return, true, 1},
        {"Enter", Qt::Key_Enter, true, 1},
        {"no default button", Qt::Key_Return, false, 0},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message. Each pass builds its own panel, so neither
        // the click count nor the default button carries over to the next case.
        SCOPED_TRACE(c.name);
        KdWindow panel(nullptr, Qt::Dialog);
        auto* layout = new QVBoxLayout(&panel);
        auto* field = new QLineEdit(&panel);
        auto* ok = new QPushButton(QStringLiteral("OK"), &panel);
        layout->addWidget(field);
        layout->addWidget(ok);
        ok->setDefault(c.hasDefault);
        int clicks = 0;
        QObject::connect(ok, &QPushButton::clicked, [&clicks] { ++clicks; });
        panel.show();
        field->setFocus();
        ctltest::keyPress(field, c.key, QStringLiteral("\r"));
        EXPECT_EQ(clicks, c.expectedClicks);
    }
}
