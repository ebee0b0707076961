// The main window on the application's toolkit: the setting pop-ups with their own rows, the
// filtered text controls, the themed views and HUD process window, the plug-in rows of the
// output menus, and the Preferences and Help commands.
#include "MainWindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <functional>

#include "AppMainCntlrPreview.h"
#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "KD_Func.h"
#include "KdControlsNotifications.h"
#include "KdAnimationImageView.h"
#include "KdButtonCell.h"
#include "KdHUDWindow.h"
#include "KdPreImageView.h"
#include "KdPreviewTopbar.h"
#include "KdScroller.h"
#include "KdTableView.h"
#include "PelOutputPlugin.h"
#include "PelPluginHost.h"
#include "PelSettingPopUps.h"
#include "PelViewFrame.h"
#include "StubOutputPlugin.h"

namespace {

// An output plug-in that offers only the formats it is given.
class FormatPlugin : public StubOutputPlugin {
public:
    // Gives a test a plug-in with a known title, which becomes its menu row, and a fixed set of
    // formats, which become its format menu.
    FormatPlugin(QString title, QStringList formats) : StubOutputPlugin(std::move(title)), mFormats(std::move(formats)) {}
    // The answer goes out through the pointer. The comparison is exact, so the tests have to use
    // the lower-case names pdf, tiff and jpg.
    void isSupportedFileType(const QString& type, bool* enabled) override { *enabled = mFormats.contains(type); }
    // The identifier is built from the title, so a plug-in titled Archive answers Archive-id each
    // time.
    int createID(QString* newID) override
    {
        *newID = mTitle + QStringLiteral("-id");
        return 0;
    }

private:
    QStringList mFormats;
};

// Lists the tags in row order. A row without a tag reads as 0, the same as a first row tagged 0.
QList<int> itemTags(const QComboBox* popUp)
{
    QList<int> tags;
    for (int i = 0; i < popUp->count(); ++i)
        tags << popUp->itemData(i, KD_Func::kTagRole).toInt();
    return tags;
}

}  // namespace

TEST_F(MainWindowTest, SettingPopUpsAreTheToolkitsWithTheirOwnRows)
{
    // The expected class differs per row and cannot be stored as a value, so each case carries a
    // small function that tries the cast. A row count of -1 stands for a list whose length is not
    // fixed.
    struct Case {
        const char* name;
        int tag;
        std::function<bool(QWidget*)> isKind;
        int rows;
    };
    const QList<Case> cases{
        {"job function", 3005, [](QWidget* w) { return dynamic_cast<PelFuncPopUp*>(w) != nullptr; }, 4},
        {"output function", 5001, [](QWidget* w) { return dynamic_cast<PelFuncPopUp*>(w) != nullptr; }, 4},
        {"colour", 4001, [](QWidget* w) { return dynamic_cast<PelColorPopUp*>(w) != nullptr; }, 4},
        {"paper size", 4003, [](QWidget* w) { return dynamic_cast<PelPaperSizePopUp*>(w) != nullptr; }, 8},
        {"resolution", 4007, [](QWidget* w) { return dynamic_cast<PelResolutionPopUp*>(w) != nullptr; }, 6},
        {"sides", 4009, [](QWidget* w) { return dynamic_cast<PelReadPagePopUp*>(w) != nullptr; }, 3},
        {"file format", 5012, [](QWidget* w) { return dynamic_cast<PelFileFormatPopUp*>(w) != nullptr; }, 3},
        {"save folder", 5017, [](QWidget* w) { return dynamic_cast<PelFileSavePopUp*>(w) != nullptr; }, 5},
        {"print layout", 5025, [](QWidget* w) { return dynamic_cast<PelPageLayoutPopUp*>(w) != nullptr; }, 2},
        {"application", 5003, [](QWidget* w) { return dynamic_cast<PelSendAppPopUp*>(w) != nullptr; }, -1},
    };
    for (const Case& c : cases) {
        QWidget* control = ui->itemWithTag(c.tag);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_TRUE(c.isKind(control)) << c.name;
        auto* popUp = qobject_cast<QComboBox*>(control);
        ASSERT_NE(popUp, nullptr) << c.name;
        // The application list depends on the programs of the machine, so only a lower limit can
        // be checked there.
        if (c.rows >= 0)
            EXPECT_EQ(popUp->count(), c.rows) << c.name;
        else
            EXPECT_GE(popUp->count(), 2) << c.name << ": the chosen application and Other stay";
    }
}

