// View, text and layout-hint helpers of PelUtilsMethod. Main thread only.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtDebug>
#include <cmath>

#include "KdLayoutHints.h"
#include "PelError.h"
#include "PelUtilsMethod.h"

namespace {

// Lists direct children only. A child that is a window of its own, such as a dialog, is left out,
// so the recursive walks built on this stay inside one window.
QList<QWidget*> childWidgets(QObject* object) {
    QList<QWidget*> children;
    for (QObject* child : object->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) children.append(w);
    return children;
}

// What a hint is applied to: a widget, one tab of a tab widget, or one column of a table.
struct Element {
    enum Kind { Widget, TabItem, TableColumn };
    QObject* object = nullptr;
    Kind kind = Widget;
    // The tab or column number; -1 when the element is a whole widget.
    int index = -1;
};

// Hints take effect in their written order, so a later one overrides an earlier one of the same
// keyword. An unknown keyword, or one that does not fit the element's kind, is passed over and the
// rest still apply.
void applyHints(const Element& element, const QString& hints) {
    if (!element.object || hints.isEmpty()) return;
    for (const KdLayoutHints::Hint& hint : KdLayoutHints::parse(hints)) {
        if (hint.keyword == QLatin1String("FNSZ")) {
            QWidget* target = qobject_cast<QWidget*>(element.object);
            // A single tab has no font of its own, so the hint on one tab changes the whole tab
            // bar. On a table column it likewise changes the font of the entire table.
            if (element.kind == Element::TabItem)
                if (auto* tabs = qobject_cast<QTabWidget*>(element.object)) target = tabs->tabBar();
            if (!target) continue;
            const double size = KdLayoutHints::number(hint.value);
            QFont font = target->font();
            // A point size must be positive. A value without a leading number reads as 0 and
            // leaves the size as it was.
            if (size > 0) font.setPointSizeF(size);
            target->setFont(font);
        } else if (hint.keyword == QLatin1String("FRAM")) {
            auto* widget = qobject_cast<QWidget*>(element.object);
            // Tabs and columns are passed in with their container as the object, so without this
            // test their hint would move the whole container.
            if (!widget || element.kind != Element::Widget) continue;
            const QRect frame = KdLayoutHints::applyFrame(widget->geometry(), hint.value);
            if (frame != widget->geometry()) widget->setGeometry(frame);
        } else if (hint.keyword == QLatin1String("TCWD")) {
            if (element.kind != Element::TableColumn) continue;
            const double width = KdLayoutHints::number(hint.value);
            if (!(width > 0)) continue;
            if (auto* table = qobject_cast<QTableView*>(element.object))
                table->setColumnWidth(element.index, static_cast<int>(std::lround(width)));
            else if (auto* tree = qobject_cast<QTreeView*>(element.object))
                tree->setColumnWidth(element.index, static_cast<int>(std::lround(width)));
        }
    }
}

// Strips the hints from one title; answers the hint text, nothing when the title has none.
std::optional<QString> takeHints(QString& title) {
    const KdLayoutHints::Title split = KdLayoutHints::splitTitle(title);
    // A title that merely ends in "$$" answers an empty string, not nothing, so the callers still
    // write the shortened title back.
    if (!split.hasHints) return std::nullopt;
    title = split.visible;
    return split.hints;
}

}  // namespace

// The truncating modes give NoWrap: the text stays on one line and elideMode says where to shorten
// it. For the wrapping modes elideMode answers ElideNone in turn.
QTextOption PelAttributedString::textOption() const {
    QTextOption option;
    option.setWrapMode(lineBreakMode == WordWrapping   ? QTextOption::WordWrap
                       : lineBreakMode == CharWrapping ? QTextOption::WrapAnywhere
                                                       : QTextOption::NoWrap);
    return option;
}

Qt::TextElideMode PelAttributedString::elideMode() const {
    switch (lineBreakMode) {
    case TruncatingHead: return Qt::ElideLeft;
    case TruncatingTail: return Qt::ElideRight;
    case TruncatingMiddle: return Qt::ElideMiddle;
    default: return Qt::ElideNone;
    }
}

