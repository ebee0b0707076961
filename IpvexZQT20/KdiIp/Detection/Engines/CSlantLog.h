// Optional slant log of the duplex engine. It is on only when the file "detectslant.log"
// already exists in the user's private runtime folder when it is first asked; then every
// record is appended to it. The answer holds for the life of the process. Nothing is ever
// created, and the file is opened as the library's other log is: no symbolic link is
// followed, and only a regular file of the user that others cannot write is used.
#pragma once

#include <string>

#include "Detection/Common/DetectionTypes.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CSlantLog {
public:
    static constexpr const char* kFileName = "detectslant.log";

    // A log on `path`: on when a usable file is there (see above), then appended to.
    explicit CSlantLog(const std::string& path);
    ~CSlantLog();
    CSlantLog(const CSlantLog&) = delete;
    CSlantLog& operator=(const CSlantLog&) = delete;

    bool isOn() const { return m_fd >= 0; }
    // One record per slant, flushed. Nothing when the log is off.
    void write(const tagEDGEPOINT& slant);

    // The record's text: for (1, 0) "\r\nCannot detect!", otherwise "x,y,degrees" of the
    // slant in its top-edge form ((y, -x) when y >= x); a line end follows either.
    static std::string record(const tagEDGEPOINT& slant);

    // Where the process-wide log lives: kFileName in the private runtime folder, or empty
    // (log off) without one.
    static std::string processPath();
    // The process-wide log on processPath().
    static CSlantLog& process();
    // Process-wide alternating mark: the duplex engine logs the slant of every other side it
    // measures, starting with the first.
    static bool takeFrontMark();
    static bool frontMark();

private:
    int m_fd = -1;
};

IPVEX_EXPORT bool IsOutputSlantLog();
IPVEX_EXPORT void OutputSlantData_ForDebug(const tagEDGEPOINT& slant);
// Writes only when the alternating mark is set, and flips it.
IPVEX_EXPORT void OutputSlantData_ForDebugDuplex(const tagEDGEPOINT& slant);
