// The colour steps inside the generic chain and the model pipeline: switches, band by band
// against whole pages, both sides with their own settings, the single-step entry points, and
// a colour scan that leaves the pipeline as an 8-bit grey page.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "AnalysisPages.h"
#include "EntryPoints.h"
#include "Pipeline/CNormalFilter.h"
#include "Pipeline/Enhance/CColorToGray.h"
#include "Pipeline/Enhance/CDropOutColor.h"
#include "Pipeline/Enhance/CEmphasisColor.h"
#include "Pipeline/Enhance/CEraseBackPage.h"
#include "Pipeline/NormalFilterIntake.h"
#include "PipelineFixtures.h"
#include "TestImages.h"

using namespace Kdi::Ipvex;
using ipvextest::bytesOf;
using ipvextest::info;
using pipetest::makePage;
using pipetest::Sample;

namespace {

// The generic chain with the model steps passing pages through.
class Chain : public CNormalFilter {
public:
    Chain() : CNormalFilter(nullptr) {}
    const char* getName() const override { return "Chain"; }
    // The overrides from here down return 0 and leave the page as it is, so a changed byte in
    // these tests can only come from steps that CNormalFilter runs itself.
    int IP(CImg&) override { return 0; }
    int IPFirst(CImg&) override { return 0; }
    int IPMiddle(CImg&) override { return 0; }
    int IPLast(CImg&) override { return 0; }
    int execDetectColorOrGray(CImg&, tagSIDE, tagIMAGESTATE) override { return 0; }
    int execResolutionConvertNormal(CImg&, tagSIDE, tagIMAGESTATE) override { return 0; }
    int execResolutionConvertWithReduceMoire(CImg&, tagSIDE, tagIMAGESTATE) override { return 0; }
    int execSkewCorrection(CImg&, tagSIDE, tagIMAGESTATE) override { return 0; }
    int execAutoSize(CImg&, tagSIDE, tagIMAGESTATE) override { return 0; }
};

constexpr int32_t kW = 23;
constexpr int32_t kH = 17;

// Paper with show-through, a red stamp and dark text-like strokes.
const Sample kPage = [](int x, int y, int c) {
    if (y % 6 == 2 && x > 2 && x < 20) return 15 + c * 5;
    // The stamp is (220, 41, 42). With erasure at coefficient 4 and threshold 30 its lift is 220 *
    // 41 * 42 >> 12 = 92, then 92 * 512 >> 12 = 11. That is below 30, so the stamp survives
    // erasure.
    if (x >= 4 && x < 12 && y >= 8 && y < 14) return c == 0 ? 220 : 40 + c;
    // Paper lies between 200 and 249, and its channels differ, so picking the wrong channel shows
    // in the bytes. Even (200, 200, 200) would be lifted by 244 at coefficient 4, so erasure turns
    // the paper white.
    return 200 + (x * 3 + y * 2 + c * 7) % 50;
};

// Emphasis records are filled from this function too, so both record types have to stay assignable
// from one another. The fields not set here stay zero.
tagDROPOUTCOLORINFO colourRecord(int32_t selector) {
    tagDROPOUTCOLORINFO rec{};
    rec.ulSize = DROPOUTCOLORINFO_SIZE;
    rec.lColor = selector;
    return rec;
}

tagNORMALFILTERINTAKE1 intake(int32_t outSpp, int32_t outBps = 8) {
    tagNORMALFILTERINTAKE1 rec;
    // Zeroing leaves the settings pointers null, and a null pointer is how a colour step is
    // switched off. A test then sets only the pointers of the steps it wants.
    std::memset(&rec, 0, sizeof rec);
    rec.ulSize = NORMALFILTERINTAKE1_SIZE;
    rec.RawImageInfo = pipetest::descriptor(kW, kH, 300, 3);
    // The samples per pixel asked for here decide about the grey conversion: 1 for a colour page
    // adds the colour-to-grey step, 3 keeps the page in colour.
    rec.OutImageInfo = pipetest::descriptor(kW, kH, 300, outSpp);
    rec.OutImageInfo.lBps = outBps;
    rec.NormalFilterInfo.ulSize = NORMALFILTERINFO_SIZE_FULL;
    return rec;
}

// Lines first .. first + lines - 1 of a page, as a band of its own.
CImg band(CImg& page, int32_t first, int32_t lines) {
    auto& p = info(page);
    CImg b;
    // The band takes over the page's bytes per line, which lets the copy below move all lines in
    // one block, padding included. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(b.createImg(0, 0, p.lWidth, lines, p.lSync, p.lBps, p.lSpp, p.ulRGBOrder, p.lXResolution,
                            p.lYResolution));
    // After a failed createImg the function goes on, so the null check keeps the copy from writing
    // to an image without pixels. The offset is computed in 64 bits.
    if (!b.isNull()) std::memcpy(info(b).pImage, p.pImage + static_cast<int64_t>(first) * p.lSync,
                                 static_cast<size_t>(lines) * p.lSync);
    return b;
}

