// The colour-or-grey decision: the records it hands the detector, and what each decision
// changes for the rest of the page's chain.
#include <gtest/gtest.h>

#include <cstring>

#include "AnalysisPages.h"
#include "EntryPoints.h"
#include "Pipeline/Analysis/CDetectColorOrGray.h"
#include "Pipeline/CSpecialFilter.h"
#include "Tone/GammaBuilderImp.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace analysistest;
using namespace pipetest;
using ipvextest::info;

namespace {

// Both sides must stay above 360, because the blocks in colourPage reach to 340 and the grey area
// in greyPage reaches to 360.
constexpr int32_t kW = 400;
constexpr int32_t kH = 400;

// Red and blue blocks among text.
Sample colourPage() {
    // The returned lambda keeps its own copy of the text sampler, since it is called after this
    // function has ended.
    const Sample text = textPage();
    return [text](int x, int y, int c) {
        // Plane 0 stands at 220 against about 40 in the other two, and the second block does the
        // same with plane 2 at 200 against about 50. That wide gap between planes is what makes
        // the blocks coloured.
        if (x >= 60 && x < 200 && y >= 60 && y < 180) return c == 0 ? 220 : 40 + noise(x, y, c, 3);
        if (x >= 220 && x < 340 && y >= 220 && y < 340) return c == 2 ? 200 : 50 + noise(x, y, c, 3);
        return text(x, y, c);
    };
}

// A neutral photograph: broad areas of middle grey tones.
Sample greyPage() {
    return [](int x, int y, int c) {
        // No term depends on the plane: noise is asked for plane 0 throughout and c * 0 adds
        // nothing, so the area stays neutral. The ramp runs from 90 + 80 / 12 = 96 at its top left
        // corner to 90 + 718 / 12 = 149 at its bottom right, before noise.
        if (x >= 40 && x < 360 && y >= 40 && y < 360) return 90 + (x + y) / 12 + noise(x, y, 0, 2) + c * 0;
        return 232 + noise(x, y, 0, 4);
    };
}

// Black text on white paper, no colour.
Sample blackAndWhitePage() { return textPage(15, 15, 15); }

// Mode limits the answers the detector may give: 0 allows all three, 1 colour or grey, 2 colour or
// black and white, and 3 none at all.
tagDETECTCOLORORGRAYINFO settings(int32_t mode) { return {36, 4, 4, mode, 0, 0, 0, 0, 2}; }

// Holds what the filter's working settings look like after the run. The four flags tell whether a
// later step is still switched on, not whether it did anything.
struct ChainRun {
    int rc;
    int32_t spp, bps;
    bool binarise, inverse, edge, tone;
};

// The model's normal chain on a finished page, on a pipeline of its own so that the working
// settings can be read afterwards. The steps after the decision are left out: some need the
// colour page made grey first, and what they are handed is what these tests look at.
class DecisionOnly : public CSpecialFilter {
public:
    // These overrides report success and leave page and settings alone, so what is read after the
    // run is what the decision left. The colour decision itself is not overridden and runs for
    // real.
    int execGRC(CImg&, tagSIDE, tagIMAGESTATE) override { return RTN_OK; }
    int execEmphasisEdge(CImg&, tagSIDE, tagIMAGESTATE) override { return RTN_OK; }
    int execGrayToBinary(CImg&, tagSIDE, tagIMAGESTATE) override { return RTN_OK; }
    int execInverse(CImg&, tagSIDE, tagIMAGESTATE) override { return RTN_OK; }
};

// Runs one three-plane page through the chain and reads the settings back. Without grc and edge
// the tone and edge flags come back false whatever the decision, so only tests that pass these
// records may draw conclusions from them.
ChainRun runChain(const Sample& f, tagDETECTCOLORORGRAYINFO& detect, tagGRAYTOBINARYINFO* g2b, int32_t res = 300,
             tagGRCINFO* grc = nullptr, tagEMPHASISEDGEINFO* edge = nullptr) {
    DecisionOnly filter;
    auto rec = simplexRecord(kW, kH, res, 3);
    // Black and white output is requested for each run. A result of 3 x 8 or 1 x 8 bits therefore
    // comes from the decision and not from the request.
    rec.OutImageInfo.lSpp = 1;
    rec.OutImageInfo.lBps = 1;
    rec.NormalFilterInfo.pDetectColorOrGrayInfo = &detect;
    rec.NormalFilterInfo.pGrayToBinaryInfo = g2b;
    // Inversion is always asked for, so a false inverse flag in the result means that the decision
    // switched it off.
    rec.NormalFilterInfo.bInverse = 1;
    rec.NormalFilterInfo.pGRCInfo = grc;
    rec.NormalFilterInfo.pEmphasisEdgeInfo = edge;
    CImg page = makePage(f, kW, kH, 3, res, res);
    ChainRun r{};
    r.rc = filter.NormalFilterSimplex(page, &rec, true);
    // The results are read from the filter's working copy, not from rec, because the caller's
    // record is left as it was.
    r.spp = filter.outInfo().lSpp;
    r.bps = filter.outInfo().lBps;
    const tagNORMALFILTERINFO& n = filter.normalInfo(SIDE_FRONT);
    r.binarise = n.pGrayToBinaryInfo != nullptr;
    r.inverse = n.bInverse != 0;
    r.edge = n.pEmphasisEdgeInfo != nullptr;
    r.tone = n.pGRCInfo != nullptr;
    return r;
}

TEST(ColorOrGray, EachPageKindTakesItsPath) {
    tagGRAYTOBINARYINFO g2b{16, 0, 128, 128};
    // The expected format follows the allowed answers as well as the page. The grey page ends at 1
    // x 8 in mode 0 but at 1 x 1 in mode 2, where grey is not allowed, and the black and white
    // page ends at 1 x 8 in mode 1.
    struct Case {
        const char* name;
        Sample f;
        int32_t mode;
        int32_t spp, bps;
        bool binarise;
    } cases[] = {
        {"colour page, any answer", colourPage(), 0, 3, 8, false},
        {"grey page, any answer", greyPage(), 0, 1, 8, false},
        {"black and white page, any answer", blackAndWhitePage(), 0, 1, 1, true},
        {"black and white page, colour or grey", blackAndWhitePage(), 1, 1, 8, false},
        {"grey page, colour or black and white", greyPage(), 2, 1, 1, true},
        {"colour page, colour or black and white", colourPage(), 2, 3, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two resolutions lie on either side of the 300 dpi limit at which makeColorRecord
        // changes its flags, so each page is judged with both settings.
        for (int32_t res : {200, 300}) {
            SCOPED_TRACE(res);
            auto detect = settings(c.mode);
            ChainRun r = runChain(c.f, detect, &g2b, res);
            ASSERT_EQ(r.rc, RTN_OK);
            EXPECT_EQ(r.spp, c.spp);
            EXPECT_EQ(r.bps, c.bps);
            EXPECT_EQ(r.binarise, c.binarise);
            EXPECT_EQ(r.inverse, c.binarise) << "inversion only stays for black and white";
        }
    }
}

// Four runs share the same tone and edge records and differ in one condition at a time: the tone
// contrast, the binarisation method, then the page. Both records are dropped only when the page is
// judged black and white, the method is 8 and the contrast is not 0.
TEST(ColorOrGray, BlackAndWhiteWithWholePageBinarisationDropsEdgeAndComputedTone) {
    tagEMPHASISEDGEINFO edge{8, 2};
    tagGRCINFO grc{};
    grc.ulSize = 1032;
    grc.ucBrightness = 140;
    grc.ucContrast = 128;
    auto detect = settings(0);

    tagGRAYTOBINARYINFO whole{16, 8, 128, 128};
    ChainRun r = runChain(blackAndWhitePage(), detect, &whole, 300, &grc, &edge);
    ASSERT_EQ(r.rc, RTN_OK);
    EXPECT_EQ(r.bps, 1);
    EXPECT_FALSE(r.edge);
    EXPECT_FALSE(r.tone);

    grc.ucContrast = 0;  // a table the user drew stays
    r = runChain(blackAndWhitePage(), detect, &whole, 300, &grc, &edge);
    ASSERT_EQ(r.rc, RTN_OK);
    EXPECT_FALSE(r.edge);
    EXPECT_TRUE(r.tone);

    // The contrast has to go back to 128 first. With 0 the tone record would survive anyway, and
    // the check below would say nothing about the binarisation method.
    grc.ucContrast = 128;
    tagGRAYTOBINARYINFO fixed{16, 0, 128, 128};
    r = runChain(blackAndWhitePage(), detect, &fixed, 300, &grc, &edge);
    ASSERT_EQ(r.rc, RTN_OK);
    EXPECT_TRUE(r.edge) << "other methods keep edge emphasis";
    EXPECT_TRUE(r.tone);

    r = runChain(colourPage(), detect, &whole, 300, &grc, &edge);
    ASSERT_EQ(r.rc, RTN_OK);
    EXPECT_TRUE(r.edge) << "a colour page keeps both";
    EXPECT_TRUE(r.tone);
}

TEST(ColorOrGray, FailuresOfTheDecision) {
    auto detect = settings(0);
    // The settings are required even for a page that would be judged colour and so never
    // binarised.
    EXPECT_EQ(runChain(colourPage(), detect, nullptr).rc, RTN_PAR) << "no binarisation settings";

    tagGRAYTOBINARYINFO g2b{16, 0, 128, 128};
    // Mode 3 turns into an empty request mask, so whatever the detector finds cannot match an
    // allowed answer.
    auto noAnswer = settings(3);
    ChainRun r = runChain(colourPage(), noAnswer, &g2b);
    EXPECT_EQ(r.rc, RTN_STATE) << "no allowed answer is an unexpected detector result";
    EXPECT_EQ(r.bps, 1) << "a failed decision changes nothing";
    EXPECT_TRUE(r.binarise);
}

TEST(ColorOrGray, DecisionOnlyAtThePageEnd) {
    // Bands reach the step empty until page assembly hands over the whole page.
    tagGRAYTOBINARYINFO g2b{16, 0, 128, 128};
    auto detect = settings(0);
    auto rec = simplexRecord(kW, kH, 300, 3);
    rec.OutImageInfo.lSpp = 1;
    rec.OutImageInfo.lBps = 1;
    rec.NormalFilterInfo.pDetectColorOrGrayInfo = &detect;
    rec.NormalFilterInfo.pGrayToBinaryInfo = &g2b;
    const Sample f = colourPage();
    CImg out;
    CImg a = rawSimplexBand(f, kW, 0, 150, 3, 300);
    // The first band holds rows 0 to 149 and the last one the other 250. The format can only be
    // settled once both have been joined, so the first call gives no output.
    ASSERT_EQ(FilterSimplexFirst(out, a, &rec), RTN_OK);
    EXPECT_TRUE(out.isNull());
    CImg b = rawSimplexBand(f, kW, 150, kH - 150, 3, 300);
    ASSERT_EQ(FilterSimplexLast(out, b, &rec), RTN_OK);
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(info(out).lSpp, 3) << "judged colour: not binarised";
    EXPECT_EQ(info(out).lBps, 8);
    EXPECT_EQ(g2b.Method, 0u) << "the caller's records are not changed";
    // The pointer must survive in the caller's record, because the same rec is used again below
    // for a page that does need binarisation.
    EXPECT_EQ(rec.NormalFilterInfo.pGrayToBinaryInfo, &g2b);

    // The same settings on a black-and-white page: binarised.
    const Sample bw = blackAndWhitePage();
    CImg c = rawSimplexBand(bw, kW, 0, kH, 3, 300);
    CImg bwOut;
    ASSERT_EQ(FilterSimplex(bwOut, c, &rec), RTN_OK);
    EXPECT_EQ(info(bwOut).lBps, 1);
}

TEST(ColorOrGrayStep, RecordChecks) {
    CDetectColorOrGray step;
    CImg page;
    auto detect = settings(0);
    EXPECT_EQ(step.setInfo(page, nullptr), RTN_PAR);
    // Each refusal below has a single cause: first the size is right and the settings are missing,
    // then the settings are there and the size is wrong.
    tagDETECTCOLORORGRAYSTEP rec{};
    rec.ulSize = DETECTCOLORORGRAYSTEP_SIZE;
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR) << "settings are required";
    rec.pInfo = &detect;
    rec.ulSize = 32;
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR);
    rec.ulSize = DETECTCOLORORGRAYSTEP_SIZE;
    rec.lGrayValue = 5;
    // An empty page is accepted here, as setInfo judges the record and leaves the page to the
    // later call.
    EXPECT_EQ(step.setInfo(page, &rec), RTN_OK);
    EXPECT_EQ(step.record().lGrayValue, 5);
    EXPECT_EQ(step.IPFirst(page), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPMiddle(page), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPLast(page), RTN_NOT_SUPPORTED);
    // Unlike setInfo, this call accepts a null record.
    EXPECT_EQ(step.setInfoLast(page, nullptr), RTN_OK);
}

