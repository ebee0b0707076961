// The text-direction step and its place in the chain, against a recorded function table:
// the call sequence, the detection record, result codes, logging, and the results copied
// into the host's record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Log/KdiLogger.h"
#include "Pipeline/CNormalFilter.h"
#include "Pipeline/NormalFilterIntake.h"
#include "Pipeline/TextDirection/CTextImageDirection.h"
#include "TestImages.h"
#include "TextOrientationTable.h"

using namespace ipvextest;
using namespace Kdi::Ipvex;

namespace {

// Both halves of the fake framework: what the step passed in (calls, arguments, the detection
// record) and what the fake answers. The defaults describe a run in which every call succeeds and
// detection reports 90 and 1.5, so a test sets just the field it is about.
struct Recorded {
    std::vector<std::string> calls;
    std::vector<int32_t> modeArgs, openArgs;
    std::string changedPath;
    tagPGKIMAGEINFO detected{};
    int changepathResult = 0, exmodesetResult = 0, exopenResult = 0, spdetectResult = 0, excloseResult = 0;
    int32_t direction = 90;
    double angle = 1.5;
};
// Global because the table holds plain function pointers, which have no room for a context. It
// must be reset before each scenario, or calls from the previous one stay in the list.
Recorded rec;

int rChangepath(const char* p) {
    rec.calls.push_back("changepath");
    rec.changedPath = p;
    return rec.changepathResult;
}
int rExmodeset(int32_t m, int32_t l, int32_t c) {
    rec.calls.push_back("exmodeset");
    rec.modeArgs = {m, l, c};
    return rec.exmodesetResult;
}
int rExopen(const char* p, int32_t m, int32_t r) {
    // A path and a null pointer are logged under different names, so comparing the call sequence
    // also proves that the step opens with a null path.
    rec.calls.push_back(p ? "exopen(path)" : "exopen");
    rec.openArgs = {m, r};
    return rec.exopenResult;
}
// This stub and the next two record nothing. A call to them would not show in the compared
// sequences.
int rSubmodeset(int32_t, const void*) { return 0; }
int rSpmake(const tagPGKIMAGEINFO*, const tagPGKRECT*) { return 0; }
int rGetFileSize(uint32_t*) { return 0; }
int rExclose(int32_t) {
    rec.calls.push_back("exclose");
    return rec.excloseResult;
}
int rSpdetect(const tagPGKIMAGEINFO* i, int32_t* d, double* a) {
    rec.calls.push_back("spdetect");
    // The record is copied because the caller's may be gone once detection returns. Its pImage is
    // still the caller's pointer and is good for comparing addresses, not for reading later.
    rec.detected = *i;
    *d = rec.direction;
    *a = rec.angle;
    // Direction and angle have been written by now even when the code reports a failure. That lets
    // the chain's failure test show that such values are dropped.
    return rec.spdetectResult;
}
// Filled by position, so the order must match the members of tagPGKFUNCTIONS; two entries of the
// same signature could be swapped without a compiler error.
const tagPGKFUNCTIONS kTable{sizeof(tagPGKFUNCTIONS), rChangepath, rExmodeset, rExopen, rSubmodeset,
                            rSpmake, rGetFileSize, rExclose, rSpdetect};

std::string tmpFile(const char* name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/" + name;
}

std::string readAll(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Gives each test a fresh recorder, the fake table registered and a log of its own. TearDown
// undoes the registration and the logger, both of which are process-wide and would otherwise reach
// into the next test.
class TextDirection : public ::testing::Test {
protected:
    void SetUp() override {
        rec = Recorded{};
        ASSERT_EQ(IpvexSetPgkFunctions(&kTable), 0);
        logPath = tmpFile("textdir.log");
        // The temporary stream closes at the end of this statement, so the file exists with one
        // byte in it before the logger opens it.
        std::ofstream(logPath).put('x');
        Kdi::KdiLogger::createLogger(logPath.c_str());
    }
    void TearDown() override {
        Kdi::KdiLogger::releaseLogger();
        IpvexSetPgkFunctions(nullptr);
    }
    std::string log() const { return readAll(logPath); }
    std::string logPath;
};

// The two trailing zeros are nDeg and dRad, the result fields. Language 0 stands for "none chosen"
// in the test that expects a refusal.
tagTEXTIMAGEDIRECTIONINFO record(int32_t lang = 2, int32_t codepage = 932) {
    return tagTEXTIMAGEDIRECTIONINFO{sizeof(tagTEXTIMAGEDIRECTIONINFO), lang, codepage, 0, 0.0};
}

TEST_F(TextDirection, DetectionCallSequenceAndRecord) {
    CTextImageDirection step("/data/ocr");
    // The constructor alone hands the folder on, before any page is seen; the remaining four calls
    // of the sequence below come from IPInterface.
    EXPECT_EQ(rec.changedPath, "/data/ocr");
    CImg page;
    makeGrey(page, 40, 30, 3, 200);
    auto r = record();
    ASSERT_EQ(step.IPInterface(page, &r), RTN_OK);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"changepath", "exmodeset", "exopen", "spdetect", "exclose"}));
    // The last two values are the language and code page of the record, passed through unchanged.
    EXPECT_EQ(rec.modeArgs, (std::vector<int32_t>{1, 2, 932}));
    EXPECT_EQ(rec.openArgs, (std::vector<int32_t>{6, 0}));
    const Kdi::tagIMAGEINFO& i = info(page);
    // Equal addresses show that detection reads the page in place, without a converted copy.
    EXPECT_EQ(rec.detected.pImage, i.pImage);
    EXPECT_EQ(rec.detected.lSync, i.lSync);
    EXPECT_EQ(rec.detected.lWidth, 40);
    EXPECT_EQ(rec.detected.lHeight, 30);
    EXPECT_EQ(rec.detected.lXResolution, 200);
    EXPECT_EQ(rec.detected.lKind, PGKKIND_GRAY);
    EXPECT_EQ(rec.detected.lReserved1, 0);
    EXPECT_EQ(rec.detected.lReserved2, 0);
    EXPECT_EQ(step.direction(), 90);
    EXPECT_EQ(step.angle(), 1.5);
    EXPECT_FALSE(step.isOpen());
    EXPECT_NE(log().find("CTextImageDirection::setOcrPath PGKC_changepath return 0"), std::string::npos);
}

