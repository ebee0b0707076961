// File naming: numbers added or raised on collisions, the running number across one run,
// and the helpers behind them.
#include "OutputFixture.h"

namespace {

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Plays one output run against the controller: a rule gives the wished name, checkFilePath turns
// it into a free one, and the test creates that file so the next call meets it.
class NamingTest : public OutputTest {
protected:
    void rule(const QString& part, int digits, int start) {
        func()->setPartFileName(part, slot());
        // The digit type counts from zero, so four digits are stored as 3.
        func()->setDigitType(digits - 1, slot());
        func()->setStartNum(start, slot());
        func()->setIsAddNumber(true, slot());
    }
    QString ruleName() const { return func()->imgFileName(slot(), true); }
    // One new file of this run: the rule name made safe, then created.
    QString next() {
        // The check looks at the disk, so the file has to be created before the next name is asked
        // for. An empty answer creates nothing and gives an empty name.
        const QString path = cntlr->checkFilePath(out(ruleName()), false);
        if (!path.isEmpty()) touch(path);
        return QFileInfo(path).fileName();
    }
};

TEST_F(NamingTest, NumberingRunsAcrossTheFilesOfOneRun) {
    rule(QStringLiteral("Doc"), 4, 1);
    ASSERT_EQ(ruleName(), QStringLiteral("Doc_0001.jpg"));
    // Opens the run and forgets the number of an earlier one, so it comes before the first next().
    cntlr->initWriteFilePathArray();
    EXPECT_EQ(next(), QStringLiteral("Doc_0001.jpg"));
    EXPECT_EQ(next(), QStringLiteral("Doc_0002.jpg"));
    EXPECT_EQ(next(), QStringLiteral("Doc_0003.jpg"));
}

TEST_F(NamingTest, ACollisionRaisesTheNumberAndTheMemoryFollowsOnlyBumpedNumbers) {
    rule(QStringLiteral("Doc"), 4, 1);
    // The gap is in the middle: 0001 is free and taken as it is, the second call finds 0001 and
    // 0002 in use and gets 0003, and the third goes on to 0004.
    touch(out(QStringLiteral("Doc_0002.jpg")));
    cntlr->initWriteFilePathArray();
    EXPECT_EQ(next(), QStringLiteral("Doc_0001.jpg"));
    EXPECT_EQ(next(), QStringLiteral("Doc_0003.jpg"));
    EXPECT_EQ(next(), QStringLiteral("Doc_0004.jpg"));
}

TEST_F(NamingTest, TheWorkedExampleWithTwoFilesAlreadyPresent) {
    useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatPDF);
    rule(QStringLiteral("Scan"), 3, 1);
    touch(out(QStringLiteral("Scan_001.pdf")));
    touch(out(QStringLiteral("Scan_002.pdf")));
    cntlr->initWriteFilePathArray();
    EXPECT_EQ(next(), QStringLiteral("Scan_003.pdf"));
    // The running number is not the number in the file name: it stands at 1 after Scan_003.pdf and
    // at 2 after Scan_004.pdf.
    EXPECT_EQ(PelOutputWriters::writeFileNumber(), 1);
    EXPECT_EQ(next(), QStringLiteral("Scan_004.pdf"));
    EXPECT_EQ(PelOutputWriters::writeFileNumber(), 2);
}

TEST_F(NamingTest, ANewRunStartsAgainFromTheRulesStartNumber) {
    rule(QStringLiteral("Doc"), 2, 5);
    cntlr->initWriteFilePathArray();
    EXPECT_EQ(next(), QStringLiteral("Doc_05.jpg"));
    EXPECT_EQ(next(), QStringLiteral("Doc_06.jpg"));
    cntlr->releaseWriteFilePathArray(false);
    cntlr->initWriteFilePathArray();
    // -1 means that no number has been raised in this run yet.
    EXPECT_EQ(PelOutputWriters::writeFileNumber(), -1);
    // Doc_06.jpg stays on disk, so a number carried over from the first run would not give 05
    // again.
    QFile::remove(out(QStringLiteral("Doc_05.jpg")));
    EXPECT_EQ(next(), QStringLiteral("Doc_05.jpg"));
}