TEST(ColorOrGrayStep, GreyBoundsAndWhitePoint) {
    // Indices below 0 act as 0, and from 7 upwards both bounds meet at 136. The range does not
    // shrink from the start: it is 85 wide at index 0, 102 at index 1 and 78 at index 2.
    const struct {
        int32_t index;
        uint8_t lower, upper;
    } cases[] = {{-3, 91, 176}, {0, 91, 176}, {1, 82, 184}, {2, 90, 168}, {3, 104, 168}, {4, 104, 160},
                 {5, 120, 160}, {6, 120, 144}, {7, 136, 136}, {8, 136, 136}, {100, 136, 136}};
    for (const auto& c : cases) {
        uint8_t lo = 0, hi = 0;
        CDetectColorOrGray::grayBounds(c.index, lo, hi);
        EXPECT_EQ(lo, c.lower) << c.index;
        EXPECT_EQ(hi, c.upper) << c.index;
    }
    EXPECT_EQ(CDetectColorOrGray::whitePoint(), 197);
    unsigned char curve[256];
    // The white point is the first level that this curve maps to 255: 196 still falls short and
    // 197 reaches it. A change to the curve has to be matched in whitePoint.
    GammaBuilderImp::buildGrayGamma(curve, 256, 128, 4);
    EXPECT_LT(curve[196], 255);
    EXPECT_EQ(curve[197], 255);

    // Each answer has its own bit: 0x800000 for colour, 0x80 for grey and 0x01 for black and
    // white. Mode 1 leaves out 0x01, mode 2 leaves out 0x80, and an unknown mode gives 0.
    EXPECT_EQ(CDetectColorOrGray::requestedModes(0), 0x800081u);
    EXPECT_EQ(CDetectColorOrGray::requestedModes(1), 0x800080u);
    EXPECT_EQ(CDetectColorOrGray::requestedModes(2), 0x800001u);
    EXPECT_EQ(CDetectColorOrGray::requestedModes(3), 0u);
    EXPECT_EQ(CDetectColorOrGray::requestedModes(-1), 0u);
}

