// Grey-tone detection: does an 8-bit grey or 24-bit colour page hold areas of intermediate
// tones (keep it grey), or only dark marks on a light background (bi-level suffices)?
#pragma once

#include <cstddef>
#include <cstdint>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

// The record of IsGrayImage. Pointer-free: the sizes are those of the record's versions.
struct tagDETECT_GRAY_INFO {
    uint32_t dwSize;       // at least DETECT_GRAY_INFO_MIN_SIZE
    int32_t lGrayFlag;     // out: 1 = the page holds grey tones
    int32_t lGrayCount;    // out: grey pixels; -1 when the page was found white
    int32_t lReserved1;
    int32_t lWidth;        // filled by the pipeline; the image record is what counts
    int32_t lHeight;
    int32_t lXResolution;
    int32_t lYResolution;
    uint8_t bySplitLevel;  // dark/light boundary of the histogram analysis
    uint8_t byPad1[3];
    int32_t lBlockLevel;   // 1 to 7 (other values: 2)
    uint8_t byWhiteLevel;
    uint8_t byGrayLevelA;
    uint8_t byGrayLevelB;
    uint8_t byPad2;
    int32_t lReserved2;
    int32_t lDocLength;    // lines (DETECT_GRAY_INFO_BAND_SIZE and more)
    int32_t lDocTop;       // lines
    int32_t lLeftMargin;   // pixels (DETECT_GRAY_INFO_SIZE)
    int32_t lRightMargin;
};
static_assert(sizeof(tagDETECT_GRAY_INFO) == 64);
static_assert(offsetof(tagDETECT_GRAY_INFO, bySplitLevel) == 32);
static_assert(offsetof(tagDETECT_GRAY_INFO, byWhiteLevel) == 40);
static_assert(offsetof(tagDETECT_GRAY_INFO, lDocLength) == 48);

inline constexpr uint32_t DETECT_GRAY_INFO_MIN_SIZE = 43;   // up to grey level B
inline constexpr uint32_t DETECT_GRAY_INFO_BAND_SIZE = 56;  // adds length and top
inline constexpr uint32_t DETECT_GRAY_INFO_SIZE = 64;       // adds the side margins

// Runs the grey test and writes the grey flag and grey-pixel count.
// Returns 0; 0x80000003 (IP_ERR_BAD_IMAGE) for a missing image, pixels or record, a record
// shorter than 43 bytes, or a page that is neither 8-bit grey nor 24-bit colour of 8-bit
// samples; 0x80000002 (IP_ERR_NO_MEMORY) when memory runs out (the result words are then not
// written). A page of 7 or fewer bits per pixel gets grey flag 0 and its count is not written.
// Neither reads nor writes the last-error word.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t IsGrayImage(tagKDIIMAGEINFO* image, tagDETECT_GRAY_INFO* info);
