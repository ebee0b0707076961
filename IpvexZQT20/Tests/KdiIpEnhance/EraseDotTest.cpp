/*
 * Tests the removal of isolated specks from 1-bit pages, both as one whole-page call and as a
 * sequence of strips. In a strip sequence the record's handle carries the last four lines from
 * call to call, because their surroundings are not yet complete; the end call flushes them and
 * drops the handle. A strip call with a null destination only reports how many rows it would
 * deliver, so the caller can size the destination first. The line store behind the handle is also
 * tested directly, and a final test covers the error word shared with the edge and bin filter
 * functions.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Enhance/BinFilter/BinFilter.h"
#include "Enhance/EraseDot/CEraseDot.h"
#include "Enhance/EraseDot/EraseDot.h"
#include "EnhanceTestSupport.h"
#include "Image/IpLastError.h"

using namespace kditest;

namespace {

using Rows = std::vector<std::string>;

// Zero-initialising leaves hHandle null, the state a record must have before its first call;
// dwSize is checked on entry and a smaller value is refused.
tagERASEDOTINFO dotRecord(uint32_t variant) {
    tagERASEDOTINFO r{};
    r.dwSize = ERASEDOTINFO_SIZE;
    r.dwVariant = variant;
    return r;
}

// Runs the whole-page call into a separate destination and also checks that the record holds no
// handle afterwards. The page needs at least one row, as page[0] sets the width.
Rows erased(uint32_t variant, const Rows& page) {
    Picture src(static_cast<int32_t>(page[0].size()), static_cast<int32_t>(page.size()), 1, 1, KDI_LINE_ORDER);
    fillBits(src, page);
    Picture dst(src.info.lWidth, src.info.lHeight, 1, 1, KDI_LINE_ORDER);
    tagERASEDOTINFO r = dotRecord(variant);
    EXPECT_EQ(EraseDot(&dst.info, &src.info, &r), 1);
    EXPECT_EQ(r.hHandle, nullptr);
    return bitRows(dst);
}

Rows inverted(Rows rows) {
    for (auto& r : rows)
        for (auto& c : r) c = c == '1' ? '0' : '1';
    return rows;
}

// The cases mark out what counts as a speck: up to 3 x 3 pixels, diagonal contact included, clear
// of the page border and joined to nothing larger. A block four pixels wide stays, and one clear
// row between a speck and a line is enough for the speck to go. Pages with fewer than five rows or
// columns pass unchanged.
TEST(EraseDotTest, Specks) {
    struct Case {
        const char* name;
        Rows page;
        Rows expect;
    } cases[] = {
        {"single pixel",
         {"0000000", "0000000", "0001000", "0000000", "0000000"},
         {"0000000", "0000000", "0000000", "0000000", "0000000"}},
        {"3 x 3 block",
         {"0000000", "0011100", "0011100", "0011100", "0000000"},
         {"0000000", "0000000", "0000000", "0000000", "0000000"}},
        {"3 x 4 block stays",
         {"00000000", "00111100", "00111100", "00111100", "00000000"},
         {"00000000", "00111100", "00111100", "00111100", "00000000"}},
        {"diagonal pair",
         {"000000", "000000", "001000", "000100", "000000", "000000"},
         {"000000", "000000", "000000", "000000", "000000", "000000"}},
        {"speck touching the first column stays",
         {"00000", "10000", "10000", "00000", "00000"},
         {"00000", "10000", "10000", "00000", "00000"}},
        {"speck in the last row stays",
         {"00000", "00000", "00000", "00000", "00100"},
         {"00000", "00000", "00000", "00000", "00100"}},
        {"speck joined to a line stays",
         {"0000000", "0000000", "0011111", "0000000", "0000000"},
         {"0000000", "0000000", "0011111", "0000000", "0000000"}},
        {"speck beside a line goes, the line stays",
         {"00000000", "00000000", "01000000", "00000000", "11111111", "00000000"},
         {"00000000", "00000000", "00000000", "00000000", "11111111", "00000000"}},
        {"four rows pass", {"0000000", "0001000", "0000000", "0000000"}, {"0000000", "0001000", "0000000", "0000000"}},
        {"four columns pass", {"0000", "0000", "0100", "0000", "0000"}, {"0000", "0000", "0100", "0000", "0000"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(erased(ERASEDOT_ZERO_EQ_WHITE, c.page), c.expect);
        // The other variant does the same to the opposite colour and leaves set-bit specks.
        EXPECT_EQ(erased(ERASEDOT_ZERO_EQ_BLACK, inverted(c.page)), inverted(c.expect));
        EXPECT_EQ(erased(ERASEDOT_ZERO_EQ_BLACK, c.page), c.page);
    }
}

// With W = 11 the last five-column window starts at column 6 and covers columns 6 to 10, which
// puts the dot at column 8 in its middle.
TEST(EraseDotTest, LastWindowOfARowIsExamined) {
    // A width where the column steps do not land on W - 5 by themselves.
    Rows page = {"00000000000", "00000000000", "00000000100", "00000000000", "00000000000"};
    EXPECT_EQ(erased(ERASEDOT_ZERO_EQ_WHITE, page),
              (Rows{"00000000000", "00000000000", "00000000000", "00000000000", "00000000000"}));
}

TEST(EraseDotTest, InPlaceAndRefusals) {
    Picture p(8, 6, 1, 1, KDI_LINE_ORDER);
    fillBits(p, {"00000000", "00000000", "00010000", "00000000", "00000000", "00000000"});
    tagERASEDOTINFO r = dotRecord(1);
    ASSERT_EQ(EraseDot(&p.info, &p.info, &r), 1);
    EXPECT_FALSE(p.bit(3, 2));

    // One picture has the wrong bit depth, the other seven rows against the source's six; both
    // must give -1 rather than partial output.
    Picture grey(8, 6, 8, 1, KDI_LINE_ORDER), taller(8, 7, 1, 1, KDI_LINE_ORDER);
    EXPECT_EQ(EraseDot(&grey.info, &grey.info, &r), -1);
    EXPECT_EQ(EraseDot(&taller.info, &p.info, &r), -1);
    EXPECT_EQ(EraseDot(&p.info, &p.info, nullptr), -1);
    tagERASEDOTINFO small = dotRecord(1);
    small.dwSize = ERASEDOTINFO_SIZE - 1;
    EXPECT_EQ(EraseDot(&p.info, &p.info, &small), -1);
    // Refusals hold for a null destination as well, so asking for a row count checks the record in
    // the same way.
    EXPECT_EQ(EraseDotStart(nullptr, &p.info, &small), -1);
    tagERASEDOTINFO none = dotRecord(1);
    // Without a start call the record has no handle, hence no kept lines to continue from or to
    // flush.
    EXPECT_EQ(EraseDotCont(nullptr, &p.info, &none), -1);
    EXPECT_EQ(EraseDotEnd(nullptr, &p.info, &none), -1);
}

// Strips of 10, 10 and 7 rows deliver 10 - 4 = 6, 4 + 10 - 4 = 10 and 4 + 7 = 11 rows, together
// the 27 of the page. The output must equal the whole-page result, so specks lying across a strip
// edge are judged with all their surroundings.
TEST(EraseDotTest, StripsKeepFourLinesAndEqualTheWholePage) {
    std::mt19937 rng(5);
    Rows page(27, std::string(23, '0'));
    for (auto& row : page)
        for (auto& c : row) c = rng() % 100 < 6 ? '1' : '0';
    page[12] = std::string(23, '1');  // a line that spans the strip boundary region
    const Rows whole = erased(ERASEDOT_ZERO_EQ_WHITE, page);

    Picture src(23, 27, 1, 1, KDI_LINE_ORDER);
    fillBits(src, page);
    Picture dst(23, 27, 1, 1, KDI_LINE_ORDER);
    tagERASEDOTINFO r = dotRecord(ERASEDOT_ZERO_EQ_WHITE);
    int32_t rows = 0;
    tagKDIIMAGEINFO s = band(src.info, 0, 10);
    // Asking already creates the handle, which the next line reads, yet keeps no lines, so the
    // start call can be repeated with the same strip and a real destination.
    ASSERT_EQ(EraseDotStart(nullptr, &s, &r), 6);
    EXPECT_EQ(r.hHandle->KeptHeight(), 0) << "asking takes nothing";
    tagKDIIMAGEINFO d = band(dst.info, 0, 6);
    ASSERT_EQ(EraseDotStart(&d, &s, &r), 6);
    EXPECT_EQ(r.hHandle->KeptHeight(), 4);
    rows += 6;
    s = band(src.info, 10, 10);
    ASSERT_EQ(EraseDotCont(nullptr, &s, &r), 10);
    d = band(dst.info, rows, 9);
    // The refusal must leave the kept lines alone; otherwise the retry with the right height would
    // take this strip in twice or lose the four lines before it.
    EXPECT_EQ(EraseDotCont(&d, &s, &r), -1) << "a destination of another height is refused";
    EXPECT_EQ(r.hHandle->KeptHeight(), 4);
    d = band(dst.info, rows, 10);
    ASSERT_EQ(EraseDotCont(&d, &s, &r), 10);
    EXPECT_EQ(r.hHandle->KeptHeight(), 4);
    rows += 10;
    s = band(src.info, 20, 7);
    ASSERT_EQ(EraseDotEnd(nullptr, &s, &r), 11);
    // Asking at the end must not close the sequence, since the call that actually writes the 11
    // rows still needs the kept lines. Only that one sets the handle to null.
    EXPECT_NE(r.hHandle, nullptr);
    d = band(dst.info, rows, 11);
    ASSERT_EQ(EraseDotEnd(&d, &s, &r), 11);
    EXPECT_EQ(r.hHandle, nullptr);
    EXPECT_EQ(bitRows(dst), whole);
}

// Three rows are fewer than the four that must be held back, so the start call succeeds with 0
// rows and keeps all three. Three more make 3 + 3 - 4 = 2 deliverable rows.
TEST(EraseDotTest, ShortFirstStripsGiveNothingYet) {
    Picture src(8, 3, 1, 1, KDI_LINE_ORDER), dst(8, 0, 1, 1, KDI_LINE_ORDER);
    tagERASEDOTINFO r = dotRecord(1);
    tagKDIIMAGEINFO d = dst.info;
    d.lHeight = 0;
    ASSERT_EQ(EraseDotStart(&d, &src.info, &r), 0);
    EXPECT_EQ(r.hHandle->KeptHeight(), 3);
    EXPECT_EQ(EraseDotCont(nullptr, &src.info, &r), 2);
    Picture wider(16, 3, 1, 1, KDI_LINE_ORDER);
    EXPECT_EQ(EraseDotCont(nullptr, &wider.info, &r), -1) << "geometry differs from the kept lines";
    // An abandoned sequence has to be released by hand, because only the end call or a whole-page
    // call would otherwise drop the handle.
    ReleaseEraseDotHandle(&r);
    EXPECT_EQ(r.hHandle, nullptr);
}

// Asking has left an open handle in the record, with 6 - 4 = 2 rows reported. A whole-page call on
// the same record must still work on the full page and clear that handle.
TEST(EraseDotTest, WholePageCallEndsAStripSequence) {
    Picture p(8, 6, 1, 1, KDI_LINE_ORDER);
    tagERASEDOTINFO r = dotRecord(1);
    ASSERT_EQ(EraseDotStart(nullptr, &p.info, &r), 2);
    ASSERT_NE(r.hHandle, nullptr);
    EXPECT_EQ(EraseDot(&p.info, &p.info, &r), 1);
    EXPECT_EQ(r.hHandle, nullptr);
}

// The store is a first-in, first-out queue of lines whose pop size is the height of the
// destination. Popping 3 rows after pushes of 2 and 3 crosses from the first picture into the
// second and leaves 2.
TEST(EraseDotTest, KeepingLinesPushAndPop) {
    CKeepingLines k;
    Picture a(8, 2, 1, 1, KDI_LINE_ORDER), b(8, 3, 1, 1, KDI_LINE_ORDER);
    fillBits(a, {"10000000", "01000000"});
    fillBits(b, {"00100000", "00010000", "00001000"});
    ASSERT_TRUE(k.PushBack(a.info));
    ASSERT_TRUE(k.PushBack(b.info));
    EXPECT_EQ(k.KeptHeight(), 5);
    Picture other(9, 1, 1, 1, KDI_LINE_ORDER);
    EXPECT_FALSE(k.PushBack(other.info));
    Picture out(8, 3, 1, 1, KDI_LINE_ORDER);
    k.PopFront(out.info);
    EXPECT_EQ(bitRows(out), (Rows{"10000000", "01000000", "00100000"}));
    EXPECT_EQ(k.KeptHeight(), 2);
    Picture rest(8, 3, 1, 1, KDI_LINE_ORDER);
    // The destination asks for three rows but only two are left: both are delivered, and the empty
    // store then returns null from Kept.
    k.PopFront(rest.info);
    EXPECT_EQ(rest.bits(0), "00010000");
    EXPECT_EQ(rest.bits(1), "00001000");
    EXPECT_EQ(k.Kept(), nullptr);
}

}  // namespace

namespace {

TEST(EnhanceLastErrorTest, EveryFunctionClearsTheWordOnEntry) {
    tagEDGEINFO e = edgeRecord(3);
    tagBINFILTERINFO b{};
    tagERASEDOTINFO d{};
    d.dwSize = ERASEDOTINFO_SIZE;
    // The lambdas share the three records and run in this order, so a handle made by a create call
    // is released by a later one. Null pictures make the processing calls fail early, and the word
    // must be cleared even then.
    const std::function<void()> calls[] = {
        [&] { CreateEdgeFuncHandle(&e); },   [&] { ReleaseEdgeFuncHandle(&e); },
        [&] { UseParameter(&e); },           [&] { EdgeFuncContEx(nullptr, nullptr, &e); },
        [&] { ReleaseBinFilterHandle(&b); }, [&] { BinFilterCont(nullptr, nullptr, &b); },
        [&] { CreateEraseDotHandle(&d); },   [&] { ReleaseEraseDotHandle(&d); },
        [&] { EraseDot(nullptr, nullptr, &d); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        // Plants an error before each call, so a 0 afterwards can only come from the call itself
        // and not from the one before.
        IpSetLastError(IP_ERR_BAD_DATA);
        calls[i]();
        EXPECT_EQ(IpGetLastError(), 0) << "call " << i;
    }
}

}  // namespace
