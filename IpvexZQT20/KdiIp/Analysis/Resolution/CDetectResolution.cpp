/*
 * Steep grey steps are counted in one pass over the page, along each line and from each line to
 * the next, and each block's counts pick one of a few candidate resolutions. Init sets the
 * measured area and the block grid, then Process feeds grey lines to LineProc, whose two counting
 * passes share the edge rule in Step. State persists between calls, so strips must arrive from top
 * to bottom. GetResult answers once the last expected line is in, with the highest resolution that
 * a block asks for.
 */
#include "Analysis/Resolution/CDetectResolution.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Image/IpLastError.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whether none of the 16 differences b[i] - a[i] exceeds the threshold either way, i.e. 16
// steps that are no edge.
inline bool Flat16(const uint8_t* a, const uint8_t* b, int32_t threshold) {
    // Two bytes differ by 255 at most, so a higher threshold is never exceeded; leaving here also
    // keeps 256, which would wrap to 0, out of the byte cast below.
    if (threshold >= 255) return true;
#if defined(__SSE2__)
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    // One of the two saturated differences is 0, so the OR is the absolute difference. Taking off
    // a threshold of 30 turns 30 into 0 and 31 into 1, and one nonzero byte fails the 0xFFFF test.
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(u, v), _mm_subs_epu8(v, u));
    const __m128i over = _mm_subs_epu8(diff, _mm_set1_epi8(static_cast<char>(threshold)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) == 0xFFFF;
#else
    for (int i = 0; i < 16; ++i)
        if (std::abs(b[i] - a[i]) > threshold) return false;
    return true;
#endif
}

}  // namespace

void CDetectResolution::Add(Counts& to, const Counts& c) {
    to.edges += c.edges;
    to.close1 += c.close1;
    to.close2 += c.close2;
    to.close3 += c.close3;
}

int32_t CDetectResolution::Init(const tagDETECT_RESOLUTION_INFO& r) {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    // A shorter record ends before the margin fields, so they count as 0.
    if (r.dwSize >= DETECT_RESOLUTION_INFO_SIZE) {
        left = std::max(r.lLeftMargin, 0);
        right = std::max(r.lRightMargin, 0);
        top = std::max(r.lTopMargin, 0);
        bottom = std::max(r.lBottomMargin, 0);
    }
    const int64_t w = static_cast<int64_t>(r.lWidth) - left - right;
    const int64_t h = static_cast<int64_t>(r.lHeight) - top - bottom;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return IP_ERR_BAD_DATA;
    if (r.lXResolution <= 0 || r.lYResolution <= 0) return IP_ERR_BAD_DATA;
    m_width = static_cast<int32_t>(w);
    m_height = static_cast<int32_t>(h);
    m_xres = r.lXResolution;
    m_yres = r.lYResolution;
    m_threshold = r.lEdgeThreshold > 0 ? r.lEdgeThreshold : 30;
    m_factor = r.lCloseFactor > 0 ? r.lCloseFactor : 1536;
    m_along = m_across = Counts{};
    m_left = left;
    m_topRemaining = top;
    m_linesExpected = m_height;
    m_analysed = 0;
    try {
        m_prev.assign(static_cast<size_t>(m_width), 0);
        m_columnDir.assign(static_cast<size_t>(m_width), 0);
        m_columnSteps.assign(static_cast<size_t>(m_width), 0);
    } catch (const std::bad_alloc&) {
        return IP_ERR_MEMORY;
    }
    return UnitInit(r);
}

// Needs the area and resolutions that Init has just stored. Millimetres become pixels here: 60 at
// 300 dpi gives 60 × 300 × 1000 / 25400 = 708.
int32_t CDetectResolution::UnitInit(const tagDETECT_RESOLUTION_INFO& r) {
    const int64_t a = r.lBlockSize > 0 ? r.lBlockSize : 60;
    const int64_t bw = a * m_xres * 1000 / 25400;
    const int64_t bh = a * m_yres * 1000 / 25400;
    if (bw <= 0 || bh <= 0 || bw > INT32_MAX || bh > INT32_MAX) return IP_ERR_BAD_DATA;
    // Widens the blocks until a whole number fits: 2480 pixels with 708 wanted give 3 blocks of
    // 826. An area smaller than one block keeps the wanted size, which also raises the edge limit
    // in CalcResult.
    auto split = [&](int64_t size, int64_t block, int32_t& count, int32_t& each) {
        if (block > size) {
            count = 1;
            each = static_cast<int32_t>(block);
        } else {
            count = static_cast<int32_t>(std::max<int64_t>(size / block, 1));
            each = static_cast<int32_t>(size / count);
        }
        if (each == 0) each = static_cast<int32_t>(a);
    };
    split(m_width, bw, m_blocksX, m_blockW);
    split(m_height, bh, m_blocksY, m_blockH);
    m_blockRow = 0;
    m_linesInRow = 0;
    try {
        const size_t n = static_cast<size_t>(m_blocksX) * static_cast<size_t>(m_blocksY);
        m_alongBlocks.assign(n, Counts{});
        m_acrossBlocks.assign(n, Counts{});
    } catch (const std::bad_alloc&) {
        return IP_ERR_MEMORY;
    }
    return 0;
}