// The generic order of the colour steps, each step alone on the whole page.
CImg expectedPage(const tagNORMALFILTERINFO& n, int32_t outSpp) {
    // The order of the steps changes the result. Take (240, 240, 10) with coefficient 4 and
    // threshold 30: erasure leaves it alone and drop-out red then gives 240. With drop-out first
    // the pixel would be (240, 240, 240), which erasure lifts to 255.
    CImg page = makePage(kPage, kW, kH, 3, 300, 300);
    if (n.pEraseBackPageInfo) {
        EXPECT_EQ(CEraseBackPage().IPInterface(page, n.pEraseBackPageInfo), 0);
    }
    if (n.pDropOutColorInfo) {
        EXPECT_EQ(CDropOutColor().IPInterface(page, n.pDropOutColorInfo), 0);
    }
    if (n.pEmphasisColorInfo) {
        EXPECT_EQ(CEmphasisColor().IPInterface(page, n.pEmphasisColorInfo), 0);
    }
    if (outSpp == 1) {
        // The grey step takes no settings, so a null record is accepted here, while the other
        // three steps refuse one.
        EXPECT_EQ(CColorToGray().IPInterface(page, nullptr), 0);
    }
    return page;
}

struct Settings {
    const char* name;
    // Off has to be -1 and not 0, because 0 is a selector the steps accept, with success and an
    // unchanged page.
    int32_t drop, emphasis;  // selectors, -1 off
    bool erase;
    int32_t outSpp;
};

// The rows cover steps alone, two steps in sequence, and both output formats. In the last row no
// step runs, so the expected page is the source itself and the chain must hand it back byte for
// byte.
const Settings kSettings[] = {
    {"drop-out red to grey", 1, -1, false, 1},
    {"emphasis blue to grey", -1, 3, false, 1},
    {"back-page erasure, colour kept", -1, -1, true, 3},
    {"erasure then drop-out green, grey", 2, -1, true, 1},
    {"colour to grey alone", -1, -1, false, 1},
    {"drop-out green, colour kept", 2, -1, false, 3},
    {"nothing switched on", -1, -1, false, 3},
};

struct Records {
    tagDROPOUTCOLORINFO drop;
    tagEMPHASISCOLORINFO emphasis;
    // The values are size, coefficient and threshold. Coefficient 4 selects the factor 512, and a
    // pixel is lifted only if its lift reaches 30.
    tagERASEBACKPAGEINFO erase{12, 4, 30};
    // The intake receives pointers into this object, so the Records must stay alive and in place
    // until the last chain call and the last expectedPage call that use the intake. A step that is
    // off still gets its record filled, but its pointer stays null.
    void apply(const Settings& s, tagNORMALFILTERINFO& n) {
        drop = colourRecord(s.drop);
        emphasis = colourRecord(s.emphasis);
        n.pDropOutColorInfo = s.drop >= 0 ? &drop : nullptr;
        n.pEmphasisColorInfo = s.emphasis >= 0 ? &emphasis : nullptr;
        n.pEraseBackPageInfo = s.erase ? &erase : nullptr;
    }
};

