// Gamma, brightness and contrast through the library's entry points: the curve family the
// output kind chooses, the host's own tables, each side with its own record (also the two
// halves of a folio page), band-fed pages, and the single-step entry point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "EntryPoints.h"
#include "Pipeline/CSpecialFilter.h"
#include "PipelineFixtures.h"
#include "Tone/GammaBuilderImp.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace pipetest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

// Reaches 351 + 391 = 742 at the last grey pixel, so the stored low bytes wrap and spread over the
// range, which puts many entries of a tone table to use.
const Sample kPattern = [](int x, int y, int c) { return x * 9 + y * 17 + c * 70; };
// Runs downward in both directions, unlike kPattern, so a curve applied to the wrong side changes
// the result. Far corners go below zero.
const Sample kBackPattern = [](int x, int y, int c) { return 250 - x * 4 - y * 6 + c * 30; };

constexpr int32_t kW = 40;
constexpr int32_t kH = 24;

class OffsetFor {
public:
    explicit OffsetFor(int32_t offset) { setOffset(offset); }
    // The offset is shared by the whole process, so it returns to the default even when an ASSERT
    // ends the test early.
    ~OffsetFor() { setOffset(CSpecialFilter::kDefaultSensorOffset); }
};

tagGRCINFO toneRecord(uint8_t brightness, uint8_t contrast) {
    tagGRCINFO r;
    // The tables start at zero, so a table that later equals a curve must have been written by the
    // call under test.
    std::memset(&r, 0, sizeof r);
    // The size has to match exactly; SingleStepEntryPoint shows that one byte less is refused.
    r.ulSize = sizeof r;
    r.ucBrightness = brightness;
    r.ucContrast = contrast;
    return r;
}

// Host tables (brightness 0): grey and red invert, green halves, blue adds 20 up to 255.
tagGRCINFO hostRecord() {
    // Brightness 0 is what makes the pipeline take the tables below as they are; contrast stays
    // non-zero.
    tagGRCINFO r = toneRecord(0, 128);
    for (int i = 0; i < 256; ++i) {
        r.GrayTable[i] = static_cast<uint8_t>(255 - i);
        r.RedTable[i] = static_cast<uint8_t>(255 - i);
        r.GreenTable[i] = static_cast<uint8_t>(i / 2);
        // The clamp keeps the last 20 entries at 255: without it, 236 + 20 = 256 would wrap to 0.
        // An input of 100 maps to 155 in grey and red, 50 in green and 120 in blue.
        r.BlueTable[i] = static_cast<uint8_t>(std::min(i + 20, 255));
    }
    return r;
}

using Build = void (*)(unsigned char*, int, uint8_t, uint8_t);

// Calls the library's own builder directly, so the tests check which curve is chosen and with what
// level, not the shape of the curve.
std::vector<uint8_t> curve(Build build, uint8_t brightness, uint8_t level) {
    std::vector<uint8_t> t(256);
    build(t.data(), 256, brightness, level);
    return t;
}

// Copies the 256 entries into a vector, because comparing raw pointers would compare addresses.
std::vector<uint8_t> table(const uint8_t* t) { return std::vector<uint8_t>(t, t + 256); }

// The simplex page `kPattern` through the whole pipeline with this record.
int simplexPage(CImg& out, tagFILTERSIMPLEXINFO& rec, int32_t spp) {
    CImg raw = rawSimplexBand(kPattern, kW, 0, kH, spp);
    return FilterSimplex(out, raw, &rec);
}

