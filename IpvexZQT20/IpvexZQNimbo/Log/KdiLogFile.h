// Opening the library's diagnostic logs. A log is switched on by the presence of its file,
// so its name is known to anyone; the file is therefore opened without following symbolic
// links and without creating it, and is used only when it is a regular file owned by the
// user that others cannot write, so that a file or link planted under the name can neither
// redirect nor capture what the library writes.
#pragma once

#include <string>

namespace Kdi {

// A descriptor for appending to the existing log at `path` (emptied first when `truncate`
// is set), or -1 when there is no usable file there. The caller closes it.
int openLogFile(const char* path, bool truncate);

// "<folder>/<name>" in the user's private runtime folder ($XDG_RUNTIME_DIR: an absolute
// path to a folder of this user that nobody else may write). Empty without one: the log
// then stays off rather than fall back to a shared folder.
std::string privateLogPath(const char* name);

}  // namespace Kdi
