// Methods 11, 12 and 13: an 8-bit grey picture into a 1-bit picture of twice the width and
// height. Source pixel x of row k gives destination pixels 2x, 2x + 1 of rows 2k, 2k + 1.
// Method 11 repeats every pixel as a 2 × 2 block; 12 interpolates the missing pixels
// linearly and 13 with a cubic midpoint (outer weight −8, inner 40, over 64), both before
// the slice. Interpolated values are compared unnormalised (v < slice × divisor).
//
// The destination must be 1 bit × 1 sample and at least twice as wide and high as the
// 8-bit grey source, else nothing happens. Methods 12 and 13 take a strip as a whole picture;
// too small a source (12: under 2 × 2, 13: under 4 × 4) sets the last error to 0x80000003,
// a failed allocation 0x80000002, and nothing is written. Method 13 leaves the line count.
#pragma once

#include "Binarization/CBFunc.h"

class IPVEX_EXPORT CBFuncDouble : public CBFunc {
public:
    using CBFunc::Start;
    bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) override;
    using CBFunc::Line;
    void Line() override;

protected:
    // Sets or clears destination pixel px of row.
    static void PutPixel(unsigned char* row, int32_t px, bool dark) {
        const auto mask = static_cast<unsigned char>(0x80u >> (px & 7));
        row[px >> 3] = dark ? static_cast<unsigned char>(row[px >> 3] | mask)
                            : static_cast<unsigned char>(row[px >> 3] & ~mask);
    }
    unsigned char* DstRow(int32_t r) const { return m_pDst + static_cast<ptrdiff_t>(r) * m_lDstSync; }
    const unsigned char* SrcRow(int32_t k) const { return m_pSrc + static_cast<ptrdiff_t>(k) * m_lSrcSync; }
};

class IPVEX_EXPORT CBFuncDouble_Linear : public CBFuncDouble {
public:
    using CBFunc::Line;
    void Line() override {}
    using CBFunc::Rect;
    void Rect() override;
};

class IPVEX_EXPORT CBFuncDouble_Cubic : public CBFuncDouble {
public:
    using CBFunc::Line;
    void Line() override {}
    using CBFunc::Rect;
    void Rect() override;
};

// The helpers of method 13.
namespace BinFunc_Cubic_Function {
inline constexpr int contrast_binfunc_cubic = -8;
// Midpoints of one source row (width at least 4).
void ChargeOneLine(const unsigned char* src, unsigned char* midpoints, int32_t width);
// A row pair from source rows s0..s3 (rows k − 1 to k + 2) and their midpoint lines: the
// even row from s1, m1, the odd row from the cubic value between rows k and k + 1.
void OutputDstLine(const unsigned char* const s[4], const unsigned char* const m[4], unsigned char* dst,
                   int32_t dstStep, int32_t width, int32_t slice);
// A row pair whose odd row is the linear average of rows a and b.
void OutputDstLineLinear(const unsigned char* sa, const unsigned char* ma, const unsigned char* sb,
                         const unsigned char* mb, unsigned char* dst, int32_t dstStep, int32_t width, int32_t slice);
// The last row pair: the odd row extrapolated from the last two rows.
void OutputDstLineLast(const unsigned char* sPrev, const unsigned char* mPrev, const unsigned char* sLast,
                       const unsigned char* mLast, unsigned char* dst, int32_t dstStep, int32_t width, int32_t slice);
}  // namespace BinFunc_Cubic_Function