TEST(PipelineTone, ComputedCurveFollowsTheOutputKind) {
    struct Case {
        const char* name;
        int32_t spp;
        uint32_t photo;
        // The builder takes a level, not the record's contrast. The cases fix the pairs expected
        // of the pipeline: 60 gives 2, 128 gives 4, 200 gives 6 and 230 gives 7.
        uint8_t brightness, contrast, level;
        Build build;
    };
    const Case cases[] = {
        {"grey, neutral", 1, 0, 128, 128, 4, &GammaBuilderImp::buildGrayGamma},
        {"grey, brighter and harder", 1, 0, 170, 230, 7, &GammaBuilderImp::buildGrayGamma},
        {"grey photo", 1, 1, 140, 200, 6, &GammaBuilderImp::buildGrayPhotoGamma},
        {"colour", 3, 0, 100, 60, 2, &GammaBuilderImp::buildColorGamma},
        {"colour photo", 3, 1, 128, 128, 4, &GammaBuilderImp::buildColorPhotoGamma},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = simplexRecord(kW, kH, 300, c.spp);
        tagGRCINFO grc = toneRecord(c.brightness, c.contrast);
        // The record only points to `grc`, and the pipeline writes its tables there, so `grc` must
        // outlive the call.
        rec.NormalFilterInfo.pGRCInfo = &grc;
        rec.NormalFilterInfo.bPhotoMode = c.photo;
        CImg out;
        ASSERT_EQ(simplexPage(out, rec, c.spp), RTN_OK);

        const auto want = curve(c.build, c.brightness, c.level);
        // The caller's record carries the computed tables afterwards.
        if (c.spp == 1) {
            EXPECT_EQ(table(grc.GrayTable), want);
        } else {
            // Colour has no separate curves: one computed curve has to be in all three channel
            // tables.
            EXPECT_EQ(table(grc.RedTable), want);
            EXPECT_EQ(table(grc.GreenTable), want);
            EXPECT_EQ(table(grc.BlueTable), want);
        }
        CImg expected = makePage(kPattern, kW, kH, c.spp, 300, 300);
        // A single table in the list serves every channel of the page, as opposed to the three
        // tables passed for host records.
        mapThrough(expected, {want.data()});
        EXPECT_EQ(bytesOf(out), bytesOf(expected));
    }
}

TEST(PipelineTone, BilevelOutputTakesTheBinarisationCurves) {
    struct Case {
        const char* name;
        uint32_t method;
        Build build;
    };
    const Case cases[] = {
        {"error diffusion", 1, &GammaBuilderImp::buildErrorDiffusionGamma},
        {"thresholding", 0, &GammaBuilderImp::buildBinGamma},
        {"other method", 3, &GammaBuilderImp::buildBinGamma},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = simplexRecord(kW, kH);
        rec.OutImageInfo.lBps = 1;
        // Set on purpose to show that it is ignored: the curves expected below are the
        // binarisation ones.
        rec.NormalFilterInfo.bPhotoMode = 1;  // no photo curves for bi-level pages
        tagGRCINFO grc = toneRecord(150, 100);
        // The method is the second field. Only 1 leads to the error-diffusion curve; 0 and 3 both
        // end at buildBinGamma.
        tagGRAYTOBINARYINFO g2b{16, c.method, 128, 128};
        rec.NormalFilterInfo.pGRCInfo = &grc;
        rec.NormalFilterInfo.pGrayToBinaryInfo = &g2b;
        CImg out;
        ASSERT_EQ(simplexPage(out, rec, 1), RTN_OK);
        // Contrast 100 corresponds to level 3. The check rests on the table written back, since
        // the bi-level pixels no longer show the curve.
        EXPECT_EQ(table(grc.GrayTable), curve(c.build, 150, 3));
    }
}

TEST(PipelineTone, BilevelOutputWithoutBinarisationIsRefused) {
    auto rec = simplexRecord(kW, kH);
    rec.OutImageInfo.lBps = 1;
    tagGRCINFO grc = toneRecord(150, 100);
    // A tone record is present but no pGrayToBinaryInfo is assigned, so nothing says which of the
    // two bi-level curves applies and the page is refused.
    rec.NormalFilterInfo.pGRCInfo = &grc;
    CImg out;
    EXPECT_EQ(simplexPage(out, rec, 1), RTN_PAR);
    EXPECT_TRUE(out.isNull());
}

TEST(PipelineTone, HostTablesWhenBrightnessOrContrastIsZero) {
    for (int32_t spp : {1, 3}) {
        SCOPED_TRACE(spp);
        auto rec = simplexRecord(kW, kH, 300, spp);
        tagGRCINFO grc = hostRecord();
        // Taken before the run, so the comparison shows that host tables are only read, and the
        // expected page does not depend on what the pipeline may do to `grc`.
        const tagGRCINFO given = grc;
        rec.NormalFilterInfo.pGRCInfo = &grc;
        CImg out;
        ASSERT_EQ(simplexPage(out, rec, spp), RTN_OK);
        EXPECT_EQ(std::memcmp(&grc, &given, sizeof grc), 0);
        CImg expected = makePage(kPattern, kW, kH, spp, 300, 300);
        // Grey pages go through GrayTable alone; colour pages use one table per channel, which
        // hostRecord makes different enough to show an exchange with green or blue.
        if (spp == 1)
            mapThrough(expected, {given.GrayTable});
        else
            mapThrough(expected, {given.RedTable, given.GreenTable, given.BlueTable});
        EXPECT_EQ(bytesOf(out), bytesOf(expected));
    }
}

