// Optional slant log of the duplex engine. It is on only when the file
// "/tmp/detectslant.log" already exists when it is first asked; then every record is appended
// to it. The answer holds for the life of the process. Nothing is ever created.
#pragma once

#include <cstdio>
#include <string>

#include "Detection/Common/DetectionTypes.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CSlantLog {
public:
    // A log on `path`: on when the file can be opened for reading, then appended to.
    explicit CSlantLog(const std::string& path);
    ~CSlantLog();
    CSlantLog(const CSlantLog&) = delete;
    CSlantLog& operator=(const CSlantLog&) = delete;

    bool isOn() const { return m_file != nullptr; }
    // One record per slant, flushed. Nothing when the log is off.
    void write(const tagEDGEPOINT& slant);

    // The record's text: for (1, 0) "\r\nCannot detect!", otherwise "x,y,degrees" of the
    // slant in its top-edge form ((y, -x) when y >= x); a line end follows either.
    static std::string record(const tagEDGEPOINT& slant);

    // The process-wide log on "/tmp/detectslant.log".
    static CSlantLog& process();
    // Process-wide alternating mark: the duplex engine logs the slant of every other side it
    // measures, starting with the first.
    static bool takeFrontMark();
    static bool frontMark();

private:
    std::FILE* m_file = nullptr;
};

IPVEX_EXPORT bool IsOutputSlantLog();
IPVEX_EXPORT void OutputSlantData_ForDebug(const tagEDGEPOINT& slant);
// Writes only when the alternating mark is set, and flips it.
IPVEX_EXPORT void OutputSlantData_ForDebugDuplex(const tagEDGEPOINT& slant);
