// The main window's construction: the views and their tags, the panes of the split view,
// the text limits, the about window, and the job table's link to the controller.
#include "AppMainCntlrWindowUI.h"

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMenuBar>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QAbstractButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include "AppMainCntlr.h"
#include "Foundation/Bundle.h"
#include "Foundation/BundleImage.h"
#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "KD_Func.h"
#include "kd/WindowAccess.h"
#include "KdBackgroundViews.h"
#include "KdButtonCell.h"
#include "KdControlsNotifications.h"
#include "KdMenuView.h"
#include "KdScroller.h"
#include "KdTableView.h"
#include "KdThemePalette.h"
#include "KdTextField.h"
#include "KdUI.h"
#include "KdHUDWindow.h"
#include "PelBundleAccess.h"
#include "AboutWindowTags.h"
#include "AppMainCntlrPreview.h"
#include "EvernoteSheetTags.h"
#include "JobTableMenuTags.h"
#include "KdAnimationImageView.h"
#include "KdPreImageView.h"
#include "KdPreviewTopbar.h"
#include "PelMainWindowMetrics.h"
#include "PelMainWindowPageList.h"
#include "PreviewTags.h"
#include "PelModelEnv.h"
#include "PelRadioMatrix.h"
#include "PelSettingPopUps.h"
#include "PelUtilsMethod.h"
#include "PelViewFrame.h"

namespace {

namespace M = PelMainWindowMetrics;

// The key is read as Latin-1 and is a lookup name, not display text, so the words on screen come
// from the bundle's string table.
QString tr_(const char* key)
{
    return PelBundleAccess::localizedString(QString::fromLatin1(key));
}

// Stores the tag's number in the widget's "tag" property and hands the same pointer back, so a
// widget can be created, tagged and placed in one expression. The connect functions later ask for
// the controls by these tags, so a control left untagged here would stay unconnected.
template <typename W, kd::ViewTagEnum Tag>
W* tagged(W* widget, Tag tag)
{
    widget->setProperty("tag", kd::tagValue(tag));
    return widget;
}

// Nib-like sizes of the rows; the rules only ever read them back.
constexpr int kRowWidth = 600;
// The columns of a row follow from these numbers: a label spans x 20 to 190 (20 + 170), which
// leaves 10 points before the controls at x 200. A change to one of them has to keep that gap.
constexpr int kRowHeight = 30;
constexpr int kLabelX = 20;
constexpr int kLabelWidth = 170;
constexpr int kControlX = 200;

// The row has no layout, so its children stay where their own setGeometry puts them. Its place
// among the other rows comes later, from stackRows; until then it has just a size. The parent owns
// it.
QWidget* makeRow(QWidget* parent, int height = kRowHeight)
{
    auto* row = new QWidget(parent);
    row->resize(kRowWidth, height);
    return row;
}

// A label is 22 high at y 4, so it sits centred in a standard 30-point row with 4 points above and
// below. In a higher row it stays at the top, and a label for a second line has to be moved by the
// caller.
QLabel* addLabel(QWidget* row, MainWindowTag tag, const char* key)
{
    auto* label = tagged(new QLabel(tr_(key), row), tag);
    label->setGeometry(kLabelX, 4, kLabelWidth, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A setting pop-up of the toolkit: its rows come from its own table when the layout is
// woken (KdPopUpButton::awakeAllFromNib at the end of buildViews).
template <typename PopUp>
PopUp* addSettingPopUp(QWidget* row, MainWindowTag tag, int width = 220)
{
    // With the default width the pop-up reaches from x 200 to 420. A caller that puts something to
    // its right has to pass a smaller width, as the file format row does: 150 ends at 350, and its
    // button begins at 360.
    auto* popUp = tagged(new PopUp(row), tag);
    popUp->setGeometry(kControlX, 3, width, 24);
    return popUp;
}

// The x is measured in the parent that is passed in. A matrix placed directly in a row uses the
// control column; one placed in a holder that already stands at that column has to pass 0, or the
// offset would be added twice.
PelRadioMatrix* addMatrix(QWidget* row, MainWindowTag tag, int x = kControlX)
{
    auto* matrix = tagged(new PelRadioMatrix(tr_("MainRadio_Yes"), tr_("MainRadio_No"), row), tag);
    matrix->move(x, 4);
    return matrix;
}

// A themed button: a cell of the control kind draws it; the view tag stays the "tag" property.
template <kd::ViewTagEnum Tag>
KdButton* addButton(QWidget* parent, Tag tag, const char* key, const QRect& geometry,
                    KdControlKind kind = kKdKindGreyPushButton)
{
    // The kind goes into the bits from 8 upward of the number the cell is loaded from. The cell
    // has to be loaded before the next step, because std::move gives it to the button and leaves
    // this pointer empty.
    auto cell = std::make_unique<KdButtonCell>();
    cell->loadFromTag(int(kind) << 8);
    auto* button = tagged(new KdButton(std::move(cell), parent), tag);
    button->setText(tr_(key));
    button->setGeometry(geometry);
    return button;
}

// A tool bar button drawn as the theme's 32-point picture of its kind; its words are its
// accessible name and tool tip.
template <kd::ViewTagEnum Tag>
KdButton* addPictureButton(QWidget* parent, Tag tag, const char* key, const QRect& geometry, KdControlKind kind)
{
    // The cell is built from the same shifted kind as in addButton, but no text is set on the
    // button. The localized words go to the accessible name and the tool tip instead, so without
    // those two calls the button would have no words at all.
    auto* button = tagged(KdButton::withCell<KdToolbarButtonCell>(int(kind) << 8, parent), tag);
    button->setAccessibleName(tr_(key));
    button->setToolTip(tr_(key));
    button->setGeometry(geometry);
    return button;
}

// Stacks the rows from the top of `container` in list order and gives it their height.
void stackRows(QWidget* container, const QList<QWidget*>& rows)
{
    // The heights are summed first so that the container has its final size before a row is
    // placed; the second pass then puts each row at the sum of the heights before it. Rows of 60,
    // 30 and 36 give a container of 126 and the positions 0, 60 and 90. A null row is not allowed,
    // since both passes read its height, and an empty list gives height 0.
    int height = 0;
    for (QWidget* row : rows)
        height += row->height();
    container->resize(kRowWidth, height);
    int y = 0;
    for (QWidget* row : rows) {
        row->setGeometry(0, y, kRowWidth, row->height());
        y += row->height();
    }
}

// The main window: its close box asks the controller, which quits the application when it
// may; the window itself never closes on its own.
class PelMainWindowFrame : public QMainWindow {
public:
    // The callback is taken by value and moved into the member, so the window keeps its own copy
    // of whatever it captures. What it captures by pointer must live as long as the window.
    explicit PelMainWindowFrame(std::function<void()> onClose) : mOnClose(std::move(onClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The event is refused before the callback runs, so the window stays open whatever the
        // controller decides. Left accepted, the event would make Qt hide the window even when the
        // controller refuses to quit.
        event->ignore();
        if (mOnClose)
            mOnClose();
    }

private:
    std::function<void()> mOnClose;
};

// Turns a Delete or Backspace key press that reached the preview area unhandled into a call.
class PelPreviewDeleteKeyFilter : public QObject {
public:
    // The parent owns the filter, so it lives as long as the widget it is installed on. The
    // callback must hold something callable, because a key press calls it without a test for an
    // empty function.
    PelPreviewDeleteKeyFilter(std::function<void()> onDelete, QObject* parent)
        : QObject(parent), mOnDelete(std::move(onDelete))
    {
    }

protected:
    // Returning false lets the event go on to the watched widget; returning true ends it there.
    // Just the two delete keys are taken, so shortcuts, arrow keys and typing pass through
    // unchanged.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // The cast is valid because the type has been checked: an event of type KeyPress is a
        // QKeyEvent.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Delete && key != Qt::Key_Backspace)
            return false;
        mOnDelete();
        return true;
    }

private:
    std::function<void()> mOnDelete;
};

}  // namespace

void AppMainCntlrWindowUI::installApplicationLook()
{
    KdThemePalette::install();
}

// The order matters. buildViews creates and tags the controls, connectControls then finds them by
// tag, and the observers come last, when the views their handlers touch exist. There is no
// controller yet at this point, which is why the handlers test mCntlr when they run. Filling the
// window is a separate step, awakeFromNib, which is to follow setController if the job list is to
// be filled.
AppMainCntlrWindowUI::AppMainCntlrWindowUI(std::shared_ptr<PelPrefsSettingMdl> prefs) : mPrefs(std::move(prefs))
{
    buildViews();
    connectControls();
    installFrameWatchers();
    installMiniaturizeWatcher();
    // The handler captures this object, so the registration is kept in a member that the
    // destructor resets first. The same holds for the observers below.
    mColorsObserver = kd::ObserverRegistration(
        kd::NotificationCenter::defaultCenter(),
        kd::NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(kNSSystemColorsDidChangeNotification),
            [this](kd::Notification&) { systemColorsDidChange(); }));
    mShortLifeObserver = kd::ObserverRegistration(
        kd::NotificationCenter::defaultCenter(),
        kd::NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(kShortLifeTextDidEndEditing), [this](kd::Notification& n) {
                // The typed name, or none when it was emptied; the controller trims it and
                // ignores an empty one.
                if (mCntlr)
                    mCntlr->shortLifeTextDidEndEditing(kdNotificationValue(n).toString());
            }));
    // The name is written out here as a string and has to match the poster's letter for letter. A
    // notification without an object is passed on as an invalid QVariant.
    mAlertObserver = kd::ObserverRegistration(
        kd::NotificationCenter::defaultCenter(),
        kd::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("kKdAlertRunModalNotification"), [this](kd::Notification& n) {
                // The toolkit posts its value as a `const QVariant*` object.
                const QVariant value = n.object ? *static_cast<const QVariant*>(n.object) : QVariant();
                kdAlertRunModalNotification(value);
            }));
}

