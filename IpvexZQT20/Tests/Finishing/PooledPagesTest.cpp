// Consecutive pages share their page-sized buffers through the allocator's pool: a buffer
// comes back holding the previous page's bytes. A finished page must not depend on them, so
// pages finished on fresh memory and on pooled buffers written over with other bytes must be
// the same, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Core/ImgAlloc.h"
#include "FinishingSheet.h"
#include "TestImages.h"

using namespace Kdi::Ipvex;

namespace {

struct Finished {
    std::vector<unsigned char> front, back;
    int32_t frontWidth = 0, frontHeight = 0, backWidth = 0, backHeight = 0;
    bool operator==(const Finished&) const = default;
};

std::vector<unsigned char> bytes(CImg& img) {
    auto& i = ipvextest::info(img);
    return {i.pImage, i.pImage + i.tImageSize};
}

Finished finish(finishtest::Sheet& sheet) {
    CImg front, back;
    EXPECT_EQ(sheet.finish(front, back), 0);
    Finished f;
    if (front.isNull() || back.isNull()) {
        ADD_FAILURE() << "no page";
        return f;
    }
    f.front = bytes(front);
    f.back = bytes(back);
    f.frontWidth = front.getWidth();
    f.frontHeight = front.getHeight();
    f.backWidth = back.getWidth();
    f.backHeight = back.getHeight();
    return f;
}

TEST(PooledPages, FinishedBytesDoNotDependOnWhatTheBuffersHeldBefore) {
    finishtest::Sheet sheet(150);
    ImgAlloc::releasePooled();
    const std::size_t freshAtStart = ImgAlloc::freshBuffers();
    const Finished fresh = finish(sheet);
    const bool pooling = ImgAlloc::pooling();
    if (pooling) {
        ASSERT_GT(ImgAlloc::freshBuffers(), freshAtStart);
        ASSERT_GT(ImgAlloc::pooledBytes(), 0u) << "the page's buffers are kept for the next one";
    }
    // The sheet is cut to A4 at 150 dpi.
    EXPECT_NEAR(fresh.frontWidth, 1240, 4);
    EXPECT_NEAR(fresh.frontHeight, 1754, 4);

    for (unsigned char fill : {0x00, 0xA5, 0xFF, 0x5A}) {
        SCOPED_TRACE(int(fill));
        ImgAlloc::fillPooled(fill);
        const std::size_t freshBefore = ImgAlloc::freshBuffers();
        const Finished again = finish(sheet);
        if (pooling) {
            EXPECT_EQ(ImgAlloc::freshBuffers(), freshBefore) << "a second page took new buffers";
        }
        EXPECT_EQ(again.frontWidth, fresh.frontWidth);
        EXPECT_EQ(again.frontHeight, fresh.frontHeight);
        EXPECT_TRUE(again.front == fresh.front) << "front differs";
        EXPECT_TRUE(again.back == fresh.back) << "back differs";
    }
    ImgAlloc::releasePooled();
    EXPECT_EQ(ImgAlloc::pooledBytes(), 0u);
}

}  // namespace
