/*
 * Tests the generic chain CNormalFilter directly, below the entry functions. A test builds an
 * intake record, has setInfo accept it, and then calls single steps or execNormalFilter with a
 * side and a band state; the steps take their settings from the chain, so setInfo must come first.
 * Sub-records are attached by pointer and have to outlive the steps that use them. TestChain only
 * makes the abstract class usable, while UsableChain also supplies model steps that pass pages
 * through.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Pipeline/CNormalFilter.h"
#include "Pipeline/NormalFilterIntake.h"
#include "TestImages.h"

using namespace ipvextest;
using namespace Kdi::Ipvex;

namespace {

// The generic chain is abstract; a model pipeline supplies these.
class TestChain : public CNormalFilter {
public:
    TestChain() : CNormalFilter(nullptr) {}
    const char* getName() const override { return "TestChain"; }
    int IP(CImg&) override { return 0; }
    int IPFirst(CImg&) override { return 0; }
    int IPMiddle(CImg&) override { return 0; }
    int IPLast(CImg&) override { return 0; }
};

// A usable chain supplies the model steps; here they pass pages through.
class UsableChain : public TestChain {
public:
    int execDetectColorOrGray(CImg&, tagSIDE, tagIMAGESTATE) override { return 0; }
    int execResolutionConvertNormal(CImg&, tagSIDE, tagIMAGESTATE) override { return 0; }
    int execResolutionConvertWithReduceMoire(CImg&, tagSIDE, tagIMAGESTATE) override { return 0; }
    int execSkewCorrection(CImg&, tagSIDE, tagIMAGESTATE) override { return 0; }
    int execAutoSize(CImg&, tagSIDE, tagIMAGESTATE) override { return 0; }
};

// The plainest record setInfo accepts: the sizes are valid, the output is 8-bit with one sample,
// and the sub-record pointers start out null, so a test switches on just what it attaches.
tagNORMALFILTERINTAKE2 twoSided() {
    tagNORMALFILTERINTAKE2 rec{};
    rec.ulSize = NORMALFILTERINTAKE2_SIZE;
    rec.FrontNormalFilterInfo.ulSize = NORMALFILTERINFO_SIZE_FULL;
    rec.BackNormalFilterInfo.ulSize = NORMALFILTERINFO_SIZE_FULL;
    rec.OutImageInfo.lSpp = 1;
    rec.OutImageInfo.lBps = 8;
    return rec;
}

TEST(NormalFilter, SingleSidedIntakeChecksItsSettingsSize) {
    TestChain chain;
    CImg img;
    tagNORMALFILTERINTAKE1 rec{};
    rec.ulSize = NORMALFILTERINTAKE1_SIZE;
    rec.NormalFilterInfo.ulSize = NORMALFILTERINFO_SIZE_BASE + 4;  // not one of the five
    EXPECT_EQ(chain.setInfo(img, &rec), RTN_PAR);
    EXPECT_EQ(chain.setInfo(img, nullptr), RTN_PAR);

    // A settings record longer than the intake record says it carries.
    rec.ulSize = NORMALFILTERINTAKE1_HEAD + NORMALFILTERINFO_SIZE_BASE;
    // Either size is valid alone, but the intake record has room for the base form only.
    rec.NormalFilterInfo.ulSize = NORMALFILTERINFO_SIZE_FULL;
    EXPECT_EQ(chain.setInfo(img, &rec), RTN_PAR);

    rec.ulSize = 12345;
    EXPECT_EQ(chain.setInfo(img, &rec), RTN_PAR);
}

TEST(NormalFilter, ShortSettingsReadZeroBeyondTheirSize) {
    TestChain chain;
    CImg img;
    tagNORMALFILTERINTAKE1 rec{};
    rec.ulSize = NORMALFILTERINTAKE1_HEAD + NORMALFILTERINFO_SIZE_BASE;
    rec.NormalFilterInfo.ulSize = NORMALFILTERINFO_SIZE_BASE;
    // Bytes beyond the 56-byte form are garbage the chain must not take.
    rec.NormalFilterInfo.bDetectResolution = 1;
    rec.NormalFilterInfo.bColorSaturation = 1;
    rec.NormalFilterInfo.bPhotoMode = 1;
    // A pointer that is not null but leads to unrelated memory: taken over, it would be followed
    // later as a real sub-record, so it has to read back as null.
    rec.NormalFilterInfo.pBinIPFilterInfo = reinterpret_cast<tagBINIPFILTERINFO*>(&rec);
    ASSERT_EQ(chain.setInfo(img, &rec), 0);
    const auto& n = chain.normalInfo(SIDE_FRONT);
    EXPECT_EQ(n.bDetectResolution, 0u);
    EXPECT_EQ(n.bColorSaturation, 0u);
    EXPECT_EQ(n.bPhotoMode, 0u);
    EXPECT_EQ(n.pBinIPFilterInfo, nullptr);
    EXPECT_EQ(n.pEPubFilterInfo, nullptr);
    EXPECT_FALSE(chain.folio());
}

TEST(NormalFilter, CombinationTest) {
    struct Case {
        const char* name;
        uint32_t method;
        bool erase, detect, grc;
        int expected;
    };
    const Case cases[] = {
        {"whole-page binarisation with back-page erasure", 8, true, false, false, 5},
        {"whole-page binarisation with a computed tone curve", 8, false, false, true, 5},
        {"tone curve allowed with colour detection", 8, false, true, true, 0},
        {"other binarisation with erasure", 1, true, false, true, 0},
        {"whole-page binarisation alone", 8, false, false, false, 0},
    };
    for (const auto& c : cases) {
        // The offending combination is put on one side while the other stays plain, which shows
        // that each side is checked for itself. The chain is new for each case, so no settings
        // carry over.
        for (int side = 0; side < 2; ++side) {
            TestChain chain;
            CImg img;
            auto rec = twoSided();
            tagNORMALFILTERINFO& n = side == 0 ? rec.FrontNormalFilterInfo : rec.BackNormalFilterInfo;
            tagGRAYTOBINARYINFO g2b{16, c.method, 128, 128};
            tagERASEBACKPAGEINFO erase{12, 3, 30};
            tagDETECTCOLORORGRAYINFO detect{};
            tagGRCINFO grc{};
            grc.ulSize = 1032;
            grc.ucBrightness = 140;
            grc.ucContrast = 120;
            n.pGrayToBinaryInfo = &g2b;
            if (c.erase) n.pEraseBackPageInfo = &erase;
            if (c.detect) n.pDetectColorOrGrayInfo = &detect;
            if (c.grc) n.pGRCInfo = &grc;
            EXPECT_EQ(chain.setInfo(img, &rec), c.expected) << c.name << " side " << side;
        }
    }
}

TEST(NormalFilter, TurnAnglesPerSide) {
    TestChain chain;
    CImg img;
    auto rec = twoSided();
    tagROTATE90XINFO front{8, 90}, back{8, 90};
    rec.FrontNormalFilterInfo.pRotate90xInfo = &front;
    rec.BackNormalFilterInfo.pRotate90xInfo = &back;
    ASSERT_EQ(chain.setInfo(img, &rec), 0);

    CImg page;
    ASSERT_TRUE(page.createImg(3, 2, 8, 1, Kdi::PIXEL_ORDER));
    // The rows are 1 2 3 and 4 5 6. Clockwise, the left column read upwards becomes the top row, 4
    // 1; turned the other way, the right column read downwards does, 3 6.
    fill(page, {1, 2, 3, 4, 5, 6});
    CImg copy(page);
    ASSERT_EQ(chain.execRotate90x(page, SIDE_FRONT, IMAGESTATE_WHOLE), 0);
    EXPECT_EQ(bytesOf(page), (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));  // clockwise
    ASSERT_EQ(chain.execRotate90x(copy, SIDE_BACK, IMAGESTATE_WHOLE), 0);
    EXPECT_EQ(bytesOf(copy), (std::vector<uint8_t>{3, 6, 2, 5, 1, 4}));  // 360 - 90
    // The back's angle is converted to 270 for the turn only, and the caller's record keeps its
    // 90.
    EXPECT_EQ(back.lDegree, 90);
}

TEST(NormalFilter, TurnWaitsForTheWholePageWhenBanded) {
    TestChain chain;
    CImg img;
    auto rec = twoSided();
    tagROTATE90XINFO turn{8, 180};
    rec.FrontNormalFilterInfo.pRotate90xInfo = &turn;
    ASSERT_EQ(chain.setInfo(img, &rec), 0);
    CImg a, b;
    makeGrey(a, 2, 1, 1);
    makeGrey(b, 2, 1, 7);
    ASSERT_EQ(chain.execRotate90x(a, SIDE_FRONT, IMAGESTATE_FIRST), 0);
    // The first band is taken into the chain, because a turn by 180 degrees must begin with the
    // last line of the page.
    EXPECT_TRUE(a.isNull());
    ASSERT_EQ(chain.execRotate90x(b, SIDE_FRONT, IMAGESTATE_LAST), 0);
    // The bands join to rows 1 2 and 7 8; the turn reverses both the order of the rows and the
    // pixels in them.
    EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{8, 7, 2, 1}));
}

TEST(NormalFilter, BlankPageRecordSize) {
    TestChain chain;
    CImg img;
    auto rec = twoSided();
    // The wrong size, 16, passes setInfo and is refused only when the step runs.
    tagBLANKPAGEINFO blank{16, 5, 1, {}};
    rec.FrontNormalFilterInfo.pBlankPageInfo = &blank;
    ASSERT_EQ(chain.setInfo(img, &rec), 0);
    CImg page;
    makeGrey(page, 4, 4);
    EXPECT_EQ(chain.execIsBlankPage(page, SIDE_FRONT, IMAGESTATE_WHOLE), RTN_PAR);
    blank.ulSize = 12;
    // Cleared first, so that the 1 found afterwards must have been written by the step.
    blank.bBlankPage = 0;
    EXPECT_EQ(chain.execIsBlankPage(page, SIDE_FRONT, IMAGESTATE_WHOLE), 0);
    // A 4 x 4 page lies wholly in the border the edge count leaves out: blank.
    EXPECT_EQ(blank.bBlankPage, 1);
}

TEST(NormalFilter, ToneOfBilevelOutputNeedsBinarisation) {
    TestChain chain;
    CImg img;
    auto rec = twoSided();
    // Two-level output with a tone record but no binarisation record: setInfo accepts this, and
    // the tone step refuses it.
    rec.OutImageInfo.lBps = 1;
    tagGRCINFO grc{};
    grc.ulSize = 1032;
    rec.FrontNormalFilterInfo.pGRCInfo = &grc;
    ASSERT_EQ(chain.setInfo(img, &rec), 0);
    CImg page;
    makeGrey(page, 4, 4);
    EXPECT_EQ(chain.execGRC(page, SIDE_FRONT, IMAGESTATE_WHOLE), RTN_PAR);
}

TEST(NormalFilter, FolioTonePutsDescriptorBack) {
    TestChain chain;
    CImg img;
    auto rec = twoSided();
    ASSERT_EQ(chain.setInfo(img, &rec), 0);
    CImg page;
    makeGrey(page, 10, 2);
    // A position other than zero, so that a descriptor reset to zero or left narrowed to one side
    // would fail the checks below.
    info(page).lXpos = 3;
    ASSERT_EQ(chain.execGRCFolio(page, IMAGESTATE_WHOLE), 0);
    EXPECT_EQ(info(page).lXpos, 3);
    EXPECT_EQ(page.getWidth(), 10);
}

TEST(NormalFilter, FolioPagesAreJoinedAndTurnedButNotJudgedBlank) {
    UsableChain chain;
    CImg img;
    auto rec = twoSided();
    rec.bFolio = 1;
    tagROTATE90XINFO turn{8, 180};
    tagBLANKPAGEINFO blank{12, 5, 0, {}};
    rec.FrontNormalFilterInfo.pRotate90xInfo = &turn;
    rec.BackNormalFilterInfo.pRotate90xInfo = &turn;  // set aside: only the front turn runs
    rec.BackNormalFilterInfo.pBlankPageInfo = &blank;
    ASSERT_EQ(chain.setInfo(img, &rec), 0);
    CImg front, back;
    ASSERT_TRUE(front.createImg(2, 1, 8, 1, Kdi::PIXEL_ORDER));
    ASSERT_TRUE(back.createImg(1, 1, 8, 1, Kdi::PIXEL_ORDER));
    fill(front, {1, 2});
    fill(back, {3});
    // Front 1 2 and back 3 are joined to 1 2 3 and turned to 3 2 1 before the call ends with
    // RTN_PAR, so this return code does not mean the pages are unchanged. A second turn for the
    // back would have restored 1 2 3.
    EXPECT_EQ(chain.execNormalFilter(front, back, IMAGESTATE_WHOLE), RTN_PAR);
    EXPECT_EQ(bytesOf(front), (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_TRUE(back.isNull());
    EXPECT_TRUE(chain.folio());
    // The back's turn is skipped for the joined page, but its setting is still in the chain
    // afterwards.
    EXPECT_EQ(chain.normalInfo(SIDE_BACK).pRotate90xInfo, &turn);
}

TEST(NormalFilter, SingleStepEntryPoints) {
    TestChain chain;
    CImg left, right, out;
    makeGrey(left, 2, 2, 0);
    makeGrey(right, 1, 2, 100);
    ASSERT_EQ(chain.PutImageOnSide(out, left, right), 0);
    EXPECT_EQ(out.getWidth(), 3);
    // The left image is used up by the join, while the right one stays with the caller.
    EXPECT_TRUE(left.isNull());
    EXPECT_FALSE(right.isNull());

    tagROTATE90XINFO turn{8, 90};
    ASSERT_EQ(chain.Rotate90x(out, &turn), 0);
    // The joined page is 3 x 2, so after the quarter turn it is 2 wide.
    EXPECT_EQ(out.getWidth(), 2);
    // The tone step is reached and refuses a missing record.
    EXPECT_EQ(chain.GRC(out, nullptr, COLORMODE_GRAY, false, false), RTN_PAR);
}

TEST(NormalFilter, OcrPath) {
    TestChain chain;
    EXPECT_STREQ(chain.ocrPath(), "");
    EXPECT_EQ(chain.setOcrPath(nullptr), -1);
    EXPECT_EQ(chain.setOcrPath("/usr/share/ocr"), 0);
    EXPECT_STREQ(chain.ocrPath(), "/usr/share/ocr");
    // 1024 characters are refused and 1023 accepted, which leaves room for the terminator in 1024
    // bytes. A refused path leaves the earlier one in force.
    std::string tooLong(1024, 'a');
    EXPECT_EQ(chain.setOcrPath(tooLong.c_str()), -1);
    EXPECT_STREQ(chain.ocrPath(), "/usr/share/ocr");
    std::string fits(1023, 'b');
    EXPECT_EQ(chain.setOcrPath(fits.c_str()), 0);
    EXPECT_EQ(std::strlen(chain.ocrPath()), 1023u);
}

TEST(NormalFilter, GenericChainLacksModelSteps) {
    TestChain chain;
    CImg img;
    auto rec = twoSided();
    ASSERT_EQ(chain.setInfo(img, &rec), 0);
    CImg page;
    makeGrey(page, 2, 2);
    // The record is valid and asks for no optional step, yet the page is refused, because
    // TestChain does not supply the model steps that UsableChain overrides.
    EXPECT_EQ(chain.execNormalFilter(page, SIDE_FRONT, IMAGESTATE_WHOLE), RTN_NOT_SUPPORTED);
}

}  // namespace
