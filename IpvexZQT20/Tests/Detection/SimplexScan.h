// Running the two simplex engines over synthetic pages, each the way its callers feed it: the
// first generation in strips followed by an empty last strip, the current one in bands whose
// final band comes through `last`.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Detection/Engines/CDetectSize.h"
#include "Detection/Engines/CDetectSize3.h"
#include "EngineChecks.h"
#include "SyntheticPage.h"

namespace simplex_scan {

using Info = engine_checks::Info;

// The flag is on by default because drawn pages have perfectly even lines, and the engine
// otherwise skips a strip whose first line is uniform.
inline CDetectSize::tagOPTION firstGenDefaults(uint32_t flags = CDetectSize::kExamineUniformStrips) {
    CDetectSize::tagOPTION o{};
    o.ulSize = sizeof(o);
    for (auto& s : o.ptSensor) s = {-1, -1};
    o.lThreshold1 = o.lThreshold2 = o.lInset = o.lLineDistance = -1;
    o.ulFlags = flags;
    return o;
}

inline CDetectSize3::tagOPTION currentDefaults(bool topShadow = false) {
    CDetectSize3::tagOPTION o{};
    o.ulSize = sizeof(o);
    for (auto& s : o.ptSensor) s = {-1, -1};
    // 5 * 200 / 25.4 is 39.4, cut to 39. The value does not follow the page's resolution, so tests
    // at another dpi set their own margin.
    o.lBottomMargin = 39;  // 5 mm at 200 dpi
    o.lThreshold1 = o.lThreshold2 = o.lInset = o.lLineDistance = o.lRunLimit = o.lDarkLevel = -1;
    o.bTopShadow = topShadow ? 1 : 0;
    return o;
}

// Passing an engine runs the page on that object, which is initialised anew, so a test can reuse
// one across pages. A strip of 0 or less feeds the page in one piece.
inline Info runFirstGen(synth::Page& page, const CDetectSize::tagOPTION& o, int strip = 0, CDetectSize* engine = nullptr) {
    CDetectSize local;
    CDetectSize& e = engine ? *engine : local;
    auto s = page.set();
    EXPECT_EQ(e.Initialize(s, o), 0);
    if (strip <= 0) {
        e.first(s);
    } else {
        engine_checks::eachBand(page.pixels.data(), page.height, page.sync(), strip,
                                [&](int y, int n, std::vector<uint8_t>& copy) {
                                    auto b = page.band(y, n);
                                    // The band keeps its geometry but reads from the copy handed
                                    // in, not from the page.
                                    b.buffer = copy.data();
                                    y == 0 ? e.first(b) : e.mid(b);
                                });
    }
    // The closing call carries no lines and no buffer, yet keeps width, resolution and pixel
    // format.
    CImg::tagIMGSET none{nullptr, page.width, 0, 0, page.dpi, page.dpi, page.bpp, page.order};
    EXPECT_EQ(e.last(none), 0);
    Info info{};
    EXPECT_EQ(e.result(info, o), 0);
    return info;
}

inline Info runCurrent(synth::Page& page, const CDetectSize3::tagOPTION& o, int bandLines = 0) {
    CDetectSize3 e;
    auto s = page.set();
    EXPECT_EQ(e.Initialize(s, o), 0);
    if (bandLines <= 0) {
        EXPECT_EQ(e.first(s), 0);
        CImg::tagIMGSET empty{nullptr, page.width, 0, 0, page.dpi, page.dpi, page.bpp, page.order};
        EXPECT_EQ(e.last(empty), 0);
    } else {
        engine_checks::eachBand(page.pixels.data(), page.height, page.sync(), bandLines,
                                [&](int y, int n, std::vector<uint8_t>& copy) {
                                    auto b = page.band(y, n);
                                    b.buffer = copy.data();
                                    if (y == 0) e.first(b);
                                    else if (y + n >= page.height) e.last(b);
                                    else e.mid(b);
                                });
    }
    Info info{};
    EXPECT_EQ(e.result(info, o), 0);
    return info;
}

}  // namespace simplex_scan
