// Edge emphasis and inversion as steps, and through the generic chain's single-step entry
// points: the kernel's output on a whole page, the same lines from bands with the held-back
// lines, and the pages they refuse.
#include <gtest/gtest.h>

#include <cstring>

#include "ColorSupport.h"
#include "Enhance/Edge/EdgeFunc.h"
#include "Pipeline/CNormalFilter.h"
#include "Pipeline/Enhance/CEmphasisEdge.h"
#include "Pipeline/Enhance/CInverse.h"

using namespace Kdi::Ipvex;
using namespace coltest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

// The record is cleared first, so whatever is not set here reaches the step as zero. RecordChecks
// shows that a wrong ulSize is refused.
tagEMPHASISEDGESTEPINFO edgeStep(int32_t level) {
    tagEMPHASISEDGESTEPINFO r;
    std::memset(&r, 0, sizeof r);
    r.ulSize = EMPHASISEDGESTEPINFO_SIZE;
    r.lLevel = level;
    return r;
}

// The kernels on their own over a whole page, in place.
std::vector<uint8_t> kernelWhole(CImg& page, int32_t level, uintptr_t kind) {
    // The kernel works in a copy because callers pass the same page to the step afterwards.
    CImg copy = page;
    tagEDGEINFO r{};
    r.dwSize = EDGEINFO_SIZE_HANDLE;
    r.lLevel = level;
    // hEdge carries the kernel kind into the create call. The same record must then go to
    // EdgeFuncEx and to the release.
    r.hEdge = kind;
    EXPECT_NE(CreateEdgeFuncHandle(&r), nullptr);
    // One layer record serves as source and destination, so the result is read back from the copy.
    tagKDIIMAGEINFO p = layer(copy);
    EXPECT_EQ(EdgeFuncEx(&p, &p, &r), 0);
    ReleaseEdgeFuncHandle(&r);
    return usedBytes(copy);
}

// level goes into the step's record, kernelLevel straight to the kernel. They differ for
// pixel-order colour, where the step has to add EDGELEVEL_COLOR_V2 itself.
struct EdgeCase {
    const char* name;
    int32_t spp;
    int32_t level;
    int32_t kernelLevel;
    uintptr_t kind;
};

const EdgeCase kEdgeCases[] = {
    {"grey level 4", 1, 4, 4, EDGEKIND_GRAY},
    {"grey cross", 1, 10, 10, EDGEKIND_GRAY},
    {"grey five-column", 1, EDGELEVEL_MS + 3, EDGELEVEL_MS + 3, EDGEKIND_GRAY},
    {"colour level 3", 3, 3, EDGELEVEL_COLOR_V2 + 3, EDGEKIND_PIXEL_ORDER},
};

// The generic chain is abstract; its single-step entry points are all these tests need.
class Chain : public CNormalFilter {
public:
    // The overrides below exist so that the class can be instantiated; the tests call EmphasisEdge
    // and Inverse from the base.
    Chain() : CNormalFilter(nullptr) {}
    const char* getName() const override { return "Chain"; }
    int IP(CImg&) override { return 0; }
    int IPFirst(CImg&) override { return 0; }
    int IPMiddle(CImg&) override { return 0; }
    int IPLast(CImg&) override { return 0; }
};

}  // namespace

TEST(EmphasisEdgeStep, WholePageAsTheKernelGivesIt) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.name);
        CImg page = edgePage(40, 30, c.spp);
        const auto before = usedBytes(page);
        const auto expected = kernelWhole(page, c.kernelLevel, c.kind);
        // If the kernel left the fixture as it was, a step that did nothing would pass the
        // comparison below.
        ASSERT_NE(expected, before) << "the kernel must change the fixture";
        CEmphasisEdge step;
        auto rec = edgeStep(c.level);
        ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
        EXPECT_EQ(page.getHeight(), 30);
        EXPECT_EQ(usedBytes(page), expected);
    }
}

