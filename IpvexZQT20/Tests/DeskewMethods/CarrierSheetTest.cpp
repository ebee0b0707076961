// Carrier-sheet detection of method 13 on a synthetic carrier sheet made here: a folder
// brighter than the backing, a dark belt below its leading edge, and a document inside it.
// The whole-page run (command 5) finds the document, not the folder; without a matching
// entry, and in band mode, the folder's own outline stands.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Detection/Interface/DetectSlantAndSizeEx.h"
#include "Detection/Method13/CDetectSlantAndSize_OneRadiateEx.h"
#include "Detection/Method13/CarrierSheet.h"

namespace {

struct Box {
    int left, top, right, bottom;  // pixels, right and bottom exclusive
    bool in(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

constexpr int kDpi = 200;
constexpr int kWidth = 520, kHeight = 860;
constexpr Box kCarrier{60, 40, 460, 820};
constexpr int kBeltFrom = 12, kBeltTo = 70;  // lines below the folder's top edge
constexpr Box kDocument{130, 200, 390, 700};

constexpr uint8_t kBacking = 150, kFolder = 185, kBelt = 30, kPaper = 235, kShadow = 50;

// One side as the scanner sees it. The front shows the shadow lines after bottom edges, the
// back (mirrored across) those before top edges.
struct Side {
    std::vector<uint8_t> pixels;
    tagKDIIMAGEINFO info{};
};

Side Draw(bool back, bool belt) {
    Side s;
    s.pixels.assign(size_t(kWidth) * kHeight, kBacking);
    for (int y = 0; y < kHeight; ++y) {
        for (int col = 0; col < kWidth; ++col) {
            uint8_t v = kBacking;
            if (kCarrier.in(col, y)) {
                v = kFolder;
                if (belt && y >= kCarrier.top + kBeltFrom && y < kCarrier.top + kBeltTo) v = kBelt;
                if (kDocument.in(col, y)) v = kPaper;
                const bool docColumn = col >= kDocument.left && col < kDocument.right;
                if (docColumn && !back && y >= kDocument.bottom && y < kDocument.bottom + 4) v = kShadow;
                if (docColumn && back && y >= kDocument.top - 4 && y < kDocument.top) v = kShadow;
            } else {
                const bool folderColumn = col >= kCarrier.left && col < kCarrier.right;
                if (folderColumn && !back && y >= kCarrier.bottom && y < kCarrier.bottom + 4) v = kShadow;
                if (folderColumn && back && y >= kCarrier.top - 4 && y < kCarrier.top) v = kShadow;
            }
            s.pixels[size_t(y) * kWidth + size_t(back ? kWidth - 1 - col : col)] = v;
        }
    }
    s.info.dwSize = KDIIMAGEINFO_SIZE;
    s.info.lpImage = s.pixels.data();
    s.info.lWidth = kWidth;
    s.info.lHeight = kHeight;
    s.info.lSync = kWidth;
    s.info.lBps = 8;
    s.info.lSpp = 1;
    s.info.lXResolution = kDpi;
    s.info.lYResolution = kDpi;
    return s;
}

// The folder of this fixture as a list entry: belt from 1 to 9.7 mm wanted on both sides.
tagCARRIERSHEETINFO13 Entry(uint32_t flags) {
    tagCARRIERSHEETINFO13 e{};
    e.dwSize = CARRIERSHEETINFO13_SIZE;
    e.dwFlags = flags;
    e.dwFrontDark = e.dwBackDark = 0x808080;
    e.lBeltStart = 2000;
    e.lBeltEnd = 8000;
    e.lBlackRatio = 0x8000;
    e.lSheetWidth = (kCarrier.right - kCarrier.left) * 25400 / kDpi;
    e.lSheetLength = (kCarrier.bottom - kCarrier.top) * 25400 / kDpi;
    e.lTrim[0] = 11000;
    e.lTrim[1] = e.lTrim[2] = e.lTrim[3] = 400;
    return e;
}

struct CarrierRun {
    tagDETECTPAPERINFO13 paper{28, {-1, -1, -1, -1}, 0, 0};
    tagDETECTSCANINFO13 scan{};
    tagDETECTOPTION13 option{};
    tagDETECTSLANTSIZEEX_ONERADIATE_EX rec{};
    std::vector<tagCARRIERSHEETINFO13> list;
    Side front, back;

    CarrierRun(bool belt, std::vector<tagCARRIERSHEETINFO13> entries)
        : list(std::move(entries)), front(Draw(false, belt)), back(Draw(true, belt)) {
        scan.dwSize = DETECTSCANINFO13_SIZE;
        scan.bDuplex = 1;
        scan.pBack = &back.info;
        scan.lCarrierSheet = 1;
        option.dwSize = DETECTOPTION13_SIZE;
        option.lLineDistance = option.lThreshold1 = option.lThreshold2 = -1;
        option.lThresholdF = option.lThresholdB = option.lDarkLevelF = option.lDarkLevelB = -1;
        option.lThresholdF2 = option.lThresholdB2 = option.lDarkLevelF2 = option.lDarkLevelB2 = -1;
        for (int i = 0; i < 4; ++i) option.lFrontTrim[i] = option.lBackTrim[i] = -1;
        option.lMinRun = -1;
        // The pipeline's flags: outline corrected by the nominal length, deskewed cut-outs.
        option.dwFlags = 0x1C;
        option.pCarrierSheets = list.empty() ? nullptr : list.data();
        option.lCarrierSheetCount = int32_t(list.size());
        rec.head.dwSize = ONERADIATE_EX_SIZE;
        rec.head.lMethod = 13;
        rec.head.lResultFlags = kResultRect | kResultPoints | kResultSlant;
        rec.pPaper = &paper;
        rec.pScan = &scan;
        rec.pOption = &option;
    }
    ~CarrierRun() { ReleaseSlantSizeExHandle(&rec.head); }
    int32_t WholePage() {
        rec.head.lCommand = 5;
        return DetectSlantAndSizeEx(&front.info, &rec.head);
    }
    bool found() const {
        auto* d = dynamic_cast<CDetectSlantAndSize_OneRadiateEx*>(rec.head.hHandle);
        return d != nullptr && d->carrierFound();
    }
};

double Dist(tagEDGEPOINT a, int x, int y) { return std::hypot(a.x - x, a.y - y); }

}  // namespace

TEST(CarrierSheetBelt, FoundOnlyAboveTheThresholdAndFollowingTheLineOffset) {
    const Side front = Draw(false, true);
    const tagEDGEPOINT lt{kCarrier.left, kCarrier.top}, rt{kCarrier.right, kCarrier.top}, level{1, 0};
    tagCARRIERSHEETINFO13 e = Entry(carrier::kMatchBothBelts);
    carrier::BeltCount count;
    EXPECT_TRUE(carrier::FindBelt(&front.info, lt, rt, level, &e, true, 0, &count));
    EXPECT_GT(count.black, 0);
    // Every checked pixel black: a ratio of one never passes, the strict test.
    e.lBlackRatio = 0x10000;
    EXPECT_FALSE(carrier::FindBelt(&front.info, lt, rt, level, &e, true, 0, &count));
    EXPECT_EQ(count.black, count.total);
    e.lBlackRatio = 0x8000;
    // A front that lags by 60 lines is looked for 60 lines lower, below the belt.
    EXPECT_FALSE(carrier::FindBelt(&front.info, lt, rt, level, &e, true, -60));
    EXPECT_TRUE(carrier::FindBelt(&front.info, lt, rt, level, &e, false, -60)) << "the back does not lag";
    const Side plain = Draw(false, false);
    EXPECT_FALSE(carrier::FindBelt(&plain.info, lt, rt, level, &e, true, 0));
}

TEST(CarrierSheet, WholePageFindsTheDocumentInsideAnIdentifiedSheet) {
    const struct {
        const char* name;
        uint32_t flags;
        bool belt;
    } cases[] = {{"belt on both sides", carrier::kMatchBothBelts, true}, {"entry matching any sheet", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CarrierRun run(c.belt, {Entry(c.flags)});
        ASSERT_EQ(run.WholePage(), 0);
        EXPECT_TRUE(run.found());
        const tagDETECTSLANTSIZEEXBASIC& h = run.rec.head;
        EXPECT_LT(Dist(h.leftTop, kDocument.left, kDocument.top), 25);
        EXPECT_LT(Dist(h.rightTop, kDocument.right, kDocument.top), 25);
        EXPECT_LT(Dist(h.leftBottom, kDocument.left, kDocument.bottom), 25);
        EXPECT_LT(Dist(h.rightBottom, kDocument.right, kDocument.bottom), 25);
        EXPECT_NEAR(h.rectXY.cx, kDocument.left, 25);
        EXPECT_NEAR(h.rectSize.cx, kDocument.right - kDocument.left, 40);
        // The back is mirrored across the page.
        const tagDETECTSCANINFO13& s = run.scan;
        EXPECT_LT(Dist(s.backLeftTop, kWidth - kDocument.right, kDocument.top), 25);
        EXPECT_LT(Dist(s.backRightBottom, kWidth - kDocument.left, kDocument.bottom), 25);
    }
}

TEST(CarrierSheet, WithoutAMatchOrInBandsTheSheetsOutlineStands) {
    // The belt is wanted but the sheet has none; then no list at all.
    for (std::vector<tagCARRIERSHEETINFO13> list :
         {std::vector<tagCARRIERSHEETINFO13>{Entry(carrier::kMatchBothBelts)}, std::vector<tagCARRIERSHEETINFO13>{}}) {
        CarrierRun run(false, list);
        ASSERT_EQ(run.WholePage(), 0);
        EXPECT_FALSE(run.found());
        EXPECT_LT(Dist(run.rec.head.leftTop, kCarrier.left, kCarrier.top), 25);
        EXPECT_LT(Dist(run.rec.head.rightBottom, kCarrier.right, kCarrier.bottom), 25);
    }
    // The pipeline's way, bands then the result: plain duplex detection, no belt test.
    CarrierRun bands(true, {Entry(0)});
    bands.rec.head.lCommand = 0;
    ASSERT_EQ(DetectSlantAndSizeEx(&bands.front.info, &bands.rec.head), 0);
    bands.rec.head.lCommand = 1;
    ASSERT_EQ(DetectSlantAndSizeEx(&bands.front.info, &bands.rec.head), 0);
    tagKDIIMAGEINFO none{};
    bands.scan.pBack = &none;
    bands.rec.head.lCommand = 3;
    ASSERT_EQ(DetectSlantAndSizeEx(&none, &bands.rec.head), 0);
    bands.rec.head.lCommand = 6;
    ASSERT_EQ(DetectSlantAndSizeEx(&bands.front.info, &bands.rec.head), 0);
    EXPECT_FALSE(bands.found());
    EXPECT_LT(Dist(bands.rec.head.leftTop, kCarrier.left, kCarrier.top), 25);
}