// Takes the object apart in the reverse sense of its use: first the observers and the delayed
// calls, so that nothing calls back into a half-destroyed object, then the window with its
// children, then the views that were outside the window.
AppMainCntlrWindowUI::~AppMainCntlrWindowUI()
{
    // Deleting views can itself set off notifications, so the registrations go before the first
    // view does.
    mAlertObserver.reset();
    mColorsObserver.reset();
    mShortLifeObserver.reset();
    mTableObservers.clear();
    kd::Delayed::cancelPreviousPerformRequests(this);
    // Views that are detached at this moment are owned here, not by the window; the rest
    // go with the window.
    QList<QPointer<QWidget>> views{mTopScrollView, mBasePreview,      mOutputView,   mScannerView,
                                   mBaseSettingView, mTopCntlrView,   mUnconnectionView, mSavedContentView.data(),
                                   mProcessWindow,   mEvernotePanel,  mAboutWindow};
    // The guarded pointers above have to be made while the views still exist. Deleting the window
    // deletes its children, and each QPointer to one of them turns null, which tells the loop
    // below to leave it alone.
    delete mWindow;
    for (const QPointer<QWidget>& view : views) {
        // A view that survived and has no parent is deleted here; one that sits inside another
        // surviving view goes together with its parent. The about window, created without a
        // parent, is deleted in this way.
        if (view && !view->parentWidget())
            delete view.data();
    }
}

// The pointer is borrowed, not owned. The handlers read the member at the moment they run, so the
// controller can be set after the controls have been connected, and must be set to null here if it
// goes away first.
void AppMainCntlrWindowUI::setController(AppMainCntlr* cntlr)
{
    mCntlr = cntlr;
}

// Without a controller the state reads as 0, so awakeFromNib can update the window even when
// nothing has been attached.
int AppMainCntlrWindowUI::state() const
{
    return mCntlr ? mCntlr->appState() : 0;
}

QWidget* AppMainCntlrWindowUI::contentView() const
{
    return mWindow ? mWindow->centralWidget() : nullptr;
}

// The steps build on each other. The window comes first because the split view, the process window
// and the sheet need it; the split view comes before its panes, the left one first; and mTopView
// has to exist before the job panel and the settings band are created inside it. The pop-ups are
// woken at the end, when they are all in place.
void AppMainCntlrWindowUI::buildViews()
{
    buildWindowAndMenus();
    buildSplitView();
    buildJobListPane();
    buildTopView();
    buildJobPanel();
    buildScannerView();
    buildOutputView();
    buildPreviewArea();
    buildProcessWindow();
    buildUnconnectionView();
    buildAboutWindowAndOfferPanel();

    // The layout is complete: the setting pop-ups replace whatever items they have by the
    // rows of their own tables, as after a nib load.
    for (QWidget* root : {static_cast<QWidget*>(mTopView), mScannerView, mOutputView})
        KdPopUpButton::awakeAllFromNib(root);
}

// The window with its application and help menus.
void AppMainCntlrWindowUI::buildWindowAndMenus()
{
    // The frame refuses the close event itself, so this call is the way the close box has an
    // effect. Without a controller the click does nothing.
    mWindow = new PelMainWindowFrame([this] {
        if (mCntlr)
            mCntlr->windowShouldClose(true);
    });
    auto* appMenu = mWindow->menuBar()->addMenu(tr_("Menu_App"));
    auto* about = appMenu->addAction(tr_("Menu_About"));
    // The roles do two jobs: on macOS Qt uses them to move the commands into the application menu,
    // and the aboutToShow handler below tells the commands apart by them rather than by their
    // localized text.
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, mWindow, [this] { showPelAbout(); });
    appMenu->addSeparator();
    auto* prefs = appMenu->addAction(tr_("Menu_Prefs"));
    prefs->setMenuRole(QAction::PreferencesRole);
    prefs->setShortcut(QKeySequence::Preferences);
    QObject::connect(prefs, &QAction::triggered, mWindow, [this] { showPelPrefs(); });
    appMenu->addSeparator();
    auto* quit = appMenu->addAction(tr_("Menu_Quit"));
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, mWindow, [this] {
        // The controller is asked again here because the shortcut can trigger the action without
        // the menu being opened, and the enabling below takes place when the menu is about to
        // show.
        if (mCntlr && mCntlr->validateMenuItem(AppMainCntlr::MenuAction::Terminate))
            mCntlr->terminatePel();
    });
    // Kept so that buildProcessWindow can add this same action to the process window; the menu has
    // to be built before that window.
    mQuitAction = quit;
    // The controller decides which commands apply now (no preferences while a scan runs).
    QObject::connect(appMenu, &QMenu::aboutToShow, appMenu, [this, appMenu] {
        const QList<QAction*> actions = appMenu->actions();
        for (QAction* action : actions) {
            // Without a controller the actions keep the state they had. Separators are actions too
            // and have to be skipped.
            if (!mCntlr || action->isSeparator())
                continue;
            if (action->menuRole() == QAction::PreferencesRole)
                action->setEnabled(mCntlr->validateMenuItem(AppMainCntlr::MenuAction::ShowPrefs));
            else if (action->menuRole() == QAction::QuitRole)
                action->setEnabled(mCntlr->validateMenuItem(AppMainCntlr::MenuAction::Terminate));
            else if (action->menuRole() == QAction::AboutRole)
                action->setEnabled(mCntlr->validateMenuItem(AppMainCntlr::MenuAction::ShowAbout));
        }
    });
    auto* helpMenu = mWindow->menuBar()->addMenu(tr_("Menu_HelpMenu"));
    QObject::connect(helpMenu->addAction(tr_("Menu_Help")), &QAction::triggered, mWindow, [this] { showPelHelp(); });
    mWindow->resize(1000, 700);
}

// The window content: the split view of the job list and the setting and preview area.
void AppMainCntlrWindowUI::buildSplitView()
{
    // Created without a parent; setCentralWidget at the end of this method hands it to the window,
    // which then owns the splitter inside it as well.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mainContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    mSplitView = new KdSplitView(content);
    mSplitView->setOrientation(Qt::Horizontal);
    mSplitView->setHandleWidth(M::kDividerThickness);
    // Keeps a drag of the divider from folding a pane away. A pane then stops at its minimum
    // width, which layOutPanes sets.
    mSplitView->setChildrenCollapsible(false);
    contentLayout->addWidget(mSplitView);
    mWindow->setCentralWidget(content);

}

