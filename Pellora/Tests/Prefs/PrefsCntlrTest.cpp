// The preferences window: tool bar and tab heights, the controls and the model, the theme,
// the backup file and its restore, and what quitting stores.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "Foundation/NotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "KdScroller.h"
#include "KdUI.h"
#include "KdWindow.h"
#include "PrefsFixture.h"

namespace {

// The helpers look up the controller and its model on every call and cache nothing, so they stay
// right after a restore has swapped the model or a test has ended the controller. Controls are
// found by tab index and tag, for example 212 on tab 1 for the mail limit field.
class PrefsWindow : public PrefsTest {
protected:
    PelPrefsCntlr* c() { return PelPrefsCntlr::sharedPrefsCntlr(); }
    // Do not hold this reference across a restore: a successful one puts a new model in place of
    // this one.
    PelPrefsSettingMdl& model() { return *c()->prefsSettingObj(); }
    // The tag has to name a check box. The cast gives null for a widget of another type, and the
    // tests use the result without checking it.
    QCheckBox* check(int tab, int tag) { return qobject_cast<QCheckBox*>(c()->item(tab, tag)); }
    QLineEdit* limitField() { return qobject_cast<QLineEdit*>(c()->item(1, 212)); }
    KdStepper* limitStepper() { return dynamic_cast<KdStepper*>(c()->item(1, 213)); }
    QComboBox* themePopUp() { return qobject_cast<QComboBox*>(c()->item(2, 222)); }
    QString backupPath(const QString& name = QStringLiteral("backup.plist")) { return dir.path() + QLatin1Char('/') + name; }
    // Makes a backup into `path` through the save dialog stand-in.
    void backUpTo(const QString& path) {
        // The lambda copies the path because it is called after this line and stays installed
        // until another chooser replaces it or TearDown() clears it. Tag 206 then runs the backup
        // just as its button does, without opening a real dialog.
        PelPrefsSupport::setSavePathChooser([path](QWidget*, const QString&) { return path; });
        c()->changePrefsSettings(206);
    }
    // Tag 207 asks for confirmation before it wants a path. The fixture answers alerts with 1,
    // which lets the restore go on; with answer 0 the chooser set here is never called.
    void restoreFrom(const QString& path) {
        PelPrefsSupport::setOpenPathChooser([path](QWidget*, const QString&) { return path; });
        c()->changePrefsSettings(207);
    }