TEST(ColourStepsChain, WholePageMatchesTheStepsInTheirOrder) {
    for (const auto& s : kSettings) {
        SCOPED_TRACE(s.name);
        // A new chain for each row keeps settings and page state of one row out of the next.
        Chain chain;
        Records r;
        auto rec = intake(s.outSpp);
        r.apply(s, rec.NormalFilterInfo);
        CImg page = makePage(kPage, kW, kH, 3, 300, 300);
        ASSERT_EQ(chain.setInfo(page, &rec), 0);
        ASSERT_EQ(chain.execNormalFilter(page, SIDE_FRONT, IMAGESTATE_WHOLE), 0);
        // The expected page is built from the same intake the chain was given, so both sides of
        // the comparison read identical records.
        CImg expected = expectedPage(rec.NormalFilterInfo, s.outSpp);
        EXPECT_EQ(info(page).lSpp, s.outSpp);
        EXPECT_EQ(info(page).lBps, 8);
        EXPECT_EQ(info(page).lWidth, kW);
        EXPECT_EQ(info(page).lHeight, kH);
        EXPECT_EQ(bytesOf(page), bytesOf(expected));
    }
}

TEST(ColourStepsChain, BandsGiveTheWholePageResult) {
    // Band splits: the last one may also arrive empty after the page's lines.
    const std::vector<std::vector<int32_t>> splits = {{4, 5, 8}, {1, 15, 1}, {6, 11, 0}};
    // Each split has to add up to kH = 17, as 4 + 5 + 8, 1 + 15 + 1 and 6 + 11 + 0 do. Otherwise
    // the bands would miss lines or read past the page.
    for (const auto& s : kSettings) {
        for (const auto& split : splits) {
            SCOPED_TRACE(std::string(s.name) + ", last band " + std::to_string(split.back()) + " lines");
            Chain chain;
            Records r;
            auto rec = intake(s.outSpp);
            r.apply(s, rec.NormalFilterInfo);
            CImg page = makePage(kPage, kW, kH, 3, 300, 300);
            CImg joined;
            int32_t first = 0;
            for (size_t i = 0; i < split.size(); ++i) {
                // A band of 0 lines is passed as a null image, not as an image of height 0.
                CImg b = split[i] > 0 ? band(page, first, split[i]) : CImg();
                first += split[i];
                // The first test wins, so a split needs at least two entries for a LAST band to be
                // sent. With {6, 11, 0} the MIDDLE band already completes the page, and LAST
                // arrives without lines.
                const tagIMAGESTATE state = i == 0 ? IMAGESTATE_FIRST
                                            : i + 1 == split.size() ? IMAGESTATE_LAST
                                                                    : IMAGESTATE_MIDDLE;
                // The settings are handed over again before each band, so the test also requires
                // that a repeated setInfo in mid-page does not disturb the chain.
                ASSERT_EQ(chain.setInfo(b, &rec), 0);
                ASSERT_EQ(chain.execNormalFilter(b, SIDE_FRONT, state), 0) << "band " << i;
                // The steps stream: every band comes back at once, with its own lines.
                ASSERT_EQ(b.isNull(), split[i] == 0) << "band " << i;
                if (!b.isNull()) {
                    EXPECT_EQ(info(b).lHeight, split[i]) << "band " << i;
                    EXPECT_EQ(info(b).lSpp, s.outSpp) << "band " << i;
                    // Bands are joined in the order they come back, the first one onto a still
                    // empty image. The height check further down then catches lost or doubled
                    // lines.
                    ASSERT_TRUE(joined.appendImg(b));
                }
            }
            CImg expected = expectedPage(rec.NormalFilterInfo, s.outSpp);
            ASSERT_FALSE(joined.isNull());
            EXPECT_EQ(info(joined).lHeight, kH);
            EXPECT_EQ(info(joined).lSpp, s.outSpp);
            // The colour steps compute a pixel from its own three samples alone, so the cuts
            // between bands must leave no trace in the joined page.
            EXPECT_EQ(bytesOf(joined), bytesOf(expected));
        }
    }
}

