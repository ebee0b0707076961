#include "Analysis/Resolution/CDetectResolution.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Image/IpLastError.h"

void CDetectResolution::Add(Counts& to, const Counts& c) {
    to.edges += c.edges;
    to.close1 += c.close1;
    to.close2 += c.close2;
    to.close3 += c.close3;
}

int32_t CDetectResolution::Init(const tagDETECT_RESOLUTION_INFO& r) {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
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
        m_columns.assign(static_cast<size_t>(m_width), EdgeState{});
    } catch (const std::bad_alloc&) {
        return IP_ERR_MEMORY;
    }
    return UnitInit(r);
}

int32_t CDetectResolution::UnitInit(const tagDETECT_RESOLUTION_INFO& r) {
    const int64_t a = r.lBlockSize > 0 ? r.lBlockSize : 60;
    const int64_t bw = a * m_xres * 1000 / 25400;
    const int64_t bh = a * m_yres * 1000 / 25400;
    if (bw <= 0 || bh <= 0 || bw > INT32_MAX || bh > INT32_MAX) return IP_ERR_BAD_DATA;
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

void CDetectResolution::Step(EdgeState& s, int32_t u, int32_t v, Counts& c) const {
    const int32_t d = v - u;
    const uint8_t dir = d > m_threshold ? 1 : d < -m_threshold ? 2 : 0;
    if (dir == 0) {
        ++s.steps;
        return;
    }
    if (s.dir == 0) {
        ++c.edges;
        s.dir = dir;
        return;
    }
    if (s.dir == dir && s.steps <= 1) return;  // the same edge goes on
    ++c.edges;
    if (s.steps <= 1) ++c.close1;
    if (s.steps <= 2) ++c.close2;
    if (s.steps <= 3) ++c.close3;
    s.steps = 1;
    s.dir = dir;
}

void CDetectResolution::LineProcV(const uint8_t* line) {
    EdgeState s;
    Counts open;
    int32_t block = 0;
    int32_t steps = 0;
    const size_t row = static_cast<size_t>(m_blockRow) * static_cast<size_t>(m_blocksX);
    for (int32_t x = 1; x < m_width; ++x) {
        Step(s, line[x - 1], line[x], open);
        if (++steps == m_blockW + 1 && block < m_blocksX - 1) {
            Add(m_alongBlocks[row + static_cast<size_t>(block)], open);
            Add(m_along, open);
            open = Counts{};
            ++block;
            steps = 0;
        }
    }
    Add(m_alongBlocks[row + static_cast<size_t>(block)], open);
    Add(m_along, open);
}

void CDetectResolution::LineProcS(const uint8_t* line) {
    const size_t row = static_cast<size_t>(m_blockRow) * static_cast<size_t>(m_blocksX);
    for (int32_t x = 0; x < m_width; ++x) {
        Counts c;
        Step(m_columns[static_cast<size_t>(x)], m_prev[static_cast<size_t>(x)], line[x], c);
        if (c.edges == 0) continue;
        const size_t block = static_cast<size_t>(std::min(x / m_blockW, m_blocksX - 1));
        Add(m_acrossBlocks[row + block], c);
        Add(m_across, c);
    }
}

void CDetectResolution::LineProc(const uint8_t* line) {
    if (m_topRemaining > 0) {
        --m_topRemaining;
        return;
    }
    if (m_linesExpected <= 0) return;
    LineProcV(line);
    if (m_analysed > 0) LineProcS(line);
    std::memcpy(m_prev.data(), line, m_prev.size());
    ++m_analysed;
    --m_linesExpected;
    if (++m_linesInRow == m_blockH) {
        m_linesInRow = 0;
        m_blockRow = std::min(m_blockRow + 1, m_blocksY - 1);
    }
}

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

bool CDetectResolution::CompareEdgeCount(uint32_t a, uint32_t b, int32_t k) {
    const int64_t lhs = static_cast<int64_t>(b) - a;
    return lhs < 2 * ((static_cast<int64_t>(a) * k) >> 10);
}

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

void CDetectResolution::UnInit() {
    m_prev.clear();
    m_columns.clear();
    m_alongBlocks.clear();
    m_acrossBlocks.clear();
}
