// Sizes that follow the localized titles and the content: buttons and yes/no matrices grown
// to their titles, the process window around its texts and buttons, the one-time offer panel
// around its message, and the setting area's height for the open section.
#include "AppMainCntlrWindowUI.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QMainWindow>
#include <QRadioButton>
#include <QScrollArea>

#include <cmath>

#include "AppMainCntlr.h"
#include "Foundation/Format.h"
#include "KdUI.h"
#include "KdAnimationImageView.h"
#include "KdButtonCell.h"
#include "EvernoteSheetTags.h"
#include "KdHUDWindow.h"
#include "PelBundleAccess.h"
#include "PelMainWindowMetrics.h"
#include "PelRadioMatrix.h"
#include "PelUtilsMethod.h"
#include "PelViewFrame.h"
#include "PreviewTags.h"

namespace {

namespace M = PelMainWindowMetrics;

QString tr_(const char* key)
{
    return PelBundleAccess::localizedString(QString::fromLatin1(key));
}

int iconWidth(const QAbstractButton* button)
{
    if (auto* themed = dynamic_cast<const KdButton*>(button); themed && !themed->cell()->image.isNull())
        return themed->cell()->image.width();
    return button && !button->icon().isNull() ? button->iconSize().width() : 0;
}

QString textOf(const QWidget* view)
{
    if (auto* label = qobject_cast<const QLabel*>(view))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(view))
        return button->text();
    return QString();
}

}  // namespace

int AppMainCntlrWindowUI::fitWidthOfTitle(const QWidget* control, const QString& title)
{
    if (!control || title.isEmpty())
        return 0;
    // A themed button measures with the attributes its cell draws the title with.
    QFont font = control->font();
    if (auto* themed = dynamic_cast<const KdButton*>(control)) {
        const_cast<KdButton*>(themed)->syncCell();
        font = themed->cell()->dictForAttributedString().font;
    }
    const float width = PelUtilsMethod::frameWidthFitString(title, &font, 1.0f);
    return std::isfinite(width) && width > 0 ? int(width) : 0;
}

void AppMainCntlrWindowUI::fitImageButton(MainWindowTag tag)
{
    auto* button = qobject_cast<QAbstractButton*>(itemWithTag(tag));
    if (!button || button->text().isEmpty())
        return;
    button->resize(fitWidthOfTitle(button, button->text()) + iconWidth(button), button->height());
}

void AppMainCntlrWindowUI::fitRadioMatrix(MainWindowTag tag, bool addImage)
{
    auto* matrix = dynamic_cast<PelRadioMatrix*>(itemWithTag(tag));
    if (!matrix)
        return;
    int w = 0;
    for (int column : {0, 1}) {
        const QRadioButton* cell = matrix->cellAtColumn(column);
        if (cell)
            w = std::max(w, fitWidthOfTitle(cell, cell->text()));
    }
    if (addImage)
        w += iconWidth(matrix->cellAtColumn(1));
    // A cell draws its radio mark beside the title; a cell with a title keeps room for it.
    if (w > 0)
        w += matrix->markWidth();
    if (w < 0)
        return;
    matrix->setCellSize(QSize(w, matrix->cellSize().height()));
    matrix->resize(2 * w, matrix->height());
}