TEST_F(MainWindowTest, ScanSettingPopUpsShowTheStoredCodes)
{
    auto scan = job(2)->jList_ScanSettingMdl();
    // A full-auto job shows no scan section.
    scan->setIsFullAutoMode(false);
    scan->setScnStColType(PelScanSettingMdl::ColGray);
    scan->setScnStPapSizeType(PelScanSettingMdl::PapB6);
    scan->setScnStResType(PelScanSettingMdl::Res400);
    scan->setScnStReaderSideType(PelScanSettingMdl::SideOne);
    select(2);
    cntlr->appSettingObj()->setIsSelectedScanSetting(true);
    // The codes are stored and the section opened first; laying out the top view then carries the
    // stored values into the pop-ups.
    ui->updateMainTopView(false);
    struct Case {
        int tag;
        int code;
    };
    for (const Case c : {Case{4001, PelScanSettingMdl::ColGray}, Case{4003, PelScanSettingMdl::PapB6},
                         Case{4007, PelScanSettingMdl::Res400}, Case{4009, PelScanSettingMdl::SideOne}}) {
        auto* popUp = qobject_cast<QComboBox*>(ui->itemWithTag(c.tag));
        ASSERT_NE(popUp, nullptr) << c.tag;
        // Index, tag and control value have to agree on the same code, so that a choice made by
        // row is stored as the value it shows.
        EXPECT_EQ(popUp->currentIndex(), c.code) << c.tag;
        // The row's code is the low byte of its tag (the high byte names its icon).
        EXPECT_EQ(popUp->currentData(KD_Func::kTagRole).toInt() & 0xFF, c.code) << c.tag;
        EXPECT_EQ(ui->controlValue(c.tag).toInt(), c.code) << c.tag;
    }
}

TEST_F(MainWindowTest, FormatPopUpAnswersAndTakesTheFormatCode)
{
    struct Case {
        const char* name;
        int format;
    };
    for (const Case c : {Case{"PDF", 0}, Case{"TIFF", 1}, Case{"JPEG", 2}}) {
        // Setting and reading go through the same tag, so a code has to come back unchanged
        // although the row's own tag holds more than the code.
        ui->setControlValue(AppMainCntlr::kTagFileFormat, c.format);
        EXPECT_EQ(ui->controlValue(AppMainCntlr::kTagFileFormat).toInt(), c.format) << c.name;
    }
    // A job's stored format is selected by its code, not by the item's whole tag.
    makeJobs(3, 0);
    select(2);
    auto func = job(2)->jList_FuncSettingMdl();
    ASSERT_TRUE(func);
    // The format is stored in the slot of function 0, the function these jobs were made with; the
    // pop-up reads the slot of the job's own function.
    func->setFileFormatType(PelFuncSettingMdl::FormatJPEG, PelFuncSettingMdl::fIndexByFType(0));
    cntlr->appSettingObj()->setIsSelectedOutputSetting(true);
    ui->updateMainTopView(false);
    EXPECT_EQ(ui->controlValue(AppMainCntlr::kTagFileFormat).toInt(), 2);
}

