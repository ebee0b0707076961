// Binarisation through the library's entry points: bi-level pages from simplex, duplex and
// normal-chain calls, bands against whole pages, the whole-page method, the doubling
// method, and the settings the chain refuses to combine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "BinarizationSupport.h"
#include "EntryPoints.h"
#include "Pipeline/Binarization/CGrayToBinary.h"
#include "Pipeline/CSpecialFilter.h"
#include "PipelineFixtures.h"
#include "TestImages.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace pipetest;
using namespace bintest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

// The front's samples rise to the right and downwards while those of kBackPattern fall, so swapped
// duplex sides or shifted lines change the bits the tests compare.
const Sample kPattern = [](int x, int y, int) { return x * 9 + y * 17; };
const Sample kBackPattern = [](int x, int y, int) { return 250 - x * 4 - y * 6; };

// A width of 36 is no multiple of 8, so a 1-bit row ends in the middle of a byte (4.5 bytes) and
// the comparisons cover that case too.
constexpr int32_t kW = 36;
constexpr int32_t kH = 24;

// Sets the sensor offset for the length of a scope. The destructor puts back the library's
// default, not the value found on entry, so nested uses would not restore the outer offset. A
// failed ASSERT returns from the test early and still runs the destructor.
class OffsetFor {
public:
    explicit OffsetFor(int32_t offset) { setOffset(offset); }
    ~OffsetFor() { setOffset(CSpecialFilter::kDefaultSensorOffset); }
};

// Takes the threshold from the library itself, so tests using it check which brightness is applied
// and where, not the number. SingleStepEntryPoint pins the number: 143 for brightness 128.
int slice(uint32_t brightness) { return CGrayToBinary::sliceLevels(0, brightness, 0).first; }

// The simplex page whole, or in bands of `bandLines`.
int simplexPage(CImg& out, tagFILTERSIMPLEXINFO& rec, int32_t bandLines = 0) {
    if (bandLines == 0) {
        CImg raw = rawSimplexBand(kPattern, kW, 0, kH, 1);
        return FilterSimplex(out, raw, &rec);
    }
    // With bandLines 5 the 24 lines go in as 5, 5, 5, 5 and 4: one First, three Middle and one
    // Last call. A band size must be below kH, because first == 0 is tested before the last-band
    // case and a single band would be sent as First with no Last to finish the page.
    for (int32_t first = 0; first < kH; first += bandLines) {
        const int32_t n = std::min(bandLines, kH - first);
        CImg raw = rawSimplexBand(kPattern, kW, first, n, 1);
        int rc = first == 0 ? FilterSimplexFirst(out, raw, &rec)
                 : first + n < kH ? FilterSimplexMiddle(out, raw, &rec)
                                  : FilterSimplexLast(out, raw, &rec);
        if (rc != RTN_OK) return rc;
        // Output may appear with the last band and no earlier, whatever the method.
        if (first + n < kH) {
            EXPECT_TRUE(out.isNull());
        }
    }
    return RTN_OK;
}

// The record keeps a pointer to the caller's g2b, so g2b must outlive every call made with the
// record. The chain may also write through it, as the detected-resolution test shows.
tagFILTERSIMPLEXINFO bilevelRecord(tagGRAYTOBINARYINFO* g2b) {
    auto rec = simplexRecord(kW, kH);
    rec.OutImageInfo.lBps = 1;
    rec.NormalFilterInfo.pGrayToBinaryInfo = g2b;
    return rec;
}

// The page as the pipeline delivers it in grey, before any binarisation.
CImg plainSimplex() {
    auto rec = simplexRecord(kW, kH);
    CImg out;
    EXPECT_EQ(simplexPage(out, rec), RTN_OK);
    return out;
}

// The expected bits come from thresholding the grey page that the same pipeline delivers, so
// whatever else the chain does to the samples is in both sides and the slice alone is compared.
TEST(PipelineBinarization, SimplexFixedSliceFollowsTheBrightness) {
    CImg plain = plainSimplex();
    ASSERT_EQ(info(plain).lBps, 8);
    for (uint32_t brightness : {0u, 128u, 200u}) {
        SCOPED_TRACE(brightness);
        auto g2b = g2bRecord(0, brightness);
        auto rec = bilevelRecord(&g2b);
        CImg out;
        ASSERT_EQ(simplexPage(out, rec), RTN_OK);
        EXPECT_EQ(info(out).lBps, 1);
        EXPECT_EQ(info(out).lWidth, kW);
        EXPECT_EQ(info(out).lHeight, kH);
        EXPECT_EQ(bitRows(out), thresholded(plain, slice(brightness)));
    }
}

