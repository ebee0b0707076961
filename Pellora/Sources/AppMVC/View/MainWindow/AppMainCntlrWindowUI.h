// AppMainCntlrWindowUI: the main window of the application, with its state-dependent views,
// the process window, the not-connected view and the about window. It is the window side of
// the main controller (AppMainCntlrUI): the controller owns the state and the jobs; this
// class decides what the windows show for them.
//
// The views are built in code (PelMainWindowBuilder) and found by their int property "tag".
// Layout rules are kept in the platform's y-up frames (PelViewFrame) and the arithmetic lives
// in PelMainWindowMetrics. Everything runs on the main thread.
//
// Life: create the window UI, hand it to the controller's constructor, then call
// setController() and awakeFromNib() before the controller's applicationWillFinishLaunching().
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "AppMainCntlrUI.h"
#include "Foundation/NotificationCenter.h"
#include "KdBackgroundViews.h"
#include "KdTextField.h"
#include "MainWindowTags.h"
#include "ProcessWindowTags.h"

class AppMainCntlr;
class AppMainCntlrPreview;
class KdAnimationImageView;
class PelMainWindowPageList;
class BaseSettingView;
class KdTextField;
class QLabel;
class QMenu;
class QMouseEvent;
class QMainWindow;
class QScrollArea;
class QSplitter;
class KdTableView;
class QStandardItemModel;
class QTimer;
class QWidget;

class AppMainCntlrWindowUI : public AppMainCntlrUI {
public:
    // Limits of the window's text controls (the in-place job name shares the title's).
    static constexpr int kJobTitleLength = 40;
    static constexpr int kFileNameLength = 64;
    static constexpr int kJobFileNameLength = 250;
    // The confirm view's line with the number of pages to output (beside Back).
    static constexpr const char* kConfirmPageCountName = "confirmPageCount";

    // The look every window of the application is built with, set once at start before the
    // first window: the toolkit's style and the palette of the loaded theme, which then follows
    // every theme change. The program and the window walk both start with it.
    static void installApplicationLook();

    explicit AppMainCntlrWindowUI(std::shared_ptr<PelPrefsSettingMdl> prefs = nullptr);
    ~AppMainCntlrWindowUI() override;
    AppMainCntlrWindowUI(const AppMainCntlrWindowUI&) = delete;
    AppMainCntlrWindowUI& operator=(const AppMainCntlrWindowUI&) = delete;

    void setController(AppMainCntlr* cntlr);
    AppMainCntlr* controller() const { return mCntlr; }

    // ---- Construction ------------------------------------------------------------------
    // Arranges the panes, limits, texts, the about window and the first state's views.
    void awakeFromNib();
    QMainWindow* pelMainWindow() const { return mWindow; }
    QWidget* aboutWindow() const { return mAboutWindow; }
    QWidget* processWindow() const { return mProcessWindow; }
    QWidget* processContentView() const { return mProcContentView; }
    QWidget* unconnectionView() const { return mUnconnectionView; }
    QWidget* evernotePanel() const { return mEvernotePanel; }
    void initAboutWindow();
    // The theme changed: the brand and connection pictures are set again.
    void systemColorsDidChange();
    void showPelAbout();
    // Preferences: a new job's name being typed is dropped, then the preferences run.
    void showPelPrefs();
    using PrefsRunner = std::function<void()>;
    void setPrefsRunner(PrefsRunner runner) { mPrefsRunner = std::move(runner); }
    // Help: clears the automatic quit and opens the help book's anchor "001". The book is the
    // Info.plist's CFBundleHelpBookName, a folder of pages <anchor>.html in the bundle's
    // resources. False when there is no such page.
    static constexpr const char* kHelpAnchor = "001";
    bool showPelHelp();
    using HelpOpener = std::function<bool(const QString& book, const QString& anchor)>;
    void setHelpOpener(HelpOpener opener) { mHelpOpener = std::move(opener); }
    // The plug-in rows of the output-function pop-ups (MainWindowTag::Function and
    // OutputFunction) and the plug-ins' menus of the format pop-up (FileFormat), from the controller's plug-in list; run after the controller
    // has checked its plug-ins at launch.
    void addPluginMenus();
    // A control of the main window, the process window or a section by tag; null when none.
    QWidget* itemWithTag(int tag) const;
    template <kd::ViewTagEnum Tag>
    QWidget* itemWithTag(Tag tag) const { return itemWithTag(kd::tagValue(tag)); }