TEST_F(MainWindowTest, TextControlsAreTheFilteredOnesWithTheirLimits)
{
    struct Case {
        int tag;
        int limit;
    };
    for (const Case c : {Case{3003, 40}, Case{5007, 64}}) {
        auto* field = dynamic_cast<KD_FTextField*>(ui->itemWithTag(c.tag));
        ASSERT_NE(field, nullptr) << c.tag;
        EXPECT_EQ(field->inputFilter().validLength(), c.limit) << c.tag;
        // Both line-break characters are refused, so a pasted text cannot put a second line into a
        // name.
        EXPECT_TRUE(field->inputFilter().refuses(QLatin1Char('\r'))) << c.tag;
        EXPECT_TRUE(field->inputFilter().refuses(QLatin1Char('\n'))) << c.tag;
        EXPECT_FALSE(field->inputFilter().refuses(QLatin1Char('a'))) << c.tag;
    }
    auto* combo = dynamic_cast<KD_FComboBox*>(ui->itemWithTag(5010));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->inputFilter().validLength(), 250);
    EXPECT_TRUE(combo->inputFilter().refuses(QLatin1Char('\n')));
    // The in-place job name shares the title's limit.
    makeJobs(3);
    // The editor exists only while a name is being typed: it is there after this call and null
    // again once editing has ended.
    ui->beginNewJobTitleEditing(3);
    KdTextField* editor = ui->shortLifeTextInEditing();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->inputFilter().validLength(), 40);
    EXPECT_TRUE(editor->inputFilter().refuses(QLatin1Char('\r')));
    ui->endEditingShortLifeText(true);
    EXPECT_EQ(ui->shortLifeTextInEditing(), nullptr);
}

TEST_F(MainWindowTest, WindowViewsAreTheThemedOnes)
{
    EXPECT_NE(dynamic_cast<KdSplitView*>(ui->splitView()), nullptr);
    EXPECT_EQ(ui->splitView()->handleWidth(), KdSplitView::kDividerThickness);
    EXPECT_NE(dynamic_cast<TopView*>(ui->topView()), nullptr);
    EXPECT_NE(dynamic_cast<ListView*>(ui->listView()), nullptr);
    EXPECT_NE(dynamic_cast<KdBasePreview*>(ui->basePreview()), nullptr);
    EXPECT_NE(dynamic_cast<KdPreviewToolbarView*>(ui->previewToolbarView()), nullptr);
    // At rest the band's arrow points nowhere.
    EXPECT_EQ(ui->baseSettingView()->arrowOrigin(), QPointF(0, 0));
}

TEST_F(MainWindowTest, ProcessWindowIsAHUDWindowHoldingItsContent)
{
    // The cast proves the window's real class, and the content view it holds has to be the one the
    // other tests look into.
    auto* hud = dynamic_cast<KdHUDWindow*>(ui->processWindow());
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->hudContentView(), ui->processContentView());
    select(2);
    cntlr->setAppState(102);
    // Sent after state 102, because texts are not taken at rest. The size is measured with both
    // lines filled.
    ui->setStateInfoStrForProcWin(QStringLiteral("Scanning"), QStringLiteral("Page 1"));
    QWidget* content = ui->processContentView();
    // The 57 extra pixels are the frame: 28 on the left leave 29 on the right, and 33 at the
    // bottom leave 24 at the top.
    EXPECT_EQ(hud->width(), content->width() + 57);
    EXPECT_EQ(hud->height(), content->height() + 57);
    // The content sits 28 from the left and 33 from the bottom of the HUD.
    EXPECT_EQ(content->mapTo(hud, QPoint(0, 0)).x(), 28);
    // Qt counts y downwards, so the gap below is the window's height less the content's lower
    // edge.
    EXPECT_EQ(hud->height() - (content->mapTo(hud, QPoint(0, 0)).y() + content->height()), 33);
}

