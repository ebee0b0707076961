// The four colour steps on their own: worked pixel values, the records and images they refuse,
// and that a refused page is left as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Pipeline/Enhance/CColorToGray.h"
#include "Pipeline/Enhance/CDropOutColor.h"
#include "Pipeline/Enhance/CEmphasisColor.h"
#include "Pipeline/Enhance/CEraseBackPage.h"
#include "TestImages.h"

using namespace Kdi::Ipvex;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

struct Rgb {
    uint8_t r, g, b;
    // EXPECT_EQ on pixels needs this comparison; a defaulted one requires C++20.
    bool operator==(const Rgb&) const = default;
};

// The test framework uses this to print pixels when a check fails. The casts to int make the
// samples appear as numbers and not as characters.
std::ostream& operator<<(std::ostream& os, const Rgb& p) {
    return os << '(' << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ')';
}

// A colour page of the given pixels in one line, pixel order, with `pad` bytes of padding
// after every line so that steps must honour lSync. Two lines: the second repeats the first.
CImg colourLine(const std::vector<Rgb>& px, int32_t pad = 0, uint32_t order = Kdi::PIXEL_ORDER) {
    const int32_t w = static_cast<int32_t>(px.size());
    // In line order each image line takes three rows of w samples, one per channel, and each row
    // has its own padding. In pixel order the three samples of a pixel lie side by side in a
    // single row.
    const int32_t sync = order == Kdi::PIXEL_ORDER ? 3 * w + pad : w + pad;
    CImg img;
    // Position and resolution get different values for x and y, so a step that builds a new image
    // and swaps or loses them is found out.
    EXPECT_TRUE(img.createImg(5, 7, w, 2, sync, 8, 3, order, 300, 200));
    EXPECT_FALSE(img.isNull());
    auto& d = info(img);
    for (int y = 0; y < 2; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t s[3] = {px[x].r, px[x].g, px[x].b};
            for (int c = 0; c < 3; ++c) {
                if (order == Kdi::PIXEL_ORDER)
                    d.pImage[y * sync + 3 * x + c] = s[c];
                else
                    d.pImage[(3 * y + c) * sync + x] = s[c];
            }
        }
    // Padding carries a marker that no step may touch.
    if (pad > 0)
        for (int y = 0; y < 2 * (order == Kdi::PIXEL_ORDER ? 1 : 3); ++y)
            for (int32_t i = sync - pad; i < sync; ++i) d.pImage[y * sync + i] = 0xA5;
    return img;
}

// This uses the same addressing as colourLine, but takes order and bytes per line from the image,
// so it still fits after a step has changed them.
Rgb at(CImg& img, int32_t x, int32_t y = 0) {
    auto& d = info(img);
    if (d.ulRGBOrder == Kdi::PIXEL_ORDER) {
        const uint8_t* p = d.pImage + y * d.lSync + 3 * x;
        return {p[0], p[1], p[2]};
    }
    const uint8_t* r = d.pImage + 3 * y * d.lSync + x;
    // Green and blue stand one and two rows below red, hence the steps of lSync.
    return {r[0], r[d.lSync], r[2 * d.lSync]};
}

// The pad given here must be the one the page was built with. A larger one would count samples as
// padding, and a smaller one would leave marker bytes unchecked.
bool paddingIntact(CImg& img, int32_t pad) {
    auto& d = info(img);
    // A page in line order has three padded rows for each of its lines.
    const int rows = d.ulRGBOrder == Kdi::PIXEL_ORDER ? d.lHeight : 3 * d.lHeight;
    for (int y = 0; y < rows; ++y)
        for (int32_t i = d.lSync - pad; i < d.lSync; ++i)
            if (d.pImage[y * d.lSync + i] != 0xA5) return false;
    return true;
}

tagDROPOUTCOLORINFO colourRecord(int32_t selector) {
    tagDROPOUTCOLORINFO rec{};
    rec.ulSize = DROPOUTCOLORINFO_SIZE;
    rec.lColor = selector;
    return rec;
}

