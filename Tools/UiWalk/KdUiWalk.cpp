/*
 * Walks the windows of a Qt widgets program and reports what a user would find wrong, as lines of
 * text. checkWalk has a Walk present its views, resizes each window to the sizes from sizesOf and
 * gathers the layout and contrast findings; then, back at the loaded size, it tries Tab and last
 * the closing keys, which hide the window. An empty list means nothing was found. controlsOf and
 * isControl decide which widgets the fit, overlap, clipping and naming checks look at.
 * screenshotMain takes the same walks but saves a picture for each view and size.
 */
#include "KdUiWalk.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVariant>

#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/Bundle.h"
#include <set>

namespace kdui {

namespace {

// Gives the text as drawn, for measuring. The double ampersand is parked as character 1 while the
// single ones are removed, or both its halves would go too: "Save && &Quit" becomes "Save & Quit".
QString plainOf(const QString& text)
{
    QString plain = text;
    // A mnemonic's marker is not drawn; "&&" is one ampersand.
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return plain;
}

// The raw text, mnemonic markers included. Other kinds of widget, such as line edits and combo
// boxes, give an empty string, which callers take as "shows no text of its own".
QString textOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title();
    return {};
}

// A movie counts as soon as it is set on the label, whatever frame it is at.
bool hasImage(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->pixmap().isNull() || label->movie() != nullptr;
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return !button->icon().isNull();
    return false;
}

// The views whose content scrolls: what lies past their edge is reached by scrolling.
bool isScrollViewport(const QWidget* w)
{
    // Being a child of the area is not enough, since its scroll bars live below it too; the widget
    // must be the very viewport.
    const QWidget* parent = w->parentWidget();
    auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent) : nullptr;
    return area && area->viewport() == w;
}

// A part of a compound control (the line edit of a combo box, a spin box's field).
bool isInnerPart(const QWidget* w)
{
    // The climb starts at the parent, so a combo box or list is not a part of itself, while
    // whatever sits below one is.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTabBar*>(p) ||
            qobject_cast<const QTextEdit*>(p))
            return true;
        // A scroll bar's parent is a container whose parent is the area, so it counts as a part. A
        // label on a scrolled page has the page as parent and the viewport as grandparent, so it
        // does not, and is checked like other controls.
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p)) {
            // Scroll bars and corners of a scroll area are its own.
            if (w->parentWidget() == area || (w->parentWidget() && w->parentWidget()->parentWidget() == area &&
                                              w->parentWidget() != area->viewport()))
                return true;
        }
    }
    return false;
}

// Lists the widgets that the layout checks judge. The order is that of findChildren, so findings
// come out in the order of the object tree.
QList<QWidget*> controlsOf(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // findChildren also returns dialogs owned by the window and what is in them; the two
        // window tests drop those. isVisibleTo asks whether a widget would show along with the
        // window, so it works before the window is shown and leaves out the hidden pages of a
        // stack.
        if (w->isWindow() || w->window() != window || !w->isVisibleTo(window) || isInnerPart(w))
            continue;
        if (isControl(w))
            controls << w;
    }
    return controls;
}

QString sizeText(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The text's extent in a font, each line measured on its own.
QSize textExtent(const QFontMetrics& fm, const QString& text)
{
    // The huge box keeps the measure from being limited by its room, and the text breaks at its
    // own newlines. The width is the larger of the box's and the first line's advance; the height
    // covers all the lines.
    const QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text);
    return {fm.horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0)) > r.width()
                ? fm.horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0))
                : r.width(),
            r.height()};
}

// Compares the room inside the label with what its text needs, by the same three ways a label lays
// text out: rich, wrapped and plain. An empty result means it fits. Labels with a picture are left
// to imageProblems.
QString labelFitProblem(const QLabel* label)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull())
        return {};
    // The contents rectangle already leaves out the frame; the margin comes off on all four sides.
    // A 100x20 area with margin 2 has 96x16 left.
    QRect cr = label->contentsRect();
    const int m = label->margin();
    cr.adjust(m, m, -m, -m);
    // The indent narrows the room just along the axis the text is aligned to: with indent 10, a
    // left-aligned label 96 wide keeps 86 and its full height. A negative indent, which leaves the
    // choice to Qt, takes nothing off here.
    if (label->indent() > 0) {
        const Qt::Alignment a = label->alignment();
        if (a & (Qt::AlignLeft | Qt::AlignRight))
            cr.setWidth(cr.width() - label->indent());
        if (a & (Qt::AlignTop | Qt::AlignBottom))
            cr.setHeight(cr.height() - label->indent());
    }
    // For AutoText, Qt's own guess decides, so that markup is laid out and not measured as visible
    // characters.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QSize need;
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        // A text document has a margin of its own by default, which would make the text seem
        // larger than in the label.
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (label->wordWrap())
            doc.setTextWidth(cr.width());
        // A wrapped text is held to the room's width, so for it the height alone can fail; an
        // unwrapped one is measured at its natural width.
        need = QSize(label->wordWrap() ? qMin(int(doc.idealWidth()), cr.width()) : int(doc.idealWidth()),
                     int(doc.size().height()));
    } else if (label->wordWrap()) {
        // The width is the label's and the height practically open, so the result shows how tall
        // the text grows once it is wrapped.
        const QRect r = label->fontMetrics().boundingRect(QRect(0, 0, cr.width(), 100000),
                                                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                          plainOf(text));
        need = r.size();
    } else {
        need = textExtent(label->fontMetrics(), plainOf(text));
    }
    // Text exactly as large as its room fits.
    if (need.width() > cr.width() || need.height() > cr.height())
        return QStringLiteral("text needs %1, has %2").arg(sizeText(need), sizeText(cr.size()));
    return {};
}

