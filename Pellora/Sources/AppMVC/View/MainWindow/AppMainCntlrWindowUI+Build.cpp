// The main window's construction: the views and their tags, the panes of the split view,
// the text limits, the about window, and the job table's link to the controller.
#include "AppMainCntlrWindowUI.h"

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QEvent>
#include <QMenuBar>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "AppMainCntlr.h"
#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "KD_Func.h"
#include "KdUI.h"
#include "PelBundleAccess.h"
#include "PelMainWindowMetrics.h"
#include "PelModelEnv.h"
#include "PelRadioMatrix.h"
#include "PelTextLimit.h"
#include "PelUtilsMethod.h"
#include "PelViewFrame.h"

namespace {

namespace M = PelMainWindowMetrics;

QString tr_(const char* key)
{
    return PelBundleAccess::localizedString(QString::fromLatin1(key));
}

template <typename W>
W* tagged(W* widget, int tag)
{
    widget->setProperty("tag", tag);
    return widget;
}

// Nib-like sizes of the rows; the rules only ever read them back.
constexpr int kRowWidth = 600;
constexpr int kRowHeight = 30;
constexpr int kLabelX = 20;
constexpr int kLabelWidth = 170;
constexpr int kControlX = 200;

QWidget* makeRow(QWidget* parent, int height = kRowHeight)
{
    auto* row = new QWidget(parent);
    row->resize(kRowWidth, height);
    return row;
}

QLabel* addLabel(QWidget* row, int tag, const char* key)
{
    auto* label = tagged(new QLabel(tr_(key), row), tag);
    label->setGeometry(kLabelX, 4, kLabelWidth, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QComboBox* addPopUp(QWidget* row, int tag, const QList<QPair<QString, int>>& items, int width = 220)
{
    auto* popUp = tagged(new QComboBox(row), tag);
    for (const auto& item : items) {
        popUp->addItem(item.first);
        popUp->setItemData(popUp->count() - 1, item.second, KD_Func::kTagRole);
    }
    popUp->setGeometry(kControlX, 3, width, 24);
    return popUp;
}

QList<QPair<QString, int>> keyedItems(const QStringList& keys)
{
    QList<QPair<QString, int>> items;
    for (int i = 0; i < keys.size(); ++i)
        items.append({PelBundleAccess::localizedString(keys.at(i)), i});
    return items;
}

PelRadioMatrix* addMatrix(QWidget* row, int tag, int x = kControlX)
{
    auto* matrix = tagged(new PelRadioMatrix(tr_("MainRadio_Yes"), tr_("MainRadio_No"), row), tag);
    matrix->move(x, 4);
    return matrix;
}

QPushButton* addButton(QWidget* parent, int tag, const char* key, const QRect& geometry)
{
    auto* button = tagged(new QPushButton(tr_(key), parent), tag);
    button->setGeometry(geometry);
    return button;
}

QStringList functionItems()
{
    return {QStringLiteral("JobList_OutPut_File"), QStringLiteral("JobList_OutPut_Mail"),
            QStringLiteral("JobList_OutPut_Print"), QStringLiteral("JobList_OutPut_App")};
}

// Stacks the rows from the top of `container` in list order and gives it their height.
void stackRows(QWidget* container, const QList<QWidget*>& rows)
{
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
    explicit PelMainWindowFrame(std::function<void()> onClose) : mOnClose(std::move(onClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (mOnClose)
            mOnClose();
    }

private:
    std::function<void()> mOnClose;
};

}  // namespace

AppMainCntlrWindowUI::AppMainCntlrWindowUI(std::shared_ptr<PelPrefsSettingMdl> prefs) : mPrefs(std::move(prefs))
{
    buildViews();
    connectControls();
    installFrameWatchers();
    mColorsObserver = kd::ObserverRegistration(
        kd::NotificationCenter::defaultCenter(),
        kd::NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(kNSSystemColorsDidChangeNotification),
            [this](kd::Notification&) { systemColorsDidChange(); }));
    mAlertObserver = kd::ObserverRegistration(
        kd::NotificationCenter::defaultCenter(),
        kd::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("kKdAlertRunModalNotification"), [this](kd::Notification& n) {
                // The toolkit posts its value as a `const QVariant*` object.
                const QVariant value = n.object ? *static_cast<const QVariant*>(n.object) : QVariant();
                kdAlertRunModalNotification(value);
            }));
}

AppMainCntlrWindowUI::~AppMainCntlrWindowUI()
{
    mAlertObserver.reset();
    mColorsObserver.reset();
    kd::Delayed::cancelPreviousPerformRequests(this);
    // Views that are detached at this moment are owned here, not by the window; the rest
    // go with the window.
    QList<QPointer<QWidget>> views{mTopScrollView, mBasePreview,      mOutputView,   mScannerView,
                                   mBaseSettingView, mTopCntlrView,   mUnconnectionView, mSavedContentView.data(),
                                   mProcessWindow,   mEvernotePanel,  mAboutWindow};
    delete mWindow;
    for (const QPointer<QWidget>& view : views) {
        if (view && !view->parentWidget())
            delete view.data();
    }
}

void AppMainCntlrWindowUI::setController(AppMainCntlr* cntlr)
{
    mCntlr = cntlr;
}

int AppMainCntlrWindowUI::state() const
{
    return mCntlr ? mCntlr->appState() : 0;
}

QWidget* AppMainCntlrWindowUI::contentView() const
{
    return mWindow ? mWindow->centralWidget() : nullptr;
}

void AppMainCntlrWindowUI::buildViews()
{
    mWindow = new PelMainWindowFrame([this] {
        if (mCntlr)
            mCntlr->windowShouldClose(true);
    });
    auto* appMenu = mWindow->menuBar()->addMenu(tr_("Menu_App"));
    QObject::connect(appMenu->addAction(tr_("Menu_About")), &QAction::triggered, mWindow, [this] { showPelAbout(); });
    appMenu->addSeparator();
    QObject::connect(appMenu->addAction(tr_("Menu_Quit")), &QAction::triggered, mWindow, [this] {
        if (mCntlr && mCntlr->validateMenuItem(AppMainCntlr::MenuAction::Terminate))
            mCntlr->terminatePel();
    });
    mWindow->resize(1000, 700);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mainContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    mSplitView = new QSplitter(Qt::Horizontal, content);
    mSplitView->setHandleWidth(M::kDividerThickness);
    mSplitView->setChildrenCollapsible(false);
    contentLayout->addWidget(mSplitView);
    mWindow->setCentralWidget(content);

    // ---- Left pane: the job list -------------------------------------------------------
    auto* leftPane = new QWidget;
    leftPane->setObjectName(QStringLiteral("jobListPane"));
    mSplitView->addWidget(leftPane);
    mListView = new QWidget;
    mListView->setObjectName(QStringLiteral("listView"));
    auto* listLayout = new QVBoxLayout(mListView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    mJobTable = tagged(new QTableWidget(0, 1, mListView), 1000);
    mJobTable->horizontalHeader()->setVisible(false);
    mJobTable->horizontalHeader()->setStretchLastSection(true);
    mJobTable->verticalHeader()->setVisible(false);
    mJobTable->verticalHeader()->setDefaultSectionSize(25);
    mJobTable->setSelectionMode(QAbstractItemView::SingleSelection);
    mJobTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mJobTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listLayout->addWidget(mJobTable);
    listLayout->addWidget(tagged(new QPushButton(tr_("MainBtn_AddJob"), mListView), 1001));

    // ---- Right pane: setting area, preview area ---------------------------------------
    auto* rightPane = new QWidget;
    rightPane->setObjectName(QStringLiteral("rightPane"));
    mSplitView->addWidget(rightPane);
    mTopScrollView = new QScrollArea;
    mTopScrollView->setObjectName(QStringLiteral("topScrollView"));
    mTopScrollView->setWidgetResizable(false);
    mTopScrollView->setFrameShape(QFrame::NoFrame);
    mTopView = new QWidget;
    mTopView->setObjectName(QStringLiteral("topView"));
    mTopView->resize(kRowWidth + 40, 600);
    mTopScrollView->setWidget(mTopView);
    mTopScrollView->setParent(rightPane);
    tagged(new QLabel(mTopView), 2000)->setGeometry(0, 10, 200, 60);
    auto* back = addButton(mTopView, 2001, "MainBtn_BackToScan", QRect(20, 20, 140, 28));
    back->setVisible(false);

    // Job panel rows.
    mTopCntlrView = new QWidget(mTopView);
    mTopCntlrView->setObjectName(QStringLiteral("topCntlrView"));
    auto* startRow = makeRow(mTopCntlrView, 60);
    mPanelRows.insert(QStringLiteral("Start"), startRow);
    addButton(startRow, 3000, "MainBtn_Start", QRect(240, 8, 120, 44));
    auto* titleRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("Title"), titleRow);
    tagged(new QLabel(tr_("JobList_First"), titleRow), 3001)->setGeometry(kControlX, 4, 300, 22);
    addLabel(titleRow, 3002, "MainLbl_JobTitle");
    auto* titleHolder = new QWidget(titleRow);
    titleHolder->setGeometry(kControlX, 2, 300, 26);
    tagged(new QLineEdit(titleHolder), 3003)->setGeometry(0, 0, 300, 26);
    auto* selOutputRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("SelOutput"), selOutputRow);
    addLabel(selOutputRow, 3004, "MainLbl_Function");
    addPopUp(selOutputRow, 3005, keyedItems(functionItems()));
    auto* deviceRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("DeviceBtn"), deviceRow);
    addLabel(deviceRow, 3006, "MainLbl_ScannerKey");
    addMatrix(deviceRow, 3007);
    auto* confirmRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("Confirm"), confirmRow);
    addLabel(confirmRow, 3008, "MainLbl_Confirm");
    addMatrix(confirmRow, 3009);
    auto* continuousRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("Continious"), continuousRow);
    addLabel(continuousRow, 3010, "MainLbl_Continuous");
    addMatrix(continuousRow, 3011);
    auto* fullAutoRow = makeRow(mTopCntlrView);
    mPanelRows.insert(QStringLiteral("FullAuto"), fullAutoRow);
    addLabel(fullAutoRow, 3012, "MainLbl_FullAuto");
    addMatrix(fullAutoRow, 3013);
    auto* settingBtnRow = makeRow(mTopCntlrView, 36);
    mPanelRows.insert(QStringLiteral("SettingBtn"), settingBtnRow);
    for (int tag : {3014, 3015}) {
        auto* button = addButton(settingBtnRow, tag, tag == 3014 ? "MainBtn_ScanSetting" : "MainBtn_OutputSetting",
                                 QRect(tag == 3014 ? 160 : 310, 4, 130, 28));
        button->setCheckable(true);
    }
    stackRows(mTopCntlrView, {startRow, titleRow, selOutputRow, deviceRow, confirmRow, continuousRow, fullAutoRow,
                              settingBtnRow});

    // The settings band with the scan section and the output section.
    mBaseSettingView = new QFrame(mTopView);
    mBaseSettingView->setObjectName(QStringLiteral("baseSettingView"));
    static_cast<QFrame*>(mBaseSettingView)->setFrameShape(QFrame::StyledPanel);
    mBaseSettingView->setProperty("arrowOrigin", QPoint(0, 0));

    mScannerView = new QWidget;
    mScannerView->setObjectName(QStringLiteral("scannerView"));
    QList<QWidget*> scanRows;
    const QList<std::tuple<int, int, const char*, QStringList>> popUps{
        {4000, 4001, "MainLbl_ColorMode",
         {QStringLiteral("ScnSt_Color_Auto"), QStringLiteral("ScnSt_Color_Color"), QStringLiteral("ScnSt_Color_Gray"),
          QStringLiteral("ScnSt_Color_BW")}},
        {4002, 4003, "MainLbl_PaperSize",
         {QStringLiteral("ScnSt_Paper_Auto"), QStringLiteral("ScnSt_Paper_A4"), QStringLiteral("ScnSt_Paper_A5"),
          QStringLiteral("ScnSt_Paper_B5"), QStringLiteral("ScnSt_Paper_Letter"), QStringLiteral("ScnSt_Paper_Legal"),
          QStringLiteral("ScnSt_Paper_Card"), QStringLiteral("ScnSt_Paper_Long")}},
        {4006, 4007, "MainLbl_Resolution",
         {QStringLiteral("ScnSt_Res_Auto"), QStringLiteral("ScnSt_Res_150"), QStringLiteral("ScnSt_Res_200"),
          QStringLiteral("ScnSt_Res_300"), QStringLiteral("ScnSt_Res_400"), QStringLiteral("ScnSt_Res_600")}},
        {4008, 4009, "MainLbl_Sides",
         {QStringLiteral("ScnSt_Side_Duplex"), QStringLiteral("ScnSt_Side_Front"), QStringLiteral("ScnSt_Side_Back")}},
    };
    for (const auto& [labelTag, tag, key, items] : popUps) {
        auto* row = makeRow(mScannerView);
        addLabel(row, labelTag, key);
        addPopUp(row, tag, keyedItems(items));
        scanRows << row;
    }
    for (const auto& [labelTag, tag, key] : QList<std::tuple<int, int, const char*>>{
             {4010, 4011, "MainLbl_Deskew"}, {4012, 4013, "MainLbl_TextDirection"}}) {
        auto* row = makeRow(mScannerView);
        addLabel(row, labelTag, key);
        addMatrix(row, tag);
        scanRows << row;
    }
    auto* driverRow = makeRow(mScannerView);
    addLabel(driverRow, 4014, "MainLbl_DriverSetting");
    auto* driverHolder = new QWidget(driverRow);
    driverHolder->setObjectName(QStringLiteral("driverSettingRow"));
    driverHolder->setGeometry(kControlX, 0, 360, kRowHeight);
    addMatrix(driverHolder, 4015, 0);
    addButton(driverHolder, 4016, "MainBtn_DriverSetting", QRect(200, 2, 150, 26));
    scanRows << driverRow;
    stackRows(mScannerView, scanRows);

    mOutputView = new QWidget;
    mOutputView->setObjectName(QStringLiteral("outputView"));
    auto addOutputRow = [this](const QString& name, int height = kRowHeight) {
        auto* row = makeRow(mOutputView, height);
        row->setObjectName(QStringLiteral("output") + name);
        mOutputRows.insert(name, row);
        return row;
    };
    auto* r = addOutputRow(QStringLiteral("SelOutput"));
    addLabel(r, 5000, "MainLbl_Function");
    addPopUp(r, 5001, keyedItems(functionItems()));
    r = addOutputRow(QStringLiteral("App"));
    addLabel(r, 5002, "MainLbl_Application");
    addPopUp(r, 5003,
             {{tr_("SendApp_Default"), 0}, {QString(), 1}, {tr_("SendApp_Choose"), 2}});
    r = addOutputRow(QStringLiteral("UseFileName"));
    addLabel(r, 5004, "MainLbl_FileNameRule");
    addMatrix(r, 5005);
    r = addOutputRow(QStringLiteral("FileName"));
    addLabel(r, 5006, "MainLbl_FileName");
    tagged(new QLineEdit(r), 5007)->setGeometry(kControlX, 2, 260, 26);
    addButton(r, 5008, "MainBtn_FileNameSetting", QRect(470, 2, 110, 26));
    r = addOutputRow(QStringLiteral("Job_FileName"));
    addLabel(r, 5009, "MainLbl_FileName");
    auto* combo = tagged(new QComboBox(r), 5010);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setGeometry(kControlX, 2, 300, 26);
    r = addOutputRow(QStringLiteral("FileType"));
    addLabel(r, 5011, "MainLbl_FileFormat");
    addPopUp(r, 5012, {{QStringLiteral("PDF"), 0}, {QStringLiteral("TIFF"), 1}, {QStringLiteral("JPEG"), 2}}, 150);
    addButton(r, 5013, "MainBtn_FileOption", QRect(360, 2, 110, 26));
    r = addOutputRow(QStringLiteral("LeaveFile"));
    addLabel(r, 5014, "MainLbl_LeaveFile");
    addMatrix(r, 5015);
    r = addOutputRow(QStringLiteral("SaveFolder"));
    addLabel(r, 5016, "MainLbl_SaveFolder");
    addPopUp(r, 5017,
             {{tr_("SaveFolder_Pictures"), 0}, {tr_("SaveFolder_Documents"), 1}, {tr_("SaveFolder_Desktop"), 2},
              {QString(), 3}, {tr_("SaveFolder_Choose"), 4}},
             300);
    r = addOutputRow(QStringLiteral("PluginSetting"));
    addButton(r, 5019, "MainBtn_PluginSetting", QRect(kControlX, 2, 160, 26));
    r = addOutputRow(QStringLiteral("Printer"), 2 * kRowHeight);
    addLabel(r, 5020, "MainLbl_Printer");
    tagged(new QLabel(r), 5021)->setGeometry(kControlX, 4, 180, 22);
    addButton(r, 5022, "MainBtn_Printer", QRect(390, 2, 90, 26));
    addButton(r, 5023, "MainBtn_PageLayout", QRect(485, 2, 100, 26));
    auto* layoutLabel = addLabel(r, 5024, "MainLbl_PrintLayout");
    layoutLabel->move(kLabelX, kRowHeight + 4);
    addPopUp(r, 5025, keyedItems({QStringLiteral("PrintLayout_Fit"), QStringLiteral("PrintLayout_Actual")}))
        ->move(kControlX, kRowHeight + 3);
    r = addOutputRow(QStringLiteral("ExeFuncBtn"), 44);
    addButton(r, 5026, "ConfirmBtn_Terminate", QRect(170, 8, 120, 30));
    addButton(r, 5027, "ConfirmBtn_File", QRect(310, 8, 120, 30));
    QList<QWidget*> outputRows;
    for (const char* name : {"SelOutput", "App", "UseFileName", "FileName", "Job_FileName", "FileType", "LeaveFile",
                             "SaveFolder", "PluginSetting", "Printer", "ExeFuncBtn"})
        outputRows << mOutputRows.value(QString::fromLatin1(name));
    stackRows(mOutputView, outputRows);
    mForFinish_OutputView = mOutputView;

    // The preview area; its contents belong to the preview and fill it later.
    mBasePreview = new QWidget;
    mBasePreview->setObjectName(QStringLiteral("basePreview"));
    mPreviewTopbar = new QWidget(mBasePreview);
    mPreviewTopbar->setObjectName(QStringLiteral("previewTopbar"));
    mPreviewTopbar->setProperty("shrinked", false);
    addButton(mPreviewTopbar, 6013, "PreviewBtn_Left", QRect(0, 40, 24, 40));
    addButton(mPreviewTopbar, 6014, "PreviewBtn_Right", QRect(600, 40, 24, 40));
    mPreviewScrollView = new QScrollArea(mBasePreview);
    mPreviewScrollView->setObjectName(QStringLiteral("previewScrollView"));
    mPreImageView = new QLabel;
    mPreImageView->setObjectName(QStringLiteral("preImageView"));
    mPreviewScrollView->setWidget(mPreImageView);
    mPreviewToolbarView = new QWidget(mBasePreview);
    mPreviewToolbarView->setObjectName(QStringLiteral("previewToolbarView"));
    mPreviewToolbarView->resize(700, 40);
    const QList<QPair<int, const char*>> tools{
        {6000, "PreviewBtn_ZoomIn"},   {6001, "PreviewBtn_Fit"},       {6002, "PreviewBtn_ZoomOut"},
        {6003, "PreviewBtn_RotateL"},  {6004, "PreviewBtn_RotateR"},   {6005, "PreviewBtn_Rotate180"},
        {6006, "PreviewBtn_Delete"},   {6007, "PreviewBtn_Thumbnail"}, {6008, "PreviewBtn_ScanAgain"},
        {6009, "PreviewBtn_Finish"},   {6010, "PreviewBtn_Help"}};
    for (const auto& [tag, key] : tools)
        addButton(mPreviewToolbarView, tag, key, QRect(0, 6, 32, 28));
    tagged(new QLabel(tr_("PreviewLbl_Page"), mPreviewToolbarView), 6011)->setGeometry(0, 2, 60, 18);
    tagged(new QLabel(QStringLiteral("0/0"), mPreviewToolbarView), 6012)->setGeometry(0, 20, 60, 18);

    // ---- Process window -----------------------------------------------------------------
    // A HUD-like window: the content sits inside a border, so the window is 57 points
    // larger than its content in both directions.
    mProcessWindow = new QWidget(mWindow, Qt::Tool | Qt::FramelessWindowHint);
    mProcessWindow->setObjectName(QStringLiteral("processWindow"));
    mProcessWindow->setWindowModality(Qt::WindowModal);
    mProcContentView = new QWidget(mProcessWindow);
    mProcContentView->setObjectName(QStringLiteral("processContent"));
    mProcContentView->setGeometry(28, 29, 300, 150);
    mProcessWindow->resize(300 + M::kProcFrameExtra, 150 + M::kProcFrameExtra);
    for (int tag : {7000, 7001}) {
        auto* line = tagged(new QLabel(mProcContentView), tag);
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        line->setGeometry(20, tag == 7000 ? 20 : 50, 260, 17);
    }
    auto* icon = tagged(new QLabel(mProcContentView), 7002);
    icon->setGeometry(134, 70, 32, 32);
    icon->setVisible(false);
    mProcAnimImageView = new QLabel(mProcContentView);
    mProcAnimImageView->setObjectName(QStringLiteral("procAnimImageView"));
    mProcAnimImageView->setGeometry(134, 70, 32, 32);
    addButton(mProcContentView, 7003, "Cancel", QRect(100, 110, 100, 28));
    addButton(mProcContentView, 7004, "ProcWinBtn_BackToMain", QRect(40, 110, 120, 28))->setVisible(false);
    addButton(mProcContentView, 7005, "ProcWinBtn_OpenFolder", QRect(170, 110, 120, 28))->setVisible(false);
    mSpinnerTimer = new QTimer(mProcessWindow);
    mSpinnerTimer->setInterval(100);

    // ---- Not-connected view -------------------------------------------------------------
    mUnconnectionView = new QWidget;
    mUnconnectionView->setObjectName(QStringLiteral("unconnectionView"));
    tagged(new QLabel(mUnconnectionView), 8000)->setGeometry(40, 40, 200, 60);
    tagged(new QLabel(tr_("Unconnect_Message"), mUnconnectionView), 8003)->setGeometry(40, 120, 500, 40);
    addButton(mUnconnectionView, 8001, "Unconnect_Retry", QRect(40, 180, 140, 30));
    tagged(new QLabel(mUnconnectionView), 8002)->setGeometry(260, 40, 60, 60);

    // ---- About window and the one-time offer panel ------------------------------------
    mAboutWindow = new QWidget(nullptr, Qt::Window);
    mAboutWindow->setObjectName(QStringLiteral("aboutWindow"));
    mAboutWindow->resize(320, 240);
    tagged(new QLabel(mAboutWindow), 100)->setGeometry(128, 20, 64, 64);
    for (int tag : {101, 102, 103}) {
        auto* text = tagged(new QLabel(mAboutWindow), tag);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        text->setWordWrap(true);
        text->setGeometry(10, 90 + (tag - 101) * 40, 300, tag == 103 ? 60 : 30);
    }
    mEvernotePanel = new QWidget(mWindow, Qt::Sheet);
    mEvernotePanel->setObjectName(QStringLiteral("evernotePanel"));
    tagged(new QLabel(mEvernotePanel), 9000)->setGeometry(20, 20, 64, 64);
    auto* message = tagged(new QLabel(mEvernotePanel), 9001);
    message->setWordWrap(true);
    message->setGeometry(94, 20, 300, 40);
    addButton(mEvernotePanel, 9002, "Cancel", QRect(0, 0, 90, 28));
    addButton(mEvernotePanel, 9003, "OK", QRect(0, 0, 90, 28));
}

