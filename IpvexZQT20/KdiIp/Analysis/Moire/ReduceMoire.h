// Resolution reduction with moiré masks for 8-bit images (one sample, or three side by side),
// strip by strip, and its parts on their own: the low-pass masks alone (MaskFilterH,
// MaskFilterV) and the decimation alone (ResolutionConvertH, ResolutionConvertV).
//
// All five functions take (dst, src, record) and return 0 or a negative code:
//   -1  null record, or a resolution pair without a built-in mask
//   -2  out of memory
//   -4  wrong size word, a command other than 0 to 5, a strip command without both images
//       (and their pixels), or an image that is not 8 bits per sample with 1 or 3 samples
// When a command fails after creation the engine is released and its handle cleared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class CKdiReduceMoire;
class CKdiMaskFilterH;
class CKdiResolutionConvertH;
class CKdiResolutionConvertV;

struct tagREDUCEMOIREFILTERINFO {
    uint32_t dwSize;             // REDUCEMOIREFILTERINFO_SIZE
    int32_t lCommand;            // MOIRE_CMD_*
    int32_t bUserMask;           // 1: use pMask, lTaps and lGain; otherwise the built-in mask
    const int16_t* pMask;        // caller's taps
    int32_t lTaps;               // number of caller's taps (odd; the centre tap is lTaps / 2)
    int32_t lGain;
    int32_t lDstXResolution;
    int32_t lDstYResolution;
    int32_t lDstWidth;           // pixels
    int32_t lDstHeight;          // lines
    int32_t lSrcXResolution;
    int32_t lSrcYResolution;
    int32_t lSrcWidth;
    int32_t lSrcHeight;
    CKdiReduceMoire* hMoire;             // ReduceMoire and MaskFilterV
    CKdiResolutionConvertV* hConvertV;   // ResolutionConvertV
    CKdiMaskFilterH* hMaskH;             // MaskFilterH
    CKdiResolutionConvertH* hConvertH;   // ResolutionConvertH
    int32_t lHeldLines;          // written by the first strip: taps - 1
};

inline constexpr uint32_t REDUCEMOIREFILTERINFO_SIZE = static_cast<uint32_t>(sizeof(tagREDUCEMOIREFILTERINFO));

enum : int32_t {
    MOIRE_CMD_CREATE = 0,
    MOIRE_CMD_FIRST = 1,
    MOIRE_CMD_NEXT = 2,
    MOIRE_CMD_LAST = 3,
    MOIRE_CMD_RELEASE = 4,
    MOIRE_CMD_PAGE = 5,
};

inline constexpr int MOIRE_ERR_PARAM = -1;
inline constexpr int MOIRE_ERR_MEMORY = -2;
inline constexpr int MOIRE_ERR_SIZE = -4;

// Reduces src into dst and smooths it with the mask of the x resolution pair.
//  0 create (handle in hMoire); 1 first strip; 2 next strip; 3 last strip (flushes the lines
//  the vertical window still holds; the engine stays); 4 release (always 0); 5 whole page
//  (creates the engine when there is none; the engine stays until 4).
// dst's height becomes the number of lines written; a page yields lDstHeight lines in all.
// The source pixels are not changed.
IPVEX_EXPORT int ReduceMoire(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagREDUCEMOIREFILTERINFO* info);
// Horizontal mask only (handle hMaskH): 0 create; 1, 2 filter a strip line by line; 3 filter
// and release; 4 release.
IPVEX_EXPORT int MaskFilterH(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagREDUCEMOIREFILTERINFO* info);
// Vertical mask only over every line (handle hMoire, y resolution pair): 0 create; 1 first
// strip; 2 next strip; 3 last strip (flushes, continuing below the page with copies of its
// last line) and release; 4 release. dst and src must have equal width and lSync.
IPVEX_EXPORT int MaskFilterV(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagREDUCEMOIREFILTERINFO* info);
// Horizontal decimation only (handle hConvertH): 0 create; 1, 2 a strip; 3 end and release; 4.
IPVEX_EXPORT int ResolutionConvertH(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagREDUCEMOIREFILTERINFO* info);
// Vertical decimation only (handle hConvertV): 0 create; 1, 2 a strip; 3 end and release; 4.
// dst's height becomes the number of lines written by the call.
IPVEX_EXPORT int ResolutionConvertV(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagREDUCEMOIREFILTERINFO* info);

// The duplicate table: n entries, one per source element, each the number of times it is
// used in an output of v elements (the entries sum to v).
IPVEX_EXPORT void MakeSpreadCountTable(uint16_t* table, int32_t v, int32_t n);

// A low-pass mask: taps (signed 16-bit) and gain.
struct KdiMoireMask {
    const int16_t* taps = nullptr;
    int32_t count = 0;
    int32_t gain = 0;
};

// Index of the built-in mask for a (source, destination) resolution pair, or -1.
IPVEX_EXPORT int getIndex(int32_t srcResolution, int32_t dstResolution);
// The built-in mask for the pair; false when there is none.
IPVEX_EXPORT bool getMaskH(int32_t srcResolution, int32_t dstResolution, KdiMoireMask& mask);

// gain × Σ taps[k] × samples[(k - count/2) × step] / 16384, truncated toward zero and clamped
// to 0..255. samples points at the centre sample.
int MoireMaskValue(const KdiMoireMask& mask, const unsigned char* samples, ptrdiff_t step);