TEST_F(TextDirection, EmptyFolderIsNotPassedOn) {
    CTextImageDirection step("");
    CTextImageDirection none(nullptr);
    EXPECT_TRUE(rec.calls.empty());
}

// Each case compares the description given to detection with the page itself. In line order, a
// stride of three rows steps from red row to red row, so a 20 x 10 colour page reads as 20 x 10
// grey. An oversized page is clipped in the description only: lSync stays that of the 12000-pixel
// line, since a stride worked out from 10200 would put every line after the first at the wrong
// address.
TEST_F(TextDirection, ImageKindsAndOversizedPages) {
    struct Case {
        const char* name;
        int32_t w, h, bps, spp;
        uint32_t order;
        int32_t kind, width, height, syncFactor;
    };
    const Case cases[] = {
        {"colour", 20, 10, 8, 3, Kdi::PIXEL_ORDER, PGKKIND_COLOR, 20, 10, 1},
        {"colour in line order: the red rows as grey", 20, 10, 8, 3, Kdi::LINE_ORDER, PGKKIND_GRAY, 20, 10, 3},
        {"bi-level", 20, 10, 1, 1, Kdi::PIXEL_ORDER, PGKKIND_BILEVEL, 20, 10, 1},
        {"12000 x 16000 described as 10200 x 10200", 12000, 16000, 1, 1, Kdi::PIXEL_ORDER, PGKKIND_BILEVEL, 10200, 10200, 1},
    };
    for (const Case& c : cases) {
        // Cleared per case, so that a step which never reached detection could not pass on the
        // previous case's record.
        rec = Recorded{};
        CTextImageDirection step("");
        CImg page;
        ASSERT_TRUE(page.createImg(c.w, c.h, c.bps, c.spp, c.order)) << c.name;
        ASSERT_FALSE(page.isNull()) << c.name;
        auto r = record();
        ASSERT_EQ(step.IPInterface(page, &r), RTN_OK) << c.name;
        EXPECT_EQ(rec.detected.lKind, c.kind) << c.name;
        EXPECT_EQ(rec.detected.lWidth, c.width) << c.name;
        EXPECT_EQ(rec.detected.lHeight, c.height) << c.name;
        EXPECT_EQ(rec.detected.lSync, info(page).lSync * c.syncFactor) << c.name << ": real bytes per line";
    }
}