// Five-line bands split the page where a method that carries state, such as error diffusion, has
// to continue from the band before. Method 8 has to gather the bands instead, and both must end in
// the same bytes as one call.
TEST(PipelineBinarization, BandsEqualTheWholePage) {
    for (uint32_t method : {0u, 1u, 8u}) {
        SCOPED_TRACE(method);
        auto g2b = g2bRecord(method, 128, 50);
        auto rec = bilevelRecord(&g2b);
        CImg whole, banded;
        ASSERT_EQ(simplexPage(whole, rec), RTN_OK);
        ASSERT_EQ(simplexPage(banded, rec, 5), RTN_OK);
        EXPECT_EQ(info(whole).lBps, 1);
        EXPECT_EQ(info(banded).lHeight, kH);
        EXPECT_EQ(bytesOf(banded), bytesOf(whole));
    }
}

TEST(PipelineBinarization, ErrorDiffusionDiffersFromTheFixedSlice) {
    // A flat mid-grey page: the fixed slice (143) makes it all dark, diffusion about half.
    auto g2b = g2bRecord(1, 128);
    auto rec = bilevelRecord(&g2b);
    CImg raw = rawSimplexBand([](int, int, int) { return 128; }, kW, 0, kH, 1);
    CImg out;
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    ASSERT_EQ(info(out).lBps, 1);
    // Of 864 pixels, between 260 and 603 must be dark. The fixed slice would darken all 864, since
    // 128 lies below 143, so the upper bound is the one that tells the two methods apart.
    const int dark = darkCount(out);
    EXPECT_GT(dark, kW * kH * 3 / 10);
    EXPECT_LT(dark, kW * kH * 7 / 10);
}

TEST(PipelineBinarization, DuplexSidesTakeTheirOwnSettings) {
    // Must come before rawLines, which is worked out from the offset in force: the raw scan needs
    // getOffset(300) lines on top of the page's 24.
    OffsetFor offset(1270);
    const int32_t rawLines = kH + getOffset(300);
    auto run = [&](CImg& front, CImg& back, tagFILTERDUPLEXINFO& rec, bool banded) {
        if (!banded) {
            CImg raw = rawDuplexBand(kPattern, kBackPattern, kW, 0, rawLines, 300);
            return FilterDuplex(front, back, raw, &rec);
        }
        // Seven-line bands; the last one takes what is left, and front and back are filled by the
        // same sequence of calls.
        for (int32_t first = 0; first < rawLines; first += 7) {
            const int32_t n = std::min(7, rawLines - first);
            CImg raw = rawDuplexBand(kPattern, kBackPattern, kW, first, n, 300);
            int rc = first == 0 ? FilterDuplexFirst(front, back, raw, &rec)
                     : first + n < rawLines ? FilterDuplexMiddle(front, back, raw, &rec)
                                            : FilterDuplexLast(front, back, raw, &rec);
            if (rc != RTN_OK) return rc;
        }
        // A lambda without a stated return type needs the same type from each return, so the
        // constant is cast to the int that the other paths give.
        return static_cast<int>(RTN_OK);
    };
    // The grey references must be taken before the loop below, which switches this same record to
    // 1-bit output.
    auto rec = duplexRecord(kW, kH, 300);
    CImg plainFront, plainBack;
    ASSERT_EQ(run(plainFront, plainBack, rec, false), RTN_OK);
    ASSERT_EQ(info(plainBack).lBps, 8);

    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "banded" : "whole");
        // Brightness 128 in front and 30 behind give each side its own threshold to meet, so
        // settings used for the wrong side would show. Both records are locals of the loop body,
        // hence the pointers are set anew on each pass.
        auto frontG2b = g2bRecord(0, 128);
        auto backG2b = g2bRecord(0, 30);
        rec.OutImageInfo.lBps = 1;
        rec.FrontNormalFilterInfo.pGrayToBinaryInfo = &frontG2b;
        rec.BackNormalFilterInfo.pGrayToBinaryInfo = &backG2b;
        CImg front, back;
        ASSERT_EQ(run(front, back, rec, banded), RTN_OK);
        EXPECT_EQ(bitRows(front), thresholded(plainFront, slice(128)));
        EXPECT_EQ(bitRows(back), thresholded(plainBack, slice(30)));
    }
}

