/*
 * Finds edges column by column by comparing the newest line with the oldest in a sliding window,
 * writing straight into the caller's profiles. initialize must succeed first, search then takes
 * the lines in order, and end closes each strip by moving the waiting lines into own buffers. The
 * first three profiles must start at -1 for their first-hit tests to work.
 */
#include "Detection/Engines/CCalcEdge.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

bool CCalcEdge::initialize(int32_t distance, int32_t threshold1, int32_t threshold2, int32_t width,
                           int32_t lineBytes, int32_t step, int32_t ydpi, const Profiles& profiles) {
    m_distance = std::max(distance, 1);
    m_t1 = threshold1;
    m_t2 = threshold2;
    m_width = std::max(width, 0);
    m_lineBytes = std::max(lineBytes, 0);
    m_step = step;
    // 300 dpi gives 75000 / 25400 = 2.
    m_run = std::max(ydpi * 250 / 25400, 1);
    m_count = 0;
    m_prof = profiles;
    m_lines.clear();
    m_slot = 0;
    try {
        m_buffers.clear();
        for (int32_t i = 0; i < m_distance; ++i)
            m_buffers.emplace_back(new uint8_t[m_lineBytes == 0 ? 1 : static_cast<size_t>(m_lineBytes)]());
        m_counter.assign(static_cast<size_t>(m_width), 0);
    } catch (const std::bad_alloc&) {
        m_buffers.clear();
        return false;
    }
    return true;
}

void CCalcEdge::search(const uint8_t* line) {
    m_lines.push_back(line);
    if (static_cast<int32_t>(m_lines.size()) < m_distance) return;
    const uint8_t* older = m_lines.front();
    const uint8_t* newer = m_lines.back();
    const int32_t k = m_count;
    // When threshold2 is the smaller, it drives the runs and a later run overwrites an earlier
    // one; otherwise the first run stays.
    const bool strongRuns = m_t2 < m_t1;
    const int32_t runThreshold = strongRuns ? m_t2 : m_t1;
    for (int32_t x = 0; x < m_width; ++x) {
        const int32_t o = older[static_cast<size_t>(x) * m_step];
        const int32_t n = newer[static_cast<size_t>(x) * m_step];
        const int32_t d = o - n;
        const int32_t ad = std::abs(d);
        uint8_t& c = m_counter[static_cast<size_t>(x)];
        if (ad > runThreshold) {
            // The counter has 8 bits and must not wrap to 0 during a long run.
            if (c < 255) ++c;
        } else {
            c = 0;
        }
        if (c > m_run) {
            c = 0;
            int32_t& target = d < 0 ? m_prof.p[0][x] : m_prof.p[1][x];
            // Goes back to the comparison that began the run: with m_run 2, changes at 5, 6 and 7
            // store 5.
            if (strongRuns || target == -1) target = std::max(0, k - m_run);
        }
        if (ad > m_t1 && m_prof.p[2][x] == -1) m_prof.p[2][x] = k;
        if (ad > m_t2 && n != 255) m_prof.p[3][x] = k;
    }
    m_lines.pop_front();
    ++m_count;
}

void CCalcEdge::end() {
    if (m_buffers.empty()) return;
    for (auto& line : m_lines) {
        bool owned = false;
        for (const auto& b : m_buffers) owned = owned || b.get() == line;
        if (owned) continue;
        for (size_t tries = 0; tries < m_buffers.size(); ++tries) {
            uint8_t* slot = m_buffers[m_slot % m_buffers.size()].get();
            ++m_slot;
            // At most distance - 1 lines wait here, so a free buffer exists; one still in the
            // window must not be overwritten.
            if (std::find(m_lines.begin(), m_lines.end(), slot) != m_lines.end()) continue;
            std::memcpy(slot, line, static_cast<size_t>(m_lineBytes));
            line = slot;
            break;
        }
    }
}
