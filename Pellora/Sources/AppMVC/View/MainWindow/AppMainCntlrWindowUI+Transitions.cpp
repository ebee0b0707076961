// The right pane's three views (main, scanning, confirmation) and the layout of the job
// panel and the settings band for the selected job. The same view objects move between
// their parents for the whole run.
#include "AppMainCntlrWindowUI.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QPropertyAnimation>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>

#include <cmath>

#include "AppMainCntlr.h"
#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "PelBundleAccess.h"
#include "PelMainWindowMetrics.h"
#include "PelSettingPopUps.h"
#include "PelUtilsMethod.h"
#include "PelViewFrame.h"
#include "PreviewTags.h"

namespace {

namespace M = PelMainWindowMetrics;

QString tr_(const char* key)
{
    return PelBundleAccess::localizedString(QString::fromLatin1(key));
}

const QString kAfterUpdateKey = QStringLiteral("afterProcessOfUpdateMainTopView");

// Frames the view to fill its parent (y-up, from the origin).
void fillParent(QWidget* view, QWidget* parent)
{
    PelViewFrame::setFrame(view, QRect(0, 0, parent->width(), parent->height()));
}

// The view may be null, because lookups by tag or row name can come back empty. Callers pass such
// results straight in.
void setShownView(QWidget* view, bool shown)
{
    if (view)
        view->setVisible(shown);
}

// The file format pop-up's menu for the job: the plug-in's formats or the base menu.
void changeFormatMenu(QWidget* popUp, const QString& pluginIDOrBase)
{
    // The cast yields null both for a missing pop-up and for a widget of another type, so in
    // either case the menu is left as it is.
    if (auto* formats = dynamic_cast<PelFileFormatPopUp*>(popUp))
        formats->changeMenuByPluginID(pluginIDOrBase);
}

}  // namespace

// No mode is stored for this answer: it is read from which views are attached to the pane. The
// preview is tested first, so while a transition has both it and the scroll view in the pane, the
// result is "scanning". An empty string means there is no pane or neither view is in it.
QString AppMainCntlrWindowUI::rightPaneView() const
{
    QWidget* pane = subviewOfSplit(false);
    if (!pane)
        return QString();
    if (PelUtilsMethod::isAddedView(pane, mBasePreview))
        return QStringLiteral("scanning");
    // The main and confirmation views share the same scroll view, so only the presence of
    // mForFinish_OutputView inside mTopView tells them apart.
    if (PelUtilsMethod::isAddedView(pane, mTopScrollView))
        return PelUtilsMethod::isAddedView(mTopView, mForFinish_OutputView) ? QStringLiteral("confirm")
                                                                             : QStringLiteral("main");
    return QString();
}

void AppMainCntlrWindowUI::transitionViewToScanning()
{
    QWidget* pane = subviewOfSplit(false);
    if (!pane)
        return;
    mBasePreview->setVisible(true);
    PelUtilsMethod::addViewInParentView(pane, mBasePreview);
    fillParent(mBasePreview, pane);
    // mOutputView serves both the settings band and the confirmation, where
    // setUpViewsForConfirmOutput gives it another size and other rows. It leaves the band here,
    // ahead of that use.
    PelUtilsMethod::removeViewInParentView(mBaseSettingView, mOutputView);
    PelUtilsMethod::removeViewInParentView(pane, mTopScrollView);
    mTopScrollView->setVisible(false);
    PelUtilsMethod::removeViewInParentView(mTopView, mForFinish_OutputView);
    // The rotate buttons are offered only when there is a controller and its scan mode is 0.
    // Without a controller they are hidden.
    const bool freeScan = mCntlr && mCntlr->curScanModeType() == 0;
    for (PreviewTag tag : {PreviewTag::RotateLeft, PreviewTag::RotateRight, PreviewTag::Rotate180})
        setShownView(PelUtilsMethod::itemInViewFromTag(mPreviewToolbarView, tag), freeScan);
    // Qt hides a widget when setParent changes its parent, so visibility is asserted again after
    // the insertion.
    mBasePreview->show();
    layoutPreviewToolbar();
    setNeedsDisplayMainContent();
    changeKeyView();
}