// The unsupported depth is noticed only after the library has been opened, so the step still has
// to close it on this error path. The missing "spdetect" shows that detection was never tried.
TEST_F(TextDirection, FourBitPageOpensAndClosesWithoutDetection) {
    CTextImageDirection step("");
    CImg page;
    ASSERT_TRUE(page.createImg(16, 4, 4, 1, Kdi::PIXEL_ORDER));
    auto r = record();
    EXPECT_EQ(step.IPInterface(page, &r), RTN_PAR);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"exmodeset", "exopen", "exclose"}));
}

TEST_F(TextDirection, NoLanguageFailsWithoutCallingTheFramework) {
    CTextImageDirection step("");
    CImg page;
    makeGrey(page, 8, 8);
    auto r = record(0);
    EXPECT_EQ(step.IPInterface(page, &r), RTN_PAR);
    EXPECT_TRUE(rec.calls.empty());
}

// Detection needs the complete page, so the step refuses the band calls. The setInfo variants for
// later bands still accept a null record, while the first setInfo requires one of sufficient size.
TEST_F(TextDirection, RecordSizeAndBandCalls) {
    CTextImageDirection step("");
    CImg page;
    makeGrey(page, 8, 8);
    auto r = record();
    r.ulSize = 20;
    EXPECT_EQ(step.setInfo(page, &r), RTN_PAR);
    EXPECT_EQ(step.setInfo(page, nullptr), RTN_PAR);
    EXPECT_EQ(step.IPFirst(page), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPMiddle(page), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPLast(page), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.setInfoMiddle(page, nullptr), RTN_OK);
    EXPECT_EQ(step.setInfoLast(page, nullptr), RTN_OK);
}

// Runs one failing call at a time and checks three things together: the result code, how far the
// sequence got, and the logged line. A failed mode or open call ends the sequence with no close,
// whereas a failed detection is still followed by one.
TEST_F(TextDirection, FrameworkCodesBecomeStepResults) {
    struct Case {
        const char* name;
        // A pointer to member lets each row name the result it overrides; all others stay 0.
        int Recorded::*field;
        int code;
        int expected;
        std::vector<std::string> calls;
        const char* logged;
    };
    // No "changepath" here, because every step in the loop is built with an empty folder.
    const std::vector<std::string> full{"exmodeset", "exopen", "spdetect", "exclose"};
    // The codes -1904, -1002 and -1902 become RTN_MEMORY. Other non-zero codes from mode and open
    // become RTN_PAR, positive ones included (7), but a positive detection code (1) counts as
    // success.
    const Case cases[] = {
        {"mode out of memory", &Recorded::exmodesetResult, -1904, RTN_MEMORY, {"exmodeset"},
         "CTextImageDirection::openLibrary PGKC_exmodeset return -1904"},
        {"mode refused", &Recorded::exmodesetResult, 7, RTN_PAR, {"exmodeset"},
         "CTextImageDirection::openLibrary PGKC_exmodeset return 7"},
        {"open out of memory", &Recorded::exopenResult, -1002, RTN_MEMORY, {"exmodeset", "exopen"},
         "CTextImageDirection::openLibrary PGKC_exopen return -1002"},
        {"open refused", &Recorded::exopenResult, -4, RTN_PAR, {"exmodeset", "exopen"},
         "CTextImageDirection::openLibrary PGKC_exopen return -4"},
        {"detection out of memory", &Recorded::spdetectResult, -1902, RTN_MEMORY, full,
         "CTextImageDirection::execLibrary PGKD_spdetect return -1902"},
        {"detection failed", &Recorded::spdetectResult, -6, RTN_PAR, full,
         "CTextImageDirection::execLibrary PGKD_spdetect Img="},
        {"positive detection code is success", &Recorded::spdetectResult, 1, RTN_OK, full,
         "CTextImageDirection::execLibrary PGKD_spdetect return 1"},
        {"close refused does not change the result", &Recorded::excloseResult, -2, RTN_OK, full,
         "CTextImageDirection::closeLibrary PGKC_exclose return -2"},
    };
    for (const Case& c : cases) {
        rec = Recorded{};
        rec.*(c.field) = c.code;
        // The logger is released before the file is truncated and then created again. Without a
        // fresh log, a line left by an earlier case could satisfy the search below.
        Kdi::KdiLogger::releaseLogger();
        std::ofstream(logPath, std::ios::trunc).put('x');
        Kdi::KdiLogger::createLogger(logPath.c_str());
        CTextImageDirection step("");
        CImg page;
        makeGrey(page, 8, 8);
        auto r = record();
        EXPECT_EQ(step.IPInterface(page, &r), c.expected) << c.name;
        EXPECT_EQ(rec.calls, c.calls) << c.name;
        // A substring search, so a row may give just the start of a line, as the one ending in
        // "Img=" does.
        EXPECT_NE(log().find(c.logged), std::string::npos) << c.name << "\n" << log();
        EXPECT_FALSE(step.isOpen()) << c.name;
    }
    // Called directly, the mapping turns a positive code into RTN_PAR; taking 1 as success applies
    // to detection alone.
    EXPECT_EQ(CTextImageDirection::dispatchWarning(5), RTN_PAR);
}

