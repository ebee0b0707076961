/*
 * Runs synthetic scans through the library's entry functions and checks return codes, finished
 * pages and what becomes of the images passed in. A raw scan, whole or cut into first, middle and
 * last bands, goes in with a settings record; the page comes out of the whole call or of the last
 * band, and the raw image is used up on success. The sensor offset set by setOffset outlives a
 * call, so tests that change it put the default back. Other tests build chains of their own to
 * check logging and the guard against nested calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "EntryPoints.h"
#include "KdTestEnv.h"
#include "Log/KdiLogger.h"
#include "Pipeline/CSpecialFilter.h"
#include "PipelineFixtures.h"
#include "Rotation/CRotate90x.h"
#include "TestImages.h"

using namespace ipvextest;
using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace pipetest;

namespace {

TEST(EntryPoints, NullRecordLeavesImagesAlone) {
    CImg out, raw = rawSimplexBand(4, 0, 2);
    // The result image starts with a picture of its own, so the comparison would notice a refusal
    // that cleared or replaced it.
    makeGrey(out, 3, 3, 9);
    auto outBefore = bytesOf(out), rawBefore = bytesOf(raw);
    EXPECT_EQ(FilterSimplex(out, raw, nullptr), RTN_PAR);
    EXPECT_EQ(bytesOf(out), outBefore);
    EXPECT_EQ(bytesOf(raw), rawBefore);
    CImg front, back;
    EXPECT_EQ(FilterDuplex(front, back, raw, nullptr), RTN_PAR);
    EXPECT_EQ(NormalFilterSimplex(out, raw, nullptr, true), RTN_PAR);
    EXPECT_EQ(bytesOf(out), outBefore);
}

TEST(EntryPoints, WrongRecordSizeIsRefused) {
    auto rec = simplexRecord(4, 2);
    // Only the size is changed in an otherwise usable record, so the refusal must come from the
    // size check.
    rec.ulSize = 220;
    CImg out, raw = rawSimplexBand(4, 0, 2);
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_PAR);
    EXPECT_TRUE(out.isNull());
}

TEST(EntryPoints, SimplexWholePageIsUnmirrored) {
    auto rec = simplexRecord(5, 3);
    CImg out, raw = rawSimplexBand(5, 0, 3);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), 0);
    // A successful call empties the raw image, whereas the refused call in the first test leaves
    // it whole.
    EXPECT_TRUE(raw.isNull());
    ASSERT_EQ(out.getWidth(), 5);
    ASSERT_EQ(out.getHeight(), 3);
    EXPECT_EQ(info(out).ulRGBOrder, Kdi::PIXEL_ORDER);
    // The expected values rise from left to right, so a row still mirrored would show 4 instead of
    // 0 at the left edge of row 0.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(pixel(out, x, y), y * 16 + x);
}

TEST(EntryPoints, SimplexBandsComeOutAsOnePageAtTheLastCall) {
    // The page height is the sum of the bands, 100 + 100 + 37. The first two calls succeed but
    // leave the result null, because the lines are held in the chain until the last call.
    auto rec = simplexRecord(6, 237);
    CImg out;
    CImg a = rawSimplexBand(6, 0, 100);
    ASSERT_EQ(FilterSimplexFirst(out, a, &rec), 0);
    EXPECT_TRUE(out.isNull());
    CImg b = rawSimplexBand(6, 100, 100);
    ASSERT_EQ(FilterSimplexMiddle(out, b, &rec), 0);
    EXPECT_TRUE(out.isNull());
    CImg c = rawSimplexBand(6, 200, 37);
    ASSERT_EQ(FilterSimplexLast(out, c, &rec), 0);
    ASSERT_EQ(out.getHeight(), 237);
    // Rows 99 and 100 lie on either side of the first seam, the others at the two ends. The values
    // wrap at 256: row 100 gives 1600 + x, stored as 64 + x.
    for (int y : {0, 99, 100, 236})
        for (int x = 0; x < 6; ++x) ASSERT_EQ(pixel(out, x, y), static_cast<uint8_t>(y * 16 + x));
}

TEST(EntryPoints, SimplexRefusesRawDataItCannotRead) {
    auto rec = simplexRecord(4, 2);
    CImg out, raw;
    // Four samples of 16 bits fill the sync of 8, so the image is sound in itself and it is the
    // chain that refuses it.
    ASSERT_TRUE(raw.createImg(4, 2, 8, 16, 1, Kdi::LINE_ORDER));
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_PAR);
    EXPECT_TRUE(out.isNull());
}

TEST(EntryPoints, ShadingRecordReachesTheShadingStep) {
    auto rec = simplexRecord(4, 2);
    // A chain that ignored the shading record would succeed here, so the failure proves that the
    // pointer is passed down to the step.
    tagSHADINGINFO shading;
    shading.ulSize = kShadingInfoSize + 1;  // refused by the step
    rec.SpecialFilterInfo.pShadingInfo = &shading;
    CImg out, raw = rawSimplexBand(4, 0, 2);
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_PAR);
    EXPECT_TRUE(out.isNull());
}

TEST(EntryPoints, DeskewWithoutCornerRecordRunsNothing) {
    auto rec = simplexRecord(4, 2);
    rec.NormalFilterInfo.bSkewCorrection = 1;
    CImg out, raw = rawSimplexBand(4, 0, 2);
    // The bytes are kept to show that the refusal comes before a step has worked on the raw image.
    auto before = bytesOf(raw);
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_PAR);
    EXPECT_EQ(bytesOf(raw), before);
}

TEST(EntryPoints, DuplexBandsWithSensorOffset) {
    // 100 dpi and 1270/25400 inch: the back starts 5 lines late. The scanner reads 16 lines
    // for a 12-line page, in bands of 4.
    ASSERT_EQ(setOffset(1270), 1270);
    auto rec = duplexRecord(3, 12, 100);
    CImg front, back;
    for (int band = 0; band < 3; ++band) {
        CImg raw = rawDuplexBand(3, band * 4, 4, 100);
        int rc = band == 0 ? FilterDuplexFirst(front, back, raw, &rec)
                           : FilterDuplexMiddle(front, back, raw, &rec);
        ASSERT_EQ(rc, 0);
        // Both results stay null until the last band, as with one-sided scans.
        EXPECT_TRUE(front.isNull());
        EXPECT_TRUE(back.isNull());
    }
    CImg raw = rawDuplexBand(3, 12, 4, 100);
    ASSERT_EQ(FilterDuplexLast(front, back, raw, &rec), 0);
    // The default has to return before the offset checks further down, which expect 73 lines at
    // 300 dpi.
    setOffset(CSpecialFilter::kDefaultSensorOffset);

    // Both sides come out at the output record's 12 lines. The back sensor saw 11 of them;
    // without a shading step the line it never saw is left zero.
    ASSERT_EQ(front.getHeight(), 12);
    ASSERT_EQ(back.getHeight(), 12);
    ASSERT_EQ(front.getWidth(), 3);
    ASSERT_EQ(back.getWidth(), 3);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(pixel(front, x, y), y * 16 + x);
    // Shifted by the 5 late lines, the back runs from 168 in row 0 to 248 in row 10, which still
    // fits a byte without wrapping.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(pixel(back, x, y), 128 + (y + 5) * 8 + x);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(back, x, 11), 0);
}

TEST(EntryPoints, FailingDuplexCallKeepsCallersImages) {
    auto rec = duplexRecord(3, 4, 300);
    CImg front, back;
    // Both images hold different pictures beforehand, so clearing, replacing or swapping them
    // would show.
    makeGrey(front, 2, 2, 1);
    makeGrey(back, 2, 2, 2);
    auto f = bytesOf(front), b = bytesOf(back);
    CImg raw;
    ASSERT_TRUE(raw.createImg(6, 4, 8, 3, Kdi::PIXEL_ORDER));  // pixel order: refused
    EXPECT_EQ(FilterDuplex(front, back, raw, &rec), RTN_PAR);
    EXPECT_EQ(bytesOf(front), f);
    EXPECT_EQ(bytesOf(back), b);
}

TEST(EntryPoints, FolioDuplexGivesOneJoinedPage) {
    auto rec = duplexRecord(3, 2, 300);
    rec.bFolio = 1;
    // With no offset the back has both of its lines within the two lines scanned.
    setOffset(0);
    CImg front, back, raw = rawDuplexBand(3, 0, 2, 300);
    ASSERT_EQ(FilterDuplex(front, back, raw, &rec), 0);
    setOffset(CSpecialFilter::kDefaultSensorOffset);
    EXPECT_TRUE(back.isNull());
    ASSERT_EQ(front.getWidth(), 6);
    ASSERT_EQ(front.getHeight(), 2);
    // Column 3 is the first column of the back: the front gives 1 * 16 + 0 = 16 in row 1, the back
    // 128 + 1 * 8 + 0 = 136.
    EXPECT_EQ(pixel(front, 0, 1), 16);
    EXPECT_EQ(pixel(front, 3, 1), 136);
}

TEST(EntryPoints, CardScanTurnsTheOtherWay) {
    // A card with a dark block in one corner, fed as cards are: the card feed turns the scan
    // round, the card is cut out where it was found, and the caller's quarter turn then runs
    // the other way round.
    constexpr int32_t kW = 240, kH = 200;
    const LevelSheet card{40, 30, 160, 100, 180, 230, 50, 4, 100};
    // The record keeps only pointers to points and feed, so these belong to the test and must live
    // as long as the record. Calling the lambda again resets both before the next scan.
    auto cardRecord = [&](tagDETECT4POINTSINFO& points, tagFEEDINGDIRECTIONINFO& feed) {
        auto rec = simplexRecord(kW, kH);
        std::memset(&points, 0, sizeof points);
        points.ulSize = 100;
        points.lBottomMargin = kH - (card.top + card.height);
        feed = {20, 180, kH, 0, 0};
        rec.SpecialFilterInfo.bCardScan = 1;
        rec.SpecialFilterInfo.pDetect4PointsInfo = &points;
        rec.SpecialFilterInfo.pFeedingDirectionInfo = &feed;
        return rec;
    };

    tagDETECT4POINTSINFO points;
    tagFEEDINGDIRECTIONINFO feed;
    auto rec = cardRecord(points, feed);
    // The first run has no quarter turn and gives the reference page for the comparison below.
    CImg plain, raw = rawSimplexBand(sheetScan(card), kW, 0, kH);
    ASSERT_EQ(FilterSimplex(plain, raw, &rec), 0);
    ASSERT_EQ(plain.getWidth(), kW);
    ASSERT_EQ(plain.getHeight(), kH);
    // Pixels within 12 grey levels of the paper and of the dark block are counted. Without this
    // check an empty page would pass the later comparisons of size and angle unnoticed.
    int paper = 0, block = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            paper += std::abs(pixel(plain, x, y) - card.paper) <= 12;
            block += std::abs(pixel(plain, x, y) - card.mark) <= 12;
        }
    ASSERT_GT(paper, card.width * card.height / 2);  // the card was found and kept
    ASSERT_GT(block, 800);

    tagROTATE90XINFO turn{8, 90};
    rec = cardRecord(points, feed);
    rec.NormalFilterInfo.pRotate90xInfo = &turn;
    CImg out;
    raw = rawSimplexBand(sheetScan(card), kW, 0, kH);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), 0);
    // The angle is reversed for the run only; the caller's record still says 90.
    EXPECT_EQ(turn.lDegree, 90);
    // The reference page is turned directly by both angles. The two results must differ, or
    // matching the 270 degree one would prove nothing about the direction.
    CImg byQuarter = plain, byThreeQuarters = plain;
    tagROTATE90XINFO quarter{8, 90}, threeQuarters{8, 270};
    ASSERT_EQ(CRotate90x().IPInterface(byQuarter, &quarter), 0);
    ASSERT_EQ(CRotate90x().IPInterface(byThreeQuarters, &threeQuarters), 0);
    ASSERT_NE(bytesOf(byQuarter), bytesOf(byThreeQuarters));
    // A quarter turn swaps the sides, so the width becomes the scan height, 200.
    ASSERT_EQ(out.getWidth(), kH);
    EXPECT_EQ(bytesOf(out), bytesOf(byThreeQuarters));

    // A card scan cannot do without the feeding direction record and is refused when it is
    // missing.
    rec.SpecialFilterInfo.pFeedingDirectionInfo = nullptr;
    CImg raw2 = rawSimplexBand(3, 0, 2), out2;
    EXPECT_EQ(FilterSimplex(out2, raw2, &rec), RTN_PAR);
}

TEST(EntryPoints, NormalFilterOnFinishedPage) {
    auto rec = simplexRecord(3, 2);
    tagROTATE90XINFO front{8, 180};
    rec.NormalFilterInfo.pRotate90xInfo = &front;
    CImg in, out;
    ASSERT_TRUE(in.createImg(3, 1, 8, 1, Kdi::PIXEL_ORDER));
    fill(in, {1, 2, 3});
    ASSERT_EQ(NormalFilterSimplex(out, in, &rec, true), 0);
    // The turn by 180 degrees reverses the single row. The output keeps the one row of the image
    // passed in, although the record was made for two.
    EXPECT_EQ(bytesOf(out), (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_TRUE(in.isNull());
}

TEST(EntryPoints, OffsetsAndDummyPixels) {
    EXPECT_EQ(getOffset(300), 73);
    // Twice 73 would be 146, so 147 shows that the lines are worked out from the physical offset
    // at each resolution and not scaled up from the 300 dpi result.
    EXPECT_EQ(getOffset(600), 147);
    EXPECT_EQ(getOffset(-300), -73);
    EXPECT_EQ(getDummyPixelCount(300), 0);
    EXPECT_EQ(getDummyPixelCount(600), 0);
    EXPECT_EQ(setOcrPath(nullptr), -1);
    EXPECT_EQ(setOcrPath("/opt/ocr"), 0);
}

TEST(EntryPoints, CalibrationStartsThroughTheEngine) {
    tagADJUSTINFO info{};
    info.ulSize = kAdjustInfoSize;
    info.lXResolution = 300;
    info.ScanMode = kAdjustScanModeColor;
    // The caller's own record comes back, with the codes of the scans written into it, and not a
    // copy.
    EXPECT_EQ(AdjustLightFirst(&info), &info);
    EXPECT_EQ(info.ScanInfo[0], kAdjustScanCodeDark);
    EXPECT_EQ(info.ScanInfo[2], 0);
    EXPECT_EQ(AdjustLightFirst(nullptr), nullptr);
}

TEST(EntryPoints, FurtherPipelineObjects) {
    // The overloads with a handle run the chain createIpvex made. A null handle is refused when
    // filtering but accepted by deleteIpvex.
    void* h = createIpvex();
    ASSERT_NE(h, nullptr);
    auto rec = simplexRecord(4, 2);
    CImg out, raw = rawSimplexBand(4, 0, 2);
    EXPECT_EQ(FilterSimplex(h, out, raw, &rec), 0);
    EXPECT_EQ(out.getHeight(), 2);
    EXPECT_EQ(FilterSimplex(nullptr, out, raw, &rec), RTN_PAR);
    deleteIpvex(h);
    deleteIpvex(nullptr);
}

#ifndef NDEBUG
// Both guards must be alive together on one filter for the nested entry to be noticed.
// EXPECT_DEATH runs the block in a child process, so the abort does not end the test run.
TEST(EntryPointsDeathTest, ReentryIsCaughtInDebugBuilds) {
    CSpecialFilter filter(nullptr);
    EXPECT_DEATH(
        {
            CSpecialFilter::CallGuard outer(filter);
            CSpecialFilter::CallGuard inner(filter);
        },
        "pipeline entered");
}
#endif

TEST(EntryPoints, PipelineLogsOnlyWhenItsFileExists) {
    // A logger left active by another test would make the chain's own request for a log file
    // change nothing.
    Kdi::KdiLogger::releaseLogger();
    const std::string absent = kdtest::privateHome() + "/absent-pipeline.log";
    {
        CSpecialFilter filter(absent.c_str());
        EXPECT_FALSE(Kdi::KdiLogger::isLogOn());
    }
    struct stat st {};
    EXPECT_NE(::stat(absent.c_str(), &st), 0);

    const std::string path = kdtest::privateHome() + "/pipeline.log";
    { std::ofstream(path) << "previous run\n"; }
    {
        CSpecialFilter filter(path.c_str());
        ASSERT_TRUE(Kdi::KdiLogger::isLogOn());
        auto rec = simplexRecord(4, 2);
        CImg raw = rawSimplexBand(4, 0, 2);
        ASSERT_EQ(filter.IPInterface(raw, &rec), 0);
    }
    EXPECT_FALSE(Kdi::KdiLogger::isLogOn());  // released with the chain
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // The old text is gone and the dump of the settings record now opens the log, followed by one
    // line for each step. Step names are padded on the left so that their return codes line up.
    EXPECT_EQ(log.find("previous run"), std::string::npos);
    EXPECT_EQ(log.rfind("<FILTERSIMPLEXINFO>\n", 0), 0u);
    EXPECT_NE(log.find("        CollectArrayForSimplex.IP[0] return 0\n"), std::string::npos);
    EXPECT_NE(log.find("                      MakePage.IP[0] return 0\n"), std::string::npos);
}

// A chain made by the library's entry logs to Ipvex.log in the private runtime folder, never
// in a shared one; a link, a FIFO or a file others may write planted under that name is
// neither followed nor written, and the chain still filters.
TEST(EntryPoints, ChainsLogInThePrivateRuntimeFolderAndNeverIntoPlantedFiles) {
    Kdi::KdiLogger::releaseLogger();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    const std::string path = Kdi::KdiLogger::defaultPath();
    EXPECT_EQ(path, std::string(runtime) + "/Ipvex.log");
    const auto readAll = [](const std::string& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Runs one page through a chain of the entry; whether that chain logged.
    const auto filterOnePage = [] {
        void* chain = createIpvex();
        EXPECT_NE(chain, nullptr);
        // Read while the chain is alive, because deleting it also releases the log.
        const bool logging = Kdi::KdiLogger::isLogOn();
        auto rec = simplexRecord(4, 2);
        CImg out, raw = rawSimplexBand(4, 0, 2);
        EXPECT_EQ(FilterSimplex(chain, out, raw, &rec), 0);
        deleteIpvex(chain);
        return logging;
    };

    { std::ofstream(path) << "previous run\n"; }
    ::chmod(path.c_str(), 0600);
    EXPECT_TRUE(filterOnePage());
    const std::string log = readAll(path);
    EXPECT_EQ(log.find("previous run"), std::string::npos);
    EXPECT_NE(log.find("MakePage.IP[0] return 0\n"), std::string::npos) << log;
    // The name must be free again before a link or a FIFO can be created under it.
    std::remove(path.c_str());

    const std::string target = kdtest::privateHome() + "/ipvex-log-target";
    { std::ofstream(target) << "keep\n"; }
    ::chmod(target.c_str(), 0600);
    // Each entry puts something different under the log's name and reports whether that worked, so
    // a failed setup is not mistaken for a refusal.
    const struct {
        const char* name;
        std::function<bool()> plant;
    } plants[] = {
        {"a symbolic link to the user's file", [&] { return ::symlink(target.c_str(), path.c_str()) == 0; }},
        {"a FIFO", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"a file others may write",
         [&] {
             { std::ofstream(path) << ""; }
             return ::chmod(path.c_str(), 0666) == 0;
         }},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.name);
        ASSERT_TRUE(plant.plant());
        EXPECT_FALSE(filterOnePage());
        struct stat st {};
        // lstat looks at the entry itself and does not follow the link, so only the plain file is
        // read here. Reading the FIFO would wait for a writer that never comes.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            EXPECT_EQ(readAll(path), "");
        }
        std::remove(path.c_str());
    }
    EXPECT_EQ(readAll(target), "keep\n");
    std::remove(target.c_str());

    // A runtime folder others may write is no place for it: no log at all.
    const std::string saved = runtime;
    ::setenv("XDG_RUNTIME_DIR", "/tmp", 1);
    // The variable is put back from the copy in saved, since setenv may invalidate the text getenv
    // pointed to.
    EXPECT_EQ(Kdi::KdiLogger::defaultPath(), "");
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(EntryPoints, CallGuardClearsOnExit) {
    // The flag has to fall when the guard leaves its scope, or the next call on the chain would
    // count as a nested one.
    CSpecialFilter filter(nullptr);
    {
        CSpecialFilter::CallGuard guard(filter);
        EXPECT_TRUE(filter.inCall());
    }
    EXPECT_FALSE(filter.inCall());
}

}  // namespace