void AppMainCntlrWindowUI::awakeFromNib()
{
    initAboutWindow();
    systemColorsDidChange();
    setupCustomGripView();

    const QString breaks = QStringLiteral("\r\n");
    PelTextLimit::apply(itemWithTag(3003), 40, breaks);
    PelTextLimit::apply(itemWithTag(5007), 64, breaks);
    PelTextLimit::apply(itemWithTag(5010), 250, breaks);

    QWidget* leftPane = subviewOfSplit(true);
    QWidget* rightPane = subviewOfSplit(false);
    if (leftPane && rightPane) {
        // The divider's limits: the left pane keeps 182 - 3 past its proposed minimum of 0,
        // the right pane 618.
        leftPane->setMinimumWidth(int(M::constrainMinCoordinate(0)));
        rightPane->setMinimumWidth(M::kRightPaneMinWidth);
        if (mWindow->layout())
            mWindow->layout()->activate();
        if (contentView() && contentView()->layout())
            contentView()->layout()->activate();
        mSplitView->setSizes({M::kJobListPaneWidth, std::max(M::kRightPaneMinWidth,
                                                             mWindow->width() - M::kJobListPaneWidth -
                                                                 M::kDividerThickness)});
        auto* layout = new QVBoxLayout(leftPane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(mListView);
        mTopScrollView->setGeometry(0, 0, rightPane->width(), rightPane->height());
    }
    PelUtilsMethod::addViewInParentView(mTopView, mTopCntlrView);
    mBasePreview->setGeometry(mTopScrollView->geometry());
    mTopView->resize(std::max(mTopScrollView->viewport()->width(), 1), std::max(mTopView->height(), 1));
    PelViewFrame::setFrame(mTopCntlrView, QRect(0, mTopView->height() - mTopCntlrView->height() - M::kTopMargin,
                                                mTopView->width(), mTopCntlrView->height()));
    mBaseSettingView->setProperty("arrowOrigin", QPoint(0, 0));

    const QString device = PelUtilsMethod::objectFromInfoDict(QStringLiteral("KDDeviceName")).toString();
    mWindow->setWindowTitle(kd::formatString(tr_("Title_MainWin"), {device}));

    if (mCntlr) {
        mCntlr->releaseImgInfoArray(false);
        PelUtilsMethod::removeTmpFolder();
        mCntlr->initJobListMainTV();
    }
    updateUIByAppState(state());

    const QRect topFrame = PelViewFrame::frame(mTopScrollView);
    mPreviewTopbar->setGeometry(0, 0, topFrame.width(), std::max(mPreviewTopbar->height(), M::kTopbarExpandedHeight));
    bool collapsed = false;
    if (const auto& defaults = pelModelEnv().userDefaults) {
        const QVariant stored = defaults->objectForKey(QStringLiteral("IsShowThumbnailViewKey"));
        collapsed = stored.isValid() && stored.toBool();
    }
    setThumbnailViewCollapsed(collapsed);
    mThumbnailArray.clear();

    const QRect visible = visibleScreenFrame();
    const QSize window = mWindow->frameGeometry().size();
    const QSize contentSize = contentView() ? contentView()->size() : window;
    mPreviewInitSize = QSizeF(visible.width() - 182.0,
                              visible.height() - (window.height() - contentSize.height() + 14.0 +
                                                  mPreviewToolbarView->height()));
    adjustLayoutInMainTop();
    adjustLayoutInEvernoteWin();
}

void AppMainCntlrWindowUI::systemColorsDidChange()
{
    // The brand and connection pictures follow the theme.
    if (auto* brand = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mTopView, 2000)))
        brand->setPixmap(QPixmap::fromImage(KdUI::topPageOrbitImage()));
    if (auto* brand = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mUnconnectionView, 8000)))
        brand->setPixmap(QPixmap::fromImage(KdUI::topPageOrbitImage()));
    if (auto* usb = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mUnconnectionView, 8002)))
        usb->setPixmap(QPixmap::fromImage(KdUI::topUsbImage()));
}