TEST(ColourStepsChain, EachSideUsesItsOwnSettings) {
    Chain chain;
    tagNORMALFILTERINTAKE2 rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ulSize = NORMALFILTERINTAKE2_SIZE;
    rec.RawImageInfo = pipetest::descriptor(kW, kH, 300, 3);
    // Both sides keep three samples per pixel, so no grey conversion takes part and the difference
    // comes from the two sets of settings.
    rec.OutImageInfo = pipetest::descriptor(kW, kH, 300, 3);
    rec.FrontNormalFilterInfo.ulSize = NORMALFILTERINFO_SIZE_FULL;
    rec.BackNormalFilterInfo.ulSize = NORMALFILTERINFO_SIZE_FULL;
    auto red = colourRecord(DROPCOLOR_RED);
    auto blue = colourRecord(DROPCOLOR_BLUE);
    tagERASEBACKPAGEINFO erase{12, 5, 30};
    rec.FrontNormalFilterInfo.pDropOutColorInfo = &red;
    rec.BackNormalFilterInfo.pEmphasisColorInfo = &blue;
    // The back side runs erasure before emphasis blue. Its stamp has a lift of 92 * 1024 >> 12 =
    // 23, below 30, and so reaches emphasis unchanged, where it becomes (220 + 41) / 2 = 130. On
    // the front, drop-out red turns the same stamp into 220.
    rec.BackNormalFilterInfo.pEraseBackPageInfo = &erase;

    CImg front = makePage(kPage, kW, kH, 3, 300, 300);
    CImg back = makePage(kPage, kW, kH, 3, 300, 300);
    // One setInfo call, made with the front page, has to supply the settings of both sides for the
    // two-page call that follows.
    ASSERT_EQ(chain.setInfo(front, &rec), 0);
    ASSERT_EQ(chain.execNormalFilter(front, back, IMAGESTATE_WHOLE), 0);
    // Dereferencing the pointer turns the returned page into an lvalue for bytesOf, and the
    // temporary lives until the end of the statement.
    EXPECT_EQ(bytesOf(front), bytesOf(*std::make_unique<CImg>(expectedPage(rec.FrontNormalFilterInfo, 3))));
    EXPECT_EQ(bytesOf(back), bytesOf(*std::make_unique<CImg>(expectedPage(rec.BackNormalFilterInfo, 3))));
    // The two settings must lead to different pages. If they did not, the comparisons above could
    // not tell when the sides had been swapped.
    EXPECT_NE(bytesOf(front), bytesOf(back));
}