TEST(EmphasisEdgeStep, ColourPagesTakeTheColourKernelFamily) {
    CImg page = edgePage(12, 6, 3);
    CEmphasisEdge step;
    auto rec = edgeStep(2);
    ASSERT_EQ(step.setInfo(page, &rec), RTN_OK);
    EXPECT_EQ(step.edgeRecord().lLevel, EDGELEVEL_COLOR_V2 + 2);
    EXPECT_TRUE(step.holdsKernel());
    CImg grey = edgePage(12, 6, 1);
    // The same step object now gets a grey page with the same record. The level must be worked out
    // afresh from the page, or the colour offset of the first call would remain.
    ASSERT_EQ(step.setInfo(grey, &rec), RTN_OK);
    EXPECT_EQ(step.edgeRecord().lLevel, 2);
}

TEST(EmphasisEdgeStep, BandsGiveTheWholePageWithTheHeldLinesAtTheEnd) {
    for (const EdgeCase& c : kEdgeCases) {
        // The heights add up to the page's 30 lines. In 12, 18, 0 the empty last band still has to
        // deliver the held lines; in 1, 20, 9 the first band is a single line, which the step must
        // keep entirely.
        for (const std::vector<int32_t>& bands : {std::vector<int32_t>{10, 10, 10}, std::vector<int32_t>{12, 18, 0},
                                                  std::vector<int32_t>{1, 20, 9}}) {
            SCOPED_TRACE(std::string(c.name) + " bands " + std::to_string(bands[0]) + "," + std::to_string(bands[1]) +
                         "," + std::to_string(bands[2]));
            CImg page = edgePage(40, 30, c.spp);
            const auto expected = kernelWhole(page, c.kernelLevel, c.kind);
            CIPController<CEmphasisEdge> ctl;
            ASSERT_NE(ctl.create(), nullptr);
            // The mode is set before the first band, since runBands starts the sequence straight
            // away.
            ctl.setMode(IPMODE_STREAM_FLUSH_ALT);
            auto rec = edgeStep(c.level);
            BandRun run = runBands(ctl, page, bands, &rec);
            ASSERT_EQ(run.rc, RTN_OK);
            EXPECT_EQ(run.lines, 30);
            EXPECT_EQ(run.bytes, expected);
            // The first band is short by what the kernel holds; the last makes it up.
            const int32_t held = bands[0] - run.heights[0];
            EXPECT_GT(held, 0);
            EXPECT_EQ(run.heights[1], bands[1]);
            EXPECT_EQ(run.heights[2], bands[2] + held);
            // The last band must also release the kernel, even when it brought no lines of its
            // own.
            EXPECT_FALSE(ctl.get()->holdsKernel());
        }
    }
}

// Colour in line order runs one grey kernel per colour line; bands with held lines must stay
// inside their images and give the kernel's whole-page lines.
TEST(EmphasisEdgeStep, LineOrderColourInBands) {
    CImg page;
    ASSERT_TRUE(page.createImg(21, 30, 8, 3, Kdi::LINE_ORDER, 300, 300));
    auto& d = info(page);
    // 30 lines of three colour rows make 90 rows. The checks are 3 pixels by 5 rows, dark ones
    // between 30 and 36 and bright ones at 220, so edges also fall between the colour rows of one
    // line.
    for (int32_t row = 0; row < 30 * 3; ++row)
        for (int32_t x = 0; x < 21; ++x)
            d.pImage[row * d.lSync + x] = static_cast<uint8_t>((((x / 3) + (row / 5)) % 2) ? 220 : 30 + row % 7);
    const auto before = bytesOf(page);
    const auto expected = kernelWhole(page, 4, EDGEKIND_LINE_ORDER);
    // The step changes its image in place, so it gets a copy and page stays as input for the
    // bands.
    CImg whole = page;
    CEmphasisEdge step;
    auto rec = edgeStep(4);
    ASSERT_EQ(step.IPInterface(whole, &rec), RTN_OK);
    // Unlike pixel-order colour, the level stays at 4 with no colour offset, although the page has
    // three samples.
    EXPECT_EQ(step.edgeRecord().lLevel, 4);
    EXPECT_EQ(usedBytes(whole), expected);

    CIPController<CEmphasisEdge> ctl;
    ASSERT_NE(ctl.create(), nullptr);
    ctl.setMode(IPMODE_STREAM_FLUSH_ALT);
    BandRun run = runBands(ctl, page, {11, 9, 10}, &rec);
    ASSERT_EQ(run.rc, RTN_OK);
    EXPECT_EQ(run.lines, 30);
    EXPECT_EQ(run.bytes.size(), expected.size());
    EXPECT_EQ(run.bytes, expected);
    // An empty vector on both sides would make the next comparison meaningless.
    EXPECT_NE(bytesOf(page), std::vector<uint8_t>());
    // runBands feeds copies cut by bandOf, so the page itself must come through unchanged.
    EXPECT_EQ(bytesOf(page), before);
}