// Asks the style where the label of this kind of button goes, then compares that room with the
// text and any icon beside it. Tool buttons and other kinds use their plain contents rectangle. A
// button without text has nothing to cut and passes.
QString buttonFitProblem(const QAbstractButton* button)
{
    const QString text = plainOf(button->text());
    if (text.isEmpty())
        return {};
    QRect contents = button->contentsRect();
    QStyle* style = button->style();
    if (auto* push = qobject_cast<const QPushButton*>(button)) {
        QStyleOptionButton option;
        // initFrom fills in the rectangle, state and font metrics that the style computes from;
        // without it the style would be asked about an empty button.
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        // The style's own padding on either side of the label.
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, push) / 2;
        contents.adjust(margin, 0, -margin, 0);
    } else if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // The two kinds have separate style elements, and each gives the room beside the indicator
        // rather than the whole widget.
        const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
        contents = style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                         &option, button);
    }
    QSize need = textExtent(button->fontMetrics(), text);
    auto* tool = qobject_cast<const QToolButton*>(button);
    const bool iconAbove = tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
    // An icon beside the text takes its width plus a gap of 4: text 60 wide with a 16 pixel icon
    // needs 80. An icon above the text adds no width. The height is judged by one line of the
    // font.
    if (!button->icon().isNull() && !iconAbove)
        need.setWidth(need.width() + button->iconSize().width() + 4);
    if (need.width() > contents.width() || button->fontMetrics().height() > contents.height())
        return QStringLiteral("text needs %1, has %2").arg(sizeText(need), sizeText(contents.size()));
    return {};
}

// Measures all the items and not just the current one, since the user may choose any of them. One
// finding names the ones that are too wide, with the width they need.
QString comboFitProblem(const QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    // The edit field is what the frame and the arrow leave free, so it is narrower than the
    // widget.
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, combo);
    QStringList cut;
    for (int i = 0; i < combo->count(); ++i) {
        const QString item = combo->itemText(i);
        // Separators and blank rows have nothing to fit.
        if (item.isEmpty())
            continue;
        // Counted as for buttons: the text's advance, plus the icon and a gap of 4 where the item
        // has an icon.
        int need = combo->fontMetrics().horizontalAdvance(item);
        if (!combo->itemIcon(i).isNull())
            need += combo->iconSize().width() + 4;
        if (need > field.width())
            cut << QStringLiteral("\"%1\" needs %2").arg(item).arg(need);
    }
    // The line height is the same for the whole list, so it is tested once, after the items.
    if (combo->fontMetrics().height() > field.height())
        cut << QStringLiteral("line height %1").arg(combo->fontMetrics().height());
    if (cut.isEmpty())
        return {};
    return QStringLiteral("items do not fit the field's %1: %2").arg(sizeText(field.size()), cut.join(QStringLiteral(", ")));
}

// Visible to the window and not covered by being outside any scrolled content.
QRect rectIn(const QWidget* w, const QWidget* ancestor)
{
    // Gives the widget's rectangle in the ancestor's coordinates. mapTo requires `ancestor` to be
    // a real parent, at whatever height, of the widget.
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

// Finds where a Tab round can begin. The focus chain is a ring, so coming back to the window ends
// the search, and null means that nothing in the window can be reached by Tab.
QWidget* firstControl(QWidget* window)
{
    QWidget* w = window->nextInFocusChain();
    while (w && w != window) {
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == window)
            return w;
        w = w->nextInFocusChain();
    }
    return nullptr;
}

void pressKey(QWidget* target, int key, Qt::KeyboardModifiers mods)
{
    // Through the window system's route, so shortcuts see the key as they see a typed one.
    QTest::keyClick(target, Qt::Key(key), mods);
}

// Shows the window and makes it the active one, as the user's click would.
void activate(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // setFocus takes effect in an active window, and the Tab and key checks read the focus right
    // afterwards. The wait that follows lasts at most 2000 ms and its result is dropped, so the
    // walk goes on in either case.
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window, 2000);
    QApplication::processEvents();
}

}  // namespace

// Tells whether a widget is something the user reads or works with. Labels and buttons need text,
// a picture or Tab focus, so an empty label used as a spacer does not count; the standard input
// widgets count by their type. Containers such as stacks, tab widgets and scroll areas are kept
// out even if they take the focus.
bool isControl(const QWidget* w)
{
    if (w->width() <= 0 || w->height() <= 0)
        return false;
    if (qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w))
        return !textOf(w).isEmpty() || hasImage(w) || (w->focusPolicy() & Qt::TabFocus);
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTabBar*>(w))
        return true;
    // A view of its own that takes the keyboard (a preview, a curve, a list drawn in code).
    return (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<const QAbstractScrollArea*>(w) &&
           !qobject_cast<const QStackedWidget*>(w) && !qobject_cast<const QTabWidget*>(w);
}

// Tells whether a text is a key of the string table that was shown in place of its translation. If
// the table turns "save_button" into "Save", then "save_button" on screen is a raw key and "Save"
// is not. Without a bundle nothing counts as one.
bool isRawKey(const QString& bundleDir, const QString& text)
{
    kd::Bundle* bundle = kd::Bundle::withPath(bundleDir);
    if (!bundle)
        return false;
    // Handed over as the fallback, so getting it back means the key is not in the table. The
    // leading control character keeps it apart from real translations. An entry equal to its own
    // key passes, as the user sees the right text.
    const QString unknown = QStringLiteral("\x01none");
    const QString table = bundle->localizedString(text, unknown);
    return table != unknown && table != text;
}

