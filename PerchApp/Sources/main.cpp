// The menu-bar agent: one per runtime folder (a session), refused when another copy of the
// application or of the agent runs from another place.
#include <QApplication>

#include "PerchAppCntlr.h"
#include "PerchApp_Utility.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (PerchApp_Utility::isAppLaunched()) return 0;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (PerchApp_Utility::acquireInstanceLock(runtime, PerchApp_Utility::instanceLockName()) == -1) return 0;

    PerchAppCntlr::installApplicationLook();
    PerchAppCntlr cntlr(PerchAppEnv::system());
    cntlr.init();
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &cntlr, [&cntlr] { cntlr.willPowerOff(); });
    const int result = QApplication::exec();
    cntlr.applicationWillTerminate();
    return result;
}
