// The command-line conventions the application and its agent share: --help and --version
// answered before anything starts, a refused option in one line, and a display that cannot
// be opened told in one line (status 1) instead of Qt's abort.
#pragma once

#include <optional>

namespace PelProgramStart {

// --help (or -h) prints `usage` to the standard output, --version "<program> <version>":
// the status to exit with (0); nothing when neither is on the command line.
std::optional<int> answerInformationOptions(int argc, char** argv, const char* program, const char* usage);

// True when nothing names a display: neither DISPLAY nor WAYLAND_DISPLAY is set and no Qt
// platform (QT_QPA_PLATFORM) is named outright.
bool hasNoDisplay();

// Until endWindowSystemStart(): a failure of Qt to open its platform (a display named but not
// reachable) ends the program with one line "<program>: cannot open the display ..." on the
// standard error and status 1, and the platform's own messages are held back.
void beginWindowSystemStart(const char* program);
void endWindowSystemStart();

}  // namespace PelProgramStart
