/*
 * Appends slant records as text to a log file descriptor, with one process-wide instance opened on
 * first use. A negative descriptor means off, and write then does nothing. The alternating mark is
 * separate from the log: takeFrontMark flips it even while the log is off.
 */
#include "Detection/Engines/CSlantLog.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "Log/KdiLogFile.h"

namespace {
bool g_frontMark = true;
}

CSlantLog::CSlantLog(const std::string& path) { m_fd = Kdi::openLogFile(path.c_str(), false); }

CSlantLog::~CSlantLog() {
    if (m_fd >= 0) ::close(m_fd);
}

std::string CSlantLog::processPath() { return Kdi::privateLogPath(kFileName); }

std::string CSlantLog::record(const tagEDGEPOINT& slant) {
    if (slant.x == 1 && slant.y == 0) return "\r\nCannot detect!\n";
    int32_t x = slant.x, y = slant.y;
    // Slant (3, 100) becomes (100, -3), logged as about -1.72 degrees rather than 88.28.
    if (y >= x) {
        x = slant.y;
        y = -slant.x;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d,%d,%f\n", x, y, std::atan2(double(y), double(x)) * 180.0 / M_PI);
    return buf;
}

void CSlantLog::write(const tagEDGEPOINT& slant) {
    if (m_fd < 0) return;
    const std::string text = record(slant);
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // A write may take only part of the text, so the loop goes on from where it stopped and
        // repeats a call interrupted by a signal.
        const ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // write errors on the log are ignored
        p += n;
        left -= std::size_t(n);
    }
}

CSlantLog& CSlantLog::process() {
    static CSlantLog log(processPath());
    return log;
}

bool CSlantLog::takeFrontMark() {
    const bool was = g_frontMark;
    g_frontMark = !g_frontMark;
    return was;
}

bool CSlantLog::frontMark() { return g_frontMark; }

bool IsOutputSlantLog() { return CSlantLog::process().isOn(); }

void OutputSlantData_ForDebug(const tagEDGEPOINT& slant) { CSlantLog::process().write(slant); }

void OutputSlantData_ForDebugDuplex(const tagEDGEPOINT& slant) {
    if (CSlantLog::takeFrontMark()) OutputSlantData_ForDebug(slant);
}