    // Each test gets an empty folder of its own. TearDown() runs before the fixture's members are
    // destroyed, so the folder still exists while the controller is being ended there.
    QTemporaryDir dir;
};

TEST_F(PrefsWindow, ToolbarListsTheFourTabsInTableOrder) {
    const char* ids[] = {"ToolItem_General_ID", "ToolItem_Email_ID", "ToolItem_Themes_ID", "ToolItem_Plugin_ID"};
    // This stops the test if the table has another size, since the loop below indexes entries 0 to
    // 3.
    ASSERT_EQ(PelPrefsCntlr::sToolbarItemTableCnt, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(PelPrefsCntlr::sToolbarItemTable[i].identifier, ids[i]);
        QAction* a = c()->toolbarItem(QString::fromLatin1(ids[i]));
        ASSERT_NE(a, nullptr) << ids[i];
        // QAction::toolTip() falls back to the action's text when none was set, so both an empty
        // string and the text itself mean that there is no separate tool tip.
        EXPECT_TRUE(a->toolTip().isEmpty() || a->toolTip() == a->text()) << "no tool tip of its own";
    }
    EXPECT_EQ(c()->selectedTabIndex(), 0);
    EXPECT_EQ(c()->selectedToolbarItemIdentifier(), QStringLiteral("ToolItem_General_ID"));
}

TEST_F(PrefsWindow, EachTabNeedsTheExtentOfItsTaggedControlsPlusMargin) {
    // Each row gives a tab and the range of tags on it. A tag without a control is skipped, so a
    // gap in a range does no harm, but a control tagged outside its range would be left out of the
    // extent.
    const struct { int tab, first, last; } rows[] = {{0, 200, 207}, {1, 210, 215}, {2, 220, 222}, {3, 230, 232}};
    for (const auto& r : rows) {
        QRect extent;
        for (int tag = r.first; tag <= r.last; ++tag)
            if (QWidget* w = c()->item(r.tab, tag))
                extent = extent.isNull() ? w->geometry() : extent.united(w->geometry());
        ASSERT_FALSE(extent.isNull()) << r.tab;
        // The 60 is the margin for top and bottom together: controls spanning 140 pixels need a
        // tab 200 high.
        EXPECT_EQ(c()->tabHeight(r.tab), extent.height() + 60) << r.tab;
    }
    EXPECT_GT(c()->chromeHeight(), 0);
    EXPECT_EQ(c()->prefsPanel()->height(), c()->chromeHeight() + c()->tabHeight(0));
}

TEST_F(PrefsWindow, SwitchingTabsResizesTheWindowAndKeepsItsTopEdge) {
    // The rows run from the last tab to the first because the window starts on tab 0. That way
    // each row is a real switch, and the last one checks the way back to General.
    const struct { const char* id; int tab; } rows[] = {
        {"ToolItem_Plugin_ID", 3}, {"ToolItem_Themes_ID", 2}, {"ToolItem_Email_ID", 1}, {"ToolItem_General_ID", 0}};
    c()->prefsPanel()->move(100, 120);
    for (const auto& r : rows) {
        // Taken anew in each round, as every switch may change the height. Top and width are
        // compared with the state just before the switch, so a drift in a single step is reported
        // for the tab that caused it.
        const QRect before = c()->prefsPanel()->geometry();
        c()->changeToolbarItem(QString::fromLatin1(r.id));
        const QRect after = c()->prefsPanel()->geometry();
        EXPECT_EQ(c()->selectedTabIndex(), r.tab) << r.id;
        EXPECT_EQ(c()->selectedToolbarItemIdentifier(), QString::fromLatin1(r.id));
        EXPECT_EQ(after.height(), c()->chromeHeight() + c()->tabHeight(r.tab)) << r.id;
        EXPECT_EQ(after.top(), before.top()) << r.id;
        EXPECT_EQ(after.width(), before.width()) << r.id;
        // This test never calls runModalPrefs(), so it asks whether the page would show along with
        // the window, not whether it is on screen now.
        EXPECT_TRUE(c()->tabView(r.tab)->isVisibleTo(c()->prefsPanel())) << r.id;
    }
}

TEST_F(PrefsWindow, ToolbarItemsSwitchTabsWhenTriggered) {
    c()->runModalPrefs();
    // Triggering the action, instead of calling changeToolbarItem(), also checks that the tool bar
    // item is connected to the switch.
    c()->toolbarItem(QStringLiteral("ToolItem_Themes_ID"))->trigger();
    EXPECT_EQ(c()->selectedTabIndex(), 2);
    EXPECT_EQ(c()->prefsPanel()->height(), c()->chromeHeight() + c()->tabHeight(2));
    // The window keeps the tab last shown.
    c()->closePrefsPanel();
    c()->runModalPrefs();
    EXPECT_EQ(c()->selectedTabIndex(), 2);
}

TEST_F(PrefsWindow, EscAndCtrlWCloseTheShownWindowFromAnyTab) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    };
    // The two General cases have to come first. They select no tab themselves, and the window
    // keeps the tab last shown, so after a mail case they would run on tab 1.
    for (const Case& k : {Case{"Esc", Qt::Key_Escape, Qt::NoModifier, 0}, Case{"Ctrl+W", Qt::Key_W, Qt::ControlModifier, 0},
                          Case{"Esc on the mail tab", Qt::Key_Escape, Qt::NoModifier, 1},
                          Case{"Ctrl+W on the mail tab", Qt::Key_W, Qt::ControlModifier, 1}}) {
        // The case before has closed the window, so each round opens it again.
        c()->runModalPrefs();
        QWidget* window = c()->prefsPanel();
        ASSERT_TRUE(window->isVisible()) << k.name;
        if (k.tab == 1) {
            c()->toolbarItem(QStringLiteral("ToolItem_Email_ID"))->trigger();
            limitField()->setFocus();
        }
        // Keyboard focus and shortcuts depend on the active window, so the key is sent only once
        // the window system has made this one active.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << k.name;
        // On the mail tab the key goes to the focused text field, which sees it first. The window
        // must close even though an edit field could have used the key itself.
        QWidget* target = k.tab == 1 ? static_cast<QWidget*>(limitField()) : window;
        QTest::keyClick(target, k.key, k.modifiers);
        EXPECT_FALSE(window->isVisible()) << k.name;
    }
    // Other keys leave it open.
    c()->runModalPrefs();
    // The same letter without Ctrl, which shows that it is the modifier that makes the W case
    // close the window.
    QTest::keyClick(c()->prefsPanel(), Qt::Key_W);
    EXPECT_TRUE(c()->prefsPanel()->isVisible());
}

