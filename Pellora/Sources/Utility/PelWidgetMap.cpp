/*
 * Keeps a JSON description of the visible windows and their widgets in the file that KD_WIDGET_MAP
 * names. A timer calls describe(), which takes each shown top-level window, describes it with
 * widgetOf() and adds its visible descendants as one flat list. Rectangles are in global screen
 * coordinates, so a reader needs no knowledge of the nesting. The file is rewritten only when the
 * description differs from the last one saved. All of it touches widgets and so belongs on the GUI
 * thread.
 */
#include "PelWidgetMap.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

QJsonObject rectOf(const QRect& r)
{
    // Converts nothing: callers map the rectangle to global coordinates first.
    return QJsonObject{{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()}, {QStringLiteral("w"), r.width()},
                       {QStringLiteral("h"), r.height()}};
}

QString classOf(const QWidget* w)
{
    // Dereferencing the pointer makes typeid give the object's actual class, not QWidget, because
    // QWidget has virtual functions.
    const char* mangled = typeid(*w).name();
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // If demangling fails, the raw name is still reported.
    const QString result = QString::fromLatin1(status == 0 && name ? name : mangled);
    // __cxa_demangle() allocates its result with malloc(), so it is released with free(), which
    // accepts null.
    std::free(name);
    return result;
}

// Qt marks a shortcut letter with '&' in button, tab and action texts: "&Open" becomes "Open".
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The first matching type decides. Any other widget gives an empty string, and widgetOf() then
// leaves "text" out.
QString textOf(const QWidget* w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return plain(b->text());
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    return {};
}

// The rows of a list or table a person sees, with their cells' rectangles.
QJsonArray rowsOf(const QAbstractItemView* view)
{
    QJsonArray rows;
    const QAbstractItemModel* model = view->model();
    if (!model)
        return rows;
    // visualRect() answers in viewport coordinates, so it is compared with the viewport's own
    // rectangle.
    const QRect visible = view->viewport()->rect();
    // Without a parent index only top-level rows are visited, and at most the first 200, which
    // bounds the work done on each timer tick.
    for (int row = 0; row < model->rowCount() && row < 200; ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QRect r = view->visualRect(index);
            // Skips cells that have no place on screen or are scrolled out of view; a cell that
            // shows partly is kept with its full rectangle.
            if (!r.isValid() || !visible.intersects(r))
                continue;
            const QRect global(view->viewport()->mapToGlobal(r.topLeft()), r.size());
            QJsonObject cell = rectOf(global);
            cell[QStringLiteral("row")] = row;
            cell[QStringLiteral("column")] = column;
            cell[QStringLiteral("text")] = model->data(index).toString();
            rows.append(cell);
        }
    }
    return rows;
}

QJsonObject widgetOf(const QWidget* w)
{
    QJsonObject o = rectOf(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    // The widget's own class: many of ours carry no meta-object of their own.
    o[QStringLiteral("class")] = classOf(w);
    // The property is invalid when it was never set, so a tag of 0 is still written and a missing
    // one is left out.
    const QVariant tag = w->property("tag");
    if (tag.isValid())
        o[QStringLiteral("tag")] = tag.toInt();
    if (!w->objectName().isEmpty())
        o[QStringLiteral("name")] = w->objectName();
    const QString text = textOf(w);
    if (!text.isEmpty())
        o[QStringLiteral("text")] = text;
    // The part a person can see: a control clipped by its container shows only that.
    const QRect seen = w->visibleRegion().boundingRect();
    // When nothing of the widget shows, the region is empty and "seen" has width and height 0.
    o[QStringLiteral("seen")] = rectOf(QRect(w->mapToGlobal(seen.topLeft()), seen.size()));
    o[QStringLiteral("enabled")] = w->isEnabled();
    // Without "checked" the button cannot be checked at all; false means it can be but is not.
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
        o[QStringLiteral("checked")] = b->isChecked();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(w))
        o[QStringLiteral("rows")] = rowsOf(view);
    if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
        QJsonArray items;
        for (int i = 0; i < tabs->count(); ++i) {
            // Tab rectangles are relative to the tab bar, so they are mapped like the widget
            // itself.
            const QRect r = tabs->tabRect(i);
            QJsonObject item = rectOf(QRect(tabs->mapToGlobal(r.topLeft()), r.size()));
            item[QStringLiteral("text")] = plain(tabs->tabText(i));
            items.append(item);
        }
        o[QStringLiteral("items")] = items;
    }
    // A menu bar's titles and an open menu's commands are actions, not widgets.
    if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
        QJsonArray items;
        for (QAction* a : bar->actions()) {
            const QRect r = bar->actionGeometry(a);
            // Actions that are hidden or have no place in the bar offer nothing to point at.
            if (!a->isVisible() || r.isEmpty())
                continue;
            QJsonObject item = rectOf(QRect(bar->mapToGlobal(r.topLeft()), r.size()));
            item[QStringLiteral("text")] = plain(a->text());
            items.append(item);
        }
        o[QStringLiteral("items")] = items;
    }
    // An open menu is a window of its own, so it gets here from describe() and not through
    // addVisibleChildren().
    if (const auto* menu = qobject_cast<const QMenu*>(w)) {
        QJsonArray items;
        for (QAction* a : menu->actions()) {
            const QRect r = menu->actionGeometry(a);
            if (!a->isVisible() || a->isSeparator() || r.isEmpty())
                continue;
            QJsonObject item = rectOf(QRect(menu->mapToGlobal(r.topLeft()), r.size()));
            item[QStringLiteral("text")] = plain(a->text());
            // Menu commands can be greyed out one by one, so each carries its own state besides
            // that of the menu.
            item[QStringLiteral("enabled")] = a->isEnabled();
            items.append(item);
        }
        o[QStringLiteral("items")] = items;
    }
    return o;
}

