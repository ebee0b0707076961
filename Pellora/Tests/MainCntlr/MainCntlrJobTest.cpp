// Job selection and the job table: scan mode, current job and working copy, the slot
// accessors, deleting and duplicating jobs, new jobs and the scanner's key.
#include "MainCntlrFakes.h"

namespace {

// Checks how the table's selected row, the twelve-slot job list and the optional working copy
// decide which job the controller acts on. Tests fill the list with makeJobs, select a row, run
// one command and read the slots back. Row 0 is the free scan, row 1 the separator, and user jobs
// start at slot 2. A job's number is its slot minus one, so commands that move or add jobs must
// renumber them. Queued alert answers stand for the user's choice: 1 accepts and 0 cancels.
struct SelectionCase {
    const char* name;
    int row;
    int selected;
    int mode;
};

void PrintTo(const SelectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class SelectionTest : public MainCntlrTest, public ::testing::WithParamInterface<SelectionCase> {};

// A selected value of -1 expects no job at all. Slot 1 holds a titled job here, so the separator
// is refused for its row and not for being blank.
TEST_P(SelectionTest, GivesScanModeAndSelectedJob)
{
    const SelectionCase& c = GetParam();
    makeJobs(3);
    select(c.row);
    EXPECT_EQ(cntlr->selectedIndexOfMainJobTableView(), c.selected);
    EXPECT_EQ(cntlr->curScanModeType(), c.mode);
    if (c.selected < 0) {
        EXPECT_FALSE(cntlr->selJobListMdl());
    } else {
        EXPECT_EQ(cntlr->selJobListMdl(), job(c.selected));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionTest,
                         ::testing::Values(SelectionCase{"FreeScanRow", 0, 0, 0},
                                           SelectionCase{"NoRow", -1, -1, 1},
                                           SelectionCase{"SeparatorRow", 1, -1, 1},
                                           SelectionCase{"JobRow", 3, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCntlrTest, SlotAccessorsRefuseIndexesOutsideTheList)
{
    makeJobs(3);
    EXPECT_FALSE(cntlr->jobListMdlAtIndex(-1));
    EXPECT_FALSE(cntlr->jobListMdlAtIndex(12));
    EXPECT_TRUE(cntlr->jobListMdlAtIndex(11));
    auto list = cntlr->jobListMdlArray();
    // The list now has thirteen entries, and even index 2 is refused: a list of the wrong size is
    // rejected as a whole instead of being cut to twelve.
    list.push_back(list.back());
    cntlr->setJobListMdlArray(list);
    EXPECT_FALSE(cntlr->jobListMdlAtIndex(2));  // more than twelve slots
    cntlr->setJobListMdlArray({});
    EXPECT_FALSE(cntlr->jobListMdlAtIndex(0));
    EXPECT_EQ(cntlr->countOfJLMdlForMainJLDisp(), 0);
}

// The copy gets function type 1 while the selected job keeps 0, so the results show which of the
// two was read. Clearing the copy brings the selected job's 0 back.
TEST_F(MainCntlrTest, CurrentJobIsTheWorkingCopyButScanSettingsStayTheSelectedJobs)
{
    makeJobs(3, 0);
    select(2);
    std::shared_ptr<PelJobListSettingMdl> copy(job(2)->copy());
    copy->setJList_FunctionType(1);
    cntlr->setTmpJobSettingMdl(copy);
    EXPECT_EQ(cntlr->curJobListMdl(), copy);
    EXPECT_EQ(cntlr->curFuncTypeApp(), 1);
    EXPECT_EQ(cntlr->curFuncMdlApp(), copy->jList_FuncSettingMdl());
    EXPECT_EQ(cntlr->curScnMdlApp(), job(2)->jList_ScanSettingMdl());
    cntlr->setTmpJobSettingMdl(nullptr);
    EXPECT_EQ(cntlr->curFuncTypeApp(), 0);
}

// No slot is passed: the copy of job 3 carries that job's number, 2, and this leads it back to
// slot 3.
TEST_F(MainCntlrTest, ReplaceMatchesByJobNumber)
{
    makeJobs(3);
    std::shared_ptr<PelJobListSettingMdl> replacement(job(3)->copy());
    replacement->setJList_Title(QStringLiteral("Renamed"));
    cntlr->replaceMdlInJLMdlArray(replacement);
    EXPECT_EQ(job(3), replacement);
    EXPECT_EQ(*job(3)->jList_Title(), QStringLiteral("Renamed"));
    // Without a list nothing is replaced.
    cntlr->setJobListMdlArray({});
    cntlr->replaceMdlInJLMdlArray(replacement);
    EXPECT_TRUE(cntlr->jobListMdlArray().empty());
}

// Deleting slot 4 moves the job of slot 5 to 4 and that of slot 6 to 5, as the same objects with
// new numbers 3 and 4. A fresh blank job numbered 10 fills slot 11, so the list stays at twelve.
// Row 4 stays selected and now shows the next job, and the stored selection agrees.
TEST_F(MainCntlrTest, DeletingAJobMovesTheLaterJobsUp)
{
    makeJobs(5);  // jobs in slots 2-6
    select(4);
    const auto five = job(5);
    const auto six = job(6);
    alerts.answers = {1};
    cntlr->deleteJobByMenu();
    EXPECT_EQ(job(4), five);
    EXPECT_EQ(job(5), six);
    EXPECT_EQ(job(4)->jList_Num(), 3);
    EXPECT_EQ(job(5)->jList_Num(), 4);
    EXPECT_TRUE(job(11)->isBlankJob());
    EXPECT_EQ(job(11)->jList_Num(), 10);
    EXPECT_EQ(cntlr->jobListMdlArray().size(), 12u);
    EXPECT_EQ(ui->selectedRowOfJobTable(), 4);
    EXPECT_EQ(cntlr->appSettingObj()->selJobIndex(), 4);
}

// Nothing moves up into row 2, so the selection falls back to row 0. The remaining count of 2 is
// slots 0 and 1.
TEST_F(MainCntlrTest, DeletingTheOnlyJobSelectsTheFreeScan)
{
    makeJobs(1);
    select(2);
    alerts.answers = {1};
    cntlr->deleteJobByMenu();
    EXPECT_EQ(ui->selectedRowOfJobTable(), 0);
    EXPECT_EQ(cntlr->countOfJLMdlForMainJLDisp(), 2);
}

TEST_F(MainCntlrTest, DeleteAnsweredCancelKeepsTheJob)
{
    makeJobs(2);
    select(2);
    const auto before = job(2);
    alerts.answers = {0};
    cntlr->deleteJobByMenu();
    EXPECT_EQ(job(2), before);
}

// With slots 0 to 3 titled, the copy lands in slot 4 with number 3. Its key status is -1, because
// two jobs must not hold the same scanner key.
TEST_F(MainCntlrTest, DuplicateGoesToTheFirstFreeSlotWithoutTheKey)
{
    makeJobs(2);
    select(2);
    job(2)->setJList_ScanBtnStatus(1);
    cntlr->duplicateJobByMenu();
    ASSERT_FALSE(job(4)->isBlankJob());
    EXPECT_EQ(*job(4)->jList_Title(), *job(2)->jList_Title());
    EXPECT_EQ(job(4)->jList_Num(), 3);
    EXPECT_EQ(job(4)->jList_ScanBtnStatus(), -1);
    EXPECT_EQ(ui->selectedRowOfJobTable(), 4);

    select(0);  // the free scan is never duplicated
    // Slot 5 would be the next free one, so its staying blank shows that nothing was added.
    cntlr->duplicateJobByMenu();
    EXPECT_TRUE(job(5)->isBlankJob());
}

// Ten jobs plus the titled slots 0 and 1 fill the list, leaving no blank slot for a new job.
TEST_F(MainCntlrTest, ElevenUserJobsRefuseANewJob)
{
    makeJobs(10);
    EXPECT_FALSE(cntlr->jobTable().isCheckValidAddNewJob());
    EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("Err_NotAddNewJob")});
}

// The first title trims to nothing and must leave slot 4 free, which is where the second title
// then lands.
TEST_F(MainCntlrTest, NewJobTitleIsTrimmedAndBlankTitlesCreateNothing)
{
    makeJobs(2);
    cntlr->shortLifeTextDidEndEditing(QStringLiteral("   "));
    EXPECT_TRUE(job(4)->isBlankJob());
    cntlr->shortLifeTextDidEndEditing(QStringLiteral("  Receipts "));
    ASSERT_FALSE(job(4)->isBlankJob());
    EXPECT_EQ(*job(4)->jList_Title(), QStringLiteral("Receipts"));
    EXPECT_EQ(ui->selectedRowOfJobTable(), 4);
}

TEST_F(MainCntlrTest, MovingTheKeyAndCancellingLeavesItWithTheOtherJob)
{
    makeJobs(3);
    job(2)->setJList_ScanBtnStatus(1);
    select(3);
    job(3)->setJList_ScanBtnStatus(1);  // the radio was clicked
    alerts.answers = {0};
    // Job 2 in slot 2 is the other holder. For a moment both jobs hold status 1, and the answer
    // decides which one drops to -1.
    cntlr->confirmAssignedDeviceRdBtnPfrm(1, 2);
    EXPECT_EQ(job(3)->jList_ScanBtnStatus(), -1);
    EXPECT_EQ(job(2)->jList_ScanBtnStatus(), 1);
    EXPECT_EQ(ui->deviceBtnColumns, std::vector<int>({1}));

    alerts.answers = {1};
    // The cancel left job 3 at -1, so accepting must hand it the key again as well as take it from
    // job 2.
    cntlr->confirmAssignedDeviceRdBtnPfrm(1, 2);
    EXPECT_EQ(job(3)->jList_ScanBtnStatus(), 1);
    EXPECT_EQ(job(2)->jList_ScanBtnStatus(), -1);
}

TEST_F(MainCntlrTest, TableNeverSelectsTheSeparatorOrOutsideMain)
{
    makeJobs(3);
    EXPECT_TRUE(cntlr->tableViewShouldSelectRow(2));
    EXPECT_FALSE(cntlr->tableViewShouldSelectRow(1));
    enterState(101);
    EXPECT_FALSE(cntlr->tableViewShouldSelectRow(2));
}

TEST_F(MainCntlrTest, ClearExceptTargetFuncChoosesTheJobs)
{
    makeJobs(3, 0);
    auto func = job(2)->jList_FuncSettingMdl();
    func->setFileFormatType(1, 1);  // the mail slot of a save job
    // With first argument 1 the mail format stays but the peers' plug-in call still runs; with 2
    // the format is reset. The test relies on the reset value not being 1.
    cntlr->clearExceptTargetFuncByIndex(1, false, false);
    EXPECT_EQ(func->fileFormatType(1), 1);
    EXPECT_TRUE(peers->has("setupAndAddDataToPluginDict"));
    cntlr->clearExceptTargetFuncByIndex(2, false, false);
    EXPECT_NE(func->fileFormatType(1), 1);
}

}  // namespace