void AppMainCntlrWindowUI::initAboutWindow()
{
    const auto info = [](const char* key) {
        return PelUtilsMethod::objectFromInfoDict(QString::fromLatin1(key)).toString();
    };
    if (auto* name = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mAboutWindow, 101))) {
        QFont bold = QApplication::font();
        bold.setBold(true);
        name->setFont(bold);
        name->setText(info("CFBundleName"));
    }
    if (auto* version = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mAboutWindow, 102))) {
        const QVariant kdVersion = PelUtilsMethod::objectFromInfoDict(QStringLiteral("KDVersion"));
        version->setText(kdVersion.isValid() ? kdVersion.toString() + info("CFBundleShortVersionString") : QString());
    }
    if (auto* rights = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mAboutWindow, 103)))
        rights->setText(info("NSHumanReadableCopyright"));
    // The bundle ships no icon file of its own; the application's icon stands for it.
    if (auto* image = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mAboutWindow, 100))) {
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull())
            image->setPixmap(icon.pixmap(64, 64));
    }
}

void AppMainCntlrWindowUI::showPelAbout()
{
    if (mCntlr)
        mCntlr->setIsAutoCloseApp(false);
    if (!mAboutWindow->isVisible()) {
        const QRect screen = visibleScreenFrame();
        mAboutWindow->move(screen.center() - QPoint(mAboutWindow->width() / 2, mAboutWindow->height() / 2));
    }
    mAboutWindow->show();
    mAboutWindow->raise();
    mAboutWindow->activateWindow();
}

