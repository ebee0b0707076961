// Colour-gap correction of 24-bit colour pages (three samples of a pixel side by side).
//
// A sheet-fed sensor reads the samples of a line at slightly different moments, which leaves
// thin bands of false colour at horizontal edges between a neutral and a dark or light area.
// ColorGapCorrect finds such bands column by column through a colour-class table and a judge
// table of class transitions, and turns their pixels grey. It takes a whole page in one call or
// a page in strips; between strips the engine lives in the caller's record, and the output
// lags the input by COLORGAP_DELAY_LINES lines, which the last call flushes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class CKdiColorGap;

// Thresholds T1 to T13 for building the class table. Pointer-free: exactly 56 bytes.
struct tagGAPPARAM {
    uint32_t dwSize;  // GAPPARAM_SIZE; any other value makes the resolution defaults apply
    int32_t T[13];
};
inline constexpr uint32_t GAPPARAM_SIZE = 56;
static_assert(sizeof(tagGAPPARAM) == GAPPARAM_SIZE);

// Versioned record; it holds pointers, so it keeps natural 64-bit layout. The engine writes
// only lDelay and hHandle of the caller's record.
struct COLORGAPINFO {
    uint32_t dwSize;          // COLORGAPINFO_SIZE, or an older size of at least COLORGAPINFO_MIN_SIZE
    uint8_t bLast;            // 1: this call carries the last strip (or the whole page)
    uint8_t reserved[3];
    int32_t lDelay;           // written at creation: lines by which output lags input
    CKdiColorGap* hHandle;    // the engine between calls; null before the first and after the last
    tagGAPPARAM* pParam;      // thresholds, or null
    uint8_t* pClassMap;       // a caller's 32768-byte class table, or null
    int32_t lClassMapSize;    // must be COLORGAP_CLASS_MAP_SIZE for pClassMap to be used
    uint8_t* pJudgeMap;       // a caller's 1024-byte judge table, or null
    int32_t lJudgeMapSize;    // must be COLORGAP_JUDGE_MAP_SIZE for pJudgeMap to be used
    int32_t lLightOrder;      // 0 to 5: sample order of the class table; read only at full size
};

inline constexpr uint32_t COLORGAPINFO_SIZE = static_cast<uint32_t>(sizeof(COLORGAPINFO));
// The oldest record: size, last flag, delay and handle.
inline constexpr uint32_t COLORGAPINFO_MIN_SIZE = static_cast<uint32_t>(offsetof(COLORGAPINFO, pParam));

inline constexpr int32_t COLORGAP_CLASS_MAP_SIZE = 32768;
inline constexpr int32_t COLORGAP_JUDGE_MAP_SIZE = 1024;
inline constexpr int32_t COLORGAP_DELAY_LINES = 13;

// dst and src are 24-bit images; on the strip path dst->lHeight is its line capacity on entry
// and the number of lines written on return. Codes: 0 success; 8 no memory (nothing kept), or
// on the whole-page path images of different sizes; 13 a missing record or image, a size word
// below COLORGAPINFO_MIN_SIZE, both images in line order, or a last call without room in dst
// for the held-back lines (the engine then stays in the handle for the caller to release).
IPVEX_EXTERN_C IPVEX_EXPORT int32_t ColorGapCorrect(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, COLORGAPINFO* info);
// Destroys the engine held by info, if any, and clears the handle. Null: nothing.
IPVEX_EXTERN_C IPVEX_EXPORT void ReleaseColorGapHandle(COLORGAPINFO* info);

// Packs the first three bytes of pixel to 5 bits each: R << 10 | G << 5 | B, 0 to 32767.
IPVEX_EXTERN_C IPVEX_EXPORT uint32_t ColorToWord(const uint8_t* pixel);
// The colour of a word: R in bits 0-7, G in 8-15, B in 16-23, each a multiple of 8.
IPVEX_EXTERN_C IPVEX_EXPORT uint32_t WordToColor(uint32_t word);
