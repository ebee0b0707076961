// The main window's geometry: the split view's limits, the preview area's size, and the
// layout pass that follows every frame change of the watched views.
#include "AppMainCntlrWindowUI.h"

#include "AppMainCntlrPreview.h"
#include "KdPreImageView.h"
#include "KdPreviewTopbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QLayout>
#include <QSplitter>
#include <QStyle>

#include <cmath>

#include "AppMainCntlr.h"
#include "PelMainWindowMetrics.h"
#include "PelUtilsMethod.h"
#include "PelViewFrame.h"
#include "PreviewTags.h"

namespace {

namespace M = PelMainWindowMetrics;

// Reports the frame changes of the views the layout pass follows.
class FrameWatcher : public QObject {
public:
    // The parent owns the watcher, while the UI pointer is held raw and must stay valid for as
    // long as events can arrive.
    FrameWatcher(AppMainCntlrWindowUI* ui, QObject* parent) : QObject(parent), mUI(ui) {}

    // Qt has already applied the new geometry when it delivers these events, so the layout pass
    // can read the view's current frame.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            if (auto* view = qobject_cast<QWidget*>(watched))
                mUI->viewFrameDidChange(view);
        }
        // The event is only observed: returning true would stop it from reaching the view, whose
        // own resize handling would then be skipped.
        return false;
    }

private:
    AppMainCntlrWindowUI* mUI;
};

}  // namespace

// Needs the views built and both panes in the splitter, since widget(1) and the scroll view are
// used unchecked. Each call adds another watcher, so a second call would run the layout pass twice
// per change.
void AppMainCntlrWindowUI::installFrameWatchers()
{
    auto* watcher = new FrameWatcher(this, mWindow);
    // The viewport is watched besides its scroll view because a scroll bar that appears or goes
    // away changes the viewport's width while the scroll view keeps its size.
    for (QWidget* view : {mTopView, static_cast<QWidget*>(mTopScrollView), static_cast<QWidget*>(mPreviewScrollView),
                          mSplitView->widget(1), mBasePreview, mTopScrollView->viewport()})
        view->installEventFilter(watcher);
}

// Index 0 is the left pane and 1 the right. Gives null until the splitter holds both, so callers
// have to check.
QWidget* AppMainCntlrWindowUI::subviewOfSplit(bool left) const
{
    if (!mSplitView || mSplitView->count() < 2)
        return nullptr;
    return mSplitView->widget(left ? 0 : 1);
}

void AppMainCntlrWindowUI::splitViewWillResizeSubviews()
{
    QWidget* left = subviewOfSplit(true);
    QWidget* right = subviewOfSplit(false);
    if (!left || !right)
        return;
    const M::PaneFrames frames = M::splitViewResizeSubviews(mSplitView->size(), left->geometry(), right->geometry(),
                                                           mSplitView->handleWidth());
    // Sizes are set only when a width really differs, so panes already within the limits cause no
    // further resize events.
    if (frames.left.width() != left->width() || frames.right.width() != right->width())
        mSplitView->setSizes({frames.left.width(), frames.right.width()});
}

// Collects the window's current measurements and leaves the calculation to the metrics code.
// Nothing is moved here.
QSizeF AppMainCntlrWindowUI::previewSizeByMainWindow(bool atMinimumWindowSize) const
{
    M::PreviewInput in;
    // The window size includes the title bar and borders, whereas the content height taken next
    // does not.
    in.windowFrame = mWindow->frameGeometry().size();
    in.contentHeight = contentView() ? contentView()->height() : mWindow->height();
    const QWidget* left = subviewOfSplit(true);
    in.leftPaneWidth = left ? left->width() : 0;
    in.toolbarHeight = mPreviewToolbarView->height();
    in.topbarCollapsed = isThumbnailViewCollapsed();
    in.windowMinSize = mWindow->minimumSize();
    return M::previewSize(in, atMinimumWindowSize);
}