// The generic chain, with the model steps passing pages through.
class Chain : public CNormalFilter {
public:
    Chain() : CNormalFilter(nullptr) {}
    const char* getName() const override { return "Chain"; }
    int IP(CImg&) override { return 0; }
    int IPFirst(CImg&) override { return 0; }
    int IPMiddle(CImg&) override { return 0; }
    int IPLast(CImg&) override { return 0; }
};

// The intake carries a pointer to the caller's text record, and the results are written back
// through it, so that record must outlive the chain's calls. Everything not set here is zero; the
// output is described as 8-bit grey.
tagNORMALFILTERINTAKE1 intake(tagTEXTIMAGEDIRECTIONINFO* text) {
    tagNORMALFILTERINTAKE1 r{};
    r.ulSize = NORMALFILTERINTAKE1_SIZE;
    r.NormalFilterInfo.ulSize = NORMALFILTERINFO_SIZE_FULL;
    r.NormalFilterInfo.pTextImageDirectionInfo = text;
    r.OutImageInfo.lSpp = 1;
    r.OutImageInfo.lBps = 8;
    return r;
}

TEST_F(TextDirection, ChainCopiesResultsAfterTheWholePage) {
    Chain chain;
    ASSERT_EQ(chain.setOcrPath("/ocr/data"), 0);
    auto text = record();
    auto in = intake(&text);
    CImg dummy;
    ASSERT_EQ(chain.setInfo(dummy, &in), 0);
    CImg a, b;
    makeGrey(a, 6, 2, 1);
    makeGrey(b, 6, 3, 2);
    // Set to non-zero after setInfo, so the zeros expected below can only come from the first
    // band's call.
    text.nDeg = 7;
    text.dRad = 7.0;
    ASSERT_EQ(chain.execTextImageDirection(a, SIDE_FRONT, IMAGESTATE_FIRST), RTN_OK);
    EXPECT_EQ(text.nDeg, 0);
    EXPECT_EQ(text.dRad, 0.0);
    // Either state is accepted, since the folder may be handed over at the first band or later;
    // what matters is that no detection call has been made.
    EXPECT_TRUE(rec.calls.empty() || rec.calls == std::vector<std::string>{"changepath"})
        << "no detection before the last band";
    // Changed between the bands: finding these values in the record proves that detection ran at
    // the last band.
    rec.direction = 270;
    rec.angle = 4.71;
    ASSERT_EQ(chain.execTextImageDirection(b, SIDE_FRONT, IMAGESTATE_LAST), RTN_OK);
    EXPECT_EQ(text.nDeg, 270);
    EXPECT_EQ(text.dRad, 4.71);
    EXPECT_EQ(rec.changedPath, "/ocr/data");
    // 2 lines from the first band and 3 from the last.
    EXPECT_EQ(rec.detected.lHeight, 5) << "the bands joined";
}