// After a counted edge with a predecessor, steps restarts at 1 and grows with each flat step. The
// close counts are cumulative: an edge at distance 1 raises all three, at distance 2 only close2
// and close3.
inline void CDetectResolution::Step(uint8_t& sdir, int32_t& steps, int32_t u, int32_t v, Counts& c) const {
    const int32_t d = v - u;
    const uint8_t dir = d > m_threshold ? 1 : d < -m_threshold ? 2 : 0;
    if (dir == 0) {
        ++steps;
        return;
    }
    // The first edge has no predecessor to be close to. At threshold 30 the ramp 0, 100, 200
    // counts one edge, while 0, 100, 0 counts two and raises each close count once.
    if (sdir == 0) {
        ++c.edges;
        sdir = dir;
        return;
    }
    if (sdir == dir && steps <= 1) return;  // the same edge goes on
    ++c.edges;
    if (steps <= 1) ++c.close1;
    if (steps <= 2) ++c.close2;
    if (steps <= 3) ++c.close3;
    steps = 1;
    sdir = dir;
}

// The edge state starts afresh on each line but runs on across block borders, so a block's first
// edge can be close to the last one of the block before.
void CDetectResolution::LineProcV(const uint8_t* line) {
    // Step x (from sample x - 1 to x) counts in block (x - 1) / (block width + 1), the last
    // block taking the rest of the line.
    EdgeState s;
    const size_t row = static_cast<size_t>(m_blockRow) * static_cast<size_t>(m_blocksX);
    const int64_t span = static_cast<int64_t>(m_blockW) + 1;
    int32_t x = 1;
    for (int32_t block = 0; block < m_blocksX && x < m_width; ++block) {
        const int32_t end =
            block == m_blocksX - 1 ? m_width : static_cast<int32_t>(std::min<int64_t>(m_width, (block + 1) * span + 1));
        Counts open;
        while (x < end) {
            // The test reads up to line[x + 15], so 16 steps must remain before end. Flat steps
            // only add to the distance, which makes this jump equal to 16 calls of Step.
            if (end - x >= 16 && Flat16(line + x - 1, line + x, m_threshold)) {
                s.steps += 16;
                x += 16;
                continue;
            }
            const int32_t stop = std::min(end, x + 16);
            for (; x < stop; ++x) Step(s.dir, s.steps, line[x - 1], line[x], open);
        }
        Add(m_alongBlocks[row + static_cast<size_t>(block)], open);
        Add(m_along, open);
    }
}

void CDetectResolution::LineProcS(const uint8_t* line) {
    const size_t row = static_cast<size_t>(m_blockRow) * static_cast<size_t>(m_blocksX);
    const uint8_t* prev = m_prev.data();
    uint8_t* dirs = m_columnDir.data();
    int32_t* steps = m_columnSteps.data();
    for (int32_t x = 0; x < m_width;) {
        if (m_width - x >= 16 && Flat16(prev + x, line + x, m_threshold)) {
            for (int32_t i = 0; i < 16; ++i) ++steps[x + i];
            x += 16;
            continue;
        }
        const int32_t stop = std::min(m_width, x + 16);
        for (; x < stop; ++x) {
            Counts c;
            Step(dirs[x], steps[x], prev[x], line[x], c);
            if (c.edges == 0) continue;
            // The division of the width can leave extra columns, which the cap gives to the last
            // block: with 3 blocks of 826, x = 2479 yields 3 and lands in block 2.
            const size_t block = static_cast<size_t>(std::min(x / m_blockW, m_blocksX - 1));
            Add(m_acrossBlocks[row + block], c);
            Add(m_across, c);
        }
    }
}

// Drops the top margin lines, measures m_linesExpected lines and ignores what follows, such as the
// bottom margin.
void CDetectResolution::LineProc(const uint8_t* line) {
    if (m_topRemaining > 0) {
        --m_topRemaining;
        return;
    }
    if (m_linesExpected <= 0) return;
    LineProcV(line);
    // The first measured line has no line above it; m_prev still holds zeros, which would count as
    // false edges.
    if (m_analysed > 0) LineProcS(line);
    std::memcpy(m_prev.data(), line, m_prev.size());
    ++m_analysed;
    --m_linesExpected;
    if (++m_linesInRow == m_blockH) {
        m_linesInRow = 0;
        m_blockRow = std::min(m_blockRow + 1, m_blocksY - 1);
    }
}