void PelUtilsMethod::addViewInParentView(QWidget* parent, QWidget* view) {
    if (!parent || !view || view->parentWidget() == parent) return;
    // setParent hides the widget, so it has to be shown again unless it was hidden by an explicit
    // call. isHidden alone cannot tell, as it is also true for a widget that was never shown. The
    // state must be read before setParent changes it.
    const bool hiddenOnPurpose = view->testAttribute(Qt::WA_WState_ExplicitShowHide) && view->isHidden();
    view->setParent(parent);
    if (!hiddenOnPurpose) view->show();
}

void PelUtilsMethod::removeViewInParentView(QWidget* parent, QWidget* view) {
    if (!parent || !view || view->parentWidget() != parent) return;
    // The view is now a hidden top-level widget without a parent, so the former parent no longer
    // deletes it and the caller has to look after it.
    view->setParent(nullptr);
}

bool PelUtilsMethod::isAddedView(QWidget* parent, QWidget* view) {
    return parent && view && view->parentWidget() == parent;
}

void PelUtilsMethod::setHiddenItem(QWidget* view, bool hidden) {
    // isHidden is the widget's own state; isVisible would also be false whenever an ancestor is
    // hidden.
    if (view && view->isHidden() != hidden) view->setHidden(hidden);
}

QWidget* PelUtilsMethod::itemInViewFromTag(QWidget* view, int tag) {
    if (!view) return nullptr;
    const QVariant own = view->property("tag");
    // An unset property converts to 0, so without isValid a search for tag 0 would stop at the
    // first untagged widget. The search goes depth first, and with duplicate tags the first one
    // met wins.
    if (own.isValid() && own.toInt() == tag) return view;
    for (QWidget* child : childWidgets(view))
        if (QWidget* found = itemInViewFromTag(child, tag)) return found;
    return nullptr;
}

// Changes only the text colours; the control's real enabled state stays untouched. Flag 1 gives
// the active look and any other value the disabled one. Widgets other than labels, line edits and
// buttons are ignored.
void PelUtilsMethod::setEnabledForText(int flag, QWidget* control) {
    if (!control || !(qobject_cast<QLabel*>(control) || qobject_cast<QLineEdit*>(control) ||
                      qobject_cast<QAbstractButton*>(control)))
        return;
    // The colours come from the application's palette for this kind of widget. The control's own
    // palette may already hold disabled colours in its Active group from an earlier call, which
    // would make the change irreversible.
    const QPalette base = QApplication::palette(control);
    const QPalette::ColorGroup group = flag == 1 ? QPalette::Active : QPalette::Disabled;
    QPalette palette = control->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        const QColor color = base.color(group, role);
        // Active and Inactive get the same colour, so the text does not change its look when the
        // window loses the focus.
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
    }
    control->setPalette(palette);
    // Kept, so that a new palette (a theme change) can be applied to the text again.
    control->setProperty(kEnabledForTextProperty, flag);
}

void PelUtilsMethod::reapplyEnabledForText() {
    // The property marks the widgets that went through setEnabledForText; those without it keep
    // their palette.
    for (QWidget* widget : QApplication::allWidgets()) {
        const QVariant flag = widget->property(kEnabledForTextProperty);
        if (flag.isValid()) setEnabledForText(flag.toInt(), widget);
    }
}

std::optional<PelAttributedString> PelUtilsMethod::attrStrForLineBreak(const std::optional<QString>& string,
                                                                       int lineBreakMode) {
    if (!string) return std::nullopt;
    return PelAttributedString{*string, lineBreakMode};
}

float PelUtilsMethod::frameWidthFitString(const QString& string, const QFont* font, float marginFrac) {
    if (string.isEmpty() || !font) return 0.0f;
    const QFontMetricsF metrics(*font);
    // The oversized rectangle keeps the layout from being limited by its width. The advance can
    // exceed the bounding width, so the larger of the two is used.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, string);
    const double width = std::max(bounds.width(), metrics.horizontalAdvance(string));
    // The margin is a fraction of the text height: a width of 50.2, a height of 16 and a fraction
    // of 0.5 give 58.2, rounded up to 59 so that the text is not cut.
    return static_cast<float>(std::ceil(width + static_cast<double>(marginFrac) * bounds.height()));
}

// Stacks the views downwards in list order, whatever their present positions; the first one stays.
// With the first at y 10 and heights of 20, 30 and 15, the second moves to y 30 and the third to y
// 60. A null entry breaks the chain: the view after it is not moved.
void PelUtilsMethod::sortViews(const QList<QWidget*>& views) {
    for (qsizetype i = 1; i < views.size(); ++i) {
        QWidget* previous = views[i - 1];
        QWidget* view = views[i];
        if (!previous || !view) continue;
        const QRect prev = previous->geometry();
        view->setGeometry(view->x(), prev.y() + prev.height(), view->width(), view->height());
    }
}

