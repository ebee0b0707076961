/*
 * Puts the collapsible bar that holds the thumbnail strip through clicks, keys, resizing, focus
 * and accessibility queries, and reads the outcome from geometry, selection and posted notices.
 * The Bar fixture places a five-page strip in a 600 x 111 bar and has the bar wrap it in a clip
 * view. Its window starts hidden, and tests in which events or focus depend on visibility show it
 * first. Hit testing on the bar counts y upward from the bottom, while Qt's mouse positions count
 * downward.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "FakeThumbnailSource.h"
#include "NoteCounter.h"
#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "KdButtonCell.h"
#include "KdFlip.h"
#include "KdPreviewThumbnailListView.h"
#include "KdPreviewTopbar.h"
#include "KdUI.h"
#include "StagedThemeArt.h"

namespace {
struct Bar {
    QWidget window;
    KdPreviewTopbar* bar = new KdPreviewTopbar(&window);
    FakeThumbnailSource source{5};

    Bar()
    {
        useStagedThemeArt();
        window.resize(600, 300);
        bar->setGeometry(0, 0, 600, 111);
        auto* strip = new KdPreviewThumbnailListView(bar);
        strip->setGeometry(40, 0, 520, 97);
        strip->setDelegate(&source);
        bar->setListView(strip);
        bar->addClipView();
        // Laid out last, since slots and margins follow from the source's page count and the width
        // of the clip view.
        strip->adjustThmbnailViews();
    }
    // A point on the selector arrow, in the bar's Qt coordinates: the arrow is drawn centred on
    // the selector at the bar's bottom edge.
    QPointF arrowPoint() const
    {
        const QRectF s = bar->selectorFrame();
        // Walks points near the bottom edge until the hit test answers 2, the code for the arrow.
        // The search runs in bottom-up coordinates and the hit is flipped for Qt. (-1, -1) means
        // nothing was hit, so a caller checks x first.
        for (double y = 1; y < 28; y += 1) {
            for (double dx = -20; dx <= 20; dx += 1) {
                const QPointF up(s.center().x() + dx, y);
                if (KdUI::hitTest(up, bar->barFrame(), s) == 2)
                    return KdFlip::toQt(up, bar->height());
            }
        }
        return QPointF(-1, -1);
    }
};

void mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void key(QWidget* w, int k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}
}  // namespace

TEST(PreviewTopbar, AddClipViewMakesOneClipView)
{
    Bar b;
    // The fixture has already called this once, so this second call must not add another clip
    // view.
    b.bar->addClipView();
    // The widgets carry no meta-object of their own, so the clip views are told apart by type.
    int clipViews = 0;
    for (QWidget* child : b.bar->findChildren<QWidget*>())
        clipViews += dynamic_cast<KdPreviewClipView*>(child) ? 1 : 0;
    EXPECT_EQ(clipViews, 1);
    ASSERT_NE(b.bar->clipView(), nullptr);
    EXPECT_EQ(b.bar->clipView()->geometry(), QRect(40, 0, 520, 97));
    // A margin centres a 66-wide slot in the clip view: (520 - 66) / 2 = 227.
    EXPECT_EQ(b.bar->listView()->width(), 66 * 5 + 2 * 227) << "five slots and two margins";
}

TEST(PreviewTopbar, CollapsingTwiceMovesOnceAndPostsOnce)
{
    Bar b;
    // Counting starts after the fixture is built, so notices from its setup are left out.
    NoteCounter resized(kPreviewTopbarResizeNotification);
    b.bar->setShrinked(true);
    b.bar->setShrinked(true);
    EXPECT_EQ(b.bar->y(), -96);
    EXPECT_TRUE(b.bar->isShrinked());
    EXPECT_EQ(resized.count, 1);
    b.bar->setShrinked(false);
    EXPECT_EQ(b.bar->y(), 0);
    EXPECT_EQ(resized.count, 2);
}

TEST(PreviewTopbar, CollapsingInAVisibleWindowAnimatesToTheSamePlace)
{
    Bar b;
    b.window.show();
    b.bar->setShrinked(true);
    EXPECT_EQ(b.bar->y(), -96) << "the blocking animation has ended when the call returns";
}

TEST(PreviewTopbar, SelectorClickTogglesOnlyWhenReleasedOnTheArrow)
{
    Bar b;
    b.window.show();
    const QPointF arrow = b.arrowPoint();
    ASSERT_GE(arrow.x(), 0) << "the theme draws a selector arrow";
    mouse(b.bar, QEvent::MouseButtonPress, arrow, Qt::LeftButton);
    EXPECT_TRUE(b.bar->isButtonHighlighted());
    // The button is still held here; leaving the arrow clears the highlight, and the place of the
    // release decides about the toggle.
    mouse(b.bar, QEvent::MouseMove, QPointF(5, 5), Qt::LeftButton);
    EXPECT_FALSE(b.bar->isButtonHighlighted());
    mouse(b.bar, QEvent::MouseButtonRelease, QPointF(5, 5), Qt::NoButton);
    EXPECT_FALSE(b.bar->isShrinked()) << "released outside the arrow";

    mouse(b.bar, QEvent::MouseButtonPress, arrow, Qt::LeftButton);
    mouse(b.bar, QEvent::MouseButtonRelease, arrow, Qt::NoButton);
    EXPECT_TRUE(b.bar->isShrinked());
}

TEST(PreviewTopbar, ClickOnTheBandOutsideTheArrowDoesNothing)
{
    Bar b;
    mouse(b.bar, QEvent::MouseButtonPress, QPointF(10, 100), Qt::LeftButton);
    EXPECT_FALSE(b.bar->isButtonHighlighted());
    mouse(b.bar, QEvent::MouseButtonRelease, QPointF(10, 100), Qt::NoButton);
    EXPECT_FALSE(b.bar->isShrinked());
}

TEST(PreviewTopbar, ArrowKeysSelectPagesAndSpaceToggles)
{
    Bar b;
    key(b.bar, Qt::Key_Right);
    key(b.bar, Qt::Key_Right);
    EXPECT_EQ(b.bar->listView()->selectedItemIndex(), 2);
    for (int i = 0; i < 4; ++i)
        key(b.bar, Qt::Key_Left);
    EXPECT_EQ(b.bar->listView()->selectedItemIndex(), 0) << "clamped at the first page";
    key(b.bar, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(b.bar->isShrinked());
}

TEST(PreviewTopbar, SpaceOnTheLeftArrowButtonPagesTheStripLeft)
{
    Bar b;
    b.source.count = 20;
    // The source's count was changed directly, so the strip has to recompute its width before page
    // index 10 is selected.
    b.bar->listView()->recalcFrameSize();
    b.bar->listView()->selectItemIndex(10, true, false);
    const int x = b.bar->listView()->x();
    auto* left = new KdButton(6013, b.bar);
    b.bar->connectArrowButtons();
    b.window.show();
    key(left, Qt::Key_Space, QStringLiteral(" "));
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return !b.bar->listView()->isAnimating(); }, 5.0, 0.02));
    // Paging left brings in an earlier page, so the strip itself moves right by one 66-wide slot.
    EXPECT_EQ(b.bar->listView()->x(), x + 66);
}

TEST(PreviewTopbar, ResizeFollowsWithTheStripAndAsksForAControlCheck)
{
    Bar b;
    NoteCounter check(kThumbnailControlEnableCheckNotification);
    b.window.show();
    b.bar->resize(700, 111);
    // 700 less 40 on each side is 620, and the strip margin becomes (620 - 66) / 2 = 277.
    EXPECT_EQ(b.bar->clipView()->geometry(), QRect(40, 0, 620, 97)) << "both margins kept";
    EXPECT_EQ(b.bar->listView()->width(), 66 * 5 + 2 * 277);
    EXPECT_GE(check.count, 1);
}

TEST(PreviewTopbar, ResizeWhileHiddenIsFollowedWhenTheBarIsShown)
{
    // The window lays the bar out before it first shows; that resize arrives without an old
    // size.
    Bar b;
    b.bar->resize(500, 111);
    // Showing delivers the held-back resize: the clip view gets 500 - 80 = 420 and the strip
    // margin is (420 - 66) / 2 = 177.
    b.window.show();
    EXPECT_EQ(b.bar->clipView()->geometry(), QRect(40, 0, 420, 97));
    EXPECT_EQ(b.bar->listView()->width(), 66 * 5 + 2 * 177);
}

TEST(PreviewTopbar, FocusChangesTheSelectorDrawing)
{
    Bar b;
    b.window.show();
    auto render = [&] {
        QImage image(b.bar->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        b.bar->drawTopbar(painter);
        return image;
    };
    // The bar is drawn into an image before and after it gets the focus, so no repaint has to be
    // awaited.
    const QImage plain = render();
    b.bar->setFocus();
    b.window.activateWindow();
    if (!b.bar->hasFocus())
        GTEST_SKIP() << "no focus on this platform";
    EXPECT_NE(render(), plain);
}

TEST(PreviewTopbar, ReadsAsAnAlwaysEnabledButton)
{
    Bar b;
    // The bar is disabled on purpose: it must still report itself as enabled to assistive tools.
    b.bar->setEnabled(false);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(b.bar);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Button);
    EXPECT_FALSE(access->state().disabled);
    EXPECT_EQ(access->text(QAccessible::Description), QStringLiteral("button"));
}