// Names a widget in a finding, for example QPushButton#ok[3] "Save": class, object name, tag if
// not 0, and text. Null is allowed and gives "(none)".
QString describe(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(none)");
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    const QVariant tag = w->property("tag");
    if (tag.isValid() && tag.toInt() != 0)
        name += QStringLiteral("[%1]").arg(tag.toInt());
    const QString text = textOf(w);
    // Newlines turn into blanks and the text ends at 40 characters, so that a finding stays on one
    // line.
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(40).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return name;
}

// The first entry is the size the window has at the moment of the call, so this must be called
// before anything resizes it.
std::vector<SizeCase> sizesOf(const QWidget* window)
{
    std::vector<SizeCase> sizes{{QStringLiteral("default"), window->size()}};
    // Windows without a frame, menus and fixed-size windows cannot be resized by the user.
    const Qt::WindowFlags flags = window->windowFlags();
    if ((flags & Qt::FramelessWindowHint) || (flags & Qt::WindowType_Mask) == Qt::Popup ||
        window->minimumSize() == window->maximumSize())
        return sizes;
    QSize minimum = window->minimumSize();
    // isEmpty is true as soon as one side is 0, so a window with just a minimum width also falls
    // back on the hint. An invalid hint of -1x-1 is lifted to 1x1 by the next step.
    if (minimum.isEmpty())
        minimum = window->minimumSizeHint();
    minimum = minimum.expandedTo(QSize(1, 1));
    // A window already at its minimum is not checked twice.
    if (minimum != window->size() && minimum.isValid())
        sizes.push_back({QStringLiteral("minimum"), minimum});
    return sizes;
}

void resizeAndSettle(QWidget* window, const QSize& size)
{
    window->resize(size);
    // Handling a resize can post further layout requests, which a single pass may leave waiting;
    // three passes let nested layouts follow.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Sends a control to the measuring function for its kind and turns a non-empty answer into a
// finding. Kinds without a branch, such as line edits and sliders, are not measured.
QStringList fitProblems(QWidget* window)
{
    QStringList problems;
    for (QWidget* w : controlsOf(window)) {
        QString problem;
        if (auto* label = qobject_cast<QLabel*>(w))
            problem = labelFitProblem(label);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            problem = buttonFitProblem(button);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            problem = comboFitProblem(combo);
        else if (auto* list = qobject_cast<QAbstractItemView*>(w)) {
            // Columns wider than the view hide their ends behind a scroll bar.
            list->ensurePolished();
            // The bar's maximum is how far the view can scroll sideways, so 0 means the columns
            // fit.
            if (list->horizontalScrollBar()->maximum() > 0)
                problem = QStringLiteral("its columns are %1 wider than the view")
                              .arg(list->horizontalScrollBar()->maximum());
            // Column headings fit their columns.
            auto* table = qobject_cast<QTableView*>(list);
            // Headings are looked at when the columns themselves fit, so a list gives at most one
            // finding.
            if (table && problem.isEmpty() && !table->horizontalHeader()->isHidden() && table->model()) {
                QHeaderView* header = table->horizontalHeader();
                for (int c = 0; c < header->count(); ++c) {
                    const QString heading = table->model()->headerData(c, Qt::Horizontal).toString();
                    // Hidden columns are passed over. If several headings are too wide, the last
                    // of them is the one reported, as each overwrites `problem`.
                    if (!header->isSectionHidden(c) && header->fontMetrics().horizontalAdvance(heading) > header->sectionSize(c))
                        problem = QStringLiteral("the heading \"%1\" needs %2, its column has %3")
                                      .arg(heading)
                                      .arg(header->fontMetrics().horizontalAdvance(heading))
                                      .arg(header->sectionSize(c));
                }
            }
        }
        if (!problem.isEmpty())
            problems << QStringLiteral("text cut: %1: %2").arg(describe(w), problem);
    }
    return problems;
}

// Compares controls pair by pair; starting the inner loop at i + 1 reports a pair once and spares
// a control from meeting itself.
QStringList overlapProblems(QWidget* window)
{
    QStringList problems;
    const QList<QWidget*> controls = controlsOf(window);
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            // geometry() is in the parent's coordinates, so two rectangles can be compared only
            // between siblings.
            if (a->parentWidget() != b->parentWidget())
                continue;
            // Controls that merely touch share nothing: one 50 wide at x 0 and its neighbour at x
            // 50 do not meet, while a neighbour at x 48 shares 2 pixels.
            const QRect overlap = a->geometry().intersected(b->geometry());
            if (!overlap.isEmpty())
                problems << QStringLiteral("overlap: %1 and %2 share %3 at %4,%5")
                                .arg(describe(a), describe(b), sizeText(overlap.size()))
                                .arg(overlap.x())
                                .arg(overlap.y());
        }
    }
    return problems;
}

