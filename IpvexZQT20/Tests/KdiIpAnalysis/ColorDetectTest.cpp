/*
 * Runs the colour page detector and the mode chooser on small painted pages and checks run counts,
 * flags, return codes and the state of the handle. The detector is driven by commands in one
 * record: create puts a detector in hDetector, a page or a series of strips feeds it, and release
 * clears the handle. runPage wraps that order for whole pages, while the strip, resolution and
 * failure tests issue the commands themselves. The DetectColorMode tests pass the same colour
 * record on and follow how the requested mode bits are narrowed down to one result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "AnalysisTestImage.h"
#include "Analysis/Color/CDetectColor.h"
#include "Analysis/Color/DetectColor.h"
#include "Image/IpLastError.h"

using atest::Pic;

namespace {

tagDETECT_COLOR_INFO colourRecord(const Pic& p, uint32_t size = DETECT_COLOR_INFO_SIZE) {
    // Zeroed fields leave threshold mode, flags and detection resolution at 0, so a test gets the
    // detector's defaults unless it sets them, and hDetector starts out null.
    tagDETECT_COLOR_INFO r{};
    r.dwSize = size;
    r.lWidth = p.info.lWidth;
    r.lHeight = p.info.lHeight;
    r.lXResolution = p.info.lXResolution;
    r.lYResolution = p.info.lYResolution;
    return r;
}

// Lines first..last (inclusive) painted a clear red.
void colourLines(Pic& p, int32_t first, int32_t last) {
    for (int32_t y = first; y <= last; ++y)
        for (int32_t x = 0; x < p.info.lWidth; ++x) p.rgb(x, y, 230, 40, 40);
}

// Returns the create code at once when creation fails, as there is then no detector to release.
// Otherwise the page code is saved before release and returned after it. The handle is null again
// at the end, so a test can change the record and run it a second time.
int runPage(Pic& p, tagDETECT_COLOR_INFO& r) {
    r.lCommand = COLOR_CMD_CREATE;
    if (int rc = IsColorImage(&p.info, &r)) return rc;
    r.lCommand = COLOR_CMD_PAGE;
    int rc = IsColorImage(&p.info, &r);
    r.lCommand = COLOR_CMD_RELEASE;
    EXPECT_EQ(IsColorImage(nullptr, &r), 0);
    EXPECT_EQ(r.hDetector, nullptr);
    return rc;
}

}  // namespace

TEST(IsColorImage, RunsOfColourLines) {
    // At 75 dpi the reduced copy is the page itself. Coloured lines a..b give b - a colour
    // lines (a line is colour only together with the line above it).
    struct Case {
        const char* name;
        int32_t first, last;
        int32_t runs, flag;
    } cases[] = {
        {"one colour line", 10, 11, 0, 0},
        {"four lines", 10, 14, 0, 0},
        {"five lines make a run", 10, 15, 1, 0},
        {"ten lines make two runs", 10, 20, 2, 1},
        {"colour only in line 0 is never seen", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Pic page(16, 40, 8, 3, 0, 0, 75);
        page.fillRgb(240, 240, 240);
        colourLines(page, c.first, c.last);
        auto r = colourRecord(page);
        ASSERT_EQ(runPage(page, r), 0) << c.name;
        // Incomplete runs are dropped: 4 / 5 = 0, 5 / 5 = 1, 10 / 5 = 2.
        EXPECT_EQ(r.lColorRunCount, c.runs) << c.name;
        // With the default thresholds a single run leaves the flag at 0; two runs set it.
        EXPECT_EQ(r.lColorFlag, c.flag) << c.name;
    }
}

TEST(IsColorImage, GreyAndDarkPagesAreNeverColour) {
    Pic grey(16, 40, 8, 3, 0, 0, 75);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            // The cast wraps at 256, for example x = 15, y = 16 gives 0. That does no harm here,
            // because the three samples of a pixel stay equal and their spread is 0 at any level.
            const auto v = static_cast<unsigned char>(x * 16 + y);
            grey.rgb(x, y, v, v, v);
        }
    Pic dark(16, 40, 8, 3, 0, 0, 75);
    // Largest minus smallest sample is 60 - 0 = 60. The table entry for 60 is 60 as well, and a
    // spread has to exceed its entry to count as colour.
    dark.fillRgb(60, 0, 0);  // largest sample at the table's identity limit
    for (Pic* p : {&grey, &dark}) {
        auto r = colourRecord(*p);
        ASSERT_EQ(runPage(*p, r), 0);
        EXPECT_EQ(r.lColorRunCount, 0);
        EXPECT_EQ(r.lColorFlag, 0);
    }
}

TEST(IsColorImage, ThresholdModes) {
    Pic page(16, 40, 8, 3, 0, 0, 75);
    page.fillRgb(240, 240, 240);
    colourLines(page, 10, 15);
    auto r = colourRecord(page);
    // Under the default mode these same five colour lines leave the flag at 0, so the flag checked
    // below comes from the intensity setting.
    r.lThresholdMode = 3;  // given table, count by intensity: 1 run suffices
    r.lIntensity = 1;
    std::memset(r.byTable, 100, sizeof(r.byTable));
    ASSERT_EQ(runPage(page, r), 0);
    EXPECT_EQ(r.lColorFlag, 1);
    // The same table with a higher bar: 230 - 40 = 190 does not exceed 200.
    std::memset(r.byTable, 200, sizeof(r.byTable));
    ASSERT_EQ(runPage(page, r), 0);
    EXPECT_EQ(r.lColorRunCount, 0);
    // Mode 1: everything given; runs of two lines.
    auto m = colourRecord(page);
    m.lThresholdMode = 1;
    m.lLinesPerRun = 2;
    // The page is 16 pixels wide, so one stretch takes a full line of coloured pixels, and one
    // stretch is enough to make the line count.
    m.lPixelsPerStretch = 16;
    m.lStretchesPerLine = 1;
    std::memset(m.byTable, 100, sizeof(m.byTable));
    ASSERT_EQ(runPage(page, m), 0);
    EXPECT_EQ(m.lColorRunCount, 2);  // five colour lines: two runs of two
    m.lPixelsPerStretch = 17;        // wider than the line: no stretch
    ASSERT_EQ(runPage(page, m), 0);
    EXPECT_EQ(m.lColorRunCount, 0);
}

TEST(IsColorImage, SmallRecordVersionsAndTheDocumentBand) {
    Pic page(16, 100, 8, 3, 0, 0, 75);
    page.fillRgb(240, 240, 240);
    colourLines(page, 0, 99);
    // The shorter records must give the same count as the defaults of the full one: 99 colour
    // lines / 5 = 19 runs, with four lines left over.
    for (uint32_t size : {DETECT_COLOR_INFO_SIZE_V4, DETECT_COLOR_INFO_SIZE_BASE}) {
        auto r = colourRecord(page, size);
        ASSERT_EQ(runPage(page, r), 0);
        EXPECT_EQ(r.lColorRunCount, 19);  // colour lines 1 to 99
    }
    // Document band: 5 mm (14 lines at 75 dpi) inside top 10 and length 50: lines 24 to 45.
    auto band = colourRecord(page);
    // The band starts at 10 + 14 = 24 and ends before 10 + 50 - 14 = 46. That is 22 lines, or 21
    // pairs of neighbours, and either number divided by five gives the 4 runs expected below.
    band.dwFlags = COLOR_FLAG_DOCUMENT_BAND;
    band.lDocTop = 10;
    band.lDocLength = 50;
    ASSERT_EQ(runPage(page, band), 0);
    EXPECT_EQ(band.lColorRunCount, 4);
    // The band needs the full size; without a length every line but line 0 is examined.
    band.lDocLength = 0;
    ASSERT_EQ(runPage(page, band), 0);
    EXPECT_EQ(band.lColorRunCount, 19);
}

TEST(IsColorImage, DetectionResolutionFromThePage) {
    Pic page(400, 40, 8, 3, 0, 0, 200);
    page.fillRgb(240, 240, 240);
    auto r = colourRecord(page, DETECT_COLOR_INFO_SIZE_LINESTORE);
    r.dwFlags = COLOR_FLAG_RESOLUTION_FROM_PAGE;
    r.lCommand = COLOR_CMD_CREATE;
    // Create works from the record alone, so no image is passed, and it writes the chosen
    // detection resolution back into the record.
    ASSERT_EQ(IsColorImage(nullptr, &r), 0);
    EXPECT_EQ(r.lDetXResolution, 50);  // a quarter of 200 dpi
    EXPECT_EQ(r.lDetYResolution, 50);
    // An assertion rather than an expectation, because the next check reads through the handle.
    ASSERT_NE(r.hDetector, nullptr);
    // 324 / 75 = 4: five lines at 75 dpi, scaled to 50 dpi and rounded up.
    EXPECT_EQ(r.hDetector->LinesPerRun(), 4);  // (5 × 50 + 74) / 75
    r.lCommand = COLOR_CMD_RELEASE;
    IsColorImage(nullptr, &r);
    // A detection resolution so low that the copy has no lines.
    auto z = colourRecord(page, DETECT_COLOR_INFO_SIZE_LINESTORE);
    // 40 lines at 200 dpi reduced to 1 dpi are 40 × 1 / 200 = 0 lines. Creation fails and leaves
    // the handle null, so no release follows.
    z.lDetYResolution = 1;
    z.lCommand = COLOR_CMD_CREATE;
    EXPECT_EQ(IsColorImage(nullptr, &z), COLOR_ERR_MEMORY);
    EXPECT_EQ(z.hDetector, nullptr);
}

TEST(IsColorImage, StripsGiveTheSameAnswerAsThePage) {
    Pic page(300, 160, 8, 3, 0, 0, 300);
    page.fillRgb(250, 250, 250);
    colourLines(page, 40, 120);
    auto whole = colourRecord(page);
    whole.dwFlags = COLOR_FLAG_LINESTORE | COLOR_FLAG_HALFTONE;
    ASSERT_EQ(runPage(page, whole), 0);
    // Copied after runPage has released its detector, so the copy carries the same flags and a
    // null handle.
    auto strips = whole;
    strips.lCommand = COLOR_CMD_CREATE;
    ASSERT_EQ(IsColorImage(nullptr, &strips), 0);
    for (int32_t y0 = 0; y0 < 160; y0 += 50) {
        tagKDIIMAGEINFO s = page.info;
        // Only the start and the height change; the strip keeps the page's line pitch and points
        // into its pixels.
        s.lpImage = page.row(y0);
        s.lHeight = std::min(50, 160 - y0);
        // Finish carries image lines too: the strips start at 0, 50, 100 and 150, and the last
        // one, 10 lines high, goes in with the finish command.
        strips.lCommand = y0 + 50 >= 160 ? COLOR_CMD_FINISH : COLOR_CMD_STRIP;
        ASSERT_EQ(IsColorImage(&s, &strips), 0);
    }
    EXPECT_EQ(strips.lColorRunCount, whole.lColorRunCount);
    // Keeps the comparison above from passing on two empty results.
    EXPECT_GT(whole.lColorRunCount, 2);
    // A finished detector serves only release.
    strips.lCommand = COLOR_CMD_STRIP;
    // The refused call also disposes of the detector, which is why the handle is null below
    // without a release.
    EXPECT_EQ(IsColorImage(&page.info, &strips), COLOR_ERR_FINISHED);
    EXPECT_EQ(strips.hDetector, nullptr);
}

TEST(IsColorImage, CommandAndRecordFailures) {
    Pic page(16, 16, 8, 3, 0, 0, 75);
    EXPECT_EQ(IsColorImage(&page.info, nullptr), COLOR_ERR_NO_RECORD);
    auto r = colourRecord(page);
    // A size that matches no record version is refused before any detector exists.
    r.dwSize = 300;
    EXPECT_EQ(IsColorImage(&page.info, &r), COLOR_ERR_BAD);
    r = colourRecord(page);
    r.lCommand = COLOR_CMD_STRIP;
    EXPECT_EQ(IsColorImage(&page.info, &r), COLOR_ERR_BAD);  // no handle
    r.lCommand = COLOR_CMD_CREATE;
    ASSERT_EQ(IsColorImage(nullptr, &r), 0);
    // An unknown command on a live detector is an error that ends the detector, so the record has
    // to go through create again below.
    r.lCommand = 6;
    EXPECT_EQ(IsColorImage(&page.info, &r), COLOR_ERR_BAD);
    EXPECT_EQ(r.hDetector, nullptr);
    r.lCommand = COLOR_CMD_CREATE;
    ASSERT_EQ(IsColorImage(nullptr, &r), 0);
    // One sample per pixel instead of three: the page call fails and, like the unknown command,
    // clears the handle.
    Pic grey(16, 16, 8, 1, 0, 0, 75);
    r.lCommand = COLOR_CMD_PAGE;
    EXPECT_EQ(IsColorImage(&grey.info, &r), COLOR_ERR_BAD);
    EXPECT_EQ(r.hDetector, nullptr);
    // Release with a null handle succeeds, so cleanup code may call it after a failure.
    r.lCommand = COLOR_CMD_RELEASE;
    EXPECT_EQ(IsColorImage(nullptr, &r), 0);
}

TEST(DetectColorMode, ChoosesOneMode) {
    Pic colour(16, 40, 8, 3, 0, 0, 75);
    colour.fillRgb(240, 240, 240);
    colourLines(colour, 5, 30);
    Pic text(300, 300, 8, 3, 0, 0, 100);
    text.fillRgb(250, 250, 250);
    for (int32_t y = 20; y < 84; ++y)
        for (int32_t x = 20; x < 84; ++x) text.rgb(x, y, 10, 10, 10);
    // A ramp with one column for each level from 0 to 255, so it has plenty of middle greys, while
    // the text page holds only 10 and 250.
    Pic photo(256, 256, 8, 3, 0, 0, 100);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            const auto v = static_cast<unsigned char>(x);
            photo.rgb(x, y, v, v, v);
        }
    // The request is a set of bits: 0x800000 for colour, 0x80 for grey and 0x01 for bi-level. When
    // colour is ruled out and one other bit is left, that mode is the answer whatever the content,
    // so the text page can come out grey and the photo bi-level.
    struct Case {
        const char* name;
        Pic* page;
        uint32_t requested;
        uint32_t result;
    } cases[] = {
        {"colour page", &colour, 0x800081, COLOR_MODE_COLOR},
        {"text page", &text, 0x800081, COLOR_MODE_BW},
        {"photo page", &photo, 0x800081, COLOR_MODE_GRAY},
        {"colour or grey", &text, 0x800080, COLOR_MODE_GRAY},
        {"colour or bi-level", &photo, 0x800001, COLOR_MODE_BW},
    };
    for (const auto& c : cases) {
        auto cr = colourRecord(*c.page);
        // A value the test does not produce, so the check below shows that the flag was really
        // written.
        cr.lColorFlag = 9;
        tagDETECT_GRAY_INFO gr{};
        gr.dwSize = DETECT_GRAY_INFO_SIZE;
        gr.bySplitLevel = 160;
        gr.lBlockLevel = 2;
        gr.byWhiteLevel = 240;
        gr.byGrayLevelA = 100;
        gr.byGrayLevelB = 200;
        tagDETECT_COLOR_MODE_INFO m{DETECT_COLOR_MODE_INFO_SIZE, c.requested, 0, &cr, &gr};
        ASSERT_EQ(DetectColorMode(&c.page->info, &m), 0) << c.name;
        EXPECT_EQ(m.dwResult, c.result) << c.name;
        EXPECT_EQ(cr.lColorFlag, c.result == COLOR_MODE_COLOR ? 1 : 0) << c.name;
        EXPECT_EQ(cr.hDetector, nullptr) << c.name;
    }
}

TEST(DetectColorMode, RequestsAndRecordsItCannotServe) {
    Pic page(16, 16, 8, 3, 0, 0, 75);
    page.fillRgb(200, 200, 200);
    Pic grey(16, 16, 8, 1, 200, 0, 75);
    // The result starts at 7 in each record here, which tells a result that was written from one
    // left alone.
    tagDETECT_COLOR_MODE_INFO m{DETECT_COLOR_MODE_INFO_SIZE, COLOR_MODE_COLOR, 7, nullptr, nullptr};
    EXPECT_EQ(DetectColorMode(&page.info, &m), 0);  // nothing to test
    EXPECT_EQ(m.dwResult, COLOR_MODE_COLOR);

    m = {DETECT_COLOR_MODE_INFO_SIZE, 0, 7, nullptr, nullptr};
    EXPECT_EQ(DetectColorMode(&page.info, &m), IP_ERR_BAD_IMAGE);
    EXPECT_EQ(m.dwResult, 0u);

    // A record of the wrong size is refused without touching the result.
    m = {DETECT_COLOR_MODE_INFO_SIZE - 1, 0x800081, 7, nullptr, nullptr};
    EXPECT_EQ(DetectColorMode(&page.info, &m), IP_ERR_BAD_IMAGE);
    EXPECT_EQ(m.dwResult, 7u);

    auto cr = colourRecord(page);
    m = {DETECT_COLOR_MODE_INFO_SIZE, 0x800081, 7, &cr, nullptr};
    // The colour test could not run, so the result still holds the whole request.
    EXPECT_EQ(DetectColorMode(&grey.info, &m), IP_ERR_BAD_IMAGE);  // colour on an 8-bit page
    EXPECT_EQ(m.dwResult, 0x800081u);
    // The grey page rules colour out and its bit is cleared, 0x800081 to 0x81. Choosing between
    // the remaining two needs the grey record, which is null.
    EXPECT_EQ(DetectColorMode(&page.info, &m), IP_ERR_BAD_IMAGE);  // no grey record
    EXPECT_EQ(m.dwResult, 0x81u);

    // With only bi-level left after colour there is nothing more to measure, so the missing grey
    // record does not matter.
    m = {DETECT_COLOR_MODE_INFO_SIZE, 0x800001, 7, &cr, nullptr};
    EXPECT_EQ(DetectColorMode(&page.info, &m), 0);
    EXPECT_EQ(m.dwResult, COLOR_MODE_BW);

    // Once colour is ruled out, the remaining bit 2 names no mode that can be served.
    m = {DETECT_COLOR_MODE_INFO_SIZE, 0x800002, 7, &cr, nullptr};
    EXPECT_EQ(DetectColorMode(&page.info, &m), IP_ERR_BAD_IMAGE);
    EXPECT_EQ(m.dwResult, 0u);

    // A failing colour test hands on its code with result 0.
    auto bad = colourRecord(page);
    // 16 lines at 75 dpi reduced to 1 dpi leave no line, so the detector cannot be created.
    bad.lDetYResolution = 1;
    m = {DETECT_COLOR_MODE_INFO_SIZE, 0x800081, 7, &bad, nullptr};
    EXPECT_EQ(DetectColorMode(&page.info, &m), COLOR_ERR_MEMORY);
    EXPECT_EQ(m.dwResult, 0u);
}

TEST(IsColorImage, LineStoreRemovesFringesAlongBlackText) {
    // Coloured lines 10 to 15 (five colour lines: one run) and black text two lines below the
    // last of them: with the line store, line 15 turns black and the run is gone.
    Pic page(16, 40, 8, 3, 0, 0, 75);
    page.fillRgb(240, 240, 240);
    colourLines(page, 10, 15);
    for (int32_t y = 17; y < 19; ++y)
        for (int32_t x = 0; x < 16; ++x) page.rgb(x, y, 0, 0, 0);
    auto plain = colourRecord(page, DETECT_COLOR_INFO_SIZE_LINESTORE);
    ASSERT_EQ(runPage(page, plain), 0);
    EXPECT_EQ(plain.lColorRunCount, 1);
    auto stored = colourRecord(page, DETECT_COLOR_INFO_SIZE_LINESTORE);
    stored.dwFlags = COLOR_FLAG_LINESTORE;
    ASSERT_EQ(runPage(page, stored), 0);
    EXPECT_EQ(stored.lColorRunCount, 0);
    // The page itself is not changed by the detection.
    EXPECT_EQ(page.row(15)[0], 230);
}
