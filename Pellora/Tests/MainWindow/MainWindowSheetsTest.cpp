// The sheets the output settings open over the main window: the receiving application, the
// save folder, the plug-in's own settings, the printer and the page layout. Each runs
// window-modal and hands its result to the controller when it closes.
#include "MainWindowFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPageSetupDialog>
#include <QTemporaryDir>

#include "PelFuncSettingMdl.h"
#include "PelOutputPlugin.h"
#include "PelPrintInfo.h"
#include "PelPluginHost.h"
#include "StubOutputPlugin.h"

namespace {

// A plug-in with a settings window whose answer the test chooses.
class SettingsPlugin : public StubOutputPlugin {
public:
    // The answer is handed back unchanged by showSettingWithID; the tests use 0 for success and
    // another number for a failure.
    explicit SettingsPlugin(bool hasSettings, int answer) : mHasSettings(hasSettings), mAnswer(answer) {}
    bool getShowSettingButton() override { return mHasSettings; }
    // Opens no window: it notes its arguments and returns at once, so a test can look at them as
    // soon as the panel call is back.
    int showSettingWithID(const QString& id, QWidget* parent) override
    {
        shownFor = id;
        parentWindow = parent;
        return mAnswer;
    }

    // Stays empty until the settings are asked for, which is how a test tells that they were not
    // shown.
    QString shownFor;
    QWidget* parentWindow = nullptr;

private:
    bool mHasSettings;
    int mAnswer;
};

class MainWindowSheets : public MainWindowTest {
protected:
    // Finds an open sheet by type and object name below the main window; null means that no such
    // sheet is there.
    template <class Dialog>
    Dialog* sheet(const char* name) const
    {
        return ui->pelMainWindow()->findChild<Dialog*>(QString::fromLatin1(name));
    }
    // The folder sheet's answer reaches the save type a turn of the event loop later.
    static void settle()
    {
        // Several turns, because a call run in one turn may queue another for the next.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Asked for anew on each call, since the current model changes with the selected job.
    std::shared_ptr<PelFuncSettingMdl> func() const { return cntlr->curFuncMdlApp(); }
    // Folder, save type and file format are stored per function, so the slot is worked out from
    // the current function type.
    int saveSlot() const { return PelFuncSettingMdl::fIndexByFType(cntlr->curFuncTypeApp()); }
};

TEST_F(MainWindowSheets, TheFolderSheetStartsInTheStoredFolderAndKeepsTheChosenOne)
{
    QTemporaryDir stored, chosen;
    select(2);
    func()->setFileSavePath(stored.path(), saveSlot());
    // Starting from save type 0 lets the first round show that 3 is set by the sheet, even when it
    // is cancelled.
    func()->setSaveType(0, saveSlot());
    struct Case {
        const char* name;
        bool accept;
        QString expectedPath;
    };
    // Cancel has to run first. Both rounds expect the sheet to start in the stored folder, and the
    // OK round replaces that folder with the chosen one.
    for (const Case& c : {Case{"cancel keeps the folder", false, stored.path()},
                          Case{"OK takes the chosen folder", true, chosen.path()}}) {
        SCOPED_TRACE(c.name);
        ui->openPanelForControl(AppMainCntlr::kTagSaveFolder, func()->fileSavePath(saveSlot()).value_or(QString()));
        auto* panel = sheet<QFileDialog>("savePlacePanel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
        // Canonical paths are compared because a temporary folder may be reached through a
        // symbolic link and then have two spellings.
        EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(stored.path()).canonicalPath());
        // The other folder is selected in both rounds, so the cancelled one proves that a
        // selection alone stores nothing.
        panel->selectFile(chosen.path());
        // done is protected in QFileDialog but public and virtual in QDialog; the cast makes the
        // call possible and still runs the file dialog's own version.
        static_cast<QDialog*>(panel)->done(c.accept ? QDialog::Accepted : QDialog::Rejected);
        settle();
        EXPECT_EQ(QDir(func()->fileSavePath(saveSlot()).value_or(QString())).canonicalPath(),
                  QDir(c.expectedPath).canonicalPath());
        EXPECT_EQ(func()->saveType(saveSlot()), 3) << "the stored folder is selected either way";
    }
}

TEST_F(MainWindowSheets, TheApplicationSheetSelectsTheStoredProgramAndStoresTheChosenOne)
{
    QTemporaryDir folder;
    const QString stored = folder.filePath(QStringLiteral("viewer.desktop"));
    const QString chosen = folder.filePath(QStringLiteral("editor.desktop"));
    for (const QString& path : {stored, chosen}) {
        // The sheet picks existing files only, so both programs need a file on disk, even an empty
        // one. QFile closes it at the end of each round.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    makeJobs(3, 3);
    select(2);
    // The stored program decides the starting folder, so it has to be set before the sheet opens.
    func()->setApplicationName(stored);
    ui->openPanelForControl(AppMainCntlr::kTagSendApp, QVariant());
    auto* panel = sheet<QFileDialog>("selAppPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile) << "one program, never a folder";
    panel->selectFile(chosen);
    static_cast<QDialog*>(panel)->done(QDialog::Accepted);
    settle();
    EXPECT_EQ(func()->applicationName().value_or(QString()), chosen);
    EXPECT_EQ(func()->sendAppType(), 1);
}

TEST_F(MainWindowSheets, ThePluginShowsItsSettingsForTheJobOnlyWhenItHasThem)
{
    struct Case {
        const char* name;
        bool hasSettings;
        int answer;
        bool shown;
        int alerts;
    };
    // With no settings window the plug-in must not be called at all. An answer of 0 raises no
    // alert, while 7 raises exactly one.
    for (const Case& c : {Case{"no settings window", false, 0, false, 0}, Case{"settings shown", true, 0, true, 0},
                          Case{"a failure is an error", true, 7, true, 1}}) {
        SCOPED_TRACE(c.name);
        // Each round has its own plug-in object, so shownFor starts empty. The release at the end
        // of the round lets the same identifier be added again.
        auto plugin = std::make_shared<SettingsPlugin>(c.hasSettings, c.answer);
        cntlr->plugins().pluginHost().add(QStringLiteral("s.plugin"), plugin);
        job(2)->setJList_PluginID(QStringLiteral("s.plugin"));
        // The job's GUID, not the plug-in's identifier, is what the settings call receives, so the
        // plug-in can tell which job it is asked about.
        job(2)->setJList_PluginGUID(QStringLiteral("job-1"));
        select(2);
        // Reset here so that the count below belongs to this round alone.
        alerts.count = 0;
        ui->openPanelForControl(AppMainCntlr::kTagPluginSetting, QVariant());
        EXPECT_EQ(plugin->shownFor, c.shown ? QStringLiteral("job-1") : QString());
        if (c.shown) {
            EXPECT_EQ(plugin->parentWindow, ui->pelMainWindow());
        }
        EXPECT_EQ(alerts.count, c.alerts);
        EXPECT_FALSE(cntlr->isShowedPluginWin()) << "cleared once the window is closed";
        cntlr->plugins().pluginHost().release();
    }
}

TEST_F(MainWindowSheets, ThePageLayoutSheetStoresThePrintSettingsOnlyOnOK)
{
    makeJobs(3, 2);
    select(2);
    // Nothing may be stored beforehand, or the check after the cancelled sheet would prove
    // nothing.
    EXPECT_FALSE(func()->printInfoDict());
    ui->openPanelForControl(AppMainCntlr::kTagPageLayout, QVariant());
    auto* cancelled = sheet<QPageSetupDialog>("pageLayoutPanel");
    ASSERT_NE(cancelled, nullptr);
    static_cast<QDialog*>(cancelled)->done(QDialog::Rejected);
    settle();
    EXPECT_FALSE(func()->printInfoDict()) << "cancel changes nothing";

    ui->openPanelForControl(AppMainCntlr::kTagPageLayout, QVariant());
    auto* panel = sheet<QPageSetupDialog>("pageLayoutPanel");
    ASSERT_NE(panel, nullptr);
    static_cast<QDialog*>(panel)->done(QDialog::Accepted);
    settle();
    // Asserted, not just expected, because the next line reads the value out of the optional.
    ASSERT_TRUE(func()->printInfoDict());
    const std::optional<PelPrintInfo> info = PelPrintInfo::fromDict(*func()->printInfoDict());
    ASSERT_TRUE(info) << "a dictionary the print step can read";
    EXPECT_GT(info->paperSize.width(), 0.0);
    EXPECT_GT(info->paperSize.height(), 0.0);
}

}  // namespace