// Climbs from a control through its parents up to the window and tests it against each one's
// edges, because any parent on the way may cut it off. The climb stops at the first finding, so a
// control is reported at most once.
QStringList clipProblems(QWidget* window)
{
    QStringList problems;
    // Controls, and the scrolled views that hold controls: a cut view hides what it holds.
    QList<QWidget*> checked = controlsOf(window);
    for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
        // Lists and text edits are scroll areas and controls at once; the last test keeps them
        // from being added twice.
        if (area->window() == window && area->isVisibleTo(window) && !isInnerPart(area) && !checked.contains(area))
            checked << area;
    }
    for (QWidget* w : checked) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            // Content larger than the viewport is normal, so the climb ends here and just the
            // sides whose scroll bar is switched off are judged.
            if (isScrollViewport(p)) {
                // Content past a side that does not scroll cannot be reached.
                auto* area = static_cast<QAbstractScrollArea*>(p->parentWidget());
                const QRect r = rectIn(w, p);
                // right() is the last pixel inside: in a view 200 wide, 199 still shows and 200 is
                // cut.
                const bool cutAcross = area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                       (r.left() < 0 || r.right() >= p->width());
                const bool cutDown = area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                     (r.top() < 0 || r.bottom() >= p->height());
                if (cutAcross || cutDown)
                    problems << QStringLiteral("clipped: %1 at %2,%3 %4 past the unscrolled side of %5 of %6")
                                    .arg(describe(w))
                                    .arg(r.x())
                                    .arg(r.y())
                                    .arg(sizeText(r.size()), sizeText(p->size()), describe(area));
                break;
            }
            const QRect r = rectIn(w, p);
            // One pixel over the parent's edge is a frame laid over the parent's own frame.
            if (!p->rect().adjusted(-1, -1, 1, 1).contains(r)) {
                problems << QStringLiteral("clipped: %1 at %2,%3 %4 outside %5 of %6")
                                .arg(describe(w))
                                .arg(r.x())
                                .arg(r.y())
                                .arg(sizeText(r.size()), sizeText(p->size()), describe(p));
                break;
            }
            // The window is the last parent to test; beyond it lies another window, which does not
            // clip this one.
            if (p == window)
                break;
        }
    }
    return problems;
}

// Reports pictures cut by their label, and labels or buttons with neither text nor picture.
QStringList imageProblems(QWidget* window)
{
    QStringList problems;
    // Goes through the raw widget list because isControl drops empty labels that take no focus,
    // which are just what this check looks for.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || w->window() != window || !w->isVisibleTo(window) || isInnerPart(w) ||
            w->width() <= 0 || w->height() <= 0)
            continue;
        // A label or button without text is there for its picture.
        // A picture larger than its label is cut at the label's edges.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->pixmap().isNull() && !label->hasScaledContents()) {
            // The size in layout units: a picture of 64 pixels with a device ratio of 2 takes up
            // 32 in the label. Labels that scale their contents are left out, as the picture
            // follows their size.
            const QSize picture = label->pixmap().deviceIndependentSize().toSize();
            const QSize room = label->contentsRect().size();
            if (picture.width() > room.width() || picture.height() > room.height())
                problems << QStringLiteral("picture cut: %1: the picture is %2, the label %3")
                                .arg(describe(w), sizeText(picture), sizeText(room));
        }
        // An empty label inside a button is left out, since it is part of that button.
        const bool imageControl = (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) &&
                                  textOf(w).isEmpty() && !qobject_cast<QAbstractButton*>(w->parentWidget());
        if (!imageControl || hasImage(w))
            continue;
        // A button drawn by its own code declares what it draws.
        const QVariant drawn = w->property("kdDrawsImage");
        if (drawn.isValid() && drawn.toBool())
            continue;
        problems << QStringLiteral("no image: %1 %2").arg(describe(w), sizeText(w->size()));
    }
    return problems;
}

