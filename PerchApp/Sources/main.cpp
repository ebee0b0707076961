// The menu-bar agent: one per runtime folder (a session), refused when another copy of the
// application or of the agent runs from another place. It takes no options of its own but
// --help and --version; without a display it says so in one line and exits with 1.
#include <QApplication>

#include <cstdio>
#include <string_view>

#include "PelProgramStart.h"
#include "PerchAppCntlr.h"
#include "PerchApp_Utility.h"

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: PerchApp\n"
    "       PerchApp --help | --version\n"
    "The menu-bar agent: lists the scanning application's jobs in the desktop's status area,\n"
    "starts the job bound to the scanner's panel key, and keeps itself in the login items while\n"
    "the application's preference asks for it. One agent runs per session.\n";

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = PelProgramStart::answerInformationOptions(argc, argv, "PerchApp", kUsage))
        return *answered;
    // Qt takes its own options (-platform, ...); an option of ours it would ignore is refused.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).rfind("--", 0) == 0) {
            std::fprintf(stderr, "PerchApp: unknown option '%s' (PerchApp --help shows the command line)\n", argv[i]);
            return kExitUsage;
        }
    }
    if (PelProgramStart::hasNoDisplay()) {
        std::fprintf(stderr, "PerchApp: no display for the menu bar (DISPLAY and WAYLAND_DISPLAY are unset); "
                             "the agent runs in a graphical session\n");
        return kExitNoDisplay;
    }
    PelProgramStart::beginWindowSystemStart("PerchApp");
    QApplication app(argc, argv);
    PelProgramStart::endWindowSystemStart();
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
