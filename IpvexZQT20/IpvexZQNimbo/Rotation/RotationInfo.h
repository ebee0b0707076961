// Step records of the quarter-turn and side-by-side steps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kdi::Ipvex {

class CImg;
class CIPBase;

struct tagROTATE90XINFO {
    uint32_t ulSize;  // 8
    int32_t lDegree;  // clockwise, a multiple of 90; reduced modulo 360
};
static_assert(sizeof(tagROTATE90XINFO) == 8);

struct tagPUTIMAGEONSIDEINFO {
    uint32_t ulSize;     // PUTIMAGEONSIDEINFO_SIZE
    uint32_t ulAlign;    // 1: output lines padded to whole bytes; else to 4 bytes
    CImg* pImage;        // the image to place beside the processed one
    uint8_t bRight;      // 1: the processed image is the left one
    CIPBase* pFillLeft;  // platen fill sources (shading steps) or null; swapped when
    CIPBase* pFillRight; // bRight is 0
};
inline constexpr uint32_t PUTIMAGEONSIDEINFO_SIZE = sizeof(tagPUTIMAGEONSIDEINFO);

}  // namespace Kdi::Ipvex