TEST(ColourStepsChain, SwitchesAndRefusals) {
    struct Case {
        const char* name;
        // The setter spoils or switches on one thing and stores pointers into the Records it
        // receives, which is why both live in the same loop pass.
        std::function<void(tagNORMALFILTERINFO&, Records&)> set;
        int32_t pageSpp;
        uint32_t pageOrder;
        int32_t outSpp;
        // Wrong records and unsuitable page formats give 2, while a colour or sample order that is
        // recognised but not supported gives 1. In the two rows with 0 there is nothing to
        // convert.
        int rc;
    } cases[] = {
        {"drop-out record of another size",
         [](tagNORMALFILTERINFO& n, Records& r) { r.drop.ulSize = 24; n.pDropOutColorInfo = &r.drop; }, 3,
         Kdi::PIXEL_ORDER, 3, 2},
        {"drop-out of the unsupported colour",
         [](tagNORMALFILTERINFO& n, Records& r) { r.drop.lColor = 4; n.pDropOutColorInfo = &r.drop; }, 3,
         Kdi::PIXEL_ORDER, 3, 1},
        {"emphasis on a grey page", [](tagNORMALFILTERINFO& n, Records& r) { n.pEmphasisColorInfo = &r.emphasis; },
         1, Kdi::PIXEL_ORDER, 1, 2},
        {"erasure with coefficient 0",
         [](tagNORMALFILTERINFO& n, Records& r) { r.erase.ulCoefficient = 0; n.pEraseBackPageInfo = &r.erase; }, 3,
         Kdi::PIXEL_ORDER, 3, 2},
        {"colour page in line order to grey", [](tagNORMALFILTERINFO&, Records&) {}, 3, Kdi::LINE_ORDER, 1, 1},
        {"grey page, grey output: no conversion", [](tagNORMALFILTERINFO&, Records&) {}, 1, Kdi::PIXEL_ORDER, 1, 0},
        {"colour page, colour output: no conversion", [](tagNORMALFILTERINFO&, Records&) {}, 3, Kdi::PIXEL_ORDER, 3,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        Records r;
        // The records start out valid, so a refusal can be traced to the one change that the row's
        // setter or page format makes.
        r.drop = colourRecord(DROPCOLOR_RED);
        r.emphasis = colourRecord(DROPCOLOR_RED);
        // The intake describes the raw page as colour even in the rows with a grey page. Going by
        // that description would send a grey page to the grey step, which answers 2, so the
        // expected 0 requires the page's own format to decide.
        auto rec = intake(c.outSpp);
        c.set(rec.NormalFilterInfo, r);
        CImg page;
        ASSERT_TRUE(page.createImg(kW, kH, 8, c.pageSpp, c.pageOrder, 300, 300));
        // Because 13 is odd, the pattern runs through all 256 byte values before it repeats, so
        // shifted or overwritten bytes are noticed.
        for (uint32_t i = 0; i < page.getImageSize(); ++i) info(page).pImage[i] = uint8_t(i * 13 + 1);
        const auto before = bytesOf(page);
        // Unusable step records are not reported here: setInfo succeeds in all rows, and the
        // refusal comes from execNormalFilter.
        ASSERT_EQ(chain.setInfo(page, &rec), 0);
        EXPECT_EQ(chain.execNormalFilter(page, SIDE_FRONT, IMAGESTATE_WHOLE), c.rc);
        EXPECT_EQ(info(page).lSpp, c.pageSpp);
        // This holds for refusals as well as for successes without conversion: the page must come
        // back exactly as it went in.
        EXPECT_EQ(bytesOf(page), before);
    }
}

TEST(ColourStepsChain, SideWithoutLinesPasses) {
    Chain chain;
    Records r;
    auto rec = intake(1);
    r.drop = colourRecord(DROPCOLOR_RED);
    r.emphasis = colourRecord(DROPCOLOR_GREEN);
    rec.NormalFilterInfo.pDropOutColorInfo = &r.drop;
    rec.NormalFilterInfo.pEmphasisColorInfo = &r.emphasis;
    rec.NormalFilterInfo.pEraseBackPageInfo = &r.erase;
    // All three switchable steps and the grey conversion are requested, yet an image without lines
    // must pass as success, as a whole page and as the first or last band.
    for (tagIMAGESTATE state : {IMAGESTATE_WHOLE, IMAGESTATE_FIRST, IMAGESTATE_LAST}) {
        CImg empty;
        ASSERT_EQ(chain.setInfo(empty, &rec), 0);
        EXPECT_EQ(chain.execNormalFilter(empty, SIDE_FRONT, state), 0) << state;
        EXPECT_TRUE(empty.isNull());
    }
    // The next page runs normally.
    CImg page = makePage(kPage, kW, kH, 3, 300, 300);
    // There is no new setInfo, so the settings given with the empty images must still hold, and
    // the FIRST and LAST calls must have left no unfinished page.
    ASSERT_EQ(chain.execNormalFilter(page, SIDE_FRONT, IMAGESTATE_WHOLE), 0);
    // For a stamp pixel (220, 41, 42), erasure does nothing, drop-out red gives 220 in each
    // channel, emphasis green gives (220 + 220) / 2 = 220, and grey is 220 again.
    EXPECT_EQ(bytesOf(page), bytesOf(*std::make_unique<CImg>(expectedPage(rec.NormalFilterInfo, 1))));
}

// The chain's single steps and the library's entry points, which run them on the process-wide
// pipeline: the same result as the step alone, and the step's refusals.
TEST(ColourStepsChain, SingleStepEntryPoints) {
    using Run = std::function<int(CImg&)>;
    auto red = colourRecord(DROPCOLOR_RED);
    auto green = colourRecord(DROPCOLOR_GREEN);
    auto badSize = colourRecord(DROPCOLOR_RED);
    badSize.ulSize = 24;
    tagERASEBACKPAGEINFO erase{12, 6, 30};
    // The factor table has seven entries for coefficients 1 to 7, so 8 is the first value past its
    // end.
    tagERASEBACKPAGEINFO badErase{12, 8, 30};
    // One chain serves all the rows in turn, so a refused call must not affect a later one.
    Chain chain;
    struct Case {
        const char* name;
        // The first two calls must agree with the third. A null third call marks a refusal, for
        // which the untouched source is the expected page.
        Run chainCall, libraryCall, alone;
        int32_t pageSpp;
        int rc;
    } cases[] = {
        {"drop-out", [&](CImg& i) { return chain.DropOutColor(i, &red); },
         [&](CImg& i) { return ZQNimbo::DropOutColor(i, &red); },
         [&](CImg& i) { return CDropOutColor().IPInterface(i, &red); }, 3, 0},
        {"emphasis", [&](CImg& i) { return chain.EmphasisColor(i, &green); },
         [&](CImg& i) { return ZQNimbo::EmphasisColor(i, &green); },
         [&](CImg& i) { return CEmphasisColor().IPInterface(i, &green); }, 3, 0},
        {"erasure", [&](CImg& i) { return chain.EraseBackPage(i, &erase); },
         [&](CImg& i) { return ZQNimbo::EraseBackPage(i, &erase); },
         [&](CImg& i) { return CEraseBackPage().IPInterface(i, &erase); }, 3, 0},
        {"colour to grey", [&](CImg& i) { return chain.ColorToGray(i); },
         [&](CImg& i) { return ZQNimbo::ColorToGray(i); },
         [&](CImg& i) { return CColorToGray().IPInterface(i, nullptr); }, 3, 0},
        {"drop-out, record of another size", [&](CImg& i) { return chain.DropOutColor(i, &badSize); },
         [&](CImg& i) { return ZQNimbo::DropOutColor(i, &badSize); }, nullptr, 3, 2},
        {"drop-out, null record", [&](CImg& i) { return chain.DropOutColor(i, nullptr); },
         [&](CImg& i) { return ZQNimbo::DropOutColor(i, nullptr); }, nullptr, 3, 2},
        {"emphasis on a grey page", [&](CImg& i) { return chain.EmphasisColor(i, &green); },
         [&](CImg& i) { return ZQNimbo::EmphasisColor(i, &green); }, nullptr, 1, 2},
        {"erasure, coefficient 8", [&](CImg& i) { return chain.EraseBackPage(i, &badErase); },
         [&](CImg& i) { return ZQNimbo::EraseBackPage(i, &badErase); }, nullptr, 3, 2},
        {"colour to grey of a grey page", [&](CImg& i) { return chain.ColorToGray(i); },
         [&](CImg& i) { return ZQNimbo::ColorToGray(i); }, nullptr, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImg source = c.pageSpp == 3 ? makePage(kPage, kW, kH, 3, 300, 300)
                                     : makePage(kPage, kW, kH, 1, 300, 300);
        // The reference step works on this copy in place, and the source is copied again for each
        // run, so copies of an image must not share their pixels.
        CImg expected = source;
        if (c.alone) {
            ASSERT_EQ(c.alone(expected), 0);
        }
        for (const Run& run : {c.chainCall, c.libraryCall}) {
            CImg img = source;
            EXPECT_EQ(run(img), c.rc);
            // The comparison is with the expected page and not with the row's format, because a
            // successful grey conversion leaves one sample per pixel.
            EXPECT_EQ(info(img).lSpp, info(expected).lSpp);
            EXPECT_EQ(bytesOf(img), bytesOf(expected));
        }
    }
}

// ---- through the model pipeline ----

// A neutral photograph: broad areas of middle grey tones, scanned in colour.
Sample greyPhoto() {
    return [](int x, int y, int c) {
        // The channel has no influence on the value, so the three samples of a pixel are equal.
        // Without noise the tones run from 90 + 80 / 12 = 96 to 90 + 718 / 12 = 149.
        if (x >= 40 && x < 360 && y >= 40 && y < 360) return 90 + (x + y) / 12 + analysistest::noise(x, y, 0, 2) + c * 0;
        return 232 + analysistest::noise(x, y, 0, 4);
    };
}

constexpr int32_t kPW = 400;
constexpr int32_t kPH = 400;

// The record is passed by non-const reference to the pipeline calls, so callers build a new one
// for each page.
CImg pipelinePage(ZQNimbo::tagFILTERSIMPLEXINFO& rec, const Sample& f, bool banded) {
    CImg out;
    if (!banded) {
        CImg raw = pipetest::rawSimplexBand(f, kPW, 0, kPH, 3, 300);
        EXPECT_EQ(ZQNimbo::FilterSimplex(out, raw, &rec), 0);
        return out;
    }
    CImg a = pipetest::rawSimplexBand(f, kPW, 0, 130, 3, 300);
    EXPECT_EQ(ZQNimbo::FilterSimplexFirst(out, a, &rec), 0);
    // Unlike the plain chain, the pipeline need not return a band at once: nothing may come out
    // after the first one, and the page is expected after the last.
    EXPECT_TRUE(out.isNull());
    CImg b = pipetest::rawSimplexBand(f, kPW, 130, 140, 3, 300);
    EXPECT_EQ(ZQNimbo::FilterSimplexMiddle(out, b, &rec), 0);
    CImg c = pipetest::rawSimplexBand(f, kPW, 270, kPH - 270, 3, 300);
    EXPECT_EQ(ZQNimbo::FilterSimplexLast(out, c, &rec), 0);
    return out;
}

TEST(ColourStepsPipeline, ColourPageJudgedGreyLeavesAsEightBitGrey) {
    // The reference: the same scan kept in colour, made grey by the step alone.
    auto colourRec = pipetest::simplexRecord(kPW, kPH, 300, 3);
    // The reference is made from the whole page and also serves the banded run, so a match there
    // proves the banding as well.
    CImg reference = pipelinePage(colourRec, greyPhoto(), false);
    ASSERT_FALSE(reference.isNull());
    ASSERT_EQ(info(reference).lSpp, 3);
    ASSERT_EQ(CColorToGray().IPInterface(reference, nullptr), 0);

    tagDETECTCOLORORGRAYINFO detect{36, 4, 4, 0, 0, 0, 0, 0, 2};
    tagGRAYTOBINARYINFO g2b{16, 0, 128, 128};
    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "bands" : "whole page");
        auto rec = pipetest::simplexRecord(kPW, kPH, 300, 3);
        rec.OutImageInfo.lSpp = 1;
        // One bit per sample is requested and a binarisation record is set, yet the page is
        // expected with 8 bits: a page judged grey must keep its tones.
        rec.OutImageInfo.lBps = 1;
        rec.NormalFilterInfo.pDetectColorOrGrayInfo = &detect;
        rec.NormalFilterInfo.pGrayToBinaryInfo = &g2b;
        CImg out = pipelinePage(rec, greyPhoto(), banded);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(info(out).lSpp, 1);
        EXPECT_EQ(info(out).lBps, 8);
        EXPECT_EQ(info(out).lWidth, kPW);
        EXPECT_EQ(info(out).lHeight, kPH);
        EXPECT_EQ(bytesOf(out), bytesOf(reference));
    }
}