QWidget* AppMainCntlrWindowUI::itemWithTag(int tag) const
{
    for (QWidget* root : {contentView(), static_cast<QWidget*>(mTopView), mTopCntlrView, mBaseSettingView,
                          mScannerView, mOutputView, mBasePreview, mProcContentView, mUnconnectionView}) {
        if (QWidget* found = PelUtilsMethod::itemInViewFromTag(root, tag))
            return found;
    }
    return nullptr;
}

void AppMainCntlrWindowUI::connectControls()
{
    auto changed = [this](int tag) {
        return [this, tag] {
            if (mCntlr)
                mCntlr->changeMainSettings(AppMainCntlr::CntlSender(tag));
        };
    };
    for (int tag : {3005, 4001, 4003, 4007, 4009, 5001, 5003, 5012, 5017, 5025}) {
        if (auto* popUp = qobject_cast<QComboBox*>(itemWithTag(tag)))
            QObject::connect(popUp, QOverload<int>::of(&QComboBox::activated), popUp, changed(tag));
    }
    for (int tag : {3007, 3009, 3011, 3013, 4011, 4013, 4015, 5005, 5015}) {
        if (auto* matrix = dynamic_cast<PelRadioMatrix*>(itemWithTag(tag)))
            matrix->setOnChange([fn = changed(tag)](int) { fn(); });
    }
    for (int tag : {4016, 5008, 5013, 5019, 5022, 5023}) {
        if (auto* button = qobject_cast<QPushButton*>(itemWithTag(tag)))
            QObject::connect(button, &QPushButton::clicked, button, changed(tag));
    }
    if (auto* title = qobject_cast<QLineEdit*>(itemWithTag(3003))) {
        QObject::connect(title, &QLineEdit::editingFinished, title, [this, title] {
            if (mCntlr)
                mCntlr->controlTextDidEndEditing(3003, title->text());
        });
    }
    if (auto* freeName = qobject_cast<QLineEdit*>(itemWithTag(5007))) {
        QObject::connect(freeName, &QLineEdit::textEdited, freeName, [this](const QString& text) {
            if (mCntlr)
                mCntlr->controlTextDidChange(5007, text);
        });
    }
    if (auto* names = qobject_cast<QComboBox*>(itemWithTag(5010))) {
        // Typing renames the selected output file; choosing keeps the selected index.
        QObject::connect(names->lineEdit(), &QLineEdit::textEdited, names, [this, names](const QString& text) {
            const int index = names->currentIndex();
            if (mCntlr)
                mCntlr->controlTextDidChange(5010, text, index);
            if (index < 0 || index >= names->count())
                return;
            const int cursor = names->lineEdit()->cursorPosition();
            const QSignalBlocker block(names);
            names->setItemText(index, text);
            names->lineEdit()->setCursorPosition(cursor);
        });
    }
    for (int tag : {3014, 3015}) {
        if (auto* button = qobject_cast<QPushButton*>(itemWithTag(tag))) {
            QObject::connect(button, &QPushButton::clicked, button, [this, tag](bool open) {
                if (mCntlr)
                    mCntlr->showOrHideSettingView(tag, open);
            });
        }
    }
    if (auto* start = qobject_cast<QPushButton*>(itemWithTag(3000))) {
        QObject::connect(start, &QPushButton::clicked, start, [this] {
            if (mCntlr)
                mCntlr->executeScan(AppMainCntlr::kTagStart);
        });
    }
    for (int tag : {5026, 5027}) {
        if (auto* button = qobject_cast<QPushButton*>(itemWithTag(tag)))
            QObject::connect(button, &QPushButton::clicked, button, [this, tag] {
                if (mCntlr)
                    mCntlr->executeFunction(tag);
            });
    }
    if (auto* back = qobject_cast<QPushButton*>(itemWithTag(2001)))
        QObject::connect(back, &QPushButton::clicked, back, [this] {
            if (mCntlr)
                mCntlr->backToScan();
        });
    if (auto* again = qobject_cast<QPushButton*>(itemWithTag(6008)))
        QObject::connect(again, &QPushButton::clicked, again, [this, again] {
            if (mCntlr)
                mCntlr->againExeScan(again->isEnabled());
        });
    if (auto* finish = qobject_cast<QPushButton*>(itemWithTag(6009)))
        QObject::connect(finish, &QPushButton::clicked, finish, [this] {
            if (mCntlr)
                mCntlr->finishScan();
        });
    for (int tag : {7003, 7004, 7005}) {
        if (auto* button = qobject_cast<QPushButton*>(controlInProcWindow(tag)))
            QObject::connect(button, &QPushButton::clicked, button, [this, tag] {
                if (mCntlr)
                    mCntlr->actionFromProcWindow(tag);
            });
    }
    if (auto* retry = qobject_cast<QPushButton*>(PelUtilsMethod::itemInViewFromTag(mUnconnectionView, 8001)))
        QObject::connect(retry, &QPushButton::clicked, retry, [this] { checkConnect(); });
    if (auto* add = qobject_cast<QPushButton*>(PelUtilsMethod::itemInViewFromTag(mListView, 1001)))
        QObject::connect(add, &QPushButton::clicked, add, [this] {
            if (mCntlr)
                mCntlr->addNewJobAction();
        });
    QObject::connect(mJobTable, &QTableWidget::itemSelectionChanged, mJobTable, [this] {
        if (!mCntlr || mJobTable->signalsBlocked())
            return;
        const int row = selectedRowOfJobTable();
        if (row >= 0 && !mCntlr->tableViewShouldSelectRow(row)) {
            selectRowOfJobTable(mCntlr->appSettingObj() ? mCntlr->appSettingObj()->selJobIndex() : -1);
            return;
        }
        mCntlr->selectedInMainJobTable(row);
        mCntlr->tableViewSelectionDidChange();
    });
    QObject::connect(mSpinnerTimer, &QTimer::timeout, mSpinnerTimer, [this] {
        ++mSpinnerFrame;
        mProcAnimImageView->setProperty("frameIndex", mSpinnerFrame);
        redisplayAnimationView();
    });
    QObject::connect(mSplitView, &QSplitter::splitterMoved, mSplitView, [this](int, int) {
        splitViewWillResizeSubviews();
    });
}