    // The views the layout rules name.
    QSplitter* splitView() const { return mSplitView; }
    QWidget* listView() const { return mListView; }
    QWidget* topView() const { return mTopView; }
    QScrollArea* topScrollView() const { return mTopScrollView; }
    QWidget* topCntlrView() const { return mTopCntlrView; }
    BaseSettingView* baseSettingView() const { return mBaseSettingView; }
    QWidget* scannerView() const { return mScannerView; }
    QWidget* outputView() const { return mOutputView; }
    QWidget* basePreview() const { return mBasePreview; }
    QScrollArea* previewScrollView() const { return mPreviewScrollView; }
    QWidget* previewTopbar() const { return mPreviewTopbar; }
    QWidget* previewToolbarView() const { return mPreviewToolbarView; }
    QWidget* cornerView() const { return mCornerView; }
    AppMainCntlrPreview* preview() const { return mPreview.get(); }
    QWidget* outputRow(const QString& name) const { return mOutputRows.value(name); }
    QWidget* panelRow(const QString& name) const { return mPanelRows.value(name); }
    QSizeF previewInitSize() const { return mPreviewInitSize; }

    // ---- Views by application state and the process window -----------------------------
    void updateUIByAppState(int state) override;
    void changeKeyView() override;
    // The views of the focus loop that changeKeyView builds for the current state.
    QList<QWidget*> keyViewListForState() const;
    QList<QWidget*> targetViewsTopScanSetting() const;
    QList<QWidget*> targetViewsTopOutputSetting() const;
    QList<QWidget*> targetViewsScanning() const;
    QList<QWidget*> targetViewsConfirmOutput() const;
    void setStateInfoStrForProcWin(const QString& state, const QString& info) override;
    void setProgressInfoForProcWin(const QString& info) override;
    // From another thread: performed on the main thread, waiting. Exactly two elements.
    void setStateInfoStrForProcWinForPfm(const QStringList& stateAndInfo);
    void startProcWindow();
    void endProcWindow() override;
    bool isShowProcWindow() const { return mIsShowProcWindow; }
    bool isProcAnimating() const { return mProcAnimating; }
    void animatesProcWinOnMain(const QVariant& start);
    // A themed alert starts (true) or ended (false); anything but a bool is ignored.
    void kdAlertRunModalNotification(const QVariant& running);
    void checkConnect() override;
    bool isUnconnectionViewShown() const;
    void setFocusInStartBtn() override;
    void setupCustomGripView();
    void reflectValueMainView() override;
    void changeEnabledCntlr() override;
    void setUpFoaFreeFileName();

    // ---- View transitions --------------------------------------------------------------
    void transitionViewToScanning() override;
    void transitionViewToConfirmOutput() override;
    void setUpViewsForConfirmOutput(int scanMode, int funcType);
    void transitionViewToMain() override;
    void updateMainTopView(bool animated) override;
    void afterProcessOfUpdateMainTopView();
    // Which view the right pane shows: "main", "scanning", "confirm" or "" (none).
    QString rightPaneView() const;
    // Runs the band's animation; replaceable so that tests need not wait for it. The
    // default blocks for the animation's duration.
    using BandAnimator = std::function<void(QWidget* band, const QRect& fromQt, const QRect& toQt)>;
    void setBandAnimator(BandAnimator animator) { mBandAnimator = std::move(animator); }

    // ---- Layout fitted to titles ------------------------------------------------------
    void adjustLayoutInMainTop();
    void adjustLayoutInOutputView();
    void adjustLayoutInEvernoteWin();
    void adjustTopViewContentSize();
    void resizeProcWindow() override;
    // The fit width of a control's title in its font (0 when it has none).
    static int fitWidthOfTitle(const QWidget* control, const QString& title);

    // ---- Geometry ----------------------------------------------------------------------
    QWidget* subviewOfSplit(bool left) const;
    void splitViewWillResizeSubviews();
    QSizeF previewSizeByMainWindow(bool atMinimumWindowSize) const override;
    // The layout pass after a view's frame changed.
    void viewFrameDidChange(QWidget* view);
    void layoutPreviewToolbar();
    // The sizes a view takes from its parent when the parent's frame changes.
    void followParentSize(QWidget* view);

