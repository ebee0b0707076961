#include "ui/ZQHostWindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

void ZQKeepOverHostWindow(QWidget* window, const QVariantMap& parameters) {
    const WId host = WId(parameters.value(QStringLiteral("HostWindow")).toULongLong());
    if (window == nullptr || host == 0) return;
    // The window system keeps only a dialog over its parent; a plain window may fall behind.
    if (window->windowType() == Qt::Window && !window->isVisible()) {
        // The window is made anew; its place is given again as the client area's, which the
        // toolkit keeps in step with the window manager's frame.
        const QRect place = window->geometry();
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
        window->setGeometry(place);
    }
    window->winId();  // makes the native window, whose handle takes the parent
    QWindow* handle = window->windowHandle();
    if (handle == nullptr) return;
    if (handle->transientParent() != nullptr && handle->transientParent()->winId() == host) return;
    // A host in this process has the window already; another one is reached by its id.
    QWindow* parent = nullptr;
    for (QWindow* w : QGuiApplication::allWindows()) {
        if (w != handle && w->handle() != nullptr && w->winId() == host) {
            parent = w;
            break;
        }
    }
    if (parent == nullptr) {
        parent = QWindow::fromWinId(host);
        if (parent == nullptr) return;
        // The stand-in for the foreign window goes with the settings window.
        QObject::connect(window, &QObject::destroyed, parent, [parent] { delete parent; });
    }
    handle->setTransientParent(parent);
}
