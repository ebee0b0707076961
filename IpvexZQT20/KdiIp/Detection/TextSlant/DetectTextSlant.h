// Slant of the text on a document image, for deskewing by the text instead of the edges.
// The black pixels are projected along sheared lines of 29 slopes in each sense (about 0.1
// to 3.0 degrees); the slope whose projection changes most sharply from line to line wins.
// The image is also measured after a quarter turn, so vertical text counts as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Binarization/BinFuncInfo.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

// Carries a pointer, so it keeps the platform's natural layout; the size word must be at
// least DETECTTEXTSLANTINFO_SIZE.
struct tagDETECTTEXTSLANTINFO {
    uint32_t dwSize;
    tagBINFUNCINFO* pBinInfo;   // required when the image is not bi-level; its handle is released
    int32_t lResolutionLimit;   // dpi; x resolution >= twice this: measured at half resolution
    int32_t lReserved;
    double dAngle;              // out: radians, 0 when no slant was found
};
inline constexpr uint32_t DETECTTEXTSLANTINFO_SIZE = static_cast<uint32_t>(sizeof(tagDETECTTEXTSLANTINFO));
static_assert(offsetof(tagDETECTTEXTSLANTINFO, pBinInfo) == 8);
static_assert(offsetof(tagDETECTTEXTSLANTINFO, lResolutionLimit) == 16);
static_assert(offsetof(tagDETECTTEXTSLANTINFO, dAngle) == 24);
static_assert(DETECTTEXTSLANTINFO_SIZE == 32);

// 0 on success (also when nothing was found); 87 for a null or short record, a missing
// binarisation record for a non-bi-level image, or a binarisation method without a
// binariser; 8 when the bi-level image could not be made.
IPVEX_EXTERN_C IPVEX_EXPORT int DetectTextSlant(tagKDIIMAGEINFO* image, tagDETECTTEXTSLANTINFO* info);

namespace KdiDetect {

inline constexpr int32_t kUnsheared = 0x7FFFFFFF;
inline constexpr int32_t kSlopeCount = 29;
extern const int32_t dx_table[kSlopeCount];

struct ACCURACYINFO {
    double accuracy = 0.0;
    int32_t slope = kUnsheared;
};

// Black count of the line starting at row r sheared by one row per d pixels (dir 1 down,
// -1 up); whole bytes only.
template <int Dir>
int32_t CountBlackPixels(const tagKDIIMAGEINFO& image, int32_t row, int32_t d);
template <int Dir>
double GetAccuracy(const tagKDIIMAGEINFO& image, int32_t d, std::vector<int32_t>& counts);
// Returns false when the unsheared accuracy is 0 (no slope tried).
bool GetMaxAccuracy(const tagKDIIMAGEINFO& image, ACCURACYINFO* best);
// Keeps the first pixel of each horizontal pair of one line.
void HalveLine(unsigned char* dst, const unsigned char* src, int32_t halfWidth);

}  // namespace KdiDetect
