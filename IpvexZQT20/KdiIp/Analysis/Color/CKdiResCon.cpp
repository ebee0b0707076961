/*
 * Averages blocks of source pixels into a reduced image, using tables made by init to decide where
 * blocks end. TakeLine adds each source line through ResolutionConvertX, which parks whole lines
 * in 16-bit per-sample sums and adds shorter ones straight to the 32-bit column sums. FoldLines
 * moves the parked sums into the columns, and when the y table closes a block the averages are
 * written as one result line. The y cursor and write position persist between strips, so init must
 * come first, then the strips in page order, then getResultImage.
 */
#include "Analysis/Color/CKdiResCon.h"

#include <algorithm>
#include <new>

#include "Analysis/Moire/ReduceMoire.h"
#include "Image/LineSums.h"

void CKdiResCon::init(int32_t w, int32_t h, int32_t xres, int32_t yres, int32_t dx, int32_t dy) {
    if (w <= 0 || h <= 0 || xres <= 0 || yres <= 0 || dx <= 0 || dy <= 0) throw -2;
    // 64-bit arithmetic keeps the product from overflowing, and the division rounds down: 2480
    // pixels at 300 dpi reduced to 100 dpi give 826. The limit of INT32_MAX / 3 below lets the
    // three-byte line step fit lSync.
    const int64_t dW = static_cast<int64_t>(w) * dx / xres;
    const int64_t dH = static_cast<int64_t>(h) * dy / yres;
    if (dW <= 0 || dH <= 0 || dW > INT32_MAX / 3 || dH > INT32_MAX) throw -2;
    try {
        m_xTable.assign(static_cast<size_t>(w), 0);
        MakeSpreadCountTable(m_xTable.data(), static_cast<int32_t>(dW), w);
        m_yTable.assign(static_cast<size_t>(h), 0);
        MakeSpreadCountTable(m_yTable.data(), static_cast<int32_t>(dH), h);
        m_xEnds.clear();
        // Nonzero entries at 2 and 5 give the ends 3 and 6, so the blocks are pixels 0 to 2 and 3
        // to 5. Stopping at dW ends keeps the column index inside the sums.
        for (int32_t i = 0; i < w && static_cast<int64_t>(m_xEnds.size()) < dW; ++i)
            if (m_xTable[static_cast<size_t>(i)] != 0) m_xEnds.push_back(i + 1);
        // Result lines that the page never completes stay zero, since the height reported below is
        // the full dH however many lines arrive.
        m_pixels.assign(static_cast<size_t>(3 * dW) * static_cast<size_t>(dH), 0);
        m_sums.assign(static_cast<size_t>(3 * dW), 0);
        m_counts.assign(static_cast<size_t>(3 * dW), 0);
        m_lineSums.assign(3 * static_cast<size_t>(w), 0);
    } catch (const std::bad_alloc&) {
        throw -2;
    }
    m_yCursor = 0;
    m_linesSummed = 0;
    m_result = tagKDIIMAGEINFO{};
    m_result.dwSize = KDIIMAGEINFO_SIZE;
    m_result.lpImage = m_pixels.data();
    m_result.lWidth = static_cast<int32_t>(dW);
    m_result.lHeight = static_cast<int32_t>(dH);
    m_result.lSync = static_cast<int32_t>(3 * dW);
    m_result.tImageSize = static_cast<uint32_t>(m_pixels.size());
    m_result.lBps = 8;
    m_result.lSpp = 3;
    m_result.dwRGBOrder = KDI_PIXEL_ORDER;
    m_result.lXResolution = dx;
    m_result.lYResolution = dy;
    m_write = 0;
    m_end = m_pixels.size();
}

void CKdiResCon::FoldLines() {
    if (m_linesSummed == 0) return;
    // As ResolutionConvertX below on each of the lines, all of them of the full width.
    const size_t columns = m_sums.size() / 3;
    const uint16_t* acc = m_lineSums.data();
    int32_t start = 0;
    size_t g = 0;
    for (; g < m_xEnds.size(); ++g) {
        const int32_t end = m_xEnds[g];
        int32_t s0 = 0, s1 = 0, s2 = 0;
        for (const uint16_t *p = acc + 3 * static_cast<size_t>(start), *e = acc + 3 * static_cast<size_t>(end); p < e;
             p += 3) {
            s0 += p[0];
            s1 += p[1];
            s2 += p[2];
        }
        int32_t* sum = m_sums.data() + 3 * g;
        int32_t* count = m_counts.data() + 3 * g;
        sum[0] += s0;
        sum[1] += s1;
        sum[2] += s2;
        // Each parked line brought the whole block width, so a block 3 pixels wide over 4 lines
        // adds 12 to the divisor.
        const int32_t n = (end - start) * m_linesSummed;
        count[0] += n;
        count[1] += n;
        count[2] += n;
        start = end;
    }
    if (g < columns) {
        const int32_t w = static_cast<int32_t>(m_xTable.size());
        for (const uint16_t* p = acc + 3 * static_cast<size_t>(start); start < w; ++start, p += 3) {
            m_sums[3 * g] += p[0];
            m_sums[3 * g + 1] += p[1];
            m_sums[3 * g + 2] += p[2];
        }
    }
    m_linesSummed = 0;  // the next line starts the sums afresh
}