// Checks that what can be focused or read has a name for a screen reader, and that the name is not
// a raw key. `isRawKey` here is the caller's test and hides the function of the same name; if it
// is empty, the key test is left out.
QStringList accessibleNameProblems(QWidget* window, const RawKeyTest& isRawKey)
{
    QStringList problems;
    for (QWidget* w : controlsOf(window)) {
        const bool focusable = (w->focusPolicy() & Qt::TabFocus) != 0;
        const bool shows = !textOf(w).isEmpty() || hasImage(w);
        if (!focusable && !shows)
            continue;
        // A tab bar is read tab by tab, each by its own text.
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            // A bar without tabs does not pass as named, and one blank tab is enough to send it on
            // to the test for a name of its own.
            bool named = tabs->count() > 0;
            for (int i = 0; i < tabs->count(); ++i)
                named = named && !tabs->tabText(i).trimmed().isEmpty();
            if (named)
                continue;
        }
        QString name = w->accessibleName();
        if (name.isEmpty()) {
            // Controls that show their own text are named by it; the rest need a name of their own.
            const bool namedByText = !textOf(w).isEmpty() &&
                                     (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w));
            if (namedByText) {
                // Asks the accessibility layer for the name a screen reader would get instead of
                // reusing the raw text. With no interface the name stays empty and is reported.
                if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w))
                    name = iface->text(QAccessible::Name);
            }
        }
        // Blanks alone count as no name.
        if (name.trimmed().isEmpty())
            problems << QStringLiteral("no accessible name: %1").arg(describe(w));
        else if (isRawKey && isRawKey(name))
            problems << QStringLiteral("accessible name is a key: %1 \"%2\"").arg(describe(w), name);
    }
    return problems;
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The order of the two colours does not matter.
double contrastRatio(const QColor& a, const QColor& b)
{
    // Undoes the sRGB curve, since luminance must be summed from linear light.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const auto luminance = [&](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lowest ratio a text in this font may have: 3 for large text, 4.5 for the rest. A font set to
// 24 pixels is 18 points and large; 16 pixels are 12 points and need 4.5. In bold, 14 points are
// enough to be large.
double contrastBar(const QFont& font)
{
    // Point sizes of a font given in pixels, at the 96 dpi Qt lays text out at.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    const bool large = points >= 18.0 || (font.bold() && points >= 14.0);
    return large ? 3.0 : 4.5;
}

namespace {

// A control's text taken away for one rendering and put back, without a signal going out
// and before any layout runs, so nothing else moves.
class TextRemoval {
public:
    // Has one branch per kind of control. A branch notes the text, blanks it and sets mRestore;
    // returning early, or matching no kind, leaves mRestore empty, and removed() then tells the
    // caller to skip the control. The widget must outlive this object, as the restoring functions
    // hold plain pointers.
    explicit TextRemoval(QWidget* w) : mWidget(w)
    {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || !label->pixmap().isNull())
                return;
            mText = label->text();
            label->setText(QString());
            // The function keeps its own copy of the text, as the label no longer has it.
            mRestore = [label, text = mText] { label->setText(text); };
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                return;
            mText = button->text();
            QSignalBlocker block(button);
            button->setText(QString());
            mRestore = [button, text = mText] {
                QSignalBlocker again(button);
                button->setText(text);
            };
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const QString placeholder = edit->placeholderText();
            // An empty field draws its placeholder, so that is then the text to judge. Fields that
            // hide their input are skipped on the next line, since what they draw is not their
            // text.
            mText = edit->text().isEmpty() ? placeholder : edit->text();
            if (mText.isEmpty() || edit->echoMode() != QLineEdit::Normal)
                return;
            const QString text = edit->text();
            // Setting a text moves the cursor, so its place is kept and put back last, after the
            // text it refers to is there again.
            const int cursor = edit->cursorPosition();
            QSignalBlocker block(edit);
            edit->setText(QString());
            edit->setPlaceholderText(QString());
            mRestore = [edit, text, placeholder, cursor] {
                QSignalBlocker again(edit);
                edit->setText(text);
                edit->setPlaceholderText(placeholder);
                edit->setCursorPosition(cursor);
            };
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const int row = combo->currentIndex();
            if (row < 0 || combo->currentText().isEmpty())
                return;
            mText = combo->currentText();
            QSignalBlocker block(combo);
            // An editable combo box draws its current text in the line edit, so blanking the item
            // alone would leave the text on screen.
            if (combo->isEditable() && combo->lineEdit()) {
                QSignalBlocker blockEdit(combo->lineEdit());
                combo->lineEdit()->setText(QString());
            }
            combo->setItemText(row, QString());
            mRestore = [combo, row, text = mText] {
                QSignalBlocker again(combo);
                combo->setItemText(row, text);
                if (combo->isEditable() && combo->lineEdit()) {
                    QSignalBlocker blockEdit(combo->lineEdit());
                    combo->lineEdit()->setText(text);
                }
            };
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            QAbstractItemModel* model = view->model();
            if (!model)
                return;
            // The cells are collected before the first one is changed, and persistent indexes keep
            // pointing at the same cells until the restore.
            QList<QPair<QPersistentModelIndex, QVariant>> texts;
            for (int row = 0; row < model->rowCount(); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    const QVariant text = index.data(Qt::DisplayRole);
                    // Cells scrolled out of view are not in the picture, so they are neither
                    // blanked nor judged.
                    if (!text.toString().isEmpty() && view->visualRect(index).intersects(view->viewport()->rect()))
                        texts.append({QPersistentModelIndex(index), text});
                }
            }
            if (texts.isEmpty())
                return;
            // With the model's signals blocked the view does not hear of the change and keeps its
            // layout; the next rendering simply reads blank cells.
            QSignalBlocker block(model);
            for (const auto& [index, text] : texts) {
                if (!model->setData(index, QString(), Qt::DisplayRole))
                    return;
                mText += text.toString() + QLatin1Char(' ');
                // The visible part of the cell, moved from the viewport's coordinates to the
                // view's, because headers and frame shift the one against the other.
                const QRect cell = view->visualRect(index).intersected(view->viewport()->rect());
                mPieces.append({text.toString(), QRect(view->viewport()->mapTo(view, cell.topLeft()), cell.size())});
            }
            mRestore = [model, texts] {
                QSignalBlocker again(model);
                for (const auto& [index, text] : texts)
                    model->setData(index, text, Qt::DisplayRole);
            };
        } else if (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w)) {
            QList<QPair<QAction*, QString>> texts;
            for (QAction* action : w->actions()) {
                if (!action->isSeparator() && action->isVisible() && !action->text().isEmpty())
                    texts.append({action, action->text()});
            }
            if (texts.isEmpty())
                return;
            // The rectangles are read before the first text is blanked, since a changed action
            // makes the menu lay its items out anew.
            for (const auto& [action, text] : texts) {
                mText += text + QLatin1Char(' ');
                QRect item;
                if (auto* bar = qobject_cast<QMenuBar*>(w))
                    item = bar->actionGeometry(action);
                else if (auto* menu = qobject_cast<QMenu*>(w))
                    item = menu->actionGeometry(action);
                if (!item.isEmpty())
                    mPieces.append({text, item});
            }
            for (const auto& [action, text] : texts)
                action->setText(QString());
            mRestore = [texts] {
                for (const auto& [action, text] : texts)
                    action->setText(text);
            };
        }
    }
    // The text comes back at the end of the scope, so the object must live exactly as long as the
    // rendering without text needs it.
    ~TextRemoval()
    {
        if (mRestore)
            mRestore();
    }
    bool removed() const { return bool(mRestore); }
    // Trimmed because lists and menus join their texts with a blank after each one.
    QString text() const { return mText.trimmed(); }
    // The texts of a control with several (the rows of a list, the items of a menu), each with
    // its rectangle in the control: each must read on its own.
    QList<QPair<QString, QRect>> pieces() const { return mPieces; }