TEST_F(PrefsWindow, ShowingAVisibleWindowRefillsItWithoutMovingIt) {
    c()->runModalPrefs();
    c()->prefsPanel()->move(310, 220);
    const QPoint placed = c()->prefsPanel()->pos();
    // Set directly in the model while the window is open. The second runModalPrefs() has to read
    // the model again for the field to show 9, and must not place the window anew while doing so.
    model().setMailAttachLimit(9);
    c()->runModalPrefs();
    EXPECT_EQ(c()->prefsPanel()->pos(), placed);
    EXPECT_EQ(limitField()->text(), QStringLiteral("9"));
}

TEST_F(PrefsWindow, UnknownToolbarItemSizesForGeneralAndKeepsTheTab) {
    c()->changeToolbarItem(QStringLiteral("ToolItem_Plugin_ID"));
    c()->changeToolbarItem(QStringLiteral("Nothing_ID"));
    EXPECT_EQ(c()->selectedTabIndex(), 3);
    // The selection stays at 3 while the height is that of tab 0: an identifier that is not found
    // falls back to the first tab for the size alone.
    EXPECT_EQ(c()->prefsPanel()->height(), c()->chromeHeight() + c()->tabHeight(0));
}

TEST_F(PrefsWindow, ShowingFillsTheControlsFromTheModel) {
    model().setIsPELResiding(false);
    model().setIsShowPlugInScan(true);
    model().setMailAttachLimit(17);
    model().setIsShowMsgLimitOver(false);
    model().setThemeType(PelPrefsSettingMdl::ThemeBlueLight);
    c()->runModalPrefs();
    EXPECT_TRUE(c()->prefsPanel()->isVisible());
    // The fixture's localizedString returns the key it is given, so the expected text is a key and
    // not a translation.
    EXPECT_EQ(c()->prefsPanel()->windowTitle(), QStringLiteral("Title_PrefWin"));
    EXPECT_FALSE(check(0, 201)->isChecked());
    EXPECT_TRUE(check(0, 204)->isChecked());
    EXPECT_EQ(limitField()->text(), QStringLiteral("17"));
    EXPECT_EQ(limitStepper()->value(), 17);
    EXPECT_FALSE(check(1, 215)->isChecked());
    // The pop-up position and the stored type are different numbers: position 4 goes with type 10
    // in the rows of the theme test below.
    EXPECT_EQ(themePopUp()->currentIndex(), 4);
    c()->closePrefsPanel();
    EXPECT_FALSE(c()->prefsPanel()->isVisible());
}

TEST_F(PrefsWindow, CheckBoxesGoToTheModel) {
    const struct { int tab, tag; std::function<bool(const PelPrefsSettingMdl&)> get; } rows[] = {
        {0, 201, [](const PelPrefsSettingMdl& m) { return m.isPELResiding(); }},
        {0, 204, [](const PelPrefsSettingMdl& m) { return m.isShowPlugInScan(); }},
        {1, 215, [](const PelPrefsSettingMdl& m) { return m.isShowMsgLimitOver(); }},
    };
    c()->runModalPrefs();
    for (const auto& r : rows) {
        // On, off and on again gives a change in both directions whatever state the box starts in.
        for (bool on : {true, false, true}) {
            check(r.tab, r.tag)->setChecked(on);
            // setChecked() does not emit clicked(), so the handler is called by hand with the tag
            // of the control.
            c()->changePrefsSettings(r.tag);
            EXPECT_EQ(r.get(model()), on) << r.tag;
        }
    }
}