void CKdiResCon::ResolutionConvertX(const uint8_t* line, int32_t width) {
    // Column by column: the pixels up to the next nonzero table entry go into one column's
    // sums and count; pixels after the last closed column still add to the open one's sums.
    const int32_t n = std::min(width, static_cast<int32_t>(m_xTable.size()));
    // A sample sum of 16 bits holds at most 65535, which is 257 lines of 255, so a full set of
    // parked lines is folded before another is added.
    if (n == static_cast<int32_t>(m_xTable.size())) {
        // A whole line: summed sample by sample, folded into the columns later.
        if (m_linesSummed == LineSums::kMaxLines) FoldLines();
        LineSums::add(m_lineSums.data(), line, m_lineSums.size(), m_linesSummed == 0);
        ++m_linesSummed;
        return;
    }
    FoldLines();
    const size_t columns = m_sums.size() / 3;
    int32_t start = 0;
    size_t g = 0;
    for (; g < m_xEnds.size() && m_xEnds[g] <= n; ++g) {
        const int32_t end = m_xEnds[g];
        int32_t s0 = 0, s1 = 0, s2 = 0;
        for (const uint8_t *p = line + 3 * static_cast<size_t>(start), *e = line + 3 * static_cast<size_t>(end); p < e;
             p += 3) {
            s0 += p[0];
            s1 += p[1];
            s2 += p[2];
        }
        int32_t* sum = m_sums.data() + 3 * g;
        int32_t* count = m_counts.data() + 3 * g;
        sum[0] += s0;
        sum[1] += s1;
        sum[2] += s2;
        count[0] += end - start;
        count[1] += end - start;
        count[2] += end - start;
        start = end;
    }
    // With every column closed, 3 * g would index past the sums, so the remaining pixels are
    // dropped.
    if (g >= columns) return;
    for (const uint8_t* p = line + 3 * static_cast<size_t>(start); start < n; ++start, p += 3) {
        m_sums[3 * g] += p[0];
        m_sums[3 * g + 1] += p[1];
        m_sums[3 * g + 2] += p[2];
    }
}

void CKdiResCon::TakeLine(const uint8_t* line, int32_t width) {
    if (IsFull() || m_yCursor >= m_yTable.size()) return;
    ResolutionConvertX(line, width);
    if (m_yTable[m_yCursor] != 0) {
        // Lines still parked belong to this block and must reach the column sums before the
        // division.
        FoldLines();
        uint8_t* out = m_pixels.data() + m_write;
        for (size_t j = 0; j < m_sums.size(); ++j) {
            // The average is rounded down: a sum of 1000 over 12 pixels gives 83. A column without
            // a count comes out as 0 instead of dividing by zero. Sums and counts are cleared at
            // once for the next block.
            out[j] = m_counts[j] != 0 ? static_cast<uint8_t>(m_sums[j] / m_counts[j]) : 0;
            m_sums[j] = 0;
            m_counts[j] = 0;
        }
        m_write += m_sums.size();
    }
    ++m_yCursor;
}

void CKdiResCon::image(const tagKDIIMAGEINFO* strip) {
    if (!strip || !strip->lpImage) return;
    for (int32_t y = 0; y < strip->lHeight && !IsFull(); ++y)
        TakeLine(strip->lpImage + static_cast<size_t>(y) * static_cast<size_t>(strip->lSync), strip->lWidth);
}

void CKdiResCon::getResultImage(tagKDIIMAGEINFO* record, std::vector<uint8_t>& pixels) {
    pixels.clear();
    // Swapping vectors keeps the buffer's address, so the lpImage set in init now points into the
    // caller's vector and holds only while that vector keeps its storage. The reducer is left
    // without pixels and needs init before it takes another page.
    pixels.swap(m_pixels);
    if (record) *record = m_result;
}
