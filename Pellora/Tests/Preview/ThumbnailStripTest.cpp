/*
 * Builds the thumbnail strip from real Qt widgets, sends it mouse events and drag calls, and
 * checks where its pages stand, which is selected and what it asks of its page source. The strip
 * sits inside a clip view, so scrolling shows as a negative x of the strip. Slots are 66 wide:
 * page n starts at (clip width - 66) / 2 + 66 * n, and the strip is the clip width plus 66 for
 * each page after the first. Timed tests install a manual clock before building the strip; moves
 * and removals are read back from the fake source.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>

#include "FakeThumbnailSource.h"
#include "NoteCounter.h"
#include "Foundation/Clock.h"
#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "KdPreviewThumbnailListView.h"
#include "KdPreviewThumbnailView.h"

namespace {

// One strip ready for use, with page 0 selected and centred. The clip is handed the window as its
// parent and the strip is handed the clip, Qt's usual ownership, so the raw pointers are not
// deleted here.
struct Strip {
    QWidget window;
    KdPreviewClipView* clip;
    KdPreviewThumbnailListView* strip;
    FakeThumbnailSource source;

    // The delegate goes in first because it is the only place the strip can learn the page count
    // from. The strip is then sized, and only after that are views laid out in it.
    Strip(int pages, int clipWidth) : source(pages)
    {
        window.resize(clipWidth + 100, 120);
        clip = new KdPreviewClipView(&window);
        clip->setGeometry(50, 0, clipWidth, 97);
        strip = new KdPreviewThumbnailListView(clip);
        strip->setDelegate(&source);
        strip->recalcFrameSize();
        strip->adjustThmbnailViews();
        window.show();
    }
    // A slot's left edge as the clip view shows it.
    int clipX(int number) const
    {
        KdPreviewThumbnailView* v = strip->viewWithNumber(number);
        // A page without a view gives a value no slot can have, so a comparison fails instead of
        // the test crashing on a null pointer.
        return v ? v->x() + strip->x() : -9999;
    }
    // Runs the event loop until the strip stops animating. Positions read earlier may lie between
    // two slots, so tests assert this result before they compare final places.
    bool settle()
    {
        return kd::MainThread::runEventLoopUntil([this] { return !strip->isAnimating(); }, 5.0, 0.02);
    }
    // A point at half the slot's height and at the given fraction of its width, in strip
    // coordinates: 0.5 is the middle, 0.25 the left half, 0.75 the right half. It uses the fixed
    // slot, not the view, which may have slid away during a drag.
    QPointF centreOf(int number, double fraction) const
    {
        const QRect slot = strip->slotFrame(number);
        return QPointF(slot.x() + slot.width() * fraction, slot.center().y());
    }
};

// Sends press and release synchronously, so the strip has handled both when this returns. Qt's
// last button argument is the state after the event, which is why the release carries NoButton.
void click(QWidget* w, QPointF pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}
}  // namespace

TEST(ThumbnailStrip, OnePageFillsTheClipAndStandsInTheMiddle)
{
    // A single slot of 66 in a clip of 400 leaves 334, so 167 on either side.
    Strip s(1, 400);
    EXPECT_EQ(s.strip->width(), 400);
    ASSERT_NE(s.strip->viewWithNumber(0), nullptr);
    EXPECT_EQ(s.clipX(0), 167);
    EXPECT_EQ(s.strip->viewWithNumber(0)->state(), 1) << "page 0 is selected at the start";
}

TEST(ThumbnailStrip, TwoPagesHaveMarginsOnBothSides)
{
    Strip s(2, 400);
    // 400 for the clip plus one further slot of 66. Page 1 starts at 167 + 66 = 233, which leaves
    // 167 to its right as well, so the last page can also be centred.
    EXPECT_EQ(s.strip->width(), 466);
    EXPECT_EQ(s.strip->slotFrame(1).x(), 233);
    // QRect::bottom() is the last row inside the rectangle, hence height minus one.
    EXPECT_EQ(s.strip->slotFrame(1).bottom(), s.strip->height() - 1) << "slots stand on the bottom edge";
}

TEST(ThumbnailStrip, OnlyPagesNearTheVisiblePartHaveViews)
{
    Strip s(200, 400);
    // Live range: half a clip width either side of the visible part.
    const int views = s.strip->thumbnailViews().size();
    // The live range is 800 wide: 800 / 66 gives 12 whole slots, plus two for slots cut by its
    // ends, so 14 views at most for 200 pages.
    EXPECT_LE(views, 2 * 400 / 66 + 2);
    EXPECT_GT(views, 0);
    // The jump is immediate with these arguments, so the views can be checked without settling
    // first.
    s.strip->selectItemIndex(150, true, false);
    EXPECT_NE(s.strip->viewWithNumber(150), nullptr);
    EXPECT_EQ(s.strip->viewWithNumber(0), nullptr) << "far pages lose their views";
    EXPECT_LE(s.strip->thumbnailViews().size(), 2 * 400 / 66 + 2);
}

TEST(ThumbnailStrip, SelectingWhileScanningCentresAtOnceWithoutNotice)
{
    Strip s(10, 400);
    // Created after the strip, so nothing posted while it was being set up is counted.
    NoteCounter changed(kThumbnailSelectionDidChangeNotification);
    s.strip->selectItemIndex(5, true, false);
    // Page 5 starts at 167 + 330 in the strip; moving the strip by -5 * 66 brings it to 167 in the
    // clip, the centred place.
    EXPECT_EQ(s.strip->x(), -330);
    EXPECT_EQ(s.clipX(5), 167);
    EXPECT_EQ(s.strip->selectedItemIndex(), 5);
    EXPECT_EQ(s.strip->viewWithNumber(5)->state(), 1);
    EXPECT_EQ(changed.count, 0);
}

TEST(ThumbnailStrip, SelectionWithoutASlotIsIgnored)
{
    Strip s(3, 400);
    NoteCounter changed(kThumbnailSelectionDidChangeNotification);
    // With three pages the valid indexes are 0 to 2. One past the end and -1 are both tried, and
    // neither may change the selection or post a notification.
    s.strip->selectItemIndex(3, false, true);
    s.strip->selectItemIndex(-1, false, false);
    EXPECT_EQ(s.strip->selectedItemIndex(), 0);
    EXPECT_EQ(changed.count, 0);
    // The counter must also be shown to work: a valid index does post, exactly once.
    s.strip->selectItemIndex(2, false, false);
    EXPECT_EQ(s.strip->selectedItemIndex(), 2);
    EXPECT_EQ(changed.count, 1);
}

TEST(ThumbnailStrip, KeySelectionClampsAtBothEnds)
{
    Strip s(3, 400);
    // True steps towards the first page and false towards the last. From 0 the first call stays at
    // 0; the three that follow give 1, 2 and again 2.
    s.strip->selectItemIndexByKey(true);
    EXPECT_EQ(s.strip->selectedItemIndex(), 0);
    s.strip->selectItemIndexByKey(false);
    s.strip->selectItemIndexByKey(false);
    s.strip->selectItemIndexByKey(false);
    EXPECT_EQ(s.strip->selectedItemIndex(), 2);
}

TEST(ThumbnailStrip, MoveToShowBringsAHiddenPageIn)
{
    Strip s(10, 400);
    // Visible: slots whose clip x lie in 0..400; page 4 stands at 167 + 264 = 431, outside.
    EXPECT_FALSE(s.strip->isCompletelyDisplayThumbnail(4));
    // This selection scrolls with an animation, so the page counts as displayed only once the
    // strip has settled.
    s.strip->selectItemIndex(4, false, true);
    ASSERT_TRUE(s.settle());
    EXPECT_TRUE(s.strip->isCompletelyDisplayThumbnail(4));
    EXPECT_TRUE(s.strip->lastAnimationBlocking());
}

TEST(ThumbnailStrip, PagingRightStopsWhenTheLastPageShows)
{
    Strip s(3, 400);
    // Page 2 covers 299 to 365 in the clip, inside 400, so there is nothing further right to bring
    // in.
    ASSERT_TRUE(s.strip->isCompletelyDisplayThumbnail(2));
    NoteCounter check(kThumbnailControlEnableCheckNotification);
    s.strip->scrollRight();
    EXPECT_EQ(s.strip->x(), 0);
    // On a strip that has not animated yet the duration is negative, which tells "none ran" apart
    // from an animation of length 0.
    EXPECT_LT(s.strip->lastAnimationDuration(), 0) << "no animation ran";
    EXPECT_EQ(check.count, 0);
}

TEST(ThumbnailStrip, QuickPagingStepsShortenTheirAnimation)
{
    kd::ManualClock clock;
    // Installed before the strip is built and, being destroyed in reverse order, removed only
    // after the strip is gone.
    kd::ScopedClock scoped(clock);
    Strip s(20, 200);
    NoteCounter check(kThumbnailControlEnableCheckNotification);
    QList<double> durations;
    for (int i = 0; i < 4; ++i) {
        // A long pause comes before the first step, then 50 between steps. The manual clock makes
        // these intervals exact, however long settling takes in real time.
        clock.advance(i == 0 ? 1000 : 50);
        s.strip->scrollRight();
        durations.append(s.strip->lastAnimationDuration());
        ASSERT_TRUE(s.settle());
    }
    // The second step still runs at full length; the third is halved and the fourth jumps. The
    // shortening thus builds up over a run of quick steps.
    EXPECT_EQ(durations, (QList<double>{0.1, 0.1, 0.05, 0.0}));
    // Shorter animations must not shorten the way: four steps still move four slots.
    EXPECT_EQ(s.strip->x(), -4 * 66);
    EXPECT_EQ(check.count, 4);
    // Paging back left.
    clock.advance(1000);
    s.strip->scrollLeft();
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.strip->x(), -3 * 66);
}

TEST(ThumbnailStrip, ClicksSelectButNotTwiceWithinAFifthOfASecond)
{
    kd::ManualClock clock;
    kd::ScopedClock scoped(clock);
    Strip s(3, 400);
    NoteCounter check(kThumbnailControlEnableCheckNotification);
    clock.advance(10000);
    click(s.strip, s.centreOf(1, 0.5));
    EXPECT_EQ(s.strip->selectedItemIndex(), 1);
    EXPECT_EQ(check.count, 1);
    clock.advance(100);
    click(s.strip, s.centreOf(2, 0.5));
    EXPECT_EQ(s.strip->selectedItemIndex(), 1) << "too soon after the last click";
    EXPECT_EQ(check.count, 1);
    // This click comes 400 after the accepted one and 300 after the ignored one. Both exceed the
    // 200 limit, so the result does not depend on which of them the strip measures from.
    clock.advance(300);
    click(s.strip, s.centreOf(2, 0.5));
    EXPECT_EQ(s.strip->selectedItemIndex(), 2);
}

// Sends press, move and release by hand for three cases, because both the distance and the
// source's permission decide whether the move becomes a drag.
TEST(ThumbnailStrip, ADragStartsOnlyPastTwoPointsAndOnlyWhenPagesMayMove)
{
    kd::ManualClock clock;
    kd::ScopedClock scoped(clock);
    struct Case {
        const char* name;
        double move;
        bool movable;
        bool drags;
    };
    const Case cases[] = {
        {"two points", 2, true, false},
        {"three points", 3, true, true},
        {"three points in a job scan", 3, false, false},
    };
    for (const Case& c : cases) {
        Strip s(3, 400);
        // Set after the strip is built, so the case relies on permission being asked for later
        // than the first layout.
        s.source.movable = c.movable;
        QList<int> dragged;
        // Takes the place of the drag itself: it records the page number and checks that the strip
        // reports a drag in progress and that the mime data carries the same number as decimal
        // text.
        s.strip->setDragRunner([&](KdPreviewThumbnailView* view, QMimeData* data) {
            EXPECT_TRUE(s.strip->isDragging()) << c.name;
            EXPECT_EQ(data->data(QStringLiteral("ThumbnailViewNumber")), QByteArray::number(view->thumbnailNumber()));
            dragged.append(view->thumbnailNumber());
        });
        clock.advance(10000);
        const QPointF start = s.centreOf(1, 0.5);
        const QPointF moved = start + QPointF(c.move, 0);
        QMouseEvent press(QEvent::MouseButtonPress, start, s.strip->mapToGlobal(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.strip, &press);
        // In Qt a move has no button of its own, only the held ones, hence NoButton followed by
        // LeftButton.
        QMouseEvent drag(QEvent::MouseMove, moved, s.strip->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(s.strip, &drag);
        QMouseEvent release(QEvent::MouseButtonRelease, moved, s.strip->mapToGlobal(moved), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.strip, &release);
        EXPECT_EQ(dragged, c.drags ? QList<int>{1} : QList<int>{}) << c.name;
        EXPECT_FALSE(s.strip->isDragging()) << c.name;
        // A press that became a drag selects nothing; a plain click selects the page.
        EXPECT_EQ(s.strip->selectedItemIndex(), c.drags ? 0 : 1) << c.name;
    }
}

TEST(ThumbnailStrip, ClickOnAThumbnailViewReachesTheStrip)
{
    kd::ManualClock clock;
    kd::ScopedClock scoped(clock);
    Strip s(3, 400);
    clock.advance(10000);
    KdPreviewThumbnailView* view = s.strip->viewWithNumber(2);
    ASSERT_NE(view, nullptr);
    // Outside the delete cross: the click goes on to the strip.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 20), view->mapToGlobal(QPointF(40, 20)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    // The release goes straight to the strip. Its local point (40, 20) lies in the left margin,
    // before page 0 at 167, while its global point is over page 2; selecting page 2 therefore
    // cannot rest on the local release position.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 20), view->mapToGlobal(QPointF(40, 20)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(s.strip, &release);
    EXPECT_EQ(s.strip->selectedItemIndex(), 2);
}

// ---- Dragging -------------------------------------------------------------------------------

class StripDrag : public ::testing::Test {
protected:
    // Six pages, all visible: the clip is wide enough for every slot.
    Strip s{6, 600};
    void SetUp() override
    {
        s.strip->selectItemIndex(2, false, false);
        s.strip->beginDrag();
    }
    // Hovers over a slot and waits for the pages to slide. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void over(int number, double fraction)
    {
        s.strip->draggingUpdated(s.centreOf(number, fraction), 2);
        ASSERT_TRUE(s.settle());
    }
    // Ends a drag in the strip's order: the drop is performed while dragging is still on, then the
    // drag ends, then it is concluded.
    void drop()
    {
        s.strip->performDragOperation(2);
        s.strip->endDrag();
        s.strip->concludeDragOperation(2);
    }
};

TEST_F(StripDrag, OverTheLeftHalfOfAPageOpensTheGapBeforeIt)
{
    // With page 2 taken out, page 3 moves into slot 2 and page 4 stays, so the gap before page 4
    // is slot 3. The drop reports the move as from 2 to 3.
    over(4, 0.25);
    EXPECT_EQ(s.strip->spaceIndex(), 3);
    EXPECT_EQ(s.strip->viewWithNumber(3)->x(), s.strip->slotFrame(2).x()) << "page 3 slid left";
    EXPECT_EQ(s.strip->viewWithNumber(4)->x(), s.strip->slotFrame(4).x());
    EXPECT_TRUE(s.strip->viewWithNumber(2)->isHidden()) << "the dragged page leaves its place";
    drop();
    EXPECT_EQ(s.source.moves, (QList<QPair<int, int>>{{2, 3}}));
    EXPECT_EQ(s.strip->selectedItemIndex(), 3);
}

TEST_F(StripDrag, OverTheRightHalfOfAPageOpensTheGapAfterIt)
{
    // Now page 4 has to give way too: pages 3 and 4 take slots 2 and 3, and the gap is slot 4.
    over(4, 0.75);
    EXPECT_EQ(s.strip->spaceIndex(), 4);
    EXPECT_EQ(s.strip->viewWithNumber(3)->x(), s.strip->slotFrame(2).x());
    EXPECT_EQ(s.strip->viewWithNumber(4)->x(), s.strip->slotFrame(3).x());
    drop();
    EXPECT_EQ(s.source.moves, (QList<QPair<int, int>>{{2, 4}}));
}

TEST_F(StripDrag, OverTheNeighbourWhereTheGapAlreadyIsChangesNothing)
{
    // The place after page 1 is slot 2, where the dragged page came from, so no neighbour has to
    // slide.
    over(1, 0.75);
    EXPECT_EQ(s.strip->spaceIndex(), 2);
    EXPECT_EQ(s.strip->viewWithNumber(1)->x(), s.strip->slotFrame(1).x());
    EXPECT_EQ(s.strip->viewWithNumber(3)->x(), s.strip->slotFrame(3).x());
}

TEST_F(StripDrag, DroppingOnItsOwnSlotMovesNothingAndFadesInShortly)
{
    over(1, 0.75);
    s.strip->performDragOperation(2);
    EXPECT_DOUBLE_EQ(s.strip->lastAnimationDuration(), 0.2);
    EXPECT_FALSE(s.strip->lastAnimationBlocking());
    // This fade does not block, so the drop returns while it runs; the test waits for it before
    // ending the drag.
    ASSERT_TRUE(s.settle());
    s.strip->endDrag();
    s.strip->concludeDragOperation(2);
    EXPECT_TRUE(s.source.moves.isEmpty());
    EXPECT_TRUE(s.strip->viewWithNumber(2)->isVisible());
}

TEST_F(StripDrag, DroppingElsewhereFadesInLongerAndBlocks)
{
    over(4, 0.75);
    s.strip->performDragOperation(2);
    EXPECT_DOUBLE_EQ(s.strip->lastAnimationDuration(), 0.4);
    EXPECT_TRUE(s.strip->lastAnimationBlocking());
    // The dragged view already stands in slot 4 but still answers to number 2, as the drag has not
    // been concluded.
    EXPECT_EQ(s.strip->viewWithNumber(2)->x(), s.strip->slotFrame(4).x());
}

TEST_F(StripDrag, LeavingTheStripPutsEverythingBack)
{
    over(4, 0.75);
    s.strip->draggingExited(2);
    ASSERT_TRUE(s.settle());
    // Page 2 is left out because it is the dragged one; the gap returning to 2 stands for it.
    for (int i : {0, 1, 3, 4, 5})
        EXPECT_EQ(s.strip->viewWithNumber(i)->x(), s.strip->slotFrame(i).x()) << "page " << i;
    EXPECT_EQ(s.strip->spaceIndex(), 2);
}

// ---- Removal --------------------------------------------------------------------------------

TEST(ThumbnailStrip, RemovingTheLastPageUnderTheCentreSlidesTheOthersRight)
{
    Strip s(3, 400);
    // Centring page 2 puts the strip at -2 * 66 = -132, with pages 0 and 1 at 35 and 101 in the
    // clip.
    s.strip->selectItemIndex(2, true, false);
    ASSERT_EQ(s.strip->x(), -132);
    const int before0 = s.clipX(0), before1 = s.clipX(1);
    NoteCounter changed(kThumbnailSelectionDidChangeNotification);
    s.strip->handleRemoveThumbnail(s.strip->viewWithNumber(2));
    EXPECT_EQ(s.source.removals, QList<int>{2});
    // Page 1 becomes the last and is selected. Its place goes from 101 to 167, so it ends up
    // centred.
    EXPECT_EQ(s.strip->x(), -66) << "moved right by one slot";
    EXPECT_EQ(s.clipX(0), before0 + 66);
    EXPECT_EQ(s.clipX(1), before1 + 66);
    EXPECT_EQ(s.strip->selectedItemIndex(), 1);
    EXPECT_EQ(s.strip->thumbnailViews().size(), 2);
    EXPECT_GE(changed.count, 1);
}

TEST(ThumbnailStrip, RemovingAPageRightOfTheCentreSlidesLaterPagesLeft)
{
    Strip s(4, 400);
    NoteCounter changed(kThumbnailSelectionDidChangeNotification);
    // Page 0 is selected and centred, so removing page 2 leaves the strip and the selection where
    // they are; only the page after it gets a new number and slides.
    s.strip->handleRemoveThumbnail(s.strip->viewWithNumber(2));
    EXPECT_EQ(s.source.removals, QList<int>{2});
    EXPECT_EQ(s.strip->x(), 0);
    EXPECT_EQ(s.strip->selectedItemIndex(), 0);
    ASSERT_NE(s.strip->viewWithNumber(2), nullptr);
    EXPECT_EQ(s.strip->viewWithNumber(2)->title(), QStringLiteral("3")) << "the old page 3 is now number 2";
    EXPECT_TRUE(s.strip->isAnimating()) << "the later pages slide while the caller goes on";
    EXPECT_EQ(s.strip->lastAnimationDuration(), 0.1);
    EXPECT_FALSE(s.strip->lastAnimationBlocking());
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.strip->viewWithNumber(2)->x(), s.strip->slotFrame(2).x()) << "the slide ends on the new slot";
    EXPECT_EQ(s.strip->viewWithNumber(3), nullptr);
    EXPECT_EQ(changed.count, 1);
}

TEST(ThumbnailStrip, DeleteCrossRequestsRemovalThroughTheNotification)
{
    Strip s(3, 400);
    KdPreviewThumbnailView* view = s.strip->viewWithNumber(1);
    ASSERT_TRUE(view->isValidRemove());
    // The cross is at (8, 6, 14, 14) from the bottom left; in Qt's coordinates y = 82 - 20.
    const QPointF inCross(12, 70);
    QMouseEvent press(QEvent::MouseButtonPress, inCross, view->mapToGlobal(inCross), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    EXPECT_TRUE(view->isButtonHighlighted());
    QMouseEvent release(QEvent::MouseButtonRelease, inCross, view->mapToGlobal(inCross), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // The press only highlights the cross; the removal belongs to the release.
    QApplication::sendEvent(view, &release);
    EXPECT_EQ(s.source.removals, QList<int>{1});
}

TEST(ThumbnailStrip, CrossReleasedOutsideRemovesNothing)
{
    Strip s(3, 400);
    KdPreviewThumbnailView* view = s.strip->viewWithNumber(1);
    const QPointF inCross(12, 70), outside(40, 20);
    QMouseEvent press(QEvent::MouseButtonPress, inCross, view->mapToGlobal(inCross), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    // Leaving the cross with the button held takes the highlight away, and the release at (40, 20)
    // then asks for nothing.
    QMouseEvent move(QEvent::MouseMove, outside, view->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_FALSE(view->isButtonHighlighted());
    QMouseEvent release(QEvent::MouseButtonRelease, outside, view->mapToGlobal(outside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    EXPECT_TRUE(s.source.removals.isEmpty());
}

TEST(ThumbnailStrip, NoCrossWhenPagesCannotBeRemoved)
{
    // Starts without pages so that movable is already false when the first views are made by
    // appendThumbnail().
    Strip s(0, 400);
    s.source.count = 2;
    s.source.movable = false;
    s.strip->appendThumbnail();
    ASSERT_NE(s.strip->viewWithNumber(1), nullptr);
    EXPECT_FALSE(s.strip->viewWithNumber(1)->isValidRemove());
}

TEST(ThumbnailStrip, ResetReturnsToTheStartAndDeleteEmpties)
{
    Strip s(10, 400);
    // Moves the strip to -462 first, so that the return to 0 is a real change.
    s.strip->selectItemIndex(7, true, false);
    s.strip->resetListViewAndIndex();
    EXPECT_EQ(s.strip->x(), 0);
    EXPECT_EQ(s.strip->selectedItemIndex(), 0);
    s.strip->deleteAllThumbnailView();
    EXPECT_TRUE(s.strip->thumbnailViews().isEmpty());
}

TEST(ThumbnailView, PictureSitsCentredInItsBox)
{
    KdPreviewThumbnailView view(QRect(0, 0, 66, 82));
    // The 50-wide box leaves 8 on either side of 66; vertically it ends at 74, 8 above the bottom
    // of 82.
    EXPECT_EQ(view.imageDrawRect(), QRectF(8, 24, 50, 50));
    QImage picture(40, 30, QImage::Format_RGB32);
    view.setImage(picture);
    // A picture smaller than the box keeps its size: (50 - 40) / 2 = 5 and (50 - 30) / 2 = 10 are
    // added to the box corner (8, 24).
    EXPECT_EQ(view.pictureRect(), QRectF(13, 34, 40, 30));
}
