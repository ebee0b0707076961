// Every resolution the data source can ask for, from every resolution a page can arrive
// at: the converted page has the size the record announces, keeps a flat page flat, and
// comes out the same whether it is fed whole or in bands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertPages.h"

using namespace Kdi::Ipvex;
using namespace restest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

// Offered resolutions, the driver's extra 240 and its optical 300 and 600 are all among these.
const int32_t kResolutions[] = {100, 150, 200, 240, 300, 400, 600};

struct Pair {
    int32_t inX, inY, outX, outY;
};

std::string nameOf(const Pair& p, int32_t spp) {
    return std::to_string(p.inX) + "x" + std::to_string(p.inY) + " to " + std::to_string(p.outX) + "x" +
           std::to_string(p.outY) + (spp == 3 ? " colour" : " grey");
}

void checkPair(const Pair& p, int32_t spp, int32_t width, int32_t height) {
    SCOPED_TRACE(nameOf(p, spp));
    auto flat = [](int, int, int c) { return 100 + 40 * c; };
    CImg page = makePage(width, height, spp, p.inX, p.inY, flat);
    CImg source = page;
    ASSERT_EQ(convertWhole(page, p.outX, p.outY), RTN_OK);
    const int64_t wantW = static_cast<int64_t>(width) * p.outX / p.inX;
    const int64_t wantH = static_cast<int64_t>(height) * p.outY / p.inY;
    ASSERT_EQ(page.getWidth(), wantW);
    ASSERT_EQ(page.getHeight(), wantH);
    EXPECT_EQ(info(page).lXResolution, p.outX);
    EXPECT_EQ(info(page).lYResolution, p.outY);
    EXPECT_EQ(page.getSync(), wantW * spp);
    EXPECT_EQ(page.getImageSize(), static_cast<uint32_t>(wantW * spp * wantH));
    for (int32_t y = 0; y < page.getHeight(); ++y)
        for (int32_t x = 0; x < page.getWidth(); ++x)
            for (int32_t c = 0; c < spp; ++c) ASSERT_EQ(at(page, x, y, c), flat(x, y, c)) << x << "," << y;

    CImg joined;
    ASSERT_EQ(convertBands(source, p.outX, p.outY, {5, 11}, joined), RTN_OK);
    EXPECT_EQ(bytesOf(joined), bytesOf(page));
}

TEST(ResolutionPairs, EveryOfferedPairBothWays) {
    for (int32_t a : kResolutions)
        for (int32_t b : kResolutions) {
            if (a == b) continue;
            for (int32_t spp : {1, 3}) checkPair({a, a, b, b}, spp, 61, 37);
        }
}

// What the scanner reads for each request, brought to the request (the driver scans 100
// and 150 at 300 x 150, 400 at 600 x 400), and the automatic resolution's 300 x 300 page
// brought to any detected resolution.
TEST(ResolutionPairs, ScannedResolutionsToTheRequest) {
    const Pair pairs[] = {{300, 150, 100, 100}, {300, 150, 150, 150}, {300, 200, 200, 200},
                          {300, 240, 240, 240}, {600, 400, 400, 400}, {600, 600, 600, 600}};
    for (const auto& p : pairs)
        for (int32_t spp : {1, 3}) checkPair(p, spp, 2480 / 4, 53);
    for (int32_t r : kResolutions)
        for (int32_t spp : {1, 3}) checkPair({300, 300, r, r}, spp, 83, 29);
}

TEST(ResolutionPairs, FullWidthPage) {
    for (int32_t r : {200, 450, 600}) checkPair({300, 300, r, r}, 3, 2480, 9);
}

}  // namespace