TEST_F(PrefsWindow, MailLimitIsClampedWhileTypedAndFieldAndStepperAgree) {
    // Typed text is held to at least 1: an empty field, "0" and "00" all turn into 1. The other
    // rows are already in range and must come through unchanged.
    const struct { const char* typed; int shown; } rows[] = {
        {"", 1}, {"0", 1}, {"7", 7}, {"42", 42}, {"99", 99}, {"00", 1}};
    c()->runModalPrefs();
    for (const auto& r : rows) {
        limitField()->setText(QString::fromLatin1(r.typed));
        // The notification of an edit is sent by hand. It has to correct the field and carry the
        // value on to the stepper and the model, which is why all three are compared for each row.
        c()->controlTextDidChange(limitField());
        EXPECT_EQ(limitField()->text(), QString::number(r.shown)) << r.typed;
        EXPECT_EQ(limitStepper()->value(), r.shown) << r.typed;
        EXPECT_EQ(model().mailAttachLimit(), r.shown) << r.typed;
    }
    // The last row left field, stepper and model at 1. A step up from 99 stays at 99 instead of
    // wrapping round to 1, and field and model must then read 99 as well.
    limitStepper()->setValue(99);
    limitStepper()->stepInUpDirection(true);
    EXPECT_EQ(limitField()->text(), QStringLiteral("99"));
    EXPECT_EQ(model().mailAttachLimit(), 99);
    limitStepper()->setValue(1);
    limitStepper()->stepInUpDirection(true);
    EXPECT_EQ(limitField()->text(), QStringLiteral("2"));
    EXPECT_EQ(model().mailAttachLimit(), 2);
    // The filter takes two characters at most, so 99 is the largest number that can be typed.
    EXPECT_EQ(dynamic_cast<KD_FTextField*>(limitField())->inputFilter().validLength(), 2);
}

TEST_F(PrefsWindow, ChoosingAThemeStoresItsTypeAndAppliesItAtOnce) {
    // Each row gives the pop-up position, the theme type to be stored and the background to be
    // drawn. Types do not follow from positions by a fixed offset (1 gives 6, 3 gives 9). The rows
    // alternate between background 1 and 0, so each choice has to change the background and none
    // can pass on what the row before left.
    const struct { int position; uint32_t type; int background; } rows[] = {
        {3, 9, 1}, {0, 5, 0}, {4, 10, 1}, {1, 6, 0}};
    int posted = 0;
    // The block counts into a local variable by reference, so the observer has to be removed
    // before the test returns. Otherwise a later theme change, such as the one in TearDown(),
    // could reach a variable that no longer exists.
    auto token = kd::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("NSSystemColorsDidChangeNotification"), [&](kd::Notification&) { ++posted; });
    c()->runModalPrefs();
    for (const auto& r : rows) {
        // Counting from here leaves out whatever was posted while the window was opened or by
        // earlier rows.
        const int before = posted;
        themePopUp()->setCurrentIndex(r.position);
        c()->changePrefsSettings(222);
        EXPECT_EQ(model().themeType(), r.type) << r.position;
        EXPECT_EQ(KdUI::backgroundTheme(), r.background) << r.position;
        EXPECT_EQ(posted - before, 2) << "background and item themes each announce the change";
    }
    kd::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PrefsWindow, BackupHoldsVersionAppPrefsAndJobsButNoPluginsWithoutPlugins) {
    model().setMailAttachLimit(33);
    // The name is given without an extension on purpose: the file is expected under
    // "settings.plist".
    backUpTo(backupPath(QStringLiteral("settings")));
    const QString written = backupPath(QStringLiteral("settings.plist"));
    const auto dict = kd::PropertyList::readDictionary(written);
    ASSERT_TRUE(dict.has_value());
    EXPECT_EQ(dict->value(QStringLiteral("FileVerKey")).toUInt(), PelSettingsStore::currentFileVersion());
    for (const char* key : {"BackUpAppStngMdlKey", "BackUpPrefsStngMdlKey", "BackUpJobJLMdlKey"})
        EXPECT_TRUE(dict->contains(QString::fromLatin1(key))) << key;
    // Without plugins the entry is left out, not written empty, so a restore has to accept a file
    // that lacks it.
    EXPECT_FALSE(dict->contains(QStringLiteral("Plugins")));
    // The dictionary is nested: this entry is a byte array that is itself an archived dictionary
    // and has to be unpacked a second time.
    const auto prefs = kd::PropertyList::unarchive(dict->value(QStringLiteral("BackUpPrefsStngMdlKey")).toByteArray());
    ASSERT_TRUE(prefs.has_value());
    EXPECT_EQ(prefs->value(QStringLiteral("PrefsMailAttachLimitKey")).toInt(), 33);
    EXPECT_EQ(c()->prefsSettingFilePath(), dir.path());
    // This has to come before alertsAfterEventLoop(), which runs the event loop and so lets the
    // waiting alert through.
    EXPECT_TRUE(alerts.all().isEmpty()) << "the result alert waits for the next pass of the event loop";
    EXPECT_EQ(alertsAfterEventLoop(), QStringList{QStringLiteral("Confirm|Cnfm_BackUpSuccess")});
}

