// The colour test's area-averaging reducer: takes a 24-bit pixel-order page strip by strip and
// builds a reduced 24-bit copy at the detection resolution, each result pixel the average of
// a block of source pixels whose boundaries follow the spread tables.
//
// Failures are thrown as int codes to the colour detector: -2 when a result dimension is 0
// or memory runs out.
#pragma once

#include <cstdint>
#include <vector>

#include "Image/KdiImageInfo.h"

class CKdiResCon {
public:
    CKdiResCon() = default;
    CKdiResCon(const CKdiResCon&) = delete;
    CKdiResCon& operator=(const CKdiResCon&) = delete;
    virtual ~CKdiResCon() = default;

    // Page w × h at xres × yres reduced to (w × dx / xres) × (h × dy / yres).
    void init(int32_t w, int32_t h, int32_t xres, int32_t yres, int32_t dx, int32_t dy);
    // Feeds a strip's lines; nothing for a missing strip. Lines after the result is full are
    // ignored; strips continue one another.
    virtual void image(const tagKDIIMAGEINFO* strip);
    // Adds one source line of width pixels to the column sums and counts.
    void ResolutionConvertX(const uint8_t* line, int32_t width);
    // Moves the result pixels into pixels and describes them in record.
    void getResultImage(tagKDIIMAGEINFO* record, std::vector<uint8_t>& pixels);

    bool IsFull() const { return m_write >= m_end; }
    int32_t ResultWidth() const { return m_result.lWidth; }
    int32_t ResultHeight() const { return m_result.lHeight; }

protected:
    // Accumulates a line and completes a result line when the y table says so.
    void TakeLine(const uint8_t* line, int32_t width);

private:
    // Adds the whole lines summed sample by sample so far into the column sums and counts.
    void FoldLines();

private:
    std::vector<uint16_t> m_xTable;
    // For each result column (as far as the table closes them) the source pixel after its
    // last: the x table's nonzero entries, plus one.
    std::vector<int32_t> m_xEnds;
    std::vector<uint16_t> m_yTable;
    size_t m_yCursor = 0;
    std::vector<uint8_t> m_pixels;
    tagKDIIMAGEINFO m_result{};
    size_t m_write = 0;
    size_t m_end = 0;
    // 32-bit sums: a block may gather more than 128 pixels without wrapping.
    std::vector<int32_t> m_sums;
    std::vector<int32_t> m_counts;
    // Whole source lines summed sample by sample (up to 257 of them fit 16 bits), folded into
    // the column sums before a result line is made: a line then costs one plain addition per
    // sample.
    std::vector<uint16_t> m_lineSums;
    int32_t m_linesSummed = 0;
};
