/*
 * Tracks steps and dark shadows per column by comparing lines a fixed distance apart, and writes
 * their positions into four caller profiles. After initialize, search slides a window of line
 * pointers and hands its two ends to compare, which carries two signed run counters per column
 * from one comparison to the next. end must close a strip, because it replaces the remaining
 * pointers with copies in the ring. A profile entry of -1 means not found yet, so the profiles
 * have to start that way.
 */
#include "Detection/Engines/CCalcEdge3.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Saturating stops a very long run from wrapping into a negative count, which would read as a run
// in the other direction.
int16_t sat16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

bool CCalcEdge3::initialize(uint8_t threshold1, uint8_t threshold2, int32_t lineDistance, int32_t runLimit,
                            uint8_t darkLevel, bool topShadow, const Geometry& geometry, const Profiles& profiles) {
    m_t1 = threshold1;
    m_t2 = threshold2;
    m_dark = darkLevel;
    m_lineDistance = std::max(lineDistance, 1);
    m_runLimit = runLimit;
    m_topShadow = topShadow;
    m_buffer = geometry;
    m_prof = profiles;
    m_count = 0;
    // 600 dpi gives 150000 / 25400 = 5, so a step must last for six comparisons in a row.
    m_persist = std::max(geometry.ydpi * 250 / 25400, 1);
    m_step = geometry.bpp == 24 ? 3 : 1;
    // A side-by-side colour line is read from its second byte on.
    m_copyBytes = static_cast<size_t>(std::max(geometry.bpp == 24 ? geometry.sync - 1 : geometry.sync, 0));
    m_lines.clear();
    m_slot = 0;
    try {
        m_ring.clear();
        m_ring.reserve(static_cast<size_t>(m_lineDistance));
        for (int32_t i = 0; i < m_lineDistance; ++i)
            m_ring.emplace_back(new uint8_t[m_copyBytes == 0 ? 1 : m_copyBytes]());
        m_stepCounter.assign(static_cast<size_t>(std::max(geometry.width, 0)), 0);
        m_shadowCounter.assign(static_cast<size_t>(std::max(geometry.width, 0)), 0);
    } catch (const std::bad_alloc&) {
        m_ring.clear();
        return false;
    }
    return true;
}

void CCalcEdge3::search(const uint8_t* line) {
    m_lines.push_back(line);
    // No comparison happens until the window is full, so index 0 belongs to the line numbered
    // m_lineDistance, counting from 1.
    if (static_cast<int32_t>(m_lines.size()) < m_lineDistance) return;
    compare(m_lines.front(), m_lines.back());
    m_lines.pop_front();
    ++m_count;
}

