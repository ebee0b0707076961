// PelMainWindowMetrics: the main window's size and placement rules as plain arithmetic, so
// that the window code applies them and the tests check them with exact numbers. Rectangles
// are y-up (origin at the bottom left), as the rules are written.
#pragma once

#include <QList>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QSizeF>

namespace PelMainWindowMetrics {

// ---- Split view ----------------------------------------------------------------------
inline constexpr int kDividerThickness = 3;
// The divider may not come closer than 182 - 3 to its proposed minimum.
inline constexpr int kLeftPaneOffset = 182;
inline constexpr int kRightPaneMinWidth = 618;
inline constexpr int kJobListPaneWidth = 179;
// The least height of the window: the job panel, or the preview's top bar, a page and its
// tool bar, stay whole on the smallest screens the application is made for.
inline constexpr int kMinWindowHeight = 560;

double constrainMinCoordinate(double proposed);
double constrainMaxCoordinate(double proposed);

struct PaneFrames {
    QRect left;
    QRect right;
};
// Keeps the right pane at least 618 wide; the left pane gives up the difference. Both panes
// take the split view's height.
PaneFrames splitViewResizeSubviews(QSize splitSize, QRect left, QRect right, int divider);

// ---- Preview area --------------------------------------------------------------------
inline constexpr int kTopbarExpandedHeight = 111;
inline constexpr int kTopbarCollapsedHeight = 14;
inline constexpr int kPreviewLeftExtra = 3;
inline constexpr int kMinimumPreviewWidthInset = 185;

struct PreviewInput {
    QSizeF windowFrame;     // the main window's frame size
    double contentHeight = 0;
    double leftPaneWidth = 0;
    double toolbarHeight = 0;
    bool topbarCollapsed = false;
    QSizeF windowMinSize;   // the window's minimum size
};
QSizeF previewSize(const PreviewInput& in, bool minimum);

// ---- Preview tool bar ----------------------------------------------------------------
// Widths by tag (PreviewTag::ZoomIn .. PageCaption); the answer maps each laid-out tag (and
// PageFraction) to its x.
QMap<int, int> previewToolbarXs(int barWidth, const QMap<int, int>& widths, bool freeScan);

// ---- Centred pairs -------------------------------------------------------------------
// Two buttons in a holder of width `holderWidth`: both shown or both hidden, they stand
// 5 points left and right of the centre; only one shown, it is centred.
struct PairX {
    int first = 0;
    int second = 0;
};
PairX centredPair(int holderWidth, int firstWidth, int secondWidth, bool firstShown, bool secondShown);

// ---- Setting area --------------------------------------------------------------------
// The document frame of the setting area: S the scroll view's frame, T the document's,
// B the band's, m the margin below the band (24 once launched, else 0).
QRect topViewContentFrame(const QRect& S, const QRect& T, const QRect& B, int m);

// The band of the main view under a job panel whose frame y is panelY: (0, panelY - section
// height - 62, width, section height + 56); the section sits at y 24 inside it.
inline constexpr int kBandGap = 62;
inline constexpr int kBandExtra = 56;
inline constexpr int kBandSectionY = 24;
// Distance from the top of the setting area to the job panel and to the confirm view.
inline constexpr int kTopMargin = 87;

// ---- Process window ------------------------------------------------------------------
inline constexpr int kProcLineMin = 17;
inline constexpr int kProcGap = 10;
inline constexpr int kProcMargin = 20;
inline constexpr int kProcContentExtra = 40;
inline constexpr int kProcFrameExtra = 57;

// A text line's height from the height its text needs at the field's width.
int stateLineHeight(double boundingHeight);
int infoLineHeight(double boundingHeight);

struct ProcLayoutInput {
    bool scanLayout = true;   // states 100-105; otherwise the end layout
    QSize stateLine;          // empty height: no state line
    QSize infoLine;           // empty height: no info line
    QSize spinner;
    QSize cancel;             // ProcessWindowTag::Cancel (scan layout)
    QSize backToMain;         // ProcessWindowTag::BackToMain (end layout)
    QSize openFolder;         // ProcessWindowTag::OpenFolder (end layout, when shown)
    bool openFolderShown = false;
};
struct ProcLayout {
    QSize content;
    QRect stateLine, infoLine, spinner, cancel, backToMain, openFolder;  // y-up in the content
};
ProcLayout procWindowLayout(const ProcLayoutInput& in);
// The window frame grown or shrunk around its centre to content + 57.
QRect procWindowFrame(const QRect& oldFrame, QSize content);
// The window frame of content + 57 around a centre that stays where the window was placed, so
// that growing and shrinking through odd sizes never walks it away from there.
QRect procWindowFrame(const QPointF& centre, QSize content);

}  // namespace PelMainWindowMetrics
