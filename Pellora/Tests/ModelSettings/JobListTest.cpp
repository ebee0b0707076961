// The stored job list: twelve slots whatever the stored dictionary holds, archived data,
// and the renumbering that deleting a job relies on.
#include <gtest/gtest.h>

#include "ModelTestEnv.h"
#include "PelJobList.h"

namespace {

// Checks the list that holds the jobs, both as a dictionary keyed by slot ("0" to "11") and as
// archived bytes. Whatever goes in, a loaded list must have twelve non-null jobs whose numbers
// match their places, and most tests confirm this through one shared helper. Loading closes gaps,
// fills up with blank jobs and restores the first two rows from the factory; removing a job shifts
// the later ones and renumbers them.
class JobListTest : public ModelEnvTest {};

// The invariant of a list: no null slot, and number = slot - 1, so slot 0 holds -1 and slot 11
// holds 10. A fatal assertion needs a void function and leaves just this helper, not the calling
// test.
void expectNumbered(const PelJobListArray& list)
{
    for (int slot = 0; slot < 12; ++slot) {
        ASSERT_TRUE(list[slot]) << slot;
        EXPECT_EQ(list[slot]->jList_Num(), slot - 1) << slot;
    }
}

TEST_F(JobListTest, FactoryListHasTwelveNumberedSlots)
{
    const PelJobListArray list = PelJobList::factoryJobList();
    expectNumbered(list);
    EXPECT_EQ(list[0]->jList_Title(), QStringLiteral("FirstScanTitle"));
    EXPECT_EQ(list[1]->jList_Title(), QStringLiteral("JobsTitle"));
    EXPECT_EQ(list[3]->jList_FunctionType(), 1);
    EXPECT_TRUE(list[11]->isBlankJob());
}

// The values are picked to strain the archive: a negative number, a float, an unsigned value
// beyond the signed 32-bit range and text outside ASCII.
TEST_F(JobListTest, ArchivedListRoundTrips)
{
    PelJobListArray list = PelJobList::factoryJobList();
    list[5]->setJList_Title(QStringLiteral("Contracts"));
    list[5]->jList_ScanSettingMdl()->setCAP_XFERCOUNT(-1);
    list[5]->jList_ScanSettingMdl()->setICAP_XRESOLUTION(300.0f);
    list[5]->jList_ScanSettingMdl()->setCCAP_KDIM_GAMMAMETHOD(0xFFFFFFFFu);
    list[5]->jList_FuncSettingMdl()->setPartFileName(QString::fromUtf8("契約"), 0);

    const QByteArray data = PelJobList::jobListToData(list);
    ASSERT_FALSE(data.isEmpty());
    const auto loaded = PelJobList::jobListFromData(data);
    ASSERT_TRUE(loaded);
    expectNumbered(*loaded);
    EXPECT_EQ(PelJobList::jobListToDict(*loaded), PelJobList::jobListToDict(list));
    const auto& scan = *(*loaded)[5]->jList_ScanSettingMdl();
    EXPECT_EQ(scan.cap_XFERCOUNT(), -1);
    EXPECT_EQ(scan.icap_XRESOLUTION(), 300.0f);
    EXPECT_EQ(scan.ccap_KDIM_GAMMAMETHOD(), 0xFFFFFFFFu);
}

// An empty or unreadable archive yields an empty result, not a factory list, so the caller has to
// choose the fallback.
TEST_F(JobListTest, UndecodableDataGivesNothing)
{
    EXPECT_FALSE(PelJobList::jobListFromData(QByteArray()));
    EXPECT_FALSE(PelJobList::jobListFromData(QByteArray("not a property list")));
}

// After the edits, usable entries remain under "0", "1" and "9". "4" is no dictionary and is
// skipped like a missing key, so the job from slot 9 moves up to slot 2 and its number changes
// from 8 to 1. "12" carries the same title, and slot 3 being blank shows it was not read.
TEST_F(JobListTest, MissingEntriesMoveUpAndBlankJobsFillTheRest)
{
    const PelJobListArray factory = PelJobList::factoryJobList();
    QVariantMap dict = PelJobList::jobListToDict(factory);
    auto named = PelJobListSettingMdl::initWithBlankJobMdlIndex(9);
    named->setJList_Title(QStringLiteral("Late job"));
    dict.insert(QStringLiteral("9"), named->jobListMdlToDict());
    for (const char* key : {"2", "3", "5", "6", "7", "8", "10", "11"})
        dict.remove(QLatin1String(key));
    dict.insert(QStringLiteral("4"), QStringLiteral("damaged"));
    dict.insert(QStringLiteral("12"), named->jobListMdlToDict());  // beyond the list

    const PelJobListArray list = PelJobList::jobListFromDict(dict);
    expectNumbered(list);
    EXPECT_EQ(list[2]->jList_Title(), QStringLiteral("Late job"));
    for (int slot = 3; slot < 12; ++slot)
        EXPECT_TRUE(list[slot]->isBlankJob()) << slot;
}

// Slots 0 and 1 are fixed rows and are not filled by moving user jobs up: "Mine" stays in slot 2
// although nothing is stored before it.
TEST_F(JobListTest, FixedRowsComeBackFromTheFactoryWhenMissing)
{
    auto user = PelJobListSettingMdl::initWithBlankJobMdlIndex(2);
    user->setJList_Title(QStringLiteral("Mine"));
    const QVariantMap dict{{QStringLiteral("2"), user->jobListMdlToDict()}};
    const PelJobListArray list = PelJobList::jobListFromDict(dict);
    expectNumbered(list);
    EXPECT_EQ(list[0]->jList_Title(), QStringLiteral("FirstScanTitle"));
    EXPECT_EQ(list[0]->jList_ScanBtnStatus(), 1);
    EXPECT_EQ(list[1]->jList_Title(), QStringLiteral("JobsTitle"));
    EXPECT_EQ(list[2]->jList_Title(), QStringLiteral("Mine"));

    expectNumbered(PelJobList::jobListFromDict(QVariantMap()));
}

// With an empty title, a user job would take the Japanese date type 3. The stored 1 survives
// because slot 0 is loaded as the free-scan job.
TEST_F(JobListTest, FreeScanEntryIsNeverLoadedAsBlank)
{
    env.locale = QStringLiteral("Japanese");
    auto freeScan = PelJobListSettingMdl::initWithJobIndex(0);
    freeScan->setJList_Title(QString());
    freeScan->jList_FuncSettingMdl()->setDateTimeType(1, 0);
    const QVariantMap dict{{QStringLiteral("0"), freeScan->jobListMdlToDict()}};
    const PelJobListArray list = PelJobList::jobListFromDict(dict);
    EXPECT_EQ(list[0]->jList_FuncSettingMdl()->dateTimeType(0), 1);
}

// Removing slot 4 moves "job 5" there, its number going from 4 to 3, and a blank job takes the
// freed last slot. Removal is refused for slot 1, a fixed row, and for slot 12, past the end; both
// return false.
TEST_F(JobListTest, RemovingAJobRenumbersTheJobsBehindIt)
{
    PelJobListArray list = PelJobList::factoryJobList();
    for (int slot = 2; slot <= 6; ++slot)
        list[slot]->setJList_Title(QStringLiteral("job %1").arg(slot));
    ASSERT_TRUE(PelJobList::removeJob(list, 4));
    expectNumbered(list);
    EXPECT_EQ(list[4]->jList_Title(), QStringLiteral("job 5"));
    EXPECT_EQ(list[5]->jList_Title(), QStringLiteral("job 6"));
    EXPECT_TRUE(list[11]->isBlankJob());

    EXPECT_FALSE(PelJobList::removeJob(list, 1));
    EXPECT_FALSE(PelJobList::removeJob(list, 12));
    EXPECT_EQ(list[1]->jList_Title(), QStringLiteral("JobsTitle"));
}

}  // namespace
