// The main window (offscreen) runs a real job from the virtual scanner into a PDF with a text
// layer: every page is shown in the preview as it arrives, while the first page is still
// being written; the process window says which page is recognised or written; while
// nothing else changes only the spinner turns, at its own pace.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <atomic>
#include <memory>
#include <mutex>

#include "AppMainCntlr.h"
#include "AppMainCntlrPreview.h"
#include "AppMainCntlrWindowUI.h"
#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "KD_Message.h"
#include "KdAlertPresenter.h"
#include "KdAnimationImageView.h"
#include "KdPreImageView.h"
#include "KdPreviewTopbar.h"
#include "KdUI.h"
#include "PdfReader.h"
#include "PelDeviceCntlr.h"
#include "PelUtilsMethod.h"
#include "PelJobHarness.h"
#include "TWAIN/DataSourceManager.h"

namespace {

using namespace peljob;

// The window as the application builds it; it keeps the progress lines it is given.
class RecordingWindowUI : public AppMainCntlrWindowUI {
public:
    void setProgressInfoForProcWin(const QString& info) override
    {
        progress.append(info);
        AppMainCntlrWindowUI::setProgressInfoForProcWin(info);
    }
    QStringList progress;
};

class QuietAlerts : public KdAlertPresenter {
public:
    std::optional<int> runModal(const KdAlertRequest& request) override
    {
        texts.append(request.messageText + QStringLiteral(": ") + request.informativeText);
        return 1;
    }
    QStringList texts;
};

// Holds the writer at the start of the first page until released (or a safety time-out).
class FirstPageGate {
public:
    void pass(int index, bool written)
    {
        if (index != 0 || written)
            return;
        std::unique_lock lock(mLock);
        mHeld = true;
        mCond.wait_for(lock, std::chrono::minutes(5), [this] { return mOpen; });
    }
    bool held()
    {
        std::lock_guard lock(mLock);
        return mHeld;
    }
    void release()
    {
        std::lock_guard lock(mLock);
        mOpen = true;
        mCond.notify_all();
    }

private:
    std::mutex mLock;
    std::condition_variable mCond;
    bool mHeld = false;
    bool mOpen = false;
};

class MainWindowJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(daemon.start({"gen:text", "gen:text", "gen:text"})) << "the virtual scanner did not start";
        kd::Bundle::setMainBundlePath(writeBundle());
        KdDSMSetDataSourceFolder(KD_STAGE_DIR "/lib/twain");
        output = home() + QStringLiteral("/scans");
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        KD_Message::setPresenter(&alerts);
        KD_Message::setThemedPresenter(&alerts);
        AppMainCntlr::setPageWriteGateForTesting([this](int index, bool written) { gate.pass(index, written); });
    }
    void TearDown() override
    {
        gate.release();
        if (cntlr) {
            kd::MainThread::runEventLoopUntil(
                [this] { return !cntlr->isRunningScanThread() && cntlr->readImgFileForJobScnCount() == 0; }, 60.0, 0.01);
            ui->endProcWindow();
            ui->setController(nullptr);
            cntlr.reset();
        }
        PelDeviceCntlr::terminateDeviceCntlr();
        AppMainCntlr::setPageWriteGateForTesting(nullptr);
        KD_Message::setPresenter(nullptr);
        KD_Message::setThemedPresenter(nullptr);
        daemon.stop();
    }

    // The window and its controller as the application starts them.
    void launch()
    {
        AppMainCntlr::initializeClass();
        ui = std::make_shared<RecordingWindowUI>();
        cntlr = std::make_unique<AppMainCntlr>(ui);
        ui->setController(cntlr.get());
        ui->connectPreferencePanels();
        ui->awakeFromNib();
        cntlr->applicationWillFinishLaunching();
        ui->pelMainWindow()->show();
    }
    // Waits for the job's end, which must be a success.
    void waitUntilDone()
    {
        ASSERT_TRUE(kd::MainThread::runEventLoopUntil(
            [this] {
                const int s = cntlr->appState();
                return s == AppMainCntlr::kStateDone || s == AppMainCntlr::kStateScanFailed ||
                       s == AppMainCntlr::kStateConfirm;
            },
            300.0, 0.02));
        ASSERT_EQ(cntlr->appState(), AppMainCntlr::kStateDone) << alerts.texts.join(" | ").toStdString();
    }
    QString infoLine() const
    {
        auto* label = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(ui->processContentView(), 7001));
        return label ? label->text() : QStringLiteral("<missing>");
    }

    ScannerDaemon daemon;
    QString output;
    QuietAlerts alerts;
    FirstPageGate gate;
    std::shared_ptr<RecordingWindowUI> ui;
    std::unique_ptr<AppMainCntlr> cntlr;
};

}  // namespace