// Without a pane or a controller nothing is touched and the current view stays. Otherwise the
// order matters: mTopView gets the pane's size and the rows are laid out before the position of
// mForFinish_OutputView is worked out from both heights.
void AppMainCntlrWindowUI::transitionViewToConfirmOutput()
{
    QWidget* pane = subviewOfSplit(false);
    if (!pane || !mCntlr)
        return;
    const auto job = mCntlr->curJobListMdl();
    const int f = mCntlr->curFuncTypeApp();
    // The function type comes from the controller here, whereas updateMainTopView asks the job.
    // The plug-in menu needs both type 4 and a job; a job without a plug-in ID passes an empty
    // string, not the base key.
    changeFormatMenu(itemWithTag(MainWindowTag::FileFormat), f == 4 && job ? job->jList_PluginID().value_or(QString())
                                                      : QStringLiteral("FileFormatBaseMenuKey"));
    PelUtilsMethod::removeViewInParentView(mTopView, mTopCntlrView);
    PelUtilsMethod::removeViewInParentView(mTopView, mBaseSettingView);
    mTopScrollView->setVisible(true);
    PelUtilsMethod::addViewInParentView(pane, mTopScrollView);
    fillParent(mTopScrollView, pane);
    mTopView->resize(pane->width(), pane->height());
    setShownView(PelUtilsMethod::itemInViewFromTag(mTopView, MainWindowTag::BackToScan), true);
    if (auto* pageCount = mTopView->findChild<QLabel*>(QString::fromLatin1(kConfirmPageCountName))) {
        pageCount->setText(kd::formatString(PelBundleAccess::localizedString(QStringLiteral("ProgInfo_Scanned")),
                                            {qlonglong(mCntlr->countOfImgInfoDict())}));
        // The width follows the new text, so it is measured after setText. The lower bound of 1
        // covers an empty or invalid size hint.
        pageCount->resize(std::max(pageCount->sizeHint().width(), 1), pageCount->height());
        setShownView(pageCount, true);
    }
    setUpViewsForConfirmOutput(mCntlr->curScanModeType(), f);
    PelUtilsMethod::addViewInParentView(mTopView, mForFinish_OutputView);
    mForFinish_OutputView->show();
    QWidget* start = itemWithTag(MainWindowTag::Start);
    const double startHeight = start ? start->height() : 0.0;
    // With y pointing up this is the view's bottom edge. For a top view 600 high, a confirmation
    // view 300 high and a Start button 40 high, it is 600 - 300 - 20 = 280, less kTopMargin. A
    // missing Start button counts as height 0.
    const int y = int(std::trunc(mTopView->height() - mForFinish_OutputView->height() - M::kTopMargin -
                                 0.5 * startHeight));
    PelViewFrame::setFrame(mForFinish_OutputView,
                           QRect(0, y, mForFinish_OutputView->width(), mForFinish_OutputView->height()));
    PelUtilsMethod::removeViewInParentView(pane, mBasePreview);
    // The controller enters state 200 next; the views that depend on it follow there.
    setNeedsDisplayMainContent();
    changeKeyView();
}

