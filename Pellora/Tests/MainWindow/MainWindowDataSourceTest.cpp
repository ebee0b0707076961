// The main window around the data source's own windows and the output plug-in: while the
// driver's settings dialog is open it runs modal over the main window (no scan, no other
// job, no second dialog, no quit), also through miniaturising and restoring it; the plug-in
// gets the process window as the parent of its own windows.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "KdTableView.h"
#include "KdWindow.h"
#include "MainWindowFixture.h"
#include "PelFuncSettingMdl.h"
#include "PelPluginHost.h"
#include "StubOutputPlugin.h"

namespace {

// The device controller stand-in opens "the data source" with its dialog as the data source
// does: the window is shown non-modally and announced by ShowZQWindowNotification; its
// close hides it and announces HideZQWindowNotification.
class DialogDevice : public StubDevice {
public:
    bool isOpenScnPanel() const override { return dialogMode; }
    bool openDS(std::shared_ptr<PelScanSettingMdl>, bool isOpenScnPanel) override
    {
        ++opens;
        dialogMode = isOpenScnPanel;
        if (isOpenScnPanel) {
            dialog.show();
            kd::NotificationCenter::defaultCenter().post(QStringLiteral("ShowZQWindowNotification"), &dialog);
        }
        return true;
    }
    void closeDialog()
    {
        kd::NotificationCenter::defaultCenter().post(QStringLiteral("HideZQWindowNotification"), &dialog);
        dialog.hide();
        dialogMode = false;
    }

    QWidget dialog;
    bool dialogMode = false;
    int opens = 0;
};

class MainWindowDataSource : public MainWindowTest {
protected:
    std::shared_ptr<StubDevice> makeDevice() override
    {
        dialogDevice = std::make_shared<DialogDevice>();
        return dialogDevice;
    }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ui->pelMainWindow()->show();
    }
    void TearDown() override
    {
        if (dialogDevice->dialog.isVisible())
            dialogDevice->closeDialog();
        MainWindowTest::TearDown();
    }
    // Job 2 scans with the driver's own settings, so its driver button opens the dialog.
    void selectDriverJob()
    {
        job(2)->jList_ScanSettingMdl()->setIsFullAutoMode(false);
        job(2)->jList_ScanSettingMdl()->setIsUseDriverSetting(true);
        select(2);
        ui->reflectValueMainView();
        ui->changeEnabledCntlr();
    }
    QWidget* mainWindow() const { return ui->pelMainWindow(); }

    std::shared_ptr<DialogDevice> dialogDevice;
};

}  // namespace

TEST_F(MainWindowDataSource, TheDriverDialogRunsModalOverTheMainWindowUntilItCloses)
{
    selectDriverJob();
    click(ui->itemWithTag(AppMainCntlr::kTagDriverButton));
    ASSERT_EQ(dialogDevice->opens, 1) << "the driver button opens the data source with its dialog";
    EXPECT_TRUE(cntlr->isOpenZQWin());
    EXPECT_EQ(cntlr->zqMainWin(), &dialogDevice->dialog);
    EXPECT_NE(KdWindow::shieldWindow(mainWindow()), nullptr) << "the main window is blocked";

    // Scan, another job, the driver button again and quitting all do nothing.
    click(ui->itemWithTag(AppMainCntlr::kTagStart));
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateMain);
    EXPECT_EQ(dialogDevice->opens, 1);
    click(ui->itemWithTag(AppMainCntlr::kTagDriverButton));
    EXPECT_EQ(dialogDevice->opens, 1) << "no second dialog";
    const QRect row3 = ui->jobTable()->visualRect(ui->jobTable()->model()->index(3, 0));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(row3.center()), ui->jobTable()->viewport()->mapToGlobal(QPointF(row3.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui->jobTable()->viewport(), &press);
    EXPECT_EQ(ui->selectedRowOfJobTable(), 2) << "the job cannot change under the dialog";
    EXPECT_FALSE(cntlr->isValidAppTerminate());
    EXPECT_FALSE(cntlr->validateMenuItem(AppMainCntlr::MenuAction::Terminate));

    // Miniaturised, the dialog is no longer modal but the main window stays blocked;
    // restored, it is modal again.
    dialogDevice->dialog.showMinimized();
    EXPECT_NE(KdWindow::shieldWindow(mainWindow()), nullptr);
    click(ui->itemWithTag(AppMainCntlr::kTagStart));
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateMain);
    dialogDevice->dialog.showNormal();
    EXPECT_NE(KdWindow::shieldWindow(mainWindow()), nullptr);
    EXPECT_TRUE(cntlr->isOpenZQWin());

    // Closed: everything works again.
    dialogDevice->closeDialog();
    EXPECT_FALSE(cntlr->isOpenZQWin());
    EXPECT_EQ(KdWindow::shieldWindow(mainWindow()), nullptr);
    EXPECT_TRUE(cntlr->validateMenuItem(AppMainCntlr::MenuAction::Terminate));
    click(ui->itemWithTag(AppMainCntlr::kTagDriverButton));
    EXPECT_EQ(dialogDevice->opens, 2);
}

