/*
 * Feeds short hand-computed lines to the line stretchers and compares the bytes they write. The
 * replicating and averaging stretchers are driven by a count table built beforehand for the same
 * pair of pixel counts, so table and counts have to agree. The linear and the fixed three-to-two
 * stretchers get a null table and work out their positions from the two counts alone. Counts are
 * in pixels throughout; for colour the buffers are three times as long.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Resolution/CResolutionConvertNormal.h"
#include "Resolution/CStretchBinData.h"
#include "Resolution/CStretchData.h"
#include "Resolution/CStretchFix2_3Data.h"
#include "Resolution/CStretchFix2_3RGBData.h"
#include "Resolution/CStretchLinearData.h"
#include "Resolution/CStretchRGBData.h"
#include "TestImages.h"

using namespace Kdi::Ipvex;
using Conv = CResolutionConvertNormal;
using Bytes = std::vector<uint8_t>;

namespace {

// One entry per input pixel, holding how many output pixels it yields. A zero entry means the
// pixel joins the group closed by the next non-zero entry, so 2 of 4 gives 0, 1, 0, 1.
std::vector<int32_t> spread(int32_t out, int32_t in) {
    std::vector<int32_t> t(static_cast<std::size_t>(in));
    Conv::makeSpreadCountTable(t.data(), out, in);
    return t;
}

// Uses EXPECT because gtest's ASSERT macros need a void function. `spp` scales the buffer sizes,
// while the stretcher itself still receives pixel counts.
Bytes stretch(Conv::CStretchDataCore& s, const Bytes& src, int32_t srcCount, int32_t dstCount, int spp = 1) {
    Bytes dst(static_cast<std::size_t>(dstCount * spp) + 4, 0xEE);  // guard bytes after the line
    const auto t = spread(dstCount, srcCount);
    EXPECT_EQ(s.StretchDataProc(dst.data(), dstCount, src.data(), srcCount, t.data()), 0);
    for (std::size_t i = static_cast<std::size_t>(dstCount * spp); i < dst.size(); ++i) EXPECT_EQ(dst[i], 0xEE);
    dst.resize(static_cast<std::size_t>(dstCount * spp));
    return dst;
}

TEST(StretchData, ReplicatesByTheCountTable) {
    Conv::CStretchData s;
    EXPECT_EQ(stretch(s, {10, 20}, 2, 3), (Bytes{10, 20, 20}));
    // Counts 2, 3, 2 add up to the seven outputs.
    EXPECT_EQ(stretch(s, {10, 20, 30}, 3, 7), (Bytes{10, 10, 20, 20, 20, 30, 30}));
}

TEST(StretchData, ReductionWritesTruncatedMeansOfEachGroup) {
    Conv::CStretchData s;
    // 2 of 4: table 0, 1, 0, 1 averages pairs.
    EXPECT_EQ(stretch(s, {10, 21, 30, 41}, 4, 2), (Bytes{15, 35}));
    // 2 of 3: table 1, 0, 1: the first pixel alone, then the mean of the other two.
    EXPECT_EQ(stretch(s, {10, 20, 31}, 3, 2), (Bytes{10, 25}));
    // 1 of 3: the mean of all three.
    EXPECT_EQ(stretch(s, {1, 2, 2}, 3, 1), (Bytes{1}));
}

TEST(StretchData, RgbAppliesTheRuleToEachSample) {
    Conv::CStretchRGBData s;
    EXPECT_EQ(stretch(s, {1, 2, 3, 4, 5, 6}, 2, 3, 3), (Bytes{1, 2, 3, 4, 5, 6, 4, 5, 6}));
    // Means are taken per channel across the pair: blue of the first two pixels is (255 + 254) / 2
    // = 254, green (0 + 1) / 2 = 0.
    EXPECT_EQ(stretch(s, {10, 0, 255, 21, 1, 254, 30, 2, 0, 41, 3, 0}, 4, 2, 3), (Bytes{15, 0, 254, 35, 2, 0}));
}

TEST(StretchData, BinaryKeepsAGroupSetOnlyWhenEveryPixelIsSet) {
    Conv::CStretchBinData s;
    // 8 pixels 1100 1110 to 4: pairs 11, 00, 11, 10.
    Bytes src{0xCE};
    // Starting from 0xFF shows that cleared pixels and the four unused low bits are written as 0;
    // 0xEE guards the byte after the line.
    Bytes dst{0xFF, 0xEE};
    auto t = spread(4, 8);
    ASSERT_EQ(s.StretchDataProc(dst.data(), 4, src.data(), 8, t.data()), 0);
    EXPECT_EQ(dst, (Bytes{0xA0, 0xEE}));
    // 3 pixels 101 to 6 (table 2, 2, 2): 110011.
    src = {0xA0};
    // Here the byte starts at zero, so the set pixels must really be written: 110011 plus two
    // clear padding bits is 0xCC.
    dst = {0x00, 0xEE};
    t = spread(6, 3);
    ASSERT_EQ(s.StretchDataProc(dst.data(), 6, src.data(), 3, t.data()), 0);
    EXPECT_EQ(dst, (Bytes{0xCC, 0xEE}));
}

TEST(StretchData, RefusesMissingBuffersAndEmptyOutput) {
    Conv::CStretchData s;
    Bytes src{1, 2};
    Bytes dst(2);
    const auto t = spread(2, 2);
    EXPECT_EQ(s.StretchDataProc(dst.data(), 0, src.data(), 2, t.data()), -1);
    EXPECT_EQ(s.StretchDataProc(nullptr, 2, src.data(), 2, t.data()), -1);
    EXPECT_EQ(s.StretchDataProc(dst.data(), 2, src.data(), 2, nullptr), -1);
}

TEST(LinearStretch, PositionsCountInSteps) {
    Conv::CStretchLinearData s;
    // Filled with -1 so that the leading 0 is known to have been written.
    std::vector<int32_t> pos(4, -1);
    s.makeLinearCountTable(pos.data(), 4, 3);
    // i x 256 x 2 / 3, truncated.
    EXPECT_EQ(pos, (std::vector<int32_t>{0, 170, 341, 512}));
    // One output would make the divisor, outputs - 1, zero; no input leaves nothing to place. Both
    // calls leave the table as it was.
    std::vector<int32_t> untouched(2, -1);
    s.makeLinearCountTable(untouched.data(), 1, 3);
    s.makeLinearCountTable(untouched.data(), 2, 0);
    EXPECT_EQ(untouched, (std::vector<int32_t>{-1, -1}));
}

TEST(LinearStretch, InterpolatesWithRoundingAndEndsOnTheLastPixel) {
    Conv::CStretchLinearData s;
    Bytes src{0, 100, 200};
    Bytes dst(4);
    // Position 341 is pixel 1 plus 85/256, hence the weights 171 and 85. The last output is the
    // last pixel itself, since it has no right neighbour to blend with.
    ASSERT_EQ(s.StretchDataProc(dst.data(), 4, src.data(), 3, nullptr), 0);
    // positions 0, 170, 341, last: (86*0 + 170*100 + 128) / 256 = 66; (171*100 + 85*200 + 128)/256 = 133.
    EXPECT_EQ(dst, (Bytes{0, 66, 133, 200}));
    EXPECT_EQ(s.StretchDataProc(dst.data(), 0, src.data(), 3, nullptr), -1);
}

TEST(FixedThreeToTwo, PairTableHoldsWeightedMeans) {
    Conv::CStretchFix2_3Data s;
    // The first argument counts twice: (2a + b) / 3, truncated. Swapping the arguments changes the
    // result, as 170 against 85 shows.
    EXPECT_EQ(s.pair(0, 0), 0);
    EXPECT_EQ(s.pair(255, 255), 255);
    EXPECT_EQ(s.pair(10, 20), 13);   // (20 + 20) / 3
    EXPECT_EQ(s.pair(255, 0), 170);  // (510 + 0) / 3
    EXPECT_EQ(s.pair(0, 255), 85);
}

TEST(FixedThreeToTwo, GroupsOfThreeGiveTwoWeightedPixels) {
    Conv::CStretchFix2_3Data s;
    Bytes src(12);
    for (int i = 0; i < 12; ++i) src[i] = static_cast<uint8_t>(i * 20);
    Bytes dst(8, 0xEE);
    // The first group 0, 20, 40 gives 20 / 3 = 6 and 100 / 3 = 33. The last three inputs, 180,
    // 200, 220, give their end pixels 180 and 220, where the fixed weights would have given 186
    // and 213.
    ASSERT_EQ(s.StretchDataProc(dst.data(), 8, src.data(), 12, nullptr), 0);
    // n = min(4, 4) - 1 = 3 groups, then 2 outputs from the last 3 inputs, linearly.
    for (int g = 0; g < 3; ++g) {
        const int p0 = src[3 * g], p1 = src[3 * g + 1], p2 = src[3 * g + 2];
        EXPECT_EQ(dst[2 * g], (2 * p0 + p1) / 3) << g;
        EXPECT_EQ(dst[2 * g + 1], (2 * p2 + p1) / 3) << g;
    }
    EXPECT_EQ(dst[6], src[9]);
    EXPECT_EQ(dst[7], src[11]);
}

TEST(FixedThreeToTwo, RgbWeighsEachSample) {
    Conv::CStretchFix2_3RGBData s;
    Bytes src(18);
    for (int i = 0; i < 18; ++i) src[i] = static_cast<uint8_t>(250 - i * 13);
    Bytes dst(12, 0xEE);
    // Six pixels to four leave min(2, 2) - 1 = 1 weighted group; pixels 3 and 5 then come through
    // unchanged as the linear end points.
    ASSERT_EQ(s.StretchDataProc(dst.data(), 4, src.data(), 6, nullptr), 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(dst[c], (2 * src[c] + src[3 + c]) / 3);
        EXPECT_EQ(dst[3 + c], (2 * src[6 + c] + src[3 + c]) / 3);
        EXPECT_EQ(dst[6 + c], src[9 + c]);
        EXPECT_EQ(dst[9 + c], src[15 + c]);
    }
}

TEST(FixedThreeToTwo, TooShortLinesAreRefusedUnwritten) {
    Conv::CStretchFix2_3Data s;
    Bytes src{1, 2, 3, 4, 5};
    Bytes dst(3, 0xEE);
    // By the same rule 3 outputs from 5 inputs leave min(1, 1) - 1 = 0 groups, whereas 4 from 6
    // leave one.
    EXPECT_EQ(s.StretchDataProc(dst.data(), 3, src.data(), 5, nullptr), -1);
    EXPECT_EQ(dst, (Bytes{0xEE, 0xEE, 0xEE}));
    EXPECT_FALSE(Conv::CStretchFix2_3Data::fits(2, 3));
    EXPECT_TRUE(Conv::CStretchFix2_3Data::fits(4, 6));
}

}  // namespace
