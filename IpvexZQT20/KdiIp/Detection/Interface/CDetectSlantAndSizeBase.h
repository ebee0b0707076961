// Base of the slant-and-size detectors: turns the record's command word into calls of the
// virtual steps and remembers the last command in its state (-1 after construction).
// Command 5 (whole page) initialises a fresh detector first, runs the page right after
// command 0, and otherwise only fetches the result again.
#pragma once

#include <cstdint>

#include "Detection/Interface/DetectSlantSizeExBasic.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CDetectSlantAndSizeBase {
public:
    CDetectSlantAndSizeBase() = default;
    virtual ~CDetectSlantAndSizeBase() = default;
    CDetectSlantAndSizeBase(const CDetectSlantAndSizeBase&) = delete;
    CDetectSlantAndSizeBase& operator=(const CDetectSlantAndSizeBase&) = delete;

    virtual bool CanBandProcess() = 0;
    virtual int32_t InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record);
    virtual int32_t FirstProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record);
    virtual int32_t MidProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record);
    virtual int32_t LastProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record);
    virtual int32_t ResultProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record);
    // FirstProc(image), then LastProc with no image, then ResultProc(image); the first
    // non-zero code ends it.
    virtual int32_t PageProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record);
    virtual int32_t ImageProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record);

    // The command dispatcher; 87 for a command outside 0..6 other than 4 (which the entry
    // handles), the state then holding that command.
    int32_t Proc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record);
    void Release() { delete this; }
    int32_t state() const { return m_state; }

protected:
    int32_t m_state = -1;
};
