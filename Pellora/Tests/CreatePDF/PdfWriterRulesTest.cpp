// The PDF writer against a recorded pgkit2: the call sequence, the values it passes, which
// pages open and close files, and the message key of each failure.
#include <gtest/gtest.h>

#include <QString>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "PelPdf.h"
#include "FakeHost.h"
#include "PelError.h"

namespace {

// One recorded call. The arguments are widened to int64_t so that signed and unsigned values fit
// one list, and path is filled by fExopen alone.
struct Call {
    std::string name;
    std::vector<int64_t> args;
    std::string path;
};

// The recording: every call, and the result each function gives (0 unless set).
struct Recorder {
    std::vector<Call> calls;
    std::map<std::string, int> results;
    // The size fGetFileSize hands out when its result is 0. A test may change it between pages to
    // let a file grow.
    uint32_t fileSize = 1000;
    // Looks up by call name, with one exception: fSubmodeset appends its selector, so a test
    // writes "submodeset150" or "submodeset50" to make just one of the two calls fail.
    int result(const std::string& n) const {
        auto it = results.find(n);
        return it == results.end() ? 0 : it->second;
    }
};
// Global because the function table holds plain function pointers, which carry no context of their
// own. It outlives a single test, so SetUp has to replace it.
Recorder rec;

// Not recorded, so a call to it would not show in the sequences the tests compare.
int fChangepath(const char*) { return 0; }
int fExmodeset(int32_t m, int32_t f, int32_t e) {
    rec.calls.push_back({"exmodeset", {m, f, e}, {}});
    return rec.result("exmodeset");
}
int fExopen(const char* p, int32_t m, int32_t r) {
    // A null path is logged as "(null)", since building a std::string from a null pointer is
    // undefined.
    rec.calls.push_back({"exopen", {m, r}, p ? p : "(null)"});
    return rec.result("exopen");
}
int fSubmodeset(int32_t sel, const void* r) {
    Call c{"submodeset", {sel}, {}};
    // The record arrives as an untyped pointer and the selector alone tells its type: 150 is read
    // as a page mode, every other value as a compression record. A new selector with its own
    // record needs its own branch here.
    if (sel == 150) {
        const auto* pm = static_cast<const PGK_PAGEMODE*>(r);
        c.args.insert(c.args.end(), {pm->usVersion, pm->usSize, pm->ulMode, pm->ulReserved1, pm->ulReserved2});
    } else {
        const auto* cp = static_cast<const PGK_COMPRESSION*>(r);
        c.args.insert(c.args.end(), {cp->usVersion, cp->usSize, cp->lQuality});
    }
    rec.calls.push_back(c);
    return rec.result("submodeset" + std::to_string(sel));
}
int fSpmake(const PGK_PAGEINFO* p, const PGK_RECT* r) {
    // Twelve values in a row: eight from the page descriptor, then the rectangle as left, top,
    // right, bottom. PageDescriptorFromTheBitmap depends on this order.
    rec.calls.push_back({"spmake",
                         {p->lSync, p->lWidth, p->lHeight, p->lXResolution, p->lYResolution, p->lKind,
                          p->lReserved1, p->lReserved2, r->left, r->top, r->right, r->bottom},
                         {}});
    return rec.result("spmake");
}
int fGetFileSize(uint32_t* size) {
    // The caller's value is stored before it is overwritten, which lets a test see what the size
    // word held on entry.
    rec.calls.push_back({"getFileSize", {static_cast<int64_t>(*size)}, {}});
    const int rc = rec.result("getFileSize");
    // With a result other than 0, negative or positive, the caller's word stays as it was.
    if (rc == 0) *size = rec.fileSize;
    return rc;
}
int fExclose(int32_t f) {
    rec.calls.push_back({"exclose", {f}, {}});
    return rec.result("exclose");
}
int fSpdetect(const PGK_PAGEINFO*, int32_t*, double*) { return 0; }
int fMissinglanguages(int32_t f, int32_t e, char* text, uint32_t size) {
    rec.calls.push_back({"missinglanguages", {f, e}, {}});
    std::snprintf(text, size, "No text-recognition data for French in /data (package tesseract-ocr-fra)");
    return 1;
}
// A framework that cannot name missing languages, and one that can.
const PGK_FUNCTIONS kRecorded{sizeof(PGK_FUNCTIONS), fChangepath, fExmodeset, fExopen, fSubmodeset,
                              fSpmake, fGetFileSize, fExclose, fSpdetect, nullptr, nullptr};
// Differs from kRecorded in the last entry alone, where the other table has a null pointer the
// writer must cope with.
const PGK_FUNCTIONS kNamingLanguages{sizeof(PGK_FUNCTIONS), fChangepath, fExmodeset, fExopen, fSubmodeset,
                                     fSpmake, fGetFileSize, fExclose, fSpdetect, nullptr, fMissinglanguages};

std::vector<std::string> names() {
    std::vector<std::string> n;
    for (const Call& c : rec.calls) n.push_back(c.name);
    return n;
}
// Gives the first call of that name, or null. The pointer goes into rec.calls, so it is good only
// until the next call is recorded or rec is replaced.
const Call* find(const std::string& name) {
    for (const Call& c : rec.calls)
        if (c.name == name) return &c;
    return nullptr;
}
int count(const std::string& name) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Call& c : rec.calls) n += c.name == name;
    return n;
}