// Chooses one rule by scan mode and function type, applies its visibility column by column, then
// stacks the listed rows with the button row at the bottom. Scan mode 0 uses the free tables and
// every other mode the job tables. The rows are the same widgets that layoutOutputSectionForMain
// arranges, so each of the two must set visibility afresh.
void AppMainCntlrWindowUI::setUpViewsForConfirmOutput(int scanMode, int funcType)
{
    auto row = [this](const char* name) { return mOutputRows.value(QString::fromLatin1(name)); };
    // Read once so that the visibility of PluginSetting and its place in the stack follow the same
    // answer.
    const bool plugin = pluginShowsSettingButton();
    mOutputView->setVisible(true);
    // Columns: SelOutput App UseFileName FileName Job_FileName FileType LeaveFile SaveFolder
    // PluginSetting Printer; 1 shown, 0 hidden, -1 unchanged, 2 by the plug-in.
    static const char* const columns[] = {"SelOutput", "App",       "UseFileName",   "FileName", "Job_FileName",
                                          "FileType",  "LeaveFile", "SaveFolder", "PluginSetting", "Printer"};
    // show runs parallel to columns, and order lists from top to bottom exactly the columns marked
    // 1 or 2. Keep the two in step: a hidden row left in order would still take up height, and a
    // shown row missing from it would not be placed.
    struct Rule {
        int show[10];
        QList<int> order;  // indexes into columns
    };
    // The index is the function type. Type 2, for example, shows SelOutput and Printer and stacks
    // them as {0, 9}, with the buttons below.
    const Rule freeRules[] = {
        {{1, 0, 1, 1, 0, 1, 0, 1, 0, 0}, {0, 2, 3, 5, 7}},
        {{1, 0, 1, 1, 0, 1, 0, 0, 0, 0}, {0, 2, 3, 5}},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 9}},
        {{1, 1, 1, 1, 0, 1, 0, 1, 0, 0}, {0, 1, 2, 3, 5, 7}},
        {{1, 0, 1, 1, 0, 1, 1, 1, 2, 0}, {0, 2, 3, 5, 6, 7, 8}},
    };
    // For a function type outside 0 to 4, columns marked -1 keep whatever visibility they had, but
    // they are not stacked.
    const Rule freeOther{{1, -1, -1, -1, 0, -1, -1, -1, -1, -1}, {0}};
    const Rule jobRules[] = {
        {{0, 0, 0, 0, 1, 0, 0, 1, 0, 0}, {4, 7}},
        {{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {4}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {9}},
        {{0, 1, 0, 0, 1, 0, 0, 1, 0, 0}, {1, 4, 7}},
        {{0, 0, 0, 0, 1, 0, 1, 1, 2, 0}, {4, 6, 7, 8}},
    };
    // The order is empty here, so the button row is the only one placed.
    const Rule jobOther{{0, -1, 0, 0, -1, 0, -1, -1, -1, -1}, {}};
    const bool known = funcType >= 0 && funcType <= 4;
    // The range test in known guards the array index. The reference binds to one of the local
    // rules, so no copy is made.
    const Rule& rule = scanMode == 0 ? (known ? freeRules[funcType] : freeOther)
                                     : (known ? jobRules[funcType] : jobOther);
    for (int c = 0; c < 10; ++c) {
        QWidget* view = row(columns[c]);
        if (rule.show[c] == 1)
            setShownView(view, true);
        else if (rule.show[c] == 0)
            setShownView(view, false);
        else if (rule.show[c] == 2)
            setShownView(view, plugin);
    }
    QList<QWidget*> stacked;
    for (int c : rule.order) {
        // A hidden plug-in row must not add to the height. A job of type 4 without the setting
        // stacks columns 4, 6 and 7, then the buttons.
        if (rule.show[c] == 2 && !plugin)
            continue;
        // The rows are dereferenced below without a null check, so each name used in an order must
        // be a key of mOutputRows.
        stacked << row(columns[c]);
    }
    QWidget* buttons = row("ExeFuncBtn");
    setShownView(buttons, true);
    // The button row is always appended, which keeps stacked.first() valid even when the rule's
    // order is empty.
    stacked << buttons;

    QWidget* pane = subviewOfSplit(false);
    const int width = pane ? pane->width() : mOutputView->width();
    int height = 0;
    for (QWidget* view : stacked)
        height += view->height();
    PelViewFrame::setFrame(mOutputView, QRect(0, 0, width, height));
    QWidget* first = stacked.first();
    // Only the top row is positioned by hand; sortViews takes the others from there. With rows of
    // 30, 40 and 50 the view is 120 high and the first row's bottom edge lies at 90.
    PelViewFrame::setFrame(first, QRect(0, height - first->height(), width, first->height()));
    PelUtilsMethod::sortViews(stacked);

    setTitleOfTag(MainWindowTag::ConfirmCancel, tr_("ConfirmBtn_Terminate"));
    // Types 0 and 4 share the file title. An unknown type leaves the previous title on the button.
    switch (funcType) {
    case 0:
    case 4: setTitleOfTag(MainWindowTag::ConfirmExecute, tr_("ConfirmBtn_File")); break;
    case 1: setTitleOfTag(MainWindowTag::ConfirmExecute, tr_("ConfirmBtn_Mail")); break;
    case 2: setTitleOfTag(MainWindowTag::ConfirmExecute, tr_("ConfirmBtn_Print")); break;
    case 3: setTitleOfTag(MainWindowTag::ConfirmExecute, tr_("ConfirmBtn_App")); break;
    default: break;
    }
    adjustLayoutInOutputView();
}