TEST(ColourStepsPipeline, RedStampOnAGreyScan) {
    // A red stamp on white paper, scanned in colour for a grey page.
    const Sample stamp = [](int x, int y, int c) {
        if (x >= 100 && x < 300 && y >= 100 && y < 300) return c == 0 ? 220 : 40;
        return 235;
    };
    struct Case {
        const char* name;
        tagDROPOUTCOLORINFO* drop;
        tagEMPHASISCOLORINFO* emphasis;
        uint8_t stampLevel;
    };
    auto red = colourRecord(DROPCOLOR_RED);
    // Plain grey is (299 * 220 + 587 * 40 + 114 * 40) / 1000 = 93 after truncation. Drop-out keeps
    // the red sample, 220, so the stamp nearly fades into the paper. Emphasis takes (40 + 40) / 2
    // = 40 and makes it dark. One record serves both steps.
    const Case cases[] = {
        {"plain grey", nullptr, nullptr, CColorToGray::grey(220, 40, 40)},
        {"red dropped out", &red, nullptr, 220},
        {"red emphasised", nullptr, &red, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = pipetest::simplexRecord(kPW, kPH, 300, 3);
        rec.OutImageInfo.lSpp = 1;
        rec.NormalFilterInfo.pDropOutColorInfo = c.drop;
        rec.NormalFilterInfo.pEmphasisColorInfo = c.emphasis;
        CImg out = pipelinePage(rec, stamp, true);
        ASSERT_FALSE(out.isNull());
        ASSERT_EQ(info(out).lSpp, 1);
        // The point is the middle of the stamp, far from its edges and inside the second band.
        EXPECT_EQ(pipetest::pixel(out, 200, 200), c.stampLevel);
        // Paper has 235 in all three channels, so keeping one channel, averaging two or weighting
        // all three gives 235 again.
        EXPECT_EQ(pipetest::pixel(out, 20, 20), 235) << "paper";
    }
}

}  // namespace
