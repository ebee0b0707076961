// The mail attachment limit: counting only for mail jobs in the right states, one question,
// declining stops the writers (and a job scan's scan) and trims the page list.
#include "MainCntlrFakes.h"

#include <QDir>
#include <QFile>

#include "PelUtilsMethod.h"

namespace {

// The tests give sizes in these units, and the limit of 5 behaves as 5 * kMiB: exactly that size
// passes, 6 * kMiB asks.
constexpr uint64_t kMiB = 1048576;

// Every test here starts with a limit of 5, the over-limit message switched on and three jobs of
// function type 1, the type whose output is counted for mail.
class MailLimitTest : public MainCntlrTest {
protected:
    void SetUp() override
    {
        MainCntlrTest::SetUp();
        prefs = ui->prefsSettingObj();
        prefs->setMailAttachLimit(5);
        prefs->setIsShowMsgLimitOver(true);
        makeJobs(3, 1);
    }
    // Plays a job scan up to the point where sizes can be reported. The files on disk are real
    // because the trimming test checks which of them survive, and the names match those that
    // page(i) gives its records. Waiting for the writer count to fall to 0 keeps late writers from
    // disturbing the assertions.
    void startJobScan(int pages)
    {
        select(2);
        cntlr->scanReadyByTwainCB();
        for (int i = 0; i < pages; ++i) {
            QFile f(QDir(PelUtilsMethod::tmpImageFolderPath()).filePath(QStringLiteral("tmpImg_%1").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            cntlr->addImgInfo(page(i));
        }
        ASSERT_TRUE(waitFor([&] { return cntlr->readImgFileForJobScnCount() == 0; }));
    }
    std::shared_ptr<PelPrefsSettingMdl> prefs;
};

TEST_F(MailLimitTest, TheThirdTwoMegabyteFileAsksAndOkKeepsEverything)
{
    startJobScan(5);
    enterState(102);
    // Answer 1 means go on with the large mail; answer 0, used further down, means drop the
    // attachment.
    alerts.answers = {1};
    // The running total goes 2, 4, 6 MiB, so page index 2 is the first past 5 and raises the
    // question. Pages 3 and 4 are reported too, but must neither ask again nor add to the total.
    for (int i = 0; i < 5; ++i)
        cntlr->setWritedFileSizeForPfm({i, QVariant::fromValue<qulonglong>(2 * kMiB)});
    ASSERT_EQ(alerts.texts(), QStringList{QStringLiteral("Cnfm_JobMailSizeOverYesOrNo")});
    EXPECT_TRUE(cntlr->isCheckedMailSize());
    EXPECT_FALSE(cntlr->isCancelMailAttached());
    EXPECT_FALSE(cntlr->isWriteFileCancel());
    // Counting stops after the question.
    EXPECT_EQ(cntlr->mailLimit().writedFileSize(), 6 * kMiB);
}

TEST_F(MailLimitTest, CancelStopsTheJobScanAndKeepsThePagesUpToTheCrossingOne)
{
    startJobScan(5);
    enterState(102);
    alerts.answers = {0};
    for (int i = 0; i < 3; ++i)
        cntlr->mailLimit().setWritedFileSize(i, 2 * kMiB);
    // The page that crossed the limit is remembered as the last one to keep, here index 2. Both
    // the writers and the scanner are then told to stop, since a job scan may still be feeding
    // pages.
    EXPECT_TRUE(cntlr->isCancelMailAttached());
    EXPECT_EQ(cntlr->mailLimit().sizeOverIndex(), 2);
    EXPECT_TRUE(cntlr->isWriteFileCancel());
    EXPECT_EQ(device->cancelRequests.load(), 1);

    // The trim runs on a thread of its own while the test waits for the list to shrink; the join
    // comes only after the count has reached 3.
    std::thread writer([&] { cntlr->removeImgInfoByIndexOver(); });
    ASSERT_TRUE(waitFor([&] { return cntlr->countOfImgInfoDict() == 3u; }));
    writer.join();
    const QDir folder(PelUtilsMethod::tmpImageFolderPath());
    // Index 2 itself is kept, so pages 0 to 2 stay and the files of pages 3 and 4 go together with
    // their records.
    EXPECT_TRUE(folder.exists("tmpImg_2"));
    EXPECT_FALSE(folder.exists("tmpImg_3"));
    EXPECT_FALSE(folder.exists("tmpImg_4"));
    EXPECT_EQ(ui->renewedCounts, std::vector<unsigned>({3}));
}

TEST_F(MailLimitTest, ExactlyAtTheLimitDoesNotAsk)
{
    startJobScan(1);
    enterState(102);
    // The comparison is strict: a total equal to the limit is counted but raises no question.
    cntlr->mailLimit().setWritedFileSize(0, 5 * kMiB);
    EXPECT_TRUE(alerts.texts().isEmpty());
    EXPECT_EQ(cntlr->mailLimit().writedFileSize(), 5 * kMiB);
}

TEST_F(MailLimitTest, NothingIsCountedWithThePreferenceOffOrForOtherFunctions)
{
    startJobScan(1);
    enterState(102);
    prefs->setIsShowMsgLimitOver(false);
    // 50 MiB is ten times the limit, so a count that ignored the preference or the function type
    // would show up both in the total and as an alert.
    cntlr->mailLimit().setWritedFileSize(0, 50 * kMiB);
    EXPECT_EQ(cntlr->mailLimit().writedFileSize(), 0u);
    prefs->setIsShowMsgLimitOver(true);
    job(2)->setJList_FunctionType(0);
    cntlr->mailLimit().setWritedFileSize(0, 50 * kMiB);
    EXPECT_EQ(cntlr->mailLimit().writedFileSize(), 0u);
    EXPECT_TRUE(alerts.texts().isEmpty());
}

TEST_F(MailLimitTest, AFreeScanCountsDuringOutputOnly)
{
    select(0);
    cntlr->scanReadyByTwainCB();
    enterState(102);
    // A free scan has no mail output while it is scanning, so state 102 leaves the total at 0 and
    // only the call in state 300 can ask.
    cntlr->mailLimit().setWritedFileSize(0, 6 * kMiB);
    EXPECT_EQ(cntlr->mailLimit().writedFileSize(), 0u);
    enterState(300);
    alerts.answers = {0};
    cntlr->mailLimit().setWritedFileSize(0, 6 * kMiB);
    EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("Cnfm_FoaMailSizeOverYesOrNo")});
    EXPECT_TRUE(cntlr->isWriteFileCancel());
    // A free scan's scan is over: the device is not told.
    EXPECT_EQ(device->cancelRequests.load(), 0);
}

TEST_F(MailLimitTest, TrimmingNeedsAStoppedWriteAndAnIndex)
{
    startJobScan(3);
    // Index 0 alone would drop pages 1 and 2, but the trim also requires the write-cancel flag, so
    // all three pages stay.
    cntlr->setSizeOverIndex(QVariant(0));
    cntlr->removeImgInfoByIndexOver();  // writers not stopped
    EXPECT_EQ(cntlr->countOfImgInfoDict(), 3u);
    cntlr->setIsWriteFileCancel(true);
    // The value -2 stands for no index set, whereas -1 is a real position before the first page:
    // trimming after -1 empties the list. An invalid QVariant must not overwrite the stored value.
    cntlr->setSizeOverIndex(QVariant(-2));
    cntlr->removeImgInfoByIndexOver();  // no index
    EXPECT_EQ(cntlr->countOfImgInfoDict(), 3u);
    cntlr->setSizeOverIndex(QVariant());  // ignored
    EXPECT_EQ(cntlr->mailLimit().sizeOverIndex(), -2);
    cntlr->setSizeOverIndex(QVariant(-1));
    cntlr->removeImgInfoByIndexOver();
    EXPECT_EQ(cntlr->countOfImgInfoDict(), 0u);
}

}  // namespace
