// The first-generation simplex engine's own cases; what it shares with the current one runs
// in SimplexEnginesTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SimplexScan.h"

namespace {

using namespace simplex_scan;
using engine_checks::same;
using Option = CDetectSize::tagOPTION;

// The default flag has uniform strips examined like the others; passing 0 turns skipping on, which
// the strip test below needs.
Option defaults(uint32_t flags = CDetectSize::kExamineUniformStrips) { return firstGenDefaults(flags); }
// A strip of 0 feeds the page in one piece and 1 feeds it line by line. A caller that wants to
// question the engine after the run passes its own.
Info run(synth::Page& page, const Option& o, int strip = 0, CDetectSize* engine = nullptr) {
    return runFirstGen(page, o, strip, engine);
}

TEST(DetectSize, RepeatedResultsAgree) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 4);
    auto page = synth::makePage(400, 600, sheet);
    CDetectSize e;
    Info again = run(page, defaults(), 0, &e);
    Info second{};
    // The second answer is asked for without feeding the page again, so result() must leave the
    // collected profiles as they were.
    e.result(second, defaults());
    EXPECT_TRUE(same(again, second));
}

TEST(DetectSize, UniformStripsAreSkippedWhole) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    auto page = synth::makePage(400, 600, sheet);
    CDetectSize e;
    // One strip whose first line is the plain backing: nothing is examined.
    const Info skipped = run(page, defaults(0), 0, &e);
    // Although the sheet starts further down, the decision is taken from the strip's first line
    // and drops the whole page. No comparisons means a bottom of 0 and no slant.
    EXPECT_EQ(e.comparisons(), 0);
    EXPECT_EQ(skipped.lBottom, 0);
    EXPECT_EQ(skipped.vSlant, (tagEDGEPOINT{1, 0}));
    // Line by line: only the lines that are not uniform count.
    CDetectSize l;
    run(page, defaults(0), 1, &l);
    int nonUniform = 0;
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* line = page.pixels.data() + static_cast<size_t>(y) * page.width;
        // A line is uniform when its pixels all equal its own first pixel, whatever that value is.
        nonUniform += std::any_of(line, line + page.width, [&](uint8_t v) { return v != line[0]; }) ? 1 : 0;
    }
    // The filter compares over a window of 7 lines, so n examined lines give n - 7 + 1
    // comparisons. For all 600 lines that makes 594, the bottom seen in the fall-back tests.
    EXPECT_EQ(l.comparisons(), nonUniform - 7 + 1);
}

TEST(DetectSize, FallBacks) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    auto page = synth::makePage(400, 600, sheet);
    struct Row { const char* name; Option o; int32_t right; } rows[] = {
        {"check points far from the top edge", [] { Option o = defaults(); o.ptSensor[0] = {100, 300}; o.ptSensor[1] = {300, 300}; return o; }(), 400},
        {"paper longer than the scan", [] { Option o = defaults(); o.lPaperLength = 590; return o; }(), 400},
        {"right margin wider than the page", [] { Option o = defaults(); o.lPaperLength = 590; o.lLeftMargin = 12; o.lRightMargin = 900; return o; }(), 388},
    };
    // All rows must give the full scanned area without slant. The last one also shows the margin
    // rule: 900 cannot be taken off 400 columns, so the left margin of 12 is used again and the
    // right edge is 400 - 12 = 388.
    for (const auto& r : rows) {
        const Info info = run(page, r.o);
        EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0})) << r.name;
        EXPECT_EQ(info.lRight, r.right) << r.name;
        EXPECT_EQ(info.lBottom, 594) << r.name;
    }
    // The counter-check on the same page: a length of 500 keeps the slant, so the fall-backs above
    // come from the options and not from the sheet.
    Option fits = defaults();
    fits.lPaperLength = 500;
    EXPECT_NE(run(page, fits).vSlant.y, 0);
}

TEST(DetectSize, TopOutlineThatMissesTheProfileFallsBack) {
    // A sheet with a wide notch in its top edge: the outline spans the notch level, and two
    // thirds of the columns lie 160 lines (far more than 10 mm) below it.
    synth::Page page = synth::makePage(400, 600, {});
    for (int x = 50; x < 350; ++x) {
        const int top = x >= 100 && x < 300 ? 200 : 40;
        for (int y = top - 4; y < top; ++y) page.pixels[static_cast<size_t>(y) * 400 + x] = 50;
        for (int y = top; y < 570; ++y) page.pixels[static_cast<size_t>(y) * 400 + x] = 230;
        for (int y = 570; y < 574; ++y) page.pixels[static_cast<size_t>(y) * 400 + x] = 50;
    }
    // At 200 dpi 10 mm are about 79 lines, so a gap of 160 is twice what may be missed. The
    // rectangle is given up together with the slant.
    const Info info = run(page, defaults());
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    EXPECT_EQ(info.lRight, 400);
    EXPECT_EQ(info.lTop, 0);
    EXPECT_EQ(info.lBottom, 594);
}

TEST(DetectSize, RefusesAStripWithoutStride) {
    std::vector<uint8_t> buf(100);
    CImg::tagIMGSET s{buf.data(), 10, 10, 10, 200, 200, 8, 0};
    CDetectSize e;
    CImg::tagIMGSET noStride = s;
    // Buffer, size and resolution stay valid, so the refusal can only come from the missing
    // stride.
    noStride.sync = 0;
    EXPECT_EQ(e.Initialize(noStride, defaults()), static_cast<int32_t>(0x80000003u));
}

TEST(DetectSize2, ReadsTheProfilesDirectly) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 0);
    auto page = synth::makePage(400, 600, sheet);
    CDetectSize2 e;
    auto s = page.set();
    ASSERT_EQ(e.Initialize(s, defaults()), 0);
    e.first(s);
    Info info{};
    e.result(info, defaults());
    // Profile 1 (first lasting darkening) holds 40 over columns 50..349; profile 3 573.
    EXPECT_EQ(info.ptCorner[0], (tagEDGEPOINT{50, 40}));
    EXPECT_EQ(info.ptCorner[2], (tagEDGEPOINT{349, 40}));
    // Corners 3 and 1 are the top and bottom extremes. On a level edge every column ties, and the
    // leftmost one, 50, is taken for both.
    EXPECT_EQ(info.ptCorner[3], (tagEDGEPOINT{50, 40}));
    EXPECT_EQ(info.ptCorner[1], (tagEDGEPOINT{50, 573}));
    EXPECT_EQ(info.lBottom, 573);
    EXPECT_EQ(info.lRight, 349);
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
}

}  // namespace
