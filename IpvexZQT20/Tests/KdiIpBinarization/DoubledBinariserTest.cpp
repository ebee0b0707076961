#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BinTestSupport.h"
#include "Binarization/CBFuncDouble.h"
#include "Image/IpLastError.h"

using namespace kditest;

namespace {

struct Outcome {
    tagBINFUNCINFO record;
    int32_t lastError;
};

// Runs one doubled method on a fresh handle record (released afterwards, which resets the
// last-error word, so the word is read first).
Outcome binarise(uint32_t method, int32_t slice, Picture& dst, Picture& src, int32_t lineCount = 0) {
    tagBINFUNCINFO r = handleRecord(method, slice);
    r.lLineCount = lineCount;
    if (lineCount != 0) r.lSliceLevelInUse = slice;  // a running page uses the level in use
    EXPECT_EQ(BinalizeRectEx(&dst.info, &src.info, &r), 0);
    Outcome out{r, IpGetLastError()};
    ReleaseBinalizeHandle(&r);
    out.record.hHandle = nullptr;
    return out;
}

// Every pixel of row y takes rowValues[y].
void fillRows(Picture& p, const std::vector<unsigned char>& rowValues) {
    for (size_t y = 0; y < rowValues.size(); ++y)
        for (int32_t x = 0; x < p.info.lWidth; ++x) p.at8(x, static_cast<int32_t>(y)) = rowValues[y];
}

TEST(DoubledBlockTest, OnePixelBecomesATwoByTwoBlock) {
    Picture src(1, 1, 8, 1, KDI_LINE_ORDER, 0, 10);
    Picture dst(2, 2, 1, 1, KDI_LINE_ORDER);
    const auto [r, error] = binarise(11, 128, dst, src);
    EXPECT_EQ(dst.bits(0), "11");
    EXPECT_EQ(dst.bits(1), "11");
    EXPECT_EQ(r.lLineCount, 1);
}

TEST(DoubledBlockTest, WiderDestinationKeepsBitsPastTwiceTheWidth) {
    Picture src(3, 1, 8, 1, KDI_LINE_ORDER);
    src.bytes[0] = 0;
    src.bytes[1] = 255;
    src.bytes[2] = 0;
    Picture dst(8, 2, 1, 1, KDI_LINE_ORDER);
    dst.row(0)[0] = 0x01;
    dst.row(1)[0] = 0x02;
    binarise(11, 128, dst, src);
    EXPECT_EQ(dst.row(0)[0], 0xCC | 0x01);
    // The odd row keeps its own unused bits and takes the even row's byte on top of them.
    EXPECT_EQ(dst.row(1)[0], 0xCC | 0x01 | 0x02);
}

TEST(DoubledLinearTest, TwoByTwoChequerByHand) {
    Picture src(2, 2, 8, 1, KDI_LINE_ORDER);
    src.at8(0, 0) = 0;
    src.at8(1, 0) = 255;
    src.at8(0, 1) = 255;
    src.at8(1, 1) = 0;
    Picture dst(4, 4, 1, 1, KDI_LINE_ORDER);
    const auto [r, error] = binarise(12, 128, dst, src);
    EXPECT_EQ(dst.bits(0), "1100");  // 0, midpoint 127, 255, extrapolated 255
    EXPECT_EQ(dst.bits(1), "1111");  // every value an average of 127 or less
    EXPECT_EQ(dst.bits(2), "0111");  // 255, midpoint 127, 0, extrapolated 0
    EXPECT_EQ(dst.bits(3), "0111");  // 3 × 255 − 0 is light, the rest extrapolate dark
    EXPECT_EQ(r.lLineCount, 2);
}

TEST(DoubledCubicTest, MidpointsByHand) {
    using BinFunc_Cubic_Function::ChargeOneLine;
    struct Case {
        const char* name;
        std::vector<unsigned char> row;
        std::vector<unsigned char> mid;
    } cases[] = {
        {"overshoot above the neighbours", {0, 100, 100, 0}, {50, 125, 50, 0}},
        {"negative value kept at 0", {255, 0, 0, 255}, {127, 0, 127, 255}},
        {"flat row", {80, 80, 80, 80, 80}, {80, 80, 80, 80, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> m(c.row.size());
        ChargeOneLine(c.row.data(), m.data(), static_cast<int32_t>(c.row.size()));
        EXPECT_EQ(m, c.mid);
    }
}

TEST(DoubledCubicTest, CubicOvershootSeparatesItFromLinear) {
    // Rows 0, 100, 100, 0 at level 120: between rows 1 and 2 the cubic value is 125 (light)
    // where a linear average would be 100 (dark).
    Picture src(4, 4, 8, 1, KDI_LINE_ORDER);
    fillRows(src, {0, 100, 100, 0});
    Picture dst(8, 8, 1, 1, KDI_LINE_ORDER);
    const auto [r, error] = binarise(13, 120, dst, src, 7);
    const char* expected[8] = {"11111111", "11111111", "11111111", "00000000",
                               "11111111", "11111111", "11111111", "11111111"};
    for (int y = 0; y < 8; ++y) EXPECT_EQ(dst.bits(y), expected[y]) << "row " << y;
    EXPECT_EQ(r.lLineCount, 7);  // left as it was
}

TEST(DoubledCubicTest, RemainderPixelsFollowTheSameRules) {
    Picture src(6, 4, 8, 1, KDI_LINE_ORDER);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) src.at8(x, y) = static_cast<unsigned char>(x < 5 ? 200 : 0);
    Picture dst(12, 8, 1, 1, KDI_LINE_ORDER);
    binarise(13, 128, dst, src);
    // Pixel 4's midpoint leans towards pixel 5: (200 + 0) / 2 = 100 is dark.
    for (int y = 0; y < 8; ++y) EXPECT_EQ(dst.bits(y), "000000000111") << y;
}

TEST(DoubledTest, TooSmallSourcesSetTheLastError) {
    struct Case {
        uint32_t method;
        int32_t width, height;
    } cases[] = {{13, 3, 4}, {13, 4, 3}, {12, 1, 2}, {12, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.width << "x" << c.height);
        Picture src(c.width, c.height, 8, 1, KDI_LINE_ORDER, 0, 0);
        Picture dst(2 * c.width, 2 * c.height, 1, 1, KDI_LINE_ORDER);
        const auto [r, error] = binarise(c.method, 128, dst, src);
        EXPECT_EQ(error, IP_ERR_BAD_IMAGE);
        EXPECT_EQ(dst.bytes, std::vector<unsigned char>(dst.bytes.size(), 0));
        EXPECT_EQ(r.lLineCount, 0);
    }
}

TEST(DoubledTest, DestinationsSmallerThanTwiceAreRefused) {
    for (uint32_t method : {11u, 12u, 13u}) {
        SCOPED_TRACE(method);
        Picture src(4, 4, 8, 1, KDI_LINE_ORDER, 0, 0);
        for (auto [w, h] : {std::pair{7, 8}, {8, 7}}) {
            Picture dst(w, h, 1, 1, KDI_LINE_ORDER);
            IpSetLastError(5);
            const auto [r, error] = binarise(method, 128, dst, src);
            EXPECT_EQ(error, 0);
            EXPECT_EQ(r.lLineCount, 0);
            EXPECT_EQ(r.lSliceLevelInUse, 0);  // the record is untouched
            EXPECT_EQ(dst.bytes, std::vector<unsigned char>(dst.bytes.size(), 0));
        }
        Picture colour(4, 4, 8, 3, KDI_PIXEL_ORDER, 0, 0);
        Picture dst(8, 8, 1, 1, KDI_LINE_ORDER);
        binarise(method, 128, dst, colour);
        EXPECT_EQ(dst.bytes, std::vector<unsigned char>(dst.bytes.size(), 0));
    }
}

}  // namespace

namespace {

// The grey-to-binary step's use: descriptors copied word by word from the pipeline's own,
// the output at twice the size and resolution with rows of (width + 7) / 8 bytes.
TEST(DoubledTest, PipelineShapedCall) {
    std::vector<unsigned char> grey(9 * 6, 200), bin((18 + 7) / 8 * 12, 0);
    for (int y = 0; y < 6; ++y) grey[static_cast<size_t>(y) * 9 + 4] = 0;  // a dark column
    Kdi::tagIMAGEINFO page{Kdi::IMAGEINFO_SIZE, grey.data(), 0, 0, 9, 6, 9, 54, 8, 1, Kdi::LINE_ORDER, 200, 200};
    Kdi::tagIMAGEINFO out{Kdi::IMAGEINFO_SIZE, bin.data(), 0, 0, 18, 12, 3, 36, 1, 1, Kdi::LINE_ORDER, 400, 400};
    tagKDIIMAGEINFO src = KdiImageInfoFrom(page), dst = KdiImageInfoFrom(out);
    tagBINFUNCINFO r = handleRecord(BINMETHOD_DOUBLE_CUBIC, 143, 143);
    ASSERT_EQ(BinalizeRectEx(&dst, &src, &r), 0);
    ReleaseBinalizeHandle(&r);
    EXPECT_EQ(r.hHandle, nullptr);
    for (int y = 0; y < 12; ++y) {
        const unsigned char* row = bin.data() + static_cast<size_t>(y) * 3;
        // Pixel 8 (source column 4) is dark, and so are the midpoints beside it,
        // (−8 × (200 + 200) + 40 × (200 + 0)) / 64 = 75; the next midpoints overshoot to 225.
        EXPECT_EQ(row[0], 0x01) << y;  // pixel 7
        EXPECT_EQ(row[1], 0xC0) << y;  // pixels 8 and 9
        EXPECT_EQ(row[2], 0x00) << y;
    }
}

}  // namespace