// Detaches both the confirmation view and the preview, so it serves the way back from either. The
// settings band is not put back here: updateMainTopView adds it again when a section is open.
void AppMainCntlrWindowUI::transitionViewToMain()
{
    QWidget* pane = subviewOfSplit(false);
    if (!pane)
        return;
    PelUtilsMethod::removeViewInParentView(mTopView, mForFinish_OutputView);
    PelUtilsMethod::removeViewInParentView(pane, mBasePreview);
    mTopScrollView->setVisible(true);
    PelUtilsMethod::addViewInParentView(pane, mTopScrollView);
    fillParent(mTopScrollView, pane);
    PelUtilsMethod::addViewInParentView(mTopView, mTopCntlrView);
    mTopCntlrView->show();
    PelViewFrame::setFrame(mTopCntlrView, QRect(0, mTopView->height() - mTopCntlrView->height() - M::kTopMargin,
                                                mTopView->width(), mTopCntlrView->height()));
    // The controller enters state 0 next and drops the job copy and the edited names; the
    // views that depend on the main state follow when it is entered.
    if (mCntlr) {
        mCntlr->setTmpJobSettingMdl(nullptr);
        mCntlr->setTmpWriteFileNameArray(std::nullopt);
    }
    setNeedsDisplayMainContent();
}

// Arranges the panel for two independent flags: freeScan drops the rows and buttons that belong to
// a job, and fullAuto drops the scan settings button. updateMainTopView calls it before placing
// the band, since the band hangs from the panel's final bottom edge and its arrow points at a
// button placed here.
void AppMainCntlrWindowUI::layoutJobPanelForJob(bool freeScan, bool fullAuto)
{
    auto row = [this](const char* name) { return mPanelRows.value(QString::fromLatin1(name)); };
    QWidget* titleRow = row("Title");
    setShownView(PelUtilsMethod::itemInViewFromTag(titleRow, MainWindowTag::FreeScanName), freeScan);
    setShownView(PelUtilsMethod::itemInViewFromTag(titleRow, MainWindowTag::JobTitleCaption), !freeScan);
    // The title's enclosing widget is switched, so whatever else sits in it disappears along with
    // the title.
    if (QWidget* title = PelUtilsMethod::itemInViewFromTag(titleRow, MainWindowTag::JobTitle))
        setShownView(title->parentWidget(), !freeScan);
    setShownView(row("SelOutput"), !freeScan);
    setShownView(row("Confirm"), !freeScan);
    QWidget* scanButton = itemWithTag(MainWindowTag::ScanSettingsDisclosure);
    QWidget* outputButton = itemWithTag(MainWindowTag::OutputSettingsDisclosure);
    setShownView(scanButton, !fullAuto);
    setShownView(outputButton, !freeScan);

    // The rows are stacked from the top of a panel tall enough for all of them; the panel
    // is trimmed to the disclosure row afterwards.
    int allRows = 0;
    // Hidden rows are counted too, so the height suffices for any combination. The panel must grow
    // back first because the previous pass trimmed it.
    for (QWidget* view : mPanelRows)
        allRows += view->height();
    mTopCntlrView->resize(mTopCntlrView->width(), allRows);
    // This is a plain Qt move, where y 0 is the top edge, unlike the y-up frames of PelViewFrame.
    // It anchors the first row of the stack.
    row("Start")->move(row("Start")->x(), 0);
    // Rows hidden for a free scan are left out of the list, so they leave no gap between the
    // others.
    QList<QWidget*> rows{row("Start"), titleRow};
    if (!freeScan)
        rows << row("SelOutput");
    rows << row("DeviceBtn");
    if (!freeScan)
        rows << row("Confirm");
    rows << row("Continious") << row("FullAuto") << row("SettingBtn");
    PelUtilsMethod::sortViews(rows);

    QWidget* holder = row("SettingBtn");
    const int W = holder->width();
    // When exactly one flag is set, exactly one button is visible and it is centred: a holder 300
    // wide and a button 101 wide give x 99. Otherwise both are visible, or both hidden, and they
    // stand 5 to each side of the middle: with a scan button 100 wide, it spans 45 to 145 and the
    // output button starts at 155.
    if (fullAuto != freeScan) {
        QWidget* shown = fullAuto ? outputButton : scanButton;
        PelViewFrame::setFrameX(shown, int(std::trunc((W - shown->width()) * 0.5)));
    } else {
        PelViewFrame::setFrameX(scanButton, int(std::trunc(W * 0.5)) - 5 - scanButton->width());
        PelViewFrame::setFrameX(outputButton, int(std::trunc(W * 0.5)) + 5);
    }
    // The panel ends at the bottom of the disclosure row.
    const QRect panel = PelViewFrame::frame(mTopCntlrView);
    // In y-up terms this is the unused height below the disclosure row. A panel at y 200, 400
    // high, with the row at 60 becomes y 260, height 340, so its top edge stays at 600.
    const int rowY = PelViewFrame::frame(holder).y();
    if (rowY != 0) {
        const QRect trimmed(panel.x(), panel.y() + rowY, panel.width(), panel.height() - rowY);
        // Moving the panel's bottom edge keeps the rows where they stand on screen.
        PelViewFrame::setFrame(mTopCntlrView, trimmed);
    }
}