class PdfWriterRules : public ::testing::Test {
protected:
    // The host and the page need no reset here, because googletest builds a new fixture object for
    // each test.
    void SetUp() override { rec = Recorder{}; }
    bool write(int index, bool last, const QString& path = QStringLiteral("/out/a.pdf")) {
        return PelPdf::writePage(host, kRecorded, page, path, index, last);
    }
    // The message key a page write throws; empty when it does not throw.
    QString failureOf(int index, bool last) {
        // Just PelError is turned into a key. An exception of another type leaves the helper and
        // fails the test.
        try {
            write(index, last);
        } catch (const PelError& e) {
            return e.name();
        }
        return {};
    }
    // Carries the settings, the open mark and the total of closed bytes from one page write to the
    // next, so successive writes in a test act on the same file.
    FakePdfHost host;
    uint8_t pixels[64] = {};
    // Four pixels by two rows at 24 bits: 4 x 3 bytes give the 12 bytes per row, and the two rows
    // take 24 of the 64 bytes.
    PelPdfPage page{pixels, 12, 24, 4, 2, 300.0f, 300.0f};
};

// Page 0 is also the last page, so one write runs through the whole life of a file, from setting
// the mode to closing it.
TEST_F(PdfWriterRules, NewFileCallSequenceAndRecords) {
    host.settings.compType = 1;
    host.settings.compRate = 3;
    ASSERT_TRUE(write(0, true, QStringLiteral("/out/Scan é.pdf")));
    const std::vector<std::string> want{"exmodeset", "exopen", "submodeset", "submodeset", "spmake",
                                        "getFileSize", "exclose"};
    EXPECT_EQ(names(), want);
    EXPECT_EQ(rec.calls[0].args, (std::vector<int64_t>{2, 0, 0}));
    EXPECT_EQ(rec.calls[1].path, "/out/Scan é.pdf") << "the path goes as UTF-8";
    EXPECT_EQ(rec.calls[1].args, (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(rec.calls[2].args, (std::vector<int64_t>{150, 1, 16, 497, 0, 0}));
    EXPECT_EQ(rec.calls[3].args, (std::vector<int64_t>{50, 1, 8, 50}));
    EXPECT_EQ(rec.calls[5].args, (std::vector<int64_t>{0})) << "the size word starts at 0";
    EXPECT_EQ(rec.calls[6].args, (std::vector<int64_t>{0}));
    EXPECT_FALSE(host.open);
    // The total grows by the size that getFileSize reported for the file, here the recorder's
    // 1000.
    EXPECT_EQ(host.closedTotal, 1000u);
}

TEST_F(PdfWriterRules, PageDescriptorFromTheBitmap) {
    // The resolution is cut to a whole number, not rounded: 299.9 has to arrive as 299.
    page.xRes = 299.9f;
    page.yRes = 150.0f;
    // The depths sit on both sides of each step: 1 to 7 bits give 33, 8 to 23 give 8, and from 24
    // on 136.
    for (auto [bpp, kind] : {std::pair{1, 33}, {7, 33}, {8, 8}, {16, 8}, {23, 8}, {24, 136}, {32, 136}}) {
        // Without a new recording, find would return the page descriptor of the first round again.
        rec = Recorder{};
        host.open = false;
        page.bpp = bpp;
        ASSERT_TRUE(write(0, true));
        const Call* s = find("spmake");
        ASSERT_NE(s, nullptr);
        // The last four values are the target rectangle, 0, 0, 4, 2, which covers the whole
        // bitmap.
        EXPECT_EQ(s->args, (std::vector<int64_t>{12, 4, 2, 299, 150, kind, 0, 0, 0, 0, 4, 2})) << bpp << " bits";
    }
}

TEST_F(PdfWriterRules, QualityByCompressionLevelAndModeByCompressionType) {
    struct Case {
        int compType, compRate, mode, quality;
    };
    // Levels 1 to 4 give 100, 75, 50 and 25, while 0 and 5 lie outside the range and give 1. Type
    // 0 gives mode 0; types 1 and 7 both give 2.
    for (const Case c : {Case{0, 1, 0, 100}, Case{1, 1, 2, 100}, Case{7, 2, 2, 75}, Case{1, 3, 2, 50},
                         Case{1, 4, 2, 25}, Case{1, 0, 2, 1}, Case{1, 5, 2, 1}}) {
        rec = Recorder{};
        host.settings.compType = c.compType;
        host.settings.compRate = c.compRate;
        ASSERT_TRUE(write(0, true));
        EXPECT_EQ(rec.calls[0].args[0], c.mode) << c.compType;
        // Call 3 is the compression record in the sequence of a new file, and its last value is
        // the quality.
        EXPECT_EQ(rec.calls[3].args.back(), c.quality) << c.compRate;
    }
}

TEST_F(PdfWriterRules, TextLayerLanguageCodes) {
    struct Case {
        bool ocr;
        int lang, flags, extra, openMode;
    };
    // Languages 9 and 11 need the second word as well. 12 and -1 are outside the list and get the
    // flags of language 2. In the first row the text layer is off, so language 9 has no effect.
    const Case cases[] = {{false, 9, 0, 0, 0}, {true, 0, 3, 0, 1},   {true, 1, 1, 0, 1},   {true, 2, 2, 0, 1},
                          {true, 3, 64, 0, 1}, {true, 4, 8, 0, 1},   {true, 5, 32, 0, 1},  {true, 6, 16, 0, 1},
                          {true, 7, 128, 0, 1}, {true, 8, 4, 0, 1},  {true, 9, 4, 256, 1}, {true, 10, 256, 0, 1},
                          {true, 11, 8192, 5, 1}, {true, 12, 2, 0, 1}, {true, -1, 2, 0, 1}};
    for (const Case& c : cases) {
        rec = Recorder{};
        host.settings.isAddOCR = c.ocr;
        host.settings.ocrLangType = c.lang;
        ASSERT_TRUE(write(0, true));
        EXPECT_EQ(rec.calls[0].args, (std::vector<int64_t>{0, c.flags, c.extra})) << "language " << c.lang;
        // The first value of exopen is 1 when a text layer is wanted and 0 when not.
        EXPECT_EQ(rec.calls[1].args[0], c.openMode);
    }
}

TEST_F(PdfWriterRules, FreeScanGroupsOfThree) {
    host.settings.multiType = 1;
    host.settings.multiPageNum = 3;
    std::vector<int> opened, closed;
    for (int i = 0; i < 7; ++i) {
        // Marks where this page's calls begin, so that each open and close can be credited to page
        // i.
        const std::size_t before = rec.calls.size();
        ASSERT_TRUE(write(i, i == 6));
        for (std::size_t k = before; k < rec.calls.size(); ++k) {
            if (rec.calls[k].name == "exopen") opened.push_back(i);
            if (rec.calls[k].name == "exclose") closed.push_back(i);
        }
    }
    EXPECT_EQ(opened, (std::vector<int>{0, 3, 6}));
    // Pages 2 and 5 close because their group of three is full. Page 6 opens the third file and,
    // being the last page, closes it too.
    EXPECT_EQ(closed, (std::vector<int>{2, 5, 6}));
    EXPECT_FALSE(host.open);
    EXPECT_EQ(host.closedTotal, 3000u);
}

TEST_F(PdfWriterRules, JobScanKeepsOneFileOpenUntilCheckClose) {
    host.executeScnState = true;  // the page writer of a job scan
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(write(i, i == 3));
    EXPECT_EQ(count("exopen"), 1);
    EXPECT_EQ(count("exclose"), 0) << "the last-page mark is ignored while scanning";
    EXPECT_TRUE(host.open);
    EXPECT_EQ(PelPdf::closePDF(host, kRecorded), 0);
    EXPECT_EQ(count("exclose"), 1);
    EXPECT_FALSE(host.open);
    EXPECT_EQ(PelPdf::closePDF(host, kRecorded), 0);
    EXPECT_EQ(count("exclose"), 1) << "nothing open, nothing closed";
}

TEST_F(PdfWriterRules, FailuresRaiseTheirMessageKeys) {
    struct Case {
        const char* name;
        const char* call;
        int result;
        const char* key;
    };
    // The sign matters differently by call: a positive 3 from the compression call is a failure,
    // whereas the tests below let positive results of exopen and getFileSize pass. For exmodeset,
    // -1004 has a key of its own.
    const Case cases[] = {
        {"language data missing", "exmodeset", -1004, "Err_LoadModuleFailed"},
        {"mode refused", "exmodeset", -1, "Err_PDFInitFault"},
        {"file not created", "exopen", -3, "Err_FileCreateFailed"},
        {"page mode refused", "submodeset150", -1, "Err_PDFInitFault"},
        {"compression refused", "submodeset50", 3, "Err_PDFInitFault"},
        {"page not added", "spmake", -5, "Err_FileWriteFailed"},
        {"size unreadable", "getFileSize", -2, "Err_FileDecodeFailed"},
        {"file not closed", "exclose", -3, "Err_PDFNotOpen"},
    };
    for (const Case& c : cases) {
        rec = Recorder{};
        // A new host keeps the open mark of a failed round out of the next one.
        host = FakePdfHost{};
        rec.results[c.call] = c.result;
        EXPECT_EQ(failureOf(0, true), QString::fromLatin1(c.key)) << c.name;
    }
}

TEST_F(PdfWriterRules, MissingLanguageDataIsNamedInTheFailure) {
    host.settings.isAddOCR = true;
    host.settings.ocrLangType = 4;  // French
    rec.results["exmodeset"] = -1004;
    for (const PGK_FUNCTIONS* table : {&kNamingLanguages, &kRecorded}) {
        // This local hides the function names() inside the loop.
        const bool names = table == &kNamingLanguages;
        SCOPED_TRACE(names ? "naming" : "not naming");
        // Clears the calls but not the results. Replacing the whole recorder would drop the -1004
        // and the second round would write the page.
        rec.calls.clear();
        try {
            PelPdf::writePage(host, *table, page, QStringLiteral("/out/a.pdf"), 0, true);
            ADD_FAILURE() << "the page was written";
        } catch (const PelError& e) {
            EXPECT_EQ(e.name(), QStringLiteral("Err_LoadModuleFailed"));
            // Without a detail entry the lookup gives an invalid QVariant, whose string is empty,
            // so the second table is expected to leave the detail out.
            EXPECT_EQ(e.userInfo().value(QString::fromLatin1(PelError::kDetailKey)).toString(),
                      names ? QStringLiteral("No text-recognition data for French in /data (package tesseract-ocr-fra)")
                            : QString());
        }
        if (names) {
            const Call* asked = find("missinglanguages");
            ASSERT_NE(asked, nullptr);
            // 8 and 0 are the two words that TextLayerLanguageCodes expects for language 4.
            EXPECT_EQ(asked->args, (std::vector<int64_t>{8, 0})) << "the job's language flags";
        }
        EXPECT_EQ(count("exopen"), 0) << "no file is started";
        EXPECT_FALSE(host.open);
    }
}

TEST_F(PdfWriterRules, FailedPageClosesTheFile) {
    rec.results["spmake"] = -3;
    // The page is not marked as last, so the single close below belongs to the failure.
    EXPECT_EQ(failureOf(0, false), QStringLiteral("Err_FileWriteFailed"));
    EXPECT_EQ(count("exclose"), 1);
    EXPECT_FALSE(host.open);
}

TEST_F(PdfWriterRules, PositiveOpenResultWritesWithoutMarkingTheFileOpen) {
    // A negative result such as -3 raises Err_FileCreateFailed, but a positive one lets the page
    // be added.
    rec.results["exopen"] = 4;
    ASSERT_TRUE(write(0, true));
    EXPECT_EQ(count("spmake"), 1);
    EXPECT_EQ(count("exclose"), 0) << "closePDF closes only a file marked open";
    EXPECT_FALSE(host.open);
}

TEST_F(PdfWriterRules, PositiveSizeResultSkipsTheMailCheck) {
    host.mailCheckDue = true;
    // The usual 1000 bytes would pass a limit of 0, so an empty report list shows that the check
    // did not take place.
    host.mailLimit = 0;
    rec.results["getFileSize"] = 1;
    ASSERT_TRUE(write(0, true));
    EXPECT_TRUE(host.mailReports.empty());
}

TEST_F(PdfWriterRules, MailLimitPassedInsideAFileLeavesItOpen) {
    host.mailCheckDue = true;
    host.settings.multiType = 1;
    host.settings.multiPageNum = 2;
    host.mailLimit = 2500;
    ASSERT_TRUE(write(0, false));
    ASSERT_TRUE(write(1, false));  // ends the first file: 1000 bytes closed
    // Page 2 starts the second file. The 1000 bytes of the closed first file plus 1600 make 2600,
    // which passes the limit of 2500.
    rec.fileSize = 1600;
    EXPECT_EQ(failureOf(2, false), QStringLiteral("NoErr_MailSizeOver"));
    ASSERT_EQ(host.mailReports.size(), 3u);
    EXPECT_EQ(host.mailReports[0], (std::pair<int, uint64_t>{0, 1000}));
    EXPECT_EQ(host.mailReports[2], (std::pair<int, uint64_t>{2, 2600})) << "closed total + the open file";
    EXPECT_TRUE(host.open) << "closed later by checkClosePDF";
    // The one close is that of the first file, after page 1.
    EXPECT_EQ(count("exclose"), 1);
}

TEST_F(PdfWriterRules, MailLimitPassedOnTheLastPageOfAFileClosesIt) {
    host.mailCheckDue = true;
    host.mailLimit = 500;
    // The limit is passed (1000 against 500), yet the file is complete, so it has to be closed
    // even though the write ends in an exception.
    EXPECT_EQ(failureOf(0, true), QStringLiteral("NoErr_MailSizeOver"));
    EXPECT_EQ(count("exclose"), 1);
    EXPECT_FALSE(host.open);
}

// These rules depend on the settings, the page index and the last-page mark alone, so no fixture
// is needed. With groups of 9999, pages 0 to 9998 share the first file and page 9999 begins the
// second.
TEST(PdfWriterTables, GroupRulesWithLargeGroups) {
    PelPdfSettings s;
    s.multiType = 1;
    s.multiPageNum = 9999;
    EXPECT_TRUE(PelPdf::isNewFile(s, 0));
    EXPECT_TRUE(PelPdf::isNewFile(s, 9999));
    EXPECT_FALSE(PelPdf::isNewFile(s, 9998));
    EXPECT_TRUE(PelPdf::isCloseAfter(s, 9998, false));
    EXPECT_FALSE(PelPdf::isCloseAfter(s, 9999, false));
    // Without groups, page 0 opens the file and the last-page mark closes it; the group size left
    // at 9999 plays no part.
    s.multiType = 0;
    EXPECT_TRUE(PelPdf::isNewFile(s, 0));
    EXPECT_FALSE(PelPdf::isNewFile(s, 3));
    EXPECT_FALSE(PelPdf::isCloseAfter(s, 9998, false));
    EXPECT_TRUE(PelPdf::isCloseAfter(s, 5, true));
}

}  // namespace