    // ---- The rest of the controller's window interface -----------------------------------
    void setNeedsDisplayMainContent() override;
    void redisplayAnimationView() override;
    void orderFrontMainWindow() override;
    void disableProcCancelButton() override;
    void clearAutoCloseNotice() override;
    void endEditingShortLifeText(bool cancel) override;
    bool isShortLifeTextInEditing() const override;
    // The in-place editor of a new job's name while its editing runs, else null.
    KdTextField* shortLifeTextInEditing() const;
    void beginNewJobTitleEditing(int titledRows) override;
    void displayOfPreview(int index, const QImage& preview, const QImage& thumbnail) override;
    void renewTempArrayOfPre(unsigned pageCount) override;
    void resetPreviewArea() override;
    void selectDeviceBtnColumn(int column) override;
    QVariant controlValue(int tag) const override;
    void setControlValue(int tag, const QVariant& value) override;
    void clearFirstResponder() override;
    void openPanelForControl(int tag, const QVariant& argument) override;
    void runApplicationPanel();
    void runSaveFolderPanel(const QString& storedFolder);
    void runPrinterPanel(bool pageLayout);
    void setDisclosureStates(bool scanOpen, bool outputOpen) override;
    void showEvernoteOffer(const QString& text) override;
    bool isWindowActive(Window window) const override;
    void performCloseWindow(Window window) override;
    bool hasJobTable() const override;
    KdTableView* jobTable() const { return mJobTable; }
    // The job list's context menu for the selected row (Scan, Duplicate, Delete; Scan alone
    // for the free scan), shown over the content view for a right click on the table.
    QMenu* jobTableContextMenu(int selectedRow);
    void showJobTableContext(QMouseEvent* event);
    int selectedRowOfJobTable() const override;
    void selectRowOfJobTable(int row) override;
    void reloadJobTable() override;
    bool hasModalWindow() const override;
    void closePrefsPanel() override;
    std::shared_ptr<PelPrefsSettingMdl> prefsSettingObj() const override;
    // Wires the shared preferences window and the file-name and file-option panels (the
    // program does it once at start, after the controller exists). Without it the window
    // answers the preferences model it was made with and opens no panel.
    void connectPreferencePanels();
    bool usesPreferencePanels() const { return mUsesPreferencePanels; }
    // The preferences window when it exists (and the panels are wired).
    QWidget* prefsWindow() const;
    // A file-name or file-option panel is up.
    bool isPanelWindowShown() const;
    void checkAndUpdateTheme() override;
    void terminateSettingPanels() override;
    QRect mainWindowFrame() const override;
    void setMainWindowFrame(const QRect& frame) override;
    QRect visibleScreenFrame() const override;
    std::optional<QSize> jobListViewSize() const override;
    void setJobListViewSize(const QSize& size) override;
    bool isThumbnailViewCollapsed() const override;
    void setThumbnailViewCollapsed(bool collapsed);
    void requestTerminate() override;

    // ---- The data source's windows -----------------------------------------------------
    QObject* windowOfNotificationObject(void* object) const override;
    void beginDataSourceModal(QObject* window) override;
    void endDataSourceModal(QObject* window) override;
    void shieldDataSourceParent() override;
    void orderFrontIfVisibleAndKey(QObject* window) override;
    void showAboutWindow() override;
    QWidget* processWindowForPlugin() const override { return mProcessWindow; }

private:
    // Posts the miniaturise and restore notifications of every window of the process.
    void installMiniaturizeWatcher();
    QWidget* dataSourceModalParent() const;
    friend class PelMainWindowBuilder;
    // The window is built one view at a time, in this order.
    void buildViews();
    void buildWindowAndMenus();
    void buildSplitView();
    void buildJobListPane();
    void buildTopView();
    void buildJobPanel();
    void buildScannerView();
    void buildOutputView();
    void buildPreviewArea();
    void buildProcessWindow();
    void buildUnconnectionView();
    void buildAboutWindowAndOfferPanel();
    // The controls are wired one group at a time.
    void connectControls();
    void connectSettingControls();
    void connectTextControls();
    void connectScanButtons();
    void connectJobList();
    // The steps of awakeFromNib that are the window's own.
    void limitTextControls();
    void layOutPanes();
    void setUpPreviewArea();
    void nameAccessibleParts();
    void installFrameWatchers();
    int state() const;
    QWidget* contentView() const;
    // Adds the view to the list when the window has it.
    void appendTag(QList<QWidget*>& list, int tag) const;
    template <kd::ViewTagEnum Tag>
    void appendTag(QList<QWidget*>& list, Tag tag) const { appendTag(list, kd::tagValue(tag)); }
    void layoutJobPanelForJob(bool freeScan, bool fullAuto);
    void layoutOutputSectionForMain(int funcType, bool pluginSetting);
    bool pluginShowsSettingButton() const;
    bool isOpenFolderShown() const;
    void setTitleOfTag(int tag, const QString& title);
    template <kd::ViewTagEnum Tag>
    void setTitleOfTag(Tag tag, const QString& title) { setTitleOfTag(kd::tagValue(tag), title); }
    void fitImageButton(MainWindowTag tag);
    void fitRadioMatrix(MainWindowTag tag, bool addImage);
    QWidget* controlInProcWindow(int tag) const;
    QWidget* controlInProcWindow(ProcessWindowTag tag) const { return controlInProcWindow(kd::tagValue(tag)); }

