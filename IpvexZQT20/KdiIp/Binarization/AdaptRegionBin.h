// The adaptive-region binarisation engine (method 8) and its helpers.
//
// The picture is cut into overlapping 8 × 8 blocks (BlockInfo.h); every block is classed
// as flat, weak edge, strong edge or texture, the classes are corrected by a run-length
// filter over the texture map and cleaned up by their neighbourhoods, every block gets a
// threshold from its own pixels, its smoothed pixels or the tuning values depending on its
// class, and the thresholds are interpolated to every pixel. All working images belong to
// one call; nothing carries between strips.
#pragma once

#include <cstdint>

#include "Image/CImageInfo.h"
#include "IpvexExport.h"

// Block classes, four bits each in the edge map.
enum : uint8_t {
    KDI_BLOCK_FLAT = 0,
    KDI_BLOCK_WEAK_EDGE = 7,
    KDI_BLOCK_COMPLETED_EDGE = 9,
    KDI_BLOCK_EDGE_IN_TEXTURE = 11,
    KDI_BLOCK_TEXTURE_EDGE = 12,
    KDI_BLOCK_TEXTURE = 14,
    KDI_BLOCK_STRONG_EDGE = 15,
};

// y0 when x0 = x1 or y0 = y1, else y0 + x(y1 − y0)/(x1 − x0) − x0(y1 − y0)/(x1 − x0), each
// division truncated.
IPVEX_EXPORT int32_t GetLinearY(int32_t x, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Accessors of the 4-bit edge map: block x is the high nibble of byte x / 2 for even x.
IPVEX_EXPORT uint8_t KdiGetNibble(const CImageInfo& map, int32_t x, int32_t y);
IPVEX_EXPORT void KdiSetNibble(CImageInfo& map, int32_t x, int32_t y, uint8_t value);

namespace Bin {
// Cuts src at level into a new 1-bit image that replaces dst's held image. False when it
// could not be made.
IPVEX_EXPORT bool IpSimpleBin(CImageInfoPtr& dst, const CImageInfo& src, int32_t level);
}  // namespace Bin

// Filters every row of a 1-bit map: unprotected set runs of at most n pixels are cleared,
// then unprotected clear runs of at most n set; a row's first and last runs are protected.
IPVEX_EXPORT void RunLenFilterRow(unsigned char* row, int32_t width, int32_t n);
// The run-length filter over columns and rows for n = 1 to 4 (quarter turns of the map).
// False when a turned map could not be made.
IPVEX_EXPORT bool RunLenFilter(CImageInfoPtr& map);

namespace EdgeCorrection {
// Rough map: bit 0 for texture blocks (12, 14), 1 for the others.
IPVEX_EXPORT void EdgeInfoToRoughBin(CImageInfo& rough, const CImageInfo& edge);
// Every block marked in the rough map changes class: 0 → 14, 7 → 12, 15 → 12, 12 → 7, 14 → 0.
IPVEX_EXPORT void FeedbackRoughBinToEdgeInfo(CImageInfo& edge, const CImageInfo& rough);
}  // namespace EdgeCorrection

namespace Filter {
// 3 × 3 binomial smoothing (1 2 1 / 2 4 2 / 1 2 1, / 16 rounded down) in place, edges
// repeated outwards. Returns 0, or IP_ERR_MEMORY when its line buffers cannot be had.
IPVEX_EXPORT int FilterFunc(CImageInfo& image);
// The same with the vector path chosen by the caller; both paths give the same pixels.
IPVEX_EXPORT int FilterFunc(CImageInfo& image, bool vector);
}  // namespace Filter

namespace ComplementEdge {
// rough = rough XOR (rough after the run-length filter): marks the blocks the filter changed.
IPVEX_EXPORT bool RoughBinFilter(CImageInfoPtr& rough);
IPVEX_EXPORT void RemoveIsolateInfo(CImageInfo& edge);
IPVEX_EXPORT void StrainEdge(CImageInfo& edge, CImageInfo& edgeSlice, CImageInfo& thresholds);
IPVEX_EXPORT void CompEdgeInfo(CImageInfo& edge, CImageInfo& edgeSlice, CImageInfo& thresholds);
}  // namespace ComplementEdge

namespace MixImage {
// Chooses every block's threshold by its class and puts source pixels into the smoothed
// picture where the class asks for them.
IPVEX_EXPORT void MixtureSrc(CImageInfo& smoothed, const CImageInfo& source, CImageInfo& thresholds,
                             const CImageInfo& edge, const CImageInfo& edgeSlice, int32_t p5, int32_t p6);
}  // namespace MixImage

namespace Hokan {
// One row of blockCount block thresholds spread over width pixels thresholds (block size 4).
IPVEX_EXPORT void Hokan(unsigned char* line, int32_t width, const unsigned char* thresholds, int32_t blockSize,
                        int32_t blockCount);
// Threshold of row phase 0 to 3 of a group between threshold lines a (above) and b.
IPVEX_EXPORT int PhaseThreshold(int a, int b, int phase);
// Bit x of row cleared when value[x] < threshold[x], set otherwise (the picture is inverted
// afterwards so that dark pixels end up set).
IPVEX_EXPORT void Binalise(unsigned char* row, const unsigned char* values, const unsigned char* thresholds,
                           int32_t width);
// The SSE2 path of Binalise, sixteen pixels at a time; the same bits.
IPVEX_EXPORT void SSEBinalise(unsigned char* row, const unsigned char* values, const unsigned char* thresholds,
                              int32_t width);
}  // namespace Hokan

namespace AdaptRegionBin {
IPVEX_EXPORT bool IpDetectEdgeInfoAndSlice(CImageInfoPtr& edge, CImageInfoPtr& edgeSlice, const CImageInfo& src,
                                           int32_t p1, int32_t p2, int32_t p3, int32_t p4);
IPVEX_EXPORT bool IpEdgeCorrection(CImageInfo& edge);
// Smoothed copy of src and its block thresholds; 0, 8 (memory inside the filter) or 14.
IPVEX_EXPORT int IpDetectAveAndSlice(CImageInfoPtr& smoothed, CImageInfoPtr& thresholds, const CImageInfo& src);
// The engine. Returns 0 on success, IP_ERR_ALGORITHM_FAILED (14) when the source is not
// 8-bit grey or a working image cannot be made, IP_ERR_MEMORY (8) when the smoothing filter
// cannot get its lines. Under 8 pixels either way the caller's destination is left as it
// was (the handle then holds a new fixed-level image).
IPVEX_EXPORT int AdaptRegionBin(CImageInfoPtr& dst, CImageInfoPtr& src, int32_t p1, int32_t p2, int32_t p3,
                                int32_t p4, int32_t p5, int32_t p6);
}  // namespace AdaptRegionBin