void CCalcEdge3::compare(const uint8_t* older, const uint8_t* newer) {
    const int32_t k = m_count;
    const int32_t P = m_persist;
    const int32_t L = m_runLimit;
    const int32_t D = m_dark;
    int32_t* p0 = m_prof.p[0];
    int32_t* p1 = m_prof.p[1];
    int32_t* p2 = m_prof.p[2];
    int32_t* p3 = m_prof.p[3];
    for (int32_t x = 0; x < m_buffer.width; ++x) {
        const int32_t o = older[static_cast<size_t>(x) * m_step];
        const int32_t n = newer[static_cast<size_t>(x) * m_step];
        const int32_t diff = o - n;  // positive: the pixel got darker
        // Positive counts are darkening runs, negative ones brightening runs; a change of
        // direction restarts at 1 or -1 instead of counting back.
        int32_t cs = m_stepCounter[x];
        int32_t cd = m_shadowCounter[x];
        if (!m_topShadow) {
            if (diff > m_t1) {
                // The first lasting step is final: once the entry is set, later darkening no
                // longer counts.
                if (p0[x] == -1) {
                    cs = cs <= 0 ? 1 : cs + 1;
                    if (cs > P) {
                        // Goes back to the start of the run: with P = 2, darkening at 5, 6 and 7
                        // stores 5.
                        p0[x] = std::max(k - P, 0);
                        cs = 0;
                    }
                }
            } else if (-diff > m_t1) {
                if (p1[x] == -1) {
                    cs = cs >= 0 ? -1 : cs - 1;
                    if (cs < -P) {
                        p1[x] = std::max(k - P, 0);
                        cs = 0;
                    }
                }
            } else {
                cs = 0;
            }
            if (std::abs(diff) > m_t2) {
                // The darker pixel of the pair must lie below the dark level, which is the newer
                // one here and the older one when brightening.
                if (diff >= 0 && n < D) {
                    cd = std::max(cd + 1, 1);
                    if (L >= 0) cd = std::min(cd, L);
                    // While cd grows with k the entry stands still, and once cd is capped it moves
                    // on. A run from 10 with L = 2 stores 8, 8, then 9. Later runs overwrite the
                    // entry. A negative L means no cap.
                    p2[x] = k - cd - 1;
                } else if (diff < 0 && o < D) {
                    cd = std::min(cd - 1, -1);
                    if (L >= 0) cd = std::max(cd, -L);
                    // cd is negative here, so this is the run's first comparison until the cap is
                    // reached: a run from 10 with L = 2 stores 10, 10, then 11.
                    p3[x] = k + cd + 1;
                } else {
                    cd = 0;
                }
            } else {
                cd = 0;
            }
        } else {
            // The thresholds change places in this mode: the second one drives the steps and the
            // first one the shadows.
            if (diff > m_t2) {
                cs = cs <= 0 ? 1 : cs + 1;
                // Rewritten at each further comparison, so the entry ends up at the last
                // comparison of the last lasting run, not at its start.
                if (cs > P) p0[x] = k;
            } else if (-diff > m_t2) {
                cs = cs >= 0 ? -1 : cs - 1;
                if (cs < -P) p1[x] = k;
            } else {
                cs = 0;
            }
            if (std::abs(diff) > m_t1) {
                // Only the first shadow run of a column is kept: a later run may not
                // overwrite it, so a continuing run must be the one that wrote the entry
                // at the previous comparison.
                auto capped = [L](int32_t c) { return L >= 0 ? std::min(c, L) : c; };
                if (diff >= 0 && n < D) {
                    const int32_t before = cd;
                    cd = std::max(cd + 1, 1);
                    const bool continuing = before > 0 && p2[x] == k - 1 - before + capped(before);
                    // k - cd is the index just before the run, so the entry follows the run for L
                    // comparisons and then stops. A run from 10 with L = 2 stores 10, 11, 11; at
                    // 12, before is 2 and the expected previous value is 12 - 1 - 2 + 2 = 11,
                    // which marks the run as continuing.
                    if (p2[x] == -1 || continuing) p2[x] = k - cd + capped(cd);
                } else if (diff < 0 && o < D) {
                    const int32_t before = cd;
                    cd = std::min(cd - 1, -1);
                    const bool continuing = before < 0 && p3[x] == k - 1;
                    // No cap applies on this side, so the entry follows the first brightening run
                    // to its last comparison.
                    if (p3[x] == -1 || continuing) p3[x] = k;
                } else {
                    cd = 0;
                }
            } else {
                cd = 0;
            }
        }
        m_stepCounter[x] = sat16(cs);
        m_shadowCounter[x] = sat16(cd);
    }
}

bool CCalcEdge3::ownedByRing(const uint8_t* p) const {
    for (const auto& slot : m_ring)
        if (slot.get() == p) return true;
    return false;
}

void CCalcEdge3::end() {
    if (m_ring.empty()) return;
    for (auto& line : m_lines) {
        // A line copied at the end of an earlier strip may still be waiting if the strip was
        // short; it needs no second copy.
        if (ownedByRing(line)) continue;
        // At most lineDistance - 1 lines stay referenced, so a free slot always exists.
        for (size_t tries = 0; tries < m_ring.size(); ++tries) {
            uint8_t* slot = m_ring[m_slot % m_ring.size()].get();
            ++m_slot;
            // A slot that is still in the window holds a line due for comparison, so it is passed
            // over.
            if (std::find(m_lines.begin(), m_lines.end(), slot) != m_lines.end()) continue;
            std::memcpy(slot, line, m_copyBytes);
            line = slot;
            break;
        }
    }
}
