/*
 * Keeps at most one active log in g_active, and that pointer is the on switch for writing.
 * createLogger stores a logger there only after its file has opened, so a set pointer implies an
 * open descriptor. Text is formatted and cut in writeLogV, then writeLine adds the newline and
 * writes it out.
 */
#include "Log/KdiLogger.h"

#include "Log/KdiLogFile.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <unistd.h>

namespace Kdi {

namespace {
KdiLogger* g_active = nullptr;
}

KdiLogger::~KdiLogger() {
    if (m_fd >= 0) ::close(m_fd);
}

std::string KdiLogger::defaultPath() { return privateLogPath(kFileName); }

bool KdiLogger::open(const char* path) {
    m_fd = openLogFile(path, true);
    return m_fd >= 0;
}

void KdiLogger::createLogger(const char* path) {
    if (g_active) return;
    KdiLogger* logger = new (std::nothrow) KdiLogger();
    if (!logger) return;
    if (logger->open(path))
        g_active = logger;
    else
        delete logger;
}

void KdiLogger::releaseLogger() {
    KdiLogger* logger = g_active;
    g_active = nullptr;
    delete logger;
}

bool KdiLogger::isLogOn() { return g_active != nullptr; }

void KdiLogger::writeLine(const char* text, int length) {
    // The extra byte holds the newline after the longest text of 2047 characters.
    char line[kMaxLine + 1];
    if (length > kMaxLine) length = kMaxLine;
    for (int i = 0; i < length; ++i) line[i] = text[i];
    line[length] = '\n';
    const char* p = line;
    std::size_t left = static_cast<std::size_t>(length) + 1;
    while (left > 0) {
        // A write may take only part of the line, so the loop resumes at the first unwritten byte.
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // write errors on the log are ignored
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void KdiLogger::writeLogV(const char* format, va_list args) {
    if (!g_active || !format) return;
    char buffer[kMaxLine + 1];
    // vsnprintf returns the uncut length: 3000 characters give 3000, though the buffer holds 2047.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) return;
    g_active->writeLine(buffer, n > kMaxLine ? kMaxLine : n);
}

void KdiLogger::writeLog(const char* format, ...) {
    if (!g_active) return;
    va_list args;
    va_start(args, format);
    writeLogV(format, args);
    va_end(args);
}

}  // namespace Kdi