private:
    QWidget* mWidget;
    QString mText;
    QList<QPair<QString, QRect>> mPieces;
    // Does two jobs: it puts the text back, and its being set is what removed() reports.
    std::function<void()> mRestore;
};

QImage renderedArea(QWidget* window, const QRect& area)
{
    // A window without a compositor shows its transparent parts black: so does the picture.
    QImage picture = window->grab(area).toImage();
    // An opaque format of four bytes a pixel, which strongestContrast reads directly as QRgb
    // values.
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    return shown;
}

// While `found` is false no pixel differed, and the ratio and the colours mean nothing.
struct TextContrast {
    bool found = false;
    double ratio = 0;
    QColor ink;
    QColor behind;
};

// The strongest contrast between a pixel of the text and the same pixel without the text.
TextContrast strongestContrast(const QImage& with, const QImage& without)
{
    // Pixels that differ between the two pictures are the text's. Their strongest ratio counts
    // because smoothed edges blend into the background, and their weak contrast says nothing about
    // the ink itself. Pictures of different sizes cannot be compared and give "not found".
    TextContrast best;
    if (with.size() != without.size())
        return best;
    for (int y = 0; y < with.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(with.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(without.constScanLine(y));
        for (int x = 0; x < with.width(); ++x) {
            if (a[x] == b[x])
                continue;
            const QColor ink = QColor::fromRgb(a[x]), behind = QColor::fromRgb(b[x]);
            const double ratio = contrastRatio(ink, behind);
            if (!best.found || ratio > best.ratio)
                best = {true, ratio, ink, behind};
        }
    }
    return best;
}

QFont textFontOf(const QWidget* w)
{
    return w->font();
}

}  // namespace

// Renders a control with and without its text and compares the two, so the colours are those
// really on screen, whatever palette, style sheet or picture they come from. A text below the bar
// for its font is a finding; one that leaves no differing pixel is skipped.
QStringList contrastProblems(QWidget* window)
{
    QStringList problems;
    QList<QWidget*> texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || w->window() != window || !w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
            continue;
        // Disabled controls are exempt from the bar; their text is meant to recede.
        if (!w->isEnabled())
            continue;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QMenuBar*>(w))
            texts << w;
    }
    // A menu is a window of its own: its items are its texts.
    if (qobject_cast<QMenu*>(window))
        texts << window;
    for (QWidget* w : texts) {
        // A line edit inside a combo box is the combo box's own text.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        // Cut to the window, as the part of a control outside it is not drawn. A control wholly
        // outside gives an empty area and is skipped.
        const QRect area = w == window ? window->rect() : QRect(w->mapTo(window, QPoint(0, 0)), w->size()).intersected(window->rect());
        if (area.isEmpty())
            continue;
        // Must be taken before the removal below, while the text is still there.
        const QImage with = renderedArea(window, area);
        QImage without;
        QString text;
        QList<QPair<QString, QRect>> pieces;
        {
            // The inner block ends this object right after the second rendering, so the text is
            // back before the comparison and before the next control's turn.
            TextRemoval removal(w);
            if (!removal.removed())
                continue;
            text = removal.text();
            pieces = removal.pieces();
            without = renderedArea(window, area);
        }
        // A control with a single text is judged as a whole.
        if (pieces.isEmpty())
            pieces.append({text, QRect(QPoint(0, 0), area.size())});
        // Pieces are in the control's coordinates, but the picture starts at the cut area. For a
        // control at x -10 the area begins at 0, so its pieces move by -10.
        const QPoint offset = w == window ? QPoint(0, 0) : w->mapTo(window, QPoint(0, 0)) - area.topLeft();
        // Picture pixels per layout unit: a picture 200 wide of an area 100 wide gives 2, and the
        // rectangles of the pieces are scaled by that.
        const qreal ratio = with.width() / qreal(std::max(1, area.width()));
        for (const auto& [pieceText, pieceRect] : pieces) {
            // Rounded outwards so that no edge of the text is lost, then held inside the picture.
            const QRect r = QRectF(QRectF(pieceRect.translated(offset)).topLeft() * ratio, QSizeF(pieceRect.size()) * ratio)
                                .toAlignedRect()
                                .intersected(with.rect());
            if (r.isEmpty())
                continue;
            const TextContrast contrast = strongestContrast(with.copy(r), without.copy(r));
            if (!contrast.found)
                continue;
            const double bar = contrastBar(textFontOf(w));
            // The small allowance keeps a ratio that equals the bar from failing through rounding.
            if (contrast.ratio + 1e-6 < bar)
                problems << QStringLiteral("contrast: %1: \"%2\" in %3 on %4 is %5:1, needs %6:1")
                                .arg(describe(w), pieceText.left(40), contrast.ink.name(), contrast.behind.name())
                                .arg(contrast.ratio, 0, 'f', 2)
                                .arg(bar, 0, 'f', 1);
        }
    }
    return problems;
}