// Moves the tool bar's items horizontally only. Positions depend on the bar's width, the width of
// each item present and the scan mode.
void AppMainCntlrWindowUI::layoutPreviewToolbar()
{
    QMap<int, int> widths;
    // Walks the tags as one unbroken integer range, so an item must have a tag between these two
    // to be placed. Tags with no item are left out of the map.
    for (int tag = kd::tagValue(PreviewTag::ZoomIn); tag <= kd::tagValue(PreviewTag::PageCaption); ++tag) {
        if (QWidget* item = PelUtilsMethod::itemInViewFromTag(mPreviewToolbarView, tag))
            widths.insert(tag, item->width());
    }
    // Without a controller the layout falls back to the one for the other modes.
    const bool freeScan = mCntlr && mCntlr->curScanModeType() == 0;
    const QMap<int, int> xs = M::previewToolbarXs(mPreviewToolbarView->width(), widths, freeScan);
    for (auto it = xs.cbegin(); it != xs.cend(); ++it)
        PelViewFrame::setFrameX(PelUtilsMethod::itemInViewFromTag(mPreviewToolbarView, it.key()), it.value());
}

// Runs ahead of the guards in viewFrameDidChange, so these sizes are kept even during a layout
// pass and before a controller is set.
void AppMainCntlrWindowUI::followParentSize(QWidget* view)
{
    // What the views' sizing springs do: the right pane's view fills it, the setting area
    // is as wide as its scroll view, and the preview area stacks top bar, picture and tool
    // bar.
    QWidget* pane = subviewOfSplit(false);
    if (view == pane) {
        for (QWidget* child : {static_cast<QWidget*>(mTopScrollView), mBasePreview}) {
            if (child->parentWidget() == pane)
                child->setGeometry(0, 0, pane->width(), pane->height());
        }
    } else if (view == mTopScrollView->viewport()) {
        const int width = mTopScrollView->viewport()->width();
        // The height is kept, as it depends on the content. A changed width makes the top view
        // send its own resize event, which starts the layout pass for that view.
        if (width > 0 && mTopView->width() != width)
            mTopView->resize(width, mTopView->height());
    } else if (view == mBasePreview) {
        const int w = mBasePreview->width();
        const int h = mBasePreview->height();
        // The top bar and the picture's scroll view follow the area by themselves.
        const int bar = mPreviewToolbarView->height();
        // The bar sits on the bottom edge: in an area 600 high a bar of 40 gets y 560. When the
        // area is lower than the bar, y stops at 0.
        mPreviewToolbarView->setGeometry(0, std::max(h - bar, 0), w, bar);
    }
}