// The first two pixels have three different samples each, so a mix-up of channels shows. The third
// brings in the extremes 0 and 255.
const std::vector<Rgb> kSample = {{200, 50, 30}, {10, 240, 128}, {0, 0, 255}};

// Selector 0 succeeds without doing anything, while 4, 5 and -1 are refused with 1. In both
// situations the pixels must stay as they were, so only the return code tells them apart.
TEST(DropOutColor, EachSelectorKeepsItsChannel) {
    struct Case {
        const char* name;
        int32_t selector;
        int rc;
        std::vector<Rgb> expected;
    } cases[] = {
        {"red", 1, 0, {{200, 200, 200}, {10, 10, 10}, {0, 0, 0}}},
        {"green", 2, 0, {{50, 50, 50}, {240, 240, 240}, {0, 0, 0}}},
        {"blue", 3, 0, {{30, 30, 30}, {128, 128, 128}, {255, 255, 255}}},
        {"none", 0, 0, kSample},
        {"other colour, not carried", 4, 1, kSample},
        {"selector beyond the list", 5, 1, kSample},
        {"negative selector", -1, 1, kSample},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImg img = colourLine(kSample, 4);
        CDropOutColor step;
        auto rec = colourRecord(c.selector);
        ASSERT_EQ(step.IPInterface(img, &rec), c.rc);
        // Both lines are compared. The second is found only by stepping lSync bytes, so a step
        // that assumed 3 * width would go wrong there.
        for (int y = 0; y < 2; ++y)
            for (size_t x = 0; x < kSample.size(); ++x) EXPECT_EQ(at(img, int32_t(x), y), c.expected[x]);
        EXPECT_TRUE(paddingIntact(img, 4));
    }
}

// The sum has to be formed in more than 8 bits: red emphasis of (10, 240, 128) adds 240 + 128 =
// 368 before halving to 184. Green emphasis of (200, 50, 30) gives (200 + 30) / 2 = 115.
TEST(EmphasisColor, EachSelectorTakesTheMeanOfTheOtherTwo) {
    struct Case {
        const char* name;
        int32_t selector;
        int rc;
        std::vector<Rgb> expected;
    } cases[] = {
        // (50 + 30) / 2, (240 + 128) / 2, (0 + 255) / 2 truncated
        {"red", 1, 0, {{40, 40, 40}, {184, 184, 184}, {127, 127, 127}}},
        {"green", 2, 0, {{115, 115, 115}, {69, 69, 69}, {127, 127, 127}}},
        {"blue", 3, 0, {{125, 125, 125}, {125, 125, 125}, {0, 0, 0}}},
        {"none", 0, 0, kSample},
        {"other colour, not carried", 4, 1, kSample},
        {"selector beyond the list", 9, 1, kSample},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImg img = colourLine(kSample, 2);
        CEmphasisColor step;
        auto rec = colourRecord(c.selector);
        ASSERT_EQ(step.IPInterface(img, &rec), c.rc);
        for (int y = 0; y < 2; ++y)
            for (size_t x = 0; x < kSample.size(); ++x) EXPECT_EQ(at(img, int32_t(x), y), c.expected[x]);
        EXPECT_TRUE(paddingIntact(img, 2));
    }
}