// ---- Job table ----------------------------------------------------------------------------

bool AppMainCntlrWindowUI::hasJobTable() const
{
    return mJobTable != nullptr;
}

int AppMainCntlrWindowUI::selectedRowOfJobTable() const
{
    const auto rows = mJobTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void AppMainCntlrWindowUI::selectRowOfJobTable(int row)
{
    const QSignalBlocker block(mJobTable);
    mJobTable->clearSelection();
    if (row >= 0 && row < mJobTable->rowCount())
        mJobTable->selectRow(row);
    // The selection model reports to the view; make sure it shows.
    mJobTable->viewport()->update();
}

void AppMainCntlrWindowUI::reloadJobTable()
{
    const int selected = selectedRowOfJobTable();
    const QSignalBlocker block(mJobTable);
    const int rows = mCntlr ? mCntlr->numberOfRowsInTableView() : 0;
    mJobTable->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        QString title;
        if (row == 0)
            title = tr_("JobList_First");
        else if (row == 1)
            title = tr_("JobList_Header");
        else if (auto job = mCntlr->jobListMdlAtIndex(row))
            title = job->jList_Title().value_or(QString());
        auto* item = new QTableWidgetItem(title);
        if (row == 1)
            item->setFlags(Qt::ItemIsEnabled);
        mJobTable->setItem(row, 0, item);
    }
    if (selected >= 0 && selected < rows)
        mJobTable->selectRow(selected);
}

