// Resolution detection: estimates the resolution a page's content needs (the scan resolution,
// two thirds of it, half of it, or a floor of 150 dpi) from the steep grey-level steps along
// its lines and down its columns and how close successive steps lie, block by block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class CDetectResolution;

// Carries the detector pointer, so its sizes follow this platform's layout:
// DETECT_RESOLUTION_INFO_SIZE_BASE without margins, DETECT_RESOLUTION_INFO_SIZE with them.
struct tagDETECT_RESOLUTION_INFO {
    uint32_t dwSize;
    int32_t lCommand;               // RESOLUTION_CMD_*
    CDetectResolution* hDetector;   // set by command 0, cleared by 3
    int32_t lReserved;
    int32_t lWidth;                 // page pixels
    int32_t lHeight;                // page lines
    int32_t lXResolution;           // dpi
    int32_t lYResolution;
    int32_t lEdgeThreshold;         // a step counts when it exceeds this (<= 0: 30)
    int32_t lCloseFactor;           // 1/1024 units (<= 0: 1536)
    int32_t lBlockSize;             // millimetres (<= 0: 60)
    int32_t lResult;                // out: detected resolution
    int32_t lEdgesAlong;            // out: edges between horizontal neighbours
    int32_t lEdgesAcross;           // out: edges between vertical neighbours
    int32_t lLeftMargin;            // pixels (negative: 0)
    int32_t lRightMargin;
    int32_t lTopMargin;             // lines
    int32_t lBottomMargin;
};

inline constexpr uint32_t DETECT_RESOLUTION_INFO_SIZE_BASE =
    static_cast<uint32_t>(offsetof(tagDETECT_RESOLUTION_INFO, lLeftMargin));
inline constexpr uint32_t DETECT_RESOLUTION_INFO_SIZE =
    static_cast<uint32_t>(offsetof(tagDETECT_RESOLUTION_INFO, lBottomMargin) + sizeof(int32_t));

enum : int32_t {
    RESOLUTION_CMD_CREATE = 0,
    RESOLUTION_CMD_STRIP = 1,
    RESOLUTION_CMD_RESULT = 2,
    RESOLUTION_CMD_RELEASE = 3,
    RESOLUTION_CMD_PAGE = 4,
};

// Commands: 0 create (no handle yet); 1 feed a strip (continues the previous one); 2 compute
// and write the three results once every analysis line was fed; 3 release (0); 4 create,
// feed the page, compute and write, release (13 when lines were missing); other commands 0.
// Returns 0, 8 (memory) or 13 (no record or one shorter than the base size, margins that leave
// no area, a resolution or block of 0, commands out of order, a result asked too early, or an
// image that is not 8-bit grey or 24-bit colour or is narrower than the record's width). A
// failed create leaves no handle. Leaves the last-error word as it is.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t DetectResolution(tagKDIIMAGEINFO* image, tagDETECT_RESOLUTION_INFO* info);

namespace DETECT_RESOLUTION_FUNCSPACE {
// An owned 8-bit copy (rows of exactly width bytes, level (307 R + 604 G + 113 B) >> 10) of a
// 24-bit pixel-order source; returns its byte size, 0 when memory runs out.
IPVEX_EXPORT uint32_t ColorToGrayImage(const tagKDIIMAGEINFO* source, tagKDIIMAGEINFO* destination);
// Frees such a copy and resets the record to an empty one.
IPVEX_EXPORT void ReleaseKdiImageInfo(tagKDIIMAGEINFO* record);
}  // namespace DETECT_RESOLUTION_FUNCSPACE