void AppMainCntlrWindowUI::adjustLayoutInMainTop()
{
    // Row labels end where the controls begin; a label longer than its column starts further
    // left instead of being cut.
    for (QWidget* view : {mTopView, mOutputView, mScannerView}) {
        if (!view)
            continue;
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (!(label->alignment() & Qt::AlignRight) || label->text().isEmpty())
                continue;
            const int right = label->geometry().right() + 1;
            const int need = label->fontMetrics().horizontalAdvance(label->text()) + 2;
            if (need > label->width() && right - need >= 0)
                label->setGeometry(right - need, label->y(), need, label->height());
        }
    }
    // The scan button is the theme's round part with the title on it: its frame is the part's
    // whole extent, centred in its row, which keeps 8 above and below it.
    if (auto* start = dynamic_cast<KdButton*>(itemWithTag(MainWindowTag::Start))) {
        const QSize parts = start->partsExtent();
        if (!parts.isEmpty()) {
            // As wide as its picture, never wider: the picture is drawn at the frame's left, so
            // a frame widened for its title put the picture beside the button's middle.
            const int w = parts.width();
            const int h = std::max(parts.height(), start->height());
            QWidget* row = start->parentWidget();
            row->resize(row->width(), std::max(row->height(), h + 16));
            start->setGeometry((row->width() - w) / 2, (row->height() - h) / 2, w, h);
        }
    }
    // The preview's tool buttons are as wide as their titles and the theme's end pieces.
    for (int tag = kd::tagValue(PreviewTag::ZoomIn); tag <= kd::tagValue(PreviewTag::Help); ++tag) {
        auto* tool = dynamic_cast<KdButton*>(itemWithTag(tag));
        if (!tool || tool->text().isEmpty())
            continue;
        const int w = std::max({tool->width(), tool->partsExtent().width(),
                                fitWidthOfTitle(tool, tool->text()) + iconWidth(tool)});
        tool->resize(w, std::max(tool->height(), tool->partsExtent().height()));
    }
    fitImageButton(MainWindowTag::ScanSettingsDisclosure);
    fitImageButton(MainWindowTag::OutputSettingsDisclosure);
    fitRadioMatrix(MainWindowTag::ScannerKey, true);
    for (MainWindowTag tag : {MainWindowTag::ConfirmOutput, MainWindowTag::ContinuousScan, MainWindowTag::FullAuto, MainWindowTag::Deskew, MainWindowTag::TextDirection, MainWindowTag::UseDriverSetting, MainWindowTag::FileNameRule, MainWindowTag::LeaveFile})
        fitRadioMatrix(tag, false);
    // The driver-settings button stands at the right end of its row, 8 after the matrix.
    QWidget* matrix = itemWithTag(MainWindowTag::UseDriverSetting);
    QWidget* button = itemWithTag(MainWindowTag::DriverSettingButton);
    if (matrix && button && matrix->parentWidget()) {
        QWidget* row = matrix->parentWidget();
        row->resize(matrix->width() + button->width() + 8, row->height());
        button->move(row->width() - button->width(), button->y());
    }
    QWidget* pageLabel = itemWithTag(PreviewTag::PageCaption);
    QWidget* pageFraction = itemWithTag(PreviewTag::PageFraction);
    if (pageLabel && pageFraction) {
        const int W = std::max(fitWidthOfTitle(pageLabel, textOf(pageLabel)), pageFraction->width());
        pageLabel->resize(W, pageLabel->height());
        pageFraction->resize(W, pageFraction->height());
    }
    const QList<QPair<ProcessWindowTag, const char*>> procButtons{
        {ProcessWindowTag::Cancel, "Cancel"}, {ProcessWindowTag::BackToMain, "ProcWinBtn_BackToMain"}, {ProcessWindowTag::OpenFolder, "ProcWinBtn_OpenFolder"}};
    for (const auto& [tag, key] : procButtons) {
        if (auto* procButton = qobject_cast<QAbstractButton*>(controlInProcWindow(tag))) {
            procButton->setText(tr_(key));
            const int w = fitWidthOfTitle(procButton, procButton->text());
            if (w > 0)
                procButton->resize(w, procButton->height());
        }
    }
}

void AppMainCntlrWindowUI::adjustLayoutInOutputView()
{
    fitImageButton(MainWindowTag::ConfirmCancel);
    fitImageButton(MainWindowTag::ConfirmExecute);
}

void AppMainCntlrWindowUI::adjustLayoutInEvernoteWin()
{
    auto item = [this](EvernoteSheetTag tag) { return PelUtilsMethod::itemInViewFromTag(mEvernotePanel, tag); };
    auto* message = qobject_cast<QLabel*>(item(EvernoteSheetTag::Message));
    QWidget* icon = item(EvernoteSheetTag::Icon);
    QWidget* second = item(EvernoteSheetTag::Cancel);
    QWidget* ok = item(EvernoteSheetTag::OK);
    if (!message || !icon || !second || !ok)
        return;
    message->setText(kd::formatString(tr_("Cnfm_RegisterEvernoteYesOrNo"),
                                      {tr_("JobList_Def04"), tr_("JobList_Def05")}));
    const QFontMetricsF metrics(message->font());
    const double h = metrics.height();
    const double fieldWidth = message->width();
    double height = 0;
    for (const QString& part : message->text().split(QLatin1Char('\n'))) {
        if (fieldWidth <= 0)
            height += h;
        else
            height += (std::ceil(metrics.horizontalAdvance(part) / fieldWidth) + 1) * h;
    }
    message->resize(message->width(), int(std::ceil(height)));
    const int panelWidth = std::max(icon->width() + message->width(), second->width() + ok->width()) + 50;
    const int panelHeight = std::max(icon->height(), message->height()) + 70 + second->height();
    mEvernotePanel->resize(panelWidth, panelHeight);
    PelViewFrame::setFrameOrigin(icon, QPoint(20, panelHeight - 20 - icon->height() - 20));
    const QRect iconFrame = PelViewFrame::frame(icon);
    PelViewFrame::setFrameOrigin(message, QPoint(iconFrame.x() + iconFrame.width() + 10,
                                                 panelHeight - 20 - message->height() - 20));
    const QRect messageFrame = PelViewFrame::frame(message);
    PelViewFrame::setFrameOrigin(ok, QPoint(panelWidth - 20 - ok->width(), messageFrame.y() - ok->height() - 20));
    const QRect okFrame = PelViewFrame::frame(ok);
    PelViewFrame::setFrameOrigin(second, QPoint(okFrame.x() - second->width(), okFrame.y()));
}

