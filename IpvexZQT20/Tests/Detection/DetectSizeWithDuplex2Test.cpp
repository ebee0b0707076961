// The current duplex engine's own cases and its slant log; what it shares with the first
// generation runs in DuplexEnginesTest.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Detection/Engines/CSlantLog.h"
#include "DuplexScan.h"

namespace {

using namespace duplex_scan;
using engine_checks::expectCornersNear;
using engine_checks::same;
using engine_checks::slantDegrees;
using Engine = CDetectSizeWithDuplex2;
using Option = Engine::tagOPTION;

Option defaults() { return duplex_scan::defaults<Engine>(); }
Answers run(Duplex& d, const Option& o, bool exchange = false, int bandLines = 0) {
    return duplex_scan::run<Engine>(d, o, exchange, bandLines);
}

TEST(DetectSizeWithDuplex2, BandsGiveTheWholePageAnswer) {
    Duplex d = makeDuplex(4);
    const Answers whole = run(d, defaults());
    // Bands of 13 lines cut the page at places unrelated to its edges, so the filters must carry
    // their lines and findings over from one band to the next.
    const Answers banded = run(d, defaults(), false, 13);
    EXPECT_TRUE(same(whole.f, banded.f));
    EXPECT_TRUE(same(whole.b, banded.b));
}

TEST(DetectSizeWithDuplex2, ReverseFeedFindsTheBottomEdgeAsATopEdge) {
    Duplex d = makeDuplex(3);
    Option o = defaults();
    o.bReverseFirst = 1;
    // The answer is compared in the page's own coordinates: feeding in reverse must change neither
    // the sign of the 3 degrees nor the place of the corners.
    const Answers a = run(d, o);
    EXPECT_NEAR(slantDegrees(a.f.vSlant), 3, 1.0);
    expectCornersNear(a.f, d.sheet, 16, "reverse front");
}

TEST(DetectSizeWithDuplex2, FallBacks) {
    // A sheet far shorter than the scan rolls back (see DuplexEnginesTest); skipping the
    // length checks keeps the measured sheet.
    Duplex shortSheet = makeDuplex(2, 8, 0, 0, 200);
    Option o = defaults();
    o.lLeftMargin = 4;
    o.lTopMargin = 2;
    o.lRightMargin = 6;
    o.ulFlags = 2;
    const Answers kept = run(shortSheet, o);
    EXPECT_NE(kept.f.vSlant.y, 0);
    // A roll-back would put the bottom near the end of the scan and make the slant level, so both
    // checks are needed to show that the measurement survived.
    EXPECT_LT(kept.f.lBottom, 450);

    // A scan shorter than the filter window finds nothing.
    synth::Page tinyF = synth::makePage(400, 8, {}, 8), tinyB = synth::makePage(400, 8, {}, 8);
    Engine e;
    auto sf = tinyF.set(), sb = tinyB.set();
    ASSERT_EQ(e.Initialize(sf, sb, defaults(), false), 0);
    e.first(sf, sb);
    Option r = defaults();
    // One result() call fills one Info, so the option has to say which side is wanted.
    r.bFirstSide = 1;
    Info info{};
    e.result(info, r);
    // With no comparison made, the bottom is the page's real height of 8. It is not shortened by
    // the filter window as in the simplex engines, where that would go below zero.
    EXPECT_EQ(info.lBottom, 8);
    EXPECT_EQ(info.lRight, 400);

    // A bottom slant asked for without a five-millimetre bottom margin is not trusted.
    Duplex d = makeDuplex(3);
    Option bs = defaults();
    bs.bBottomSlantF = 1;
    // Five millimetres are 39.4 lines at 200 dpi, so 38 falls just short of the demand.
    bs.lBottomMargin = 38;
    const Answers noMargin = run(d, bs);
    EXPECT_EQ(noMargin.f.vSlant, (tagEDGEPOINT{1, 0}));
    // The bottom slant was asked for on the front alone. The back must keep its own slant, which
    // shows that the sides are judged separately.
    EXPECT_NE(noMargin.b.vSlant.y, 0);
}

TEST(DetectSizeWithDuplex2, CurrentOptionHoldsTheDefaults) {
    // Four blank lines will do, because set-up alone fills the options and no band is fed. The
    // record starts zeroed, so the values checked must come from the engine.
    std::vector<uint8_t> buf(400 * 4, 0);
    CImg::tagIMGSET s{buf.data(), 400, 4, 400, 200, 200, 8, 0};
    Engine e;
    ASSERT_EQ(e.Initialize(s, s, defaults(), false), 0);
    Option cur{};
    e.get_current_option(cur);
    EXPECT_EQ(cur.lInset, 7);
    EXPECT_EQ(cur.lTrimWidth, 5);
    EXPECT_EQ(cur.lThresholdF, 40);
    EXPECT_EQ(cur.lDarkLevelB, 100);
}

TEST(SlantLog, RecordText) {
    EXPECT_EQ(CSlantLog::record({1, 0}), "\r\nCannot detect!\n");
    // {3, 4} rises more than it runs (53.13 degrees), so it is written turned back by a quarter: x
    // becomes 4, y becomes -3 and atan2(-3, 4) is -36.87 degrees. {100, 5} is already near level
    // and keeps its order.
    EXPECT_EQ(CSlantLog::record({3, 4}), "4,-3,-36.869898\n");
    EXPECT_EQ(CSlantLog::record({100, 5}), "100,5,2.862405\n");
}

TEST(SlantLog, OnlyAnExistingFileIsWritten) {
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    // The process id keeps test runs going on at the same time off each other's file, and a
    // leftover from an earlier run is removed because its presence would turn the log on.
    const std::string path = dir + "/slant-" + std::to_string(::getpid()) + ".log";
    std::remove(path.c_str());
    {
        CSlantLog off(path);
        EXPECT_FALSE(off.isOn());
        // Writing to a log that is off must do nothing, so callers need not ask isOn() first.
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
    // The block above has closed the log, so its records are in the file by now. The old text must
    // come first: the log appends and does not truncate.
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
    // The name is cleared before every new case, because symlink() and mkfifo() fail when the path
    // already exists.
    std::remove(path.c_str());
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    {
        CSlantLog log(path);
        // The target is an ordinary file with mode 0600, so the link itself must be the reason for
        // the refusal.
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
    // The target is read at the end, so a write through the link in any step would show up here.
    EXPECT_EQ(ss.str(), "keep\n");
    std::remove(target.c_str());
}

TEST(SlantLog, ProcessLogLivesInThePrivateRuntimeFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(CSlantLog::processPath(), std::string(runtime) + "/detectslant.log");
    // The value is copied because setenv() may invalidate the pointer that getenv() returned, and
    // the last line needs it to restore the environment for later tests.
    const std::string saved = runtime;
    ::setenv("XDG_RUNTIME_DIR", "/tmp", 1);  // shared: no log there
    // An empty path stands for no log. That the answer changes with the variable also shows that
    // the path is worked out on every call and not kept from the first one.
    EXPECT_EQ(CSlantLog::processPath(), "");
    ::setenv("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_EQ(CSlantLog::processPath(), "");
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(SlantLog, ProcessLogStaysOffWithoutItsFileAndTheMarkAlternates) {
    struct stat st {};
    const std::string path = CSlantLog::processPath();
    // Someone may have created the log file to switch logging on; these checks hold only while it
    // is absent, and the last one makes sure that the call did not create it.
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
    // A single result() measures one side and flips the mark once. An odd number of flips must
    // show, which the even count above could not prove.
    EXPECT_NE(CSlantLog::frontMark(), before);
}

}  // namespace