// Each failure returns before the first LineProc call, so a rejected strip leaves the counts
// unchanged.
int32_t CDetectResolution::Process(const tagKDIIMAGEINFO* image) {
    if (!image || !image->lpImage) return IP_ERR_BAD_DATA;
    const bool grey = image->lBps == 8 && image->lSpp == 1;
    const bool colour = image->lBps == 8 && image->lSpp == 3 && image->dwRGBOrder == KDI_PIXEL_ORDER;
    if (!grey && !colour) return IP_ERR_BAD_DATA;
    if (static_cast<int64_t>(image->lWidth) < static_cast<int64_t>(m_left) + m_width) return IP_ERR_BAD_DATA;
    if (!colour) {
        for (int32_t y = 0; y < image->lHeight; ++y)
            LineProc(image->lpImage + static_cast<size_t>(y) * static_cast<size_t>(image->lSync) +
                     static_cast<size_t>(m_left));
        return 0;
    }
    // Colour lines are turned grey one at a time, and only the part that is measured.
    std::vector<uint8_t> row;
    try {
        row.resize(static_cast<size_t>(m_width));
    } catch (const std::bad_alloc&) {
        return IP_ERR_MEMORY;
    }
    for (int32_t y = 0; y < image->lHeight; ++y) {
        // A line outside the measured area is not converted, but LineProc is still called because
        // it counts the top margin down; it returns without reading row.
        if (m_topRemaining == 0 && m_linesExpected > 0) {
            const uint8_t* p = image->lpImage + static_cast<size_t>(y) * static_cast<size_t>(image->lSync) +
                               3 * static_cast<size_t>(m_left);
            for (int32_t x = 0; x < m_width; ++x, p += 3)
                row[static_cast<size_t>(x)] = static_cast<uint8_t>((307u * p[0] + 604u * p[1] + 113u * p[2]) >> 10);
        }
        LineProc(row.data());
    }
    return 0;
}

// With a = 100 and k = 1536 the limit is 2 × 150, so b passes up to 399 and fails from 400.
bool CDetectResolution::CompareEdgeCount(uint32_t a, uint32_t b, int32_t k) {
    const int64_t lhs = static_cast<int64_t>(b) - a;
    return lhs < 2 * ((static_cast<int64_t>(a) * k) >> 10);
}

// The lower of the two resolutions sets the candidates, none below 150: 300 dpi gives 150, 200 and
// 300. The limit m grows with the block area, and blocks of 826 × 877 give 88.
int32_t CDetectResolution::CalcResult() {
    const int32_t r = std::min(m_xres, m_yres);
    const int32_t half = std::max(r / 2, 150);
    const int32_t twoThirds = std::max(2 * r / 3, 150);
    const int32_t full = std::max(r, 150);
    const uint64_t m = static_cast<uint64_t>(m_blockW) * static_cast<uint64_t>(m_blockH) / 8192;
    int32_t best = 0;
    for (size_t i = 0; i < m_alongBlocks.size(); ++i) {
        const uint64_t e = static_cast<uint64_t>(m_alongBlocks[i].edges) + m_acrossBlocks[i].edges;
        const uint64_t c1 = static_cast<uint64_t>(m_alongBlocks[i].close1) + m_acrossBlocks[i].close1;
        const uint64_t c2 = static_cast<uint64_t>(m_alongBlocks[i].close2) + m_acrossBlocks[i].close2;
        int32_t answer;
        // A block with at most m edges gets the floor. Few edges at distance 1 rule out full
        // resolution, and few within distance 2 as well lower the answer to half; few means at
        // most a sixteenth of the edges, or fewer than m.
        if (e <= m)
            answer = 150;
        else if (e >= 16 * c1 || c1 < m)
            answer = (e >= 16 * c2 || c2 < m) ? half : twoThirds;
        else
            answer = CompareEdgeCount(static_cast<uint32_t>(c1), static_cast<uint32_t>(c2), m_factor) ? full : twoThirds;
        best = std::max(best, answer);
    }
    m_result = best;
    return best;
}

int32_t CDetectResolution::GetResult(tagDETECT_RESOLUTION_INFO& record) {
    if (!AllLinesFed()) return IP_ERR_BAD_DATA;
    record.lResult = CalcResult();
    record.lEdgesAlong = static_cast<int32_t>(m_along.edges);
    record.lEdgesAcross = static_cast<int32_t>(m_across.edges);
    return 0;
}

// Sizes and line counters survive, so Init must run again before another line is fed.
void CDetectResolution::UnInit() {
    m_prev.clear();
    m_columnDir.clear();
    m_columnSteps.clear();
    m_alongBlocks.clear();
    m_acrossBlocks.clear();
}
