/*
 * Exercises a queue that collects the bands of one page and joins them into a single image.
 * PushBack moves a band in only if it matches those already queued, and adds it to a running
 * summary; SpliceAndPopAll then hands over the page and empties the queue. A refused band stays
 * with the caller, and a failed join keeps the queue, so neither loses pixels.
 */
#include <gtest/gtest.h>

#include <new>

#include "Core/CImgList.h"
#include "Core/ImgAlloc.h"
#include "TestImages.h"

using namespace ipvextest;
using Kdi::Ipvex::CImg;
using Kdi::Ipvex::CImgList;
namespace ImgAlloc = Kdi::Ipvex::ImgAlloc;

namespace {

class CImgListTest : public ::testing::Test {
protected:
    // An allocation failure left armed would otherwise hit a later test.
    void TearDown() override { ImgAlloc::resetFailures(); }
};

TEST_F(CImgListTest, BandsOf100And100And37JoinIntoOnePage) {
    CImgList list;
    std::vector<uint8_t> expected;
    int seed = 0;
    for (int h : {100, 100, 37}) {
        CImg band;
        makeGrey(band, 50, h, seed += 11);
        auto b = bytesOf(band);
        expected.insert(expected.end(), b.begin(), b.end());
        ASSERT_TRUE(list.PushBack(band));
        EXPECT_TRUE(band.isNull());
    }
    EXPECT_EQ(list.summary().lHeight, 237);
    EXPECT_EQ(list.summary().tImageSize, 237u * 50);
    // The summary carries only the joint geometry, 237 rows of 50 bytes, and no pixels.
    EXPECT_EQ(list.summary().pImage, nullptr);

    CImg page;
    list.SpliceAndPopAll(page);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(page.getWidth(), 50);
    EXPECT_EQ(info(page).lHeight, 237);
    EXPECT_EQ(bytesOf(page), expected);
}

TEST_F(CImgListTest, OneBandMovesWithoutCopying) {
    CImgList list;
    CImg band;
    makeGrey(band, 8, 4);
    unsigned char* buffer = info(band).pImage;
    ASSERT_TRUE(list.PushBack(band));
    CImg page;
    list.SpliceAndPopAll(page);
    // A single band needs no joining, so the page takes over its buffer.
    EXPECT_EQ(info(page).pImage, buffer);
    EXPECT_TRUE(list.empty());
}

TEST_F(CImgListTest, EmptyQueueLeavesPageAsItWas) {
    CImgList list;
    CImg page;
    makeGrey(page, 3, 3, 5);
    auto before = bytesOf(page);
    list.SpliceAndPopAll(page);
    EXPECT_EQ(bytesOf(page), before);
}

TEST_F(CImgListTest, RefusedBandLeavesQueueUnchanged) {
    CImgList list;
    CImg first, wider, otherRes;
    makeGrey(first, 10, 4, 1);
    ASSERT_TRUE(list.PushBack(first));
    const Kdi::tagIMAGEINFO before = list.summary();

    makeGrey(wider, 12, 4, 2);
    EXPECT_FALSE(list.PushBack(wider));
    EXPECT_FALSE(wider.isNull());
    makeGrey(otherRes, 10, 4, 2, 600);
    EXPECT_EQ(list.PushBackCode(otherRes), 1);
    EXPECT_FALSE(otherRes.isNull());

    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.summary().lHeight, before.lHeight);
    EXPECT_EQ(list.summary().tImageSize, before.tImageSize);
}

TEST_F(CImgListTest, JoinWithoutMemoryThrowsAndKeepsQueue) {
    CImgList list;
    // Two bands are needed, since a single one would be moved without an allocation.
    for (int k = 0; k < 2; ++k) {
        CImg band;
        makeGrey(band, 10, 4, k);
        ASSERT_TRUE(list.PushBack(band));
    }
    ImgAlloc::failAllocations(0, 1);
    CImg page;
    EXPECT_THROW(list.SpliceAndPopAll(page), std::bad_alloc);
    EXPECT_EQ(list.count(), 2u);
    EXPECT_TRUE(page.isNull());
}

TEST_F(CImgListTest, LineOrderColourMustKeepOrder) {
    CImgList list;
    CImg a, b;
    // A sync of 12 suits both orders: pixel order needs 4 * 3 bytes, line order at least 4 per
    // colour row. The refusal thus comes from the order.
    ASSERT_TRUE(a.createImg(4, 2, 12, 8, 3, Kdi::LINE_ORDER));
    ASSERT_TRUE(b.createImg(4, 2, 12, 8, 3, Kdi::PIXEL_ORDER));
    ASSERT_TRUE(list.PushBack(a));
    EXPECT_FALSE(list.PushBack(b));
}

TEST_F(CImgListTest, PopAllResetsSummary) {
    CImgList list;
    CImg band;
    makeGrey(band, 10, 4);
    ASSERT_TRUE(list.PushBack(band));
    list.PopAll();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.summary().lHeight, 0);
    // The reset summary keeps its size word, unlike the zeroed descriptor of an empty CImg.
    EXPECT_EQ(list.summary().ulSize, Kdi::IMAGEINFO_SIZE);
    CImg narrower;
    makeGrey(narrower, 5, 4);
    EXPECT_TRUE(list.PushBack(narrower));  // a fresh page takes any geometry
}

}  // namespace