void AppMainCntlrWindowUI::beginNewJobTitleEditing(int titledRows)
{
    endEditingShortLifeText(true);
    auto* editor = new QLineEdit(mJobTable->viewport());
    editor->setObjectName(QStringLiteral("shortLifeEditor"));
    editor->setProperty("isShortLife", true);
    PelTextLimit::apply(editor, 40, QStringLiteral("\r\n"));
    const int row = titledRows + 1;
    const int rowY = row < mJobTable->rowCount() ? mJobTable->rowViewportPosition(row)
                                                   : mJobTable->rowCount() * mJobTable->verticalHeader()->defaultSectionSize();
    editor->setGeometry(0, rowY, mJobTable->viewport()->width(), 25);
    mShortLifeEditor = editor;
    QObject::connect(editor, &QLineEdit::editingFinished, editor, [this, editor] {
        if (mShortLifeEditor != editor)
            return;
        mShortLifeEditor = nullptr;
        const QString text = editor->text();
        editor->hide();
        editor->setObjectName(QString());
        editor->deleteLater();
        if (mCntlr)
            mCntlr->shortLifeTextDidEndEditing(text);
    });
    editor->show();
    editor->setFocus();
}

bool AppMainCntlrWindowUI::isShortLifeTextInEditing() const
{
    return mShortLifeEditor != nullptr;
}

void AppMainCntlrWindowUI::endEditingShortLifeText(bool cancel)
{
    auto* editor = qobject_cast<QLineEdit*>(mShortLifeEditor);
    if (!editor)
        return;
    if (cancel)
        editor->setText(QString());
    // Ending the editing hands the typed (or emptied) name to the controller.
    emit editor->editingFinished();
    if (!cancel)
        mJobTable->setFocus();
}