void AppMainCntlrWindowUI::buildJobListPane()
{
    // ---- Left pane: the job list -------------------------------------------------------
    auto* leftPane = new QWidget;
    leftPane->setObjectName(QStringLiteral("jobListPane"));
    // The order of the two addWidget calls fixes the indexes: the job list pane becomes 0, and the
    // right pane, added by buildTopView, becomes 1. The stretch factors there rely on it.
    mSplitView->addWidget(leftPane);
    // The list view is not put into the pane here. It stays without a parent until layOutPanes
    // adds it to the pane's layout, which is why connectJobList searches it directly for the Add
    // button instead of going through itemWithTag.
    mListView = new ListView;
    mListView->setObjectName(QStringLiteral("listView"));
    auto* listLayout = new QVBoxLayout(mListView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    mJobTable = tagged(new KdTableView(mListView), MainWindowTag::JobTable);
    // The model starts with one column and no rows, and the table owns it. reloadJobTable sets the
    // number of rows and the titles.
    mJobModel = new QStandardItemModel(0, 1, mJobTable);
    mJobTable->setModel(mJobModel);
    mJobTable->horizontalHeader()->setVisible(false);
    mJobTable->horizontalHeader()->setStretchLastSection(true);
    mJobTable->verticalHeader()->setVisible(false);
    // beginNewJobTitleEditing multiplies this height by the number of rows to place an editor
    // below the last row, so the rows have to keep this one common height.
    mJobTable->verticalHeader()->setDefaultSectionSize(25);
    mJobTable->setSelectionMode(QAbstractItemView::SingleSelection);
    mJobTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Titles are not edited in the cells. A new job's name is typed into a separate field that
    // beginNewJobTitleEditing lays over the table.
    mJobTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listLayout->addWidget(mJobTable);
    // The cast holds because buildSplitView created the object as a KdSplitView; the member's
    // declared type does not offer this call.
    static_cast<KdSplitView*>(mSplitView)->setTableView(mJobTable);
    listLayout->addWidget(addButton(mListView, MainWindowTag::AddJob, "MainBtn_AddJob", QRect(0, 0, 120, 24), kKdKindAddButton));

}

void AppMainCntlrWindowUI::buildTopView()
{
    // ---- Right pane: setting area, preview area ---------------------------------------
    auto* rightPane = new QWidget;
    rightPane->setObjectName(QStringLiteral("rightPane"));
    mSplitView->addWidget(rightPane);
    // A window that grows or shrinks changes the setting area; the job list keeps its width.
    mSplitView->setStretchFactor(0, 0);
    // With factors 0 and 1 the extra width of a growing window goes to index 1. If the window goes
    // from 1000 to 1100, the right pane gains the 100 points.
    mSplitView->setStretchFactor(1, 1);
    mTopScrollView = new QScrollArea;
    // The scroll area takes ownership of both bars and deletes the ones it had. setUpPreviewArea
    // tests for the same themed type on the preview's own scroll view.
    mTopScrollView->setVerticalScrollBar(new KdScroller_V);
    mTopScrollView->setHorizontalScrollBar(new KdScroller_H);
    mTopScrollView->setObjectName(QStringLiteral("topScrollView"));
    // The setting view keeps its own size instead of following the viewport, so content higher
    // than the pane can scroll. Its size has to be set by hand, as layOutPanes does.
    mTopScrollView->setWidgetResizable(false);
    mTopScrollView->setFrameShape(QFrame::NoFrame);
    mTopView = new TopView;
    mTopView->setObjectName(QStringLiteral("topView"));
    mTopView->resize(kRowWidth + 40, 600);
    mTopScrollView->setWidget(mTopView);
    mTopScrollView->setParent(rightPane);
    tagged(new QLabel(mTopView), MainWindowTag::TopBrandPicture)->setGeometry(0, 10, 200, 60);
    // The button lies over the brand picture, which covers x 0 to 200 and y 10 to 70, so it starts
    // hidden and the picture shows.
    auto* back = addButton(mTopView, MainWindowTag::BackToScan, "MainBtn_BackToScan", QRect(20, 20, 140, 28));
    back->setVisible(false);
    // Under the way back to the scan in the confirm view: how many pages the output will hold.
    auto* pageCount = new QLabel(mTopView);
    pageCount->setObjectName(QString::fromLatin1(kConfirmPageCountName));
    // The line begins 6 points below the button, which ends at y 48 (20 + 28), and has the same
    // left edge and width. It starts hidden like the button.
    pageCount->setGeometry(20, 54, 140, 22);
    pageCount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pageCount->setVisible(false);

}

// Creates the rows in the job panel and records each one in mPanelRows under a fixed name, so that
// a single row can be reached later without a search. The map does not own the rows; mTopCntlrView
// does.
void AppMainCntlrWindowUI::buildJobPanel()
{
    // Job panel rows.
    mTopCntlrView = new QWidget(mTopView);
    mTopCntlrView->setObjectName(QStringLiteral("topCntlrView"));
    auto* startRow = makeRow(mTopCntlrView, 60);
    mPanelRows.insert(QStringLiteral("Start"), startRow);
    addButton(startRow, MainWindowTag::Start, "MainBtn_Start", QRect(240, 8, 120, 44), kKdKindScanButton);
    auto* titleRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("Title"), titleRow);
    // The free scan's name and the holder of the title field below take the same spot in this row,
    // both 300 wide from the control column, so they are readable one at a time.
    tagged(new QLabel(tr_("JobList_First"), titleRow), MainWindowTag::FreeScanName)->setGeometry(kControlX, 4, 300, 22);
    addLabel(titleRow, MainWindowTag::JobTitleCaption, "MainLbl_JobTitle");
    auto* titleHolder = new QWidget(titleRow);
    titleHolder->setGeometry(kControlX, 2, 300, 26);
    // The field sits in a holder of its own and is placed at 0, 0 inside it; the holder carries
    // the offset to the control column. To move the field within the row, move the holder.
    tagged(new KD_FTextField(titleHolder), MainWindowTag::JobTitle)->setGeometry(0, 0, 300, 26);
    auto* selOutputRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("SelOutput"), selOutputRow);
    addLabel(selOutputRow, MainWindowTag::FunctionCaption, "MainLbl_Function");
    addSettingPopUp<PelFuncPopUp>(selOutputRow, MainWindowTag::Function);
    auto* deviceRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("DeviceBtn"), deviceRow);
    addLabel(deviceRow, MainWindowTag::ScannerKeyCaption, "MainLbl_ScannerKey");
    addMatrix(deviceRow, MainWindowTag::ScannerKey);
    auto* confirmRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("Confirm"), confirmRow);
    addLabel(confirmRow, MainWindowTag::ConfirmOutputCaption, "MainLbl_Confirm");
    addMatrix(confirmRow, MainWindowTag::ConfirmOutput);
    auto* continuousRow = makeRow(mTopCntlrView);
    // The key is matched letter for letter, so a lookup of this row has to use exactly this
    // spelling.
    mPanelRows.insert(QStringLiteral("Continious"), continuousRow);
    addLabel(continuousRow, MainWindowTag::ContinuousScanCaption, "MainLbl_Continuous");
    addMatrix(continuousRow, MainWindowTag::ContinuousScan);
    auto* fullAutoRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("FullAuto"), fullAutoRow);
    addLabel(fullAutoRow, MainWindowTag::FullAutoCaption, "MainLbl_FullAuto");
    addMatrix(fullAutoRow, MainWindowTag::FullAuto);
    auto* settingBtnRow = makeRow(mTopCntlrView, 36);
    mPanelRows.insert(QStringLiteral("SettingBtn"), settingBtnRow);
    for (MainWindowTag tag : {MainWindowTag::ScanSettingsDisclosure, MainWindowTag::OutputSettingsDisclosure}) {
        // The two buttons stand side by side with 20 points between them: the first covers x 160
        // to 290, the second 310 to 440.
        auto* button = addButton(settingBtnRow, tag, tag == MainWindowTag::ScanSettingsDisclosure ? "MainBtn_ScanSetting" : "MainBtn_OutputSetting",
                                 QRect(tag == MainWindowTag::ScanSettingsDisclosure ? 160 : 310, 4, 130, 28));
        // Being checkable, the button flips its state on a click, and the clicked signal carries
        // the new state. connectTextControls passes that value on as open or closed; without this
        // line it would be false each time.
        button->setCheckable(true);
    }
    // The rows add up to 60 + 6 x 30 + 36 = 276 points. The title row starts at y 60 and the
    // disclosure buttons at y 240. layOutPanes uses the resulting height to place the panel.
    stackRows(mTopCntlrView, {startRow, titleRow, selOutputRow, deviceRow, confirmRow, continuousRow, fullAutoRow,
                              settingBtnRow});

}

void AppMainCntlrWindowUI::buildScannerView()
{
    // The settings band with the scan section and the output section.
    mBaseSettingView = new BaseSettingView(mTopView);
    mBaseSettingView->setObjectName(QStringLiteral("baseSettingView"));
    mBaseSettingView->setArrowOrigin(QPointF(0, 0));

    // Unlike the band around it, the section is created without a parent. As long as it is
    // detached it belongs to this object, and the destructor deletes it.
    mScannerView = new QWidget;
    mScannerView->setObjectName(QStringLiteral("scannerView"));
    QList<QWidget*> scanRows;
    // The four setting pop-ups; their rows are the codes the scan setting model stores.
    const QList<std::tuple<MainWindowTag, MainWindowTag, const char*, std::function<QWidget*(QWidget*, MainWindowTag)>>> popUps{
        {MainWindowTag::ColorModeCaption, MainWindowTag::ColorMode, "MainLbl_ColorMode", [](QWidget* row, MainWindowTag tag) { return addSettingPopUp<PelColorPopUp>(row, tag); }},
        {MainWindowTag::PaperSizeCaption, MainWindowTag::PaperSize, "MainLbl_PaperSize",
         [](QWidget* row, MainWindowTag tag) { return addSettingPopUp<PelPaperSizePopUp>(row, tag); }},
        {MainWindowTag::ResolutionCaption, MainWindowTag::Resolution, "MainLbl_Resolution",
         [](QWidget* row, MainWindowTag tag) { return addSettingPopUp<PelResolutionPopUp>(row, tag); }},
        {MainWindowTag::SidesCaption, MainWindowTag::Sides, "MainLbl_Sides", [](QWidget* row, MainWindowTag tag) { return addSettingPopUp<PelReadPagePopUp>(row, tag); }},
    };
    // Each setting needs a different pop-up class, so the table carries a function that creates
    // the right one. A new setting of this sort is one more entry, and the order of the entries is
    // the order of the rows on screen.
    for (const auto& [labelTag, tag, key, make] : popUps) {
        auto* row = makeRow(mScannerView);
        addLabel(row, labelTag, key);
        make(row, tag);
        scanRows << row;
    }
    // These two settings are a choice between two answers, so the row gets a radio matrix. The
    // matrix and its label have separate tags, and both are needed: the control's for the
    // connection, the label's for finding the caption.
    for (const auto& [labelTag, tag, key] : QList<std::tuple<MainWindowTag, MainWindowTag, const char*>>{
             {MainWindowTag::DeskewCaption, MainWindowTag::Deskew, "MainLbl_Deskew"}, {MainWindowTag::TextDirectionCaption, MainWindowTag::TextDirection, "MainLbl_TextDirection"}}) {
        auto* row = makeRow(mScannerView);
        addLabel(row, labelTag, key);
        addMatrix(row, tag);
        scanRows << row;
    }
    auto* driverRow = makeRow(mScannerView);
    addLabel(driverRow, MainWindowTag::DriverSettingCaption, "MainLbl_DriverSetting");
    auto* driverHolder = new QWidget(driverRow);
    driverHolder->setObjectName(QStringLiteral("driverSettingRow"));
    // The holder keeps the matrix and the button together as one named part of the row. Inside it
    // x starts again at 0: the button covers 200 to 350 and fits the width of 360.
    driverHolder->setGeometry(kControlX, 0, 360, kRowHeight);
    addMatrix(driverHolder, MainWindowTag::UseDriverSetting, 0);
    addButton(driverHolder, MainWindowTag::DriverSettingButton, "MainBtn_DriverSetting", QRect(200, 2, 150, 26));
    scanRows << driverRow;
    // Four pop-up rows, two matrix rows and the driver row make 7 x 30 = 210 points.
    stackRows(mScannerView, scanRows);

}

