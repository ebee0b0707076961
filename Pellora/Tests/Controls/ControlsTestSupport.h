// Helpers of the toolkit tests: synthetic input sent straight to a widget.
#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

namespace ctltest {

void mousePress(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void mouseRelease(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton);
void mouseDoubleClick(QWidget* widget, const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void keyPress(QWidget* widget, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void typeText(QWidget* widget, const QString& text);
// Processes pending events (bounded).
void flush();

}  // namespace ctltest
