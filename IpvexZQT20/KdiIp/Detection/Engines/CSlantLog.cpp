#include "Detection/Engines/CSlantLog.h"

#include <cmath>

namespace {
bool g_frontMark = true;
}

CSlantLog::CSlantLog(const std::string& path) {
    std::FILE* probe = std::fopen(path.c_str(), "r");
    if (!probe) return;
    std::fclose(probe);
    m_file = std::fopen(path.c_str(), "a");
}

CSlantLog::~CSlantLog() {
    if (m_file) std::fclose(m_file);
}

std::string CSlantLog::record(const tagEDGEPOINT& slant) {
    if (slant.x == 1 && slant.y == 0) return "\r\nCannot detect!\n";
    int32_t x = slant.x, y = slant.y;
    if (y >= x) {
        x = slant.y;
        y = -slant.x;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d,%d,%f\n", x, y, std::atan2(double(y), double(x)) * 180.0 / M_PI);
    return buf;
}

void CSlantLog::write(const tagEDGEPOINT& slant) {
    if (!m_file) return;
    const std::string text = record(slant);
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fflush(m_file);
}

CSlantLog& CSlantLog::process() {
    static CSlantLog log("/tmp/detectslant.log");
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