// Arranges the shared output rows for the settings band and leaves mOutputView just high enough
// for them. The caller must run it before reading the section's height. An unknown function type
// returns early, with the four rows below hidden and the size unchanged.
void AppMainCntlrWindowUI::layoutOutputSectionForMain(int funcType, bool pluginSetting)
{
    auto row = [this](const char* name) { return mOutputRows.value(QString::fromLatin1(name)); };
    for (const char* name : {"SelOutput", "UseFileName", "Job_FileName", "ExeFuncBtn"})
        setShownView(row(name), false);
    QList<QWidget*> shown;
    QList<QWidget*> hidden;
    switch (funcType) {
    case 0:
        shown = {row("FileName"), row("FileType"), row("SaveFolder")};
        hidden = {row("App"), row("LeaveFile"), row("PluginSetting"), row("Printer")};
        break;
    case 1:
        shown = {row("FileName"), row("FileType")};
        hidden = {row("App"), row("LeaveFile"), row("SaveFolder"), row("PluginSetting"), row("Printer")};
        break;
    case 2:
        shown = {row("Printer")};
        hidden = {row("App"), row("FileName"), row("FileType"), row("LeaveFile"), row("SaveFolder"),
                  row("PluginSetting")};
        break;
    case 3:
        shown = {row("App"), row("FileName"), row("FileType"), row("SaveFolder")};
        hidden = {row("LeaveFile"), row("PluginSetting"), row("Printer")};
        break;
    case 4:
        shown = {row("FileName"), row("FileType"), row("LeaveFile"), row("SaveFolder")};
        hidden = {row("App"), row("Printer")};
        // Being added last, this row becomes the bottom one, and the trimming further down
        // measures from it.
        if (pluginSetting)
            shown << row("PluginSetting");
        else
            hidden << row("PluginSetting");
        break;
    default:
        return;
    }
    for (QWidget* view : shown)
        setShownView(view, true);
    for (QWidget* view : hidden)
        setShownView(view, false);
    // The output view keeps its full height while the rows are placed from its top; then it
    // is trimmed at its bottom to the last row.
    int total = 0;
    // Hidden rows count as well, so there is room for every selection even after an earlier pass
    // trimmed the view.
    for (QWidget* view : mOutputRows)
        total += view->height();
    mOutputView->resize(mOutputView->width(), std::max(total, mOutputView->height()));
    QWidget* first = shown.first();
    PelViewFrame::setFrame(first, QRect(PelViewFrame::frame(first).x(), mOutputView->height() - first->height(),
                                        first->width(), first->height()));
    PelUtilsMethod::sortViews(shown);
    // The space below the last row is cut off: in a view 500 high whose last row has its bottom
    // edge at 360, the new height is 140.
    const int lastY = PelViewFrame::frame(shown.last()).y();
    // Trimming the bottom: the rows keep their distance to the top edge. The output view is
    // out of the band here; the band places it afterwards.
    mOutputView->resize(mTopView->width(), mOutputView->height() - lastY);
}