TEST(PipelineBinarization, NormalChainOnAFinishedPage) {
    // Kept out of the chain as the reference; the input is built again from the same pattern for
    // each pass.
    CImg grey = makePage(kPattern, kW, kH, 1, 300, 300);
    // The simplex record has one set of filter settings, so the result must be the same whichever
    // side the page is said to be.
    for (bool front : {true, false}) {
        SCOPED_TRACE(front);
        auto g2b = g2bRecord(0, 60);
        auto rec = bilevelRecord(&g2b);
        CImg in = makePage(kPattern, kW, kH, 1, 300, 300), out;
        ASSERT_EQ(NormalFilterSimplex(out, in, &rec, front), RTN_OK);
        EXPECT_EQ(bitRows(out), thresholded(grey, slice(60)));
    }
}

TEST(PipelineBinarization, WholePageMethodCollectsTheBandsFirst) {
    CSpecialFilter chain("/nonexistent/binarisation.log");
    for (uint32_t method : {0u, 8u}) {
        SCOPED_TRACE(method);
        auto g2b = g2bRecord(method, 100, 40);
        auto rec = bilevelRecord(&g2b);
        CImg page = makePage(kPattern, kW, kH, 1, 300, 300);
        // The chain object serves both methods, so setInfo has to bring in the new record before
        // the first band of each page.
        ASSERT_EQ(chain.setInfo(page, &rec), RTN_OK);
        const int32_t cuts[] = {0, 8, 16, kH};
        for (int k = 0; k < 3; ++k) {
            CImg b = band(page, cuts[k], cuts[k + 1] - cuts[k]);
            // The cast relies on the states for first, middle and last band being numbered 1, 2
            // and 3.
            const auto state = static_cast<tagIMAGESTATE>(k + 1);
            ASSERT_EQ(chain.execGrayToBinary(b, SIDE_FRONT, state), RTN_OK);
            if (method == 8 && state != IMAGESTATE_LAST) {
                EXPECT_TRUE(b.isNull());  // held back until the page is complete
            } else {
                ASSERT_FALSE(b.isNull());
                EXPECT_EQ(info(b).lBps, 1);
                // Method 8 returns all 24 lines with the last band, while method 0 returns 8 lines
                // for each band of 8.
                EXPECT_EQ(info(b).lHeight, method == 8 ? kH : cuts[k + 1] - cuts[k]);
            }
        }
    }
}

TEST(PipelineBinarization, SingleStepEntryPoint) {
    // Fixed slice on a whole page.
    CImg page = makePage(kPattern, kW, kH, 1, 300, 300);
    // GrayToBinary works in place, so a second grey copy is needed to compute the expected bits.
    // It later serves as a valid page for the null-record call.
    CImg grey = makePage(kPattern, kW, kH, 1, 300, 300);
    auto g2b = g2bRecord(0, 128);
    ASSERT_EQ(GrayToBinary(page, &g2b), RTN_OK);
    EXPECT_EQ(bitRows(page), thresholded(grey, 143));
    // A 1-bit page is refused and stays as it was.
    const auto before = bytesOf(page);
    EXPECT_EQ(GrayToBinary(page, &g2b), RTN_PAR);
    EXPECT_EQ(bytesOf(page), before);
    EXPECT_EQ(GrayToBinary(grey, nullptr), RTN_PAR);
    // The doubling method.
    CImg small = makePage(kPattern, 30, 40, 1, 200, 200);
    // Method 13 doubles both size and resolution, so the page keeps its physical size: 30 by 40 at
    // 200 becomes 60 by 80 at 400. A row of 60 bits needs 7.5 bytes and takes 8.
    auto doubling = g2bRecord(13, 128);
    ASSERT_EQ(GrayToBinary(small, &doubling), RTN_OK);
    EXPECT_EQ(info(small).lWidth, 60);
    EXPECT_EQ(info(small).lHeight, 80);
    EXPECT_EQ(info(small).lXResolution, 400);
    EXPECT_EQ(info(small).lYResolution, 400);
    EXPECT_EQ(info(small).lSync, 8);
    // The whole-page method.
    CImg adaptive = makePage(kPattern, 64, 64, 1, 300, 300);
    auto whole = g2bRecord(8, 128, 50);
    ASSERT_EQ(GrayToBinary(adaptive, &whole), RTN_OK);
    EXPECT_EQ(info(adaptive).lBps, 1);
    EXPECT_EQ(info(adaptive).lHeight, 64);
}