// The output section of the settings band, one row per output setting.
void AppMainCntlrWindowUI::buildOutputView()
{
    mOutputView = new QWidget;
    mOutputView->setObjectName(QStringLiteral("outputView"));
    // Creates a row and records it under its name in two ways: in mOutputRows, and as the object
    // name with "output" in front, so the row "App" is called "outputApp". The name is also the
    // one the stacking list at the end of this method has to use.
    auto addOutputRow = [this](const QString& name, int height = kRowHeight) {
        auto* row = makeRow(mOutputView, height);
        row->setObjectName(QStringLiteral("output") + name);
        mOutputRows.insert(name, row);
        return row;
    };
    // The variable is reused for each row that follows. A control added after the next assignment
    // lands in the next row, so each block must stay between its own assignment and the following
    // one.
    auto* r = addOutputRow(QStringLiteral("SelOutput"));
    addLabel(r, MainWindowTag::OutputFunctionCaption, "MainLbl_Function");
    addSettingPopUp<PelFuncPopUp>(r, MainWindowTag::OutputFunction);
    r = addOutputRow(QStringLiteral("App"));
    addLabel(r, MainWindowTag::SendAppCaption, "MainLbl_Application");
    addSettingPopUp<PelSendAppPopUp>(r, MainWindowTag::SendApp);
    r = addOutputRow(QStringLiteral("UseFileName"));
    addLabel(r, MainWindowTag::FileNameRuleCaption, "MainLbl_FileNameRule");
    addMatrix(r, MainWindowTag::FileNameRule);
    r = addOutputRow(QStringLiteral("FileName"));
    addLabel(r, MainWindowTag::FreeFileNameCaption, "MainLbl_FileName");
    tagged(new KD_FTextField(r), MainWindowTag::FreeFileName)->setGeometry(kControlX, 2, 260, 26);
    addButton(r, MainWindowTag::FileNameRuleButton, "MainBtn_FileNameSetting", QRect(470, 2, 110, 26));
    r = addOutputRow(QStringLiteral("Job_FileName"));
    addLabel(r, MainWindowTag::JobFileNameCaption, "MainLbl_FileName");
    // The combo has to be editable, because connectTextControls connects to its line edit. That is
    // set up by the class, not here.
    auto* combo = tagged(new KD_FComboBox(r), MainWindowTag::JobFileName);
    combo->setGeometry(kControlX, 2, 300, 26);
    r = addOutputRow(QStringLiteral("FileType"));
    addLabel(r, MainWindowTag::FileFormatCaption, "MainLbl_FileFormat");
    addSettingPopUp<PelFileFormatPopUp>(r, MainWindowTag::FileFormat, 150);
    addButton(r, MainWindowTag::FileOption, "MainBtn_FileOption", QRect(360, 2, 110, 26));
    r = addOutputRow(QStringLiteral("LeaveFile"));
    addLabel(r, MainWindowTag::LeaveFileCaption, "MainLbl_LeaveFile");
    addMatrix(r, MainWindowTag::LeaveFile);
    r = addOutputRow(QStringLiteral("SaveFolder"));
    addLabel(r, MainWindowTag::SaveFolderCaption, "MainLbl_SaveFolder");
    addSettingPopUp<PelFileSavePopUp>(r, MainWindowTag::SaveFolder, 300);
    r = addOutputRow(QStringLiteral("PluginSetting"));
    addButton(r, MainWindowTag::PluginSetting, "MainBtn_PluginSetting", QRect(kControlX, 2, 160, 26));
    // This row holds two lines and is therefore 60 high. The first line has the printer's name
    // from x 200 to 380, then the buttons at 390 and 485; the second has the print layout.
    r = addOutputRow(QStringLiteral("Printer"), 2 * kRowHeight);
    addLabel(r, MainWindowTag::PrinterCaption, "MainLbl_Printer");
    tagged(new QLabel(r), MainWindowTag::PrinterName)->setGeometry(kControlX, 4, 180, 22);
    addButton(r, MainWindowTag::Printer, "MainBtn_Printer", QRect(390, 2, 90, 26));
    addButton(r, MainWindowTag::PageLayout, "MainBtn_PageLayout", QRect(485, 2, 100, 26));
    auto* layoutLabel = addLabel(r, MainWindowTag::PrintLayoutCaption, "MainLbl_PrintLayout");
    // addLabel puts a label on the first line, so this one is moved down by one row height, to y
    // 34. The pop-up next to it goes to 33, which keeps the one-point difference the two have in a
    // single row.
    layoutLabel->move(kLabelX, kRowHeight + 4);
    addSettingPopUp<PelPageLayoutPopUp>(r, MainWindowTag::PrintLayout)->move(kControlX, kRowHeight + 3);
    r = addOutputRow(QStringLiteral("ExeFuncBtn"), 44);
    addButton(r, MainWindowTag::ConfirmCancel, "ConfirmBtn_Terminate", QRect(170, 8, 120, 30));
    addButton(r, MainWindowTag::ConfirmExecute, "ConfirmBtn_File", QRect(310, 8, 120, 30));
    QList<QWidget*> outputRows;
    // This list decides the order on screen; the map is just the lookup. A name that is not in the
    // map yields a null pointer, which stackRows would dereference, so a name changed above must
    // be changed here as well.
    for (const char* name : {"SelOutput", "App", "UseFileName", "FileName", "Job_FileName", "FileType", "LeaveFile",
                             "SaveFolder", "PluginSetting", "Printer", "ExeFuncBtn"})
        outputRows << mOutputRows.value(QString::fromLatin1(name));
    // Nine rows of 30, the printer row of 60 and the button row of 44 give 270 + 60 + 44 = 374
    // points.
    stackRows(mOutputView, outputRows);
    // Both members point at the same widget. It has one owner, so it must be deleted through one
    // of them at most.
    mForFinish_OutputView = mOutputView;

}

void AppMainCntlrWindowUI::buildPreviewArea()
{
    // The preview area: the tool bar is the window's; the top bar with its strip, the
    // picture's scroll view and the picture are the preview's (installed below).
    mBasePreview = new KdBasePreview;
    mBasePreview->setObjectName(QStringLiteral("basePreview"));
    mBasePreview->resize(kRowWidth + 40, 600);
    mPreviewToolbarView = new KdPreviewToolbarView(mBasePreview);
    mPreviewToolbarView->setObjectName(QStringLiteral("previewToolbarView"));
    mPreviewToolbarView->resize(700, 40);
    const QList<QPair<PreviewTag, const char*>> tools{
        {PreviewTag::ZoomIn, "PreviewBtn_ZoomIn"},   {PreviewTag::Fit, "PreviewBtn_Fit"},       {PreviewTag::ZoomOut, "PreviewBtn_ZoomOut"},
        {PreviewTag::RotateLeft, "PreviewBtn_RotateL"},  {PreviewTag::RotateRight, "PreviewBtn_RotateR"},   {PreviewTag::Rotate180, "PreviewBtn_Rotate180"},
        {PreviewTag::DeletePage, "PreviewBtn_Delete"},   {PreviewTag::Pages, "PreviewBtn_Thumbnail"}, {PreviewTag::ScanAgain, "PreviewBtn_ScanAgain"},
        {PreviewTag::Finish, "PreviewBtn_Finish"},   {PreviewTag::Help, "PreviewBtn_Help"}};
    // The view tools show the theme's pictures; the steps of the work (Scan More, Finish) and
    // the rest their words.
    const QMap<PreviewTag, KdControlKind> pictures{
        {PreviewTag::ZoomIn, kKdKindToolbarZoomIn},         {PreviewTag::Fit, kKdKindToolbarFitScreen},
        {PreviewTag::ZoomOut, kKdKindToolbarZoomOut},       {PreviewTag::RotateLeft, kKdKindToolbarRotateLeft},
        {PreviewTag::RotateRight, kKdKindToolbarRotateRight}, {PreviewTag::Rotate180, kKdKindToolbarRotate180}};
    // A tool with an entry in the picture map becomes a 32-point picture button, the others a text
    // button. They are all created at x 0, so here they get a height and a vertical place but no
    // position along the bar.
    for (const auto& [tag, key] : tools) {
        if (pictures.contains(tag))
            addPictureButton(mPreviewToolbarView, tag, key, QRect(0, 4, 32, 32), pictures.value(tag));
        else
            addButton(mPreviewToolbarView, tag, key, QRect(0, 6, 32, 28));
    }
    tagged(new QLabel(tr_("PreviewLbl_Page"), mPreviewToolbarView), PreviewTag::PageCaption)->setGeometry(0, 2, 60, 18);
    tagged(new QLabel(QStringLiteral("0/0"), mPreviewToolbarView), PreviewTag::PageFraction)->setGeometry(0, 20, 60, 18);
    // The bar takes the lowest 40 points of the area at its full width. With the first size of 640
    // by 600 that is y 560 and width 640, which replaces the 700 given above.
    mPreviewToolbarView->setGeometry(0, mBasePreview->height() - 40, mBasePreview->width(), 40);
    // The page list gets a function instead of the controller itself, because the controller is
    // not set yet while the views are built. Each call reads the current value, and the result can
    // be null.
    mPreviewPages = std::make_unique<PelMainWindowPageList>([this] { return mCntlr; });
    // The preview receives a plain pointer, and mPreviewPages stays the owner, so the page list
    // has to live as long as the preview uses it.
    mPreview = std::make_unique<AppMainCntlrPreview>(mPreviewPages.get());
    mPreview->setChangeKeyView([this] { changeKeyView(); });
    // The preview is installed before its parts are asked for. The three pointers that follow are
    // borrowed from mPreview and must not be deleted through these members.
    mPreview->installInto(mBasePreview, mPreviewToolbarView, mPreviewToolbarView);
    mPreviewTopbar = mPreview->topbar();
    mPreviewScrollView = mPreview->scrollView();
    mPreImageView = mPreview->imageView();

}