TEST_F(MainWindowDataSource, WindowsOfAScanWithoutTheDialogAreOnlyRemembered)
{
    // The data source shows its scan panel during a scan without its dialog.
    QWidget panel;
    panel.show();
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("ShowZQWindowNotification"), &panel);
    EXPECT_EQ(cntlr->zqMainWin(), &panel);
    EXPECT_EQ(KdWindow::shieldWindow(mainWindow()), nullptr);
    EXPECT_FALSE(cntlr->isValidAppTerminate()) << "no quit while it is up";
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("HideZQWindowNotification"), &panel);
    EXPECT_FALSE(cntlr->isOpenZQWin());
}

namespace {

// A plug-in that records what delivery hands it.
class DeliveryPlugin : public StubOutputPlugin {
public:
    int executeOperationWithID(const QString& id, const QStringList& files, bool, QWidget* parent) override
    {
        ++executions;
        executedFor = id;
        handedFiles = files;
        parentWindow = parent;
        parentWasVisible = parent && parent->isVisible();
        return 0;
    }

    int executions = 0;
    QString executedFor;
    QStringList handedFiles;
    QWidget* parentWindow = nullptr;
    bool parentWasVisible = false;
};

}  // namespace

TEST_F(MainWindowTest, DeliveryHandsThePluginTheProcessWindowAsParent)
{
    auto plugin = std::make_shared<DeliveryPlugin>();
    cntlr->plugins().pluginHost().add(QStringLiteral("d.plugin"), plugin);
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncPlugin);
    job(2)->setJList_PluginID(QStringLiteral("d.plugin"));
    job(2)->setJList_PluginGUID(QStringLiteral("job-1"));
    select(2);
    // The controller's own delivery, reached through the state machine.
    cntlr->setPeers(nullptr);
    QTemporaryDir folder;
    const QString written = folder.filePath(QStringLiteral("page.pdf"));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    cntlr->initWriteFilePathArray();
    cntlr->outputWriters().addWriteFilePath(written);
    ui->pelMainWindow()->show();
    ui->startProcWindow();

    cntlr->setAppStateNum(305);
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return plugin->executions > 0; }, 10.0, 0.005));
    EXPECT_EQ(plugin->executedFor, QStringLiteral("job-1"));
    EXPECT_EQ(plugin->handedFiles, QStringList{written});
    EXPECT_EQ(plugin->parentWindow, ui->processWindow());
    EXPECT_TRUE(plugin->parentWasVisible);
    EXPECT_TRUE(kd::MainThread::runEventLoopUntil([&] { return cntlr->appState() == 306; }, 10.0, 0.005));
    cntlr->plugins().pluginHost().release();
}

TEST_F(MainWindowDataSource, ADialogDestroyedWithoutHidingLeavesNothingBlocked)
{
    dialogDevice->dialogMode = true;
    auto* window = new QWidget;
    window->show();
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("ShowZQWindowNotification"), window);
    ASSERT_TRUE(cntlr->isOpenZQWin());
    ASSERT_NE(KdWindow::shieldWindow(mainWindow()), nullptr);
    delete window;
    EXPECT_FALSE(cntlr->isOpenZQWin());
    EXPECT_EQ(KdWindow::shieldWindow(mainWindow()), nullptr);
    EXPECT_TRUE(cntlr->validateMenuItem(AppMainCntlr::MenuAction::Terminate));
}