TEST(PipelineBinarization, DetectedResolutionSwitchesTheDefaultMethodToDoubling) {
    CSpecialFilter chain("/nonexistent/binarisation.log");
    auto g2b = g2bRecord(0, 128);
    auto rec = bilevelRecord(&g2b);
    // With this flag set, method 0 no longer means the fixed slice: the chain replaces it with 13,
    // and the 36-pixel page at 300 comes out 72 wide at 600.
    rec.NormalFilterInfo.bDetectResolution = 1;
    CImg page = makePage(kPattern, kW, kH, 1, 300, 300);
    ASSERT_EQ(chain.setInfo(page, &rec), RTN_OK);
    ASSERT_EQ(chain.execGrayToBinary(page, SIDE_FRONT, IMAGESTATE_WHOLE), RTN_OK);
    // The new method is written into the caller's own record, so a g2b used again for another page
    // would start from 13 instead of 0.
    EXPECT_EQ(g2b.Method, 13u);
    EXPECT_EQ(info(page).lWidth, 2 * kW);
    EXPECT_EQ(info(page).lXResolution, 600);
}

TEST(PipelineBinarization, CombinationsTheChainRefuses) {
    tagERASEBACKPAGEINFO erase;
    // Zeroing first leaves the fields not named here at 0; ulSize then has to carry the size of
    // the record.
    std::memset(&erase, 0, sizeof erase);
    erase.ulSize = sizeof erase;
    erase.ulCoefficient = 3;
    tagGRCINFO tone;
    std::memset(&tone, 0, sizeof tone);
    tone.ulSize = sizeof tone;
    tone.ucBrightness = 100;
    tone.ucContrast = 100;

    struct Case {
        const char* name;
        uint32_t method;
        bool erase, tone;
        int want;
    };
    // Each extra setting is tried once with method 8 and once with a streaming method, so the
    // refusals are shown to come from the pairing and not from the setting itself.
    const Case cases[] = {
        {"whole-page method with back-page erasure", 8, true, false, RTN_COMBINATION},
        {"whole-page method with a computed tone curve", 8, false, true, RTN_COMBINATION},
        {"streaming method with back-page erasure", 0, true, false, RTN_OK},
        {"streaming method with a computed tone curve", 1, false, true, RTN_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g2b = g2bRecord(c.method, 128);
        auto rec = bilevelRecord(&g2b);
        rec.NormalFilterInfo.pEraseBackPageInfo = c.erase ? &erase : nullptr;
        rec.NormalFilterInfo.pGRCInfo = c.tone ? &tone : nullptr;
        // Back-page erasure works on colour pages only, so its cases scan in colour.
        CImg out, raw = rawSimplexBand(kPattern, kW, 0, kH, c.erase ? 3 : 1);
        EXPECT_EQ(FilterSimplex(out, raw, &rec), c.want);
        // A refused call must leave the output null, so a caller cannot take a half-processed page
        // for a result.
        if (c.want != RTN_OK) {
            EXPECT_TRUE(out.isNull());
        } else {
            EXPECT_EQ(info(out).lBps, 1);
        }
    }
    // The back side's settings are checked as well.
    auto rec = duplexRecord(kW, kH, 300);
    rec.OutImageInfo.lBps = 1;
    // The front's settings are valid on their own and the refused pair sits on the back alone. The
    // whole call still fails, and neither side gets an image.
    auto frontG2b = g2bRecord(0, 128), backG2b = g2bRecord(8, 128);
    rec.FrontNormalFilterInfo.pGrayToBinaryInfo = &frontG2b;
    rec.BackNormalFilterInfo.pGrayToBinaryInfo = &backG2b;
    rec.BackNormalFilterInfo.pEraseBackPageInfo = &erase;
    CImg front, back, raw = rawDuplexBand(kPattern, kBackPattern, kW, 0, kH + getOffset(300), 300);
    EXPECT_EQ(FilterDuplex(front, back, raw, &rec), RTN_COMBINATION);
    EXPECT_TRUE(front.isNull());
    EXPECT_TRUE(back.isNull());
}

}  // namespace