TEST(ColourSelectorSteps, RefusedRecordsAndImages) {
    struct Case {
        const char* name;
        bool nullRecord;
        uint32_t size;
        int32_t bps, spp;
        uint32_t order;
        // Each step has its own expected code, although the two agree in all rows: 2 for a bad
        // record or format, 1 for colour in line order.
        int dropRc, emphasisRc;
    } cases[] = {
        {"null record", true, DROPOUTCOLORINFO_SIZE, 8, 3, Kdi::PIXEL_ORDER, 2, 2},
        {"the 32-bit size word", false, 24, 8, 3, Kdi::PIXEL_ORDER, 2, 2},
        {"size word one too many", false, DROPOUTCOLORINFO_SIZE + 1, 8, 3, Kdi::PIXEL_ORDER, 2, 2},
        {"grey page", false, DROPOUTCOLORINFO_SIZE, 8, 1, Kdi::PIXEL_ORDER, 2, 2},
        {"16-bit colour page", false, DROPOUTCOLORINFO_SIZE, 16, 3, Kdi::PIXEL_ORDER, 2, 2},
        {"colour page in line order", false, DROPOUTCOLORINFO_SIZE, 8, 3, Kdi::LINE_ORDER, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImg img;
        ASSERT_TRUE(img.createImg(6, 3, c.bps, c.spp, c.order));
        for (uint32_t i = 0; i < img.getImageSize(); ++i) info(img).pImage[i] = uint8_t(i * 37 + 11);
        const auto before = bytesOf(img);
        // Selector 1 is valid, so a refusal comes from the row's record size, null record or page
        // format and not from the colour.
        auto rec = colourRecord(1);
        rec.ulSize = c.size;
        void* r = c.nullRecord ? nullptr : &rec;
        CDropOutColor drop;
        EXPECT_EQ(drop.IPInterface(img, r), c.dropRc);
        EXPECT_EQ(bytesOf(img), before);
        // The second step gets the same image, which is sound only because the check before it has
        // shown that the first refusal changed nothing.
        CEmphasisColor emphasis;
        EXPECT_EQ(emphasis.IPInterface(img, r), c.emphasisRc);
        EXPECT_EQ(bytesOf(img), before);
    }
}

TEST(ColourSelectorSteps, RecordIsCopiedWhole) {
    int colour = 0;
    // The optional fields get values that are easy to recognise, and the local variable merely
    // lends its address, so the checks below can see each of them arrive in the step.
    tagDROPOUTCOLORINFO rec{DROPOUTCOLORINFO_SIZE, 2, &colour, &colour, 3, 9};
    CImg img = colourLine(kSample);
    CDropOutColor drop;
    // Setting up and running are separate calls here, so that the caller's record can be changed
    // between them.
    ASSERT_EQ(drop.setInfo(img, &rec), 0);
    rec.lColor = 1;  // later changes to the caller's record do not reach the step
    EXPECT_EQ(drop.info().lColor, 2);
    EXPECT_EQ(drop.info().lpColor, &colour);
    EXPECT_EQ(drop.info().nColorCount, 3);
    EXPECT_EQ(drop.info().nRange, 9);
    ASSERT_EQ(drop.IP(img), 0);
    // The first pixel is (200, 50, 30). Selector 2 gives 50, whereas 200 would mean that the later
    // change to selector 1 had reached the step.
    EXPECT_EQ(at(img, 0), (Rgb{50, 50, 50}));
}

TEST(EraseBackPage, WorkedValues) {
    // The lift is the product of the three samples shifted right by 12, times k, shifted right by
    // 12 again: 240 * 240 * 240 >> 12 = 3375, and 3375 * 512 >> 12 = 421. It may exceed 255, so
    // the sum with a sample must be capped.
    EXPECT_EQ(CEraseBackPage::lift(240, 240, 240, 512), 421u);
    EXPECT_EQ(CEraseBackPage::lift(120, 120, 120, 512), 52u);
    // The factors double from entry to entry. The record counts its coefficient from 1, so
    // coefficient 4 means the entry at index 3, which is 512.
    const uint32_t expectedK[] = {64, 128, 256, 512, 1024, 2048, 4096};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(COEFFICIENT[i], expectedK[i]);

    struct Case {
        const char* name;
        uint32_t coefficient, threshold;
        Rgb in, out;
    } cases[] = {
        {"light paper turns white", 4, 30, {240, 240, 240}, {255, 255, 255}},
        {"middle grey is lifted by 52", 4, 30, {120, 120, 120}, {172, 172, 172}},
        // (240 * 240 * 10) >> 12 = 140; (140 * 512) >> 12 = 17, below 30
        {"dark in one channel stays", 4, 30, {240, 240, 10}, {240, 240, 10}},
        {"lift equal to the threshold passes", 4, 52, {120, 120, 120}, {172, 172, 172}},
        {"lift one below the threshold stays", 4, 53, {120, 120, 120}, {120, 120, 120}},
        // The threshold is unsigned: nothing reaches the largest value.
        {"largest threshold", 7, 0xFFFFFFFFu, {255, 255, 255}, {255, 255, 255}},
        // (255 * 250 * 200) >> 12 = 3112, kept by k = 4096: every sample saturates.
        {"strongest coefficient", 7, 0, {255, 250, 200}, {255, 255, 255}},
        // (200 * 100 * 50 >> 12) = 244; * 64 >> 12 = 3
        {"weakest coefficient", 1, 0, {200, 100, 50}, {203, 103, 53}},
    };
    // Erasure accepts both sample orders, unlike the other three steps, which answer line order
    // with 1. The results must be the same in both.
    for (uint32_t order : {Kdi::PIXEL_ORDER, Kdi::LINE_ORDER}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (order == Kdi::PIXEL_ORDER ? " pixel order" : " line order"));
            // The black pixel between the two test pixels has a lift of 0. It stays black whether
            // the threshold stops it or, at threshold 0, lets it pass and adds nothing. It would
            // also reveal a lift carried over from its neighbour.
            CImg img = colourLine({c.in, {0, 0, 0}, c.in}, 3, order);
            CEraseBackPage step;
            tagERASEBACKPAGEINFO rec{12, c.coefficient, c.threshold};
            ASSERT_EQ(step.IPInterface(img, &rec), 0);
            for (int y = 0; y < 2; ++y) {
                EXPECT_EQ(at(img, 0, y), c.out);
                EXPECT_EQ(at(img, 1, y), (Rgb{0, 0, 0}));
                EXPECT_EQ(at(img, 2, y), c.out);
            }
            EXPECT_TRUE(paddingIntact(img, 3));
        }
    }
}

