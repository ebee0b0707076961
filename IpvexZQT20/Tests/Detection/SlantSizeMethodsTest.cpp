/*
 * Exercises the extensible slant-and-size interface at three levels: the command dispatcher in the
 * base class, the method 8 and method 11 detectors, and the entry function that creates a detector
 * and keeps it in the record's hHandle. A recording subclass shows which steps a command triggers.
 * The detectors then run on drawn pages, with the older legacy function as the reference for
 * method 8 and method 8 as the reference for one-sided method 11. Command 5 does a whole page in
 * one call, whereas bands go through 0, 1, 2, 3 and 6, and 4 releases the handle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Detection/Legacy/LegacySlantAndSize.h"
#include "Detection/Methods/CDetectSlantAndSize_OneRadiate.h"
#include "Detection/Methods/CDetectSlantAndSize_OneRadiate_With_Duplex.h"
#include "SyntheticPage.h"

namespace {

// Describes 8-bit single-channel pages only, and borrows the page's pixels, so the page must
// outlive the record.
tagKDIIMAGEINFO infoOf(synth::Page& p) {
    tagKDIIMAGEINFO i{};
    i.dwSize = KDIIMAGEINFO_SIZE;
    i.lpImage = p.pixels.data();
    i.lWidth = p.width;
    i.lHeight = p.height;
    i.lSync = p.sync();
    i.lBps = 8;
    i.lSpp = 1;
    i.lXResolution = p.dpi;
    i.lYResolution = p.dpi;
    return i;
}

// The first-generation engine skips strips whose first line is uniform; a real scan has
// noise, here one slightly different pixel per line stands for it.
void roughen(synth::Page& p) {
    // Flipping the lowest bit of the first pixel moves it by one grey level. It is done on every
    // line because a strip may start on any of them.
    for (int y = 0; y < p.height; ++y) p.pixels[static_cast<size_t>(y) * p.sync()] ^= 1;
}

// Records every step the dispatcher calls.
class Recorder : public CDetectSlantAndSizeBase {
public:
    std::vector<char> calls;
    int32_t initCode = 0;
    bool CanBandProcess() override { return true; }
    int32_t InitProc(tagKDIIMAGEINFO*, tagDETECTSLANTSIZEEXBASIC*) override { calls.push_back('I'); return initCode; }
    int32_t ImageProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC*) override {
        // A null image is how the dispatcher announces the end of the page.
        calls.push_back(image ? 'B' : 'E');
        return 0;
    }
    int32_t ResultProc(tagKDIIMAGEINFO*, tagDETECTSLANTSIZEEXBASIC*) override { calls.push_back('R'); return 0; }
};

TEST(SlantSizeBase, CommandStateMachine) {
    tagKDIIMAGEINFO img{};
    tagDETECTSLANTSIZEEXBASIC rec{};
    Recorder d;
    // Minus one stands for a detector that has not been initialised.
    EXPECT_EQ(d.state(), -1);
    rec.lCommand = 5;
    EXPECT_EQ(d.Proc(&img, &rec), 0);  // init, then the page: first band, empty last, result
    EXPECT_EQ(d.calls, (std::vector<char>{'I', 'B', 'E', 'R'}));
    EXPECT_EQ(d.Proc(&img, &rec), 0);  // again: only the result
    EXPECT_EQ(d.calls.back(), 'R');
    EXPECT_EQ(d.calls.size(), 5u);
    rec.lCommand = 7;
    // An unknown command is answered with 87 but still becomes the state. That is why the command
    // 5 that follows neither initialises nor feeds the page and goes straight to the result.
    EXPECT_EQ(d.Proc(&img, &rec), 87);
    EXPECT_EQ(d.state(), 7);
    rec.lCommand = 5;
    d.calls.clear();
    d.Proc(&img, &rec);
    EXPECT_EQ(d.calls, (std::vector<char>{'R'}));

    Recorder fresh;
    rec.lCommand = 0;
    fresh.Proc(&img, &rec);
    rec.lCommand = 5;
    fresh.Proc(&img, &rec);  // right after create: the page without a second init
    EXPECT_EQ(fresh.calls, (std::vector<char>{'I', 'B', 'E', 'R'}));

    Recorder failing;
    failing.initCode = 8;
    // The record still holds command 5, so this call starts with init. The failure code is passed
    // on and the state stays at -1, as if nothing had been called.
    EXPECT_EQ(failing.Proc(&img, &rec), 8);
    EXPECT_EQ(failing.state(), -1);
    // These commands do not insist on an earlier init: the state follows the command even on this
    // detector, whose init failed.
    for (int cmd : {1, 2, 3, 6}) {
        rec.lCommand = cmd;
        failing.Proc(&img, &rec);
        EXPECT_EQ(failing.state(), cmd);
    }
}

tagDETECTSLANTSIZEEX_ONERADIATE method8Record() {
    tagDETECTSLANTSIZEEX_ONERADIATE r{};
    r.basic.dwSize = ONERADIATE_SIZE;
    r.basic.lMethod = 8;
    // The flags choose which results are written. 7 asks for slant, rectangle and corners, while 4
    // gives the slant alone, as the two-sided test shows.
    r.basic.lResultFlags = 7;
    r.ptSensor[0] = r.ptSensor[1] = {-1, -1};
    return r;
}

TEST(SlantSizeMethod8, RefusesWrongRecords) {
    tagKDIIMAGEINFO img{};
    CDetectSlantAndSize_OneRadiate d;
    auto r = method8Record();
    // An unsupported extension gives 120, a different code from the 87 for a wrong record size.
    r.lExtension = 2;
    EXPECT_EQ(d.InitProc(&img, &r.basic), 120);
    r.lExtension = 0;
    r.basic.dwSize = ONERADIATE_SIZE - 4;
    EXPECT_EQ(d.InitProc(&img, &r.basic), 87);
    // Both refused inits left the detector without an inner one, so the later steps answer 1
    // instead of working on nothing.
    EXPECT_EQ(d.FirstProc(&img, &r.basic), 1);  // no inner detector
    EXPECT_EQ(d.ResultProc(&img, &r.basic), 1);
}

TEST(SlantSizeMethod8, DetectsOneSideThroughTheLegacyFunction) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    auto page = synth::makePage(400, 600, sheet);
    roughen(page);
    tagKDIIMAGEINFO img = infoOf(page);

    tagSLANTSIZEINFO legacy{};
    legacy.dwSize = SLANTSIZEINFO_SIZE;
    legacy.ptSensor[0] = legacy.ptSensor[1] = {-1, -1};
    // Command 4 frees the legacy engine, but the results stay in the record and serve as the
    // reference below.
    for (int cmd : {0, 1, 5, 4}) {
        legacy.lCommand = cmd;
        ASSERT_EQ(DetectSlantAndSize(&img, &legacy), 0);
    }

    CDetectSlantAndSize_OneRadiate d;
    auto r = method8Record();
    // Command 6 reads the result here, where the legacy function uses 5; in this interface 5 means
    // the whole page in one call.
    for (int cmd : {0, 1, 6}) {
        r.basic.lCommand = cmd;
        ASSERT_EQ(d.Proc(&img, &r.basic), 0) << cmd;
    }
    // Method 8 has to reproduce the legacy slant exactly; the angle check after it makes sure that
    // the shared value is also right, within one degree of the drawn 3.
    EXPECT_EQ(r.basic.slantVector, legacy.vSlant);
    EXPECT_NEAR(std::atan2(r.basic.slantVector.y, r.basic.slantVector.x) * 180 / M_PI, 3, 1.0);
    EXPECT_EQ(r.basic.rectXY.cx, legacy.lLeft);
    EXPECT_EQ(r.basic.rectXY.cy, legacy.lTop);
    // The rectangle is given as origin and size, and the size is the plain difference of the
    // edges, without adding one.
    EXPECT_EQ(r.basic.rectSize.cx, legacy.lRight - legacy.lLeft);
    EXPECT_EQ(r.basic.rectSize.cy, legacy.lBottom - legacy.lTop);
    EXPECT_EQ(r.basic.leftTop, legacy.ptCorner[0]);
    EXPECT_EQ(r.basic.rightBottom, legacy.ptCorner[3]);
}

tagDETECTSLANTSIZEEX_ONERADIATE_DUPLEX method11Record(bool backSide) {
    tagDETECTSLANTSIZEEX_ONERADIATE_DUPLEX r{};
    r.front = method8Record();
    // The size must be set after method8Record, which fills in the smaller one. The detector is
    // handed just the basic part, so dwSize tells it that the longer record lies behind.
    r.front.basic.dwSize = ONERADIATE_DUPLEX_SIZE;
    r.front.basic.lMethod = 11;
    r.bBackSide = backSide ? 1 : 0;
    return r;
}

TEST(SlantSizeMethod11, WithoutABackSideItIsMethod8) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, -3);
    auto page = synth::makePage(400, 600, sheet);
    roughen(page);
    tagKDIIMAGEINFO img = infoOf(page);
    auto r11 = method11Record(false);
    CDetectSlantAndSize_OneRadiate_With_Duplex d11;
    for (int cmd : {0, 1, 6}) {
        r11.front.basic.lCommand = cmd;
        ASSERT_EQ(d11.Proc(&img, &r11.front.basic), 0) << cmd;
    }
    // Without a back side the caller's own record is changed: its size now is the one for method
    // 8.
    EXPECT_EQ(r11.front.basic.dwSize, ONERADIATE_SIZE);
    auto r8 = method8Record();
    CDetectSlantAndSize_OneRadiate d8;
    for (int cmd : {0, 1, 6}) {
        r8.basic.lCommand = cmd;
        ASSERT_EQ(d8.Proc(&img, &r8.basic), 0);
    }
    // The byte comparison starts at rectXY, so it covers the results and leaves out what lies
    // ahead of them. Both records began zeroed, so unwritten bytes match too.
    EXPECT_EQ(std::memcmp(&r8.basic.rectXY, &r11.front.basic.rectXY,
                          sizeof(tagDETECTSLANTSIZEEXBASIC) - offsetof(tagDETECTSLANTSIZEEXBASIC, rectXY)),
              0);
    EXPECT_EQ(d11.Proc(nullptr, nullptr), 87);
}

TEST(SlantSizeMethod11, BothSidesByTheResultFlags) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    synth::Look fl;
    // The two sides get different shadows: the front has none at the top, the back none at the
    // bottom.
    fl.topShadow = 0;
    synth::Look bl;
    bl.bottomShadow = 0;
    auto front = synth::makePage(400, 600, sheet, 8, 0, 200, fl);
    auto back = synth::makePage(400, 600, sheet, 8, 0, 200, bl, true);
    tagKDIIMAGEINFO fi = infoOf(front), bi = infoOf(back);

    for (int32_t flags : {7, 4}) {
        auto r = method11Record(true);
        r.front.basic.lResultFlags = flags;
        // The -5 values mark fields the detector has not written; with flags 4 they must survive.
        r.front.basic.rectXY = r.backRectXY = {-5, -5};
        r.front.basic.leftTop = r.backLeftTop = {-5, -5};
        CDetectSlantAndSize_OneRadiate_With_Duplex d;
        r.front.basic.lCommand = 0;
        ASSERT_EQ(d.Proc(&fi, &r.front.basic), 0);
        // The back page travels inside the record, next to the front page passed as the image. For
        // the closing command both are null.
        r.pBackImage = &bi;
        r.front.basic.lCommand = 1;
        ASSERT_EQ(d.Proc(&fi, &r.front.basic), 0);
        r.pBackImage = nullptr;
        r.front.basic.lCommand = 3;
        ASSERT_EQ(d.Proc(nullptr, &r.front.basic), 0);
        r.front.basic.lCommand = 6;
        ASSERT_EQ(d.Proc(&fi, &r.front.basic), 0);
        const auto deg = [](const tagEDGEPOINT& s) {
            // A steep slant is turned by a right angle before its angle is taken. For example (27,
            // 515) becomes (515, -27), which is about -3 degrees, so both forms can be compared
            // with the drawn angle.
            const tagEDGEPOINT n = s.x >= s.y ? s : tagEDGEPOINT{s.y, -s.x};
            return std::atan2(n.y, n.x) * 180 / M_PI;
        };
        EXPECT_NEAR(deg(r.front.basic.slantVector), 3, 1.0) << flags;
        // The same sheet leans the opposite way when seen from the back.
        EXPECT_NEAR(deg(r.backSlantVector), -3, 1.0) << flags;
        if (flags == 4) {
            EXPECT_EQ(r.front.basic.rectXY.cx, -5);
            EXPECT_EQ(r.backRectXY.cx, -5);
            EXPECT_EQ(r.front.basic.leftTop, (tagEDGEPOINT{-5, -5}));
            EXPECT_EQ(r.backLeftTop, (tagEDGEPOINT{-5, -5}));
        } else {
            // The turned sheet's leftmost point is 200 - 150 cos 3° - 260 sin 3°, about 37. Its
            // left-top corner works out at about (64, 42).
            EXPECT_NEAR(r.front.basic.rectXY.cx, 37, 8);
            EXPECT_NEAR(r.backRectXY.cx, 37, 8);
            EXPECT_NEAR(r.front.basic.leftTop.x, 64, 16);
            EXPECT_NEAR(r.front.basic.leftTop.y, 42, 16);
        }
    }
}

TEST(SlantSizeMethod11, EngineCodeTranslation) {
    struct Row { uint32_t code; int32_t expect; } rows[] = {
        {0, 0}, {13, 0}, {0x80070057u, 87}, {0x80000003u, 8}, {0x80000002u, 8}, {0x80070008u, 8},
    };
    // Codes that are not negative, such as 13, count as success. The invalid-argument code becomes
    // 87 and the other failures in the table become 8.
    for (const auto& r : rows) EXPECT_EQ(TranslateEngineCode(static_cast<int32_t>(r.code)), r.expect) << std::hex << r.code;
}

}  // namespace

#include "Detection/Interface/DetectSlantAndSizeEx.h"

namespace {

TEST(DetectSlantAndSizeEx, EntryRules) {
    EXPECT_EQ(DetectSlantAndSizeEx(nullptr, nullptr), 87);
    auto r = method8Record();
    // The size is checked before the command: one byte short of the basic record is refused even
    // for a release.
    r.basic.dwSize = DETECTSLANTSIZEEXBASIC_SIZE - 1;
    r.basic.lCommand = 4;
    EXPECT_EQ(DetectSlantAndSizeEx(nullptr, &r.basic), 87);
    r.basic.dwSize = ONERADIATE_SIZE;
    r.basic.lMethod = 7;
    r.basic.lCommand = 0;
    // No detector exists for method 7, so nothing is created and the handle stays null.
    EXPECT_EQ(DetectSlantAndSizeEx(nullptr, &r.basic), 120);
    EXPECT_EQ(r.basic.hHandle, nullptr);
    // Command 6 on a record without a detector creates one first; method 8's uninitialised
    // detector has no inner detector and answers 1.
    r.basic.lMethod = 8;
    r.basic.lCommand = 6;
    EXPECT_EQ(DetectSlantAndSizeEx(nullptr, &r.basic), 1);
    // The call failed, but the detector made for it stays in the record and has to be released by
    // the caller.
    ASSERT_NE(r.basic.hHandle, nullptr);
    r.basic.lCommand = 0;
    EXPECT_EQ(DetectSlantAndSizeEx(nullptr, &r.basic), 87);  // never over a live detector
    r.basic.lCommand = 4;
    EXPECT_EQ(DetectSlantAndSizeEx(nullptr, &r.basic), 0);
    EXPECT_EQ(r.basic.hHandle, nullptr);
    // Releasing again, or releasing a null record, succeeds, so clean-up code may run more than
    // once.
    EXPECT_EQ(ReleaseSlantSizeExHandle(&r.basic), 0);
    EXPECT_EQ(ReleaseSlantSizeExHandle(nullptr), 0);
}

TEST(DetectSlantAndSizeEx, WholePageInOneCallMatchesBands) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    auto page = synth::makePage(400, 600, sheet);
    roughen(page);
    tagKDIIMAGEINFO img = infoOf(page);

    auto whole = method8Record();
    whole.basic.lCommand = 5;
    ASSERT_EQ(DetectSlantAndSizeEx(&img, &whole.basic), 0);
    ASSERT_NE(whole.basic.hHandle, nullptr);
    // The results are copied before the record is passed in again. The handle in this copy is no
    // longer valid after the release below, so just its result fields are used.
    const tagDETECTSLANTSIZEEXBASIC first = whole.basic;
    // Asking again only repeats the result step, whose legacy engine went with the first
    // result: the legacy function's code comes back unchanged.
    EXPECT_EQ(DetectSlantAndSizeEx(&img, &whole.basic), static_cast<int32_t>(0x80000008u));
    ReleaseSlantSizeExHandle(&whole.basic);

    auto banded = method8Record();
    // The same page in two halves: create, first band, second band, end of page, result, release.
    for (int cmd : {0, 1, 2, 3, 6, 4}) {
        banded.basic.lCommand = cmd;
        tagKDIIMAGEINFO band = img;
        if (cmd == 1) band.lHeight = 300;
        if (cmd == 2) {
            // The second half starts 300 lines of 400 bytes into the buffer. The image record is
            // copied afresh for each command, so this shift does not carry over.
            band.lpImage += 300 * 400;
            band.lHeight = 300;
        }
        ASSERT_EQ(DetectSlantAndSizeEx(cmd == 3 ? nullptr : &band, &banded.basic), 0) << cmd;
    }
    // The record keeps its results after the release, and splitting the page must not have changed
    // them.
    EXPECT_EQ(banded.basic.slantVector, first.slantVector);
    EXPECT_EQ(banded.basic.leftTop, first.leftTop);
    EXPECT_EQ(banded.basic.rectSize.cy, first.rectSize.cy);
}

}  // namespace
