/*
 * Joins two grey images side by side and checks sizes and bytes, first as whole pages and then as
 * successive bands. The image passed to the step receives the result, and the record points to the
 * second image and says on which side it goes. Because each source line is filled with its own
 * number, a joined byte tells which line it came from. In band mode, lines without a partner wait
 * inside the step, so one step object has to serve the first, middle and last call in that order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Rotation/CPutImageOnSide.h"
#include "TestImages.h"

using namespace ipvextest;
using namespace Kdi::Ipvex;

namespace {

// A grey side whose every byte holds its own line number plus `base`.
CImg side(int32_t width, int32_t height, int base) {
    CImg img;
    EXPECT_TRUE(img.createImg(width, height, 8, 1, Kdi::PIXEL_ORDER, 300, 300));
    auto& i = info(img);
    for (int y = 0; y < height; ++y) std::memset(i.pImage + y * i.lSync, base + y, static_cast<size_t>(width));
    return img;
}

// The 1 after the size packs lines without padding, and the 1 after the image places it on the
// right. The record holds just a pointer, so the placed image has to outlive the call.
tagPUTIMAGEONSIDEINFO record(CImg* placed, CIPBase* fillLeft = nullptr, CIPBase* fillRight = nullptr) {
    return tagPUTIMAGEONSIDEINFO{PUTIMAGEONSIDEINFO_SIZE, 1, placed, 1, fillLeft, fillRight};
}

// Any step object serves as a fill source; the filler paints with a fixed colour.
class Dummy : public CIPBase {
public:
    const char* getName() const override { return "Dummy"; }
    int IP(CImg&) override { return 0; }
    int IPFirst(CImg&) override { return 0; }
    int IPMiddle(CImg&) override { return 0; }
    int IPLast(CImg&) override { return 0; }
    int setInfo(CImg&, void*) override { return 0; }
    int setInfoFirst(CImg&, void*) override { return 0; }
    int setInfoMiddle(CImg&, void*) override { return 0; }
    int setInfoLast(CImg&, void*) override { return 0; }
};

// Ignores the source and paints the whole buffer, so a 200 in the joined page can only come from
// the fill: the two sides hold values up to 107.
int paint200(CIPBase*, CImg& image) {
    auto& i = info(image);
    std::memset(i.pImage, 200, i.tImageSize);
    return 0;
}

TEST(PutImageOnSide, FinalModePadsTheShorterSide) {
    CImg front = side(4, 100, 0), back = side(3, 90, 100);
    CPutImageOnSide step;
    auto rec = record(&back);
    ASSERT_EQ(step.IPInterface(front, &rec), 0);
    auto& o = info(front);
    EXPECT_EQ(o.lWidth, 7);
    EXPECT_EQ(o.lHeight, 100);
    EXPECT_EQ(o.lSync, 7);
    EXPECT_EQ(o.pImage[5 * 7 + 0], 5);
    EXPECT_EQ(o.pImage[5 * 7 + 4], 105);
    EXPECT_EQ(o.pImage[95 * 7 + 3], 95);
    EXPECT_EQ(o.pImage[95 * 7 + 4], 0);
    EXPECT_FALSE(back.isNull());  // the chain empties the placed image, not the step
}

TEST(PutImageOnSide, FinalModeFillsFromPlatenSources) {
    // The filler is set on the class, not on the step, so it is put back to null after the call to
    // keep it from other tests.
    CPutImageOnSide::setPlatenFiller(paint200);
    Dummy left, right;
    CImg front = side(4, 10, 0), back = side(3, 8, 100);
    CPutImageOnSide step;
    auto rec = record(&back, &left, &right);
    ASSERT_EQ(step.IPInterface(front, &rec), 0);
    CPutImageOnSide::setPlatenFiller(nullptr);
    auto& o = info(front);
    EXPECT_EQ(o.pImage[9 * 7 + 3], 9);
    EXPECT_EQ(o.pImage[9 * 7 + 4], 200);
    EXPECT_EQ(o.pImage[7 * 7 + 6], 107);
}

TEST(PutImageOnSide, BandModeHoldsUnjoinedLines) {
    CPutImageOnSide step;
    CImg front = side(2, 20, 0), back = side(2, 15, 100);
    auto rec = record(&back);
    ASSERT_EQ(step.IPFirstInterface(front, &rec), 0);
    EXPECT_EQ(front.getHeight(), 15);
    EXPECT_EQ(step.heldLeft().getHeight(), 5);
    EXPECT_TRUE(step.heldRight().isNull());

    // Next band: 5 held + 10 new left lines, 12 right lines: 12 joined, 3 left held.
    CImg front2 = side(2, 10, 20), back2 = side(2, 12, 115);
    // The bases 20 and 115 continue the numbering of the first band. After 12 joined lines, 27, 28
    // and 29 remain on the left.
    rec.pImage = &back2;
    ASSERT_EQ(step.IPMiddleInterface(front2, &rec), 0);
    auto& o = info(front2);
    ASSERT_EQ(o.lHeight, 12);
    EXPECT_EQ(o.pImage[0], 15);   // first held left line
    EXPECT_EQ(o.pImage[2], 115);
    EXPECT_EQ(o.pImage[5 * 4], 20);  // then the new band's lines
    EXPECT_EQ(step.heldLeft().getHeight(), 3);

    // Last band with nothing new: the held lines come out, right side padded.
    CImg last, none;
    rec.pImage = &none;
    ASSERT_EQ(step.IPLastInterface(last, &rec), 0);
    EXPECT_EQ(last.getHeight(), 3);
    EXPECT_EQ(info(last).pImage[0], 27);
    EXPECT_EQ(info(last).pImage[2], 0);
    EXPECT_TRUE(step.heldLeft().isNull());
}

// With no lines on the other side nothing can be joined yet: the output is emptied and the six
// lines are held, not padded as in the last band.
TEST(PutImageOnSide, OneSideOnlyInBandModeWaits) {
    CPutImageOnSide step;
    CImg front = side(2, 6, 0), none;
    auto rec = record(&none);
    ASSERT_EQ(step.IPFirstInterface(front, &rec), 0);
    EXPECT_TRUE(front.isNull());
    EXPECT_EQ(step.heldLeft().getHeight(), 6);
}

TEST(PutImageOnSide, PlacedOnTheLeftWhenByteIsZero) {
    CPutImageOnSide step;
    CImg back = side(3, 2, 100), front = side(2, 2, 0);
    // The record's 0 puts the placed image's two bytes ahead of the three of the image being
    // processed.
    tagPUTIMAGEONSIDEINFO rec{PUTIMAGEONSIDEINFO_SIZE, 1, &front, 0, nullptr, nullptr};
    ASSERT_EQ(step.IPInterface(back, &rec), 0);
    EXPECT_EQ(bytesOf(back), (std::vector<uint8_t>{0, 0, 100, 100, 100, 1, 1, 101, 101, 101}));
}

TEST(PutImageOnSide, Refusals) {
    CPutImageOnSide step;
    CImg a, b;
    ASSERT_TRUE(a.createImg(8, 2, 1, 1, Kdi::PIXEL_ORDER, 300, 300));
    ASSERT_TRUE(b.createImg(8, 2, 1, 1, Kdi::PIXEL_ORDER, 300, 300));
    auto rec = record(&b);
    EXPECT_EQ(step.IPInterface(a, &rec), RTN_NOT_SUPPORTED);

    CImg grey = side(2, 2, 0), otherRes;
    // Both images are grey and 2 x 2, so the resolution, 600 against 300, is what differs. The
    // refusal leaves the input as it was.
    makeGrey(otherRes, 2, 2, 0, 600);
    rec.pImage = &otherRes;
    EXPECT_EQ(step.IPInterface(grey, &rec), RTN_PAR);
    EXPECT_EQ(grey.getWidth(), 2);

    auto bad = record(&b);
    bad.ulSize = 24;
    EXPECT_EQ(step.IPInterface(grey, &bad), RTN_PAR);
    EXPECT_EQ(step.IPInterface(grey, nullptr), RTN_PAR);
}

TEST(PutImageOnSide, FourByteAlignment) {
    CPutImageOnSide step;
    CImg front = side(2, 1, 0), back = side(3, 1, 9);
    auto rec = record(&back);
    // Zero selects lines rounded up to four bytes: 2 + 3 = 5 becomes 8, where 1 would give 5.
    rec.ulAlign = 0;
    ASSERT_EQ(step.IPInterface(front, &rec), 0);
    EXPECT_EQ(front.getSync(), 8);
}

}  // namespace
