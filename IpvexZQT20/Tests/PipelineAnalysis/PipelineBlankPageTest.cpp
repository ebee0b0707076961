// Blank-page judgement through the library's entry points, as the data source runs it: the
// verdict lands in the side's blank-page record after the page's last band.
#include <gtest/gtest.h>

#include "AnalysisPages.h"
#include "EntryPoints.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace analysistest;
using namespace pipetest;
using ipvextest::info;

namespace {

// Sends synthetic pages through FilterSimplex, its band variants and FilterDuplex, then reads the
// verdict byte from the tagBLANKPAGEINFO that the filter record points to. A Page entry supplies
// the sample function and the expected verdict, wholePage and inBands turn it into raw input, and
// the tests vary the record around it. The blank-page record belongs to the test and is reached by
// pointer, so it has to outlive the filter calls. Where the verdict byte is preset to the opposite
// of the expected value, a call that never writes it fails the test.
constexpr int32_t kW = 320;
constexpr int32_t kH = 260;

// `spp` is 1 for grey and 3 for colour, and `blank` is the verdict expected at sensitivity 10, the
// value the simplex tests put in the record.
struct Page {
    const char* name;
    Sample f;
    int32_t spp;
    bool blank;
};

const Page kPages[] = {
    {"white grey page", whitePaper(), 1, true},
    {"text grey page", textPage(), 1, false},
    {"white colour page", whitePaper(), 3, true},
    {"text colour page", textPage(30, 90, 160), 3, false},
};

// The resolution comes from the record, so the raw page and its description cannot disagree when a
// test loops over resolutions.
int wholePage(const Page& p, tagFILTERSIMPLEXINFO& rec, CImg& out) {
    CImg raw = rawSimplexBand(p.f, kW, 0, kH, p.spp, rec.RawImageInfo.lXResolution);
    return FilterSimplex(out, raw, &rec);
}

// Cuts the 260 lines into bands of 100, 100 and 60. A return of -1 means the verdict byte was
// non-zero before the last band had been fed.
int inBands(const Page& p, tagFILTERSIMPLEXINFO& rec, CImg& out, const tagBLANKPAGEINFO& blank) {
    const int32_t res = rec.RawImageInfo.lXResolution;
    CImg a = rawSimplexBand(p.f, kW, 0, 100, p.spp, res);
    if (int rc = FilterSimplexFirst(out, a, &rec)) return rc;
    if (blank.bBlankPage != 0) return -1;
    CImg b = rawSimplexBand(p.f, kW, 100, 100, p.spp, res);
    if (int rc = FilterSimplexMiddle(out, b, &rec)) return rc;
    if (blank.bBlankPage != 0) return -1;
    CImg c = rawSimplexBand(p.f, kW, 200, kH - 200, p.spp, res);
    return FilterSimplexLast(out, c, &rec);
}

TEST(PipelineBlankPage, SimplexVerdictWholeAndBanded) {
    for (const Page& p : kPages) {
        for (int32_t res : {200, 300}) {
            SCOPED_TRACE(testing::Message() << p.name << " at " << res);
            tagBLANKPAGEINFO blank{sizeof(tagBLANKPAGEINFO), 10, p.blank ? uint8_t{0} : uint8_t{1}, {0, 0, 0}};
            auto rec = simplexRecord(kW, kH, res, p.spp);
            rec.NormalFilterInfo.pBlankPageInfo = &blank;
            CImg out;
            ASSERT_EQ(wholePage(p, rec, out), RTN_OK);
            EXPECT_EQ(blank.bBlankPage, p.blank ? 1 : 0);
            EXPECT_EQ(info(out).lHeight, kH) << "the page itself goes on";
            EXPECT_EQ(info(out).lSpp, p.spp);

            // Starting from 1 forces the first band to clear the byte, because inBands gives up if
            // it is still set after FilterSimplexFirst.
            blank.bBlankPage = 1;
            CImg banded;
            ASSERT_EQ(inBands(p, rec, banded, blank), RTN_OK) << "verdict stays clear until the last band";
            EXPECT_EQ(blank.bBlankPage, p.blank ? 1 : 0);
        }
    }
}

TEST(PipelineBlankPage, BilevelOutputIsJudgedAfterBinarisation) {
    tagGRAYTOBINARYINFO g2b{16, 0, 128, 128};
    for (const Page& p : {kPages[0], kPages[1]}) {
        SCOPED_TRACE(p.name);
        tagBLANKPAGEINFO blank{sizeof(tagBLANKPAGEINFO), 10, 0, {0, 0, 0}};
        auto rec = simplexRecord(kW, kH, 300, 1);
        rec.OutImageInfo.lBps = 1;
        rec.NormalFilterInfo.pGrayToBinaryInfo = &g2b;
        rec.NormalFilterInfo.pBlankPageInfo = &blank;
        CImg out;
        ASSERT_EQ(wholePage(p, rec, out), RTN_OK);
        ASSERT_EQ(info(out).lBps, 1);
        EXPECT_EQ(blank.bBlankPage, p.blank ? 1 : 0);
        // The judgement is the bi-level row's on the binarised page.
        EXPECT_EQ(blank.bBlankPage, layerEdgeCount(out) <= 1484 ? 1 : 0);
    }
}

// The presets are crossed: front starts at 1 and must fall to 0, back starts at 0 and must rise to
// 1. Swapped sides fail as surely as an unwritten verdict.
TEST(PipelineBlankPage, DuplexSidesAreJudgedApart) {
    const Sample white = whitePaper(), text = textPage();
    tagBLANKPAGEINFO front{sizeof(tagBLANKPAGEINFO), 10, 1, {0, 0, 0}};
    tagBLANKPAGEINFO back{sizeof(tagBLANKPAGEINFO), 10, 0, {0, 0, 0}};
    auto rec = duplexRecord(kW, kH, 300, 1);
    rec.FrontNormalFilterInfo.pBlankPageInfo = &front;
    rec.BackNormalFilterInfo.pBlankPageInfo = &back;
    // The back sensor lags: feed enough lines that both sides fill.
    const int32_t lag = getOffset(300);
    CImg raw = rawDuplexBand(text, white, kW, 0, kH + lag, 300);
    CImg f, b;
    ASSERT_EQ(FilterDuplex(f, b, raw, &rec), RTN_OK);
    ASSERT_FALSE(f.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(front.bBlankPage, 0);
    EXPECT_EQ(back.bBlankPage, 1);
}

TEST(PipelineBlankPage, SwitchesAndRecordChecks) {
    const Page& white = kPages[0];
    auto rec = simplexRecord(kW, kH, 300, 1);
    CImg out;

    tagBLANKPAGEINFO off{sizeof(tagBLANKPAGEINFO), 0, 1, {0, 0, 0}};
    rec.NormalFilterInfo.pBlankPageInfo = &off;
    ASSERT_EQ(wholePage(white, rec, out), RTN_OK);
    EXPECT_EQ(off.bBlankPage, 0) << "sensitivity 0 never calls a page blank";

    // The size field does not match the structure, so the call has to be refused, and `kept`
    // starts out null to show that no output page was made.
    tagBLANKPAGEINFO wrong{16, 10, 1, {0, 0, 0}};
    rec.NormalFilterInfo.pBlankPageInfo = &wrong;
    CImg kept;
    EXPECT_EQ(wholePage(white, rec, kept), RTN_PAR);
    EXPECT_TRUE(kept.isNull());

    // A more tolerant sensitivity turns the text page blank.
    tagBLANKPAGEINFO tolerant{sizeof(tagBLANKPAGEINFO), 100, 0, {0, 0, 0}};
    rec.NormalFilterInfo.pBlankPageInfo = &tolerant;
    ASSERT_EQ(wholePage(kPages[1], rec, out), RTN_OK);
    EXPECT_EQ(tolerant.bBlankPage, 1);
}

TEST(PipelineBlankPage, FolioPageIsNotJudged) {
    tagBLANKPAGEINFO front{sizeof(tagBLANKPAGEINFO), 10, 1, {0, 0, 0}};
    auto rec = duplexRecord(kW, kH, 300, 1);
    rec.bFolio = 1;
    rec.FrontNormalFilterInfo.pBlankPageInfo = &front;
    const int32_t lag = getOffset(300);
    CImg raw = rawDuplexBand(whitePaper(), whitePaper(), kW, 0, kH + lag, 300);
    CImg f, b;
    // The joined page runs the front chain: the verdict concerns the joined page.
    ASSERT_EQ(FilterDuplex(f, b, raw, &rec), RTN_OK);
    // With bFolio set both sides come out as one page in `f`, 2 × 320 = 640 pixels wide.
    EXPECT_EQ(info(f).lWidth, 2 * kW);
    EXPECT_EQ(front.bBlankPage, 1);
}

}  // namespace