TEST_F(PrefsWindow, BackupThatCannotBeWrittenReportsAccessErrorAndKeepsTheFolder) {
    // A file stands where the folder would be, so nothing can be written inside it.
    const QString folder = dir.path() + QStringLiteral("/file");
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    backUpTo(folder + QStringLiteral("/b.plist"));
    EXPECT_EQ(alertsAfterEventLoop(), QStringList{QStringLiteral("Error|Err_RightOfAccessFile")});
    // The remembered folder is the parent of the chosen path, and it is taken over even though the
    // write failed.
    EXPECT_EQ(c()->prefsSettingFilePath(), folder);
}

TEST_F(PrefsWindow, CancelledSaveDialogWritesNothing) {
    // An empty path is how a chooser reports that the dialog was cancelled.
    PelPrefsSupport::setSavePathChooser([](QWidget*, const QString&) { return QString(); });
    c()->changePrefsSettings(206);
    EXPECT_TRUE(alertsAfterEventLoop().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PrefsWindow, RestoreBringsBackPrefsJobsAndSelectionAndRefreshes) {
    model().setMailAttachLimit(12);
    model().setThemeType(PelPrefsSettingMdl::ThemeRedLight);
    job(3)->setJList_Title(QStringLiteral("Kept"));
    cntlr->appSettingObj()->setSelJobIndex(3);
    backUpTo(backupPath());
    // The backup's own success alert is still waiting. It is let through and cleared here so that
    // the count of two further down covers the restore alone.
    alertsAfterEventLoop();
    alerts.texts.clear();

    model().setMailAttachLimit(50);
    model().setThemeType(PelPrefsSettingMdl::ThemeBlueDark);
    job(3)->setJList_Title(QStringLiteral("Changed"));
    cntlr->appSettingObj()->setSelJobIndex(0);
    // Kept to tell a replaced model from one that was changed in place.
    const auto oldModel = c()->prefsSettingObj();
    restoreFrom(backupPath());

    EXPECT_NE(c()->prefsSettingObj(), oldModel) << "the restored preferences are a new model";
    EXPECT_EQ(model().mailAttachLimit(), 12);
    EXPECT_EQ(model().themeType(), uint32_t(PelPrefsSettingMdl::ThemeRedLight));
    EXPECT_EQ(KdUI::backgroundTheme(), 1) << "the restored theme is applied at once";
    EXPECT_EQ(job(3)->jList_Title().value_or(QString()), QStringLiteral("Kept"));
    EXPECT_EQ(cntlr->appSettingObj()->selJobIndex(), 3);
    EXPECT_EQ(ui->selectedRowOfJobTable(), 3);
    EXPECT_EQ(limitField()->text(), QStringLiteral("12")) << "the controls follow the new model";
    // The question is recorded during the restore, and the result comes with the next pass of the
    // event loop, so the order in the list is fixed.
    const QStringList shown = alertsAfterEventLoop();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("Confirm|Cnfm_RestoreYesOrNo"));
    EXPECT_EQ(shown[1], QStringLiteral("Confirm|Cnfm_RestoreSuccess"));
}

