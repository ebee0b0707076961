// PelPrefsCntlr: the preferences window and the application-wide preferences that are not
// part of a job (the agent's two flags, the mail attachment limit and its notice, the colour
// theme), the settings backup file, and the plug-in list (PelPrefsCntlr+PluginTable.cpp).
//
// The window is a normal, non-modal window built in code: a tool bar of four items switches
// between four tabs (General, Email, Themes, Plug-in), and the window changes its height so
// that each tab fits, keeping its top edge. Controls are found by their int property `tag`
// inside their tab's view. Changes live in the model until quit (terminatePrefsCntlr).
// Main thread only.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

#include "PrefsWindowTags.h"

class KdWindow;
class PelOutputPlugin;
class PelPrefsSettingMdl;
class QAction;
class QStackedWidget;
class QTableView;
class QToolBar;
class QWidget;

class PelPrefsCntlr {
public:
    // One row of the tool-bar table: the item's identifier, its label (= palette label =
    // tool-tip) key, its image, and the tab it selects.
    struct ToolbarItem {
        const char* identifier;
        const char* labelKey;
        const char* imageName;
        const char* tabIdentifier;
        int tabIndex;
        PrefsWindowTag focusTag;
    };
    static const ToolbarItem sToolbarItemTable[];
    static const int sToolbarItemTableCnt;

    // The backup file's keys.
    static constexpr const char* kBackUpAppStngMdlKey = "BackUpAppStngMdlKey";
    static constexpr const char* kBackUpPrefsStngMdlKey = "BackUpPrefsStngMdlKey";
    static constexpr const char* kBackUpJobJLMdlKey = "BackUpJobJLMdlKey";
    static constexpr const char* kPluginsKey = "Plugins";
    // Where the folder of the last backup is remembered.
    static constexpr const char* kPrefsSettingFilePathKey = "PrefsSettingFilePathKey";

    // The one controller, created (window, model, measured tabs) on first use.
    static PelPrefsCntlr* sharedPrefsCntlr();
    // The controller when it exists; never creates it.
    static PelPrefsCntlr* existingPrefsCntlr();
    // At quit: stores the backup folder and the preferences, then releases the controller.
    static void terminatePrefsCntlr();

    std::shared_ptr<PelPrefsSettingMdl> prefsSettingObj() const { return mPrefsSettingObj; }
    void setPrefsSettingObj(std::shared_ptr<PelPrefsSettingMdl> model) { mPrefsSettingObj = std::move(model); }
    QString prefsSettingFilePath() const { return mPrefsSettingFilePath; }
    void setPrefsSettingFilePath(const QString& folder) { mPrefsSettingFilePath = folder; }

    KdWindow* prefsPanel() const { return mPrefsPanel; }
    void closePrefsPanel();
    // Shows the window (not modal): fills the controls, and when it was hidden refreshes
    // the plug-in list and centres it on the main window.
    void runModalPrefs();
    void checkAndUpdateTheme();

    // The preferences as an archived dictionary for a backup; empty without a model.
    QByteArray prefsStngMdlDictData() const;
    // Replaces the model by the stored preferences overlaid with the archived dictionary;
    // data that is not an archived dictionary changes nothing (answers false).
    bool loadPrefsStngMdlFromData(const QByteArray& data);

    QWidget* tabBasicView() const { return tabView(0); }
    QWidget* tabMailView() const { return tabView(1); }
    QWidget* tabThemeView() const { return tabView(2); }
    QWidget* tabPluginView() const { return tabView(3); }
    QWidget* tabView(int index) const;
    // A control of a tab by tag (null when none).
    QWidget* item(int tabIndex, int tag) const;
    QWidget* item(int tabIndex, PrefsWindowTag tag) const { return item(tabIndex, kd::tagValue(tag)); }
    // The tab shown now (0 to 3).
    int selectedTabIndex() const;
    // The tool bar's selected item's identifier.
    QString selectedToolbarItemIdentifier() const;
    QAction* toolbarItem(const QString& identifier) const;
    // Chrome height (tool bar) and the height each tab needs.
    int chromeHeight() const { return mTitleRect.height(); }
    int tabHeight(int index) const;

    // Tool-bar action; an identifier that is not in the table sizes the window for the
    // General tab and leaves the tab as it is.
    void changeToolbarItem(const QString& identifier);
    // The action of every control of the first three tabs, by the sender's tag (0: none).
    void changePrefsSettings(int senderTag);
    void changePrefsSettings(PrefsWindowTag sender) { changePrefsSettings(kd::tagValue(sender)); }
    // The limit field (PrefsWindowTag::MailLimitText) was edited.
    void controlTextDidChange(QWidget* field);
    void runModalSavePanel();
    void runModalLoadPanel();
    // After a restore or a plug-in removal: the main window's job table, its top area and
    // the theme follow the (new) models.
    void updateAfterRestore();
    void initPrefsPanel();

    // ---- Plug-in tab (PelPrefsCntlr+PluginTable.cpp) ------------------------------------
    void initPrefPluginTableView();
    void setupPrefPluginTableView();
    QTableView* prefPluginTableView() const;
    int numberOfRowsInTableView() const;
    // The column's object value of a row: "PluginName_ID" [row, icon (QImage), name],
    // "PluginVersion_ID" and "PluginDescription_ID" strings; invalid otherwise.
    QVariant objectValueForTableColumn(const QString& columnID, int row) const;
    void tableViewSelectionDidChange();
    void removePlugin();
    void showCommonSettingOfPlugin();
    static constexpr int kNameColumnWidth = 252;
    static constexpr int kVersionColumnWidth = 170;


private:
    PelPrefsCntlr();
    ~PelPrefsCntlr();
    void buildWindow();
    QWidget* buildGeneralTab();
    QWidget* buildMailTab();
    QWidget* buildThemeTab();
    QWidget* buildPluginTab();
    void initPrefsCntlr();
    void savePrefsCntlr();
    void setUpPrefsWindowSize();
    void resizeWindowToHeight(int height, bool animate);
    void savePanelDidEnd(const QString& path);
    void loadPanelDidEnd(const QString& path);
    void postResultAlert(bool success, const char* successKey, const char* failureKey);
    QString displayableBackupFolder() const;
    int selectedPluginRow() const;

    QPointer<KdWindow> mPrefsPanel;
    QPointer<QToolBar> mToolbar;
    QPointer<QStackedWidget> mPrefsTabView;
    QRect mTitleRect;
    QRect mBasicViewRect;
    QRect mMailViewRect;
    QRect mThemeViewRect;
    QRect mPluginViewRect;
    QString mPrefsSettingFilePath;
    std::shared_ptr<PelPrefsSettingMdl> mPrefsSettingObj;
    class PluginTableModel* mPluginModel = nullptr;

    static PelPrefsCntlr* sSharedPrefsCntlr;
};