// Appends each widget before its own children, all to the same array, so the order is depth first
// and the nesting is not recorded.
void addVisibleChildren(const QWidget* parent, QJsonArray& out)
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Child windows are skipped because describe() gets them from topLevelWidgets(). A hidden
        // widget ends its branch, as its children cannot be visible either.
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        out.append(widgetOf(w));
        addVisibleChildren(w, out);
    }
}

QByteArray describe()
{
    QJsonArray windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A widget without a window handle has no native window yet, and the code below uses the
        // handle.
        if (!top->isVisible() || !top->windowHandle())
            continue;
        QJsonObject o = widgetOf(top);
        o[QStringLiteral("id")] = qint64(top->winId());
        o[QStringLiteral("title")] = top->windowTitle();
        o[QStringLiteral("modal")] = top->isModal();
        const QWindow* parent = top->windowHandle()->transientParent();
        // Refers to the "id" of another window; 0 means there is none.
        o[QStringLiteral("transientParent")] = parent ? qint64(parent->winId()) : qint64(0);
        // Written only for the window that contains the focus widget, so at most one entry carries
        // it.
        if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == top)
            o[QStringLiteral("focus")] = widgetOf(focus);
        QJsonArray widgets;
        addVisibleChildren(top, widgets);
        o[QStringLiteral("widgets")] = widgets;
        windows.append(o);
    }
    // QJsonObject keeps its keys sorted, so an unchanged screen gives identical bytes, which the
    // comparison in the timer relies on.
    return QJsonDocument(QJsonObject{{QStringLiteral("windows"), windows}}).toJson(QJsonDocument::Compact);
}

}  // namespace

namespace PelWidgetMap {

void installFromEnvironment(QObject* parent)
{
    const QString path = qEnvironmentVariable("KD_WIDGET_MAP");
    // Without the variable no timer is created, so normal runs do none of this work.
    if (path.isEmpty())
        return;
    // `parent` owns the timer, so the updates stop when it is destroyed.
    auto* timer = new QTimer(parent);
    // Shared because the lambda's own captures are constant, while the text last saved has to
    // change between ticks.
    auto last = std::make_shared<QByteArray>();
    QObject::connect(timer, &QTimer::timeout, timer, [path, last] {
        const QByteArray now = describe();
        if (now == *last)
            return;
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a reader never
        // finds a half-written map.
        QSaveFile file(path);
        // `last` changes only after a complete save, so a failed write is tried again on the next
        // tick.
        if (file.open(QIODevice::WriteOnly) && file.write(now) == now.size() && file.commit())
            *last = now;
    });
    // Ten looks a second; the first comes 100 ms after this call at the earliest, once the event
    // loop runs.
    timer->start(100);
}

}  // namespace PelWidgetMap