TEST_F(MainWindowTest, PluginRowsFollowTheBuiltInFunctionsAndOfferTheirFormats)
{
    cntlr->plugins().pluginHost().add(QStringLiteral("a.plugin"),
                            std::make_shared<FormatPlugin>(QStringLiteral("Archive"), QStringList{QStringLiteral("pdf")}));
    cntlr->plugins().pluginHost().add(QStringLiteral("b.plugin"),
                            std::make_shared<FormatPlugin>(QStringLiteral("Board"),
                                                           QStringList{QStringLiteral("tiff"), QStringLiteral("jpg")}));
    // The plug-ins have to be checked and set up before their menus are added; adding a plug-in to
    // the host alone creates no row.
    cntlr->checkPluginAndSetup();
    ui->addPluginMenus();
    // Again (as after a change of plug-ins): the rows are not added twice.
    ui->addPluginMenus();
    for (int tag : {3005, 5001}) {
        auto* popUp = qobject_cast<QComboBox*>(ui->itemWithTag(tag));
        ASSERT_NE(popUp, nullptr) << tag;
        // Four built-in functions and two plug-ins make six rows. The plug-in rows carry on the
        // numbering, so their tags are 4 and 5.
        ASSERT_EQ(popUp->count(), 6) << tag;
        EXPECT_EQ(popUp->itemText(4), QStringLiteral("Archive")) << tag;
        EXPECT_EQ(popUp->itemText(5), QStringLiteral("Board")) << tag;
        EXPECT_EQ(itemTags(popUp).mid(4), (QList<int>{4, 5})) << tag;
    }
    auto* formats = dynamic_cast<PelFileFormatPopUp*>(ui->itemWithTag(5012));
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(formats->menuIdentifiers(),
              (QStringList{QStringLiteral("FileFormatBaseMenuKey"), QStringLiteral("a.plugin"), QStringLiteral("b.plugin")}));

    // A plug-in job's output section offers only its plug-in's formats; a save job all three.
    makeJobs(3, 4);
    // Function type 4 only says that a plug-in is used; the identifier says which one, and with it
    // which format menu is shown.
    job(2)->setJList_PluginID(QStringLiteral("b.plugin"));
    select(2);
    cntlr->appSettingObj()->setIsSelectedOutputSetting(true);
    ui->updateMainTopView(false);
    EXPECT_EQ(formats->shownMenuIdentifier(), QStringLiteral("b.plugin"));
    EXPECT_EQ(formats->count(), 2);
    auto* function = qobject_cast<QComboBox*>(ui->itemWithTag(3005));
    // Board is the second plug-in, at position 1, so its row is 1 + 4 = 5.
    EXPECT_EQ(function->currentIndex(), 5) << "the plug-in's row: its position in the list + 4";
    // Turning job 3 into a save job shows that the base menu comes back after a plug-in's menu was
    // shown in the same control.
    job(3)->setJList_FunctionType(0);
    select(3);
    ui->updateMainTopView(false);
    EXPECT_EQ(formats->shownMenuIdentifier(), QStringLiteral("FileFormatBaseMenuKey"));
    EXPECT_EQ(formats->count(), 3);
}

TEST_F(MainWindowTest, PreferencesDropANewJobNameBeingTypedThenRun)
{
    makeJobs(3);
    int runs = 0;
    // Starts as true, so the test also fails if the runner is never called. The value is taken
    // inside the runner, because the name has to be dropped before the preferences open and not
    // just by the end.
    bool editingWhenRun = true;
    ui->setPrefsRunner([&] {
        ++runs;
        editingWhenRun = ui->isShortLifeTextInEditing();
    });
    ui->beginNewJobTitleEditing(3);
    ui->shortLifeTextInEditing()->setText(QStringLiteral("Invoices"));
    ui->showPelPrefs();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(editingWhenRun);
    for (const auto& slot : cntlr->jobListMdlArray()) {
        // The job list can have empty places, so each entry is checked before its title is read.
        if (slot) {
            EXPECT_NE(slot->jList_Title().value_or(QString()), QStringLiteral("Invoices"));
        }
    }
}

TEST_F(MainWindowTest, HelpClearsTheAutomaticQuitAndOpensAnchor001)
{
    QString askedAnchor;
    ui->setHelpOpener([&](const QString&, const QString& anchor) {
        askedAnchor = anchor;
        return true;
    });
    cntlr->setIsAutoCloseApp(true);
    EXPECT_TRUE(ui->showPelHelp());
    EXPECT_FALSE(cntlr->isAutoCloseApp());
    EXPECT_EQ(askedAnchor, QStringLiteral("001"));
    // Without a help page the command reports that nothing opened.
    ui->setHelpOpener(nullptr);
    EXPECT_FALSE(ui->showPelHelp());
}

TEST_F(MainWindowTest, JobTableHandlesItsClicksOnlyAtRest)
{
    KdTableView* table = ui->jobTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(ui->itemWithTag(1000), table);
    struct Case {
        const char* name;
        int state;
        bool custom;
    };
    select(2);
    // The resting state comes last on purpose: the table's own click handling then has to return
    // after two states that took it away.
    for (const Case c : {Case{"scanning", 102, false}, Case{"confirming", 200, false}, Case{"at rest", 0, true}}) {
        ui->updateUIByAppState(c.state);
        const SUseCustomInfo* info = table->referUseCustomInfo();
        EXPECT_EQ(info->isUseCstmRightMouseDown, c.custom) << c.name;
        EXPECT_EQ(info->isUseCstmMouseDown, c.custom) << c.name;
        EXPECT_EQ(info->isUseCstmPerformKeyEquivalent, c.custom) << c.name;
        EXPECT_TRUE(info->isUseCstmKeyDown) << c.name << ": the Delete key handling stays";
        EXPECT_EQ(table->isEnabled(), c.custom) << c.name;
    }
}

