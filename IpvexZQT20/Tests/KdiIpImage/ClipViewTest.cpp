/*
 * Checks rectangle copies between pictures, in-place cropping, the bit helpers under them, quarter
 * and half turns, and picture comparison. Each test fills small pictures, makes one call and
 * compares single pixels, so a shift by one pixel or a stray write into padding is noticed. The
 * clip record is both input and output, because ClipView writes the shortened size back, so a
 * reused record has to be built again. Success is reported in different ways: ClipView returns 1,
 * ClipViewOwnBuffer and KdiRotateImage return 0, and the holder's turns return true.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Image/BitOps.h"
#include "Image/CImageInfo.h"
#include "Image/ClipView.h"
#include "Image/ImageRotate.h"
#include "Image/IpLastError.h"
#include "KdiTestImage.h"

using kditest::Picture;

namespace {

// Puts the size word first, then the destination corner, the source corner and the extent.
tagCLIPVIEWINFO clip(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
    return tagCLIPVIEWINFO{CLIPVIEWINFO_SIZE, dx, dy, sx, sy, w, h};
}

TEST(ClipViewTest, RectanglePastTheDestinationsRightEdgeIsShortened) {
    Picture dst(100, 10, 8, 1, KDI_LINE_ORDER);
    Picture src(20, 10, 8, 1, KDI_LINE_ORDER, 0, 200);
    auto c = clip(95, 0, 0, 0, 10, 10);
    // A stale code is planted so that the zero read afterwards proves the call clears the error
    // word on success.
    IpSetLastError(5);
    EXPECT_EQ(ClipView(&dst.info, &src.info, &c), 1);
    EXPECT_EQ(IpGetLastError(), 0);
    EXPECT_EQ(c.lWidth, 5);
    EXPECT_EQ(dst.at8(94, 0), 0);
    EXPECT_EQ(dst.at8(95, 9), 200);
    EXPECT_EQ(dst.at8(99, 9), 200);
}

TEST(ClipViewTest, RectanglePastTheSourcesBottomIsShortened) {
    Picture dst(10, 10, 8, 1, KDI_LINE_ORDER);
    Picture src(4, 4, 8, 1, KDI_LINE_ORDER, 0, 7);
    auto c = clip(0, 0, 1, 2, 8, 8);
    // From corner (1, 2) a 4 × 4 source has 3 columns and 2 rows left, so the 8 × 8 request
    // shrinks to 3 × 2 and the cells beyond stay 0.
    EXPECT_EQ(ClipView(&dst.info, &src.info, &c), 1);
    EXPECT_EQ(c.lWidth, 3);
    EXPECT_EQ(c.lHeight, 2);
    EXPECT_EQ(dst.at8(2, 1), 7);
    EXPECT_EQ(dst.at8(3, 1), 0);
    EXPECT_EQ(dst.at8(0, 2), 0);
}

TEST(ClipViewTest, BiLevelCopyChangesExactlyTheRectanglesBits) {
    Picture dst(16, 1, 1, 1, KDI_LINE_ORDER);
    Picture src(16, 1, 1, 1, KDI_LINE_ORDER);
    src.setBit(3);
    src.setBit(4);
    dst.setBit(0);
    dst.setBit(5);
    dst.setBit(6);
    dst.setBit(7);
    // Source bits 3 and 4 go to 5 and 6, so the copy has to shift within the byte. Those two were
    // already set, which is why a second pass with a cleared source follows: it must clear exactly
    // them and keep bits 0 and 7, showing that zeros are copied too.
    auto c = clip(5, 0, 3, 0, 2, 1);
    EXPECT_EQ(ClipView(&dst.info, &src.info, &c), 1);
    EXPECT_EQ(dst.bits(0), "1000011100000000");
    src.bytes[0] = 0;
    c = clip(5, 0, 3, 0, 2, 1);
    EXPECT_EQ(ClipView(&dst.info, &src.info, &c), 1);
    EXPECT_EQ(dst.bits(0), "1000000100000000");
}

TEST(ClipViewTest, Refusals) {
    Picture bin(8, 8, 1, 1, KDI_LINE_ORDER);
    Picture grey(8, 8, 8, 1, KDI_LINE_ORDER, 0, 1);
    Picture grey2(8, 8, 8, 1, KDI_LINE_ORDER);
    Picture deep(8, 8, 16, 1, KDI_LINE_ORDER);
    Picture deep2(8, 8, 16, 1, KDI_LINE_ORDER);
    // Each case has its own clip record because the call may change it. A source corner at 9 lies
    // outside the 8 columns and is refused, while 8 lies on the edge, leaves a width of 0 and
    // counts as success with nothing copied.
    struct Case {
        const char* name;
        tagKDIIMAGEINFO* dst;
        tagKDIIMAGEINFO* src;
        tagCLIPVIEWINFO c;
        int expected;
    } cases[] = {
        {"kinds differ", &bin.info, &grey.info, clip(0, 0, 0, 0, 4, 4), 0},
        {"negative destination", &grey2.info, &grey.info, clip(-1, 0, 0, 0, 4, 4), 0},
        {"negative source", &grey2.info, &grey.info, clip(0, 0, 0, -1, 4, 4), 0},
        {"source corner outside", &grey2.info, &grey.info, clip(0, 0, 9, 0, 4, 4), 0},
        {"16 bits", &deep2.info, &deep.info, clip(0, 0, 0, 0, 4, 4), 0},
        {"empty rectangle", &grey2.info, &grey.info, clip(0, 0, 8, 0, 4, 4), 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipView(c.dst, c.src, &c.c), c.expected);
        EXPECT_EQ(grey2.bytes, std::vector<unsigned char>(grey2.bytes.size(), 0));
    }
}

TEST(ClipViewTest, ColourCopiesInBothOrders) {
    Picture src(3, 2, 8, 3, KDI_PIXEL_ORDER);
    for (size_t i = 0; i < src.bytes.size(); ++i) src.bytes[i] = static_cast<unsigned char>(i + 1);
    Picture dst(3, 2, 8, 3, KDI_PIXEL_ORDER);
    auto c = clip(0, 1, 1, 0, 2, 1);
    EXPECT_EQ(ClipView(&dst.info, &src.info, &c), 1);
    // The source starts at pixel 1, byte 3, and two pixels are 6 bytes, so target byte 5 comes
    // from source byte 8.
    EXPECT_EQ(dst.row(1)[0], src.row(0)[3]);
    EXPECT_EQ(dst.row(1)[5], src.row(0)[8]);

    // One picture row is three lines of 4 bytes, so row 1 starts at byte 12. In each line the
    // first 2 bytes are pixels and the other 2 are padding, which the copy must leave at 0.
    Picture lsrc(2, 2, 8, 3, KDI_LINE_ORDER, 4);
    for (size_t i = 0; i < lsrc.bytes.size(); ++i) lsrc.bytes[i] = static_cast<unsigned char>(i + 1);
    Picture ldst(2, 2, 8, 3, KDI_LINE_ORDER, 4);
    c = clip(0, 0, 0, 1, 2, 1);
    EXPECT_EQ(ClipView(&ldst.info, &lsrc.info, &c), 1);
    // Row 1's red, green and blue lines land as row 0's three lines.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ldst.bytes[i], i % 4 < 2 ? lsrc.bytes[12 + i] : 0) << i;
}

TEST(ClipViewTest, OwnBufferCropMovesRowsToTheStart) {
    Picture pic(6, 4, 8, 1, KDI_LINE_ORDER, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) pic.at8(x, y) = static_cast<unsigned char>(10 * y + x);
    auto c = clip(0, 0, 2, 1, 10, 2);
    // The width is cut to 6 − 2 = 4 and the rows are packed to a step of 4, so the size falls to 8
    // bytes. The record is rewritten to match, and what lay outside the rectangle cannot be
    // recovered.
    ASSERT_EQ(ClipViewOwnBuffer(&pic.info, &c), 0);
    EXPECT_EQ(pic.info.lWidth, 4);
    EXPECT_EQ(pic.info.lHeight, 2);
    EXPECT_EQ(pic.info.lSync, 4);
    EXPECT_EQ(pic.info.tImageSize, 8u);
    EXPECT_EQ(std::vector<unsigned char>(pic.bytes.begin(), pic.bytes.begin() + 8),
              (std::vector<unsigned char>{12, 13, 14, 15, 22, 23, 24, 25}));

    Picture lines(4, 2, 8, 3, KDI_LINE_ORDER);
    const tagKDIIMAGEINFO before = lines.info;
    auto c2 = clip(0, 0, 0, 0, 2, 2);
    // Colour in line order is refused before the record is touched, so the picture stays usable.
    EXPECT_EQ(ClipViewOwnBuffer(&lines.info, &c2), -1);
    EXPECT_EQ(lines.info.lWidth, before.lWidth);
    // The rectangle would fit the 4 × 2 picture left by the first crop. It is refused for its
    // destination corner, which has to be the origin when a picture is cropped onto itself.
    auto c3 = clip(1, 0, 0, 0, 2, 2);
    EXPECT_EQ(ClipViewOwnBuffer(&pic.info, &c3), -1);
}

TEST(ClipViewTest, BitHelpers) {
    unsigned char row[3] = {0, 0, 0};
    // Twelve bits from bit 5 cover the last 3 of byte 0, all 8 of byte 1 and the first of byte 2,
    // so the partial first byte, whole byte and partial last byte are all exercised.
    BitSet(row, 5, true, 12);
    EXPECT_EQ(row[0], 0x07);
    EXPECT_EQ(row[1], 0xFF);
    EXPECT_EQ(row[2], 0x80);
    BitSet(row, 6, false, 1);
    EXPECT_EQ(row[0], 0x05);
    EXPECT_EQ(GetBit(row, 16), 1);
    PutBit(row, 16, false);
    EXPECT_EQ(row[2], 0);

    const unsigned char a[2] = {0x12, 0xF0};
    const unsigned char b[2] = {0x12, 0xE8};
    EXPECT_EQ(MemBitCmp(a, b, 11), 0);  // top three bits of both: 111
    EXPECT_EQ(MemBitCmp(a, b, 12), 1);   // 1111 against 1110
    EXPECT_EQ(MemBitCmp(b, a, 12), -1);
    // The second bytes differ, but 8 bits end before them, so no leftover bits may be looked at.
    EXPECT_EQ(MemBitCmp(a, b, 8), 0);
}

// ---- quarter turns ----

TEST(QuarterTurnTest, BiLevelTurnsRightAndBack) {
    CImageInfoPtr p;
    ASSERT_TRUE(p.CreateImage(10, 4, 3, 1, 1, 300, 200));
    // An L shape: the whole top row and the left column.
    for (int x = 0; x < 10; ++x) p->PSET2(x, 0, true);
    p->PSET2(0, 1, true);
    p->PSET2(0, 2, true);
    // This lone pixel breaks the symmetry of the L. A clockwise turn takes it to (3 − 1 − 2, 9) =
    // (0, 9).
    p->PSET2(9, 2, true);
    CImageInfoPtr keep;
    // The turn replaces the held picture, so the original has to be copied first to compare
    // against.
    ASSERT_TRUE(CopyCImageInfo(keep, *p.Get()));

    ASSERT_TRUE(p.Rotate90R());
    EXPECT_EQ(p.Width(), 3);
    EXPECT_EQ(p.Height(), 10);
    EXPECT_EQ(p.XResolution(), 300);  // resolutions are not exchanged
    EXPECT_EQ(p.YResolution(), 200);
    // Clockwise: source (x, y) goes to (height − 1 − y, x).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(p->PGET2(2 - y, x) != 0, keep->PGET2(x, y) != 0) << x << "," << y;

    ASSERT_TRUE(p.Rotate90L());
    EXPECT_EQ(p.Width(), 10);
    EXPECT_EQ(p.Height(), 3);
    EXPECT_TRUE(*p.Get() == *keep.Get());
}

TEST(QuarterTurnTest, GreyTurnKeepsRoundedUpHeightWithZeroRows) {
    CImageInfoPtr p;
    ASSERT_TRUE(p.CreateImage(3, 4, 10, 8, 1, 300, 300));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 3; ++x) p->PSET8(x, y, static_cast<uint8_t>(1 + 10 * y + x));
    CImageInfoPtr keep;
    ASSERT_TRUE(CopyCImageInfo(keep, *p.Get()));
    ASSERT_TRUE(p.Rotate90R());
    // The old height 10 becomes the width exactly, but the old width 3 is rounded up to 8 rows.
    // Callers cannot take the new height as the picture's true extent; rows 3 to 7 are zero
    // filler.
    EXPECT_EQ(p.Width(), 10);
    EXPECT_EQ(p.Height(), 8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(p->PGET8(9 - y, x), keep->PGET8(x, y));
    for (int r = 3; r < 8; ++r)
        for (int c = 0; c < 10; ++c) EXPECT_EQ(p->PGET8(c, r), 0) << c << "," << r;

    CImageInfoPtr q;
    ASSERT_TRUE(CopyCImageInfo(q, *keep.Get()));
    ASSERT_TRUE(q.Rotate90L());
    // Counter-clockwise: source (x, y) goes to (y, width − 1 − x).
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(q->PGET8(y, 2 - x), keep->PGET8(x, y));
}

TEST(QuarterTurnTest, ColourPixelOrderMovesWholePixels) {
    CImageInfoPtr p;
    ASSERT_TRUE(p.CreateImage(2, 8, 3, 8, 3, 300, 300));
    // Multiples up to 6 of 0x010203 never carry from byte to byte, so each pixel has three
    // different bytes and both swapped pixels and swapped colours would show.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) p->PSET24(x, y, 0x010203u * static_cast<uint32_t>(1 + 2 * y + x));
    CImageInfoPtr keep;
    ASSERT_TRUE(CopyCImageInfo(keep, *p.Get()));
    ASSERT_TRUE(p.Rotate90R());
    EXPECT_EQ(p.Width(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(std::memcmp(p->GetPtr(2 - y, x), keep->GetPtr(x, y), 3), 0) << x << "," << y;
}

TEST(QuarterTurnTest, UnservedKindKeepsThePictureAndSetsCode8) {
    CImageInfoPtr p;
    ASSERT_TRUE(p.CreateImage(4, 8, 2, 16, 1, 300, 300));
    CImageInfo* before = p.Get();
    // Cleared first, so the code found afterwards must come from the failed turn.
    IpSetLastError(0);
    EXPECT_FALSE(p.Rotate90R());
    EXPECT_EQ(p.Get(), before);
    EXPECT_EQ(IpGetLastError(), IP_ERR_MEMORY);
}

TEST(QuarterTurnTest, HalfTurnReversesRowsAndColumns) {
    Picture src(10, 2, 1, 1, KDI_LINE_ORDER);
    src.setBit(0, 0);
    src.setBit(3, 1);
    Picture dst(10, 2, 1, 1, KDI_LINE_ORDER);
    CImageInfo s(&src.info), d(&dst.info);
    // Each pixel goes to (9 − x, 1 − y): (0, 0) lands at (9, 1) and (3, 1) at (6, 0). Reversing
    // whole bytes is not enough for 10 pixels, since the 6 padding bits would then come first.
    ASSERT_EQ(KdiRotateImage(d, s, 180), 0);
    EXPECT_EQ(dst.bits(0), "0000001000");
    EXPECT_EQ(dst.bits(1), "0000000001");
    EXPECT_EQ(dst.row(1)[1] & 0x3F, 0);  // padding stays clear
    EXPECT_EQ(KdiRotateImage(d, s, 45), IP_ERR_MEMORY);
}

// ---- comparison ----

TEST(CompareImagesTest, DescriptionsThenRows) {
    Picture a(10, 2, 1, 1, KDI_LINE_ORDER);
    // The row step differs from the first picture's but is not part of the comparison.
    Picture b(10, 2, 1, 1, KDI_LINE_ORDER, 8);
    EXPECT_EQ(CompareImages(&a.info, &b.info), 0);
    a.row(0)[1] = 0x3F;  // padding bits only
    EXPECT_EQ(CompareImages(&a.info, &b.info), 0);
    // A differing description decides the result before any pixel is compared, so it is put back
    // before the pixel checks.
    b.info.lXResolution = 301;
    EXPECT_EQ(CompareImages(&a.info, &b.info), 1);
    b.info.lXResolution = 300;
    // Pixel 8 is in the 2 bits left over after the whole byte and gives exactly -1 or 1. Pixel 0,
    // set further down, is in the whole byte, where just the sign is checked.
    b.setBit(8, 1);
    EXPECT_EQ(CompareImages(&a.info, &b.info), -1);
    EXPECT_EQ(CompareImages(&b.info, &a.info), 1);
    b.setBit(8, 1, false);
    a.setBit(0, 1);
    EXPECT_GT(CompareImages(&a.info, &b.info), 0);  // the whole-byte comparison's value
}

}  // namespace
