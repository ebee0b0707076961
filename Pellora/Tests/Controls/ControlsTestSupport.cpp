/*
 * Builds mouse and key events by hand and delivers them with QApplication::sendEvent, which
 * returns after they have been handled. They never wait in the event queue, so a test can check
 * the outcome at once and needs flush just for work that was posted meanwhile.
 */
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ctltest {

void mousePress(QWidget* widget, const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, button,
                  modifiers);
    QApplication::sendEvent(widget, &e);
}

void mouseRelease(QWidget* widget, const QPoint& pos, Qt::MouseButton button) {
    // The last button argument is the set still held after the event, so a release passes none
    // while a press includes its own button.
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

void mouseDoubleClick(QWidget* widget, const QPoint& pos, Qt::KeyboardModifiers modifiers) {
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                  Qt::LeftButton, modifiers);
    QApplication::sendEvent(widget, &e);
}

void keyPress(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &e);
    QKeyEvent r(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &r);
}

void typeText(QWidget* widget, const QString& text) {
    // Qt's codes for letter keys equal the upper-case character: "a" goes out as Qt::Key_A with
    // the text "a".
    for (QChar c : text) keyPress(widget, c.toUpper().unicode(), QString(c));
}

void flush() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace ctltest
