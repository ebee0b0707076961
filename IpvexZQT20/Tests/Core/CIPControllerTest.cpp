/*
 * Drives a page-processing controller with bands marked first, middle, last or whole, and checks
 * which step method runs on which rows. In whole-page mode the controller takes the bands into its
 * queue and calls IP once on the joined page when the last one comes; when streaming, a band with
 * rows goes straight to the step. RecordingStep logs its calls and inverts the pixels, so both the
 * route and the result can be checked. The queue and the first-band flag persist between execIP
 * calls, so the order of states matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Core/CIPController.h"
#include "Core/ImgAlloc.h"
#include "KdTestEnv.h"
#include "Log/KdiLogger.h"
#include "TestImages.h"

using namespace ipvextest;
using namespace Kdi::Ipvex;

namespace {

// A step that records its calls and inverts every byte it sees, so a test can tell which
// call processed which lines.
class RecordingStep : public CIPBase {
public:
    // A call adds one entry to both vectors, so calls[k] and heights[k] describe the same band.
    std::vector<std::string> calls;
    std::vector<int32_t> heights;
    int failWith = 0;
    bool throwOnIP = false;

    const char* getName() const override { return "Recording"; }
    int IP(CImg& image) override { return record("IP", image); }
    int IPFirst(CImg& image) override { return record("IPFirst", image); }
    int IPMiddle(CImg& image) override { return record("IPMiddle", image); }
    int IPLast(CImg& image) override { return record("IPLast", image); }
    int setInfo(CImg&, void*) override { return 0; }
    int setInfoFirst(CImg&, void*) override { return 0; }
    int setInfoMiddle(CImg&, void*) override { return 0; }
    int setInfoLast(CImg&, void*) override { return 0; }

private:
    int record(const char* what, CImg& image) {
        // Thrown before anything is recorded or inverted, so a throwing call leaves no entry.
        if (throwOnIP) throw std::bad_alloc();
        calls.push_back(what);
        heights.push_back(image.isNull() ? 0 : image.getHeight());
        auto& i = info(image);
        for (uint32_t k = 0; i.pImage && k < i.tImageSize; ++k) i.pImage[k] ^= 0xFF;
        // The pixels are already inverted when an error code is returned.
        return failWith;
    }
};

CImg band(int32_t h, int seed = 0) {
    CImg b;
    makeGrey(b, 16, h, seed);
    return b;
}

TEST(CIPController, WholePageStepFedAsBands) {
    CIPController<RecordingStep> c;
    RecordingStep* step = c.create();
    c.setMode(IPMODE_WHOLE_PAGE);
    std::vector<uint8_t> expected;
    int states[] = {IMAGESTATE_FIRST, IMAGESTATE_MIDDLE, IMAGESTATE_LAST};
    int heights[] = {100, 100, 50};
    CImg image;
    for (int k = 0; k < 3; ++k) {
        image = band(heights[k], k * 7);
        // Collected before execIP, because a queued band is moved out and leaves image empty.
        for (uint8_t v : bytesOf(image)) expected.push_back(v ^ 0xFF);
        ASSERT_EQ(execIP(c, image, nullptr, states[k]), 0);
        if (k < 2) {
            EXPECT_TRUE(image.isNull()) << "band " << k;
        }
    }
    // The last band's image comes back as the joined page: 100 + 100 + 50 rows.
    EXPECT_EQ(image.getHeight(), 250);
    EXPECT_EQ(bytesOf(image), expected);
    EXPECT_EQ(step->calls, (std::vector<std::string>{"IP"}));
    EXPECT_TRUE(c.queue().empty());
    // Finishing the page sets the flag again, so the next band counts as a first one.
    EXPECT_TRUE(c.first());
}

TEST(CIPController, WholePageStepRefusesMismatchedBand) {
    CIPController<RecordingStep> c;
    RecordingStep* step = c.create();
    c.setMode(IPMODE_WHOLE_PAGE);
    CImg image = band(10);
    ASSERT_EQ(execIP(c, image, nullptr, IMAGESTATE_FIRST), 0);
    CImg wider;
    makeGrey(wider, 20, 10);
    // A band 20 wide cannot join a queue 16 wide. It stays with the caller, and the queue keeps
    // its one band.
    EXPECT_EQ(execIP(c, wider, nullptr, IMAGESTATE_MIDDLE), RTN_NOT_SUPPORTED);
    EXPECT_FALSE(wider.isNull());
    EXPECT_EQ(c.queue().count(), 1u);
    // The last band is refused too: the short page is never processed as if complete.
    CImg last;
    makeGrey(last, 20, 10);
    EXPECT_EQ(execIP(c, last, nullptr, IMAGESTATE_LAST), RTN_NOT_SUPPORTED);
    EXPECT_TRUE(step->calls.empty());
    // Even a refused last band ends the page and empties the queue.
    EXPECT_TRUE(c.queue().empty());
}

TEST(CIPController, StreamingStepSeesBands) {
    // Without a setMode call the bands are streamed, not queued.
    CIPController<RecordingStep> c;
    RecordingStep* step = c.create();
    CImg a = band(4), b = band(4), d = band(4);
    EXPECT_EQ(execIP(c, a, nullptr, IMAGESTATE_FIRST), 0);
    EXPECT_EQ(execIP(c, b, nullptr, IMAGESTATE_MIDDLE), 0);
    EXPECT_EQ(execIP(c, d, nullptr, IMAGESTATE_LAST), 0);
    EXPECT_EQ(step->calls, (std::vector<std::string>{"IPFirst", "IPMiddle", "IPLast"}));
}

TEST(CIPController, EmptyBandsAndFlushModes) {
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"plain streaming skips empty last band", IPMODE_STREAM, {"IPFirst"}},
        {"mode 2 flushes on empty last band", IPMODE_STREAM_FLUSH, {"IPFirst", "IPLast"}},
        {"mode 3 flushes on empty last band", IPMODE_STREAM_FLUSH_ALT, {"IPFirst", "IPLast"}},
    };
    for (const auto& tc : cases) {
        CIPController<RecordingStep> c;
        RecordingStep* step = c.create();
        c.setMode(tc.mode);
        CImg empty, first = band(4);
        EXPECT_EQ(execIP(c, empty, nullptr, IMAGESTATE_FIRST), 0) << tc.name;
        EXPECT_TRUE(c.first()) << tc.name;  // an empty band does not start the page
        // The state says middle, yet this is the first band with rows, so the step gets IPFirst.
        EXPECT_EQ(execIP(c, first, nullptr, IMAGESTATE_MIDDLE), 0) << tc.name;
        CImg last;
        // In the flush modes IPLast runs even though this band has no rows; plain streaming
        // returns 0 without calling the step.
        EXPECT_EQ(execIP(c, last, nullptr, IMAGESTATE_LAST), 0) << tc.name;
        EXPECT_EQ(step->calls, tc.expected) << tc.name;
    }
}

TEST(CIPController, LastBandWithoutEarlierBandIsWholePage) {
    CIPController<RecordingStep> c;
    RecordingStep* step = c.create();
    CImg empty;
    EXPECT_EQ(execIP(c, empty, nullptr, IMAGESTATE_FIRST), 0);
    // No rows came before, so this band is the whole page and goes to IP, not IPLast.
    CImg last = band(9);
    EXPECT_EQ(execIP(c, last, nullptr, IMAGESTATE_LAST), 0);
    EXPECT_EQ(step->calls, (std::vector<std::string>{"IP"}));
    EXPECT_EQ(step->heights, (std::vector<int32_t>{9}));
}

TEST(CIPController, FirstBandAfterAbandonedPageDropsStaleQueue) {
    CIPController<RecordingStep> c;
    RecordingStep* step = c.create();
    c.setMode(IPMODE_WHOLE_PAGE);
    CImg stale = band(30);
    ASSERT_EQ(execIP(c, stale, nullptr, IMAGESTATE_FIRST), 0);
    CImg stale2 = band(30);
    ASSERT_EQ(execIP(c, stale2, nullptr, IMAGESTATE_MIDDLE), 0);
    EXPECT_EQ(c.queue().count(), 2u);
    // No last band: the next page starts.
    CImg fresh = band(5);
    ASSERT_EQ(execIP(c, fresh, nullptr, IMAGESTATE_FIRST), 0);
    EXPECT_EQ(c.queue().count(), 1u);
    CImg last = band(6);
    ASSERT_EQ(execIP(c, last, nullptr, IMAGESTATE_LAST), 0);
    // The 60 stale rows are gone: 5 + 6 = 11.
    EXPECT_EQ(step->heights, (std::vector<int32_t>{11}));
}

TEST(CIPController, StepErrorsAndExceptionsBecomeCodes) {
    CIPController<RecordingStep> c;
    RecordingStep* step = c.create();
    step->failWith = RTN_PAR;
    CImg image = band(3);
    // The step's own code passes through unchanged, while the bad_alloc below is caught and
    // becomes RTN_MEMORY.
    EXPECT_EQ(execIP(c, image, nullptr, IMAGESTATE_WHOLE), RTN_PAR);
    step->failWith = 0;
    step->throwOnIP = true;
    EXPECT_EQ(execIP(c, image, nullptr, IMAGESTATE_WHOLE), RTN_MEMORY);
}

TEST(CIPController, ClearDestroysStep) {
    CIPController<RecordingStep> c;
    EXPECT_EQ(c.get(), nullptr);
    c.create();
    EXPECT_NE(c.get(), nullptr);
    // A second create() returns the step already there instead of replacing it.
    RecordingStep* same = c.create();
    EXPECT_EQ(same, c.get());
    c.clear();
    EXPECT_EQ(c.get(), nullptr);
}

TEST(CIPController, BadStateReturns4AndIsLogged) {
    // The file is given old text that must not survive createLogger, since the comparison at the
    // end covers the whole file.
    std::string path = kdtest::privateHome() + "/controller.log";
    { std::ofstream(path) << "old text\n"; }
    Kdi::KdiLogger::releaseLogger();
    Kdi::KdiLogger::createLogger(path.c_str());
    ASSERT_TRUE(Kdi::KdiLogger::isLogOn());

    CIPController<RecordingStep> c;
    RecordingStep* step = c.create();
    CImg image = band(2);
    // State 7 is not a known one: the step is not called, but the result is still logged, with the
    // state in brackets.
    EXPECT_EQ(execIP(c, image, nullptr, 7), RTN_STATE);
    EXPECT_TRUE(step->calls.empty());
    EXPECT_EQ(execIP(c, image, nullptr, IMAGESTATE_WHOLE), 0);
    Kdi::KdiLogger::releaseLogger();

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), std::string(21, ' ') + "Recording.IP[7] return 4\n" +
                              std::string(21, ' ') + "Recording.IP[0] return 0\n");
}

}  // namespace