void AppMainCntlrWindowUI::buildProcessWindow()
{
    // ---- Process window -----------------------------------------------------------------
    // A HUD window: its content sits inside the HUD's shadow margins, so the window is 57
    // points larger than its content in both directions.
    auto* hud = new KdHUDWindow(mWindow);
    mProcessWindow = hud;
    mProcessWindow->setObjectName(QStringLiteral("processWindow"));
    // While this window is open, input to the main window is blocked, so the job and its settings
    // can't be changed there with the mouse or the keyboard.
    mProcessWindow->setWindowModality(Qt::WindowModal);
    // The main window's menu is out of reach under the process window; its Quit key is not.
    mProcessWindow->addAction(mQuitAction);
    mProcContentView = new QWidget;
    mProcContentView->setObjectName(QStringLiteral("processContent"));
    hud->setHUDContentView(mProcContentView);
    // With the 57 extra points the window measures 357 by 207 around content of 300 by 150. The
    // content size given on the next line has to stay in step with this one.
    mProcessWindow->resize(300 + M::kProcFrameExtra, 150 + M::kProcFrameExtra);
    hud->setHUDContentViewSize(QSize(300, 150));
    for (ProcessWindowTag tag : {ProcessWindowTag::StateLine, ProcessWindowTag::InfoLine}) {
        auto* line = tagged(new QLabel(mProcContentView), tag);
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Both lines are 260 wide, which leaves 20 points on each side of the content. The state
        // line stands at y 20 and the information line at y 50.
        line->setGeometry(20, tag == ProcessWindowTag::StateLine ? 20 : 50, 260, 17);
    }
    auto* icon = tagged(new QLabel(mProcContentView), ProcessWindowTag::ResultIcon);
    // The icon and the animation below share the same square, centred across the content: (300 -
    // 32) / 2 = 134. The icon starts hidden so that the two are not drawn over each other.
    icon->setGeometry(134, 70, 32, 32);
    icon->setVisible(false);
    mProcAnimImageView = new KdAnimationImageView(mProcContentView);
    mProcAnimImageView->setObjectName(QStringLiteral("procAnimImageView"));
    mProcAnimImageView->setGeometry(134, 70, 32, 32);
    // On the dark HUD the buttons are the black controls.
    addButton(mProcContentView, ProcessWindowTag::Cancel, "Cancel", QRect(100, 110, 100, 28), kKdKindBlackControl);
    // This button and the next one form a pair at x 40 to 160 and 170 to 290, and both overlap
    // Cancel at 100 to 200. They start hidden, so the window opens with Cancel alone; whoever
    // shows the pair has to hide Cancel.
    addButton(mProcContentView, ProcessWindowTag::BackToMain, "ProcWinBtn_BackToMain", QRect(40, 110, 120, 28), kKdKindBlackControl)
        ->setVisible(false);
    addButton(mProcContentView, ProcessWindowTag::OpenFolder, "ProcWinBtn_OpenFolder", QRect(170, 110, 120, 28), kKdKindBlackControl)
        ->setVisible(false);

}

void AppMainCntlrWindowUI::buildUnconnectionView()
{
    // ---- Not-connected view -------------------------------------------------------------
    // On the theme's window background, its parts centred in the window whatever its size:
    // the brand and connection pictures side by side, the message, and Try Again.
    mUnconnectionView = new TopView;
    mUnconnectionView->setObjectName(QStringLiteral("unconnectionView"));
    // It stands for the whole window content: no narrower than the panes it replaces.
    mUnconnectionView->setMinimumWidth(M::kJobListPaneWidth + M::kDividerThickness + M::kRightPaneMinWidth);
    {
        auto* column = new QVBoxLayout(mUnconnectionView);
        column->setContentsMargins(40, 40, 40, 40);
        column->setSpacing(20);
        // Equal stretches above and below, and to the left and right of the pictures, share out
        // the free space and so keep the content in the middle at any window size.
        column->addStretch(1);
        auto* pictures = new QHBoxLayout;
        pictures->setSpacing(20);
        pictures->addStretch(1);
        auto* brand = tagged(new QLabel(mUnconnectionView), MainWindowTag::NotConnectedBrandPicture);
        brand->setAlignment(Qt::AlignCenter);
        pictures->addWidget(brand);
        auto* usb = tagged(new QLabel(mUnconnectionView), MainWindowTag::NotConnectedUsbPicture);
        usb->setAlignment(Qt::AlignCenter);
        usb->setAccessibleName(tr_("Unconnect_UsbPicture"));
        pictures->addWidget(usb);
        pictures->addStretch(1);
        column->addLayout(pictures);
        auto* message = tagged(new QLabel(tr_("Unconnect_Message"), mUnconnectionView), MainWindowTag::NotConnectedMessage);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        message->setFixedWidth(460);
        // The height a wrapped text needs depends on its width, so it is asked for at the fixed
        // 460 points. Reserving it keeps a longer translation from being cut off when the window
        // is low.
        message->setMinimumHeight(message->heightForWidth(460));
        column->addWidget(message, 0, Qt::AlignHCenter);
        auto* retry = addButton(mUnconnectionView, MainWindowTag::NotConnectedRetry, "Unconnect_Retry", QRect(0, 0, 140, 30));
        // The button is 140 wide or as wide as its text needs, whichever is more: a translation
        // that asks for 180 gets 180, a short one stays at 140.
        retry->setFixedSize(std::max(140, retry->sizeHint().width()), 30);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

}

void AppMainCntlrWindowUI::buildAboutWindowAndOfferPanel()
{
    // ---- About window and the one-time offer panel ------------------------------------
    mAboutWindow = new QWidget(nullptr, Qt::Window);
    mAboutWindow->setObjectName(QStringLiteral("aboutWindow"));
    mAboutWindow->setFixedSize(320, 240);
    // Closing hides the window and keeps it, so showPelAbout can show the same one again. Deleting
    // it here would leave mAboutWindow pointing at nothing.
    kd::ui::installCloseKeys(mAboutWindow, [this] { mAboutWindow->hide(); });
    tagged(new QLabel(mAboutWindow), AboutWindowTag::Icon)->setGeometry(128, 20, 64, 64);
    for (AboutWindowTag tag : {AboutWindowTag::Name, AboutWindowTag::Version, AboutWindowTag::Rights}) {
        auto* text = tagged(new QLabel(mAboutWindow), tag);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        text->setWordWrap(true);
        // The row is worked out from the tag: Name gives 90 + 0 x 40 = 90, Version 130 and Rights
        // 170. This works because the three tag values follow one another. Rights is 60 high and
        // ends at 230, inside the window's 240.
        text->setGeometry(10, 90 + (kd::tagValue(tag) - kd::tagValue(AboutWindowTag::Name)) * 40, 300,
                          tag == AboutWindowTag::Rights ? 60 : 30);
    }
    // The panel is a child of the main window and is deleted with it. Its two buttons get a size
    // but the same corner, so they have to be moved apart before the panel is shown.
    mEvernotePanel = new QWidget(mWindow, Qt::Sheet);
    mEvernotePanel->setObjectName(QStringLiteral("evernotePanel"));
    tagged(new QLabel(mEvernotePanel), EvernoteSheetTag::Icon)->setGeometry(20, 20, 64, 64);
    auto* message = tagged(new QLabel(mEvernotePanel), EvernoteSheetTag::Message);
    message->setWordWrap(true);
    message->setGeometry(94, 20, 300, 40);
    addButton(mEvernotePanel, EvernoteSheetTag::Cancel, "Cancel", QRect(0, 0, 90, 28));
    addButton(mEvernotePanel, EvernoteSheetTag::OK, "OK", QRect(0, 0, 90, 28));
}

// Brings the finished views to their first state. It belongs after setController: the controller
// fills the job list and supplies the state. The panes are laid out before the preview is set up,
// because the preview takes its width from the setting area, and the accessible names come last,
// when the texts they are taken from are in place.
void AppMainCntlrWindowUI::awakeFromNib()
{
    initAboutWindow();
    systemColorsDidChange();
    setupCustomGripView();
    limitTextControls();
    layOutPanes();

    // The title is a localized pattern into which the device name is inserted. A missing entry
    // gives an empty string, so the title then shows the pattern without a name.
    const QString device = PelUtilsMethod::objectFromInfoDict(QStringLiteral("KDDeviceName")).toString();
    mWindow->setWindowTitle(kd::formatString(tr_("Title_MainWin"), {device}));

    // The job list is filled before the state is shown, so the update that follows already finds
    // the rows. Without a controller the whole block is skipped and the table stays empty.
    if (mCntlr) {
        mCntlr->releaseImgInfoArray(false);
        PelUtilsMethod::removeTmpFolder();
        mCntlr->initJobListMainTV();
    }
    updateUIByAppState(state());

    setUpPreviewArea();
    // Step 9 applies only to systems older than the one this program stands for: the
    // setting area's vertical scroller keeps its own fill settings.
    adjustLayoutInMainTop();
    adjustLayoutInEvernoteWin();
    nameAccessibleParts();
}

// The text controls' limits.
void AppMainCntlrWindowUI::limitTextControls()
{
    // Step 3: the length first, then the refused characters (which put the filter in force).
    const QString breaks = QStringLiteral("\r\n");
    for (const auto& [tag, length] : {std::pair{MainWindowTag::JobTitle, kJobTitleLength}, std::pair{MainWindowTag::FreeFileName, kFileNameLength},
                                      std::pair{MainWindowTag::JobFileName, kJobFileNameLength}}) {
        // The tags belong to two kinds of control, so each item is tried as a text field and then
        // as a combo box. If a tag finds nothing, both casts give null and that limit is skipped.
        if (auto* field = dynamic_cast<KD_FTextField*>(itemWithTag(tag))) {
            field->setValidLength(length);
            field->setInvalidCharsInString(breaks);
        } else if (auto* combo = dynamic_cast<KD_FComboBox*>(itemWithTag(tag))) {
            combo->setValidLength(length);
            combo->setInvalidCharsInString(breaks);
        }
    }
}

// The panes' limits and first sizes, the setting area in its scroll view.
void AppMainCntlrWindowUI::layOutPanes()
{
    // The panes' limits and the job list's placing depend on both panes being there; the rest of
    // the method runs in either case.
    QWidget* leftPane = subviewOfSplit(true);
    QWidget* rightPane = subviewOfSplit(false);
    if (leftPane && rightPane) {
        // The divider's limits: the left pane keeps 182 - 3 past its proposed minimum of 0,
        // the right pane 618.
        leftPane->setMinimumWidth(int(M::constrainMinCoordinate(0)));
        rightPane->setMinimumWidth(M::kRightPaneMinWidth);
        mWindow->setMinimumHeight(M::kMinWindowHeight);
        // Activating the layouts applies pending geometry now instead of at the next event, so the
        // splitter has its real width when the sizes are set and the right pane's size below is
        // current.
        if (mWindow->layout())
            mWindow->layout()->activate();
        if (contentView() && contentView()->layout())
            contentView()->layout()->activate();
        // The right pane gets what the list and the divider leave of the window's width, but at
        // least its minimum. If the window is too narrow for both, the sum is larger than the
        // splitter, and QSplitter then distributes the space in proportion within the minimum
        // widths.
        mSplitView->setSizes({M::kJobListPaneWidth, std::max(M::kRightPaneMinWidth,
                                                             mWindow->width() - M::kJobListPaneWidth -
                                                                 M::kDividerThickness)});
        // This is the point where the list view gets its parent. A pane can hold one layout, so
        // this method is meant to run once.
        auto* layout = new QVBoxLayout(leftPane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(mListView);
        // The right pane has no layout, so the scroll area is sized by hand. This has to come
        // after setSizes, which decides how wide the pane is.
        mTopScrollView->setGeometry(0, 0, rightPane->width(), rightPane->height());
    }
    PelUtilsMethod::addViewInParentView(mTopView, mTopCntlrView);
    mBasePreview->setGeometry(mTopScrollView->geometry());
    // The view takes the viewport's width and keeps its own height. The lower bound of 1 keeps
    // both values positive even when the viewport has no width yet.
    mTopView->resize(std::max(mTopScrollView->viewport()->width(), 1), std::max(mTopView->height(), 1));
    // The panel's height and the margin are taken from the parent's height. With y counted up from
    // the lower edge, that leaves exactly kTopMargin above the panel. With a parent of 600 and the
    // panel's 276 points, y is 324 less the margin.
    PelViewFrame::setFrame(mTopCntlrView, QRect(0, mTopView->height() - mTopCntlrView->height() - M::kTopMargin,
                                                mTopView->width(), mTopCntlrView->height()));
    mBaseSettingView->setArrowOrigin(QPointF(0, 0));
}

// The preview's top bar, strip state, first size and scrollers.
void AppMainCntlrWindowUI::setUpPreviewArea()
{
    // Step 14: the top bar as wide as the setting area (its height and place are its own;
    // its strip's clip view was added when the preview was installed).
    const QRect topFrame = PelViewFrame::frame(mTopScrollView);
    mPreviewTopbar->resize(topFrame.width(), mPreviewTopbar->height());
    bool collapsed = false;
    // The strip starts open unless a valid stored value says otherwise: no settings store, or no
    // entry under this key, leaves the flag at false.
    if (const auto& defaults = pelModelEnv().userDefaults) {
        const QVariant stored = defaults->objectForKey(QStringLiteral("IsShowThumbnailViewKey"));
        collapsed = stored.isValid() && stored.toBool();
    }
    setThumbnailViewCollapsed(collapsed);

    const QRect visible = visibleScreenFrame();
    const QSize window = mWindow->frameGeometry().size();
    const QSize contentSize = contentView() ? contentView()->size() : window;
    // The first size is what the screen leaves, not what the window has now. On a visible screen
    // of 1440 by 860, with a window frame 728 high around 700 of content and a 40-point tool bar,
    // the width is 1440 - 182 = 1258 and the height 860 - (28 + 14 + 40) = 778.
    mPreviewInitSize = QSizeF(visible.width() - 182.0,
                              visible.height() - (window.height() - contentSize.height() + 14.0 +
                                                  mPreviewToolbarView->height()));
    // The size is handed over before setPreviewArea is called, so the area is set up with this
    // size already known to the preview.
    mPreview->setPreviewInitSize(mPreviewInitSize);
    mPreview->setPreviewArea();
    // Step 18: the preview's scrollers fill their background (type 2) and draw no shadow.
    for (QScrollBar* bar : {mPreviewScrollView->verticalScrollBar(), mPreviewScrollView->horizontalScrollBar()}) {
        // The cast picks out the themed scrollers; a bar of another type is left as it is.
        if (auto* scroller = dynamic_cast<KdScroller*>(bar)) {
            scroller->setIsDrawShadow(false);
            scroller->setIsFillBackground(true);
            scroller->setFillType(2);
        }
    }
}

void AppMainCntlrWindowUI::nameAccessibleParts()
{
    // Accessible names: the pictures by what they show, the job list by its heading, every
    // control without a text of its own by the label of its row.
    const QString appName = PelUtilsMethod::objectFromInfoDict(QStringLiteral("CFBundleName")).toString();
    // The three pictures have the same meaning, so they share one name, the application's. The tag
    // is given as a plain number because the entries come from two different tag types.
    for (const auto& [view, tag] : {std::pair{mTopView, kd::tagValue(MainWindowTag::TopBrandPicture)},
                                    std::pair{mUnconnectionView, kd::tagValue(MainWindowTag::NotConnectedBrandPicture)},
                                    std::pair{mAboutWindow, kd::tagValue(AboutWindowTag::Icon)}}) {
        if (QWidget* picture = PelUtilsMethod::itemInViewFromTag(view, tag))
            picture->setAccessibleName(appName);
    }
    if (mJobTable)
        mJobTable->setAccessibleName(tr_("JobList_Header"));
    // A view that is detached at this moment is not a child of the window, so it has to be listed
    // as a root of its own. Listing the views that may be attached as well keeps this independent
    // of the current state.
    for (QWidget* root : {static_cast<QWidget*>(mWindow), mTopView, mOutputView, mScannerView,
                          static_cast<QWidget*>(mBaseSettingView), mBasePreview, mProcessWindow, mUnconnectionView,
                          mEvernotePanel})
        kd::ui::nameControlsByTheirLabels(root);
}

// Runs once from awakeFromNib to set the first pictures and again on each colour notification. The
// images are fetched anew each time rather than kept, so a change of theme is picked up. A label
// that can't be found is skipped.
void AppMainCntlrWindowUI::systemColorsDidChange()
{
    // The brand and connection pictures follow the theme.
    if (auto* brand = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mTopView, MainWindowTag::TopBrandPicture)))
        brand->setPixmap(QPixmap::fromImage(KdUI::topPageOrbitImage()));
    if (auto* brand = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mUnconnectionView, MainWindowTag::NotConnectedBrandPicture)))
        brand->setPixmap(QPixmap::fromImage(KdUI::topPageOrbitImage()));
    if (auto* usb = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mUnconnectionView, MainWindowTag::NotConnectedUsbPicture)))
        usb->setPixmap(QPixmap::fromImage(KdUI::topUsbImage()));
}