TEST(PipelineTone, ConvertedBandsGetTheSameTones) {
    for (int32_t spp : {1, 3}) {
        SCOPED_TRACE(spp);
        auto rec = simplexRecord(kW, kH, 300, spp);
        // The page of 40 by 24 becomes 26 by 48, so it shrinks across and grows down in the same
        // run.
        askResolution(rec.OutImageInfo, rec.RawImageInfo, 200, 600);
        tagGRCINFO grc = toneRecord(128, 128);
        rec.NormalFilterInfo.pGRCInfo = &grc;
        CImg whole;
        ASSERT_EQ(simplexPage(whole, rec, spp), RTN_OK);

        CImg banded;
        // Bands of 5, 12 and 7 lines are uneven on purpose, so their borders fall at irregular
        // places in the converted page.
        CImg a = rawSimplexBand(kPattern, kW, 0, 5, spp);
        ASSERT_EQ(FilterSimplexFirst(banded, a, &rec), RTN_OK);
        CImg b = rawSimplexBand(kPattern, kW, 5, 12, spp);
        ASSERT_EQ(FilterSimplexMiddle(banded, b, &rec), RTN_OK);
        CImg c = rawSimplexBand(kPattern, kW, 17, kH - 17, spp);
        ASSERT_EQ(FilterSimplexLast(banded, c, &rec), RTN_OK);
        EXPECT_EQ(bytesOf(banded), bytesOf(whole));

        // Converted first, then toned.
        CImg expected = makePage(kPattern, kW, kH, spp, 300, 300);
        // The order matters: a curve applied before resampling need not give the same bytes as one
        // applied after it.
        ASSERT_EQ(convertAlone(expected, 200, 600), RTN_OK);
        const auto grey = curve(spp == 1 ? &GammaBuilderImp::buildGrayGamma : &GammaBuilderImp::buildColorGamma, 128, 4);
        mapThrough(expected, {grey.data()});
        EXPECT_EQ(bytesOf(whole), bytesOf(expected));
    }
}

TEST(PipelineTone, NullRecordSwitchesToneOffOnTheNextPage) {
    auto rec = simplexRecord(kW, kH);
    tagGRCINFO grc = hostRecord();
    rec.NormalFilterInfo.pGRCInfo = &grc;
    CImg toned;
    ASSERT_EQ(simplexPage(toned, rec, 1), RTN_OK);
    CImg plain = makePage(kPattern, kW, kH, 1, 300, 300);
    // Proves that the tone step did act on the first page; otherwise the check on the second would
    // pass without showing anything.
    EXPECT_NE(bytesOf(toned), bytesOf(plain));

    // The second page must equal the plain one, so tables from the page before may not stay in
    // force.
    rec.NormalFilterInfo.pGRCInfo = nullptr;
    CImg next;
    ASSERT_EQ(simplexPage(next, rec, 1), RTN_OK);
    EXPECT_EQ(bytesOf(next), bytesOf(plain));
}

// A duplex page whole or in bands of 6 lines; `rawLines` lines of both patterns.
int duplexPage(CImg& front, CImg& back, tagFILTERDUPLEXINFO& rec, int32_t spp, int32_t rawLines, bool banded) {
    if (!banded) {
        CImg raw = rawDuplexBand(kPattern, kBackPattern, kW, 0, rawLines, 300, spp);
        return FilterDuplex(front, back, raw, &rec);
    }
    // Expects more than 6 raw lines, as otherwise the first band would end the page without
    // FilterDuplexLast. The 39 lines of the delayed page give six full bands and one of 3.
    for (int32_t first = 0; first < rawLines; first += 6) {
        const int32_t n = std::min(6, rawLines - first);
        CImg raw = rawDuplexBand(kPattern, kBackPattern, kW, first, n, 300, spp);
        int rc;
        if (first == 0)
            rc = FilterDuplexFirst(front, back, raw, &rec);
        else if (first + n < rawLines)
            rc = FilterDuplexMiddle(front, back, raw, &rec);
        else
            rc = FilterDuplexLast(front, back, raw, &rec);
        if (rc != RTN_OK) return rc;
    }
    return RTN_OK;
}