// An exception ends the whole pass: the objects after the failing one are not visited, and the
// failure goes to the log instead of the caller. PelError must be caught first because it is
// itself a std::exception.
void PelUtilsMethod::AllViewLoad(const QList<QObject*>& objects) {
    QObject* current = nullptr;
    try {
        for (QObject* object : objects) {
            // Remembers the list entry being walked, so the logged tag is that of the entry, not
            // of the nested child that failed.
            current = object;
            PeekSubviews(object);
        }
    } catch (const PelError& error) {
        qWarning("Failed to AllViewLoad:");
        if (auto* view = qobject_cast<QWidget*>(current))
            qWarning("[gadget tag] == %d", view->property("tag").toInt());
        qWarning("locName == %s", qPrintable(error.name()));
        if (!error.userInfo().isEmpty())
            qWarning() << "locUserInfo ==" << error.userInfo();
    } catch (const std::exception& error) {
        qWarning("Failed to AllViewLoad:");
        if (auto* view = qobject_cast<QWidget*>(current))
            qWarning("[gadget tag] == %d", view->property("tag").toInt());
        qWarning("locReason == %s", error.what());
    }
}

void PelUtilsMethod::PeekSubviews(QObject* object) {
    if (!object) return;
    // Children come before their parent, so a container's own hints are applied after those of
    // everything inside it.
    for (QWidget* child : childWidgets(object)) PeekSubviews(child);
    ResourcePeeker(object);
}

// Finds the titles of one object, strips their hints and applies them. Stripped titles hold no
// hints any more, so a second pass leaves them and the layout alone, including sizes changed in
// the meantime.
void PelUtilsMethod::ResourcePeeker(QObject* object) {
    if (!object) return;
    if (auto* slider = qobject_cast<QAbstractSlider*>(object)) slider->setProperty("altIncrementValue", 1.0);

    if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
        for (int i = 0; i < tabs->count(); ++i) {
            QString title = tabs->tabText(i);
            const std::optional<QString> hints = takeHints(title);
            if (!hints) continue;
            tabs->setTabText(i, title);
            applyHints(Element{tabs, Element::TabItem, i}, *hints);
        }
        return;
    }
    if (auto* table = qobject_cast<QTableWidget*>(object)) {
        for (int c = 0; c < table->columnCount(); ++c) {
            QTableWidgetItem* header = table->horizontalHeaderItem(c);
            // A column without a header item of its own answers null and has no title that could
            // carry hints.
            if (!header) continue;
            QString title = header->text();
            const std::optional<QString> hints = takeHints(title);
            if (!hints) continue;
            header->setText(title);
            applyHints(Element{table, Element::TableColumn, c}, *hints);
        }
        return;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
        QTreeWidgetItem* header = tree->headerItem();
        for (int c = 0; header && c < tree->columnCount(); ++c) {
            QString title = header->text(c);
            const std::optional<QString> hints = takeHints(title);
            if (!hints) continue;
            header->setText(c, title);
            applyHints(Element{tree, Element::TableColumn, c}, *hints);
        }
        return;
    }

    QString title;
    // Buttons and labels call it text, group boxes call it title, and they share no interface for
    // it. The branch that recognizes the class therefore also captures how to write the title
    // back.
    std::function<void(const QString&)> setTitle;
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        title = button->text();
        setTitle = [button](const QString& t) { button->setText(t); };
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
        title = label->text();
        setTitle = [label](const QString& t) { label->setText(t); };
    } else if (auto* box = qobject_cast<QGroupBox*>(object)) {
        title = box->title();
        setTitle = [box](const QString& t) { box->setTitle(t); };
    } else {
        return;
    }
    const std::optional<QString> hints = takeHints(title);
    if (!hints) return;
    setTitle(title);
    applyHints(Element{object, Element::Widget, -1}, *hints);
}

// Takes bare hint text such as "FNSZ:11", without a title or "$$". The element counts as a whole
// widget, so a TCWD hint, which needs a column, has no effect here.
void PelUtilsMethod::LocalizeUIElement(QObject* element, const QString& hints) {
    applyHints(Element{element, Element::Widget, -1}, hints);
}