TEST_F(PrefsWindow, RestoreFailuresLeaveEarlierPartsLoadedAndReportNotGetSetting) {
    model().setMailAttachLimit(21);
    backUpTo(backupPath());
    alertsAfterEventLoop();
    const auto full = kd::PropertyList::readDictionary(backupPath());
    ASSERT_TRUE(full.has_value());

    // The expected limits show the order of the restore: version, application settings,
    // preferences, then jobs. A fault found before the preferences are loaded leaves the 40 set
    // beforehand. Missing jobs are noticed only afterwards, so the backup's 21 is already in place
    // and is not taken back.
    const struct {
        const char* name;
        std::function<void(QVariantMap&)> edit;
        int limitAfter;  // the preferences restored, or the limit set before restoring
    } rows[] = {
        {"other version", [](QVariantMap& d) { d[QStringLiteral("FileVerKey")] = PelSettingsStore::currentFileVersion() + 1; }, 40},
        {"no app settings", [](QVariantMap& d) { d.remove(QStringLiteral("BackUpAppStngMdlKey")); }, 40},
        {"no preferences", [](QVariantMap& d) { d.remove(QStringLiteral("BackUpPrefsStngMdlKey")); }, 40},
        {"no jobs", [](QVariantMap& d) { d.remove(QStringLiteral("BackUpJobJLMdlKey")); }, 21},
        {"preferences not a dictionary", [](QVariantMap& d) { d[QStringLiteral("BackUpPrefsStngMdlKey")] = QByteArray("junk"); }, 40},
    };
    for (const auto& r : rows) {
        // Every row edits a fresh copy of the intact backup, so each file has exactly one fault.
        QVariantMap d = *full;
        r.edit(d);
        const QString path = backupPath(QStringLiteral("edited.plist"));
        ASSERT_TRUE(kd::PropertyList::writeDictionary(path, d));
        // Needed in every round, because the row without jobs leaves 21 behind.
        model().setMailAttachLimit(40);
        alerts.texts.clear();
        restoreFrom(path);
        EXPECT_EQ(model().mailAttachLimit(), r.limitAfter) << r.name;
        const QStringList shown = alertsAfterEventLoop();
        ASSERT_EQ(shown.size(), 2) << r.name;
        EXPECT_EQ(shown[1], QStringLiteral("Error|Err_NotGetSetting")) << r.name;
    }
}

TEST_F(PrefsWindow, RestoreWithoutPluginsEntryIsASuccess) {
    backUpTo(backupPath());
    alertsAfterEventLoop();
    alerts.texts.clear();
    restoreFrom(backupPath());
    // value(1) gives an empty string when there are fewer than two alerts, so a missing result
    // fails the comparison and does not index past the end. Entry 0 is the question.
    EXPECT_EQ(alertsAfterEventLoop().value(1), QStringLiteral("Confirm|Cnfm_RestoreSuccess"));
}