    AppMainCntlr* mCntlr = nullptr;
    std::shared_ptr<PelPrefsSettingMdl> mPrefs;

    QMainWindow* mWindow = nullptr;
    QWidget* mAboutWindow = nullptr;
    QSplitter* mSplitView = nullptr;
    QWidget* mListView = nullptr;
    KdTableView* mJobTable = nullptr;
    QStandardItemModel* mJobModel = nullptr;
    QScrollArea* mTopScrollView = nullptr;
    QWidget* mTopView = nullptr;
    QWidget* mTopCntlrView = nullptr;
    BaseSettingView* mBaseSettingView = nullptr;
    QWidget* mScannerView = nullptr;
    QWidget* mOutputView = nullptr;
    QWidget* mForFinish_OutputView = nullptr;
    QHash<QString, QWidget*> mPanelRows;
    QHash<QString, QWidget*> mOutputRows;
    QWidget* mBasePreview = nullptr;
    QScrollArea* mPreviewScrollView = nullptr;
    QWidget* mPreImageView = nullptr;
    QWidget* mPreviewTopbar = nullptr;
    QWidget* mPreviewToolbarView = nullptr;
    QWidget* mCornerView = nullptr;
    QWidget* mProcessWindow = nullptr;
    QAction* mQuitAction = nullptr;  // the menu's Quit, whose key also works in the process window
    QWidget* mProcContentView = nullptr;
    KdAnimationImageView* mProcAnimImageView = nullptr;
    QWidget* mUnconnectionView = nullptr;
    QWidget* mEvernotePanel = nullptr;
    QWidget* mGripView = nullptr;
    QPointer<KdTextField> mShortLifeEditor;

    QSizeF mPreviewInitSize;
    // The preview of the scanned pages and the page list it reads through the controller.
    std::unique_ptr<PelMainWindowPageList> mPreviewPages;
    std::unique_ptr<AppMainCntlrPreview> mPreview;

    // The process window is up; the normal content view while the not-connected view
    // replaces it; the process window's state kept while an alert runs.
    // The state the views were last brought to.
    int mShownState = 0;
    // The output's progress line last reported; shown in the info line while scanning or
    // writing, unless that line carries a notice.
    QString mProgressInfo;
    void showProgressInfo();
    bool mIsShowProcWindow = false;
    QPointer<QWidget> mSavedContentView;
    bool mIsShowProcWinDuringAlert = false;
    bool mProcAnimating = false;
    QTimer* mAfterUpdateTimer = nullptr;
    BandAnimator mBandAnimator;
    PrefsRunner mPrefsRunner;
    bool mUsesPreferencePanels = false;
    HelpOpener mHelpOpener;
    bool mInLayoutPass = false;

    kd::ObserverRegistration mAlertObserver;
    kd::ObserverRegistration mColorsObserver;
    kd::ObserverRegistration mShortLifeObserver;
    std::vector<kd::ObserverRegistration> mTableObservers;
    QPointer<QMenu> mJobMenu;
    QObject* mMiniaturizeWatcher = nullptr;
    QList<QPointer<QWidget>> mDataSourceModal;
    QPointer<QWidget> mDataSourceShieldedParent;
};
