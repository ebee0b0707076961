/*
 * Checks the colour gap correction from its parts up to whole pages: packing colours into 15-bit
 * words, the class and judge tables, the row side check, and then ColorGapCorrect itself. A page
 * goes through either in one call or as strips that share one record. Between strip calls the
 * record's handle keeps the lines held back, so the same record must be passed on until a call
 * with bLast set flushes them and clears the handle. The page tests paint small scenes and compare
 * the output with values worked out by hand or with the result of the other path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "Color/CBuildDefColorGapMap.h"
#include "Color/CKdiColorGap.h"
#include "Color/ColorGapCorrect.h"
#include "Color/ColorGapTables.h"
#include "ColorTestImage.h"

using ctest::Pic;

namespace {

// The zeroed fields mean no handle yet, no caller tables and light order 0; each test then sets
// just the fields it is about.
COLORGAPINFO gapRecord(bool last) {
    COLORGAPINFO r{};
    r.dwSize = COLORGAPINFO_SIZE;
    r.bLast = last ? 1 : 0;
    return r;
}

// A view of lines [from, from + count) of p.
tagKDIIMAGEINFO rows(Pic& p, int32_t from, int32_t count) {
    // The view shares the pixels of p, so writing through it changes the page and p must outlive
    // it. The range is not checked against the page height.
    tagKDIIMAGEINFO v = p.info;
    v.lpImage = p.at(0, from);
    v.lHeight = count;
    return v;
}

// Neutral rows (208, 200, 200) with a two-line coloured band at rows 4 and 5: a dark-red row
// (class 0) and a dark-blue row (class 1) between boundary rows of class 24.
void bandScene(Pic& p) {
    // Rows 4 and 5 are overwritten after the fill, so the page needs at least six rows.
    p.fillRgb(208, 200, 200);
    for (int32_t x = 0; x < p.w; ++x) {
        p.rgb(x, 4, 80, 40, 40);
        p.rgb(x, 5, 40, 40, 72);
    }
}

// Feeds p through the strip path in strips of the given height; returns the output.
std::vector<uint8_t> runStrips(Pic& src, int32_t strip, int32_t* linesOut = nullptr) {
    // The output starts at zero, so a line that was never delivered shows up as a difference in
    // the caller's comparison.
    Pic out(src.w, src.h, 3, 0);
    auto info = gapRecord(false);
    int32_t written = 0;
    for (int32_t y = 0; y < src.h; y += strip) {
        const int32_t n = std::min(strip, src.h - y);
        // The last strip may be shorter than the others: 30 lines in strips of 4 end with y = 28
        // and n = 2, and 28 + 2 reaches the height, which sets bLast.
        info.bLast = y + n >= src.h ? 1 : 0;
        auto in = rows(src, y, n);
        // The view offers the whole room that is left, because the last call hands out the held
        // lines besides its own strip.
        auto dst = rows(out, written, src.h - written);
        EXPECT_EQ(ColorGapCorrect(&dst, &in, &info), 0);
        // The call rewrites lHeight with the number of lines it delivered. That can differ from n,
        // so the write position must advance by this value.
        written += dst.lHeight;
    }
    EXPECT_EQ(info.hHandle, nullptr);
    if (linesOut) *linesOut = written;
    return out.px;
}

}  // namespace

TEST(ColorGapWords, PackAndUnpack) {
    // Each sample keeps its top five bits: 0x0F gives 1, 0xF8 gives 31 and 0x27 gives 4. Unpacking
    // cannot restore the low three bits, so 0x0F returns as 0x08, 0x27 as 0x20, and full white as
    // 0xF8F8F8.
    const uint8_t px[3] = {0x0F, 0xF8, 0x27};
    EXPECT_EQ(ColorToWord(px), (1u << 10) | (31u << 5) | 4u);
    EXPECT_EQ(WordToColor((1u << 10) | (31u << 5) | 4u), 0x08u | 0xF8u << 8 | 0x20u << 16);
    EXPECT_EQ(WordToColor(32767), 0xF8F8F8u);
}

TEST(ColorGapTables, KnownClassesAndJudgeCount) {
    struct Case {
        uint32_t word;
        uint8_t cls;
    };
    const uint8_t* built = ColorGapTables::ByteColorMap();
    for (int32_t dpi : {100, 200, 300, 400, 600}) {
        std::vector<uint8_t> t(COLORGAP_CLASS_MAP_SIZE);
        ASSERT_TRUE(CBuildDefColorGapMap(dpi, nullptr).Build(t.data()));
        // Word 31744 is 31 << 10, the first sample at full strength alone, and 31 is the third
        // sample alone. These four words must have the same class at each listed resolution and in
        // the built-in map.
        for (const Case c : {Case{0, 19}, Case{32767, 27}, Case{31744, 4}, Case{31, 5}}) {
            EXPECT_EQ(t[c.word], c.cls) << dpi << " word " << c.word;
            EXPECT_EQ(built[c.word], c.cls);
        }
    }
    const uint8_t* judge = ColorGapTables::ColorGapBoolMap();
    // The judge map has 32 × 32 entries, indexed by one class << 5 | another. The sum catches a
    // single changed entry even outside the pairs tested below.
    EXPECT_EQ(std::accumulate(judge, judge + 1024, 0), 271);
    EXPECT_EQ(judge[27 << 5 | 0], 1);
    EXPECT_EQ(judge[0 << 5 | 1], 1);
    EXPECT_EQ(judge[1 << 5 | 24], 1);
    EXPECT_EQ(judge[4 << 5 | 4], 0);
    for (int32_t here = 0; here < 32; ++here) EXPECT_EQ(judge[31 << 5 | here], 0);
}

TEST(ColorGapTables, ClassTestsAt300Dpi) {
    const CBuildDefColorGapMap b(300, nullptr);
    // Packs red into the low byte and blue into the third, the layout that WordToColor also
    // returns.
    auto cls = [&](uint32_t r, uint32_t g, uint32_t bl) { return b.IsDoubtColor(r | g << 8 | bl << 16); };
    EXPECT_EQ(cls(80, 40, 40), 0);     // dark red
    EXPECT_EQ(cls(40, 40, 72), 1);     // dark blue
    EXPECT_EQ(cls(208, 200, 200), 24); // light neutral, red strongest
    EXPECT_EQ(cls(200, 200, 200), 27); // light grey
    EXPECT_EQ(cls(40, 120, 40), 2 + 8);  // green, red weakest (tie goes to red)
    EXPECT_EQ(cls(0, 248, 0), 31);       // strong green never forms a gap
}

TEST(ColorGapTables, ParamRecordOnlyWithItsExactSize) {
    tagGAPPARAM p{};
    p.dwSize = 52;
    // The same 13 zeros are used twice. With the wrong size they must leave the default map as it
    // is; with GAPPARAM_SIZE they must change it.
    for (int32_t i = 0; i < 13; ++i) p.T[i] = 0;
    std::vector<uint8_t> defaults(COLORGAP_CLASS_MAP_SIZE), ignored(COLORGAP_CLASS_MAP_SIZE), used(COLORGAP_CLASS_MAP_SIZE);
    CBuildDefColorGapMap(300, nullptr).Build(defaults.data());
    CBuildDefColorGapMap(300, &p).Build(ignored.data());
    EXPECT_EQ(ignored, defaults);
    p.dwSize = GAPPARAM_SIZE;
    CBuildDefColorGapMap(300, &p).Build(used.data());
    EXPECT_NE(used, defaults);
    // A resolution of 0 makes Build report failure, so a caller has to check the result and take
    // another table.
    EXPECT_FALSE(CBuildDefColorGapMap(0, nullptr).Build(used.data()));
}

TEST(ColorGapTables, LightOrderPermutation) {
    std::vector<uint8_t> t(COLORGAP_CLASS_MAP_SIZE, 0);
    // The index is 1 << 10 | 2 << 5 | 3 = 1091. Order 2 swaps the first two fields, which gives 2
    // << 10 | 1 << 5 | 3 = 2083.
    t[1091] = 7;  // fields (1, 2, 3)
    CKdiColorGap::CorrectTableinLightOrder(t.data(), 2);
    EXPECT_EQ(t[2083], 7);  // (2, 1, 3)
    EXPECT_EQ(t[1091], 0);

    struct Case {
        int32_t order;
        int32_t index;
    };
    // Orders 1 to 5 each give a different arrangement of the fields (1, 2, 3). Order 0 and the
    // out-of-range order 6 leave the table as it was.
    const Case cases[] = {{1, 3 << 10 | 2 << 5 | 1}, {3, 3 << 10 | 1 << 5 | 2}, {4, 1 << 10 | 3 << 5 | 2},
                          {5, 2 << 10 | 3 << 5 | 1}, {0, 1091}, {6, 1091}};
    for (const Case c : cases) {
        std::vector<uint8_t> u(COLORGAP_CLASS_MAP_SIZE, 0);
        u[1091] = 9;
        CKdiColorGap::CorrectTableinLightOrder(u.data(), c.order);
        EXPECT_EQ(u[static_cast<size_t>(c.index)], 9) << c.order;
        // A sum that is still 9 shows that the entry was moved and not copied to a second place.
        EXPECT_EQ(std::accumulate(u.begin(), u.end(), 0), 9) << c.order;
    }
}

TEST(ColorGapSideCheck, FillsGapsAndDropsLoneMarks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> in, out;
    };
    // In "gap after a start" the marks at columns 2 and 4 have no marked neighbour, yet they stay
    // because filling column 3 joins them. Column 0 keeps a lone mark, while the last column loses
    // one.
    const Case cases[] = {
        {"lone mark", {0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"one-column gap", {1, 1, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
        {"gap after a start", {0, 0, 1, 0, 1, 0, 0}, {0, 0, 1, 1, 1, 0, 0}},
        {"column 0 stays", {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"all marked", {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {"last column alone", {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The check works in place, so it gets a copy and the case table stays intact.
        auto m = c.in;
        CKdiColorGap::SideCheckRow(m.data(), static_cast<int32_t>(m.size()));
        EXPECT_EQ(m, c.out) << c.name;
    }
}

TEST(ColorGapCorrect, UniformGreyPassesUnchanged) {
    Pic p(12, 30, 3);
    p.fillRgb(128, 128, 128);
    const auto before = p.px;
    auto info = gapRecord(true);
    // Source and destination are the same descriptor, so this also covers correction in place.
    ASSERT_EQ(ColorGapCorrect(&p.info, &p.info, &info), 0);
    EXPECT_EQ(p.px, before);
    EXPECT_EQ(info.hHandle, nullptr);
    // The delay is reported by a single-call page too, although no lines remain held afterwards.
    EXPECT_EQ(info.lDelay, COLORGAP_DELAY_LINES);
    int32_t lines = 0;
    EXPECT_EQ(runStrips(p, 4, &lines), before);
    EXPECT_EQ(lines, 30);
}

TEST(ColorGapCorrect, BandBetweenBoundariesTurnsGrey) {
    Pic page(8, 20, 3);
    bandScene(page);
    Pic src(8, 20, 3);
    bandScene(src);
    auto info = gapRecord(true);
    ASSERT_EQ(ColorGapCorrect(&page.info, &src.info, &info), 0);  // page path, separate dst
    for (int32_t y = 0; y < 20; ++y) {
        const bool grey = y >= 2 && y <= 7;  // marked rows 3 to 6 and one row either side
        uint8_t expect[3] = {208, 200, 200};
        // The expected greys agree with (R + 2G + B) / 4: (80 + 80 + 40) / 4 = 50, (40 + 80 + 72)
        // / 4 = 48 and (208 + 400 + 200) / 4 = 202.
        if (y == 4) expect[0] = expect[1] = expect[2] = 50;
        else if (y == 5) expect[0] = expect[1] = expect[2] = 48;
        else if (grey) expect[0] = expect[1] = expect[2] = 202;
        for (int32_t x = 0; x < 8; ++x)
            for (int32_t s = 0; s < 3; ++s) ASSERT_EQ(page.at(x, y)[s], expect[s]) << x << "," << y << " s" << s;
    }
    // The strip path gives the same page, whatever the strip height.
    for (int32_t strip : {1, 3, 7, 20}) {
        // The heights cover different remainders: 20 lines in strips of 3 end with a strip of 2,
        // and in strips of 7 with a strip of 6.
        Pic again(8, 20, 3);
        bandScene(again);
        EXPECT_EQ(runStrips(again, strip), page.px) << strip;
    }
}

TEST(ColorGapCorrect, LoneColumnIsNotCorrected) {
    Pic p(8, 20, 3);
    p.fillRgb(208, 200, 200);
    // These are the two band colours, but in a single column. Marks there have no marked neighbour
    // to the left or right, which is the case the side check drops.
    p.rgb(4, 4, 80, 40, 40);
    p.rgb(4, 5, 40, 40, 72);
    const auto before = p.px;
    auto info = gapRecord(true);
    ASSERT_EQ(ColorGapCorrect(&p.info, &p.info, &info), 0);
    EXPECT_EQ(p.px, before);
}

TEST(ColorGapCorrect, ShortPageTakesTheStripPathAndFlushesEverything) {
    Pic src(6, 5, 3);
    src.fillRgb(208, 200, 200);
    for (int32_t x = 0; x < 6; ++x) {
        src.rgb(x, 1, 80, 40, 40);
        src.rgb(x, 2, 40, 40, 72);
    }
    Pic dst(6, 5, 3, 0);
    // One call both starts and ends the page, so the held lines must come out of the same call
    // that took them in.
    auto info = gapRecord(true);
    ASSERT_EQ(ColorGapCorrect(&dst.info, &src.info, &info), 0);
    EXPECT_EQ(dst.info.lHeight, 5);
    EXPECT_EQ(info.hHandle, nullptr);
    // Marks on rows 0 to 3 grey rows 0 to 4: every line came out of the flush, corrected.
    const uint8_t expect[5] = {202, 50, 48, 202, 202};
    // The last column stands for the row. A 0 here would mean a line that was never written, since
    // the destination starts at zero.
    for (int32_t y = 0; y < 5; ++y) EXPECT_EQ(dst.at(5, y)[0], expect[y]) << y;
}

TEST(ColorGapCorrect, SixteenLinesTakeThePagePath) {
    // The page path wants equal sizes; the strip path would accept the larger destination.
    Pic src(6, 16, 3, 128);
    Pic dst(6, 20, 3, 0);
    auto info = gapRecord(true);
    // Sixteen source lines against a destination of twenty are refused with 8, and no handle is
    // left, so the record can be used again below.
    EXPECT_EQ(ColorGapCorrect(&dst.info, &src.info, &info), 8);
    EXPECT_EQ(info.hHandle, nullptr);
    Pic src15(6, 15, 3, 128);
    Pic dst2(6, 20, 3, 0);
    EXPECT_EQ(ColorGapCorrect(&dst2.info, &src15.info, &info), 0);
    // The destination came in with a height of 20; on return it holds the number of lines written.
    EXPECT_EQ(dst2.info.lHeight, 15);
}

TEST(ColorGapCorrect, LastCallWithoutRoomKeepsTheHandle) {
    Pic src(6, 10, 3, 128);
    Pic dst(6, 10, 3, 0);
    auto info = gapRecord(false);
    auto first = rows(src, 0, 5);
    auto out = rows(dst, 0, 10);
    ASSERT_EQ(ColorGapCorrect(&out, &first, &info), 0);
    ASSERT_NE(info.hHandle, nullptr);
    // The five lines are taken in but none is delivered yet, which is a success with height 0 and
    // not an error.
    EXPECT_EQ(out.lHeight, 0);
    info.bLast = 1;
    auto second = rows(src, 5, 5);
    auto small = rows(dst, 0, 9);  // 10 lines are held back
    EXPECT_EQ(ColorGapCorrect(&small, &second, &info), 13);
    // After this failure the handle still belongs to the record, so the caller has to release it.
    EXPECT_NE(info.hHandle, nullptr);
    ReleaseColorGapHandle(&info);
    EXPECT_EQ(info.hHandle, nullptr);
    ReleaseColorGapHandle(nullptr);
}

TEST(ColorGapCorrect, BadCalls) {
    Pic p(4, 4, 3, 128);
    auto info = gapRecord(true);
    EXPECT_EQ(ColorGapCorrect(nullptr, &p.info, &info), 13);
    EXPECT_EQ(ColorGapCorrect(&p.info, nullptr, &info), 13);
    EXPECT_EQ(ColorGapCorrect(&p.info, &p.info, nullptr), 13);
    // One byte below the smallest accepted record size. The valid size is put back afterwards so
    // that the next refusal has a single cause.
    info.dwSize = COLORGAPINFO_MIN_SIZE - 1;
    EXPECT_EQ(ColorGapCorrect(&p.info, &p.info, &info), 13);
    info.dwSize = COLORGAPINFO_SIZE;
    p.info.dwRGBOrder = KDI_LINE_ORDER;
    EXPECT_EQ(ColorGapCorrect(&p.info, &p.info, &info), 13);
    EXPECT_EQ(info.lDelay, 0);  // nothing created
    p.info.dwRGBOrder = KDI_PIXEL_ORDER;
    p.info.lWidth = 0;
    EXPECT_EQ(ColorGapCorrect(&p.info, &p.info, &info), 13);
}

TEST(ColorGapCorrect, TablesFollowTheRecord) {
    Pic src(4, 3, 3, 128);
    Pic dst(4, 3, 3, 0);
    std::vector<uint8_t> built(COLORGAP_CLASS_MAP_SIZE);
    CBuildDefColorGapMap(300, nullptr).Build(built.data());
    std::vector<uint8_t> permuted = built;
    CKdiColorGap::CorrectTableinLightOrder(permuted.data(), 2);
    // Both fillers differ from the standard tables: the default map has class 19 at word 0, and
    // the judge map sums to 271, not to one per entry.
    std::vector<uint8_t> mine(COLORGAP_CLASS_MAP_SIZE, 31);
    std::vector<uint8_t> judge(COLORGAP_JUDGE_MAP_SIZE, 1);

    // The record comes by value, so each case keeps its own. It must not have bLast set: the last
    // call clears the handle, and the tables are read through it.
    auto tableOf = [&](COLORGAPINFO info, int32_t dpi) {
        src.info.lYResolution = dpi;
        // A copy of the descriptor takes the rewritten height, so the next case still finds the
        // full destination.
        auto out = dst.info;
        EXPECT_EQ(ColorGapCorrect(&out, &src.info, &info), 0);
        // Both tables are copied out before the release, because the pointers come from the
        // handle.
        std::vector<uint8_t> t(info.hHandle->ClassTable(), info.hHandle->ClassTable() + COLORGAP_CLASS_MAP_SIZE);
        std::vector<uint8_t> j(info.hHandle->JudgeTable(), info.hHandle->JudgeTable() + COLORGAP_JUDGE_MAP_SIZE);
        ReleaseColorGapHandle(&info);
        return std::make_pair(t, j);
    };

    auto oldest = gapRecord(false);
    oldest.dwSize = COLORGAPINFO_MIN_SIZE;
    oldest.lLightOrder = 2;  // beyond the record's size: not read
    EXPECT_EQ(tableOf(oldest, 300).first, built);

    auto ordered = gapRecord(false);
    ordered.lLightOrder = 2;
    EXPECT_EQ(tableOf(ordered, 300).first, permuted);

    // One byte too few makes the caller's map be passed over in favour of the default one, without
    // an error.
    auto shortMap = gapRecord(false);
    shortMap.pClassMap = mine.data();
    shortMap.lClassMapSize = COLORGAP_CLASS_MAP_SIZE - 1;
    EXPECT_EQ(tableOf(shortMap, 300).first, built);

    auto given = gapRecord(false);
    given.pClassMap = mine.data();
    given.lClassMapSize = COLORGAP_CLASS_MAP_SIZE;
    given.pJudgeMap = judge.data();
    given.lJudgeMapSize = COLORGAP_JUDGE_MAP_SIZE;
    const auto both = tableOf(given, 300);
    EXPECT_EQ(both.first, mine);
    EXPECT_EQ(both.second, judge);

    // Build fails for a resolution of 0, as tested above, and the built-in map is then used.
    auto noDpi = gapRecord(false);
    const std::vector<uint8_t> fallback(ColorGapTables::ByteColorMap(),
                                        ColorGapTables::ByteColorMap() + COLORGAP_CLASS_MAP_SIZE);
    EXPECT_EQ(tableOf(noDpi, 0).first, fallback);
}

TEST(ColorGapCorrect, EmptyLastBandFlushesTheHeldLines) {
    Pic src(6, 20, 3);
    bandScene(src);
    Pic dst(6, 20, 3, 0);
    auto info = gapRecord(false);
    auto in = rows(src, 0, 20);
    auto out = rows(dst, 0, 20);
    ASSERT_EQ(ColorGapCorrect(&out, &in, &info), 0);
    EXPECT_EQ(out.lHeight, 20 - COLORGAP_DELAY_LINES);
    // The empty band keeps the page's width and sample layout and drops only the pixels. With
    // bLast set it is accepted as a pure flush.
    tagKDIIMAGEINFO empty = src.info;
    empty.lpImage = nullptr;
    empty.lHeight = 0;
    empty.lSync = 0;
    // This view starts right behind the lines already delivered and has exactly the room for the
    // held ones.
    auto rest = rows(dst, out.lHeight, COLORGAP_DELAY_LINES);
    info.bLast = 1;
    ASSERT_EQ(ColorGapCorrect(&rest, &empty, &info), 0);
    EXPECT_EQ(rest.lHeight, COLORGAP_DELAY_LINES);
    EXPECT_EQ(info.hHandle, nullptr);
    // The reference is the same scene corrected in a single call, so the split into two calls must
    // not show in the result.
    Pic whole(6, 20, 3);
    bandScene(whole);
    auto page = gapRecord(true);
    ASSERT_EQ(ColorGapCorrect(&whole.info, &whole.info, &page), 0);
    EXPECT_EQ(dst.px, whole.px);
}
