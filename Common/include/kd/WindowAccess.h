// What every window of the programs offers the keyboard and assistive technology alike: the
// keys that close a secondary window, and the accessible name of a control taken from the
// text the user reads beside it. Header-only; for programs built with Qt Widgets.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

#include <functional>

namespace kd::ui {

// Esc and Ctrl+W run `close` wherever the focus is inside the window (installed once).
inline void installCloseKeys(QWidget* window, std::function<void()> close)
{
    if (!window || window->property("kdCloseKeys").toBool())
        return;
    window->setProperty("kdCloseKeys", true);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, close);
    }
}

// The text a label or a titled button shows, as a name: no mnemonic marks, no trailing colon.
inline QString nameFromText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text.trimmed();
}

// Controls that show no text of their own: they are named by the text beside them.
inline bool needsNameFromLabel(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) ||
           ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<const QLabel*>(w) &&
            !(qobject_cast<const QAbstractButton*>(w) && !static_cast<const QAbstractButton*>(w)->text().isEmpty()) &&
            w->children().isEmpty());
}

// Names every unnamed control below `root` that shows no text by the text the user reads for
// it: on its row, the nearest label to its left ending in a colon, else the row's first text.
// A label so used becomes the control's buddy. Rows are found in the control's parent and the
// parent's parent, so a field in a holder view finds the label of its row.
inline void nameControlsByTheirLabels(QWidget* root)
{
    if (!root)
        return;
    for (QWidget* control : root->findChildren<QWidget*>()) {
        // A group of choices that takes the focus as one (its proxy is the chosen one) is named
        // as a whole, like a field.
        const bool group = control->focusProxy() && control->focusProxy()->parentWidget() == control;
        if (!control->accessibleName().isEmpty() || !(group || needsNameFromLabel(control)))
            continue;
        // Parts of a compound control (a combo box's field) are named with it.
        if (qobject_cast<QComboBox*>(control->parentWidget()) || qobject_cast<QAbstractSpinBox*>(control->parentWidget()))
            continue;
        QWidget* area = control->parentWidget();
        if (area && area->parentWidget() && !area->isWindow())
            area = area->parentWidget();
        if (!area)
            continue;
        const QRect mine(control->mapTo(area, QPoint(0, 0)), control->size());
        const int middle = mine.center().y();
        QWidget* nearestColon = nullptr;
        QWidget* first = nullptr;
        for (QWidget* candidate : area->findChildren<QWidget*>()) {
            if (candidate == control || candidate->isWindow() || candidate->window() != control->window())
                continue;
            QString text;
            if (auto* label = qobject_cast<QLabel*>(candidate))
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(candidate))
                text = button->text();
            if (nameFromText(text).isEmpty())
                continue;
            const QRect r(candidate->mapTo(area, QPoint(0, 0)), candidate->size());
            if (middle < r.top() || middle > r.bottom() || r.left() >= mine.left())
                continue;
            if (text.trimmed().endsWith(QLatin1Char(':')) &&
                (!nearestColon || r.left() > nearestColon->mapTo(area, QPoint(0, 0)).x()))
                nearestColon = candidate;
            if (!first || r.left() < first->mapTo(area, QPoint(0, 0)).x())
                first = candidate;
        }
        QWidget* source = nearestColon ? nearestColon : first;
        if (!source)
            continue;
        const bool isLabel = qobject_cast<QLabel*>(source) != nullptr;
        control->setAccessibleName(nameFromText(isLabel ? static_cast<QLabel*>(source)->text()
                                                        : static_cast<QAbstractButton*>(source)->text()));
        if (isLabel && !static_cast<QLabel*>(source)->buddy())
            static_cast<QLabel*>(source)->setBuddy(control);
    }
}

}  // namespace kd::ui