// Fills the about window from the bundle's information entries. A text entry that is missing gives
// an empty line, and each label is looked up on its own, so one that is not there doesn't stop the
// others.
void AppMainCntlrWindowUI::initAboutWindow()
{
    const auto info = [](const char* key) {
        return PelUtilsMethod::objectFromInfoDict(QString::fromLatin1(key)).toString();
    };
    if (auto* name = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mAboutWindow, AboutWindowTag::Name))) {
        QFont bold = QApplication::font();
        bold.setBold(true);
        name->setFont(bold);
        name->setText(info("CFBundleName"));
    }
    if (auto* version = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mAboutWindow, AboutWindowTag::Version))) {
        const QVariant kdVersion = PelUtilsMethod::objectFromInfoDict(QStringLiteral("KDVersion"));
        // The two parts are joined without a space, so "A" and "1.2" would read "A1.2"; a
        // separator has to be part of the first entry. If that entry is missing the whole line is
        // empty, even when the second one exists.
        version->setText(kdVersion.isValid() ? kdVersion.toString() + info("CFBundleShortVersionString") : QString());
    }
    if (auto* rights = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mAboutWindow, AboutWindowTag::Rights)))
        rights->setText(info("NSHumanReadableCopyright"));
    // The image named by CFBundleIconFile among the bundle's resources; without one the
    // application's own icon; without either the item keeps what it shows.
    if (auto* image = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mAboutWindow, AboutWindowTag::Icon))) {
        QPixmap picture = QPixmap::fromImage(kd::imageNamed(kd::Bundle::main(), info("CFBundleIconFile")));
        if (picture.isNull() && !QApplication::windowIcon().isNull())
            picture = QApplication::windowIcon().pixmap(64, 64);
        // The picture is fitted into 64 by 64 with its proportions kept, so 128 by 64 becomes 64
        // by 32.
        if (!picture.isNull())
            image->setPixmap(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void AppMainCntlrWindowUI::showPelAbout()
{
    // The controller's flag is cleared on each call, before the window appears and even when it is
    // already open.
    if (mCntlr)
        mCntlr->setIsAutoCloseApp(false);
    // The window is centred just when it was hidden, so one that is open and has been moved stays
    // where the user put it. Half of 320 by 240 is taken from the screen's centre, which puts the
    // corner 160 to the left of it and 120 above.
    if (!mAboutWindow->isVisible()) {
        const QRect screen = visibleScreenFrame();
        mAboutWindow->move(screen.center() - QPoint(mAboutWindow->width() / 2, mAboutWindow->height() / 2));
    }
    mAboutWindow->show();
    mAboutWindow->raise();
    mAboutWindow->activateWindow();
}

// Searches the roots in this order and returns the first match, or null if there is none. The
// detached views are named one by one because a search of the window's content does not reach
// them. Tags of different types are plain numbers here, so two controls with the same number would
// hide one another. The list view is not among the roots.
QWidget* AppMainCntlrWindowUI::itemWithTag(int tag) const
{
    for (QWidget* root : {contentView(), static_cast<QWidget*>(mTopView), mTopCntlrView, static_cast<QWidget*>(mBaseSettingView),
                          mScannerView, mOutputView, mBasePreview, mProcContentView, mUnconnectionView}) {
        if (QWidget* found = PelUtilsMethod::itemInViewFromTag(root, tag))
            return found;
    }
    return nullptr;
}

// Meant to run once, from the constructor. The handlers are lambdas, which Qt can't recognize as
// already connected, so a second run would make each click act twice.
void AppMainCntlrWindowUI::connectControls()
{
    connectSettingControls();
    connectTextControls();
    connectScanButtons();
    connectJobList();
}

// The setting pop-ups, radio matrices and setting buttons write into the current job.
void AppMainCntlrWindowUI::connectSettingControls()
{
    // Builds a handler for one control: it remembers the tag and, when it runs, tells the
    // controller which control changed. The new value is not passed along, so the tag is what the
    // controller has to go by.
    auto changed = [this](MainWindowTag tag) {
        return [this, tag] {
            if (mCntlr)
                mCntlr->changeMainSettings(AppMainCntlr::CntlSender(kd::tagValue(tag)));
        };
    };
    for (MainWindowTag tag : {MainWindowTag::Function, MainWindowTag::ColorMode, MainWindowTag::PaperSize, MainWindowTag::Resolution, MainWindowTag::Sides, MainWindowTag::OutputFunction, MainWindowTag::SendApp, MainWindowTag::FileFormat, MainWindowTag::SaveFolder, MainWindowTag::PrintLayout}) {
        // The activated signal is sent for a choice made by the user and not for an index set by
        // code. Showing another job's settings in the pop-ups therefore does not write them back
        // as a change.
        if (auto* popUp = qobject_cast<QComboBox*>(itemWithTag(tag)))
            QObject::connect(popUp, QOverload<int>::of(&QComboBox::activated), popUp, changed(tag));
    }
    for (MainWindowTag tag : {MainWindowTag::ScannerKey, MainWindowTag::ConfirmOutput, MainWindowTag::ContinuousScan, MainWindowTag::FullAuto, MainWindowTag::Deskew, MainWindowTag::TextDirection, MainWindowTag::UseDriverSetting, MainWindowTag::FileNameRule, MainWindowTag::LeaveFile}) {
        // The matrix reports the chosen answer as a number, which is dropped here so that its
        // handler matches the others. The handler is copied into the lambda, since the one made in
        // the loop is gone after this step.
        if (auto* matrix = dynamic_cast<PelRadioMatrix*>(itemWithTag(tag)))
            matrix->setOnChange([fn = changed(tag)](int) { fn(); });
    }
    for (MainWindowTag tag : {MainWindowTag::DriverSettingButton, MainWindowTag::FileNameRuleButton, MainWindowTag::FileOption, MainWindowTag::PluginSetting, MainWindowTag::Printer, MainWindowTag::PageLayout}) {
        if (auto* button = qobject_cast<QAbstractButton*>(itemWithTag(tag)))
            QObject::connect(button, &QAbstractButton::clicked, button, changed(tag));
    }
}

// The text fields and the settings disclosures.
void AppMainCntlrWindowUI::connectTextControls()
{
    if (auto* title = qobject_cast<QLineEdit*>(itemWithTag(MainWindowTag::JobTitle))) {
        // The signal comes when Return is pressed or the field loses the focus, so the controller
        // gets the finished title and not each letter.
        QObject::connect(title, &QLineEdit::editingFinished, title, [this, title] {
            if (mCntlr)
                mCntlr->controlTextDidEndEditing(kd::tagValue(MainWindowTag::JobTitle), title->text());
        });
    }
    if (auto* freeName = qobject_cast<QLineEdit*>(itemWithTag(MainWindowTag::FreeFileName))) {
        // This signal follows each edit by the user but not a text set by code, so the controller
        // can put a name into the field without being told of it as a change.
        QObject::connect(freeName, &QLineEdit::textEdited, freeName, [this](const QString& text) {
            if (mCntlr)
                mCntlr->controlTextDidChange(kd::tagValue(MainWindowTag::FreeFileName), text);
        });
    }
    if (auto* names = qobject_cast<QComboBox*>(itemWithTag(MainWindowTag::JobFileName))) {
        // Typing renames the selected output file; choosing keeps the selected index.
        QObject::connect(names->lineEdit(), &QLineEdit::textEdited, names, [this, names](const QString& text) {
            // The index is read before the controller is called, so the text goes to the entry
            // that was selected when the user typed, even if the controller changes the list.
            const int index = names->currentIndex();
            if (mCntlr)
                mCntlr->controlTextDidChange(kd::tagValue(MainWindowTag::JobFileName), text, index);
            // With no entry selected the index is -1, and there is no item to rename; the
            // controller has been told of the text by then.
            if (index < 0 || index >= names->count())
                return;
            // Renaming the current item makes the combo put the text into its line edit again,
            // which moves the cursor to the end. A letter typed in the middle would otherwise
            // throw the user out of place, so the position is saved and set back. The blocker
            // keeps the combo from announcing the rename.
            const int cursor = names->lineEdit()->cursorPosition();
            const QSignalBlocker block(names);
            names->setItemText(index, text);
            names->lineEdit()->setCursorPosition(cursor);
        });
    }
    for (MainWindowTag tag : {MainWindowTag::ScanSettingsDisclosure, MainWindowTag::OutputSettingsDisclosure}) {
        if (auto* button = qobject_cast<QAbstractButton*>(itemWithTag(tag))) {
            // The argument is the button's state after the click: true when the section is to be
            // open.
            QObject::connect(button, &QAbstractButton::clicked, button, [this, tag](bool open) {
                if (mCntlr)
                    mCntlr->showOrHideSettingView(kd::tagValue(tag), open);
            });
        }
    }
}

// The buttons of the scan run: start, confirm, the preview's tools, the process window.
void AppMainCntlrWindowUI::connectScanButtons()
{
    if (auto* start = qobject_cast<QAbstractButton*>(itemWithTag(MainWindowTag::Start))) {
        // The tag is passed along so that the controller knows which control started the scan.
        QObject::connect(start, &QAbstractButton::clicked, start, [this] {
            if (mCntlr)
                mCntlr->executeScan(kd::tagValue(MainWindowTag::Start));
        });
    }
    for (MainWindowTag tag : {MainWindowTag::ConfirmCancel, MainWindowTag::ConfirmExecute}) {
        // Both buttons end in the same call, and the controller tells cancel from execute by the
        // tag.
        if (auto* button = qobject_cast<QAbstractButton*>(itemWithTag(tag)))
            QObject::connect(button, &QAbstractButton::clicked, button, [this, tag] {
                if (mCntlr)
                    mCntlr->executeFunction(kd::tagValue(tag));
            });
    }
    if (auto* back = qobject_cast<QAbstractButton*>(itemWithTag(MainWindowTag::BackToScan)))
        QObject::connect(back, &QAbstractButton::clicked, back, [this] {
            if (mCntlr)
                mCntlr->backToScan();
        });
    if (auto* again = qobject_cast<QAbstractButton*>(itemWithTag(PreviewTag::ScanAgain)))
        QObject::connect(again, &QAbstractButton::clicked, again, [this, again] {
            if (mCntlr)
                mCntlr->againExeScan(again->isEnabled());
        });
    if (auto* finish = qobject_cast<QAbstractButton*>(itemWithTag(PreviewTag::Finish)))
        QObject::connect(finish, &QAbstractButton::clicked, finish, [this] {
            if (mCntlr)
                mCntlr->finishScan();
        });
    // The page tools act on the preview directly and not through the controller. No test for null
    // is needed because buildPreviewArea created the preview before the controls were connected.
    if (auto* remove = qobject_cast<QAbstractButton*>(itemWithTag(PreviewTag::DeletePage)))
        QObject::connect(remove, &QAbstractButton::clicked, remove, [this] { mPreview->removeSelectedPage(); });
    if (auto* pages = qobject_cast<QAbstractButton*>(itemWithTag(PreviewTag::Pages)))
        QObject::connect(pages, &QAbstractButton::clicked, pages, [this] { mPreview->toggleThumbnailStrip(); });
    if (auto* help = qobject_cast<QAbstractButton*>(itemWithTag(PreviewTag::Help)))
        QObject::connect(help, &QAbstractButton::clicked, help, [this] { showPelHelp(); });
    // The Delete keys anywhere in the preview that no control there takes remove the
    // selected page, as the tool bar's Delete button does.
    mBasePreview->installEventFilter(new PelPreviewDeleteKeyFilter([this] { mPreview->removeSelectedPage(); }, mBasePreview));
    for (ProcessWindowTag tag : {ProcessWindowTag::Cancel, ProcessWindowTag::BackToMain, ProcessWindowTag::OpenFolder}) {
        // The process window is a window of its own, so its buttons are looked up there and not in
        // the main window's views. The three share one action, told apart by the tag.
        if (auto* button = qobject_cast<QAbstractButton*>(controlInProcWindow(tag)))
            QObject::connect(button, &QAbstractButton::clicked, button, [this, tag] {
                if (mCntlr)
                    mCntlr->actionFromProcWindow(kd::tagValue(tag));
            });
    }
    if (auto* retry = qobject_cast<QAbstractButton*>(PelUtilsMethod::itemInViewFromTag(mUnconnectionView, MainWindowTag::NotConnectedRetry)))
        QObject::connect(retry, &QAbstractButton::clicked, retry, [this] { checkConnect(); });
}

// The job list: Add, the selection, the table's own notifications, the divider.
void AppMainCntlrWindowUI::connectJobList()
{
    if (auto* add = qobject_cast<QAbstractButton*>(PelUtilsMethod::itemInViewFromTag(mListView, MainWindowTag::AddJob)))
        QObject::connect(add, &QAbstractButton::clicked, add, [this] {
            if (mCntlr)
                mCntlr->addNewJobAction();
        });
    // Reacts to a change of the selection by the user. selectRowOfJobTable and reloadJobTable
    // block the selection model's signals while they work, so selections made there do not come
    // back to the controller through this handler.
    QObject::connect(mJobTable->selectionModel(), &QItemSelectionModel::selectionChanged, mJobTable, [this] {
        if (!mCntlr || mJobTable->selectionModel()->signalsBlocked())
            return;
        const int row = selectedRowOfJobTable();
        // If the controller refuses the row, the selection goes back to the job it holds as
        // current, or to none when there are no settings (-1). Signals are blocked during that, so
        // the handler does not call itself. An empty selection, also -1, skips the question and is
        // reported like any other.
        if (row >= 0 && !mCntlr->tableViewShouldSelectRow(row)) {
            selectRowOfJobTable(mCntlr->appSettingObj() ? mCntlr->appSettingObj()->selJobIndex() : -1);
            return;
        }
        mCntlr->selectedInMainJobTable(row);
        mCntlr->tableViewSelectionDidChange();
    });
    // The job table's own handling reports through notifications from any table; the job
    // list's logic lives in the controller.
    auto& center = kd::NotificationCenter::defaultCenter();
    // Registers a handler and keeps the registration in mTableObservers, which the destructor
    // clears. The handlers capture this object, so a registration that is not stored there could
    // outlive it.
    auto observe = [this, &center](const char* name, std::function<void(kd::Notification&)> handler) {
        mTableObservers.emplace_back(center, center.addObserver(this, QString::fromLatin1(name), std::move(handler)));
    };
    observe(kTBSelectedNotification, [this](kd::Notification& n) {
        if (mCntlr)
            mCntlr->selectedInMainJobTable(kdNotificationValue(n).toInt());
    });
    // The object is taken to be the mouse event itself, so the poster has to pass exactly that
    // type. showJobTableContext handles a missing one.
    observe(kTBRightClickedNotification, [this](kd::Notification& n) {
        showJobTableContext(static_cast<QMouseEvent*>(n.object));
    });
    observe(kTBDelKeyDownNotification, [this](kd::Notification&) {
        if (mCntlr)
            mCntlr->deleteJobByMenu();
    });
    observe(kTBConfirmCancelNotification, [this](kd::Notification& n) {
        if (mCntlr)
            mCntlr->confirmCancelFromJobTable(kdNotificationValue(n).toInt());
    });
    observe(kTBUpdateFocusNotification, [this](kd::Notification&) {
        if (mCntlr)
            mCntlr->updateFocusFromJobTable();
    });
    // A double click on a job does nothing of its own.
    mJobTable->setCustomDoubleAction([] {});
    // The two arguments, position and handle index, are not needed, as the panes' sizes can be
    // read from the splitter. The signal comes from a drag, not from setSizes.
    QObject::connect(mSplitView, &QSplitter::splitterMoved, mSplitView, [this](int, int) {
        splitViewWillResizeSubviews();
    });
}

// ---- Job table ----------------------------------------------------------------------------

QMenu* AppMainCntlrWindowUI::jobTableContextMenu(int selectedRow)
{
    // Row 0, the free scan, can be neither duplicated nor deleted.
    delete mJobMenu;
    mJobMenu = new QMenu(mWindow);
    struct Item {
        JobTableMenuTag tag;
        const char* key;
        // The command is stored as a pointer to a member function, so one handler serves the three
        // entries and a new command is one more line in the list.
        void (AppMainCntlr::*action)();
    };
    for (const Item& item : {Item{JobTableMenuTag::RunScan, "JobMenu_ExeScan", &AppMainCntlr::startScanByMenu},
                             Item{JobTableMenuTag::Duplicate, "JobMenu_Copy", &AppMainCntlr::duplicateJobByMenu},
                             Item{JobTableMenuTag::Delete, "JobMenu_Delete", &AppMainCntlr::deleteJobByMenu}}) {
        if (selectedRow == 0 && item.tag != JobTableMenuTag::RunScan)
            continue;
        QAction* action = mJobMenu->addAction(tr_(item.key));
        action->setProperty("tag", kd::tagValue(item.tag));
        // The function pointer is copied into the handler because the list it comes from ends with
        // the loop. The controller is read when the command is chosen, not when the menu is built.
        QObject::connect(action, &QAction::triggered, mJobMenu, [this, fn = item.action] {
            if (mCntlr)
                (mCntlr->*fn)();
        });
    }
    return mJobMenu;
}

void AppMainCntlrWindowUI::showJobTableContext(QMouseEvent* event)
{
    if (!mCntlr || !event)
        return;
    // The menu is made for the row the controller regards as selected, not for the row under the
    // pointer. The event supplies just the position.
    QMenu* menu = jobTableContextMenu(mCntlr->selectedIndexOfMainJobTableView());
    KdMenuView::popUpContextMenu(menu, event->globalPosition().toPoint(), contentView());
}

bool AppMainCntlrWindowUI::hasJobTable() const
{
    return mJobTable != nullptr;
}

// Gives -1 when nothing is selected, the value the callers test for. The table allows a single
// selected row, so the first is the one.
int AppMainCntlrWindowUI::selectedRowOfJobTable() const
{
    const auto rows = mJobTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void AppMainCntlrWindowUI::selectRowOfJobTable(int row)
{
    // Keeps the selection handler of connectJobList from running, so code can show a selection
    // without the controller taking it for a choice. The block lasts until the method returns and
    // covers the clearing as well.
    const QSignalBlocker block(mJobTable->selectionModel());
    mJobTable->clearSelection();
    // A row outside the table, such as -1, leaves the selection cleared.
    if (row >= 0 && row < mJobModel->rowCount())
        mJobTable->selectRow(row);
    // The selection model reports to the view; make sure it shows.
    mJobTable->viewport()->update();
}

// Rebuilds the rows from the controller's list. The selection is remembered by row number, not by
// job, so after a job has been added or removed above it the same number can mean another job, and
// the caller then has to select the right row.
void AppMainCntlrWindowUI::reloadJobTable()
{
    const int selected = selectedRowOfJobTable();
    const QSignalBlocker block(mJobTable->selectionModel());
    // Without a controller the table is emptied. It also means that the loop below runs just when
    // there is a controller, which is why it can ask for the jobs without a test.
    const int rows = mCntlr ? mCntlr->numberOfRowsInTableView() : 0;
    mJobModel->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        // Rows 0 and 1 have fixed localized titles, and the jobs begin at row 2. The controller is
        // asked with the table's own row number, so nothing is subtracted here. A job that is
        // missing or has no title gets an empty row.
        QString title;
        if (row == 0)
            title = tr_("JobList_First");
        else if (row == 1)
            title = tr_("JobList_Header");
        else if (auto job = mCntlr->jobListMdlAtIndex(row))
            title = job->jList_Title().value_or(QString());
        auto* item = new QStandardItem(title);
        // The separator row is enabled but can't be selected, so a click on it does not choose a
        // job.
        item->setFlags(row == KdTableView::kSeparatorRow ? Qt::ItemIsEnabled
                                                         : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The model takes ownership of the item and deletes the one it replaces.
        mJobModel->setItem(row, 0, item);
    }
    // If the list got shorter, the old row may be gone: row 4 of a table that now has 4 rows,
    // numbered 0 to 3, is not selected again.
    if (selected >= 0 && selected < rows)
        mJobTable->selectRow(selected);
}

void AppMainCntlrWindowUI::beginNewJobTitleEditing(int titledRows)
{
    // An editor that is still open is cancelled first, so there is one at most and its unfinished
    // name adds no job.
    endEditingShortLifeText(true);
    auto* editor = new KdTextField(mJobTable->viewport());
    editor->setObjectName(QStringLiteral("shortLifeEditor"));
    editor->setUpForInit(true);
    editor->setValidLength(kJobTitleLength);
    editor->setInvalidCharsInString(QStringLiteral("\r\n"));
    const int row = titledRows + 1;
    // Where the row exists, the editor covers it at its place on screen. Otherwise it goes below
    // the last row: with titledRows 3 the row is 4, and in a table of 4 rows the editor stands at
    // 4 x 25 = 100.
    const int rowY = row < mJobModel->rowCount() ? mJobTable->rowViewportPosition(row)
                                                   : mJobModel->rowCount() * mJobTable->verticalHeader()->defaultSectionSize();
    // At least 25 high, the height of a row, so the editor covers the row beneath it.
    editor->setGeometry(0, rowY, mJobTable->viewport()->width(), std::max(25, editor->height()));
    // Recorded before the editor is shown and gets the focus, so a call that asks during those
    // steps already finds it.
    mShortLifeEditor = editor;
    editor->show();
    editor->setFocus();
}

// Gives the editor while it is in use and null otherwise. The member is a guarded pointer, so an
// editor that has been deleted reads as null, and one that has ended but still exists is ruled out
// by its flag.
KdTextField* AppMainCntlrWindowUI::shortLifeTextInEditing() const
{
    // The editor ends itself (and drops its flag) however its editing ended.
    return mShortLifeEditor && mShortLifeEditor->isShortLife() ? mShortLifeEditor.data() : nullptr;
}

bool AppMainCntlrWindowUI::isShortLifeTextInEditing() const
{
    return shortLifeTextInEditing() != nullptr;
}

// Ends the editing either way through the same path: the loss of focus announces the text, and the
// kShortLifeTextDidEndEditing observer passes it to the controller. The two cases differ in what
// the field holds at that moment. If no editor is open the call does nothing.
void AppMainCntlrWindowUI::endEditingShortLifeText(bool cancel)
{
    KdTextField* editor = shortLifeTextInEditing();
    if (!editor)
        return;
    if (cancel) {
        // An emptied name adds no job.
        editor->setText(QString());
        // The field is emptied before the focus goes, because losing the focus announces whatever
        // text is in it. The other way round, a cancelled name would reach the controller and add
        // a job.
        editor->clearFocus();
    } else {
        // The job table takes the focus, which ends the editing with the typed name.
        mJobTable->setFocus();
    }
    // Without a focus change (a window that is not active) the editing still ends here; the
    // editor announces its text once.
    editor->textDidEndEditing();
}
