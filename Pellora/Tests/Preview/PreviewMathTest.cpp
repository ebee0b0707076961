#include <gtest/gtest.h>

#include "KdPreviewMath.h"

namespace M = KdPreviewMath;

TEST(PreviewMath, ZoomStepsStayWithinTheTable)
{
    struct Case { const char* name; int from; int tag; int to; };
    const Case cases[] = {
        {"zoom in from fit", 0, M::kTagZoomIn, 1},
        {"zoom in at the top stays", 4, M::kTagZoomIn, 4},
        {"zoom out at fit stays", 0, M::kTagZoomOut, 0},
        {"zoom out steps down", 3, M::kTagZoomOut, 2},
        {"fit from any index", 3, M::kTagFit, 0},
        {"fit from fit", 0, M::kTagFit, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::zoomStep(c.from, c.tag), c.to) << c.name;
}

TEST(PreviewMath, RotationCodesWrapAround)
{
    int code = 0;
    for (int i = 0; i < 4; ++i)
        code = M::rotateStep(code, M::kTagRotateRight);
    EXPECT_EQ(code, 0) << "four clockwise turns";
    EXPECT_EQ(M::rotateStep(0, M::kTagRotateLeft), 3);
    EXPECT_EQ(M::rotateStep(2, M::kTagRotateLeft), 1);
    EXPECT_EQ(M::rotateStep(1, M::kTagRotate180), 3);
    EXPECT_EQ(M::rotateStep(3, M::kTagRotate180), 1);
    EXPECT_EQ(M::rotateStep(2, M::kTagRotate180), 0);
    EXPECT_EQ(M::rotateStep(2, 6009), 2) << "other tags leave the code";
}

TEST(PreviewMath, QuarterTurnEnlargesTheSourceFitButNeverShrinksIt)
{
    const QSizeF init(1000, 700);
    const QSizeF turned = M::srcFitAfterQuarterTurn(QSizeF(509, 700), 1, init);
    EXPECT_EQ(turned, QSizeF(700, 962));
    EXPECT_EQ(M::srcFitAfterQuarterTurn(turned, 0, init), QSizeF(700, 962)) << "back upright keeps it";
}

TEST(PreviewMath, RawRowLengthByDepth)
{
    EXPECT_EQ(M::rawRowBytes(10, 1), 2);
    EXPECT_EQ(M::rawRowBytes(10, 8), 10);
    EXPECT_EQ(M::rawRowBytes(10, 24), 30);
    EXPECT_EQ(M::rawRowBytes(16, 1), 2);
    EXPECT_EQ(M::rawRowBytes(17, 1), 3);
}

TEST(PreviewMath, DrawingRectangleCentresOrStretches)
{
    EXPECT_EQ(M::drawTargetRect(QRectF(0, 0, 1000, 1000), QSizeF(400, 300)), QRectF(300, 350, 400, 300));
    EXPECT_EQ(M::drawTargetRect(QRectF(0, 0, 2000, 1500), QSizeF(1600, 1200)), QRectF(200, 150, 1600, 1200));
    // Narrower bounds squeeze the picture to them on that side only.
    EXPECT_EQ(M::drawTargetRect(QRectF(0, 0, 300, 1000), QSizeF(400, 300)), QRectF(0, 350, 300, 300));
}

TEST(PreviewMath, DeliveredPreviewIsNeverEnlarged)
{
    EXPECT_EQ(M::fitSizeForDeliveredPreview(QSizeF(200, 100), QSizeF(800, 800)), QSizeF(200, 100));
    EXPECT_EQ(M::fitSizeForDeliveredPreview(QSizeF(1000, 500), QSizeF(401, 800)), QSizeF(401, 200));
}

TEST(PreviewMath, RebuildSizeInFitModePicksTheLargerOrientation)
{
    // A landscape page in a portrait initial area: fitted as it stands it would be 600 x 400;
    // turned it fits as 533 x 800, the larger picture, kept in the page's own orientation.
    const QSizeF d = M::rebuildDestSize(0, {}, {}, QSizeF(3000, 2000), QSizeF(600, 800));
    EXPECT_EQ(d, QSizeF(800, 533));
    // A page of the initial area's shape keeps its orientation.
    EXPECT_EQ(M::rebuildDestSize(0, {}, {}, QSizeF(1500, 2000), QSizeF(600, 800)), QSizeF(600, 800));
    // A source fit size that is known is used as it is.
    EXPECT_EQ(M::rebuildDestSize(0, {}, QSizeF(300, 200), QSizeF(3000, 2000), QSizeF(600, 800)), QSizeF(300, 200));
    // Never larger than the page in fit mode.
    EXPECT_EQ(M::rebuildDestSize(0, QSizeF(0, 0), QSizeF(0, 0), QSizeF(100, 50), QSizeF(600, 800)), QSizeF(100, 50));
    // Zoomed: the fit size times the factor, even past the page.
    EXPECT_EQ(M::rebuildDestSize(2, QSizeF(300, 200), {}, QSizeF(600, 400), QSizeF(600, 800)), QSizeF(1200, 800));
}

TEST(PreviewMath, StripMarginsCentreFirstAndLastSlot)
{
    EXPECT_EQ(M::stripWidth(1, 400), 400);
    EXPECT_EQ(M::stripMargin(400), 167);
    EXPECT_EQ(M::stripWidth(2, 400), 466);
    EXPECT_EQ(M::stripSlot(1, 400), QRectF(233, 0, 66, 82));
    EXPECT_EQ(M::stripMargin(401), 168) << "rounded up";
}

TEST(PreviewMath, PagingAcceleratesToNoAnimation)
{
    int count = 0;
    double durations[4];
    for (int i = 0; i < 4; ++i) {
        count = M::nextContinuousCount(count, i == 0 ? 5.0 : 0.05);
        durations[i] = M::pagingDuration(count);
    }
    EXPECT_DOUBLE_EQ(durations[0], 0.1);
    EXPECT_DOUBLE_EQ(durations[1], 0.1);
    EXPECT_DOUBLE_EQ(durations[2], 0.05);
    EXPECT_DOUBLE_EQ(durations[3], 0.0);
    EXPECT_EQ(M::nextContinuousCount(3, 0.1), 0) << "a pause resets the run";
    EXPECT_EQ(M::nextContinuousCount(3, 0.15, 0.2), 4) << "move-to-show uses a wider window";
}
