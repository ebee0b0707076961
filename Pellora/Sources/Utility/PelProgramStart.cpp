/*
 * Answers the information options and, between beginWindowSystemStart and endWindowSystemStart,
 * routes Qt's messages through startMessages. The two calls share sProgram and sPrevious and must
 * come in pairs without nesting: a second begin would store startMessages as its own predecessor.
 */
#include "PelProgramStart.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace PelProgramStart {

namespace {

const char* sProgram = "";
QtMessageHandler sPrevious = nullptr;

void startMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt aborts once a handler returns from a fatal message, so the process has to end in here.
    // _exit runs no exit handlers or static destructors and flushes nothing, hence the explicit
    // fflush.
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("WAYLAND_DISPLAY").isEmpty() ? qgetenv("DISPLAY") : qgetenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "%s: cannot open the display '%s': check that the graphical session runs and that "
                             "DISPLAY or WAYLAND_DISPLAY names it\n",
                     sProgram, display.constData());
        std::fflush(stderr);
        ::_exit(1);
    }
    // What the platform says while it tries to connect is the failure's detail, not news.
    if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0)
        return;
    if (sPrevious)
        sPrevious(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

std::optional<int> answerInformationOptions(int argc, char** argv, const char* program, const char* usage)
{
    // The first match wins: "--version --help" prints only the version. Other arguments are passed
    // over.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", program, KD_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

bool hasNoDisplay()
{
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void beginWindowSystemStart(const char* program)
{
    // Only the pointer is kept, so the text must stay valid until the start phase ends.
    sProgram = program;
    sPrevious = qInstallMessageHandler(startMessages);
}

void endWindowSystemStart()
{
    qInstallMessageHandler(sPrevious);
    sPrevious = nullptr;
}

}  // namespace PelProgramStart
