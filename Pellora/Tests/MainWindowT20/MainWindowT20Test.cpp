// The data source's own settings dialog inside the application, end to end: the main
// window's driver button opens the staged data source (on the virtual scanner) with its
// dialog; while the dialog is up it runs modal over the main window, so Scan, the driver
// button and quitting do nothing; its Cancel closes it and the main window works again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMouseEvent>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "AppMainCntlr.h"
#include "AppMainCntlrWindowUI.h"
#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "Foundation/PropertyList.h"
#include "KD_Message.h"
#include "KdAlertPresenter.h"
#include "KdTestEnv.h"
#include "KdTestProcess.h"
#include "KdWindow.h"
#include "MainWindowFixture.h"
#include "PelDeviceCntlr.h"
#include "PelUtilsMethod.h"
#include "TWAIN/DataSourceManager.h"

namespace {

int sSourceAlerts = 0;

bool waitFor(const std::function<bool()>& done)
{
    return kd::MainThread::runEventLoopUntil(done, 30.0, 0.01);
}

class MainWindowT20 : public ::testing::Test {
protected:
    static std::string socketPath()
    {
        return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner/scanner.sock";
    }
    void SetUp() override
    {
        ::unlink(socketPath().c_str());
        daemon = kdtest::spawn({KD_VIRTUAL_SCANNER_PATH, "serve", "gen:text"});
        struct stat st {};
        for (int i = 0; i < 200 && ::stat(socketPath().c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(::stat(socketPath().c_str(), &st), 0) << "the virtual scanner did not start";
        KdDSMSetDataSourceFolder((std::string(KD_STAGE_DIR) + "/lib/twain").c_str());
        // The application bundle names the staged data source as its scanner's.
        const QString bundle = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/stage/share/Pellora");
        QDir().mkpath(bundle + QStringLiteral("/Resources/en.lproj"));
        kd::PropertyList::writeDictionary(bundle + QStringLiteral("/Info.plist"),
                                          {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.PelloraT20")},
                                           {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
                                           {QStringLiteral("KDDeviceName"), QStringLiteral("T20")},
                                           {QStringLiteral("KDDSManufacturer"), QStringLiteral("Copyright Kesto Electronics 2013")},
                                           {QStringLiteral("KDDSProductFamily"), QStringLiteral("Kesto T-20 Driver")},
                                           {QStringLiteral("KDDSProductName"), QStringLiteral("Kesto T-20 TWAIN")}});
        kd::Bundle::setMainBundlePath(bundle);
        KD_Message::setPresenter(&alerts);
        KD_Message::setThemedPresenter(&alerts);
        PelDeviceCntlr::setManagerEntryForTesting(nullptr);
        ui = std::make_shared<AppMainCntlrWindowUI>();
        cntlr = std::make_unique<AppMainCntlr>(ui, nullptr, std::make_shared<AppMainCntlrPeers>());
        ui->setController(cntlr.get());
        std::vector<std::shared_ptr<PelJobListSettingMdl>> list;
        for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
            std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
            if (slot < 4)
                job->setJList_Title(QStringLiteral("Job %1").arg(slot));
            list.push_back(job);
        }
        // Job 2 scans with the driver's own settings, so its driver button opens the dialog.
        list[2]->jList_ScanSettingMdl()->setIsFullAutoMode(false);
        list[2]->jList_ScanSettingMdl()->setIsUseDriverSetting(true);
        cntlr->setJobListMdlArray(list);
        ui->reloadJobTable();
        ui->awakeFromNib();
        ui->pelMainWindow()->resize(1000, 700);
        ui->pelMainWindow()->show();
        cntlr->selectJobRow(2);
        ui->reflectValueMainView();
        ui->changeEnabledCntlr();
    }
    void TearDown() override
    {
        PelDeviceCntlr::sharedDeviceCntlr()->closeDSForAppQuit();
        kd::MainThread::runEventLoopFor(0.05);
        ui->setController(nullptr);
        cntlr.reset();
        ui.reset();
        PelDeviceCntlr::terminateDeviceCntlr();
        PelDeviceCntlr::setDelegate(nullptr);
        KD_Message::setPresenter(nullptr);
        KD_Message::setThemedPresenter(nullptr);
        kd::Bundle::setMainBundlePath(QString());
        kdtest::reap(daemon, SIGTERM);
    }

    pid_t daemon = -1;
    CountingAlerts alerts;
    std::shared_ptr<AppMainCntlrWindowUI> ui;
    std::unique_ptr<AppMainCntlr> cntlr;
};

}  // namespace

// The data source's own alerts reach this host through the function it exports.
extern "C" __attribute__((visibility("default"))) int32_t KdAlert_runModal(const void*)
{
    ++sSourceAlerts;
    return 1;
}

TEST_F(MainWindowT20, TheDataSourcesDialogRunsModalOverTheMainWindowUntilItIsCancelled)
{
    QWidget* mainWindow = ui->pelMainWindow();
    ASSERT_EQ(ui->selectedRowOfJobTable(), 2);
    click(ui->itemWithTag(AppMainCntlr::kTagDriverButton));
    ASSERT_TRUE(waitFor([this] { return cntlr->isOpenZQWin(); }))
        << "the data source showed no dialog: state " << cntlr->curDSStateOnCntlr() << ", "
        << KdDSMLastLoadError();
    auto* dialog = qobject_cast<QWidget*>(cntlr->zqMainWin());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(KdWindow::shieldWindow(mainWindow), nullptr) << "the main window is blocked";
    const uint32_t dsState = cntlr->curDSStateOnCntlr();

    // Scan, the driver button again and quitting do nothing while the dialog is up.
    click(ui->itemWithTag(AppMainCntlr::kTagStart));
    click(ui->itemWithTag(AppMainCntlr::kTagDriverButton));
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateMain);
    EXPECT_EQ(cntlr->curDSStateOnCntlr(), dsState);
    EXPECT_EQ(cntlr->zqMainWin(), dialog);
    EXPECT_FALSE(cntlr->isValidAppTerminate());

    // The dialog's own Cancel closes it; the main window is free again.
    auto* cancel = qobject_cast<QAbstractButton*>(PelUtilsMethod::itemInViewFromTag(dialog, 2));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(waitFor([this] { return !cntlr->isOpenZQWin(); })) << "the dialog stayed";
    EXPECT_EQ(KdWindow::shieldWindow(mainWindow), nullptr);
    EXPECT_TRUE(cntlr->isValidAppTerminate());
    EXPECT_EQ(alerts.count + sSourceAlerts, 0);
}