TEST_F(MainWindowTest, JobTableNotificationsReachTheJobList)
{
    makeJobs(4);
    select(2);
    // The table's own click on a row makes it the selected job.
    kdPostValue(kTBSelectedNotification, 4);
    EXPECT_EQ(cntlr->appSettingObj()->selJobIndex(), 4);
    // Delete asks first (the answer here is the first button).
    const int before = alerts.count;
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kTBDelKeyDownNotification));
    EXPECT_EQ(alerts.count, before + 1);
}

TEST_F(MainWindowTest, JobContextMenuOffersOnlyScanForTheFreeScan)
{
    auto tags = [](QMenu* menu) {
        QList<int> list;
        for (QAction* action : menu->actions())
            list << action->property("tag").toInt();
        return list;
    };
    // The first row is the free scan, which is no stored job, so it gets only the entry tagged 10.
    // A stored job has three, and the one at index 2, tagged 30, is the delete entry.
    EXPECT_EQ(tags(ui->jobTableContextMenu(0)), (QList<int>{10}));
    EXPECT_EQ(tags(ui->jobTableContextMenu(2)), (QList<int>{10, 20, 30}));
    QMenu* menu = ui->jobTableContextMenu(3);
    EXPECT_EQ(menu->actions().at(2)->text(), QStringLiteral("JobMenu_Delete"));
}

TEST_F(MainWindowTest, FinishedPluginOutputNamesItsPlugin)
{
    // The plug-in is set up before the job that names it is selected, so its title can be looked
    // up when the output finishes.
    cntlr->plugins().pluginHost().add(QStringLiteral("a.plugin"),
                            std::make_shared<FormatPlugin>(QStringLiteral("Archive"), QStringList{QStringLiteral("pdf")}));
    cntlr->checkPluginAndSetup();
    makeJobs(3, 4);
    job(2)->setJList_PluginID(QStringLiteral("a.plugin"));
    select(2);
    cntlr->setAppState(300);
    cntlr->setAppState(306);
    // The texts are their keys here; a named plug-in gets its own text instead of the save text.
    EXPECT_TRUE(procText(7000).startsWith(QStringLiteral("FixState_Fix_Scan2Plugin"))) << procText(7000).toStdString();
    ui->endProcWindow();
}

TEST_F(MainWindowTest, ScrollersOfThePreviewFillTheirBackgroundAndTheSettingAreasKeepTheirs)
{
    struct Case {
        const char* name;
        QScrollBar* bar;
        bool shadow;
        bool fill;
        int fillType;
    };
    auto* previewV = dynamic_cast<KdScroller*>(ui->previewScrollView()->verticalScrollBar());
    auto* previewH = dynamic_cast<KdScroller*>(ui->previewScrollView()->horizontalScrollBar());
    auto* settingV = dynamic_cast<KdScroller*>(ui->topScrollView()->verticalScrollBar());
    ASSERT_TRUE(previewV && previewH && settingV);
    // An untouched scroller supplies the defaults. The setting area is compared with those and not
    // with fixed numbers, so the test keeps its meaning if the defaults change.
    const KdScroller fresh(Qt::Vertical);
    for (const Case& c : {Case{"preview, vertical", previewV, false, true, 2},
                          Case{"preview, horizontal", previewH, false, true, 2},
                          Case{"setting area, vertical", settingV, fresh.isDrawShadow(), fresh.isFillBackground(),
                               fresh.fillType()}}) {
        auto* scroller = dynamic_cast<KdScroller*>(c.bar);
        EXPECT_EQ(scroller->isDrawShadow(), c.shadow) << c.name;
        EXPECT_EQ(scroller->isFillBackground(), c.fill) << c.name;
        EXPECT_EQ(scroller->fillType(), c.fillType) << c.name;
    }
    EXPECT_EQ(static_cast<KdSplitView*>(ui->splitView())->tableView(), ui->jobTable());
}