TEST_F(TextDirection, ChainFailureLeavesTheRecordAsItWas) {
    Chain chain;
    auto text = record();
    text.nDeg = 180;
    text.dRad = 3.14;
    auto in = intake(&text);
    CImg page;
    makeGrey(page, 8, 8);
    ASSERT_EQ(chain.setInfo(page, &in), 0);
    // The fake still hands out 90 and 1.5 along with this code, so finding 180 and 3.14 afterwards
    // means that the chain discarded them.
    rec.spdetectResult = -3;
    EXPECT_EQ(chain.execTextImageDirection(page, SIDE_FRONT, IMAGESTATE_WHOLE), RTN_PAR);
    EXPECT_EQ(text.nDeg, 180);
    EXPECT_EQ(text.dRad, 3.14);
}

TEST_F(TextDirection, WithoutTableEveryPageIsUpright) {
    // Undoes the registration made by SetUp; TearDown may safely clear it a second time.
    IpvexSetPgkFunctions(nullptr);
    Chain chain;
    auto text = record();
    // Starts at 90 so that the 0 expected later has to be written by the chain and is not just
    // left over.
    text.nDeg = 90;
    auto in = intake(&text);
    CImg page;
    makeGrey(page, 5, 3, 4);
    const std::vector<uint8_t> before = bytesOf(page);
    ASSERT_EQ(chain.setInfo(page, &in), 0);
    EXPECT_EQ(chain.execTextImageDirection(page, SIDE_FRONT, IMAGESTATE_WHOLE), RTN_OK);
    EXPECT_EQ(text.nDeg, 0);
    // The rotation runs after the direction step and on the same chain, so it works with the
    // direction just found.
    EXPECT_EQ(chain.execRotate90x(page, SIDE_FRONT, IMAGESTATE_WHOLE), RTN_OK);
    EXPECT_EQ(bytesOf(page), before) << "an upright page is not turned";
    EXPECT_TRUE(rec.calls.empty());
    // The single-step entry reports the absent framework to its caller, where the chain above
    // carries on with an upright page.
    auto single = record();
    EXPECT_EQ(chain.TextImageDirection(page, &single), RTN_NOT_SUPPORTED);
}

// This entry takes its record directly, so neither setInfo nor a band state is needed first.
TEST_F(TextDirection, SingleStepEntryWritesTheResult) {
    Chain chain;
    CImg page;
    makeGrey(page, 8, 8);
    auto text = record();
    rec.direction = 180;
    rec.angle = 3.0;
    ASSERT_EQ(chain.TextImageDirection(page, &text), RTN_OK);
    EXPECT_EQ(text.nDeg, 180);
    EXPECT_EQ(text.dRad, 3.0);
}

// Covers both grounds for refusal, a size that is too small and a missing entry in a table of the
// right size, then a valid registration and its removal.
TEST(TextOrientationTable, RegistrationChecksTheTable) {
    tagPGKFUNCTIONS t = kTable;
    t.ulSize = 8;
    EXPECT_EQ(IpvexSetPgkFunctions(&t), -1);
    t = kTable;
    t.spdetect = nullptr;
    EXPECT_EQ(IpvexSetPgkFunctions(&t), -1);
    // Neither refused table has been left registered, not even in part.
    EXPECT_EQ(pgkFunctions(), nullptr);
    ASSERT_EQ(IpvexSetPgkFunctions(&kTable), 0);
    ASSERT_NE(pgkFunctions(), nullptr);
    // The same entries at a different address: the caller's table need not live on after
    // registration.
    EXPECT_EQ(pgkFunctions()->exopen, &rExopen);
    EXPECT_NE(pgkFunctions(), &kTable) << "the table is copied";
    EXPECT_EQ(IpvexSetPgkFunctions(nullptr), 0);
    EXPECT_EQ(pgkFunctions(), nullptr);
}

}  // namespace