// Looks for captions ending in a colon with nothing beside them, the sign of a value that was not
// filled in.
QStringList emptyValueProblems(QWidget* window)
{
    QStringList problems;
    for (QLabel* caption : window->findChildren<QLabel*>()) {
        if (caption->window() != window || !caption->isVisibleTo(window) || !caption->pixmap().isNull())
            continue;
        const QString text = caption->text().trimmed();
        // U+FF1A is the full-width colon that Japanese and Chinese texts use.
        if (!text.endsWith(QLatin1Char(':')) && !text.endsWith(QChar(0xFF1A)))
            continue;
        // What lies to the caption's right on its middle line: the first label or control.
        const QRect r(caption->mapTo(window, QPoint(0, 0)), caption->size());
        const int y = r.center().y();
        // Probes every 3 pixels, starting 2 past the caption and staying within 240 of it and
        // inside the window: a caption whose right edge is 100 is probed at 102, 105 and so on up
        // to 339.
        for (int x = r.right() + 2; x < std::min(window->width(), r.right() + 240); x += 3) {
            QWidget* at = window->childAt(QPoint(x, y));
            // Gaps and the containers around the caption decide nothing, so the probe moves on.
            if (!at || at == caption || at->isAncestorOf(caption))
                continue;
            // The first label met settles the matter, filled or not, and so does the first control
            // of another kind below.
            if (auto* value = qobject_cast<QLabel*>(at)) {
                if (value->text().trimmed().isEmpty() && value->pixmap().isNull())
                    problems << QStringLiteral("empty value: %1 shows nothing beside it (%2)")
                                    .arg(describe(caption), describe(value));
                break;
            }
            if (isControl(at))
                break;
        }
    }
    return problems;
}

// The checks that depend on the window's present size, run one after another; the caller resizes
// first and repeats the call for further sizes.
QStringList layoutProblems(QWidget* window, const RawKeyTest& isRawKey)
{
    return fitProblems(window) + overlapProblems(window) + clipProblems(window) + imageProblems(window) +
           accessibleNameProblems(window, isRawKey);
}

// Presses Tab as a user would until the round closes, then compares the stops made with the ones
// expected. `order` may be null. With no expected stops, or no first control, the function returns
// early and leaves it as it was.
QStringList tabProblems(QWidget* window, QList<QWidget*>* order)
{
    QStringList problems;
    QList<QWidget*> expected;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || w->window() != window || !w->isVisibleTo(window) || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus) || w->width() <= 0 || w->height() <= 0)
            continue;
        // Focus proxies hand their focus on; parts inside a compound control are reached with it.
        if (w->focusProxy() || isInnerPart(w))
            continue;
        expected << w;
    }
    if (expected.isEmpty())
        return problems;
    activate(window);
    QWidget* start = firstControl(window);
    if (!start)
        return {QStringLiteral("tab: the window has no first control")};
    // The round starts from a known control, because its end is recognised by meeting the first
    // stop again.
    start->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    std::set<QWidget*> seen;
    QList<QWidget*> visited;
    // The buttons of an exclusive group are one stop: Tab reaches the group, the arrows move in it.
    const auto groupOf = [window](QWidget* w) {
        QList<QWidget*> group{w};
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button)
            return group;
        // Radio buttons can be tied together in two ways: by an exclusive button group, or by
        // autoExclusive among buttons with the same parent.
        if (QButtonGroup* buttons = button->group(); buttons && buttons->exclusive()) {
            for (QAbstractButton* b : buttons->buttons())
                if (b != w)
                    group << b;
        } else if (button->autoExclusive() && button->parentWidget()) {
            for (QAbstractButton* b : button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
                if (b != w && b->autoExclusive())
                    group << b;
        }
        Q_UNUSED(window);
        return group;
    };
    // Ends the loop if Tab circles without coming back to the first stop. With 4 expected controls
    // it allows 22 presses.
    const int limit = expected.size() * 3 + 10;
    for (int i = 0; i < limit; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != window) {
            // If focus is lost before the first stop, value(-1) gives null and describe prints
            // "(none)".
            problems << QStringLiteral("tab: focus left the window after %1").arg(describe(visited.value(visited.size() - 1)));
            break;
        }
        // The compound control the focus sits in.
        QWidget* owner = focus;
        // Climbs from the focused widget to the expected control around it, as from the field of a
        // spin box to the spin box. If there is none, the focused widget itself is counted.
        while (owner && owner != window && !expected.contains(owner))
            owner = owner->parentWidget();
        QWidget* counted = (owner && owner != window) ? owner : focus;
        // Meeting the first stop again is what closes the round; another stop met twice does not
        // end it.
        if (seen.count(counted) && counted == visited.value(0))
            break;
        if (!seen.count(counted)) {
            // The whole group counts as reached, but `visited` gets just the button the focus was
            // on.
            for (QWidget* member : groupOf(counted))
                seen.insert(member);
            visited << counted;
        }
        pressKey(focus, Qt::Key_Tab, Qt::NoModifier);
        QApplication::processEvents();
        // A window with one stop keeps its focus there; otherwise the control keeps Tab.
        if (QApplication::focusWidget() == focus) {
            // Staying put is fine once the expected number of widgets has been seen, as in a
            // window with a single stop.
            if (seen.size() < size_t(expected.size()))
                problems << QStringLiteral("tab: stays in %1").arg(describe(focus));
            break;
        }
    }
    bool missed = false;
    for (QWidget* w : expected) {
        if (!seen.count(w)) {
            problems << QStringLiteral("tab: never reaches %1").arg(describe(w));
            missed = true;
        }
    }
    // The round Tab did make, to see where it turns back.
    if (missed) {
        QStringList round;
        for (QWidget* w : visited)
            round << describe(w);
        problems << QStringLiteral("tab: goes round %1").arg(round.join(QStringLiteral(" > ")));
    }
    // Given in the order of the first visit, even when problems were found.
    if (order)
        *order = visited;
    return problems;
}

