/*
 * Computes pane, preview, tool bar, setting area and process window geometry from sizes the caller
 * passes in, and hands back coordinates without touching a widget. The functions keep no state, so
 * a result depends on the arguments alone. The process window is a chain: text heights from the
 * two line-height functions go into procWindowLayout, and its content size goes on to
 * procWindowFrame. Fractions are mostly cut with trunc, while text heights round up and the window
 * frame rounds to the nearest point.
 */
#include "PelMainWindowMetrics.h"

#include <algorithm>
#include <cmath>

#include "PreviewTags.h"

namespace PelMainWindowMetrics {

// A proposed minimum of 0 gives 0 + 182 - 3 = 179, the same number as kJobListPaneWidth.
double constrainMinCoordinate(double proposed)
{
    return proposed + kLeftPaneOffset - kDividerThickness;
}

double constrainMaxCoordinate(double proposed)
{
    return proposed - kRightPaneMinWidth;
}

PaneFrames splitViewResizeSubviews(QSize splitSize, QRect left, QRect right, int divider)
{
    int lw = left.width();
    int r = splitSize.width() - lw - divider;
    // With a split width of 780, a left pane of 179 and a divider of 3, 598 would remain, so the
    // right pane is set to 618 and the left shrinks to 159.
    if (r < kRightPaneMinWidth) {
        r = kRightPaneMinWidth;
        lw = splitSize.width() - kRightPaneMinWidth - divider;
    }
    PaneFrames out;
    out.left = QRect(left.x(), left.y(), lw, splitSize.height());
    out.right = QRect(lw + divider, right.y(), r, splitSize.height());
    return out;
}

QSizeF previewSize(const PreviewInput& in, bool minimum)
{
    // The minimum always counts the expanded top bar, even while it is collapsed. For a 800 x 560
    // minimum size, 22 of window chrome and a tool bar of 40, the answer is 615 x 387.
    if (minimum) {
        const double chrome = in.windowFrame.height() - in.contentHeight;
        return {in.windowMinSize.width() - kMinimumPreviewWidthInset,
                in.windowMinSize.height() - (chrome + kTopbarExpandedHeight + in.toolbarHeight)};
    }
    const double topbar = in.topbarCollapsed ? kTopbarCollapsedHeight : kTopbarExpandedHeight;
    return {in.windowFrame.width() - (in.leftPaneWidth + kPreviewLeftExtra),
            in.contentHeight - topbar - in.toolbarHeight};
}

QMap<int, int> previewToolbarXs(int barWidth, const QMap<int, int>& widths, bool freeScan)
{
    using kd::tagValue;
    QList<int> order{tagValue(PreviewTag::ZoomIn), tagValue(PreviewTag::Fit), tagValue(PreviewTag::ZoomOut)};
    if (freeScan)
        order << tagValue(PreviewTag::RotateLeft) << tagValue(PreviewTag::RotateRight) << tagValue(PreviewTag::Rotate180);
    order << tagValue(PreviewTag::DeletePage) << tagValue(PreviewTag::Pages) << tagValue(PreviewTag::ScanAgain)
          << tagValue(PreviewTag::Finish) << tagValue(PreviewTag::Help) << tagValue(PreviewTag::PageCaption);
    int sum = 0;
    // The caption's width counts here although it is placed separately below; a tag missing from
    // widths counts as 0 but still takes its gap.
    for (int tag : order)
        sum += widths.value(tag, 0);
    // k counts the small gaps, including those at both ends: 6, or 9 with the three rotate
    // buttons. Four large gaps come on top: before DeletePage, Pages and Help, and between Help
    // and the caption. A button added to the order must be counted here too.
    const int k = freeScan ? 9 : 6;
    const int f = barWidth - 10 - sum;
    int g = 5;
    // Small gaps stay at 5 and the large ones share the rest: bar 615 and widths 400 leave f =
    // 205, so G = (205 - 30) / 4, cut to 43.
    int G = int(std::trunc((f - 5.0 * k) * 0.25));
    // When large gaps would fall under 5, all gaps become equal: f = 45 with k = 6 gives 45 / 10,
    // cut to 4.
    if (G < 5) {
        g = int(std::trunc(double(f) / (k + 4)));
        G = g;
    }
    QMap<int, int> xs;
    int previousX = 0;
    int previousWidth = 0;
    bool first = true;
    for (int tag : order) {
        const auto t = PreviewTag(tag);
        if (t == PreviewTag::PageCaption)
            break;
        const bool large = t == PreviewTag::DeletePage || t == PreviewTag::Pages || t == PreviewTag::Help;
        const int x = first ? std::max(g, 10) : previousX + previousWidth + (large ? G : g);
        xs.insert(tag, x);
        previousX = x;
        previousWidth = widths.value(tag, 0);
        first = false;
    }
    // The caption is set from the right edge, not from the previous button, and the fraction
    // shares its x. Clamping g at 0 keeps the caption inside the bar when the widths exceed it.
    const int x11 = barWidth - widths.value(tagValue(PreviewTag::PageCaption), 0) - std::max(g, 0);
    xs.insert(tagValue(PreviewTag::PageCaption), x11);
    xs.insert(tagValue(PreviewTag::PageFraction), x11);
    return xs;
}

PairX centredPair(int holderWidth, int firstWidth, int secondWidth, bool firstShown, bool secondShown)
{
    PairX out;
    const int half = int(std::trunc(holderWidth * 0.5));
    // In a holder of 200 with widths 60 and 80, equal visibility gives x 35 and 105. Otherwise
    // both get their own centred x, 70 and 60, and only the shown button's value matters.
    if (firstShown == secondShown) {
        out.first = half - 5 - firstWidth;
        out.second = half + 5;
    } else {
        out.first = int(std::trunc((holderWidth - firstWidth) * 0.5));
        out.second = int(std::trunc((holderWidth - secondWidth) * 0.5));
    }
    return out;
}

QRect topViewContentFrame(const QRect& S, const QRect& T, const QRect& B, int m)
{
    if (B.height() <= 0)
        return S;
    // The height from the document's top down to the band's bottom edge, plus the margin: T 700
    // high, B.y 200 and m 24 need 524.
    const int needed = T.height() - B.y() + m;
    if (S.height() > needed)
        return QRect(T.x(), 0, T.width(), S.height());
    // Raising y by B.y - m while cutting the height by the same amount keeps the document's top
    // edge where it was.
    return QRect(T.x(), T.y() + B.y() - m, T.width(), needed);
}

int stateLineHeight(double boundingHeight)
{
    // Text that fits one line gets exactly 17; taller text gets a further 17 on top, so 17.2
    // becomes 18 + 17 = 35.
    return boundingHeight <= kProcLineMin ? kProcLineMin : int(std::ceil(boundingHeight)) + kProcLineMin;
}

int infoLineHeight(double boundingHeight)
{
    // Unlike the state line, the padding is always added, so even 0 yields 17; a line to be left
    // out must reach procWindowLayout with height 0.
    return int(std::ceil(boundingHeight)) + kProcLineMin;
}

// Works in two passes: the first stacks the elements only to measure the content, the second
// places them downwards from the top in y-up coordinates. State 200 x 17, info 300 x 31, spinner
// 32 x 32 and cancel 90 x 30 make a 300 x 140 block, so the content is 340 x 180 and the y values
// are 143, 102, 60 and 20.
ProcLayout procWindowLayout(const ProcLayoutInput& in)
{
    const bool hasState = in.stateLine.height() > 0;
    const bool hasInfo = in.infoLine.height() > 0;

    // The stacked block, y-down: every element centred on the block above it, 10 below it.
    QList<QSize> stack;
    if (hasState)
        stack << in.stateLine;
    if (hasInfo)
        stack << in.infoLine;
    stack << in.spinner;
    QSize buttons;
    // The end layout reserves room for both buttons even when openFolder is hidden, so showing it
    // does not change the content size. The row's height is backToMain's alone.
    if (in.scanLayout)
        buttons = in.cancel;
    else
        buttons = QSize(in.openFolder.width() + in.backToMain.width() + kProcGap, in.backToMain.height());
    stack << buttons;
    QRect block;
    bool firstElement = true;
    for (const QSize& s : stack) {
        QRect r;
        if (firstElement) {
            r = QRect(QPoint(0, 0), s);
            block = r;
            firstElement = false;
        } else {
            // A wider element gets a negative x here, which the union absorbs, since only the
            // block's size is used afterwards.
            const int x = int(std::trunc(block.x() + block.width() * 0.5 - s.width() * 0.5));
            r = QRect(QPoint(x, block.y() + block.height() + kProcGap), s);
            block = block.united(r);
        }
    }

    ProcLayout out;
    out.content = QSize(block.width() + kProcContentExtra, block.height() + kProcContentExtra);
    const int W = out.content.width();
    const int H = out.content.height();
    auto centreX = [W](int width) { return int(std::trunc((W - width) * 0.5)); };

    int lowestTextY = H - kProcMargin + kProcGap;  // so that the spinner starts 20 below the top
    if (hasState) {
        out.stateLine = QRect(centreX(in.stateLine.width()), int(std::trunc(H - 20.0 - in.stateLine.height())),
                              in.stateLine.width(), in.stateLine.height());
        lowestTextY = out.stateLine.y();
    }
    if (hasInfo) {
        const int y = hasState ? int(std::trunc(out.stateLine.y() - 10.0 - in.infoLine.height()))
                               : int(std::trunc(H - 20.0 - in.infoLine.height()));
        out.infoLine = QRect(centreX(in.infoLine.width()), y, in.infoLine.width(), in.infoLine.height());
        lowestTextY = out.infoLine.y();
    }
    out.spinner = QRect(centreX(in.spinner.width()), int(std::trunc(lowestTextY - 10.0 - in.spinner.height())),
                        in.spinner.width(), in.spinner.height());
    if (in.scanLayout) {
        out.cancel = QRect(centreX(in.cancel.width()), int(std::trunc(out.spinner.y() - 10.0 - in.cancel.height())),
                           in.cancel.width(), in.cancel.height());
    } else if (in.openFolderShown) {
        const int rowWidth = in.openFolder.width() + in.backToMain.width() + kProcGap;
        const int y = int(std::trunc(out.spinner.y() - 10.0 - in.backToMain.height()));
        const int left = centreX(rowWidth);
        out.backToMain = QRect(left, y, in.backToMain.width(), in.backToMain.height());
        out.openFolder = QRect(left + in.backToMain.width() + kProcGap, y, in.openFolder.width(),
                               in.openFolder.height());
    } else {
        out.backToMain = QRect(centreX(in.backToMain.width()),
                               int(std::trunc(out.spinner.y() - 10.0 - in.backToMain.height())),
                               in.backToMain.width(), in.backToMain.height());
    }
    return out;
}

QRect procWindowFrame(const QRect& oldFrame, QSize content)
{
    // The QRectF centre keeps the half point of odd sizes, which QRect's integer centre would
    // drop.
    return procWindowFrame(QRectF(oldFrame).center(), content);
}

QRect procWindowFrame(const QPointF& centre, QSize content)
{
    const int w = content.width() + kProcFrameExtra;
    const int h = content.height() + kProcFrameExtra;
    // Around centre 400, width 397 gives x 202, whose own centre is 400.5; recentring on that with
    // width 398 gives 202 again and centre 401. Passing the same centre each time prevents this
    // drift.
    return QRect(int(std::lround(centre.x() - w * 0.5)), int(std::lround(centre.y() - h * 0.5)), w, h);
}

}  // namespace PelMainWindowMetrics
