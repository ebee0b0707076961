// The data source's windows inside the application: its settings dialog and scan panel run
// modal over the process window or the main window while the dialog is open, and every
// window of the process that is miniaturised or restored is announced, so the controller can
// keep the parent blocked while the dialog sits minimised.
#include "AppMainCntlrWindowUI.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWindowStateChangeEvent>

#include "AppMainCntlr.h"
#include "Foundation/NotificationCenter.h"
#include "KdWindow.h"

// Turns a top-level widget's change into or out of the minimised state into the window
// notifications. Qt reports the change after it happened, so "will miniaturise" is posted
// as soon as the window is minimised.
class PelMiniaturizeWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow())
            return false;
        const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        const bool isMinimized = widget->windowState() & Qt::WindowMinimized;
        if (wasMinimized == isMinimized)
            return false;
        kd::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(isMinimized ? NSWindowWillMiniaturizeNotification : NSWindowDidDeminiaturizeNotification),
            widget);
        return false;
    }
};

void AppMainCntlrWindowUI::installMiniaturizeWatcher()
{
    if (!mMiniaturizeWatcher && qApp) {
        mMiniaturizeWatcher = new PelMiniaturizeWatcher(mWindow);
        qApp->installEventFilter(mMiniaturizeWatcher);
    }
}

QObject* AppMainCntlrWindowUI::windowOfNotificationObject(void* object) const
{
    // The posters hand their window's QWidget* as the object.
    return static_cast<QWidget*>(object);
}

QWidget* AppMainCntlrWindowUI::dataSourceModalParent() const
{
    return mIsShowProcWindow && mProcessWindow->isVisible() ? mProcessWindow : static_cast<QWidget*>(mWindow);
}

void AppMainCntlrWindowUI::beginDataSourceModal(QObject* window)
{
    auto* panel = qobject_cast<QWidget*>(window);
    if (!panel)
        return;
    QWidget* parent = dataSourceModalParent();
    auto* kdParent = dynamic_cast<KdWindow*>(parent);
    if (!kdParent) {
        // The main window is a plain Qt window: it gets the same click-swallowing shield a
        // KdWindow parent gets, for as long as a data-source window runs over it.
        KdWindow::setShieldWindow(parent, true);
        mDataSourceShieldedParent = parent;
    }
    if (!mDataSourceModal.contains(panel)) {
        mDataSourceModal.append(panel);
        // A window destroyed while modal must not leave its parent blocked.
        QObject::connect(panel, &QObject::destroyed, mWindow, [this, panel] {
            mDataSourceModal.removeIf([panel](const QPointer<QWidget>& e) { return !e || e.data() == panel; });
            endDataSourceModal(nullptr);
        });
    }
    KdWindow::beginModalWindow(panel, kdParent, false, QRect());
}

void AppMainCntlrWindowUI::endDataSourceModal(QObject* window)
{
    if (auto* panel = qobject_cast<QWidget*>(window)) {
        KdWindow::endModalWindow(panel, false);
        mDataSourceModal.removeAll(panel);
    }
    mDataSourceModal.removeAll(nullptr);
    if (mDataSourceModal.isEmpty() && mDataSourceShieldedParent) {
        KdWindow::removeShieldWindow(mDataSourceShieldedParent);
        mDataSourceShieldedParent = nullptr;
    }
}

void AppMainCntlrWindowUI::shieldDataSourceParent()
{
    QWidget* parent = dataSourceModalParent();
    KdWindow::setShieldWindow(parent, true);
    mDataSourceShieldedParent = parent;
}

void AppMainCntlrWindowUI::orderFrontIfVisibleAndKey(QObject* window)
{
    auto* widget = qobject_cast<QWidget*>(window);
    if (widget && widget->isVisible() && widget->isActiveWindow())
        widget->raise();
}

void AppMainCntlrWindowUI::showAboutWindow()
{
    showPelAbout();
}
