/*
 * Checks the picture wrapper CImageInfo, its holder CImageInfoPtr and the record conversions
 * against small hand-made pixels. Many tests build a Picture, wrap its info record by address, act
 * through the wrapper and then look at the Picture's own bytes, so results are seen in memory that
 * the test controls. A wrapper made from a record's address works on the caller's record and
 * pixels, while one made from dimensions or from a record by reference has its own buffer; SetPtr
 * and Trim depend on that difference. The allocation-failure switch, the last-error word and the
 * SSE2 override live outside the wrappers and can carry over between tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Calibration/SSE2Feature.h"
#include "Core/ImgAlloc.h"
#include "Image/CImageInfo.h"
#include "Image/IpLastError.h"
#include "KdiTestImage.h"

using kditest::Picture;
namespace ImgAlloc = Kdi::Ipvex::ImgAlloc;

namespace {

class CImageInfoTest : public ::testing::Test {
protected:
    // An armed allocation failure outlives the test that set it, so an unused one would hit a
    // later test's buffer. TearDown runs after a failed ASSERT too, which a reset at the end of
    // the test body would not.
    void TearDown() override { ImgAlloc::resetFailures(); }
};

// Converts a descriptor into the record and back. Neighbouring fields get different values, so two
// swapped neighbours would show up.
TEST_F(CImageInfoTest, RecordMatchesThePipelineDescriptorWordForWord) {
    Kdi::tagIMAGEINFO p{};
    unsigned char px[4] = {};
    p.ulSize = Kdi::IMAGEINFO_SIZE;
    p.pImage = px;
    p.lXpos = 1;
    p.lYpos = 2;
    p.lWidth = 3;
    p.lHeight = 4;
    p.lSync = 5;
    p.tImageSize = 6;
    p.lBps = 8;
    p.lSpp = 3;
    p.ulRGBOrder = 1;
    p.lXResolution = 300;
    p.lYResolution = 600;
    const tagKDIIMAGEINFO k = KdiImageInfoFrom(p);
    EXPECT_EQ(k.dwSize, KDIIMAGEINFO_SIZE);
    EXPECT_EQ(k.lpImage, px);
    EXPECT_EQ(k.lXpos, 1);
    EXPECT_EQ(k.lYpos, 2);
    EXPECT_EQ(k.lWidth, 3);
    EXPECT_EQ(k.lHeight, 4);
    EXPECT_EQ(k.lSync, 5);
    EXPECT_EQ(k.tImageSize, 6u);
    EXPECT_EQ(k.lBps, 8);
    EXPECT_EQ(k.lSpp, 3);
    EXPECT_EQ(k.dwRGBOrder, KDI_LINE_ORDER);
    EXPECT_EQ(k.lXResolution, 300);
    EXPECT_EQ(k.lYResolution, 600);
    Kdi::tagIMAGEINFO back{};
    KdiImageInfoTo(back, k);
    // Compares 44 bytes in one go: the eleven 32-bit fields from lXpos on, which must therefore
    // lie side by side in the descriptor. The pixel address is checked separately.
    EXPECT_EQ(std::memcmp(&back.lXpos, &p.lXpos, sizeof(int32_t) * 11), 0);
    EXPECT_EQ(back.pImage, px);
}

TEST_F(CImageInfoTest, LastErrorWordStoresAndReturnsTheCode) {
    EXPECT_EQ(IpSetLastError(IP_ERR_NO_MEMORY), IP_ERR_NO_MEMORY);
    // The code has its top bit set, so it comes back as a negative int32_t; the unsigned literal
    // needs the cast to compare equal.
    EXPECT_EQ(IpGetLastError(), static_cast<int32_t>(0x80000002u));
    IpSetLastError(0);
    EXPECT_EQ(IpGetLastError(), 0);
}

TEST_F(CImageInfoTest, FeatureQueriesAlwaysAgree) {
    EXPECT_EQ(IsMMXFeatureAvailable(), IsSSE2FeatureAvailable());
    // The override is not undone by TearDown, so the forced 0 must be replaced by the -1 call at
    // the end. The checks in between are EXPECT, not ASSERT, so that call is reached even when one
    // of them fails.
    Kdi::SetSSE2FeatureOverride(0);
    EXPECT_FALSE(IsSSE2FeatureAvailable());
    EXPECT_EQ(IsMMXFeatureAvailable(), IsSSE2FeatureAvailable());
    Kdi::SetSSE2FeatureOverride(-1);
}

// The expected size is row step × height × lines per row: 12 × 5 = 60, or 12 × 5 × 3 = 180 when
// each colour has its own line. In pixel order the 12 bytes already hold 4 pixels of 3 samples, so
// no factor is added.
struct ViewCase {
    const char* name;
    int32_t spp;
    uint32_t order;
    uint32_t expectedSize;  // sync 12, height 5
};

TEST_F(CImageInfoTest, WrappingACallersRecordRewritesItsImageSize) {
    const ViewCase cases[] = {
        {"grey", 1, KDI_LINE_ORDER, 60},
        {"colour line order: three lines per row", 3, KDI_LINE_ORDER, 180},
        {"colour pixel order", 3, KDI_PIXEL_ORDER, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // lpImage stays null here: the size is worked out from the dimensions alone, without
        // pixels.
        tagKDIIMAGEINFO rec{};
        rec.dwSize = KDIIMAGEINFO_SIZE;
        rec.lWidth = 4;
        rec.lHeight = 5;
        rec.lSync = 12;
        rec.lBps = 8;
        rec.lSpp = c.spp;
        rec.dwRGBOrder = c.order;
        // Deliberately wrong, so the check after wrapping can pass only if the constructor wrote
        // the field.
        rec.tImageSize = 1;
        CImageInfo view(&rec);
        EXPECT_EQ(rec.tImageSize, c.expectedSize);
        EXPECT_EQ(view.Info(), &rec);
        EXPECT_FALSE(view.OwnsBuffer());
    }
}

TEST_F(CImageInfoTest, ConstructorsBuildTheirOwnRecordAndBuffer) {
    // The arguments are width, row step, height, bits, samples and order. Three colour lines of 16
    // bytes for each of 3 rows make 144 bytes, and the new buffer must start out zeroed.
    CImageInfo six(10, 16, 3, 8, 3, KDI_LINE_ORDER);
    EXPECT_EQ(six.Info()->dwSize, KDIIMAGEINFO_SIZE);
    EXPECT_EQ(six.GetSize(), 16u * 3 * 3);
    EXPECT_TRUE(six.OwnsBuffer());
    EXPECT_EQ(six.XResolution(), 0);
    const unsigned char* p = six.GetPtr();
    for (uint32_t i = 0; i < six.GetSize(); ++i) ASSERT_EQ(p[i], 0);

    // Without a row step the constructor rounds the line up to 32 bits, so 10 one-bit pixels take
    // 4 bytes and 3 rows take 12.
    CImageInfo five(10, 3, 1, 1, KDI_LINE_ORDER);
    EXPECT_EQ(five.Sync(), 4);  // ((10 + 31) / 32) × 4
    EXPECT_EQ(five.GetSize(), 12u);

    unsigned char buf[64];
    // A row step of 0 asks for the computed one: (13 × 8 + 31) / 32 = 4 words, or 16 bytes. The 2
    // rows need 32 of the 64 bytes supplied, and the buffer stays the caller's.
    CImageInfo over(13, 0, 2, 8, 1, KDI_LINE_ORDER, buf, sizeof buf);
    EXPECT_EQ(over.Sync(), 16);
    EXPECT_EQ(over.GetPtr(), buf);
    EXPECT_FALSE(over.OwnsBuffer());
}

TEST_F(CImageInfoTest, CopyOfARecordOwnsAPixelCopyAndCopyOfAWrapperViews) {
    Picture src(4, 2, 8, 1, KDI_LINE_ORDER);
    for (int i = 0; i < 8; ++i) src.bytes[i] = static_cast<unsigned char>(i + 1);
    // Passing the record by reference copies the pixels, while passing its address, as done
    // further down, makes a view. One character at the call decides who owns the buffer.
    CImageInfo copy(src.info);
    ASSERT_NE(copy.GetPtr(), nullptr);
    EXPECT_NE(copy.GetPtr(), src.bytes.data());
    EXPECT_EQ(std::memcmp(copy.GetPtr(), src.bytes.data(), 8), 0);

    CImageInfo view(&src.info);
    view.SetBlackIs(true);  // inverts the caller's pixels and remembers the polarity
    // The copy shares the pixels and takes over the polarity but keeps a record of its own, so
    // later changes to one wrapper's dimensions do not reach the other. The pixel buffer has to
    // outlive both.
    CImageInfo alias(view);
    EXPECT_EQ(alias.GetPtr(), src.bytes.data());
    EXPECT_TRUE(alias.BlackIsOne());
    EXPECT_NE(alias.Info(), view.Info());
}

TEST_F(CImageInfoTest, FailedAllocationLeavesNoBuffer) {
    // A constructor cannot return a status, so a null pixel address is how the caller learns that
    // the allocation failed. The failure is armed again before each later attempt because each
    // needs its own.
    ImgAlloc::failAllocations(0, 1);
    CImageInfo img(8, 8, 8, 1, KDI_LINE_ORDER);
    EXPECT_EQ(img.GetPtr(), nullptr);
    EXPECT_FALSE(img.OwnsBuffer());

    CImageInfoPtr held;
    ASSERT_TRUE(held.CreateImage(4, 4, 4, 8, 1, 300, 300));
    CImageInfo* before = held.Get();
    ImgAlloc::failAllocations(0, 1);
    EXPECT_FALSE(held.CreateImage(8, 8, 8, 8, 1, 300, 300));
    EXPECT_EQ(held.Get(), before);
    ImgAlloc::failAllocations(0, 1);
    // The source is the very picture the holder owns. Releasing it before the new buffer is
    // secured would destroy the data being copied and leave the holder empty after a failure.
    EXPECT_FALSE(CopyCImageInfo(held, *before));
    EXPECT_EQ(held.Get(), before);
}

TEST_F(CImageInfoTest, SettersFollowTheirRules) {
    CImageInfo img(100, 100, 4, 8, 1, KDI_LINE_ORDER);
    // A zero vertical resolution is stored as it is and not filled in from the horizontal one.
    img.SetResolution(200, 0);
    EXPECT_EQ(img.XResolution(), 200);
    EXPECT_EQ(img.YResolution(), 0);
    img.SetResolution(300, 400);
    EXPECT_EQ(img.YResolution(), 400);

    // Changing the depth recomputes the row step and then the size: 12 bytes × 4 rows = 48. The
    // later height change keeps the step and gives 12 × 2 = 24.
    EXPECT_EQ(img.SetBps(1), 1);
    EXPECT_EQ(img.Sync(), 12);  // 1 × 100 / 8
    EXPECT_EQ(img.GetSize(), 48u);

    img.SetHeight(2);
    EXPECT_EQ(img.GetSize(), 24u);

    // An owning wrapper keeps its pixel address.
    unsigned char* p = img.GetPtr();
    unsigned char other[4];
    // Replacing the address of an owned buffer would lose track of it, so the call is refused with
    // null and changes nothing.
    EXPECT_EQ(img.SetPtr(other), nullptr);
    EXPECT_EQ(img.GetPtr(), p);
    // The size follows the rectangle, 5 × 1, but the address stays at the start of the buffer,
    // unlike the view in the next test, whose address moves to the rectangle's corner.
    img.Trim(KdiRect{2, 1, 5, 1});
    EXPECT_EQ(img.Width(), 5);
    EXPECT_EQ(img.Height(), 1);
    EXPECT_EQ(img.GetPtr(), p);
}

TEST_F(CImageInfoTest, TrimNarrowsAViewToTheRectangle) {
    Picture pic(10, 10, 8, 1, KDI_LINE_ORDER, 12);
    CImageInfo view(&pic.info);
    view.Trim(KdiRect{2, 3, 4, 5});
    // A view is trimmed by moving its address: 3 rows of 12 bytes plus 2 pixels is offset 38. The
    // old row step still applies, so no pixel has to move.
    EXPECT_EQ(view.GetPtr(), pic.bytes.data() + 3 * 12 + 2);
    EXPECT_EQ(view.Width(), 4);
    EXPECT_EQ(view.Height(), 5);

    // Twice as tall as wide, so the two axes get different cuts and a mix-up would show: 10 − 2 ×
    // 2 = 6 columns and 20 − 2 × 5 = 10 rows.
    Picture pic2(10, 20, 8, 1, KDI_LINE_ORDER, 12);
    CImageInfo centred(&pic2.info);
    centred.Trim(0.5);  // cuts int(10 × 0.5 / 2) = 2 left and right, 5 top and bottom
    EXPECT_EQ(centred.Width(), 6);
    EXPECT_EQ(centred.Height(), 10);
    EXPECT_EQ(centred.GetPtr(), pic2.bytes.data() + 5 * 12 + 2);
}

TEST_F(CImageInfoTest, BiLevelPixelsOutsideTheImageAreIgnored) {
    Picture pic(10, 2, 1, 1, KDI_LINE_ORDER);
    CImageInfo view(&pic.info);
    view.PSET2(9, 1, true);
    EXPECT_TRUE(pic.bit(9, 1));
    EXPECT_NE(view.PGET2(9, 1), 0);
    // The leftmost pixel is the highest bit: pixel 9 is the second bit of byte 1, 0x80 >> 1 =
    // 0x40.
    EXPECT_EQ(pic.row(1)[1], 0x40);

    const std::vector<unsigned char> before = pic.bytes;
    for (auto [x, y] : {std::pair{-1, 0}, {0, 2}, {10, 0}, {0, -1}}) {
        // With all bits set, a read without the range check would return non-zero. Point (10, 0)
        // matters most, since it lies in the padding of byte 1 and is real memory. Both
        // assignments keep the vector's size, because the view holds its raw address and the
        // storage must not move.
        pic.bytes.assign(pic.bytes.size(), 0xFF);
        EXPECT_EQ(view.PGET2(x, y), 0) << x << "," << y;
        pic.bytes = before;
        view.PSET2(x, y, true);
        EXPECT_EQ(pic.bytes, before) << x << "," << y;
    }
}

TEST_F(CImageInfoTest, EightSixteenAndColourPixels) {
    Picture grey(4, 2, 8, 1, KDI_LINE_ORDER);
    CImageInfo g(&grey.info);
    g.PSET8(3, 1, 77);
    EXPECT_EQ(grey.at8(3, 1), 77);
    EXPECT_EQ(g.PGET8(4, 1), 0);

    Picture wide(3, 1, 16, 1, KDI_LINE_ORDER);
    CImageInfo w(&wide.info);
    w.PSET16(1, 0, 0x1234);
    EXPECT_EQ(wide.bytes[2], 0x34);  // processor order
    EXPECT_EQ(wide.bytes[3], 0x12);
    EXPECT_EQ(w.PGET16(1, 0), 0x1234);

    Picture pix(2, 1, 8, 3, KDI_PIXEL_ORDER);
    CImageInfo p(&pix.info);
    // The low byte goes to the pixel's first byte, so pixel 1 fills bytes 3 to 5 with 33, 22, 11.
    p.PSET24(1, 0, 0x112233);
    EXPECT_EQ(pix.bytes[3], 0x33);
    EXPECT_EQ(pix.bytes[4], 0x22);
    EXPECT_EQ(pix.bytes[5], 0x11);

    Picture lines(2, 1, 8, 3, KDI_LINE_ORDER, 4);
    CImageInfo l(&lines.info);
    // In line order the three bytes are one row step apart: pixel 1 sits at 1, 4 + 1 and 8 + 1,
    // again with the low byte first.
    l.PSET24(1, 0, 0x112233);
    EXPECT_EQ(lines.bytes[1], 0x33);
    EXPECT_EQ(lines.bytes[4 + 1], 0x22);
    EXPECT_EQ(lines.bytes[8 + 1], 0x11);
    // VertLine puts the high byte in the red line.
    l.VertLine(0, 0, 1, 0x112233);
    // VertLine's byte order is the reverse of PSET24's, so the same colour word gives swapped
    // outer lines in the two calls.
    EXPECT_EQ(lines.bytes[0], 0x11);
    EXPECT_EQ(lines.bytes[8], 0x33);
}

TEST_F(CImageInfoTest, PolarityFlipsInvertOnlyOnChange) {
    Picture pic(8, 1, 1, 1, KDI_LINE_ORDER, 5);  // 5 bytes: one 32-bit word and one byte
    pic.bytes = {0x0F, 0x00, 0xFF, 0x01, 0x80};
    CImageInfo view(&pic.info);
    // A new view takes white as 1, so asking for black as 1 inverts all 5 bytes. The repeated call
    // finds the polarity already set and must leave them alone.
    EXPECT_TRUE(view.SetBlackIs(true));
    EXPECT_EQ(pic.bytes, (std::vector<unsigned char>{0xF0, 0xFF, 0x00, 0xFE, 0x7F}));
    EXPECT_TRUE(view.SetBlackIs(true));
    EXPECT_EQ(pic.bytes[0], 0xF0);
    // White not being 1 is the state already reached, so nothing is inverted. The result is the
    // value asked for, not a success flag.
    EXPECT_FALSE(view.SetWhiteIs(false));
    EXPECT_TRUE(view.SetWhiteIs(true));
    EXPECT_EQ(pic.bytes[0], 0x0F);
}

TEST_F(CImageInfoTest, RectSumIsCutAtTheRightAndBottomEdges) {
    Picture pic(4, 3, 8, 1, KDI_LINE_ORDER);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) pic.at8(x, y) = static_cast<unsigned char>(10 * y + x);
    CImageInfo view(&pic.info);
    uint32_t count = 0;
    // The 10 × 10 rectangle at (2, 1) is cut to columns 2 and 3 of rows 1 and 2. RectAve divides
    // by the 4 pixels left, not by 100, and adds half the count first to round to nearest: 17.5
    // becomes 18.
    EXPECT_EQ(view.RectSum(KdiRect{2, 1, 10, 10}, count), 12u + 13 + 22 + 23);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(view.RectAve(KdiRect{2, 1, 10, 10}), 18);  // (70 + 2) / 4
    EXPECT_EQ(view.RectAve(KdiRect{0, 0, 2, 1}), 1);     // (1 + 1) / 2
}

TEST_F(CImageInfoTest, LineAndRectangleReads) {
    Picture pic(3, 3, 8, 1, KDI_LINE_ORDER, 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pic.at8(x, y) = static_cast<unsigned char>(10 * y + x);
    CImageInfo view(&pic.info);
    unsigned char col[3] = {};
    // One byte is written per row, so the buffer needs as many bytes as the picture is high.
    view.GetVLineData(col, 2);
    EXPECT_EQ(col[0], 2);
    EXPECT_EQ(col[2], 22);
    unsigned char row[3] = {};
    view.GetHLineData(row, 1);
    EXPECT_EQ(row[1], 11);
    // Two rows at the picture's step of 4, not at the rectangle's width of 2, hence 8 bytes.
    unsigned char rect[8] = {};
    view.GetRectData(rect, KdiRect{1, 1, 2, 2});  // buffer stepped by lSync (4)
    EXPECT_EQ(rect[0], 11);
    EXPECT_EQ(rect[1], 12);
    EXPECT_EQ(rect[4], 21);
    EXPECT_EQ(rect[5], 22);

    Picture colour(2, 1, 8, 3, KDI_LINE_ORDER, 4);
    colour.bytes = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};
    CImageInfo c(&colour.info);
    unsigned char rgb[6] = {};
    // The three colour lines are joined without their padding, so the buffer needs width × 3 = 6
    // bytes.
    c.GetHLineData(rgb, 0);
    EXPECT_EQ(std::vector<unsigned char>(rgb, rgb + 6), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CImageInfoTest, ShiftAndCutOff) {
    Picture pic(4, 2, 8, 1, KDI_LINE_ORDER);
    pic.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    CImageInfo view(&pic.info);
    view.ShiftLeft(5);  // above the width: nothing
    EXPECT_EQ(view.Width(), 4);
    view.Shift(1);      // positive: nothing
    EXPECT_EQ(view.Width(), 4);
    // Shift takes a signed distance and acts on negative ones: each row moves one pixel left, and
    // the width drops by the column lost.
    view.Shift(-1);
    EXPECT_EQ(view.Width(), 3);
    EXPECT_EQ(pic.at8(0, 0), 2);
    EXPECT_EQ(pic.at8(0, 1), 6);

    Picture rows(2, 5, 8, 1, KDI_LINE_ORDER);
    for (int y = 0; y < 5; ++y) rows.at8(0, y) = static_cast<unsigned char>(y);
    CImageInfo r(&rows.info);
    r.CutOffH(1, 2);  // removes rows 1 and 2
    EXPECT_EQ(r.Height(), 3);
    EXPECT_EQ(rows.at8(0, 1), 3);
    EXPECT_EQ(rows.at8(0, 2), 4);
    // Three rows are left and the cut starts at row 2, so just one of the 10 requested rows can
    // go.
    r.CutOffH(2, 10);  // clamped to the last row
    EXPECT_EQ(r.Height(), 2);
}

TEST_F(CImageInfoTest, CutOffVShiftsThenNarrows) {
    Picture pic(6, 1, 8, 1, KDI_LINE_ORDER, 8);
    pic.bytes = {1, 2, 3, 4, 5, 6, 0, 0};
    CImageInfo view(&pic.info);
    // Shifting by 2 takes the width from 6 to 4 and narrowing by 1 takes it to 3, so pixel value 3
    // comes first.
    view.CutOffV(2, 1);
    EXPECT_EQ(view.Width(), 3);
    EXPECT_EQ(pic.at8(0, 0), 3);
    view.CutOffV(0, 0);  // n below 1: nothing
    EXPECT_EQ(view.Width(), 3);
}

TEST_F(CImageInfoTest, SixteenBitRectangleRead) {
    Picture pic(3, 2, 16, 1, KDI_LINE_ORDER, 8);
    CImageInfo view(&pic.info);
    view.PSET16(1, 1, 0xBEEF);
    view.PSET16(2, 1, 0x1234);
    unsigned char buf[16] = {};
    view.GetRectData(buf, KdiRect{1, 1, 2, 1});
    uint16_t got[2];
    // Copying into uint16_t avoids reading the byte buffer through a wider pointer, and the values
    // come out in processor order.
    std::memcpy(got, buf, 4);
    EXPECT_EQ(got[0], 0xBEEF);
    EXPECT_EQ(got[1], 0x1234);
}

TEST_F(CImageInfoTest, PackingRewritesLinesToTheirNeededLength) {
    Picture pic(3, 2, 8, 1, KDI_LINE_ORDER, 8);
    pic.bytes = {1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8, 9, 9, 9, 9};
    CImageInfo view(&pic.info);
    // Three bytes are taken per line from pixel 1 on, so the last of them, 4 and 8, come from just
    // past the picture's width.
    view.SetPack1(1);  // pixel 1 becomes each line's first
    EXPECT_EQ(view.Sync(), 3);
    EXPECT_EQ(std::vector<unsigned char>(pic.bytes.begin(), pic.bytes.begin() + 6),
              (std::vector<unsigned char>{2, 3, 4, 6, 7, 8}));
    // The record now says 6 bytes: lines of 4 would not fit, so nothing happens.
    view.SetPackN(4, 0);
    EXPECT_EQ(view.Sync(), 3);

    Picture tight(3, 2, 8, 1, KDI_LINE_ORDER, 3);
    tight.bytes = {1, 2, 3, 4, 5, 6, 9, 9};
    // The new contents are longer than the 6 bytes the picture needs, so the vector may have moved
    // and the record needs the address again.
    tight.info.lpImage = tight.bytes.data();
    tight.info.tImageSize = 8;
    // Wrapping resets the size to 3 × 2 = 6. With that value the call below would be refused like
    // the one above, as 4 × 2 = 8 bytes would not fit.
    CImageInfo grow(&tight.info);
    tight.info.tImageSize = 8;  // the wrapper wrote row step × height; the buffer is larger
    // Going from the top, row 0's new padding byte at index 3 would overwrite the 4 that starts
    // row 1 before it had been moved.
    grow.SetPackN(4, 0);  // widens from the bottom up, zero-filling the growth
    EXPECT_EQ(grow.Sync(), 4);
    EXPECT_EQ(tight.bytes, (std::vector<unsigned char>{1, 2, 3, 0, 4, 5, 6, 0}));
    grow.SetPackN(4, 0);  // already right: nothing
    EXPECT_EQ(tight.bytes, (std::vector<unsigned char>{1, 2, 3, 0, 4, 5, 6, 0}));
}

TEST_F(CImageInfoTest, ClearUnusedAreaFillsOnlyPaddingOfColourLines) {
    Picture pic(2, 1, 8, 3, KDI_LINE_ORDER, 4);
    CImageInfo view(&pic.info);
    view.CrearUnusedArea(7);
    EXPECT_EQ(pic.bytes, (std::vector<unsigned char>{0, 0, 7, 7, 0, 0, 7, 7, 0, 0, 7, 7}));
}

TEST_F(CImageInfoTest, PutImageClipsToBothPictures) {
    Picture dst(4, 3, 8, 1, KDI_LINE_ORDER);
    Picture src(3, 2, 8, 1, KDI_LINE_ORDER, 0, 9);
    CImageInfo d(&dst.info);
    CImageInfo s(&src.info);
    d.PutImage(2, -1, s);  // only source row 1, columns 0 and 1, land at row 0
    EXPECT_EQ(dst.at8(1, 0), 0);
    EXPECT_EQ(dst.at8(2, 0), 9);
    EXPECT_EQ(dst.at8(3, 0), 9);
    EXPECT_EQ(dst.at8(2, 1), 0);

    Picture bin(12, 1, 1, 1, KDI_LINE_ORDER);
    Picture ones(10, 1, 1, 1, KDI_LINE_ORDER, 0, 0xFF);
    CImageInfo b(&bin.info);
    CImageInfo o(&ones.info);
    b.PutImage(1, 0, o);  // 1-bit pastes only at x = 0
    EXPECT_EQ(bin.bits(0), "000000000000");
    // The source's 10 pixels end inside byte 1, so that byte is merged under a mask and bits 10
    // and 11 stay clear.
    b.PutImage(0, 0, o);
    EXPECT_EQ(bin.bits(0), "111111111100");
}

TEST_F(CImageInfoTest, EqualityIgnoresRowPadding) {
    Picture a(10, 2, 1, 1, KDI_LINE_ORDER);
    // The row step differs from the first picture's, so equality has to compare row by row and
    // cannot run over the whole buffer at once.
    Picture b(10, 2, 1, 1, KDI_LINE_ORDER, 8);
    a.setBit(3, 1);
    b.setBit(3, 1);
    a.row(0)[1] |= 0x3F;  // padding bits of row 0
    b.row(1)[5] = 0xAA;   // padding bytes of row 1
    CImageInfo ia(&a.info), ib(&b.info);
    EXPECT_TRUE(ia == ib);
    b.setBit(9, 0);
    EXPECT_TRUE(ia != ib);
}

TEST_F(CImageInfoTest, CopiesAndOwnershipTransfer) {
    Picture pic(3, 2, 8, 1, KDI_LINE_ORDER, 4, 5);
    CImageInfo view(&pic.info);
    CImageInfoPtr copy;
    ASSERT_TRUE(CopyCImageInfo(copy, view));
    EXPECT_TRUE(*copy.Get() == view);
    EXPECT_NE(copy.GetPtr(), pic.bytes.data());
    CImageInfoPtr same;
    // Takes over the dimensions and the row step but not the pixels: the source is filled with 5
    // and the new picture reads 0.
    ASSERT_TRUE(SameSizeCImageInfo(same, view));
    EXPECT_EQ(same->PGET8(0, 0), 0);
    EXPECT_EQ(same.Sync(), 4);

    // The buffer now belongs to the caller, who must return it through FreeBuffer; a second detach
    // has nothing left to give.
    unsigned char* detached = copy->DetachImageBuffer();
    ASSERT_NE(detached, nullptr);
    EXPECT_FALSE(copy->OwnsBuffer());
    EXPECT_EQ(copy->DetachImageBuffer(), nullptr);
    CImageInfo::FreeBuffer(detached);
    // Accepted this time because the wrapper no longer owns a buffer. It keeps the wrapper from
    // pointing at freed pixels.
    copy->SetPtr(nullptr);

    CImageInfo* raw = same.Detach();
    EXPECT_FALSE(same);
    // Detach left the holder empty and the raw pointer without an owner; attaching it again gives
    // it one, so the test needs no delete.
    same.Attach(raw);
    EXPECT_EQ(same.Get(), raw);
}

TEST_F(CImageInfoTest, CreateImageChoosesOrderBySamples) {
    CImageInfoPtr p;
    // Three samples select pixel order, so the size is 12 × 2 = 24 with no factor for separate
    // colour lines; one sample selects line order.
    ASSERT_TRUE(p.CreateImage(4, 12, 2, 8, 3, 300, 200));
    EXPECT_EQ(p.RGBOrder(), KDI_PIXEL_ORDER);
    EXPECT_EQ(p.GetSize(), 24u);
    EXPECT_EQ(p.YResolution(), 200);
    ASSERT_TRUE(p.CreateImage(4, 4, 2, 8, 1, 300, 300));
    EXPECT_EQ(p.RGBOrder(), KDI_LINE_ORDER);
    tagKDIIMAGEINFO rec{};
    rec.lWidth = 1;
    // The holder uses the caller's record itself, not a copy, as the address check shows.
    ASSERT_TRUE(p.SetExternalImage(&rec));
    EXPECT_EQ(p->Info(), &rec);
}

}  // namespace