// Presses the key where the user's would go, on the focused widget, and tells whether the window
// went away. Being hidden counts as closed.
bool closesWith(QWidget* window, const QKeySequence& key)
{
    activate(window);
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window)
        target = window;
    // One key press is sent, so just the first combination of a sequence is used, and the sequence
    // must not be empty.
    const QKeyCombination combination = key[0];
    pressKey(target, combination.key(), combination.keyboardModifiers());
    // Closing may take some turns of the event loop: this waits up to 50 times 10 ms, half a
    // second, and stops as soon as the window is gone.
    for (int i = 0; i < 50 && window->isVisible(); ++i)
        QTest::qWait(10);
    return !window->isVisible();
}

// Tries the keys the view says should close it; any other value of closeKeys tries none.
QStringList closeKeyProblems(const View& view)
{
    QStringList problems;
    QList<QKeySequence> keys;
    if (view.closeKeys == CloseKeys::EscAndCtrlW)
        keys << QKeySequence(Qt::Key_Escape) << QKeySequence(Qt::CTRL | Qt::Key_W);
    else if (view.closeKeys == CloseKeys::Esc)
        keys << QKeySequence(Qt::Key_Escape);
    for (const QKeySequence& key : keys) {
        if (!closesWith(view.window, key))
            problems << QStringLiteral("keys: %1 does not close the window").arg(key.toString());
        // Called whether or not the key worked, so that the next one meets an open window. The
        // same window pointer is used again, so it must stay valid through closing and reopening.
        if (view.reopen)
            view.reopen();
        QApplication::processEvents();
    }
    return problems;
}

// Runs all the checks over a walk and sorts the findings by kind, with the view's name in front.
WalkReport checkWalk(const Walk& walk, const RawKeyTest& isRawKey)
{
    WalkReport report;
    // The callback writes into the local report by reference, so walk.run must have made its calls
    // by the time it returns.
    walk.run([&](const View& view) {
        report.views << view.name;
        view.window->show();
        // Kept because the size cases below change the window.
        const QSize loaded = view.window->size();
        for (const SizeCase& size : sizesOf(view.window)) {
            resizeAndSettle(view.window, size.size);
            // For a view named Prefs the findings start with "Prefs@minimum: ", so the same fault
            // at two sizes can be told apart.
            const QString prefix = view.name + QLatin1Char('@') + size.name + QStringLiteral(": ");
            QStringList problems = layoutProblems(view.window, isRawKey);
            if (walk.ownChecks)
                problems += walk.ownChecks(view.window);
            for (const QString& problem : problems)
                report.layout << prefix + problem;
            if (walk.checkLook) {
                for (const QString& problem : contrastProblems(view.window) + emptyValueProblems(view.window))
                    report.look << prefix + problem;
            }
        }
        // Tab and the closing keys do not depend on the size cases, so they are tried once, at the
        // size the view came with.
        resizeAndSettle(view.window, loaded);
        for (const QString& problem : tabProblems(view.window))
            report.tab << view.name + QStringLiteral(": ") + problem;
        // Comes after the Tab check because it closes the window.
        for (const QString& problem : closeKeyProblems(view))
            report.keys << view.name + QStringLiteral(": ") + problem;
        // Reopening may have changed the size, so the walk gets the window back as it handed it
        // over.
        resizeAndSettle(view.window, loaded);
    });
    return report;
}

// Makes the folder if need be and writes NAME.png there. False means an empty picture or a file
// that could not be written.
bool saveScreenshot(QWidget* window, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QPixmap picture = window->grab();
    return !picture.isNull() && picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A whole main function for a screenshot tool. The walks come as a function, not as a list,
// because Qt allows widgets to be made only once the QApplication below exists.
int screenshotMain(int argc, char** argv, const std::function<std::vector<Walk>()>& makeWalks)
{
    // Has to happen before the QApplication, which picks its platform then; a value set by the
    // caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        // Differs from the 1 returned for a failed picture, so a script can tell a wrong command
        // line from a failed run.
        return 64;
    }
    const QString folder = args.at(1);
    int failed = 0;
    for (const Walk& walk : makeWalks()) {
        walk.run([&](const View& view) {
            view.window->show();
            for (const SizeCase& size : sizesOf(view.window)) {
                // Taken anew for each case and put back after it, so the walk goes on with the
                // size it had.
                const QSize before = view.window->size();
                resizeAndSettle(view.window, size.size);
                const QString name = view.name + QLatin1Char('-') + size.name;
                if (saveScreenshot(view.window, folder, name)) {
                    // One line per picture, file name and requested size with a tab between them,
                    // for a script to read.
                    std::printf("%s.png\t%s\n", qPrintable(name), qPrintable(sizeText(size.size)));
                } else {
                    std::fprintf(stderr, "could not write %s.png\n", qPrintable(name));
                    // A failed picture is counted and the rest are still taken; the exit status
                    // tells of it at the end.
                    ++failed;
                }
                resizeAndSettle(view.window, before);
            }
        });
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace kdui