TEST_F(MainWindowTest, PreferencePanelsAreReachedOnlyOnceWired)
{
    // Not wired: the window's own model, no panel, no preferences window.
    EXPECT_EQ(ui->prefsSettingObj(), nullptr);
    // Without the wiring this call must do nothing: no panel opens and no preferences window is
    // made.
    ui->openPanelForControl(AppMainCntlr::kTagFileNameRuleButton, QVariant());
    EXPECT_FALSE(ui->isPanelWindowShown());
    EXPECT_EQ(ui->prefsWindow(), nullptr);

    ui->connectPreferencePanels();
    ASSERT_TRUE(ui->usesPreferencePanels());
    EXPECT_NE(ui->prefsSettingObj(), nullptr);
    ui->showPelPrefs();
    ASSERT_NE(ui->prefsWindow(), nullptr);
    EXPECT_TRUE(ui->prefsWindow()->isVisible());
    // Closing only hides the window. The object stays, so its visibility can still be asked on the
    // next line.
    ui->closePrefsPanel();
    EXPECT_FALSE(ui->prefsWindow()->isVisible());

    // The file-name panel counts as a modal window while it is up.
    select(2);
    ui->openPanelForControl(AppMainCntlr::kTagFileNameRuleButton, QVariant());
    EXPECT_TRUE(ui->isPanelWindowShown());
    EXPECT_TRUE(ui->hasModalWindow());

    // Called while the file-name panel is still up. It has to take that panel down as well, or the
    // window would go on reporting a modal window.
    ui->terminateSettingPanels();
    EXPECT_FALSE(ui->usesPreferencePanels());
    EXPECT_EQ(ui->prefsWindow(), nullptr);
    EXPECT_FALSE(ui->hasModalWindow());
}

TEST_F(MainWindowTest, AboutWindowShowsTheBundlesIconNameAndVersion)
{
    struct Case {
        const char* name;
        QString iconFile;
        bool picture;
    };
    // The file on disk is about.svg in each round. The icon is therefore found by its base name:
    // about.png and about both lead to it, while missing.png has nothing to match.
    for (const Case& c : {Case{"icon named with its type", QStringLiteral("about.png"), true},
                          Case{"icon named without a type", QStringLiteral("about"), true},
                          Case{"icon that is not there", QStringLiteral("missing.png"), false}}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("Resources"));
        QFile icon(dir.filePath(QStringLiteral("Resources/about.svg")));
        ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
        icon.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                   "<rect width=\"8\" height=\"8\" fill=\"red\"/></svg>");
        icon.close();
        kd::PropertyList::writeDictionary(dir.filePath(QStringLiteral("Info.plist")),
                                          QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Pellora")},
                                                      {QStringLiteral("CFBundleIconFile"), c.iconFile},
                                                      {QStringLiteral("KDVersion"), QStringLiteral("Version ")},
                                                      {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.3")}});
        // The bundle path is shared by the whole process, so it is set only for the time the About
        // window is filled.
        kd::Bundle::setMainBundlePath(dir.path());
        auto* image = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(ui->aboutWindow(), 100));
        ASSERT_NE(image, nullptr);
        // Removes the picture of the round before; without this the missing icon would seem to be
        // found.
        image->clear();
        ui->initAboutWindow();
        kd::Bundle::setMainBundlePath(QString());
        EXPECT_EQ(!image->pixmap().isNull(), c.picture) << c.name;
        auto text = [this](int tag) {
            auto* label = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(ui->aboutWindow(), tag));
            // A label that is not there gives a readable text, so the check fails with a message
            // instead of a null pointer being read.
            return label ? label->text() : QStringLiteral("<missing>");
        };
        EXPECT_EQ(text(101), QStringLiteral("Pellora")) << c.name;
        // The two version entries are joined as they are; the blank between the words comes from
        // the end of the KDVersion value.
        EXPECT_EQ(text(102), QStringLiteral("Version 2.3")) << c.name;
    }
}

