/*
 * Checks the edge filter when a record carries a handle to a kernel object, over grey, pixel-order
 * and line-order pictures. A whole-page call gives the reference, and runs through start,
 * continuation and finish must produce the same bytes. The kernel lives in hEdge between the calls
 * and is released by the finish, by the whole-page call or by an explicit release. Kernels that
 * look at the row below write one row late, while identity levels write each row at once. Unlike
 * the rows-written count of the 12-byte records, lLines here counts source lines read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "EnhanceTestSupport.h"
#include "Image/IpLastError.h"

using namespace kditest;

namespace {

// The handle is as wide as a pointer, so the larger sizes are worked out from member offsets and
// differ between 32-bit and 64-bit builds. The 12-byte size is fixed and ends before the handle.
TEST(EdgeFuncRecordTest, SizesFollowThePlatformLayout) {
    EXPECT_EQ(EDGEINFO_SIZE_OLD, 12u);
    EXPECT_EQ(EDGEINFO_SIZE_HANDLE, offsetof(tagEDGEINFO, hEdge) + sizeof(uintptr_t));
    EXPECT_EQ(EDGEINFO_SIZE_PARAM, offsetof(tagEDGEINFO, lParam) + 6 * sizeof(int32_t));
    EXPECT_LE(EDGEINFO_SIZE_PARAM, sizeof(tagEDGEINFO));
}

// The result is c + K, where K sums the differences between a pixel and those of its four direct
// neighbours that exist. Top right: 40 + (40 - 30) + (40 - 80) = 10. Bottom right: 120 + (120 -
// 110) + (120 - 80) = 170. The first three pixels of the top row fall below 0 and are clamped.
TEST(EdgeFuncTest, WholePageLevel10UsesFirstMiddleAndLastRowWeights) {
    Picture src(4, 3, 8, 1, KDI_LINE_ORDER);
    fillGray(src, {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}});
    Picture dst(4, 3, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = edgeRecord(10);
    EdgeGuard g{r};
    // Seeded with an error so that the check below proves a successful call clears it.
    nIpLastError = 5;
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    EXPECT_EQ(IpGetLastError(), 0);
    EXPECT_EQ(dst.info.lHeight, 3);
    EXPECT_EQ(grayRows(dst), (std::vector<std::vector<int>>{{0, 0, 0, 10}, {40, 60, 70, 90}, {120, 140, 150, 170}}));
    // The delayed row was flushed, which releases the kernel.
    EXPECT_EQ(r.hEdge, 0u);
}

// Runs a page through the band functions; the last band goes to the finish. Returns the rows
// each call wrote.
std::vector<int> runBands(Picture& src, Picture& dst, tagEDGEINFO& r, const std::vector<int>& sizes) {
    std::vector<int> written;
    int32_t line = 0, rows = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        tagKDIIMAGEINFO sb = band(src.info, line, sizes[i]);
        line += sizes[i];
        // The finish gets room for all the rows still missing, its own lines and the held one. For
        // 13 lines in bands of 5, 5 and 3 that is 13 - 4 - 5 = 4 rows.
        if (i + 1 == sizes.size()) {
            tagKDIIMAGEINFO db = band(dst.info, rows, src.info.lHeight - rows);
            EXPECT_EQ(EdgeFuncFinishEx(&db, &sb, &r), 0);
            written.push_back(src.info.lHeight - rows);
            break;
        }
        tagKDIIMAGEINFO db = band(dst.info, rows, sizes[i]);
        EXPECT_EQ(i == 0 ? EdgeFuncStartEx(&db, &sb, &r) : EdgeFuncContEx(&db, &sb, &r), 0);
        written.push_back(db.lHeight);
        rows += db.lHeight;
    }
    return written;
}

// The row counts tell the two behaviours apart: 4, 5, 4 for kernels that wait for the row below,
// and 5, 5, 3 for the identity levels, which hold nothing back.
TEST(EdgeFuncTest, BandsEqualTheWholePageForEveryKernelFamily) {
    struct Case {
        const char* name;
        int32_t level;
        uintptr_t kind;
        int32_t spp;
        uint32_t order;
        std::vector<int> rows;  // written per call for bands of 5, 5 and 3 lines
    } cases[] = {
        {"grey cross", 10, EDGEKIND_AUTO, 1, KDI_LINE_ORDER, {4, 5, 4}},
        {"grey level 4", 4, EDGEKIND_GRAY, 1, KDI_LINE_ORDER, {4, 5, 4}},
        {"identity", 1, EDGEKIND_AUTO, 1, KDI_LINE_ORDER, {5, 5, 3}},
        {"five-column", EDGELEVEL_MS + 3, EDGEKIND_AUTO, 1, KDI_LINE_ORDER, {4, 5, 4}},
        {"five-column grey", EDGELEVEL_MS_GRAY + 5, EDGEKIND_AUTO, 1, KDI_LINE_ORDER, {4, 5, 4}},
        {"pixel-order colour", 5, EDGEKIND_PIXEL_ORDER, 3, KDI_PIXEL_ORDER, {4, 5, 4}},
        {"pixel-order softening", EDGELEVEL_COLOR_V2 + 2, EDGEKIND_PIXEL_ORDER, 3, KDI_PIXEL_ORDER, {4, 5, 4}},
        {"line-order colour", 4, EDGEKIND_AUTO, 3, KDI_LINE_ORDER, {4, 5, 4}},
        {"line-order identity", 2, EDGEKIND_LINE_ORDER, 3, KDI_LINE_ORDER, {5, 5, 3}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture src(7, 13, 8, c.spp, c.order);
        fillRandom(src, 7);
        Picture whole(7, 13, 8, c.spp, c.order);
        Picture banded(7, 13, 8, c.spp, c.order);
        tagEDGEINFO r1 = edgeRecord(c.level, c.kind);
        EdgeGuard g1{r1};
        ASSERT_EQ(EdgeFuncEx(&whole.info, &src.info, &r1), 0);
        EXPECT_EQ(whole.info.lHeight, 13);
        tagEDGEINFO r2 = edgeRecord(c.level, c.kind);
        // The second run needs a record of its own, since the first one's kernel has already been
        // used up by the whole-page call.
        EdgeGuard g2{r2};
        EXPECT_EQ(runBands(src, banded, r2, {5, 5, 3}), c.rows);
        EXPECT_EQ(r2.hEdge, 0u) << "the finish releases the kernel";
        EXPECT_EQ(whole.bytes, banded.bytes);
    }
}

// With one line nothing can be written, as the row below is unknown. The next four lines bring the
// total read to 5 and release rows 0 to 3; the finish then writes rows 4 and 5 from a single
// source line. The output band after an empty first call must therefore begin at row 0 again.
TEST(EdgeFuncTest, FirstBandOfOneLineWritesNothingAndTheNextCatchesUp) {
    Picture src(5, 6, 8, 1, KDI_LINE_ORDER);
    fillRandom(src, 3);
    Picture whole(5, 6, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO rw = edgeRecord(3);
    EdgeGuard gw{rw};
    ASSERT_EQ(EdgeFuncEx(&whole.info, &src.info, &rw), 0);

    Picture dst(5, 6, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = edgeRecord(3);
    EdgeGuard g{r};
    tagKDIIMAGEINFO s0 = band(src.info, 0, 1), d0 = band(dst.info, 0, 1);
    ASSERT_EQ(EdgeFuncStartEx(&d0, &s0, &r), 0);
    EXPECT_EQ(d0.lHeight, 0);
    EXPECT_EQ(r.lLines, 1);
    tagKDIIMAGEINFO s1 = band(src.info, 1, 4), d1 = band(dst.info, 0, 4);
    ASSERT_EQ(EdgeFuncContEx(&d1, &s1, &r), 0);
    EXPECT_EQ(d1.lHeight, 4);
    EXPECT_EQ(r.lLines, 5);
    tagKDIIMAGEINFO s2 = band(src.info, 5, 1), d2 = band(dst.info, 4, 2);
    ASSERT_EQ(EdgeFuncFinishEx(&d2, &s2, &r), 0);
    EXPECT_EQ(dst.bytes, whole.bytes);
}

TEST(EdgeFuncTest, FinishWithoutSourceWritesTheDelayedRow) {
    Picture src(5, 4, 8, 1, KDI_LINE_ORDER);
    fillRandom(src, 11);
    Picture whole(5, 4, 8, 1, KDI_LINE_ORDER), dst(5, 4, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO rw = edgeRecord(7);
    EdgeGuard gw{rw};
    ASSERT_EQ(EdgeFuncEx(&whole.info, &src.info, &rw), 0);
    tagEDGEINFO r = edgeRecord(7);
    EdgeGuard g{r};
    // A copy of the record, because the call overwrites lHeight with the rows written and dst.info
    // must keep the full height.
    tagKDIIMAGEINFO d = dst.info;
    ASSERT_EQ(EdgeFuncStartEx(&d, &src.info, &r), 0);
    EXPECT_EQ(d.lHeight, 3);
    tagKDIIMAGEINFO last = band(dst.info, 3, 1);
    // A null source ends the page: the row held back is filtered as the last one, without a row
    // below it.
    ASSERT_EQ(EdgeFuncFinishEx(&last, nullptr, &r), 0);
    EXPECT_EQ(dst.bytes, whole.bytes);
    EXPECT_EQ(r.hEdge, 0u);
}

TEST(EdgeFuncTest, IdentityLevelCopiesEveryRowAtOnce) {
    Picture src(6, 4, 8, 1, KDI_LINE_ORDER);
    fillRandom(src, 5);
    Picture dst(6, 4, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = edgeRecord(1);
    EdgeGuard g{r};
    tagKDIIMAGEINFO d = dst.info;
    ASSERT_EQ(EdgeFuncStartEx(&d, &src.info, &r), 0);
    EXPECT_EQ(d.lHeight, 4);
    EXPECT_EQ(dst.bytes, src.bytes);
}

// A kernel adds weighted differences between a pixel and its neighbours, and on a flat page these
// are all zero. A wrong weight at a border, or a sum that does not cancel, would show up as a
// value other than 137.
TEST(EdgeFuncTest, UniformPageIsUnchangedByEveryKernel) {
    struct Case {
        int32_t level;
        uintptr_t kind;
        int32_t spp;
        uint32_t order;
    } cases[] = {
        {1, 1, 1, KDI_LINE_ORDER}, {2, 1, 1, KDI_LINE_ORDER}, {3, 1, 1, KDI_LINE_ORDER}, {4, 1, 1, KDI_LINE_ORDER},
        {5, 1, 1, KDI_LINE_ORDER}, {6, 1, 1, KDI_LINE_ORDER}, {7, 1, 1, KDI_LINE_ORDER}, {8, 1, 1, KDI_LINE_ORDER},
        {9, 1, 1, KDI_LINE_ORDER}, {10, 1, 1, KDI_LINE_ORDER},
        {0x401, 1, 1, KDI_LINE_ORDER}, {0x402, 1, 1, KDI_LINE_ORDER}, {0x403, 1, 1, KDI_LINE_ORDER},
        {0x404, 1, 1, KDI_LINE_ORDER}, {0x405, 1, 1, KDI_LINE_ORDER}, {0xC01, 1, 1, KDI_LINE_ORDER},
        {0xC02, 1, 1, KDI_LINE_ORDER}, {0xC03, 1, 1, KDI_LINE_ORDER}, {0xC04, 1, 1, KDI_LINE_ORDER},
        {0xC05, 1, 1, KDI_LINE_ORDER},
        {1, 5, 3, KDI_PIXEL_ORDER}, {2, 5, 3, KDI_PIXEL_ORDER}, {3, 5, 3, KDI_PIXEL_ORDER}, {4, 5, 3, KDI_PIXEL_ORDER},
        {5, 5, 3, KDI_PIXEL_ORDER}, {0x201, 5, 3, KDI_PIXEL_ORDER}, {0x202, 5, 3, KDI_PIXEL_ORDER},
        {0x203, 5, 3, KDI_PIXEL_ORDER}, {0x204, 5, 3, KDI_PIXEL_ORDER}, {0x205, 5, 3, KDI_PIXEL_ORDER},
        {1, 3, 3, KDI_LINE_ORDER}, {2, 3, 3, KDI_LINE_ORDER}, {3, 3, 3, KDI_LINE_ORDER}, {4, 3, 3, KDI_LINE_ORDER},
        {5, 3, 3, KDI_LINE_ORDER},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " kind " << c.kind);
        Picture src(8, 5, 8, c.spp, c.order, 0, 137);  // rows without padding
        Picture dst(8, 5, 8, c.spp, c.order);
        tagEDGEINFO r = edgeRecord(c.level, c.kind);
        EdgeGuard g{r};
        ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
        // Whole buffers can be compared with the source because rows of 8 or 24 bytes leave no
        // padding that the filter might skip.
        EXPECT_EQ(dst.bytes, src.bytes);
    }
}

TEST(EdgeFuncTest, RefusedRecordsAndLevels) {
    Picture src(4, 3, 8, 1, KDI_LINE_ORDER, 0, 9);
    Picture dst(4, 3, 8, 1, KDI_LINE_ORDER);
    {
        SCOPED_TRACE("level without a class");
        // 1031 is 0x407, which lies beyond the run 0x401 to 0x405 used in the uniform-page test.
        tagEDGEINFO r = edgeRecord(1031);
        EXPECT_EQ(EdgeFuncStartEx(&dst.info, &src.info, &r), -1);
        EXPECT_EQ(r.hEdge, 0u);
        EXPECT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), -1);
        EXPECT_EQ(dst.bytes[0], 0);
    }
    // None of these sizes is the 12 of the short record, and none reaches the end of the handle.
    // The last one misses it by a single byte.
    for (uint32_t size : {0u, 8u, 13u, EDGEINFO_SIZE_HANDLE - 1}) {
        SCOPED_TRACE(size);
        tagEDGEINFO r = edgeRecord(10);
        r.dwSize = size;
        EXPECT_EQ(EdgeFuncStartEx(&dst.info, &src.info, &r), -1);
        EXPECT_EQ(EdgeFuncContEx(&dst.info, &src.info, &r), -1);
        EXPECT_EQ(EdgeFuncFinishEx(&dst.info, &src.info, &r), -1);
        EXPECT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), -1);
        EXPECT_EQ(r.hEdge, 0u);
    }
    {
        SCOPED_TRACE("continuation and finish without a kernel");
        // With false the record holds the bare kind in hEdge and no kernel. The field serves both
        // purposes: small values name a kernel family, and values from EDGEKIND_LIMIT up are
        // kernel pointers.
        tagEDGEINFO r = edgeRecord(10, EDGEKIND_GRAY, false);
        EXPECT_EQ(EdgeFuncContEx(&dst.info, &src.info, &r), -1);
        EXPECT_EQ(EdgeFuncFinishEx(&dst.info, &src.info, &r), -1);
        EXPECT_EQ(EdgeFuncStartEx(&dst.info, &src.info, &r), -1) << "a kind is not a kernel";
        EXPECT_EQ(r.hEdge, EDGEKIND_GRAY);
    }
    {
        SCOPED_TRACE("kinds that name no family");
        for (uintptr_t kind : {uintptr_t{2}, uintptr_t{4}, uintptr_t{7}}) {
            tagEDGEINFO r = edgeRecord(3, kind, false);
            EXPECT_EQ(CreateEdgeFuncHandle(&r), nullptr);
            // A failed creation clears the field, so the kind is lost and a later call cannot
            // mistake it for a handle.
            EXPECT_EQ(r.hEdge, 0u);
        }
    }
    {
        SCOPED_TRACE("line-order colour beyond level 5 keeps its kernel for the caller");
        Picture c(4, 3, 8, 3, KDI_LINE_ORDER), cd(4, 3, 8, 3, KDI_LINE_ORDER);
        tagEDGEINFO r = edgeRecord(6);
        EdgeGuard g{r};
        EXPECT_EQ(EdgeFuncStartEx(&cd.info, &c.info, &r), -1);
        // The failed start does not give the kernel back, so releasing it remains the caller's
        // duty. A continuation on the same record then reports success with a height of 0, which
        // means a return value of 0 does not prove that rows were written.
        EXPECT_GE(r.hEdge, EDGEKIND_LIMIT);
        EXPECT_EQ(EdgeFuncContEx(&cd.info, &c.info, &r), 0);
        EXPECT_EQ(cd.info.lHeight, 0) << "no colour-line kernels, nothing written";
    }
}

TEST(EdgeFuncTest, HandleIsKeptAndReleased) {
    tagEDGEINFO r = edgeRecord(4, EDGEKIND_GRAY, false);
    CEdgeFunc* k = CreateEdgeFuncHandle(&r);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(r.hEdge, reinterpret_cast<uintptr_t>(k));
    // Once a kernel is attached the level is no longer consulted: even a level without a class
    // returns the same pointer. To change the level, release the handle first.
    r.lLevel = 1031;
    EXPECT_EQ(CreateEdgeFuncHandle(&r), k);
    ReleaseEdgeFuncHandle(&r);
    EXPECT_EQ(r.hEdge, 0u);

    tagEDGEINFO old = oldRecord(3);
    // The 12-byte record ends before hEdge, so neither call may treat that field as present. The
    // snapshot shows that the bytes which do belong to the record stay as they were.
    const tagEDGEINFO before = old;
    ReleaseEdgeFuncHandle(&old);
    EXPECT_EQ(CreateEdgeFuncHandle(&old), nullptr);
    EXPECT_EQ(std::memcmp(&old, &before, EDGEINFO_SIZE_OLD), 0);
}

// The parameter kernel needs both the flag and a record long enough to hold all six parameters.
// The level is deliberately one without a class, so a success can come only from the parameters.
TEST(EdgeFuncTest, ParameterFlagChoosesTheParameterKernel) {
    Picture src(4, 3, 8, 1, KDI_LINE_ORDER);
    fillGray(src, {{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 0}});
    tagEDGEINFO r = edgeRecord(1031);
    EXPECT_FALSE(UseParameter(&r));
    EXPECT_FALSE(UseParameter(nullptr));
    r.bParam = 1;
    EXPECT_TRUE(UseParameter(&r));
    r.lParam[0] = 0, r.lParam[1] = 1, r.lParam[2] = 4, r.lParam[3] = 0, r.lParam[4] = 1, r.lParam[5] = 1;
    Picture dst(4, 3, 8, 1, KDI_LINE_ORDER);
    EdgeGuard g{r};
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0) << "the level code is not read";
    // K = -255 beside the bright pixel: -255 / 4 = -63, clamped at 0; the pixel itself keeps 255.
    EXPECT_EQ(dst.at8(1, 1), 255);
    EXPECT_EQ(dst.at8(0, 1), 0);

    tagEDGEINFO shortRecord = edgeRecord(1031);
    shortRecord.bParam = 1;
    // Four bytes short cuts off the last parameter. The flag is then ignored, the level code is
    // used, and 1031 is refused.
    shortRecord.dwSize = EDGEINFO_SIZE_PARAM - 4;
    EXPECT_FALSE(UseParameter(&shortRecord));
    EXPECT_EQ(EdgeFuncEx(&dst.info, &src.info, &shortRecord), -1) << "the short record uses the level code";
}

// With one row there is nothing above or below, so just the side differences count. The middle
// gives 50 + (100 - 20) = 130, and the ends give 10 + (10 - 50) = -30, clamped to 0.
TEST(EdgeFuncTest, SingleLinePageUsesOnlyItsSideNeighbours) {
    Picture src(3, 1, 8, 1, KDI_LINE_ORDER);
    fillGray(src, {{10, 50, 10}});
    Picture dst(3, 1, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = edgeRecord(10);
    EdgeGuard g{r};
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    // K = c − E, 2c − W − E, c − W.
    EXPECT_EQ(grayRows(dst), (std::vector<std::vector<int>>{{0, 130, 0}}));
}

}  // namespace

namespace {

// The way the pipeline's step drives a page: every band filtered in place, the rows owed
// after the first band written by the finish into a fresh picture.
TEST(EdgeFuncTest, InPlaceBandsAsThePipelineRunsThem) {
    for (int32_t level : {4, EDGELEVEL_MS + 2}) {
        SCOPED_TRACE(level);
        Picture page(9, 11, 8, 1, KDI_LINE_ORDER);
        fillRandom(page, 17);
        Picture whole(9, 11, 8, 1, KDI_LINE_ORDER);
        tagEDGEINFO rw = edgeRecord(level, EDGEKIND_GRAY);
        EdgeGuard gw{rw};
        // The reference has to be made before the bands run, because they overwrite the page they
        // read from.
        ASSERT_EQ(EdgeFuncEx(&whole.info, &page.info, &rw), 0);

        tagEDGEINFO r = edgeRecord(level, EDGEKIND_GRAY);
        EdgeGuard g{r};
        std::vector<unsigned char> out;
        tagKDIIMAGEINFO b = band(page.info, 0, 4);
        // Source and destination are the same band. Output replaces rows 0 to 2 while the next
        // call still needs the original rows 2 and 3, so the kernel has to work from its own
        // copies of them.
        ASSERT_EQ(EdgeFuncStartEx(&b, &b, &r), 0);
        const int32_t held = 4 - b.lHeight;
        EXPECT_EQ(held, 1);
        out.insert(out.end(), page.row(0), page.row(0) + b.lHeight * page.info.lSync);
        b = band(page.info, 4, 4);
        ASSERT_EQ(EdgeFuncContEx(&b, &b, &r), 0);
        EXPECT_EQ(b.lHeight, 4);
        out.insert(out.end(), page.row(4), page.row(4) + 4 * page.info.lSync);
        // The finish writes the held row as well as its own three lines, one more than the source
        // band could take in place. The rows add up as 3 + 4 + 4 = 11.
        Picture last(9, held + 3, 8, 1, KDI_LINE_ORDER);
        tagKDIIMAGEINFO s = band(page.info, 8, 3);
        ASSERT_EQ(EdgeFuncFinishEx(&last.info, &s, &r), 0);
        out.insert(out.end(), last.bytes.begin(), last.bytes.end());
        EXPECT_EQ(out, whole.bytes);
        EXPECT_EQ(r.hEdge, 0u);
    }
}

}  // namespace