// Rebuilds the main view for the selected job: settles which section is open, lays out the panel,
// hangs the band below it and moves the band there, animated or at once. It runs only in states 0
// to 99, so the confirmation's state 200 is excluded, and only with a job.
void AppMainCntlrWindowUI::updateMainTopView(bool animated)
{
    if (!mCntlr || state() < 0 || state() > 99)
        return;
    const auto job = mCntlr->curJobListMdl();
    if (!job)
        return;
    const bool initialized = mCntlr->isInitialized();
    // Before initialization the band starts with no height, and the initialized test further down
    // keeps that first layout from being animated.
    if (!initialized)
        mBaseSettingView->resize(mTopView->width(), 0);
    // The frame must be taken before the layout below changes it, because it is where the
    // animation begins.
    const QRect start = PelViewFrame::frame(mBaseSettingView);

    if (auto* firstName = qobject_cast<QLabel*>(itemWithTag(MainWindowTag::FreeScanName)))
        firstName->setText(tr_("JobList_First"));
    setShownView(PelUtilsMethod::itemInViewFromTag(mTopView, MainWindowTag::BackToScan), false);
    setShownView(mTopView->findChild<QLabel*>(QString::fromLatin1(kConfirmPageCountName)), false);

    // Row 0 of the job table is the free scan entry.
    const int r = mCntlr->selectedIndexOfMainJobTableView();
    const bool freeScan = r == 0;
    const auto scan = job->jList_ScanSettingMdl();
    const bool fullAuto = scan && scan->isFullAutoMode();
    const auto settings = mCntlr->appSettingObj();
    bool scanOpen = settings && settings->isSelectedScanSetting();
    bool outputOpen = settings && settings->isSelectedOutputSetting();
    // An open section whose disclosure button is about to be hidden is closed in the settings as
    // well. The open flags can only be true when settings exists, so the pointer is valid in both
    // branches.
    if (fullAuto && scanOpen) {
        settings->setIsSelectedScanSetting(false);
    } else if (freeScan && outputOpen) {
        settings->setIsSelectedOutputSetting(false);
    }
    // Read again because the setters above may have changed the values, and the buttons must match
    // the settings.
    scanOpen = settings && settings->isSelectedScanSetting();
    outputOpen = settings && settings->isSelectedOutputSetting();
    setDisclosureStates(scanOpen, outputOpen);

    layoutJobPanelForJob(freeScan, fullAuto);

    // Both sections leave the band first, so at most one is in it after the choice below.
    PelUtilsMethod::removeViewInParentView(mBaseSettingView, mScannerView);
    PelUtilsMethod::removeViewInParentView(mBaseSettingView, mOutputView);
    changeFormatMenu(itemWithTag(MainWindowTag::FileFormat), job->jList_FunctionType() == PelFuncSettingMdl::FuncPlugin ? job->jList_PluginID().value_or(QString())
                                                                         : QStringLiteral("FileFormatBaseMenuKey"));
    QWidget* section = nullptr;
    QWidget* sectionButton = nullptr;
    // If both sections are marked open, the scan settings win. With neither, section stays null
    // and the band later collapses.
    if (scanOpen) {
        section = mScannerView;
        sectionButton = itemWithTag(MainWindowTag::ScanSettingsDisclosure);
    } else if (!freeScan && outputOpen) {
        section = mOutputView;
        sectionButton = itemWithTag(MainWindowTag::OutputSettingsDisclosure);
        layoutOutputSectionForMain(job->jList_FunctionType(), pluginShowsSettingButton());
    }
    if (section) {
        PelUtilsMethod::addViewInParentView(mTopView, mBaseSettingView);
        const int panelY = PelViewFrame::frame(mTopCntlrView).y();
        // panelY is the panel's bottom edge, so the band extends downwards from it. With panelY
        // 500 and a section 200 high, the band's y is 300 less kBandGap and its height is 200 plus
        // kBandExtra.
        PelViewFrame::setFrame(mBaseSettingView, QRect(0, panelY - section->height() - M::kBandGap, mTopView->width(),
                                                       section->height() + M::kBandExtra));
        PelUtilsMethod::addViewInParentView(mBaseSettingView, section);
        section->show();
        PelViewFrame::setFrame(section, QRect(0, M::kBandSectionY, mBaseSettingView->width(), section->height()));
        const QWidget* holder = mPanelRows.value(QStringLiteral("SettingBtn"));
        const QRect b = PelViewFrame::frame(sectionButton);
        // The arrow aims at the button's centre on the bottom edge of its row. A button at x 45,
        // 101 wide, gives 95. The conversion depends on both views' positions, so the panel and
        // the band must already be placed.
        const QPoint tip(int(b.x() + b.width() * 0.5), 0);
        mBaseSettingView->setArrowOrigin(QPointF(PelViewFrame::convertPoint(tip, holder, mBaseSettingView)));
    } else {
        mBaseSettingView->setArrowOrigin(QPointF(0, 0));
    }
    reflectValueMainView();
    changeEnabledCntlr();

    const QRect B = PelViewFrame::frame(mBaseSettingView);
    // The closed band is a zero-height strip at its own top edge: y 300 with height 200 becomes y
    // 500 with height 0. It therefore opens downwards and closes upwards.
    const QRect collapsed(B.x(), B.y() + B.height(), B.width(), 0);
    QRect from;
    QRect to;
    // A band that was already open moves from its old frame, also when switching from one section
    // to the other. If it was closed and stays closed, from and to are equal and nothing is
    // animated.
    if (section) {
        from = start.height() != 0 ? start : collapsed;
        to = B;
    } else {
        from = start.height() != 0 ? start : collapsed;
        to = collapsed;
    }
    if (animated && initialized && from != to) {
        mBaseSettingView->show();
        // The animation works on Qt geometry, while from and to are y-up frames. Each is applied
        // and read back as geometry, then the band returns to its starting place.
        PelViewFrame::setFrame(mBaseSettingView, from);
        const QRect fromQt = mBaseSettingView->geometry();
        PelViewFrame::setFrame(mBaseSettingView, to);
        const QRect toQt = mBaseSettingView->geometry();
        mBaseSettingView->setGeometry(fromQt);
        // An installed mBandAnimator takes the place of the built-in half-second animation and
        // receives the band with its start and end geometry.
        if (mBandAnimator) {
            mBandAnimator(mBaseSettingView, fromQt, toQt);
        } else {
            QPropertyAnimation animation(mBaseSettingView, "geometry");
            animation.setDuration(500);
            animation.setEasingCurve(QEasingCurve::InOutQuad);
            animation.setStartValue(fromQt);
            animation.setEndValue(toQt);
            // The local loop keeps this call waiting until the animation ends, which also keeps
            // the stack-allocated animation alive. User input is held back meanwhile, but timers
            // and other events still run and can reach this object.
            QEventLoop loop;
            QObject::connect(&animation, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
            animation.start();
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        // Sets the final geometry explicitly, so the result does not depend on where the animator
        // left the band.
        mBaseSettingView->setGeometry(toQt);
        // A pending finishing pass is dropped before a new one is queued, so updates in quick
        // succession do not pile up under the same key.
        kd::Delayed::cancelPreviousPerformRequests(this, kAfterUpdateKey);
        kd::Delayed::performAfterDelay(this, kAfterUpdateKey, [this] { afterProcessOfUpdateMainTopView(); }, 0.0);
        return;
    }
    PelViewFrame::setFrame(mBaseSettingView, to);
    afterProcessOfUpdateMainTopView();
}

// The common end of both paths in updateMainTopView. It runs after the band has its final frame,
// so the content size is adjusted to the finished layout.
void AppMainCntlrWindowUI::afterProcessOfUpdateMainTopView()
{
    adjustTopViewContentSize();
    setNeedsDisplayMainContent();
    changeKeyView();
}

// Missing buttons are skipped. In Qt, setChecked emits toggled when the state changes but not
// clicked, and it has no effect on a button that is not checkable.
void AppMainCntlrWindowUI::setDisclosureStates(bool scanOpen, bool outputOpen)
{
    if (auto* button = qobject_cast<QAbstractButton*>(itemWithTag(MainWindowTag::ScanSettingsDisclosure)))
        button->setChecked(scanOpen);
    if (auto* button = qobject_cast<QAbstractButton*>(itemWithTag(MainWindowTag::OutputSettingsDisclosure)))
        button->setChecked(outputOpen);
}
