#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "Detection/Engines/CDetectSizeWithDuplex2.h"
#include "Detection/Engines/CSlantLog.h"
#include "SyntheticPage.h"

namespace {

using Engine = CDetectSizeWithDuplex2;
using Info = Engine::tagDETECTSIZEINFO;
using Option = Engine::tagOPTION;

Option defaults() {
    Option o{};
    o.ulSize = sizeof(Option);
    o.lBottomMargin = 39;
    o.lInset = o.lTrimWidth = o.lThresholdF = o.lThresholdB = o.lDarkLevelF = o.lDarkLevelB = -1;
    return o;
}

// The front image shows the shadow after the bottom edge, the back image (mirrored left to
// right, `shift` lines later) the shadow before the top edge.
struct Duplex {
    synth::Page front, back;
    std::vector<synth::Pt> sheet;
};

Duplex makeDuplex(double deg, int bpp = 8, int order = 0, int shift = 0, double height = 520) {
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

Answers run(Duplex& d, Option o, bool exchange = false, int bandLines = 0) {
    Engine e;
    auto sf = d.front.set(), sb = d.back.set();
    if (exchange) std::swap(sf, sb);
    EXPECT_EQ(e.Initialize(sf, sb, o, exchange), 0);
    if (bandLines <= 0) {
        EXPECT_EQ(e.first(sf, sb), 0);
    } else {
        for (int y = 0; y < d.front.height; y += bandLines) {
            const int n = std::min(bandLines, d.front.height - y);
            std::vector<uint8_t> cf(sf.buffer + static_cast<size_t>(y) * sf.sync, sf.buffer + static_cast<size_t>(y + n) * sf.sync);
            std::vector<uint8_t> cb(sb.buffer + static_cast<size_t>(y) * sb.sync, sb.buffer + static_cast<size_t>(y + n) * sb.sync);
            auto bf = sf, bb = sb;
            bf.buffer = cf.data();
            bb.buffer = cb.data();
            bf.height = bb.height = n;
            EXPECT_EQ(y == 0 ? e.first(bf, bb) : e.mid(bf, bb), 0);
        }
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

double degrees(const tagEDGEPOINT& s) {
    const tagEDGEPOINT n = s.x >= s.y ? s : tagEDGEPOINT{s.y, -s.x};
    return std::atan2(n.y, n.x) * 180.0 / M_PI;
}

void expectNear(const Info& info, std::vector<synth::Pt> truth, bool mirrored, double tol, const std::string& name) {
    if (mirrored)
        for (auto& p : truth) p.x = 400 - p.x;
    bool used[4] = {};
    for (const auto& c : info.ptCorner) {
        int best = 0;
        double bestD = 1e9;
        for (int i = 0; i < 4; ++i) {
            const double dd = std::hypot(c.x - truth[i].x, c.y - truth[i].y);
            if (dd < bestD) {
                bestD = dd;
                best = i;
            }
        }
        EXPECT_LE(bestD, tol) << name << " (" << c.x << "," << c.y << ")";
        EXPECT_FALSE(used[best]) << name;
        used[best] = true;
    }
}

bool same(const Info& a, const Info& b) { return std::memcmp(&a, &b, sizeof(Info)) == 0; }

TEST(DetectSizeWithDuplex2, BothSidesOfATurnedSheet) {
    struct Row { double deg; uint32_t flags; int bpp, order; } rows[] = {
        {0, 0, 8, 0}, {3, 0, 8, 0}, {-3, 0, 8, 0}, {6, 0, 8, 0}, {3, 1, 8, 0}, {-5, 1, 8, 0},
        {3, 0, 24, 0}, {3, 0, 24, 1},
    };
    for (const auto& r : rows) {
        const std::string name = std::to_string(r.deg) + " deg flags " + std::to_string(r.flags) + " bpp " +
                                 std::to_string(r.bpp) + "/" + std::to_string(r.order);
        Duplex d = makeDuplex(r.deg, r.bpp, r.order);
        Option o = defaults();
        o.ulFlags = r.flags;
        const Answers a = run(d, o);
        EXPECT_NEAR(degrees(a.f.vSlant), r.deg, 1.0) << name;
        EXPECT_NEAR(degrees(a.b.vSlant), -r.deg, 1.0) << name;
        expectNear(a.f, d.sheet, false, 16, name + " front");
        expectNear(a.b, d.sheet, true, 16, name + " back");
        // The filters trim the edges' ends, so the extreme lines come in a little.
        EXPECT_NEAR(a.f.lTop, std::min(d.sheet[0].y, d.sheet[1].y), 6) << name;
        EXPECT_NEAR(a.f.lBottom, std::max(d.sheet[2].y, d.sheet[3].y), 6) << name;
    }
}

TEST(DetectSizeWithDuplex2, StraightSheetWorkedValues) {
    // The back image's shadow lies on lines 46..49: the top edge is line 50; the front image's
    // lower shadow starts at line 570: the bottom edge is 569. Both level: slant (1, 0), the
    // corners from the rectangle (columns 50..349) moved in by the 7-pixel inset.
    Duplex d = makeDuplex(0);
    const Answers a = run(d, defaults());
    for (const Info* i : {&a.f, &a.b}) {
        EXPECT_EQ(i->vSlant, (tagEDGEPOINT{1, 0}));
        EXPECT_EQ(i->lTop, 50);
        EXPECT_EQ(i->lBottom, 569);
        EXPECT_EQ(i->lLeft, 50);
        EXPECT_EQ(i->lRight, 349);
        EXPECT_EQ(i->ptCorner[0], (tagEDGEPOINT{53, 562}));
        EXPECT_EQ(i->ptCorner[2], (tagEDGEPOINT{346, 57}));
    }
}

TEST(DetectSizeWithDuplex2, BandsAndRepeatedRequestsAgree) {
    Duplex d = makeDuplex(4);
    const Answers whole = run(d, defaults());
    const Answers banded = run(d, defaults(), false, 13);
    EXPECT_TRUE(same(whole.f, banded.f));
    EXPECT_TRUE(same(whole.b, banded.b));

    Engine e;
    auto sf = d.front.set(), sb = d.back.set();
    ASSERT_EQ(e.Initialize(sf, sb, defaults(), false), 0);
    e.first(sf, sb);
    Option o = defaults();
    o.bFirstSide = 1;
    Info one{}, two{};
    e.result(one, o);
    e.result(two, o);
    EXPECT_TRUE(same(one, two));
    EXPECT_TRUE(same(one, whole.f));
}

TEST(DetectSizeWithDuplex2, ExchangedImagesGiveTheSameSides) {
    Duplex d = makeDuplex(3);
    const Answers plain = run(d, defaults());
    const Answers exchanged = run(d, defaults(), true);
    EXPECT_TRUE(same(plain.f, exchanged.f));
    EXPECT_TRUE(same(plain.b, exchanged.b));
}

TEST(DetectSizeWithDuplex2, SensorOffsetShiftsOnlyTheLaterSide) {
    Duplex d0 = makeDuplex(3, 8, 0, 0, 510);
    const Answers base = run(d0, defaults());
    Duplex d8 = makeDuplex(3, 8, 0, 8, 510);
    Option o = defaults();
    o.lSensorOffset = 8;
    const Answers shifted = run(d8, o);
    // The front side sees the back image's edge moved back by the offset: no change.
    EXPECT_TRUE(same(base.f, shifted.f));
    // The back side's corners are reported 8 lines up, i.e. as in the unshifted scan.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shifted.b.ptCorner[i], base.b.ptCorner[i]) << i;
    EXPECT_EQ(shifted.b.lTop, base.b.lTop);
    EXPECT_EQ(shifted.b.vSlant, base.b.vSlant);
}

TEST(DetectSizeWithDuplex2, ReverseFeedFindsTheBottomEdgeAsATopEdge) {
    Duplex d = makeDuplex(3);
    Option o = defaults();
    o.bReverseFirst = 1;
    const Answers a = run(d, o);
    EXPECT_NEAR(degrees(a.f.vSlant), 3, 1.0);
    expectNear(a.f, d.sheet, false, 16, "reverse front");
}

TEST(DetectSizeWithDuplex2, FallBacks) {
    // Sheet far shorter than the scan: both sides roll back to the scan less the margins.
    Duplex shortSheet = makeDuplex(2, 8, 0, 0, 200);
    Option o = defaults();
    o.lLeftMargin = 4;
    o.lTopMargin = 2;
    o.lRightMargin = 6;
    const Answers a = run(shortSheet, o);
    for (const Info* i : {&a.f, &a.b}) {
        EXPECT_EQ(i->vSlant, (tagEDGEPOINT{1, 0}));
        EXPECT_EQ(i->lLeft, 4);
        EXPECT_EQ(i->lTop, 2);
        EXPECT_EQ(i->lRight, 394);
        EXPECT_EQ(i->lBottom, 600);
        EXPECT_EQ(i->ptCorner[1], (tagEDGEPOINT{394, 600}));
    }
    // Skipping the length checks keeps the measured sheet.
    o.ulFlags = 2;
    const Answers kept = run(shortSheet, o);
    EXPECT_NE(kept.f.vSlant.y, 0);
    EXPECT_LT(kept.f.lBottom, 450);

    // A scan shorter than the filter window finds nothing.
    synth::Page tinyF = synth::makePage(400, 8, {}, 8), tinyB = synth::makePage(400, 8, {}, 8);
    Engine e;
    auto sf = tinyF.set(), sb = tinyB.set();
    ASSERT_EQ(e.Initialize(sf, sb, defaults(), false), 0);
    e.first(sf, sb);
    Option r = defaults();
    r.bFirstSide = 1;
    Info info{};
    e.result(info, r);
    EXPECT_EQ(info.lBottom, 8);
    EXPECT_EQ(info.lRight, 400);

    // A bottom slant asked for without a five-millimetre bottom margin is not trusted.
    Duplex d = makeDuplex(3);
    Option bs = defaults();
    bs.bBottomSlantF = 1;
    bs.lBottomMargin = 38;
    const Answers noMargin = run(d, bs);
    EXPECT_EQ(noMargin.f.vSlant, (tagEDGEPOINT{1, 0}));
    EXPECT_NE(noMargin.b.vSlant.y, 0);
}

TEST(DetectSizeWithDuplex2, SetUpAndBandErrors) {
    std::vector<uint8_t> buf(400 * 4, 0);
    CImg::tagIMGSET s{buf.data(), 400, 4, 400, 200, 200, 8, 0};
    Engine e;
    Option o = defaults();
    o.ulSize = 95;
    EXPECT_EQ(e.Initialize(s, s, o, false), static_cast<int32_t>(0x80000003u));
    o = defaults();
    CImg::tagIMGSET badRes = s;
    badRes.ydpi = 0;
    EXPECT_EQ(e.Initialize(s, badRes, o, false), static_cast<int32_t>(0x80000003u));
    ASSERT_EQ(e.Initialize(s, s, o, false), 0);
    Option cur{};
    e.get_current_option(cur);
    EXPECT_EQ(cur.lInset, 7);
    EXPECT_EQ(cur.lTrimWidth, 5);
    EXPECT_EQ(cur.lThresholdF, 40);
    EXPECT_EQ(cur.lDarkLevelB, 100);

    CImg::tagIMGSET none{nullptr, 400, 0, 0, 200, 200, 8, 0};
    CImg::tagIMGSET noLines{buf.data(), 400, 0, 400, 200, 200, 8, 0};
    CImg::tagIMGSET noBuffer{nullptr, 400, 4, 400, 200, 200, 8, 0};
    EXPECT_EQ(e.last(none, none), 0);
    EXPECT_EQ(e.last(s, none), 13);
    EXPECT_EQ(e.last(none, s), 13);
    EXPECT_EQ(e.last(noLines, s), 13);
    EXPECT_EQ(e.last(s, noBuffer), 13);
    EXPECT_EQ(e.last(s, s), 0);
}

TEST(SlantLog, RecordText) {
    EXPECT_EQ(CSlantLog::record({1, 0}), "\r\nCannot detect!\n");
    EXPECT_EQ(CSlantLog::record({3, 4}), "4,-3,-36.869898\n");
    EXPECT_EQ(CSlantLog::record({100, 5}), "100,5,2.862405\n");
}

TEST(SlantLog, OnlyAnExistingFileIsWritten) {
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string path = dir + "/slant-" + std::to_string(::getpid()) + ".log";
    std::remove(path.c_str());
    {
        CSlantLog off(path);
        EXPECT_FALSE(off.isOn());
        off.write({3, 4});
    }
    struct stat st {};
    EXPECT_NE(::stat(path.c_str(), &st), 0);  // nothing created
    { std::ofstream(path) << "old\n"; }
    {
        CSlantLog on(path);
        ASSERT_TRUE(on.isOn());
        on.write({1, 0});
        on.write({3, 4});
    }
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "old\n\r\nCannot detect!\n4,-3,-36.869898\n");
    std::remove(path.c_str());
}

// Planted files and links where the log goes: the log stays off and the target is left alone.
TEST(SlantLog, PlantedLinksAndForeignFilesAreNotWritten) {
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string target = dir + "/slant-target-" + std::to_string(::getpid());
    const std::string path = CSlantLog::processPath();  // where the process-wide log goes
    ASSERT_FALSE(path.empty());
    { std::ofstream(target) << "keep\n"; }
    ::chmod(target.c_str(), 0600);
    std::remove(path.c_str());
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    {
        CSlantLog log(path);
        EXPECT_FALSE(log.isOn());
        log.write({3, 4});
    }
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // would block an open for writing
    EXPECT_FALSE(CSlantLog(path).isOn());
    std::remove(path.c_str());
    { std::ofstream(path) << ""; }
    ::chmod(path.c_str(), 0666);  // others may write it: not ours to trust
    EXPECT_FALSE(CSlantLog(path).isOn());
    std::remove(path.c_str());
    std::ifstream in(target);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "keep\n");
    std::remove(target.c_str());
}

TEST(SlantLog, ProcessLogLivesInThePrivateRuntimeFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(CSlantLog::processPath(), std::string(runtime) + "/detectslant.log");
    const std::string saved = runtime;
    ::setenv("XDG_RUNTIME_DIR", "/tmp", 1);  // shared: no log there
    EXPECT_EQ(CSlantLog::processPath(), "");
    ::setenv("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_EQ(CSlantLog::processPath(), "");
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(SlantLog, ProcessLogStaysOffWithoutItsFileAndTheMarkAlternates) {
    struct stat st {};
    const std::string path = CSlantLog::processPath();
    if (::stat(path.c_str(), &st) != 0) {
        EXPECT_FALSE(IsOutputSlantLog());
        OutputSlantData_ForDebug({3, 4});
        EXPECT_NE(::stat(path.c_str(), &st), 0);
    }
    // Every measured side flips the process-wide mark.
    Duplex d = makeDuplex(3);
    const bool before = CSlantLog::frontMark();
    run(d, defaults());
    EXPECT_EQ(CSlantLog::frontMark(), before);  // two sides: flipped twice
    Engine e;
    auto sf = d.front.set(), sb = d.back.set();
    ASSERT_EQ(e.Initialize(sf, sb, defaults(), false), 0);
    e.first(sf, sb);
    Option o = defaults();
    o.bFirstSide = 1;
    Info info{};
    e.result(info, o);
    EXPECT_NE(CSlantLog::frontMark(), before);
}

}  // namespace