TEST_F(MainWindowTest, PreviewFillsThePreviewAreaAndFollowsTheScan)
{
    AppMainCntlrPreview* preview = ui->preview();
    ASSERT_NE(preview, nullptr);
    // The preview's own views stand in the window's preview area, beside the window's tool bar.
    EXPECT_EQ(ui->previewTopbar(), preview->topbar());
    EXPECT_EQ(ui->previewScrollView(), preview->scrollView());
    EXPECT_EQ(preview->topbar()->parentWidget(), ui->basePreview());
    EXPECT_EQ(preview->scrollView()->parentWidget(), ui->basePreview());
    EXPECT_EQ(ui->previewToolbarView()->parentWidget(), ui->basePreview());
    EXPECT_NE(ui->itemWithTag(6013), nullptr) << "the strip's arrows are found by tag";
    EXPECT_EQ(preview->getPreviewInitSize(), ui->previewInitSize());
    // Collapsing goes to the top bar.
    ui->setThumbnailViewCollapsed(true);
    EXPECT_TRUE(preview->topbar()->isShrinked());
    ui->setThumbnailViewCollapsed(false);
    EXPECT_FALSE(preview->topbar()->isShrinked());
    // The scan run's start and end reach the preview.
    select(2);
    // 100 begins the run and 105 ends it with a failure. The preview has to leave its scanning
    // mode in that case too.
    cntlr->setAppState(100);
    EXPECT_TRUE(preview->isScanning());
    cntlr->setAppState(105);
    EXPECT_FALSE(preview->isScanning());
}

TEST_F(MainWindowTest, SpinnerTurnsFromItsOwnThreadOnlyWhileTheProcessWindowIsUp)
{
    auto* spinner = ui->processContentView()->findChild<KdAnimationImageView*>(QStringLiteral("procAnimImageView"));
    ASSERT_NE(spinner, nullptr);
    select(2);
    cntlr->setAppState(102);
    ASSERT_TRUE(ui->isShowProcWindow());
    EXPECT_EQ(spinner->frameCount(), KdUI::spinnerImage().size());
    // At the theme's pace, not as fast as the drawing thread can go.
    EXPECT_FLOAT_EQ(spinner->duration(), float(KdUI::spinnerFrameDuration()));
    EXPECT_TRUE(spinner->isThreadAlive());
    ui->endProcWindow();
    // No waiting is needed here: the thread has to be finished when the closing call returns, so
    // that it cannot draw into a window that is gone.
    EXPECT_FALSE(spinner->isThreadAlive());
    EXPECT_FALSE(ui->isProcAnimating());
}

TEST_F(MainWindowTest, ButtonsAreThemedByTheirKind)
{
    struct Case {
        const char* name;
        QWidget* button;
        int kind;
    };
    auto proc = [this](int tag) { return procItem(tag); };
    for (const Case& c : {Case{"start", ui->itemWithTag(3000), kKdKindScanButton},
                          Case{"add job", ui->itemWithTag(1001), kKdKindAddButton},
                          Case{"scan settings", ui->itemWithTag(3014), kKdKindGreyPushButton},
                          Case{"execute", ui->itemWithTag(5027), kKdKindGreyPushButton},
                          Case{"cancel", proc(7003), kKdKindBlackControl},
                          Case{"back to main", proc(7004), kKdKindBlackControl}}) {
        // The cast needs the toolkit's own button class, since a plain Qt button has no cell that
        // could carry a kind.
        auto* button = dynamic_cast<KdButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->cell()->controlKind(), c.kind) << c.name;
    }
    // A disclosure button is as wide as its title measured with its cell's attributes.
    auto* scan = dynamic_cast<KdButton*>(ui->itemWithTag(3014));
    // The cell keeps its own copy of what it draws, so it is brought up to date with the button
    // before its font is read.
    scan->syncCell();
    // Kept in a local because the measuring call takes a pointer to the font.
    const QFont font = scan->cell()->dictForAttributedString().font;
    // The measured width is cut to whole pixels: a title of 83.7 gives a button 83 wide.
    EXPECT_EQ(scan->width(), int(PelUtilsMethod::frameWidthFitString(scan->text(), &font, 1.0f)));
}
