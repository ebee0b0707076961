#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Detection/Engines/CDetectSize.h"
#include "SyntheticPage.h"

namespace {

using Info = CDetectSize::tagDETECTSIZEINFO;
using Option = CDetectSize::tagOPTION;

Option defaults(uint32_t flags = CDetectSize::kExamineUniformStrips) {
    Option o{};
    o.ulSize = sizeof(Option);
    for (auto& s : o.ptSensor) s = {-1, -1};
    o.lThreshold1 = o.lThreshold2 = o.lInset = o.lLineDistance = -1;
    o.ulFlags = flags;
    return o;
}

Info run(synth::Page& page, const Option& o, int strip = 0, CDetectSize* engine = nullptr) {
    CDetectSize local;
    CDetectSize& e = engine ? *engine : local;
    auto s = page.set();
    EXPECT_EQ(e.Initialize(s, o), 0);
    if (strip <= 0) {
        e.first(s);
    } else {
        for (int y = 0; y < page.height; y += strip) {
            const int n = std::min(strip, page.height - y);
            std::vector<uint8_t> copy(page.pixels.begin() + static_cast<long>(y) * page.sync(),
                                      page.pixels.begin() + static_cast<long>(y + n) * page.sync());
            auto b = page.band(y, n);
            b.buffer = copy.data();
            y == 0 ? e.first(b) : e.mid(b);
        }
    }
    CImg::tagIMGSET none{nullptr, page.width, 0, 0, page.dpi, page.dpi, page.bpp, page.order};
    EXPECT_EQ(e.last(none), 0);
    Info info{};
    EXPECT_EQ(e.result(info, o), 0);
    return info;
}

double degrees(const tagEDGEPOINT& s) {
    const tagEDGEPOINT n = s.x >= s.y ? s : tagEDGEPOINT{s.y, -s.x};
    return std::atan2(n.y, n.x) * 180.0 / M_PI;
}

void expectCornersNear(const Info& info, const std::vector<synth::Pt>& truth, double tol, const std::string& name) {
    bool used[4] = {};
    for (const auto& c : info.ptCorner) {
        int best = 0;
        double bestD = 1e9;
        for (int i = 0; i < 4; ++i) {
            const double d = std::hypot(c.x - truth[i].x, c.y - truth[i].y);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        EXPECT_LE(bestD, tol) << name << " (" << c.x << "," << c.y << ")";
        EXPECT_FALSE(used[best]) << name;
        used[best] = true;
    }
}

TEST(DetectSize, TurnedSheets) {
    struct Row { double deg; int t1, t2, bpp, order; } rows[] = {
        {3, -1, -1, 8, 0}, {-3, -1, -1, 8, 0}, {7, -1, -1, 8, 0}, {3, 60, 20, 8, 0}, {-4, 60, 20, 8, 0},
        {3, -1, -1, 24, 0}, {3, -1, -1, 24, 1},
    };
    for (const auto& r : rows) {
        const std::string name = std::to_string(r.deg) + " T " + std::to_string(r.t1) + "/" + std::to_string(r.t2) +
                                 " bpp " + std::to_string(r.bpp) + "/" + std::to_string(r.order);
        const auto sheet = synth::turnedSheet(200, 310, 300, 520, r.deg);
        auto page = synth::makePage(400, 600, sheet, r.bpp, r.order);
        Option o = defaults();
        o.lThreshold1 = r.t1;
        o.lThreshold2 = r.t2;
        const Info info = run(page, o);
        EXPECT_NEAR(degrees(info.vSlant), r.deg, 1.0) << name;
        expectCornersNear(info, sheet, 20, name);
    }
}

TEST(DetectSize, StraightSheetWorkedValues) {
    // 200 dpi: distance N = 7, run limit 1, inset 7. The first lasting darkening (into the
    // shadow on lines 46..49) is recorded at comparison 40, the first lasting brightening at
    // 44: top = min(44 + 7, 40 + 5) = 45. The last strong change is leaving the lower shadow
    // (line 573). Level: slant (1, 0), corners from the rectangle moved in by the inset.
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 0);
    auto page = synth::makePage(400, 600, sheet);
    const Info info = run(page, defaults());
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    EXPECT_EQ(info.lTop, 52);
    EXPECT_EQ(info.lBottom, 566);
    EXPECT_EQ(info.lLeft, 53);
    EXPECT_EQ(info.lRight, 346);
    EXPECT_EQ(info.ptCorner[1], (tagEDGEPOINT{346, 566}));
    EXPECT_EQ(info.ptCorner[3], (tagEDGEPOINT{53, 52}));
}

TEST(DetectSize, StripsAndRepeatedResults) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 4);
    auto page = synth::makePage(400, 600, sheet);
    const Info whole = run(page, defaults());
    for (int strip : {1, 9, 100}) {
        const Info s = run(page, defaults(), strip);
        EXPECT_EQ(std::memcmp(&whole, &s, sizeof(Info)), 0) << strip;
    }
    CDetectSize e;
    Info again = run(page, defaults(), 0, &e);
    Info second{};
    e.result(second, defaults());
    EXPECT_EQ(std::memcmp(&again, &second, sizeof(Info)), 0);
    Info page3{60, {}, {}, 0, 0, 0, 0};
    CDetectSize w;
    auto s = page.set();
    EXPECT_EQ(w.result(s, page3, defaults()), 0);
    EXPECT_EQ(std::memcmp(&whole, &page3, sizeof(Info)), 0);
}

