// The window walk: every window and view state of a program, as the program builds it, visited
// in turn, and the checks a finished window passes in each of them. The same list of states
// drives the layout tests and the screenshot program, so what is checked is what is shown.
//
// A program's walk runs its windows and calls the visitor once per state with the window the
// user sees; the window stays valid for the length of the call. The checks look at the widget
// tree (offscreen is enough): text that does not fit its control, visible controls that
// overlap or are cut off by their parent, image controls with no image, controls without an
// accessible name, Tab that misses a control, and Esc / Ctrl+W that do not close a window.
// A walk that checks the look (Walk::checkLook) also renders its windows and measures every
// text against the pixels drawn behind it, and finds captions whose value is empty; run it
// at the pixel ratios a person uses (QT_SCALE_FACTOR).
#pragma once

#include <QColor>
#include <QFont>
#include <QKeySequence>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace kdui {

// How a window is closed from the keyboard, as its user expects it.
enum class CloseKeys {
    None,         // the main window: Esc and Ctrl+W do not end the program
    EscAndCtrlW,  // a secondary window: both close it (Esc as Cancel)
    Esc,          // an alert or a modal panel: Esc answers Cancel
};

struct View {
    QString name;          // file-name safe: "pellora-main-start"
    QWidget* window = nullptr;
    CloseKeys closeKeys = CloseKeys::None;
    // Reopens the window after a close-key check closed it (empty: the check is not run).
    std::function<void()> reopen;
};

using Visitor = std::function<void(const View&)>;

// One program's walk: sets its windows up, visits each state, and tears them down.
struct Walk {
    QString name;
    std::function<void(const Visitor&)> run;
    // Checks of the program's own controls (a themed button's drawn parts), run with the rest.
    std::function<QStringList(QWidget* window)> ownChecks;
    // Whether the walk also checks what a person sees in the rendered window: the contrast of
    // every text against the pixels drawn behind it and captions whose value is empty.
    bool checkLook = false;
};

// Text of a strings table that is a key, not the human text (the window shows a raw key).
using RawKeyTest = std::function<bool(const QString& text)>;
// The test for the strings table of the bundle in `bundleDir`: a key it has with another text.
bool isRawKey(const QString& bundleDir, const QString& text);

// A control's name in a report: class, object name or tag, and its text.
QString describe(const QWidget* widget);

// The sizes a window is checked at: its default (as loaded) and its minimum.
struct SizeCase {
    QString name;
    QSize size;
};
std::vector<SizeCase> sizesOf(const QWidget* window);
// Resizes the window and lets its layouts settle.
void resizeAndSettle(QWidget* window, const QSize& size);

// Layout and naming problems of the window as it stands, one line each.
QStringList fitProblems(QWidget* window);
QStringList overlapProblems(QWidget* window);
QStringList clipProblems(QWidget* window);
QStringList imageProblems(QWidget* window);
QStringList accessibleNameProblems(QWidget* window, const RawKeyTest& isRawKey);
// All of the above.
QStringList layoutProblems(QWidget* window, const RawKeyTest& isRawKey);

// What a person sees in the rendered window, one line each:
// - a text of an enabled control whose contrast with the pixels drawn behind it is below the
//   WCAG AA bar (4.5:1; 3:1 for large text: 18 points, or 14 points bold). The window is
//   rendered with the text and without it; the pixels that differ are the text's, and the
//   strongest contrast between a text pixel and the same pixel without the text is the text's
//   contrast.
QStringList contrastProblems(QWidget* window);
// - a caption (a label ending in ':') whose value beside it is an empty label, or that has
//   nothing beside it at all.
QStringList emptyValueProblems(QWidget* window);
// The contrast of a text with its background: WCAG's ratio of two colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// The bar a text of this font must reach.
double contrastBar(const QFont& font);

// Sends real Tab key presses to the window's focus widget, starting from its first control,
// and reports the controls Tab never reaches and a focus that leaves the window. `order`
// receives the controls in the order Tab visits them.
QStringList tabProblems(QWidget* window, QList<QWidget*>* order = nullptr);

// Sends the key press to the focus widget (or the window) and tells whether the window closed.
bool closesWith(QWidget* window, const QKeySequence& key);
QStringList closeKeyProblems(const View& view);

// What the checks found over a whole walk, each line prefixed with its view and size
// ("pellora-about@minimum: ...").
struct WalkReport {
    QStringList views;   // the views visited, in order
    QStringList layout;  // fit, overlap, clip, image and naming problems, at every size
    QStringList tab;     // Tab order, at the default size
    QStringList keys;    // Esc and Ctrl+W
    QStringList look;    // contrast and empty values (walks that check the look), at every size
};
WalkReport checkWalk(const Walk& walk, const RawKeyTest& isRawKey);

// Renders the window to <folder>/<name>.png; false when it could not be written.
bool saveScreenshot(QWidget* window, const QString& folder, const QString& name);

// The screenshot program's main: `program FOLDER` writes one PNG per state and size of every
// walk, and lists them on standard output.
// The walks are made once the application object exists.
int screenshotMain(int argc, char** argv, const std::function<std::vector<Walk>()>& walks);

// Controls that count for the checks: visible in their window and a control the user sees or
// reaches (labels and buttons with text or images, fields, lists, sliders, focusable views).
bool isControl(const QWidget* widget);

}  // namespace kdui