TEST_F(PrefsWindow, RestoreCancelledOrUnreadableChangesNothingSilently) {
    bool asked = false;
    PelPrefsSupport::setOpenPathChooser([&](QWidget*, const QString&) { asked = true; return QString(); });
    alerts.answer = 0;  // Cancel
    c()->changePrefsSettings(207);
    EXPECT_FALSE(asked) << "Cancel ends before the open dialog";
    EXPECT_EQ(alertsAfterEventLoop(), QStringList{QStringLiteral("Confirm|Cnfm_RestoreYesOrNo")});

    alerts.answer = 1;
    alerts.texts.clear();
    QFile junk(backupPath(QStringLiteral("junk.plist")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a property list");
    // Closing writes the buffered bytes out before the restore reads the file.
    junk.close();
    model().setMailAttachLimit(8);
    restoreFrom(junk.fileName());
    EXPECT_EQ(model().mailAttachLimit(), 8);
    // Only the question appears. A file that is no property list ends the restore without an error
    // alert, unlike a readable one with missing or wrong entries, which reports Err_NotGetSetting.
    EXPECT_EQ(alertsAfterEventLoop(), QStringList{QStringLiteral("Confirm|Cnfm_RestoreYesOrNo")});
}

TEST_F(PrefsWindow, DialogsOpenInADisplayableFolder) {
    QString opened;
    // The chooser notes the folder it is offered and then cancels, so no backup is written in any
    // round.
    PelPrefsSupport::setSavePathChooser([&](QWidget*, const QString& folder) { opened = folder; return QString(); });
    const struct { QString folder; bool kept; } rows[] = {
        {dir.path(), true},
        {dir.path() + QStringLiteral("/gone"), false},
        {dir.path() + QStringLiteral("/.hidden"), false},
    };
    // The hidden folder is really created, so that its leading dot and not its absence is what
    // rules it out. "gone" is never made and covers the missing folder.
    QDir(dir.path()).mkdir(QStringLiteral(".hidden"));
    for (const auto& r : rows) {
        c()->setPrefsSettingFilePath(r.folder);
        c()->changePrefsSettings(206);
        // Only whether the folder was kept is checked; which folder takes its place is left open.
        EXPECT_EQ(opened == r.folder, r.kept) << r.folder.toStdString();
    }
}

TEST_F(PrefsWindow, LoadingPreferencesDataThatIsNoDictionaryChangesNothing) {
    const auto before = c()->prefsSettingObj();
    EXPECT_FALSE(c()->loadPrefsStngMdlFromData(QByteArray()));
    EXPECT_FALSE(c()->loadPrefsStngMdlFromData(QByteArray("x")));
    // Comparing the objects themselves shows that a failed load does not even swap in an equal
    // copy.
    EXPECT_EQ(c()->prefsSettingObj(), before);
    QVariantMap partial{{QStringLiteral("PrefsMailAttachLimitKey"), 77}};
    EXPECT_TRUE(c()->loadPrefsStngMdlFromData(kd::PropertyList::archive(partial)));
    EXPECT_EQ(model().mailAttachLimit(), 77);
    EXPECT_TRUE(model().isPELResiding()) << "keys not in the data keep the stored values";
}

TEST_F(PrefsWindow, QuittingStoresPreferencesAndTheBackupFolder) {
    model().setMailAttachLimit(64);
    model().setIsPELResiding(false);
    c()->setPrefsSettingFilePath(dir.path());
    // Ending the controller is what stores the values. The defaults are read next, before model()
    // is called, because that call makes a new controller, which TearDown() then ends.
    PelPrefsCntlr::terminatePrefsCntlr();
    // existingPrefsCntlr() does not create a controller, so it can show that there is none; c()
    // would make one.
    EXPECT_EQ(PelPrefsCntlr::existingPrefsCntlr(), nullptr);
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("PrefsMailAttachLimitKey")).toInt(), 64);
    EXPECT_FALSE(defaults->objectForKey(QStringLiteral("PrefsIsPELResidingKey")).toBool());
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("PrefsSettingFilePathKey")).toString(), dir.path());
    // A new controller reads them back.
    EXPECT_EQ(model().mailAttachLimit(), 64);
    EXPECT_EQ(c()->prefsSettingFilePath(), dir.path());
}

}  // namespace

TEST_F(PrefsWindow, ToolbarButtonsShowTheirPicturesOnTheWindowsLightToolbar) {
    for (int i = 0; i < PelPrefsCntlr::sToolbarItemTableCnt; ++i) {
        const char* id = PelPrefsCntlr::sToolbarItemTable[i].identifier;
        QAction* action = c()->toolbarItem(QString::fromLatin1(id));
        ASSERT_NE(action, nullptr) << id;
        QToolBar* toolbar = nullptr;
        // An action can be associated with objects other than tool bars, so the list is searched
        // for the first tool bar.
        for (QObject* object : action->associatedObjects())
            if ((toolbar = qobject_cast<QToolBar*>(object)) != nullptr) break;
        ASSERT_NE(toolbar, nullptr) << id;
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        ASSERT_NE(button, nullptr) << id;
        // The pixmap need not be exactly 32 by 32, for example on a high-density screen, so the
        // loops and the limit below use its real size.
        const QImage picture = button->icon().pixmap(32, 32).toImage();
        ASSERT_FALSE(picture.isNull()) << id;
        // A picture of its own colour, not light strokes made for the dark background: most of
        // its square is opaque and darker than the tool bar.
        int solid = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // A pixel counts when it is fully opaque and its grey value is below 200, so soft
                // edges and light strokes are left out.
                solid += c.alpha() == 255 && qGray(c.rgb()) < 200 ? 1 : 0;
            }
        // For a picture of 32 by 32 the limit is 1024 / 3 = 341, so at least 342 pixels have to
        // count.
        EXPECT_GT(solid, picture.width() * picture.height() / 3) << id;
    }
}