TEST(PipelineTone, DuplexSidesTakeTheirOwnCurves) {
    OffsetFor offset(1270);  // the back starts 15 lines late
    const int32_t rawLines = kH + getOffset(300);
    for (int32_t spp : {1, 3}) {
        for (bool banded : {false, true}) {
            SCOPED_TRACE(testing::Message() << spp << (banded ? " banded" : " whole"));
            auto rec = duplexRecord(kW, kH, 300, spp);
            CImg plainFront, plainBack;
            // The same page without tone records serves as reference: mapping its sides through
            // the tables must give the toned page, whatever else the pipeline does to the pixels.
            ASSERT_EQ(duplexPage(plainFront, plainBack, rec, spp, rawLines, banded), RTN_OK);

            tagGRCINFO frontTone = hostRecord();
            // One side uses host tables and the other a computed curve, so records taken for the
            // wrong side would change both results.
            tagGRCINFO backTone = toneRecord(128, 128);
            rec.FrontNormalFilterInfo.pGRCInfo = &frontTone;
            rec.BackNormalFilterInfo.pGRCInfo = &backTone;
            CImg front, back;
            ASSERT_EQ(duplexPage(front, back, rec, spp, rawLines, banded), RTN_OK);

            if (spp == 1)
                mapThrough(plainFront, {frontTone.GrayTable});
            else
                mapThrough(plainFront, {frontTone.RedTable, frontTone.GreenTable, frontTone.BlueTable});
            const auto backCurve =
                curve(spp == 1 ? &GammaBuilderImp::buildGrayGamma : &GammaBuilderImp::buildColorGamma, 128, 4);
            // The back is colour or grey like the front, but its single computed curve covers all
            // channels.
            mapThrough(plainBack, {backCurve.data()});
            EXPECT_EQ(bytesOf(front), bytesOf(plainFront));
            EXPECT_EQ(bytesOf(back), bytesOf(plainBack));
        }
    }
}

TEST(PipelineTone, FolioHalvesTakeTheirSidesCurves) {
    // Without a delay both halves have all kH lines, so each pixel of the joined page belongs to a
    // scanned side.
    OffsetFor offset(0);
    for (int32_t spp : {1, 3}) {
        SCOPED_TRACE(spp);
        auto rec = duplexRecord(kW, kH, 300, spp);
        rec.bFolio = 1;
        CImg plain, none;
        ASSERT_EQ(duplexPage(plain, none, rec, spp, kH, false), RTN_OK);
        ASSERT_EQ(plain.getWidth(), 2 * kW);

        tagGRCINFO frontTone = hostRecord();
        // Contrast 220 corresponds to level 7, which is passed to the builder below. Neither value
        // is neutral, so the right half differs clearly from the left.
        tagGRCINFO backTone = toneRecord(90, 220);
        rec.FrontNormalFilterInfo.pGRCInfo = &frontTone;
        rec.BackNormalFilterInfo.pGRCInfo = &backTone;
        CImg joined;
        // The toned page is fed in bands while the reference was fed whole, so the choice of curve
        // per half is checked across band borders too.
        ASSERT_EQ(duplexPage(joined, none, rec, spp, kH, true), RTN_OK);
        EXPECT_TRUE(none.isNull());
        ASSERT_EQ(joined.getWidth(), 2 * kW);
        EXPECT_EQ(info(joined).lXpos, 0);

        // For a grey page only entry 0 is read, because `s` stays below spp; the green and blue
        // entries are then unused.
        const uint8_t* left[3] = {spp == 1 ? frontTone.GrayTable : frontTone.RedTable, frontTone.GreenTable,
                                  frontTone.BlueTable};
        const auto right =
            curve(spp == 1 ? &GammaBuilderImp::buildGrayGamma : &GammaBuilderImp::buildColorGamma, 90, 7);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < 2 * kW; ++x)
                for (int32_t s = 0; s < spp; ++s) {
                    const uint8_t v = pixel(plain, x, y, s);
                    // The column alone decides the curve: from kW on, the pixel comes from the
                    // back and takes its curve.
                    const uint8_t want = x < kW ? left[s][v] : right[v];
                    ASSERT_EQ(pixel(joined, x, y, s), want) << x << "," << y << "," << s;
                }
    }
}