// Entry point for the frame watcher. It first sizes the dependent views, then runs the layout that
// belongs to the controller's current state; other states get no further layout.
void AppMainCntlrWindowUI::viewFrameDidChange(QWidget* view)
{
    followParentSize(view);
    // The scroll view's visible area stands for the scroll view.
    if (view == mTopScrollView->viewport())
        view = mTopScrollView;
    if (!mCntlr || mInLayoutPass)
        return;
    // The pass moves views itself; their frame changes must not start it again.
    mInLayoutPass = true;
    const int s = state();
    if (s >= 100 && s <= 105) {
        if (view == mPreviewScrollView || view == mBasePreview) {
            layoutPreviewToolbar();
            // The page is fitted again: updatePreview with pages, else setPreviewArea.
            mPreview->previewFrameDidChange();
        }
        // Created on first need and reused afterwards, with the scroll view as its parent.
        if (!mCornerView) {
            mCornerView = new KdBasePreview(mPreviewScrollView);
            mCornerView->setObjectName(QStringLiteral("cornerView"));
        }
        // A square as wide as a scroll bar covers the bottom right corner: with an extent of 16 in
        // a 400 by 300 view it lies at 384, 284. It shows only when both bars do, since only then
        // is there a gap between them.
        const int w = mPreviewScrollView->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        mCornerView->setGeometry(mPreviewScrollView->width() - w, mPreviewScrollView->height() - w, w, w);
        mCornerView->setVisible(mPreviewScrollView->verticalScrollBar()->isVisible() &&
                                mPreviewScrollView->horizontalScrollBar()->isVisible());
    } else if (s == AppMainCntlr::kStateConfirm && (view == mTopView || view == mTopScrollView)) {
        const int T = mTopView->width();
        if (QWidget* brand = PelUtilsMethod::itemInViewFromTag(mTopView, MainWindowTag::TopBrandPicture); brand && brand->parentWidget() == mTopView)
            PelViewFrame::setFrameX(brand, int(std::trunc((T - brand->width()) * 0.5)));
        // The output section and its rows are as wide as the setting area, so the buttons
        // centred in it below stay inside their row at any window width.
        if (mOutputView->parentWidget() == mTopView) {
            mOutputView->resize(T, mOutputView->height());
            for (QWidget* row : mOutputRows) {
                if (row && row->parentWidget() == mOutputView)
                    row->resize(T, row->height());
            }
        }
        QWidget* buttons = mOutputRows.value(QStringLiteral("ExeFuncBtn"));
        if (buttons && buttons->parentWidget() == mOutputView) {
            // The two buttons stand 5 pixels either side of the middle. With T 400 and a back
            // button 90 wide, back starts at 105 and ends at 195, and execute starts at 205.
            if (QWidget* back = PelUtilsMethod::itemInViewFromTag(buttons, MainWindowTag::ConfirmCancel))
                PelViewFrame::setFrameX(back, int(std::trunc(T * 0.5 - back->width() - 5)));
            if (QWidget* exec = PelUtilsMethod::itemInViewFromTag(buttons, MainWindowTag::ConfirmExecute))
                PelViewFrame::setFrameX(exec, int(std::trunc(T * 0.5 + 5)));
        }
    } else if (s == AppMainCntlr::kStateMain && (view == mTopView || view == mTopScrollView)) {
        // Editing ends before any row is moved or resized.
        if (isShortLifeTextInEditing())
            endEditingShortLifeText(false);
        const int T = mTopView->width();
        if (mTopCntlrView->parentWidget() == mTopView)
            mTopCntlrView->setGeometry(0, mTopCntlrView->y(), T, mTopCntlrView->height());
        if (QWidget* brand = PelUtilsMethod::itemInViewFromTag(mTopView, MainWindowTag::TopBrandPicture); brand && brand->parentWidget() == mTopView)
            PelViewFrame::setFrameX(brand, int(std::trunc((T - brand->width()) * 0.5)));
        QWidget* startRow = mPanelRows.value(QStringLiteral("Start"));
        QWidget* holder = mPanelRows.value(QStringLiteral("SettingBtn"));
        // Rows are widened first because the start button and the pair of disclosure buttons are
        // centred on their row's width below.
        for (QWidget* row : mPanelRows)
            row->resize(T, row->height());
        if (QWidget* start = PelUtilsMethod::itemInViewFromTag(startRow, MainWindowTag::Start))
            PelViewFrame::setFrameX(start, int(std::trunc((startRow->width() - start->width()) * 0.5)));
        QWidget* scanButton = PelUtilsMethod::itemInViewFromTag(holder, MainWindowTag::ScanSettingsDisclosure);
        QWidget* outputButton = PelUtilsMethod::itemInViewFromTag(holder, MainWindowTag::OutputSettingsDisclosure);
        if (scanButton && outputButton) {
            // isHidden tells whether the button itself was hidden; isVisible would also be false
            // when merely an ancestor is not shown.
            const M::PairX xs = M::centredPair(holder->width(), scanButton->width(), outputButton->width(),
                                               !scanButton->isHidden(), !outputButton->isHidden());
            PelViewFrame::setFrameX(scanButton, xs.first);
            PelViewFrame::setFrameX(outputButton, xs.second);
            const auto settings = mCntlr->appSettingObj();
            // If both settings are selected, the scan button wins.
            QWidget* open = settings && settings->isSelectedScanSetting()       ? scanButton
                            : settings && settings->isSelectedOutputSetting() ? outputButton
                                                                               : nullptr;
            if (open) {
                const QRect b = PelViewFrame::frame(open);
                // The arrow points at the middle of the open button, so this has to follow the two
                // moves above. A button at x 100 and 80 wide gives 140, which is then converted
                // from the row's coordinates to the setting view's.
                const QPoint tip(int(b.x() + b.width() * 0.5), 0);
                mBaseSettingView->setArrowOrigin(QPointF(PelViewFrame::convertPoint(tip, holder, mBaseSettingView)));
            } else {
                mBaseSettingView->setArrowOrigin(QPointF(0, 0));
            }
        }
        // Widened before its sections, which copy its width in the loop below.
        if (mBaseSettingView->parentWidget() == mTopView)
            mBaseSettingView->resize(T, mBaseSettingView->height());
        for (QWidget* section : {mScannerView, mOutputView}) {
            if (section->parentWidget() == mBaseSettingView)
                section->setGeometry(0, section->y(), mBaseSettingView->width(), section->height());
        }
        // Comes last, when the widths are final, and still inside the pass, so a resize of the top
        // view here does not start another one.
        adjustTopViewContentSize();
    }
    // Every path after the flag is set must reach this line; an early return in between would
    // block all later passes.
    mInLayoutPass = false;
}