TEST(EraseBackPage, RefusedRecordsAndImages) {
    struct Case {
        const char* name;
        bool nullRecord;
        uint32_t size, coefficient;
        int32_t bps, spp;
        uint32_t order;
        int rc;
    } cases[] = {
        {"null record", true, 12, 4, 8, 3, Kdi::PIXEL_ORDER, 2},
        {"size 16", false, 16, 4, 8, 3, Kdi::PIXEL_ORDER, 2},
        {"coefficient 0", false, 12, 0, 8, 3, Kdi::PIXEL_ORDER, 2},
        {"coefficient 8", false, 12, 8, 8, 3, Kdi::PIXEL_ORDER, 2},
        {"grey page", false, 12, 4, 8, 1, Kdi::PIXEL_ORDER, 2},
        {"16-bit page", false, 12, 4, 16, 3, Kdi::PIXEL_ORDER, 2},
        {"coefficient 1 on colour", false, 12, 1, 8, 3, Kdi::PIXEL_ORDER, 0},
        {"coefficient 7 on colour", false, 12, 7, 8, 3, Kdi::LINE_ORDER, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImg img;
        ASSERT_TRUE(img.createImg(6, 3, c.bps, c.spp, c.order));
        // At 250 in all samples even the weakest coefficient changes the page: 250 * 250 * 250 >>
        // 12 = 3814, and 3814 * 64 >> 12 = 59, which brings the samples to 255.
        for (uint32_t i = 0; i < img.getImageSize(); ++i) info(img).pImage[i] = 250;
        const auto before = bytesOf(img);
        // With threshold 0 no lift is held back, so the accepted rows must show a change.
        tagERASEBACKPAGEINFO rec{c.size, c.coefficient, 0};
        CEraseBackPage step;
        EXPECT_EQ(step.IPInterface(img, c.nullRecord ? nullptr : &rec), c.rc);
        if (c.rc != 0)
            EXPECT_EQ(bytesOf(img), before);
        else
            EXPECT_NE(bytesOf(img), before) << "light page lifted";
    }

    // A page in an order the step does not know.
    CImg img = colourLine({{240, 240, 240}});
    // Only the order mark in the descriptor is altered; the pixels still lie in pixel order. The
    // step has to refuse on the mark alone.
    info(img).ulRGBOrder = Kdi::JPEG_ORDER;
    const auto before = bytesOf(img);
    tagERASEBACKPAGEINFO rec{12, 4, 30};
    CEraseBackPage step;
    EXPECT_EQ(step.IPInterface(img, &rec), 2);
    EXPECT_EQ(bytesOf(img), before);
}

TEST(ColorToGray, WeightsAndTheNewImage) {
    const std::vector<Rgb> px = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {10, 20, 30}};
    // 299 * 255 / 1000 = 76.2; 587 * 255 / 1000 = 149.7; 114 * 255 / 1000 = 29.1;
    // (2990 + 11740 + 3420) / 1000 = 18.15
    const uint8_t expected[] = {255, 76, 149, 29, 0, 18};
    // The source has 3 * 6 + 5 = 23 bytes per line and the grey page must have 6, so the padding
    // may not be carried over.
    CImg img = colourLine(px, 5);
    CColorToGray step;
    ASSERT_EQ(step.IPInterface(img, nullptr), 0);
    // The descriptor is read after the step, so the checks apply to the new grey image and not to
    // the colour page it replaces.
    auto& d = info(img);
    EXPECT_EQ(d.lSpp, 1);
    EXPECT_EQ(d.lBps, 8);
    EXPECT_EQ(d.ulRGBOrder, Kdi::PIXEL_ORDER);
    EXPECT_EQ(d.lWidth, 6);
    EXPECT_EQ(d.lHeight, 2);
    EXPECT_EQ(d.lSync, 6) << "bytes per line = width";
    EXPECT_EQ(d.lXpos, 5);
    EXPECT_EQ(d.lYpos, 7);
    EXPECT_EQ(d.lXResolution, 300);
    EXPECT_EQ(d.lYResolution, 200);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(d.pImage[y * d.lSync + x], expected[x]) << x << "," << y;
}