TEST_F(MainWindowJob, PreviewShowsEveryPageWhileThePdfWithTextIsWritten)
{
    storeJobList(2, [this](PelJobListSettingMdl& job) {
        job.setJList_FunctionType(0);
        auto func = job.jList_FuncSettingMdl();
        func->setFileFormatType(0, 0);  // PDF, one file for all pages, with a text layer
        func->setFF_MultiType_PDF(0, 0);
        func->setIsAddOCR(true, 0);
        func->setFF_OCRLangType(2, 0);
        job.jList_ScanSettingMdl()->setIsRecCharDir(false);
        func->setSaveType(3, 0);
        func->setFileSavePath(output, 0);
    });
    launch();
    cntlr->selectJobRow(2);
    cntlr->startScanByMenu();

    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([this] { return gate.held(); }, 180.0, 0.01))
        << "the first page was never written; alerts: " << alerts.texts.join(" | ").toStdString();
    // The first page's writer is busy: the preview still gets every page.
    AppMainCntlrPreview* preview = ui->preview();
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return preview->thumbnailCount() == 3; }, 180.0, 0.01))
        << "pages shown while the first is written: " << preview->thumbnailCount();
    EXPECT_LT(cntlr->appState(), AppMainCntlr::kStateDone);
    EXPECT_TRUE(kd::MainThread::runEventLoopUntil([this] { return infoLine() == QStringLiteral("Pages scanned: 3"); },
                                                  30.0, 0.01))
        << infoLine().toStdString();

    // While the writer waits only the spinner changes, at its own pace (a tenth of a second
    // a frame), not as fast as its thread can draw.
    auto* spinner = dynamic_cast<KdAnimationImageView*>(
        ui->processContentView()->findChild<QWidget*>(QStringLiteral("procAnimImageView")));
    ASSERT_NE(spinner, nullptr);
    std::atomic<int> frames{0};
    spinner->setFrameDrawnHook([&frames](int) { ++frames; });
    const auto start = std::chrono::steady_clock::now();
    kd::MainThread::runEventLoopFor(1.0);
    spinner->setFrameDrawnHook(nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(frames.load(), int(seconds / KdUI::spinnerFrameDuration()) + 2);

    gate.release();
    ASSERT_NO_FATAL_FAILURE(waitUntilDone());

    // Every page in words, each with the whole count (all had arrived when writing began).
    for (const char* line : {"Page 1 of 3: recognising text…", "Page 1 of 3: writing…", "Page 2 of 3: recognising text…",
                             "Page 3 of 3: writing…"})
        EXPECT_TRUE(ui->progress.contains(QString::fromUtf8(line))) << line << "\n"
                                                                   << ui->progress.join(" | ").toStdString();
    for (int i = 1; i < ui->progress.size(); ++i)
        EXPECT_NE(ui->progress[i], ui->progress[i - 1]) << "a line sent again without a change";

    const QStringList files = QDir(output).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    const pgktest::PdfFile pdf = pgktest::readPdf(QDir(output).filePath(files.first()).toStdString());
    ASSERT_TRUE(pdf.valid) << pdf.error;
    ASSERT_EQ(pdf.pages.size(), 3u);
    for (const pgktest::PdfPage& page : pdf.pages) {
        EXPECT_TRUE(page.invisibleText);
        EXPECT_FALSE(page.words.empty());
    }
}

// Pages wait for their writer in a bounded queue: while the first page's writer is held, the
// scanner's pages stop coming once the queue is full (the transfer holds back, the scanner's
// read-ahead fills), and every page comes and is written once the writer goes on.
TEST_F(MainWindowJob, PagesWaitingForTheWriterAreBoundedAndAllComeOnceItGoesOn)
{
    // The machine's limit follows its cores; the three sheets here need one below six pages.
    PelScanRun::setPagesWaitingLimitForTesting(PelScanRun::kPagesWaitingLimit);
    struct Restore {
        ~Restore() { PelScanRun::setPagesWaitingLimitForTesting(0); }
    } restore;
    storeJobList(2, [this](PelJobListSettingMdl& job) { configureQuickDuplexJob(job, 0, output); });
    launch();
    cntlr->selectJobRow(2);
    cntlr->startScanByMenu();

    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([this] { return gate.held(); }, 180.0, 0.01))
        << "the first page was never written; alerts: " << alerts.texts.join(" | ").toStdString();
    AppMainCntlrPreview* preview = ui->preview();
    PelDeviceCntlr* device = PelDeviceCntlr::existingDeviceCntlr();
    ASSERT_NE(device, nullptr);
    // Three sheets, both sides: six pages; the queue holds fewer.
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil(
        [&] { return device->isWaitingForRoomForNextPage() || preview->thumbnailCount() == 6; }, 180.0, 0.01));
    EXPECT_TRUE(device->isWaitingForRoomForNextPage());
    EXPECT_EQ(preview->thumbnailCount(), PelScanRun::pagesWaitingLimit());
    EXPECT_EQ(cntlr->readImgFileForJobScnCount(), PelScanRun::pagesWaitingLimit());

    gate.release();
    ASSERT_NO_FATAL_FAILURE(waitUntilDone());
    EXPECT_EQ(preview->thumbnailCount(), 6);
    const QStringList files = QDir(output).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    const pgktest::PdfFile pdf = pgktest::readPdf(QDir(output).filePath(files.first()).toStdString());
    ASSERT_TRUE(pdf.valid) << pdf.error;
    EXPECT_EQ(pdf.pages.size(), 6u);
}
