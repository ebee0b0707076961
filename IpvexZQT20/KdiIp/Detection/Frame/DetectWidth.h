// Content extent of a page: DetectWidth (run-length extent of the clear pixels, specks and
// gaps shorter than a given length ignored), DetectWaku (frame of a grey page from block
// means and projections), DetectLineWidth and DetectLinesWidth (one line, three lines).
//
// All four take a tagDETWAKUINFO and return a pointer to its x word, or null. DetectWidth
// and DetectWaku clear the last-error word on entry and store a failure's cause in it
// (2 resolution without a block size, -1 image kind, 8 memory, 87 missing or too short
// record); the two line functions leave it alone. Records shorter than 20 bytes have no
// room for the answer and are refused; words beyond a record's size are neither read nor
// written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Image/CImageInfo.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

struct tagDETWAKUINFO {
    uint32_t dwSize;        // 40; shorter records leave the later words absent
    int32_t x;              // out: left of the extent
    int32_t y;              // out: top
    int32_t width;          // out: extent across (DetectLineWidth: the last column)
    int32_t height;         // out: extent down
    int32_t reserved20;     // out: cleared by DetectWaku
    int32_t reserved24;     // out: cleared by DetectWaku
    uint32_t dwHSpeck;      // micrometres, 0 = 2000 (read when the size is at least 36)
    uint32_t dwVSpeck;      // micrometres, 0 = 2000
    int32_t lLevel;         // 1 to 255; anything else selects the function's default
};
static_assert(sizeof(tagDETWAKUINFO) == 40);
static_assert(offsetof(tagDETWAKUINFO, dwHSpeck) == 28);
static_assert(offsetof(tagDETWAKUINFO, lLevel) == 36);
inline constexpr uint32_t DETWAKUINFO_SIZE = 40;
inline constexpr uint32_t DETWAKUINFO_MIN_SIZE = 20;  // through the height word

// One run pair of a bi-level line: the set run, then the clear run after it.
struct tagBWT {
    uint16_t set;
    uint16_t clear;
};

// Per byte value: the number of counts (even, at most 10), then alternating set and clear
// runs of its eight pixels, most significant bit first, starting with a set run.
struct tagBWLENENTRY {
    uint16_t count;
    uint16_t runs[11];
};
static_assert(sizeof(tagBWLENENTRY) == 24);
IPVEX_EXTERN_C IPVEX_EXPORT tagBWLENENTRY BWLenTable[256];  // filled at load

IPVEX_EXTERN_C IPVEX_EXPORT int32_t* DetectWaku(tagKDIIMAGEINFO* image, tagDETWAKUINFO* info);
IPVEX_EXTERN_C IPVEX_EXPORT int32_t* DetectWidth(tagKDIIMAGEINFO* image, tagDETWAKUINFO* info);
IPVEX_EXTERN_C IPVEX_EXPORT int32_t* DetectLineWidth(tagKDIIMAGEINFO* image, tagDETWAKUINFO* info);
IPVEX_EXTERN_C IPVEX_EXPORT int32_t* DetectLinesWidth(tagKDIIMAGEINFO* image, tagDETWAKUINFO* info);

namespace KdiDetect {

// A run of lines or columns.
struct CBlockLen {
    int32_t start = 0;
    int32_t len = 0;
    void Set(int32_t s, int32_t l) { start = s; len = l; }
    void Init(int32_t s, int32_t l) { start = 0; len = 0; Set(s, l); }
    int32_t End() const { return start + len; }
    // Becomes the union span of both; the other is cleared.
    void Marge(CBlockLen& other);
};

// Pairs of pixels bits (leftmost pixel in the most significant bit); returns the number of
// pairs written. out needs room for 5 × (bytes + 1) pairs.
int32_t MakeBWLenData(tagBWT* out, const unsigned char* bits, int32_t pixels);
// Merges in place; returns the pairs left.
int32_t CheckBWLenData(tagBWT* pairs, int32_t n);
// Removes clear gaps, then inner set specks, shorter than max(a, b); returns the pairs left.
int32_t BWTDotErase(tagBWT* pairs, int32_t n, int32_t a, int32_t b);
// Extent of the clear pixels of one line after speck removal: x and width of out (0, 0 when
// none). work needs room for 5 × (bytes + 1) pairs. Returns &out.x.
int32_t* DetectWidthBin(tagBWT* work, const unsigned char* bits, int32_t pixels, tagDETWAKUINFO* out, int32_t a,
                        int32_t b);

// Bit i (most significant first) set when src[i] < level.
void Gray2Bin(unsigned char* dst, const unsigned char* src, int32_t n, int32_t level);
// Bit i set when values[i] >= t; MemLSmall2Bin: when t >= values[i].
void MemLLarge2Bin(unsigned char* dst, const int32_t* values, int32_t n, int32_t t);
void MemLSmall2Bin(unsigned char* dst, const int32_t* values, int32_t n, int32_t t);

// Block side for an x resolution, or 0 when the resolution has none.
int32_t ReductionSize(int32_t xres);

// 8-bit grey or 3-sample colour into a 1-bit picture, a dark sample giving a set bit.
// Grey: slice = midpoint of the two histogram peaks when twoPeak, else level (1..255), else
// 90; colour: dark when all samples are below the level (1..255, else 75). Returns 0, or
// 8 when the binariser could not be made.
int32_t Binalise(CImageInfo& dst, CImageInfo& src, bool twoPeak, int32_t level);

// Bi-level detection picture (1 bit, set = dark) with the frame search of DetectWaku.
class CImageInfoDetect : public CImageInfo {
public:
    CImageInfoDetect(int32_t width, int32_t height) : CImageInfo(width, height, 1, 1, KDI_PIXEL_ORDER) {}
    bool Get(int32_t x, int32_t y) const { return PGET2(x, y) != 0; }
    // Close then open with windows of n + 1 pixels; each returns whether a pixel changed.
    bool HFilter(int32_t row, int32_t n, bool close);
    bool HFilter(int32_t n, bool close);
    bool VFilter(int32_t col, int32_t n, bool close);
    bool VFilter(int32_t n, bool close);
    void Filter(int32_t n);
    // Blocks of rows (columns) holding more than 5 set pixels inside the rectangle.
    int32_t GetHBlockList(const KdiRect& r, CBlockLen* blocks, int32_t max) const;
    int32_t GetVBlockList(const KdiRect& r, CBlockLen* blocks, int32_t max) const;
    // Longest block, with the second (and third) merged in when long enough.
    static CBlockLen MargeBlockList(CBlockLen* blocks, int32_t n);
    // Narrows the rectangle's rows (columns), alternating; r.width/height 0 when empty.
    void DetectH(KdiRect& r, int32_t depth);
    void DetectV(KdiRect& r, int32_t depth);
    KdiRect GetRect();

private:
    int32_t m_lDepth = 0;
    int32_t m_reserved[4] = {0, 0, 0, 0};
};

}  // namespace KdiDetect