TEST(ColorToGray, RefusedImages) {
    struct Case {
        const char* name;
        int32_t bps, spp;
        uint32_t order;
        int rc;
    } cases[] = {
        {"grey page", 8, 1, Kdi::PIXEL_ORDER, 2},
        {"bi-level page", 1, 1, Kdi::PIXEL_ORDER, 2},
        {"16-bit colour", 16, 3, Kdi::PIXEL_ORDER, 2},
        {"colour in line order", 8, 3, Kdi::LINE_ORDER, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImg img;
        ASSERT_TRUE(img.createImg(6, 3, c.bps, c.spp, c.order));
        const auto before = bytesOf(img);
        // This is a copy and not a reference, so it keeps the old pixel pointer for the comparison
        // after the refused call.
        const Kdi::tagIMAGEINFO d = info(img);
        CColorToGray step;
        EXPECT_EQ(step.IPInterface(img, nullptr), c.rc);
        EXPECT_EQ(bytesOf(img), before);
        EXPECT_EQ(info(img).pImage, d.pImage) << "the page is not replaced";
        EXPECT_EQ(info(img).lSpp, c.spp);
    }
    // The record is ignored.
    CImg img = colourLine(kSample);
    int junk = 7;
    CColorToGray step;
    // The pointer leads to a plain int of value 7, which would fail as a size word if the step
    // looked at it. The step is only set up here, not run.
    EXPECT_EQ(step.setInfo(img, &junk), 0);
}

TEST(ColourSteps, EmptyImageIsLeftEmpty) {
    CImg empty;
    auto colour = colourRecord(1);
    tagERASEBACKPAGEINFO erase{12, 4, 30};
    EXPECT_EQ(CDropOutColor().IPInterface(empty, &colour), 0);
    EXPECT_EQ(CEraseBackPage().IPInterface(empty, &erase), 0);
    // The grey and emphasis steps are called directly here, without a setInfo before them, so an
    // empty image must pass even when no record has been given.
    EXPECT_EQ(CColorToGray().ColorToGray(empty), 0);
    CEmphasisColor emphasis;
    EXPECT_EQ(emphasis.EmphasisColor(empty), 0);
    EXPECT_TRUE(empty.isNull());
}

}  // namespace
