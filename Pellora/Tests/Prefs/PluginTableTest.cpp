// The plug-in tab: rows and columns from the plug-in host, the buttons following the
// selection, removal after a confirmation, common settings and their failure, and the
// name column's cell.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTableView>

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "KdPluginNameColmCell.h"
#include "KdWindow.h"
#include "PelOutputPlugin.h"
#include "PelPluginHost.h"
#include "PelUtilsMethod.h"
#include "PrefsFixture.h"

namespace {

// An in-process plug-in that answers what the tab asks and records its unloading.
class CommonSettingPlugin : public PelOutputPlugin {
public:
    // The log is not owned. It belongs to the fixture and has to outlive the plug-in, because
    // unloading still writes to it.
    CommonSettingPlugin(QString name, QStringList* log) : mName(std::move(name)), mLog(log) {}
    void connect() override {}
    // This is how a test sees that a plug-in was really unloaded and not just taken off the list.
    void disconnect() override { *mLog << mName + QStringLiteral(" disconnect"); }
    std::optional<QString> getName() override { return mName; }
    std::optional<QString> getTitle() override { return mName; }
    std::optional<QString> getDescription() override { return description; }
    std::optional<QString> getVersion() override { return version; }
    std::optional<QString> getIcon() override { return icon; }
    bool getShowSettingButton() override { return false; }
    bool getShowCommonSettingButton() override { return offersCommon; }
    bool getIsExecutable() override { return true; }
    void isSupportedFileType(const QString&, bool* enabled) override { *enabled = true; }
    int createID(QString* newID) override { *newID = mName + QStringLiteral("-id"); return 0; }
    int copyID(const QString& id, QString* newID) override { *newID = id + QStringLiteral("-copy"); return 0; }
    void deleteID(const QString&) override {}
    int showSettingWithID(const QString&, QWidget*) override { return 0; }
    int executeOperationWithID(const QString&, const QStringList&, bool, QWidget*) override { return 0; }
    // Stands in for the plug-in's own settings dialog: it returns at once, notes who called it and
    // hands back the result chosen by the test, where a value other than 0 counts as a failure.
    int showCommonSettingWithParentWindow(QWidget* parent) override {
        ++commonRuns;
        parentSeen = parent;
        // Has to be read during the run, because the controller takes the flag down again once the
        // call has returned.
        shownFlagDuringRun = AppMainCntlr::sharedAppMainCntlr()->isShowedPluginWin();
        return commonResult;
    }
    bool offersCommon = false;
    // Left unset, this and the version make the plug-in answer with no value, which the table
    // shows as empty text.
    std::optional<QString> description;
    std::optional<QString> version;
    int commonRuns = 0;
    QWidget* parentSeen = nullptr;
    bool shownFlagDuringRun = false;
    int commonResult = 0;
    std::optional<QString> icon;

private:
    QString mName;
    QStringList* mLog;
};

// Builds a small application bundle in a temporary directory and puts in-process plug-ins straight
// into the controller's plug-in host. The folders on disk matter for removal only, so a plug-in
// can be listed without having one.
class PluginTab : public PrefsTest {
protected:
    void SetUp() override {
        PrefsTest::SetUp();
        kd::PropertyList::writeDictionary(app.path() + QStringLiteral("/Info.plist"),
                                          {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.app")}});
        QDir().mkpath(plugIns());
        // The plug-ins folder is looked up through the main bundle, so the path has to point at
        // the temporary directory before a test adds or removes anything.
        kd::Bundle::setMainBundlePath(app.path());
        // Removal needs this authorisation; the test for failed removals takes it away to provoke
        // a refusal.
        PelUtilsMethod::createSetupAuthorization();
    }
    void TearDown() override {
        // Plug-ins go first, while the controller and the log they write to still exist.
        cntlr->releasePluginArray();
        PrefsTest::TearDown();
        kd::Bundle::setMainBundlePath(QString());
    }
    QString plugIns() const { return app.path() + QStringLiteral("/PlugIns"); }
    // Returns shared ownership, so a test can change the plug-in's answers after it was added and
    // read its counters later. Rows appear in the order of these calls.
    std::shared_ptr<CommonSettingPlugin> addPlugin(const QString& name, bool onDisk = true) {
        auto p = std::make_shared<CommonSettingPlugin>(name, &log);
        // The ID doubles as the folder name: plug-in Gone has the ID Gone.plugin and the folder
        // PlugIns/Gone.plugin. Removal and the jobs' plug-in IDs both rely on this.
        const QString id = name + QStringLiteral(".plugin");
        if (onDisk)
            QDir().mkpath(plugIns() + QLatin1Char('/') + id);
        cntlr->plugins().pluginHost().add(id, p);
        return p;
    }
    PelPrefsCntlr* c() { return PelPrefsCntlr::sharedPrefsCntlr(); }
    QTableView* table() { return c()->prefPluginTableView(); }
    QPushButton* removeButton() { return qobject_cast<QPushButton*>(c()->item(3, 231)); }
    QPushButton* commonButton() { return qobject_cast<QPushButton*>(c()->item(3, 232)); }
    void selectRow(int row) { table()->selectRow(row); }
    // The window opens first and is then switched to the plug-in tab, whose table and buttons the
    // tests use.
    void show() {
        c()->runModalPrefs();
        c()->changeToolbarItem(QStringLiteral("ToolItem_Plugin_ID"));
    }

    QTemporaryDir app;
    QStringList log;
};

TEST_F(PluginTab, WithoutPluginsTheListIsEmptyAndTheButtonsOff) {
    show();
    EXPECT_EQ(c()->numberOfRowsInTableView(), 0);
    EXPECT_EQ(table()->model()->rowCount(), 0);
    EXPECT_FALSE(removeButton()->isEnabled());
    EXPECT_TRUE(commonButton()->isHidden());
    // With no plug-ins even row 0 is out of range, and the answer is an invalid value rather than
    // a failure.
    EXPECT_FALSE(c()->objectValueForTableColumn(QStringLiteral("PluginName_ID"), 0).isValid());
}

// Covers the three icon cases: a readable file, a path with nothing behind it and no path at all.
// The last two fall back to the generic picture.
TEST_F(PluginTab, ColumnsShowNameIconVersionAndDescription) {
    // The picture is deliberately not square. Scaled to 16 by 16 it loses its proportions; keeping
    // them would give 16 by 12 and fail the size check below.
    QImage big(64, 48, QImage::Format_ARGB32);
    big.fill(Qt::red);
    const QString iconPath = app.path() + QStringLiteral("/icon.png");
    ASSERT_TRUE(big.save(iconPath));
    auto withIcon = addPlugin(QStringLiteral("Alpha"));
    withIcon->icon = iconPath;
    withIcon->version = QStringLiteral("1.2");
    withIcon->description = QStringLiteral("Sends files");
    auto missingIcon = addPlugin(QStringLiteral("Beta"));
    missingIcon->icon = app.path() + QStringLiteral("/none.png");
    auto noIcon = addPlugin(QStringLiteral("Gamma"));
    show();
    ASSERT_EQ(table()->model()->rowCount(), 3);

    const struct { int row; const char* name; const char* version; const char* description; bool ownIcon; } rows[] = {
        {0, "Alpha", "1.2", "Sends files", true},
        {1, "Beta", "", "", false},
        {2, "Gamma", "", "", false},
    };
    const QImage generic = KdUI::prefsPluginIcon(true);
    for (const auto& r : rows) {
        // The name column packs three things into one value, in this order: row number, icon and
        // name. The cell that draws the column relies on these positions.
        const QVariantList name = c()->objectValueForTableColumn(QStringLiteral("PluginName_ID"), r.row).toList();
        ASSERT_EQ(name.size(), 3) << r.name;
        EXPECT_EQ(name[0].toInt(), r.row);
        const QImage icon = name[1].value<QImage>();
        EXPECT_EQ(icon.size(), QSize(16, 16)) << r.name;
        if (r.ownIcon) {
            EXPECT_EQ(QColor(icon.pixel(8, 8)), QColor(Qt::red)) << r.name;
        } else {
            // Without this check a missing generic picture would make the comparison below
            // meaningless.
            ASSERT_FALSE(generic.isNull());
            EXPECT_EQ(icon, generic.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)) << r.name;
        }
        EXPECT_EQ(name[2].toString(), QString::fromLatin1(r.name));
        EXPECT_EQ(c()->objectValueForTableColumn(QStringLiteral("PluginVersion_ID"), r.row).toString(),
                  QString::fromLatin1(r.version));
        EXPECT_EQ(c()->objectValueForTableColumn(QStringLiteral("PluginDescription_ID"), r.row).toString(),
                  QString::fromLatin1(r.description));
        EXPECT_FALSE(c()->objectValueForTableColumn(QStringLiteral("Other_ID"), r.row).isValid());
        const QModelIndex nameCell = table()->model()->index(r.row, 0);
        // The name cell holds a list, which a screen reader cannot read out, so the plain name is
        // offered under the accessibility role.
        EXPECT_EQ(nameCell.data(Qt::AccessibleTextRole).toString(), QString::fromLatin1(r.name));
        EXPECT_EQ(table()->model()->index(r.row, 1).data().toString(), QString::fromLatin1(r.version));
    }
    // The version column keeps its width; the name column gives up what the description's
    // heading needs, and the three columns fill the table without passing its edge.
    EXPECT_LE(table()->columnWidth(0), 252);
    EXPECT_GE(table()->columnWidth(0), 126);
    EXPECT_EQ(table()->columnWidth(1), 170);
    const QString heading = table()->model()->headerData(2, Qt::Horizontal).toString();
    EXPECT_GE(table()->columnWidth(2), table()->horizontalHeader()->fontMetrics().horizontalAdvance(heading));
    EXPECT_EQ(table()->columnWidth(0) + table()->columnWidth(1) + table()->columnWidth(2),
              table()->maximumViewportSize().width());
}

// Remove needs just a selected row. The common-settings button is hidden, not disabled, unless the
// selected plug-in offers such settings.
TEST_F(PluginTab, ButtonsFollowTheSelection) {
    addPlugin(QStringLiteral("Plain"));
    addPlugin(QStringLiteral("Common"))->offersCommon = true;
    show();
    selectRow(0);
    EXPECT_TRUE(removeButton()->isEnabled());
    EXPECT_TRUE(commonButton()->isHidden()) << "no common settings offered";
    selectRow(1);
    EXPECT_TRUE(removeButton()->isEnabled());
    EXPECT_FALSE(commonButton()->isHidden());
    // Both buttons must also go back when the selection disappears, not only when it moves to
    // another row.
    table()->clearSelection();
    EXPECT_FALSE(removeButton()->isEnabled());
    EXPECT_TRUE(commonButton()->isHidden());
    // Each showing of a hidden window starts without a selection.
    selectRow(1);
    c()->closePrefsPanel();
    show();
    EXPECT_TRUE(table()->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(removeButton()->isEnabled());
}

// An answer of 0 is Cancel. The question must come before anything is touched, so both the folder
// and the loaded plug-in have to survive.
TEST_F(PluginTab, RemovalAsksFirstAndCancelRemovesNothing) {
    addPlugin(QStringLiteral("Keep"));
    show();
    selectRow(0);
    alerts.answer = 0;
    c()->removePlugin();
    ASSERT_EQ(alerts.all().size(), 1);
    EXPECT_EQ(alerts.all()[0], QStringLiteral("Confirm|Cnfm_DeleteYesOrNo"));
    EXPECT_TRUE(QFileInfo(plugIns() + QStringLiteral("/Keep.plugin")).isDir());
    EXPECT_EQ(cntlr->countOfPluginArray(), 1);
}

// The alert answer is left at its default, which confirms. The second of two plug-ins is removed,
// so deleting the wrong row would be noticed.
TEST_F(PluginTab, ConfirmedRemovalDeletesTheFolderUnloadsAndTurnsJobsIntoSaveJobs) {
    addPlugin(QStringLiteral("First"));
    addPlugin(QStringLiteral("Gone"));
    // This job sends its files to the plug-in about to disappear. It must end up as a save job,
    // since its plug-in ID would otherwise name something that no longer exists.
    job(3)->setJList_FunctionType(PelFuncSettingMdl::FuncPlugin);
    job(3)->setJList_PluginID(QStringLiteral("Gone.plugin"));
    show();
    selectRow(1);
    c()->removePlugin();
    EXPECT_FALSE(QFileInfo::exists(plugIns() + QStringLiteral("/Gone.plugin")));
    EXPECT_TRUE(QFileInfo(plugIns() + QStringLiteral("/First.plugin")).isDir());
    EXPECT_EQ(cntlr->countOfPluginArray(), 1);
    EXPECT_EQ(table()->model()->rowCount(), 1);
    EXPECT_EQ(cntlr->pluginIDAtIndex(0), QStringLiteral("First.plugin"));
    EXPECT_EQ(job(3)->jList_FunctionType(), int(PelFuncSettingMdl::FuncSave));
    // Deleting the folder is not enough; the running plug-in must be disconnected as well.
    EXPECT_TRUE(log.contains(QStringLiteral("Gone disconnect")));
}

// The plug-in may be unloaded only after its folder was really deleted. Both rows make the
// deletion fail for a different reason, and the list must stay as it was.
TEST_F(PluginTab, FailedRemovalKeepsThePluginLoaded) {
    const struct { const char* name; bool onDisk; bool authorised; } rows[] = {
        {"folder missing", false, true},
        {"authorisation refused", true, false},
    };
    for (const auto& r : rows) {
        // The plug-in of the previous row is still loaded, because its removal failed; without
        // this the second round would count two.
        cntlr->releasePluginArray();
        addPlugin(QStringLiteral("Stay"), r.onDisk);
        if (!r.authorised)
            PelUtilsMethod::releaseAuthorization();
        show();
        selectRow(0);
        c()->removePlugin();
        EXPECT_EQ(cntlr->countOfPluginArray(), 1) << r.name;
        EXPECT_EQ(table()->model()->rowCount(), 1) << r.name;
        EXPECT_EQ(QFileInfo(plugIns() + QStringLiteral("/Stay.plugin")).isDir(), r.onDisk) << r.name;
        // Puts the authorisation back for whatever runs next, also after the row that had kept it.
        PelUtilsMethod::createSetupAuthorization();
        // Hiding the window makes the next showing start without a selection.
        c()->closePrefsPanel();
    }
}

TEST_F(PluginTab, CommonSettingsRunWithThePreferencesWindowAndReportFailures) {
    auto p = addPlugin(QStringLiteral("Common"));
    p->offersCommon = true;
    show();
    selectRow(0);
    c()->showCommonSettingOfPlugin();
    EXPECT_EQ(p->commonRuns, 1);
    EXPECT_EQ(p->parentSeen, c()->prefsPanel());
    EXPECT_TRUE(p->shownFlagDuringRun);
    // The flag covers just the time of the call; left up, it would claim that a plug-in window is
    // still open.
    EXPECT_FALSE(cntlr->isShowedPluginWin());
    EXPECT_TRUE(alerts.all().isEmpty());

    // Any result other than 0 would do as a failure in this double. The count of one alert also
    // shows that the successful run before it reported nothing.
    p->commonResult = -42;
    c()->showCommonSettingOfPlugin();
    ASSERT_EQ(alerts.all().size(), 1);
    EXPECT_TRUE(alerts.all()[0].startsWith(QStringLiteral("Error|"))) << alerts.all()[0].toStdString();
    EXPECT_TRUE(alerts.all()[0].contains(QStringLiteral("Err_NotPossibleContinue"))) << alerts.all()[0].toStdString();

    // Not while the window is hidden, and not for a plug-in that offers none.
    c()->closePrefsPanel();
    c()->showCommonSettingOfPlugin();
    // The count stays at the two runs made so far, so the call on the hidden window did not reach
    // the plug-in.
    EXPECT_EQ(p->commonRuns, 2);
    // Switched off before the window is shown again, so the selection below finds a plug-in
    // without common settings. Calling the action directly must still do nothing, even though the
    // button would be hidden.
    p->offersCommon = false;
    show();
    selectRow(0);
    c()->showCommonSettingOfPlugin();
    EXPECT_EQ(p->commonRuns, 2);
}

TEST(PluginNameCell, TitleColourIsWhiteOnlyWhenHighlightedOrOnWithoutGrayLighting) {
    // The colour is white if the cell is highlighted, or if it is on and gray lighting is off. On
    // with gray lighting stays black, as the third row shows; highlighting wins over both other
    // flags.
    const struct { bool highlighted, on, gray; QColor expected; } rows[] = {
        {false, false, true, Qt::black}, {true, false, true, Qt::white}, {false, true, true, Qt::black},
        {false, true, false, Qt::white}, {true, true, false, Qt::white},
    };
    for (const auto& r : rows) {
        KdPluginNameColmCell cell;
        cell.setHighlighted(r.highlighted);
        cell.setState(r.on);
        cell.setLightsByGray(r.gray);
        EXPECT_EQ(cell.titleColor(), r.expected) << r.highlighted << r.on << r.gray;
    }
}

// Across, the icon starts at the frame's left edge plus half the difference between 40 and its
// width: 10 + 12 = 22 for 16 points, and the same for 15, as 12.5 is cut to 12. Down, its lower
// edge meets the row's at 120, so 16 points start at 104.
TEST(PluginNameCell, IconSitsInTheFirst40PointsOnTheRowsLowerEdge) {
    const QRect frame(10, 100, 252, 20), row(0, 100, 600, 20);
    EXPECT_EQ(KdPluginNameColmCell::iconRect(frame, row, {16, 16}), QRect(22, 104, 16, 16));
    EXPECT_EQ(KdPluginNameColmCell::iconRect(frame, row, {15, 15}), QRect(22, 105, 15, 15));
    // An icon wider than 40 points moves right by half the excess, 10 + 5 = 15, and does not stick
    // out to the left of the frame.
    EXPECT_EQ(KdPluginNameColmCell::iconRect(frame, row, {50, 10}), QRect(15, 110, 50, 10));
}

// The name is the third element of the cell's list. A cell without a value, or with a list that
// ends before the name, answers with an invalid value instead of reading past the end.
TEST(PluginNameCell, AccessibilityValueIsTheName) {
    KdPluginNameColmCell cell;
    EXPECT_EQ(KdPluginNameColmCell::accessibilityRole(), QAccessible::StaticText);
    EXPECT_FALSE(cell.accessibilityValue().isValid());
    cell.setObjectValue(QVariantList{0, QImage()});
    EXPECT_FALSE(cell.accessibilityValue().isValid());
    cell.setObjectValue(QVariantList{0, QImage(), QStringLiteral("Name")});
    EXPECT_EQ(cell.accessibilityValue().toString(), QStringLiteral("Name"));
}

// Highlighting alone would ask for white. The cell is drawn without a view, which counts as being
// outside the key window, and there black is used instead.
TEST(PluginNameCell, NameIsDrawnBlackOutsideTheKeyWindowEvenWhenHighlighted) {
    QImage canvas(300, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::gray);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::green);
    KdPluginNameColmCell cell;
    cell.setHighlighted(true);
    cell.setObjectValue(QVariantList{0, icon, QStringLiteral("WWWWWWWW")});
    {
        // The inner block ends the painter before the pixels are read from the canvas.
        QPainter painter(&canvas);
        cell.drawWithFrame(painter, QRect(0, 0, 300, 20), QRect(0, 0, 300, 20), nullptr);
    }
    // The icon starts at (40 - 16) / 2 = 12 across and 20 - 16 = 4 down; adding 8 to each reaches
    // its middle.
    EXPECT_EQ(QColor(canvas.pixel(12 + 8, 4 + 8)), QColor(Qt::green)) << "icon centred in the first 40 points";
    EXPECT_EQ(QColor(canvas.pixel(5, 10)), QColor(Qt::gray)) << "nothing left of the icon";
    // The gray background has a lightness of about 162 and falls between the two limits, so it is
    // counted neither as dark nor as light. Starting at 40 leaves the icon out.
    int dark = 0, light = 0;
    for (int x = 40; x < 300; ++x)
        for (int y = 0; y < 20; ++y) {
            const QColor px(canvas.pixel(x, y));
            dark += px.lightness() < 60;
            light += px.lightness() > 200;
        }
    EXPECT_GT(dark, 0) << "the name is drawn in black";
    EXPECT_EQ(light, 0) << "not in the highlighted white";
}

}  // namespace