TEST(PipelineTone, NormalChainOnAFinishedPage) {
    // The side flag must make no difference here: front and back both read NormalFilterInfo of the
    // simplex record and have to give the same page.
    for (bool front : {true, false}) {
        auto rec = simplexRecord(kW, kH);
        tagGRCINFO grc = toneRecord(128, 128);
        rec.NormalFilterInfo.pGRCInfo = &grc;
        CImg in = makePage(kPattern, kW, kH, 1, 300, 300), out;
        ASSERT_EQ(NormalFilterSimplex(out, in, &rec, front), RTN_OK);
        CImg expected = makePage(kPattern, kW, kH, 1, 300, 300);
        const auto grey = curve(&GammaBuilderImp::buildGrayGamma, 128, 4);
        mapThrough(expected, {grey.data()});
        EXPECT_EQ(bytesOf(out), bytesOf(expected)) << (front ? "front" : "back");
    }
}

TEST(PipelineTone, SingleStepEntryPoint) {
    // Grey curve, never the photo one through the exported call.
    CImg page = makePage(kPattern, kW, kH, 1, 300, 300);
    // Copied before the call, because GRC changes the page in place.
    CImg expected = page;
    tagGRCINFO grc = toneRecord(128, 128);
    ASSERT_EQ(GRC(page, &grc, COLORMODE_GRAY, false), RTN_OK);
    const auto grey = curve(&GammaBuilderImp::buildGrayGamma, 128, 4);
    mapThrough(expected, {grey.data()});
    EXPECT_EQ(bytesOf(page), bytesOf(expected));

    // Bi-level mode: the error-diffusion flag picks the curve.
    tagGRCINFO ed = toneRecord(128, 128);
    // The page already carries the grey curve by now, so from here on only the tables written into
    // the record are compared.
    ASSERT_EQ(GRC(page, &ed, COLORMODE_BILEVEL, true), RTN_OK);
    EXPECT_EQ(table(ed.GrayTable), curve(&GammaBuilderImp::buildErrorDiffusionGamma, 128, 4));
    tagGRCINFO bin = toneRecord(128, 128);
    ASSERT_EQ(GRC(page, &bin, COLORMODE_BILEVEL, false), RTN_OK);
    EXPECT_EQ(table(bin.GrayTable), curve(&GammaBuilderImp::buildBinGamma, 128, 4));

    // Colour with the host's channel tables.
    CImg colour = makePage(kPattern, kW, kH, 3, 300, 300);
    CImg colourWant = colour;
    tagGRCINFO host = hostRecord();
    ASSERT_EQ(GRC(colour, &host, COLORMODE_COLOR, false), RTN_OK);
    // The tables are read from `host` after the call, which works because a host record is left as
    // it was given.
    mapThrough(colourWant, {host.RedTable, host.GreenTable, host.BlueTable});
    EXPECT_EQ(bytesOf(colour), bytesOf(colourWant));

    // Missing or wrongly sized records are refused and the page is left alone.
    const auto before = bytesOf(page);
    EXPECT_EQ(GRC(page, nullptr, COLORMODE_GRAY, false), RTN_PAR);
    tagGRCINFO shortRec = toneRecord(128, 128);
    // One byte short is enough for a refusal.
    shortRec.ulSize = sizeof shortRec - 1;
    EXPECT_EQ(GRC(page, &shortRec, COLORMODE_GRAY, false), RTN_PAR);
    // Covers both refused calls together: neither may touch a pixel.
    EXPECT_EQ(bytesOf(page), before);
}

TEST(PipelineTone, SingleStepPhotoFlagOfTheChain) {
    CSpecialFilter pipe(nullptr);
    CImg page = makePage(kPattern, kW, kH, 1, 300, 300);
    tagGRCINFO grc = toneRecord(128, 128);
    // The member function takes a fifth argument that the exported call lacks; set to true, it
    // selects the photo curve for the same record that gives the plain grey curve above.
    ASSERT_EQ(pipe.GRC(page, &grc, COLORMODE_GRAY, false, true), RTN_OK);
    EXPECT_EQ(table(grc.GrayTable), curve(&GammaBuilderImp::buildGrayPhotoGamma, 128, 4));
}

}  // namespace
