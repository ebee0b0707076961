// The library's diagnostic text log. It is switched on by the presence of its file: when
// the file exists as the logger is created, it is emptied and receives every later line;
// when it does not, logging stays off and costs one pointer test per call.
//
// The file is opened without following symbolic links and without creating it, and is only
// used when it is a regular file owned by the user and not writable by others, so that a
// file planted under its name cannot redirect or capture the log. The chain objects' log
// lives in the user's private runtime folder (defaultPath()).
#pragma once

#include <cstdarg>
#include <string>

#include "IpvexExport.h"

namespace Kdi {

class IPVEX_EXPORT KdiLogger {
public:
    // The name of the switch file that the pipeline's chain objects ask for.
    static constexpr const char* kFileName = "Ipvex.log";
    // Longest line written; longer text is cut.
    static constexpr int kMaxLine = 2047;

    virtual ~KdiLogger();

    // Where the chain objects' log lives: kFileName in the user's private runtime folder,
    // never a shared one; empty (log off) without such a folder.
    static std::string defaultPath();

    // Does nothing while a logger is active; otherwise activates one when `path` is a
    // usable existing file (emptied first).
    static void createLogger(const char* path);
    static void releaseLogger();
    static bool isLogOn();
    // One line from a printf-style format; nothing when logging is off.
    static void writeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void writeLogV(const char* format, va_list args);

private:
    KdiLogger() = default;
    bool open(const char* path);
    void writeLine(const char* text, int length);

    int m_fd = -1;
};

}  // namespace Kdi