TEST_F(NamingTest, AFreeNameGetsANumberOnlyWhenItCollides) {
    useJob(kFreeRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatPDF);
    // With the rule switched off and no part name, the name passed in is the user's own and
    // carries no number.
    func()->setIsUseFNSetting(false, slot());
    func()->setPartFileName(QString(), slot());
    cntlr->initWriteFilePathArray();
    // Asking does not create the file, so the name is still free until the touch below.
    EXPECT_EQ(QFileInfo(cntlr->checkFilePath(out(QStringLiteral("Letter.pdf")), false)).fileName(),
              QStringLiteral("Letter.pdf"));
    touch(out(QStringLiteral("Letter.pdf")));
    EXPECT_EQ(QFileInfo(cntlr->checkFilePath(out(QStringLiteral("Letter.pdf")), false)).fileName(),
              QStringLiteral("Letter_001.pdf"));
    touch(out(QStringLiteral("Letter_001.pdf")));
    // The wish is still the bare Letter.pdf; the search steps past both existing files to 002.
    EXPECT_EQ(QFileInfo(cntlr->checkFilePath(out(QStringLiteral("Letter.pdf")), false)).fileName(),
              QStringLiteral("Letter_002.pdf"));
}

TEST_F(NamingTest, NothingAtAllMayBeAtTheAnswerNotEvenADanglingLink) {
    rule(QStringLiteral("Doc"), 2, 1);
    // QFile::exists follows links and would call this name free, so the check has to look at the
    // link itself. Writing to the name would otherwise go through the link.
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(out(QStringLiteral("Doc_01.jpg"))).constData()), 0);
    cntlr->initWriteFilePathArray();
    EXPECT_EQ(next(), QStringLiteral("Doc_02.jpg"));
    EXPECT_TRUE(cntlr->checkFilePath(QString(), false).isEmpty());
}

TEST_F(NamingTest, RenamingDoesNotUseTheRunningNumber) {
    rule(QStringLiteral("Doc"), 2, 1);
    cntlr->initWriteFilePathArray();
    touch(out(QStringLiteral("Report.jpg")));
    // The second argument marks a renaming. The suffix gets three digits here although the rule
    // asks for two.
    EXPECT_EQ(QFileInfo(cntlr->checkFilePath(out(QStringLiteral("Report.jpg")), true)).fileName(),
              QStringLiteral("Report_001.jpg"));
    // A free name is kept as it is, even though its number is not the one the rule would give
    // next.
    EXPECT_EQ(QFileInfo(cntlr->checkFilePath(out(QStringLiteral("Doc_07.jpg")), true)).fileName(),
              QStringLiteral("Doc_07.jpg"));
    EXPECT_EQ(PelOutputWriters::writeFileNumber(), -1);
}