TEST(ColorOrGrayStep, DetectorRecords) {
    tagDETECTCOLORORGRAYINFO detect{36, 4, 3, 0, 5000, 0, 0, 2, 6};
    ColorOrGrayThresholdBuilderImp builder(4, 0);
    tagDETECTCOLORORGRAYSTEP rec{DETECTCOLORORGRAYSTEP_SIZE, &detect, &builder, 136, 197, 90, 168, nullptr, 0, 0, 6};
    tagKDIIMAGEINFO page{};
    page.lWidth = 1700;
    page.lHeight = 2200;
    page.lXResolution = 200;
    page.lYResolution = 200;

    tagDETECT_COLOR_INFO colour;
    // The record is filled with 0x5A beforehand, so the zeros expected below prove that
    // makeColorRecord writes those fields itself.
    std::memset(&colour, 0x5A, sizeof colour);
    CDetectColorOrGray::makeColorRecord(page, rec, 5, colour);
    EXPECT_EQ(colour.dwSize, DETECT_COLOR_INFO_SIZE);
    EXPECT_EQ(colour.lCommand, 5);
    EXPECT_EQ(colour.lWidth, 1700);
    EXPECT_EQ(colour.lHeight, 2200);
    EXPECT_EQ(colour.lXResolution, 200);
    EXPECT_EQ(colour.lThresholdMode, 3);
    unsigned char table[256];
    ASSERT_TRUE(builder.BuildThreshold(table, 256));
    EXPECT_EQ(std::memcmp(colour.byTable, table, 256), 0);
    EXPECT_EQ(colour.lSensitivity, 4);
    EXPECT_EQ(colour.lIntensity, 3);
    EXPECT_EQ(colour.dwFlags, 0x10000005u) << "below 300 dpi in y";
    EXPECT_EQ(colour.lDocLength, 5000);
    EXPECT_EQ(colour.hDetector, nullptr);
    EXPECT_EQ(colour.lColorFlag, 0);
    EXPECT_EQ(colour.lDocTop, 0);
    EXPECT_EQ(colour.lHalfWindow, 0);

    page.lYResolution = 300;
    CDetectColorOrGray::makeColorRecord(page, rec, 5, colour);
    EXPECT_EQ(colour.dwFlags, 0u) << "300 dpi in y";
    // One dot per inch under the limit, with x well above it, shows both the exact boundary and
    // that x has no say.
    page.lYResolution = 299;
    page.lXResolution = 600;
    CDetectColorOrGray::makeColorRecord(page, rec, 5, colour);
    EXPECT_EQ(colour.dwFlags, 0x10000005u) << "only the y resolution counts";

    // A builder that yields no table and a missing builder must give the same result, threshold
    // mode 2 instead of 3.
    ColorOrGrayThresholdBuilderImp none(0, 0);
    rec.pBuilder = &none;
    CDetectColorOrGray::makeColorRecord(page, rec, 5, colour);
    EXPECT_EQ(colour.lThresholdMode, 2) << "sensitivity 0 builds no table";
    EXPECT_EQ(colour.byTable[200], 0);
    rec.pBuilder = nullptr;
    CDetectColorOrGray::makeColorRecord(page, rec, 5, colour);
    EXPECT_EQ(colour.lThresholdMode, 2);

    tagDETECT_GRAY_INFO grey;
    std::memset(&grey, 0x5A, sizeof grey);
    page.lXResolution = 300;
    CDetectColorOrGray::makeGrayRecord(page, rec, grey);
    EXPECT_EQ(grey.dwSize, 64u);
    EXPECT_EQ(grey.lWidth, 1700);
    EXPECT_EQ(grey.lYResolution, 299);
    EXPECT_EQ(grey.bySplitLevel, 136);
    EXPECT_EQ(grey.lBlockLevel, 6);
    EXPECT_EQ(grey.byWhiteLevel, 197);
    EXPECT_EQ(grey.byGrayLevelA, 90);
    EXPECT_EQ(grey.byGrayLevelB, 168);
    EXPECT_EQ(grey.lDocLength, 5000);
    EXPECT_EQ(grey.lDocTop, 0);
    // 2 x 300 / 25.4 is 23.6, and the fraction is cut off.
    EXPECT_EQ(grey.lLeftMargin, 23) << "2 mm at 300 dpi";
    EXPECT_EQ(grey.lRightMargin, 23);
    EXPECT_EQ(grey.lGrayFlag, 0);
    // The padding byte is cleared too, although the record was filled with 0x5A.
    EXPECT_EQ(grey.byPad2, 0);
}

TEST(ColorOrGrayStep, DecisionWordIsWrittenEvenOnFailure) {
    auto detect = settings(0);
    int32_t decision = -1;
    tagDETECTCOLORORGRAYSTEP rec{DETECTCOLORORGRAYSTEP_SIZE, &detect, nullptr, 136, 197, 91, 176, &decision, 0, 0, 2};
    CDetectColorOrGray step;
    // A grey page cannot take the colour test.
    CImg grey = makePage(greyPage(), 100, 100, 1, 300, 300);
    // The word already holds colour when the step fails, so a caller has to check the return code
    // before using it.
    EXPECT_EQ(step.IPInterface(grey, &rec), RTN_STATE);
    EXPECT_EQ(decision, PAGEKIND_COLOR);

    CImg bw = makePage(blackAndWhitePage(), kW, kH, 3, 300, 300);
    const auto before = ipvextest::bytesOf(bw);
    // Reset, so that the value checked next cannot be left over from the failed call.
    decision = -1;
    EXPECT_EQ(step.IPInterface(bw, &rec), RTN_OK);
    EXPECT_EQ(decision, PAGEKIND_BILEVEL);
    EXPECT_EQ(ipvextest::bytesOf(bw), before) << "the page is only looked at";
}

}  // namespace
