// Colour and grey detection: in which form is a page worth keeping, colour, grey or bi-level?
//
// IsColorImage is the colour test on a 24-bit page, strip by strip or whole, with its detector
// kept in the caller's record; DetectColorMode runs the colour test and, when needed, the grey
// test (IsGrayImage) and names the one mode the page needs. Neither reads nor writes the
// last-error word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Analysis/Gray/IsGrayImage.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class CDetectColor;

// The colour test's record. It carries the detector pointer, so its version sizes follow this
// platform's layout: DETECT_COLOR_INFO_SIZE_V4 and _BASE (the base layout, read in full),
// _LINESTORE (adds flags, line-store options and detection resolutions) and _SIZE (adds the
// document band).
struct tagDETECT_COLOR_INFO {
    uint32_t dwSize;
    int32_t lColorFlag;          // out: 1 = the page is colour
    int32_t lColorRunCount;      // out: runs of colour lines found
    CDetectColor* hDetector;     // set by command 0, cleared by 4 and after a failure
    int32_t lCommand;            // COLOR_CMD_*
    int32_t lWidth;              // page width (pixels)
    int32_t lHeight;             // page height (lines)
    int32_t lXResolution;        // page resolutions (dpi)
    int32_t lYResolution;
    int32_t lThresholdMode;      // 1 all given, 2 built-in table by sensitivity, 3 given table; else defaults
    int32_t lLinesPerRun;        // mode 1
    int32_t lPixelsPerStretch;   // mode 1
    int32_t lStretchesPerLine;   // mode 1
    uint8_t byTable[256];        // modes 1 and 3: indexed by a pixel's largest sample
    int32_t lReserved1;
    int32_t lSensitivity;        // mode 2: 1, 2 or 3
    int32_t lIntensity;          // modes 2 and 3
    uint32_t dwFlags;            // COLOR_FLAG_*
    int32_t lHalfWindow;         // line-store half window n: 2n + 1 lines (0: 5 lines)
    uint8_t byDarkLevel;         // line-store dark level (0: 50)
    uint8_t byPad[3];
    uint32_t dwFillColor;        // first sample in the low byte
    int32_t lDetXResolution;     // in and out: 0 = choose
    int32_t lDetYResolution;
    int32_t lReserved2;
    int32_t lDocLength;          // page lines (0: whole page)
    int32_t lDocTop;             // page lines
};

inline constexpr uint32_t DETECT_COLOR_INFO_SIZE_V4 = static_cast<uint32_t>(offsetof(tagDETECT_COLOR_INFO, lColorFlag));
inline constexpr uint32_t DETECT_COLOR_INFO_SIZE_BASE = static_cast<uint32_t>(offsetof(tagDETECT_COLOR_INFO, dwFlags));
inline constexpr uint32_t DETECT_COLOR_INFO_SIZE_LINESTORE =
    static_cast<uint32_t>(offsetof(tagDETECT_COLOR_INFO, lReserved2));
inline constexpr uint32_t DETECT_COLOR_INFO_SIZE = static_cast<uint32_t>(sizeof(tagDETECT_COLOR_INFO));

enum : int32_t {
    COLOR_CMD_CREATE = 0,
    COLOR_CMD_STRIP = 1,
    COLOR_CMD_STRIP2 = 2,
    COLOR_CMD_FINISH = 3,
    COLOR_CMD_RELEASE = 4,
    COLOR_CMD_PAGE = 5,
};

enum : uint32_t {
    COLOR_FLAG_LINESTORE = 0x1,        // repaint fringes before the reduction
    COLOR_FLAG_HALFTONE = 0x4,         // halftone store and fringe filter on the reduced copy
    COLOR_FLAG_DOCUMENT_BAND = 0x10,   // examine only the document's length (full size only)
    COLOR_FLAG_RESOLUTION_FROM_PAGE = 0x10000000,
};

inline constexpr int COLOR_ERR_NO_RECORD = -1;
inline constexpr int COLOR_ERR_MEMORY = -2;
inline constexpr int COLOR_ERR_BAD = -4;
inline constexpr int COLOR_ERR_FINISHED = -7;

// The record of DetectColorMode.
struct tagDETECT_COLOR_MODE_INFO {
    uint32_t dwSize;                   // DETECT_COLOR_MODE_INFO_SIZE
    uint32_t dwRequested;              // any of COLOR_MODE_*
    uint32_t dwResult;                 // out: exactly one COLOR_MODE_* (0 after most failures)
    tagDETECT_COLOR_INFO* pColorInfo;  // needed when colour is requested; results updated
    tagDETECT_GRAY_INFO* pGrayInfo;    // needed when grey and bi-level both remain
};
inline constexpr uint32_t DETECT_COLOR_MODE_INFO_SIZE = static_cast<uint32_t>(sizeof(tagDETECT_COLOR_MODE_INFO));

enum : uint32_t {
    COLOR_MODE_COLOR = 0x800000,
    COLOR_MODE_GRAY = 0x80,
    COLOR_MODE_BW = 0x1,
};

// The colour test, driven by the record's command:
//  0 create (the image is not used); 1, 2 feed the image's lines; 3 feed the image when given,
//  then finish (writes the colour flag and run count); 4 release (always 0); 5 feed the
//  whole page and finish. A detector finishes once; after that it serves only command 4.
// Returns 0, -1 (no record), -4 (unknown size, command above 5, image or handle missing, or an
// image that is not 24-bit pixel order), -2 (no memory, or a reduced copy of zero size) or -7
// (a detector that has already finished). After a failure the detector is destroyed and the
// handle cleared.
IPVEX_EXTERN_C IPVEX_EXPORT int IsColorImage(tagKDIIMAGEINFO* image, tagDETECT_COLOR_INFO* info);

// Names the one mode the page needs among the requested ones: colour first (IsColorImage on a
// copy of the colour record; its flag and run count are written back), then, when colour is
// ruled out and both grey and bi-level remain, the grey test.
// Returns 0; 0x80000003 for a missing image or record, a short record, no mode, colour to test
// on an image that is not 24-bit or without a colour record, grey or bi-level left without both
// requested, or no grey record; otherwise the failing test's code (the result word is then 0).
IPVEX_EXTERN_C IPVEX_EXPORT int32_t DetectColorMode(tagKDIIMAGEINFO* image, tagDETECT_COLOR_MODE_INFO* info);
