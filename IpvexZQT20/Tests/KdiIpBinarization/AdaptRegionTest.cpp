/*
 * Checks an adaptive way of turning grey pictures into black and white, first stage by stage and
 * then as a whole. Overlapping 8 × 8 blocks are measured and sorted into classes such as flat,
 * texture and edge; the class map is corrected and cleaned up, and block thresholds are spread
 * over the pixels and compared with them. The later tests call methods 8 and 10 through the local
 * run(), which also reads the last-error word. Vector and plain code are held to identical
 * results, and the switch between them, like the error word, outlives a single call.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BinTestSupport.h"
#include "Binarization/AdaptRegionBin.h"
#include "Binarization/BlockInfo.h"
#include "Binarization/CBFuncAdaptRegion.h"
#include "Calibration/SSE2Feature.h"
#include "Image/IpLastError.h"

using namespace kditest;

namespace {

// ---- tuning ----

TEST(AdaptRegionTuningTest, TuningValuesByHand) {
    // Expected tuning for both settings in the middle, at 0 and at 255. Higher settings give
    // smaller values, except for P4, which is 100 in the three cases.
    struct Case {
        int32_t first, second;
        tagADAPTREGIONTUNING p;
    } cases[] = {
        {128, 128, {120, 55, 60, 100, 80, 60}},
        {0, 0, {350, 300, 300, 100, 255, 255}},
        {255, 255, {1, 1, 1, 100, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "," << c.second);
        const tagADAPTREGIONTUNING t = AdaptRegionTuning(c.first, c.second);
        EXPECT_EQ(t.P1, c.p.P1);
        EXPECT_EQ(t.P2, c.p.P2);
        EXPECT_EQ(t.P3, c.p.P3);
        EXPECT_EQ(t.P4, c.p.P4);
        EXPECT_EQ(t.P5, c.p.P5);
        EXPECT_EQ(t.P6, c.p.P6);
    }
    EXPECT_EQ(GetLinearY(50, 3, 7, 3, 100), 7);   // x0 = x1
    EXPECT_EQ(GetLinearY(50, 1, 7, 9, 7), 7);     // y0 = y1
    // The line through (0, 0) and (2, 3) is at -7.5 for x = -5. Truncation gives -7, where
    // rounding down would give -8.
    EXPECT_EQ(GetLinearY(-5, 0, 0, 2, 3), -7);    // each division truncates toward zero
}

// ---- block measures ----

struct Block {
    unsigned char p[8][8] = {};
};

TEST(BlockInfoTest, MeasuresByHand) {
    Block flat;
    for (auto& row : flat.p) std::fill(std::begin(row), std::end(row), 77);
    tagBLOCKINFO b = IntegralGetBlockInfo(&flat.p[0][0], 8);
    EXPECT_EQ(b.G, 0);
    EXPECT_EQ(b.V, 0);
    EXPECT_EQ(b.S, 77);

    Block step;
    for (int r = 4; r < 8; ++r) std::fill(std::begin(step.p[r]), std::end(step.p[r]), 255);
    b = IntegralGetBlockInfo(&step.p[0][0], 8);
    // G compares the halves of the block: the lower 32 pixels exceed the upper ones by 255 each,
    // 8160 in sum. S is the mean, 8160 / 64 = 127.5, cut to 127.
    EXPECT_EQ(b.G, 32 * 255);
    EXPECT_EQ(b.V, 8 * 255);  // only the eight pairs across the middle differ
    EXPECT_EQ(b.S, 127);

    Block dots;  // two lone pixels: four neighbour pairs each
    dots.p[2][2] = 100;
    dots.p[5][5] = 100;
    b = IntegralGetBlockInfo(&dots.p[0][0], 8);
    // The two dots lie in opposite halves, both top to bottom and left to right, so the halves
    // balance and G is 0. V still counts 2 dots × 4 neighbours × 100.
    EXPECT_EQ(b.G, 0);
    EXPECT_EQ(b.V, 800);
}

TEST(BlockInfoTest, VectorPathEqualsPlainPath) {
    std::mt19937 rng(7);
    // Eight rows with a step of 13, read from offset 2: the block starts off any 16-byte grid of
    // the buffer and ends at byte 100 of 104. The fixed seed makes a failing trial repeatable.
    std::vector<unsigned char> buf(8 * 13);
    for (int trial = 0; trial < 500; ++trial) {
        const int mode = trial % 3;
        for (auto& v : buf)
            v = static_cast<unsigned char>(mode == 0 ? rng() : mode == 1 ? (rng() & 1) * 255 : 100 + rng() % 8);
        const tagBLOCKINFO a = IntegralGetBlockInfo(buf.data() + 2, 13);
        const tagBLOCKINFO b = GetBlockInfo(buf.data() + 2, 13);
        ASSERT_EQ(a.G, b.G) << trial;
        ASSERT_EQ(a.V, b.V) << trial;
        ASSERT_EQ(a.S, b.S) << trial;
    }
}

// A block row is measured two blocks per pass: every block of rows of every length (whole
// groups of four blocks and the rest) gives the plain path's numbers, on noise, on black and
// white and on nearly flat grey, with the row step wider than the picture.
TEST(BlockInfoTest, BlockRowEqualsPlainPathBlockByBlock) {
    std::mt19937 rng(11);
    for (int32_t width : {8, 12, 16, 20, 24, 28, 36, 64, 101, 250}) {
        const int32_t step = width + 5, count = BlockCount(width);
        std::vector<unsigned char> buf(size_t(step) * 8);
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", kind " << mode);
            for (auto& v : buf)
                v = static_cast<unsigned char>(mode == 0 ? rng() : mode == 1 ? (rng() & 1) * 255 : 100 + rng() % 8);
            // One entry more than there are blocks, filled with -1, shows whether BlockInfoRow
            // writes past its count.
            std::vector<tagBLOCKINFO> row(size_t(count) + 1, tagBLOCKINFO{-1, -1, -1});
            BlockInfoRow(buf.data(), step, count, row.data());
            for (int32_t i = 0; i < count; ++i) {
                // Blocks start every 4 pixels but are 8 wide, so neighbours share half their
                // pixels.
                const tagBLOCKINFO want = IntegralGetBlockInfo(buf.data() + 4 * i, step);
                ASSERT_EQ(row[size_t(i)].G, want.G) << "block " << i;
                ASSERT_EQ(row[size_t(i)].V, want.V) << "block " << i;
                ASSERT_EQ(row[size_t(i)].S, want.S) << "block " << i;
            }
            EXPECT_EQ(row[size_t(count)].G, -1);  // nothing past the last block
        }
    }
}

// ---- block classes ----

struct Classified {
    CImageInfoPtr edge, slice;
};

// The default limits are P1 to P4 of AdaptRegionTuning(128, 128). The result comes back through
// out because ASSERT_TRUE needs a void function; a failure leaves this helper but not the calling
// test.
void classify(Classified& out, Picture& src, int32_t p1 = 120, int32_t p2 = 55, int32_t p3 = 60, int32_t p4 = 100) {
    CImageInfo s(&src.info);
    ASSERT_TRUE(AdaptRegionBin::IpDetectEdgeInfoAndSlice(out.edge, out.slice, s, p1, p2, p3, p4));
}

TEST(BlockClassTest, SmallPictureHasOneBlockAndUniformBlocksAreFlat) {
    // A second block would start at pixel 4 and need 12 pixels, so a side of 10 gives one block.
    // Its slice is the uniform level 90.
    Picture src(10, 10, 8, 1, KDI_LINE_ORDER, 0, 90);
    Classified c;
    classify(c, src);
    EXPECT_EQ(c.edge.Width(), 1);
    EXPECT_EQ(c.edge.Height(), 1);
    EXPECT_EQ(KdiGetNibble(*c.edge.Get(), 0, 0), KDI_BLOCK_FLAT);
    EXPECT_EQ(c.slice->PGET8(0, 0), 90);
}

TEST(BlockClassTest, ClassesFollowContrastAndVariation) {
    struct Case {
        const char* name;
        void (*draw)(Picture&);
        uint8_t cls;
    } cases[] = {
        {"top half 0, bottom 255: strong edge", [](Picture& p) {
             for (int y = 4; y < 8; ++y)
                 for (int x = 0; x < 8; ++x) p.at8(x, y) = 255;
         }, KDI_BLOCK_STRONG_EDGE},
        {"variation exactly 800 is not texture", [](Picture& p) {
             // Two lone pixels with four neighbours each give 2 × 4 × 100 = 800, which still
             // counts as flat.
             p.at8(2, 2) = 100;
             p.at8(5, 5) = 100;
         }, KDI_BLOCK_FLAT},
        {"variation 808 is texture", [](Picture& p) {
             // With 101 the same layout gives 808 and passes the limit.
             p.at8(2, 2) = 101;
             p.at8(5, 5) = 101;
         }, KDI_BLOCK_TEXTURE},
        {"chequer with a contrast of 496: textured edge", [](Picture& p) {
             // Four pixels of 124 in the bottom row give a contrast of 496. Their variation is 7
             // pairs along the row plus 4 pairs to the row above, 11 × 124 = 1364, which is over
             // 800.
             for (int x = 0; x < 8; x += 2) p.at8(x, 7) = 124;
         }, KDI_BLOCK_TEXTURE_EDGE},
        {"smooth contrast of 496: weak edge", [](Picture& p) {
             // Eight pixels of 62 give the same contrast of 496, but only the 8 pairs to the row
             // above differ. The variation is also 496, below the texture limit, so the block is a
             // weak edge.
             for (int x = 0; x < 8; ++x) p.at8(x, 7) = 62;
         }, KDI_BLOCK_WEAK_EDGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture src(8, 8, 8, 1, KDI_LINE_ORDER);
        c.draw(src);
        Classified out;
        classify(out, src);
        EXPECT_EQ(KdiGetNibble(*out.edge.Get(), 0, 0), c.cls);
    }
}

// ---- run-length filter and edge correction ----

TEST(RunLenFilterTest, RowsByHand) {
    // A run of up to n equal pixels is flipped unless it is the first or last of the row. In
    // 0010100 the one-pixel gap must not be filled first: that would give 0011100, whose run of
    // three would stay, while the expected row is clear.
    struct Case {
        std::string in;
        int n;
        std::string out;
    } cases[] = {
        {"1101111", 1, "1111111"},     // a one-pixel gap is filled
        {"0010100", 1, "0000000"},     // lone set pixels are cleared
        {"0011000", 1, "0011000"},     // runs longer than n stay
        {"10001", 3, "11111"},         // first and last runs are protected, the middle filled
        {"1000001", 4, "1000001"},     // a gap of 5 stays at n = 4
        {"100", 4, "100"},             // two runs: both protected
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in + " n=" + std::to_string(c.n));
        unsigned char row[4] = {};
        // Pixels are packed from the highest bit down: pixel 0 is 0x80 of the first byte. The loop
        // that builds got unpacks them in the same order.
        for (size_t i = 0; i < c.in.size(); ++i)
            if (c.in[i] == '1') row[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
        RunLenFilterRow(row, static_cast<int32_t>(c.in.size()), c.n);
        std::string got;
        for (size_t i = 0; i < c.in.size(); ++i) got += (row[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
        EXPECT_EQ(got, c.out);
    }
}

// A w × h edge map with every cell of class fill.
CImageInfoPtr edgeMap(int32_t w, int32_t h, uint8_t fill) {
    // Classes take four bits per cell, hence the nibble access. EXPECT_TRUE is used because a
    // function that returns a value cannot contain ASSERT_TRUE.
    CImageInfoPtr m;
    EXPECT_TRUE(m.CreateImage(w, KdiAlignedSync(w, 4), h, 4, 1, 0, 0));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) KdiSetNibble(*m.Get(), x, y, fill);
    return m;
}

// Counterpart of edgeMap with one byte per cell, for the slice and threshold maps.
CImageInfoPtr byteMap(int32_t w, int32_t h, uint8_t fill) {
    CImageInfoPtr m;
    EXPECT_TRUE(m.CreateImage(w, KdiAlignedSync(w, 8), h, 8, 1, 0, 0));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) m->PSET8(x, y, fill);
    return m;
}

TEST(EdgeCorrectionTest, LoneFlatBlockInsideTextureBecomesTexture) {
    CImageInfoPtr e = edgeMap(7, 7, KDI_BLOCK_TEXTURE);
    // This cell is inside its row and its column, so it has texture on all sides, while the corner
    // below ends both its row and its column.
    KdiSetNibble(*e.Get(), 3, 3, KDI_BLOCK_FLAT);
    KdiSetNibble(*e.Get(), 0, 0, KDI_BLOCK_STRONG_EDGE);  // a corner is protected in rows and columns
    ASSERT_TRUE(AdaptRegionBin::IpEdgeCorrection(*e.Get()));
    EXPECT_EQ(KdiGetNibble(*e.Get(), 3, 3), KDI_BLOCK_TEXTURE);
    EXPECT_EQ(KdiGetNibble(*e.Get(), 0, 0), KDI_BLOCK_STRONG_EDGE);
    EXPECT_EQ(KdiGetNibble(*e.Get(), 4, 4), KDI_BLOCK_TEXTURE);
}

TEST(EdgeCorrectionTest, FeedbackChangesOnlyMarkedBlocks) {
    CImageInfoPtr e = edgeMap(5, 1, KDI_BLOCK_FLAT);
    const uint8_t classes[5] = {0, 7, 15, 12, 14};
    // For marked cells 0 and 14 swap, 7 and 15 both become 12, and 12 becomes 7. As 7 and 15 end
    // up the same, a second pass does not restore the map.
    const uint8_t changed[5] = {14, 12, 12, 7, 0};
    for (int x = 0; x < 5; ++x) KdiSetNibble(*e.Get(), x, 0, classes[x]);
    CImageInfoPtr marks;
    ASSERT_TRUE(marks.CreateImage(5, 4, 1, 1, 1, 0, 0));
    for (int x = 0; x < 5; ++x) marks->PSET2(x, 0, true);
    EdgeCorrection::FeedbackRoughBinToEdgeInfo(*e.Get(), *marks.Get());
    for (int x = 0; x < 5; ++x) EXPECT_EQ(KdiGetNibble(*e.Get(), x, 0), changed[x]) << x;
    // Cell 0 holds 14 after the first pass. Marked again it would turn back to 0, so 14 shows that
    // an unmarked cell is left alone.
    marks->PSET2(0, 0, false);
    EdgeCorrection::FeedbackRoughBinToEdgeInfo(*e.Get(), *marks.Get());
    EXPECT_EQ(KdiGetNibble(*e.Get(), 0, 0), 14);
}

// ---- class clean-up ----

// 5 × 5 map: only the centre cell is examined by the first clean-up.
struct CleanupCase {
    const char* name;
    uint8_t centre;
    // The order has to match the coordinate table nb in the test, which places these values around
    // the centre.
    std::vector<uint8_t> neighbours;  // NW, N, NE, W, E, SW, S, SE
    uint8_t ring;                     // the 16 outer cells
    int ringOthers;                   // that many outer cells (from the top left) are class 0 instead
    uint8_t expected;
};

// The cases come in pairs around a limit: four texture neighbours turn a flat cell into texture,
// three do not; a strong edge amid texture becomes 12 if one neighbour is 12, otherwise 14. For
// the textured edge the outer cells count as well: 5 neighbours and 16 outer cells make the 21.
TEST(ClassCleanupTest, IsolatedClassesByTheirNeighbours) {
    const CleanupCase cases[] = {
        {"flat with four texture and four flat", 0, {14, 0, 14, 0, 0, 14, 0, 14}, 0, 0, 14},
        {"flat with three texture stays", 0, {14, 0, 14, 0, 0, 14, 0, 0}, 0, 0, 0},
        {"textured edge with 21 texture cells around", 12, {14, 14, 14, 14, 14, 0, 7, 15}, 14, 0, 14},
        {"strong edge amid texture with an edge", 15, {14, 14, 12, 14, 14, 14, 14, 14}, 0, 0, 12},
        {"strong edge amid pure texture", 15, {14, 14, 14, 14, 14, 14, 14, 14}, 0, 0, 14},
        {"weak edge on flat ground", 7, {0, 0, 0, 0, 0, 0, 0, 7}, 0, 0, 0},
        {"weak edge among edges without strong ones", 7, {7, 7, 7, 0, 0, 0, 7, 7}, 7, 0, 15},
        {"texture among flat cells", 14, {0, 0, 0, 0, 14, 0, 0, 0}, 0, 0, 0},
    };
    constexpr int nb[8][2] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole map gets the outer class first; the inner 3 × 3 cells are overwritten below,
        // which leaves it in the 16 outer cells.
        CImageInfoPtr e = edgeMap(5, 5, c.ring);
        int others = c.ringOthers;
        for (int y = 0; y < 5 && others > 0; ++y)
            for (int x = 0; x < 5 && others > 0; ++x)
                if (x == 0 || y == 0 || x == 4 || y == 4) {
                    KdiSetNibble(*e.Get(), x, y, 0);
                    --others;
                }
        KdiSetNibble(*e.Get(), 2, 2, c.centre);
        for (int i = 0; i < 8; ++i) KdiSetNibble(*e.Get(), nb[i][0], nb[i][1], c.neighbours[i]);
        ComplementEdge::RemoveIsolateInfo(*e.Get());
        EXPECT_EQ(KdiGetNibble(*e.Get(), 2, 2), c.expected);
    }
}

TEST(ClassCleanupTest, SmallGridsAreLeftAlone) {
    // Eight texture neighbours would be enough to change this flat cell in a 5 × 5 map, so it
    // keeps its class because the map is only 4 wide.
    CImageInfoPtr e = edgeMap(4, 5, KDI_BLOCK_TEXTURE);
    KdiSetNibble(*e.Get(), 2, 2, KDI_BLOCK_FLAT);
    ComplementEdge::RemoveIsolateInfo(*e.Get());
    EXPECT_EQ(KdiGetNibble(*e.Get(), 2, 2), KDI_BLOCK_FLAT);

    // The same holds for StrainEdge: at 3 × 3 a flat cell next to a strong edge is completed, at a
    // width of 2 it is not.
    CImageInfoPtr small = edgeMap(2, 3, KDI_BLOCK_STRONG_EDGE);
    KdiSetNibble(*small.Get(), 1, 1, KDI_BLOCK_FLAT);
    CImageInfoPtr slice = byteMap(2, 3, 0), th = byteMap(2, 3, 0);
    ComplementEdge::StrainEdge(*small.Get(), *slice.Get(), *th.Get());
    EXPECT_EQ(KdiGetNibble(*small.Get(), 1, 1), KDI_BLOCK_FLAT);
}

TEST(ClassCleanupTest, EdgesAreCompletedFromTheFirstDecidingNeighbour) {
    // A flat cell whose north-west neighbour is a strong edge takes that neighbour's slice.
    CImageInfoPtr e = edgeMap(3, 3, KDI_BLOCK_TEXTURE);
    KdiSetNibble(*e.Get(), 1, 1, KDI_BLOCK_FLAT);
    KdiSetNibble(*e.Get(), 0, 0, KDI_BLOCK_STRONG_EDGE);
    CImageInfoPtr slice = byteMap(3, 3, 10), th = byteMap(3, 3, 20);
    // 99 differs from the filled 10, so the value found in the centre must come from the
    // north-west cell.
    slice->PSET8(0, 0, 99);
    ComplementEdge::StrainEdge(*e.Get(), *slice.Get(), *th.Get());
    EXPECT_EQ(KdiGetNibble(*e.Get(), 1, 1), KDI_BLOCK_COMPLETED_EDGE);
    EXPECT_EQ(slice->PGET8(1, 1), 99);

    // A texture cell at its third edge neighbour takes that neighbour's block threshold.
    CImageInfoPtr t = edgeMap(3, 3, KDI_BLOCK_FLAT);
    KdiSetNibble(*t.Get(), 1, 1, KDI_BLOCK_TEXTURE);
    KdiSetNibble(*t.Get(), 1, 0, KDI_BLOCK_WEAK_EDGE);    // first
    KdiSetNibble(*t.Get(), 0, 1, KDI_BLOCK_TEXTURE_EDGE); // second
    KdiSetNibble(*t.Get(), 0, 2, KDI_BLOCK_STRONG_EDGE);  // third (south-west)
    // A fourth edge neighbour with another threshold, 222. The centre must get 200 from the
    // south-west cell, so the count goes row by row from the north-west and stops at the third.
    KdiSetNibble(*t.Get(), 2, 2, KDI_BLOCK_STRONG_EDGE);
    CImageInfoPtr th2 = byteMap(3, 3, 20);
    th2->PSET8(0, 2, 200);
    th2->PSET8(2, 2, 222);
    CImageInfoPtr slice2 = byteMap(3, 3, 0);
    ComplementEdge::StrainEdge(*t.Get(), *slice2.Get(), *th2.Get());
    EXPECT_EQ(KdiGetNibble(*t.Get(), 1, 1), KDI_BLOCK_EDGE_IN_TEXTURE);
    EXPECT_EQ(th2->PGET8(1, 1), 200);
}

TEST(SimpleBinTest, ReplacesTheHandlesImage) {
    Picture src(3, 2, 8, 1, KDI_LINE_ORDER, 0, 200);
    src.at8(1, 1) = 127;
    Picture callers(3, 2, 1, 1, KDI_LINE_ORDER);
    CImageInfoPtr dst;
    // The handle first refers to the caller's picture. The call gives it another image instead of
    // writing into that one, so the caller's bytes stay 0 and the result has to be read through
    // dst.
    ASSERT_TRUE(dst.SetExternalImage(&callers.info));
    ASSERT_TRUE(Bin::IpSimpleBin(dst, CImageInfo(&src.info), 128));
    EXPECT_NE(dst->Info(), &callers.info);
    EXPECT_EQ(dst->PGET2(1, 1) != 0, true);
    EXPECT_EQ(dst->PGET2(0, 1), 0);
    EXPECT_EQ(callers.bytes, std::vector<unsigned char>(callers.bytes.size(), 0));
}

// ---- smoothing ----

TEST(SmoothingFilterTest, BinomialWeightsAndRepeatedEdges) {
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector" : "plain");
        Picture pic(5, 5, 8, 1, KDI_LINE_ORDER);
        pic.at8(2, 2) = 160;
        pic.at8(0, 0) = 160;
        CImageInfo view(&pic.info);
        ASSERT_EQ(Filter::FilterFunc(view, vector), 0);
        EXPECT_EQ(pic.at8(2, 2), 40);  // 160 × 4 / 16
        EXPECT_EQ(pic.at8(2, 1), 20);  // 160 × 2 / 16
        // One sixteenth of the 160 in the centre. The picture is filtered in place, yet the old
        // value must be used here: the new centre value 40 would give 2.
        EXPECT_EQ(pic.at8(3, 3), 10);
        // Outside the corner its own value is repeated, so it counts with 9 of 16 parts: 160 × 9 /
        // 16 = 90.
        EXPECT_EQ(pic.at8(0, 0), 90);  // the corner counts with weights 1 + 2 + 2 + 4
        EXPECT_EQ(pic.at8(3, 1), 10);
        EXPECT_EQ(pic.at8(4, 4), 0);
    }
}

TEST(SmoothingFilterTest, VectorPathEqualsPlainPath) {
    std::mt19937 rng(11);
    // Widths from a single pixel to just past 8, 16 and 32 include rows shorter than a vector and
    // rows with a rest.
    for (int32_t w : {1, 2, 8, 9, 17, 33}) {
        Picture a(w, 7, 8, 1, KDI_LINE_ORDER);
        for (auto& v : a.bytes) v = static_cast<unsigned char>(rng());
        Picture b(w, 7, 8, 1, KDI_LINE_ORDER);
        b.bytes = a.bytes;
        CImageInfo va(&a.info), vb(&b.info);
        ASSERT_EQ(Filter::FilterFunc(va, false), 0);
        ASSERT_EQ(Filter::FilterFunc(vb, true), 0);
        EXPECT_EQ(a.bytes, b.bytes) << w;
    }
}

TEST(ThresholdSurfaceTest, VectorCutEqualsPlainCut) {
    std::mt19937 rng(5);
    for (int32_t w : {5, 16, 31, 48}) {
        std::vector<unsigned char> values(w), th(w);
        for (int32_t x = 0; x < w; ++x) {
            values[x] = static_cast<unsigned char>(rng());
            th[x] = x % 5 == 0 ? values[x] : static_cast<unsigned char>(rng());  // equal values are light
        }
        // Both buffers start with the same pattern and have one byte more than the row needs, so a
        // write past the end by one path makes them differ.
        std::vector<unsigned char> a((w + 7) / 8 + 1, 0xA5), b = a;
        Hokan::Binalise(a.data(), values.data(), th.data(), w);
        Hokan::SSEBinalise(b.data(), values.data(), th.data(), w);
        EXPECT_EQ(a, b) << w;
    }
}

// ---- threshold surface ----

TEST(ThresholdSurfaceTest, RowOfBlockThresholdsSpreadOverPixels) {
    unsigned char line[12] = {};
    const unsigned char t[2] = {100, 160};
    Hokan::Hokan(line, 12, t, 4, 2);
    // Up to pixel 4 the first threshold holds, from pixel 7 on the second. Between them the value
    // climbs by 60 / 3 = 20 per pixel: 120, 140, 160.
    EXPECT_EQ(std::vector<unsigned char>(line, line + 12),
              (std::vector<unsigned char>{100, 100, 100, 100, 100, 120, 140, 160, 160, 160, 160, 160}));
    // Without a threshold the row becomes 128, and with a single one that value fills it to the
    // end.
    Hokan::Hokan(line, 12, t, 4, 0);
    EXPECT_EQ(line[11], 128);
    Hokan::Hokan(line, 12, t, 4, 1);
    EXPECT_EQ(line[11], 100);
}

TEST(ThresholdSurfaceTest, FourPhasesBetweenTwoLines) {
    EXPECT_EQ(Hokan::PhaseThreshold(100, 200, 0), 100);
    EXPECT_EQ(Hokan::PhaseThreshold(100, 200, 1), 125);
    EXPECT_EQ(Hokan::PhaseThreshold(100, 200, 2), 150);
    // 100 + 100 × 3 / 4. The full 200 is not reached in the four phases; it is phase 0 of the next
    // pair of lines.
    EXPECT_EQ(Hokan::PhaseThreshold(100, 200, 3), 175);
}

// ---- the whole method ----

// Runs method 8 or 10 over the whole picture; returns the last-error word after the call.
int32_t run(uint32_t method, Picture& dst, Picture& src, int32_t t1 = 128, int32_t t2 = 128) {
    tagBINFUNCINFO r = handleRecord(method, t1, t2);
    EXPECT_EQ(BinalizeRectEx(&dst.info, &src.info, &r), 0);
    // BinalizeRectEx returns 0 even when the method fails, so the error word is the sole sign of
    // failure. It is read before the release so that the release cannot change it.
    const int32_t error = IpGetLastError();
    ReleaseBinalizeHandle(&r);
    return error;
}

TEST(AdaptRegionMethodTest, FlatPageIsCutAtTheFlatLevel) {
    // 79 comes out dark and 80 light. The limit equals P5 of AdaptRegionTuning(128, 128).
    for (auto [value, dark] : {std::pair{79, true}, {80, false}}) {
        SCOPED_TRACE(value);
        // 23 lines: the last row group lies two groups past the last threshold row.
        Picture src(20, 23, 8, 1, KDI_LINE_ORDER, 0, static_cast<unsigned char>(value));
        Picture dst(20, 23, 1, 1, KDI_LINE_ORDER);
        EXPECT_EQ(run(8, dst, src), 0);
        for (int y = 0; y < 23; ++y) EXPECT_EQ(dst.bits(y), std::string(20, dark ? '1' : '0')) << y;
        EXPECT_EQ(dst.row(0)[2] & 0x0F, 0x0F);  // unused bits end up set
    }
}

TEST(AdaptRegionMethodTest, DarkBarOnLightPage) {
    Picture src(40, 32, 8, 1, KDI_LINE_ORDER, 0, 220);
    for (int y = 0; y < 32; ++y)
        for (int x = 16; x < 22; ++x) src.at8(x, y) = 20;
    Picture dst(40, 32, 1, 1, KDI_LINE_ORDER);
    EXPECT_EQ(run(8, dst, src), 0);
    for (int y = 0; y < 32; ++y) {
        // The checked columns lie inside the bar or at least six pixels away from it. The columns
        // at its borders are left open, since thresholds change gradually there.
        for (int x = 17; x < 21; ++x) EXPECT_TRUE(dst.bit(x, y)) << x << "," << y;
        for (int x : {0, 5, 10, 28, 35, 39}) EXPECT_FALSE(dst.bit(x, y)) << x << "," << y;
    }
}

TEST(AdaptRegionMethodTest, NarrowStripLeavesTheDestinationAndSucceeds) {
    Picture src(7, 20, 8, 1, KDI_LINE_ORDER, 0, 0);
    // Seven pixels are too narrow for a block. The source is black and the target holds a mixed
    // pattern, so both a black and a cleared result would be noticed.
    Picture dst(7, 20, 1, 1, KDI_LINE_ORDER, 0, 0x5A);
    EXPECT_EQ(run(8, dst, src), 0);
    EXPECT_EQ(dst.bytes, std::vector<unsigned char>(dst.bytes.size(), 0x5A));
}

TEST(AdaptRegionMethodTest, GreyOnlySourceElseError14) {
    Picture src(16, 16, 8, 3, KDI_PIXEL_ORDER, 0, 0);
    Picture dst(16, 16, 1, 1, KDI_LINE_ORDER, 0, 0x5A);
    EXPECT_EQ(run(8, dst, src), IP_ERR_ALGORITHM_FAILED);
    EXPECT_EQ(dst.bytes, std::vector<unsigned char>(dst.bytes.size(), 0x5A));
    EXPECT_EQ(run(10, dst, src), IP_ERR_ALGORITHM_FAILED);
    EXPECT_EQ(dst.bytes, std::vector<unsigned char>(dst.bytes.size(), 0x5A));
}

TEST(AdaptRegionMethodTest, LineCallDoesNothing) {
    // The black source would set bits if the line were converted, so a zero byte shows that Line
    // leaves the target as it was.
    Picture src(16, 1, 8, 1, KDI_LINE_ORDER, 0, 0);
    Picture dst(16, 1, 1, 1, KDI_LINE_ORDER);
    tagBINFUNCINFO r = handleRecord(8, 128, 128);
    HandleGuard g{r};
    CBFunc* h = CreateBinalizeHandle(&r);
    ASSERT_NE(h, nullptr);
    h->Line(&dst.info, &src.info, &r);
    EXPECT_EQ(dst.bytes[0], 0);
}

TEST(AdaptRegionMethodTest, VectorAndPlainPathsGiveTheSamePage) {
    Picture src(45, 37, 8, 1, KDI_LINE_ORDER);
    std::mt19937 rng(3);
    // Three zones give blocks of different kinds: 0 or 200 at random on the left, about 210 in the
    // middle, about 30 on the right. The noise of 0 to 9 belongs to the last two zones only,
    // because the addition binds more tightly than the outer conditional.
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 45; ++x)
            src.at8(x, y) = static_cast<unsigned char>(x < 20 ? (rng() & 1) * 200 : (x > 30 ? 30 : 210) + rng() % 10);
    Picture a(45, 37, 1, 1, KDI_LINE_ORDER), b(45, 37, 1, 1, KDI_LINE_ORDER);
    Kdi::SetSSE2FeatureOverride(0);
    run(8, a, src);
    // Lifts the override, so that the second call and the tests after it run with the detected
    // processor features again.
    Kdi::SetSSE2FeatureOverride(-1);
    run(8, b, src);
    EXPECT_EQ(a.bytes, b.bytes);
}

// ---- edge extraction ----

TEST(ExtractEdgeTest, StrongStepMarksTheBlockSquares) {
    Picture src(16, 16, 8, 1, KDI_LINE_ORDER);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) src.at8(x, y) = 255;
    Picture dst(16, 16, 1, 1, KDI_LINE_ORDER);
    dst.setBit(15, 15);  // set bits are kept
    EXPECT_EQ(run(10, dst, src), 0);
    for (int y = 0; y < 12; ++y) EXPECT_EQ(dst.bits(y), "0000111100000000") << y;
    EXPECT_EQ(dst.bits(12), "0000000000000000");
    EXPECT_EQ(dst.bits(15), "0000000000000001");
}

TEST(ExtractEdgeTest, OddLastBlockColumnIsNeverExamined) {
    Picture src(16, 16, 8, 1, KDI_LINE_ORDER);
    for (int y = 0; y < 16; ++y)
        for (int x = 12; x < 16; ++x) src.at8(x, y) = 255;
    Picture dst(16, 16, 1, 1, KDI_LINE_ORDER);
    EXPECT_EQ(run(10, dst, src), 0);
    EXPECT_EQ(dst.bytes, std::vector<unsigned char>(dst.bytes.size(), 0));
}

TEST(ExtractEdgeTest, ModerateContrastNeedsTexture) {
    struct Case {
        const char* name;
        bool chequer;
        bool edge;
    } cases[] = {{"contrast 496 with variation 1364", true, true}, {"contrast 496, variation 496", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture src(12, 8, 8, 1, KDI_LINE_ORDER);
        for (int x = 0; x < 12; ++x) src.at8(x, 7) = c.chequer ? (x % 2 == 0 ? 124 : 0) : 62;
        Picture dst(12, 8, 1, 1, KDI_LINE_ORDER);
        EXPECT_EQ(run(10, dst, src), 0);
        EXPECT_EQ(dst.bits(0), c.edge ? "111111110000" : "000000000000");
        EXPECT_EQ(dst.bits(4), "000000000000");
    }
}

TEST(ExtractEdgeTest, NarrowSourceLeavesTheDestination) {
    Picture src(7, 100, 8, 1, KDI_LINE_ORDER, 0, 0);
    Picture dst(7, 100, 1, 1, KDI_LINE_ORDER, 0, 0x11);
    EXPECT_EQ(run(10, dst, src), 0);
    EXPECT_EQ(dst.bytes, std::vector<unsigned char>(dst.bytes.size(), 0x11));
}

}  // namespace