TEST_F(NamingTest, AddingOrRaisingTheNumberSuffix) {
    func()->setPartFileName(QString(), slot());
    struct Row { const char* path; bool numbered; const char* result; };
    // The flag says whether the path already ends in a number. If so it is raised and keeps its
    // width, 0099 to 0100, and grows only when the digits run out, 999 to 1000. Otherwise _001
    // goes in before the extension, or at the end when there is none.
    const Row rows[] = {
        {"Letter.pdf", false, "Letter_001.pdf"},
        {"Scan_001.pdf", true, "Scan_002.pdf"},
        {"Scan_999.pdf", true, "Scan_1000.pdf"},
        {"Scan_0099.tiff", true, "Scan_0100.tiff"},
        {"Scan_9", true, "Scan_10"},
        {"noext", false, "noext_001"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(cntlr->outputWriters().checkPathAndAddNumStrForPath(out(QString::fromLatin1(r.path)), r.numbered),
                  out(QString::fromLatin1(r.result)))
            << r.path;
    // A folder that does not exist gives an empty path, not a name that could not be written.
    EXPECT_TRUE(cntlr->outputWriters().checkPathAndAddNumStrForPath(QStringLiteral("/no/such/folder/a.pdf"), false).isEmpty());
    EXPECT_TRUE(cntlr->outputWriters().checkPathAndAddNumStrForPath(QString(), false).isEmpty());
}

TEST_F(NamingTest, ReplacingTheNumber) {
    struct Row { const char* path; int num; const char* result; };
    // The old number's width is a minimum: 001 becomes 007, while 01 makes room for 123. Without
    // digits after an underscore in the file name the path comes back unchanged, and an underscore
    // in a folder name does not count.
    const Row rows[] = {
        {"/d/Scan_001.pdf", 7, "/d/Scan_007.pdf"},
        {"/d/Scan_01.pdf", 123, "/d/Scan_123.pdf"},
        {"/d/Scan.pdf", 5, "/d/Scan.pdf"},
        {"/d/Scan_.pdf", 5, "/d/Scan_.pdf"},
        {"/d_x/Scan.pdf", 5, "/d_x/Scan.pdf"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PelOutputWriters::changeNumInPath(QString::fromLatin1(r.path), r.num), QString::fromLatin1(r.result)) << r.path;
}

TEST_F(NamingTest, TheNumberPartIsWhatFollowsTheLastUnderscoreOnceThePartNameIsGone) {
    func()->setPartFileName(QStringLiteral("My_Scan"), slot());
    struct Row { const char* name; bool added; int number; };
    // My_Scan_012 without the part name leaves _012, hence 12; My_Scan20260304_7 leaves
    // 20260304_7, hence 7.
    const Row rows[] = {
        {"My_Scan_012.pdf", true, 12},
        {"My_Scan.pdf", false, -1},           // the underscore is the part name's own
        {"My_Scan_x1.pdf", false, 0},         // not digits: no number, value of no digits
        {"Other_003.pdf", false, -1},         // the part name does not occur
        {"My_Scan20260304_7.pdf", true, 7},
    };
    for (const Row& r : rows) {
        // The two answers have to be read together, since a name without a number can give 0 as
        // well as -1.
        EXPECT_EQ(cntlr->outputWriters().isAddedNumInString(QString::fromLatin1(r.name)), r.added) << r.name;
        EXPECT_EQ(cntlr->outputWriters().numberInPath(out(QString::fromLatin1(r.name))), r.number) << r.name;
    }
    // The name does hold a number, but the missing folder alone makes the answer -1.
    EXPECT_EQ(cntlr->outputWriters().numberInPath(QStringLiteral("/no/such/folder/My_Scan_1.pdf")), -1);
}

TEST(Naming, LargestNumberOfADigitCount) {
    // No digits give 0; otherwise the result is ten to the digit count, less one.
    EXPECT_EQ(PelOutputWriters::maxDigNumForFileWrite(0), 0);
    EXPECT_EQ(PelOutputWriters::maxDigNumForFileWrite(1), 9);
    EXPECT_EQ(PelOutputWriters::maxDigNumForFileWrite(3), 999);
}

TEST_F(NamingTest, TheOutputFileThatHoldsAPage) {
    useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatTIFF);
    struct Row { int grouping, perFile, index, count, first, pages, file; };
    // With grouping 1 the file is index / perFile and its first page is file * perFile. Page 4 at
    // three per file lies in file 1, which starts at page 3; page 9 lies in file 3, where only one
    // of the ten pages is left.
    const Row rows[] = {
        {0, 3, 4, 10, 0, 10, 0},   // one file for all pages
        {1, 3, 4, 10, 3, 3, 1},
        {1, 3, 9, 10, 9, 1, 3},    // the last group is short
        {1, 1, 5, 10, 5, 1, 5},
    };
    for (const Row& r : rows) {
        func()->setFF_MultiType_TIFF(r.grouping, slot());
        func()->setMultiPageNum_TIFF(r.perFile, slot());
        int file = -1;
        const auto range = cntlr->outputWriters().targetRangeByIndex(r.index, r.count, &file);
        EXPECT_EQ(range.first, r.first) << r.index;
        EXPECT_EQ(range.count, r.pages) << r.index;
        EXPECT_EQ(file, r.file) << r.index;
    }
    // JPEG holds one page per file, so the TIFF grouping set above has no effect and page 4 is
    // file 4.
    useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatJPEG);
    int file = -1;
    const auto range = cntlr->outputWriters().targetRangeByIndex(4, 10, &file);
    EXPECT_EQ(range.first, 4);
    EXPECT_EQ(range.count, 1);
    EXPECT_EQ(file, 4);
}

}  // namespace