TEST(DetectSize, UniformStripsAreSkippedWhole) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    auto page = synth::makePage(400, 600, sheet);
    CDetectSize e;
    // One strip whose first line is the plain backing: nothing is examined.
    const Info skipped = run(page, defaults(0), 0, &e);
    EXPECT_EQ(e.comparisons(), 0);
    EXPECT_EQ(skipped.lBottom, 0);
    EXPECT_EQ(skipped.vSlant, (tagEDGEPOINT{1, 0}));
    // Line by line: only the lines that are not uniform count.
    CDetectSize l;
    run(page, defaults(0), 1, &l);
    int nonUniform = 0;
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* line = page.pixels.data() + static_cast<size_t>(y) * page.width;
        nonUniform += std::any_of(line, line + page.width, [&](uint8_t v) { return v != line[0]; }) ? 1 : 0;
    }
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
    for (const auto& r : rows) {
        const Info info = run(page, r.o);
        EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0})) << r.name;
        EXPECT_EQ(info.lRight, r.right) << r.name;
        EXPECT_EQ(info.lBottom, 594) << r.name;
    }
    Option near = defaults();
    near.ptSensor[0] = {100, 45};
    near.ptSensor[1] = {300, 300};
    EXPECT_NE(run(page, near).vSlant.y, 0);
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
    const Info info = run(page, defaults());
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    EXPECT_EQ(info.lRight, 400);
    EXPECT_EQ(info.lTop, 0);
    EXPECT_EQ(info.lBottom, 594);
}

TEST(DetectSize, LongPaperLimitDropsTheSlant) {
    const auto sheet = synth::turnedSheet(200, 1793, 200, 3560, 1.5);
    auto page = synth::makePage(400, 3600, sheet, 8, 0, 100);
    Option o = defaults();
    EXPECT_NE(run(page, o).vSlant.y, 0);
    o.lPaperLength = 3543;  // 900 mm at 100 dpi
    const Info info = run(page, o);
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    EXPECT_GT(info.lLeft, 20);  // the measured rectangle
    EXPECT_LT(info.lRight, 390);
}

TEST(DetectSize, RefusesBadSetUp) {
    std::vector<uint8_t> buf(100);
    CImg::tagIMGSET s{buf.data(), 10, 10, 10, 200, 200, 8, 0};
    CDetectSize e;
    Option o = defaults();
    o.ulSize = 63;
    EXPECT_EQ(e.Initialize(s, o), static_cast<int32_t>(0x80000003u));
    o = defaults();
    CImg::tagIMGSET noStride = s;
    noStride.sync = 0;
    EXPECT_EQ(e.Initialize(noStride, o), static_cast<int32_t>(0x80000003u));
    CImg::tagIMGSET noRes = s;
    noRes.ydpi = 0;
    EXPECT_EQ(e.Initialize(noRes, o), static_cast<int32_t>(0x80000003u));
    Info info{59, {}, {}, 0, 0, 0, 0};
    EXPECT_EQ(e.result(s, info, o), static_cast<int32_t>(0x80000003u));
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
    EXPECT_EQ(info.ptCorner[3], (tagEDGEPOINT{50, 40}));
    EXPECT_EQ(info.ptCorner[1], (tagEDGEPOINT{50, 573}));
    EXPECT_EQ(info.lBottom, 573);
    EXPECT_EQ(info.lRight, 349);
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
}

}  // namespace