// ---- Window frame and panes ---------------------------------------------------------------

QRect AppMainCntlrWindowUI::mainWindowFrame() const
{
    // Position and size without the window's border, matching what setMainWindowFrame applies, so
    // a saved frame restores without drifting by the title bar's height.
    return mWindow->geometry();
}

void AppMainCntlrWindowUI::setMainWindowFrame(const QRect& frame)
{
    mWindow->setGeometry(frame);
}

QRect AppMainCntlrWindowUI::visibleScreenFrame() const
{
    QScreen* screen = mWindow->screen() ? mWindow->screen() : QApplication::primaryScreen();
    // The available area leaves out space reserved by the system, such as a task bar. The fixed
    // rectangle serves when there is no screen at all.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

std::optional<QSize> AppMainCntlrWindowUI::jobListViewSize() const
{
    const QWidget* left = subviewOfSplit(true);
    if (!left)
        return std::nullopt;
    return left->size();
}

// Only the width is used, as the splitter determines the height.
void AppMainCntlrWindowUI::setJobListViewSize(const QSize& size)
{
    if (!subviewOfSplit(true))
        return;
    // The split view as wide as the window makes it now, not as it was before a restored frame.
    if (mWindow->layout())
        mWindow->layout()->activate();
    // The outer layout is activated before this one, because the content view needs its own new
    // size before it can size the split view.
    if (contentView() && contentView()->layout())
        contentView()->layout()->activate();
    const int total = mSplitView->width() - mSplitView->handleWidth();
    // With a splitter 1000 wide, a handle of 10 and a requested 300, the right pane gets 690. A
    // request that leaves too little gives the right pane its minimum instead; the sum then
    // exceeds the total and QSplitter scales both to fit, after which the pane limits are applied
    // to the result.
    mSplitView->setSizes({size.width(), std::max(total - size.width(), M::kRightPaneMinWidth)});
    splitViewWillResizeSubviews();
}

// A missing top bar counts as not collapsed.
bool AppMainCntlrWindowUI::isThumbnailViewCollapsed() const
{
    return mPreview->topbar() && mPreview->topbar()->isShrinked();
}

void AppMainCntlrWindowUI::setThumbnailViewCollapsed(bool collapsed)
{
    // Without a top bar the request is dropped, not remembered for later.
    if (KdPreviewTopbar* bar = mPreview->topbar())
        bar->setShrinked(collapsed);
}