TEST(EmphasisEdgeStep, RecordChecks) {
    CImg page = edgePage(12, 6, 1);
    CEmphasisEdge step;
    auto rec = edgeStep(0);
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR);
    // Back to a valid level, so that the wrong size is the single reason for the refusal.
    rec = edgeStep(4);
    rec.ulSize = 8;
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR);
    EXPECT_EQ(step.setInfo(page, nullptr), RTN_PAR);
    // A level that selects no kernel.
    rec = edgeStep(77);
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR);
    // A refused level must not leave a kernel behind in the step.
    EXPECT_FALSE(step.holdsKernel());
}

TEST(EmphasisEdgeStep, ChainEntryPointBuildsTheStepRecord) {
    Chain chain;
    CImg page = edgePage(40, 30, 1);
    const auto expected = kernelWhole(page, 4, EDGEKIND_GRAY);
    // The chain's record has size 8, the very size the step refuses in RecordChecks, so the chain
    // has to build the step's own record from the level.
    tagEMPHASISEDGEINFO given{8, 4};
    ASSERT_EQ(chain.EmphasisEdge(page, &given), RTN_OK);
    EXPECT_EQ(usedBytes(page), expected);
    EXPECT_EQ(chain.EmphasisEdge(page, nullptr), RTN_PAR);
}

TEST(InverseStep, GreyAndBilevelLines) {
    CImg grey = pipetest::makePage([](int x, int y, int) { return x * 20 + y; }, 5, 3, 1, 300, 300);
    CInverse step;
    // Inversion has no parameters, so a null record is accepted here, unlike in edge emphasis.
    ASSERT_EQ(step.IPInterface(grey, nullptr), RTN_OK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pipetest::pixel(grey, x, y), 255 - (x * 20 + y));

    // Ten pixels in two bytes: both are complemented, the six bits past the width too;
    // bytes beyond them stay.
    CImg bilevel;
    // The third argument sets a line of 4 bytes. Ten pixels fill 2 of them, and the other 2 are
    // padding that must keep its values.
    ASSERT_TRUE(bilevel.createImg(10, 2, 4, 1, 1, Kdi::PIXEL_ORDER, 300, 300));
    auto& b = info(bilevel);
    const uint8_t line[4] = {0xF0, 0x40, 0x11, 0x22};
    std::memcpy(b.pImage, line, 4);
    std::memcpy(b.pImage + 4, line, 4);
    // The band entry point is called directly, without a record.
    ASSERT_EQ(step.IPFirst(bilevel), RTN_OK);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(b.pImage[y * 4 + 0], 0x0F);
        EXPECT_EQ(b.pImage[y * 4 + 1], 0xBF);
        EXPECT_EQ(b.pImage[y * 4 + 2], 0x11);
        EXPECT_EQ(b.pImage[y * 4 + 3], 0x22);
    }
}

TEST(InverseStep, ColourIsRefusedAndLeftAlone) {
    CImg colour = edgePage(6, 4, 3);
    const auto before = bytesOf(colour);
    CInverse step;
    EXPECT_EQ(step.IPInterface(colour, nullptr), RTN_PAR);
    EXPECT_EQ(bytesOf(colour), before);
    uint8_t a[3] = {0, 0x5A, 0xFF};
    uint8_t d[3];
    // The destination comes first: 0x5A becomes 0xA5.
    CInverse::Reverse(d, a, 3);
    EXPECT_EQ(d[0], 0xFF);
    EXPECT_EQ(d[1], 0xA5);
    EXPECT_EQ(d[2], 0x00);

    Chain chain;
    CImg grey = pipetest::makePage([](int x, int, int) { return x; }, 4, 2, 1, 300, 300);
    ASSERT_EQ(chain.Inverse(grey), RTN_OK);
    // The pixel at x = 3 holds 3, and 255 - 3 = 252.
    EXPECT_EQ(pipetest::pixel(grey, 3, 1), 252);
    EXPECT_EQ(chain.Inverse(colour), RTN_PAR);
}