void AppMainCntlrWindowUI::adjustTopViewContentSize()
{
    const QRect T(QPoint(0, 0), mTopView->size());
    const bool bandInside = mBaseSettingView->parentWidget() == mTopView;
    const QRect B = bandInside ? PelViewFrame::frame(mBaseSettingView) : QRect();
    const int m = mCntlr && mCntlr->isInitialized() ? 24 : 0;
    const QRect frame = M::topViewContentFrame(QRect(QPoint(0, 0), mTopScrollView->viewport()->size()), T,
                                               bandInside ? B : QRect(0, 0, 0, 0), m);
    // The document grows and shrinks at its bottom; its views keep their place from the top.
    mTopView->resize(mTopView->width(), frame.height());
}

void AppMainCntlrWindowUI::resizeProcWindow()
{
    auto* infoLine = qobject_cast<QLabel*>(controlInProcWindow(ProcessWindowTag::InfoLine));
    if (!infoLine)
        return;
    auto* stateLine = qobject_cast<QLabel*>(controlInProcWindow(ProcessWindowTag::StateLine));
    // The lines are written in the colour of the HUD's own title, so that they read on its
    // panel whatever the theme.
    for (QLabel* line : {stateLine, infoLine}) {
        if (!line)
            continue;
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, KdUI::staticTextColor(kKdKindStaticText));
        line->setPalette(palette);
    }
    const bool hasState = stateLine && !stateLine->text().isEmpty();
    const bool hasInfo = !infoLine->text().isEmpty();
    const bool scanLayout = state() >= 100 && state() <= 105;
    auto bounding = [](const QLabel* line) {
        const QFontMetricsF metrics(line->font());
        const double width = std::max(1, line->width());
        return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, line->text()).height();
    };

    M::ProcLayoutInput in;
    in.scanLayout = scanLayout;
    if (hasState)
        in.stateLine = QSize(stateLine->width(), M::stateLineHeight(bounding(stateLine)));
    if (hasInfo)
        in.infoLine = QSize(infoLine->width(), M::infoLineHeight(bounding(infoLine)));
    in.spinner = mProcAnimImageView->size();
    // The result's picture takes the spinner's place, whole.
    auto* result = qobject_cast<QLabel*>(controlInProcWindow(ProcessWindowTag::ResultIcon));
    if (result && !result->isHidden() && !result->pixmap().isNull())
        in.spinner = in.spinner.expandedTo(result->pixmap().deviceIndependentSize().toSize());
    QWidget* cancel = controlInProcWindow(ProcessWindowTag::Cancel);
    QWidget* back = controlInProcWindow(ProcessWindowTag::BackToMain);
    QWidget* open = controlInProcWindow(ProcessWindowTag::OpenFolder);
    if (scanLayout) {
        in.cancel = cancel ? cancel->size() : QSize();
    } else {
        in.backToMain = back ? back->size() : QSize();
        in.openFolder = open ? open->size() : QSize();
        in.openFolderShown = isOpenFolderShown();
    }
    const M::ProcLayout layout = M::procWindowLayout(in);

    if (stateLine)
        stateLine->setVisible(false);
    infoLine->setVisible(false);
    // The window keeps one centre while its texts come and go: the centre of the frame it was
    // last given, until it is placed or dragged elsewhere.
    const QRect oldFrame = mProcessWindow->geometry();
    QPointF centre = QRectF(oldFrame).center();
    if (mProcessWindow->property("kdProcFrame").toRect() == oldFrame && mProcessWindow->property("kdProcCentre").isValid())
        centre = mProcessWindow->property("kdProcCentre").toPointF();
    const QRect newFrame = M::procWindowFrame(centre, layout.content);
    mProcessWindow->setGeometry(newFrame);
    mProcessWindow->setProperty("kdProcFrame", newFrame);
    mProcessWindow->setProperty("kdProcCentre", centre);
    if (auto* hud = dynamic_cast<KdHUDWindow*>(mProcessWindow))
        hud->setHUDContentViewSize(layout.content);

    auto apply = [](QWidget* view, const QRect& frame) {
        if (view && !frame.isEmpty())
            PelViewFrame::setFrame(view, frame);
    };
    apply(stateLine, layout.stateLine);
    apply(infoLine, layout.infoLine);
    apply(controlInProcWindow(ProcessWindowTag::ResultIcon), layout.spinner);
    // The spinner keeps its own size, centred where the picture goes.
    QRect spinner(QPoint(0, 0), mProcAnimImageView->size());
    spinner.moveCenter(layout.spinner.center());
    apply(mProcAnimImageView, layout.spinner.isEmpty() ? QRect() : spinner);
    apply(cancel, layout.cancel);
    apply(back, layout.backToMain);
    apply(open, layout.openFolder);
    if (stateLine)
        stateLine->setVisible(hasState);
    infoLine->setVisible(hasInfo);
}
