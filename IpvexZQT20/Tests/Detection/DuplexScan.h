// Duplex scans for the duplex engine tests and one way to run either duplex engine over them.
// The front image shows the shadow after the bottom edge, the back image (mirrored left to
// right, `shift` lines later) the shadow before the top edge.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Detection/Engines/CDetectSizeWithDuplex.h"
#include "Detection/Engines/CDetectSizeWithDuplex2.h"
#include "EngineChecks.h"
#include "SyntheticPage.h"

namespace duplex_scan {

using Info = engine_checks::Info;

struct Duplex {
    synth::Page front, back;
    std::vector<synth::Pt> sheet;
};

inline Duplex makeDuplex(double deg, int bpp = 8, int order = 0, int shift = 0, double height = 520) {
    Duplex d;
    d.sheet = synth::turnedSheet(200, 310, 300, height, deg);
    synth::Look f;
    f.topShadow = 0;
    synth::Look b;
    b.bottomShadow = 0;
    d.front = synth::makePage(400, 600, d.sheet, bpp, order, 200, f);
    std::vector<synth::Pt> moved = d.sheet;
    for (auto& p : moved) p.y += shift;
    d.back = synth::makePage(400, 600, moved, bpp, order, 200, b, true);
    return d;
}

struct Answers {
    Info f{}, b{};
};

// The options each engine's tests start from: every "< 0: default" field at its default.
inline CDetectSizeWithDuplex::tagOPTION defaults(const CDetectSizeWithDuplex*) {
    CDetectSizeWithDuplex::tagOPTION o{};
    o.ulSize = sizeof(o);
    o.lInset = o.lTrimWidth = o.lTopContrast = o.lBottomContrast = o.lTopDarkness = o.lBottomDarkness = -1;
    return o;
}
inline CDetectSizeWithDuplex2::tagOPTION defaults(const CDetectSizeWithDuplex2*) {
    CDetectSizeWithDuplex2::tagOPTION o{};
    o.ulSize = sizeof(o);
    o.lBottomMargin = 39;
    o.lInset = o.lTrimWidth = o.lThresholdF = o.lThresholdB = o.lDarkLevelF = o.lDarkLevelB = -1;
    return o;
}
template <class Engine>
typename Engine::tagOPTION defaults() {
    return defaults(static_cast<const Engine*>(nullptr));
}

// Both images through a fresh engine (whole, or in bands of `bandLines`), an empty last pair,
// then each side's answer.
template <class Engine>
Answers run(Duplex& d, typename Engine::tagOPTION o, bool exchange = false, int bandLines = 0) {
    Engine e;
    auto sf = d.front.set(), sb = d.back.set();
    if (exchange) std::swap(sf, sb);
    EXPECT_EQ(e.Initialize(sf, sb, o, exchange), 0);
    if (bandLines <= 0) {
        EXPECT_EQ(e.first(sf, sb), 0);
    } else {
        // Both images walked together: the second one's bands are copied alongside.
        engine_checks::eachBand(sf.buffer, d.front.height, sf.sync, bandLines, [&](int y, int n, std::vector<uint8_t>& cf) {
            std::vector<uint8_t> cb(sb.buffer + static_cast<size_t>(y) * sb.sync, sb.buffer + static_cast<size_t>(y + n) * sb.sync);
            auto bf = sf, bb = sb;
            bf.buffer = cf.data();
            bb.buffer = cb.data();
            bf.height = bb.height = n;
            EXPECT_EQ(y == 0 ? e.first(bf, bb) : e.mid(bf, bb), 0);
        });
    }
    CImg::tagIMGSET none{nullptr, 400, 0, 0, 200, 200, d.front.bpp, d.front.order};
    EXPECT_EQ(e.last(none, none), 0);
    Answers a;
    o.bFirstSide = 1;
    EXPECT_EQ(e.result(exchange ? a.b : a.f, o), 0);
    o.bFirstSide = 0;
    EXPECT_EQ(e.result(exchange ? a.f : a.b, o), 0);
    return a;
}

}  // namespace duplex_scan
