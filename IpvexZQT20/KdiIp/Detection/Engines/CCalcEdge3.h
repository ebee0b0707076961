// Line edge searcher of the newer simplex engine. Compares every image line with the line a
// fixed distance earlier, column by column, and records in four per-column profiles the
// lines at which the brightness changed lastingly (profiles 0: darkening, 1: brightening)
// and where a dark shadow run starts or ends (profiles 2 and 3).
//
// Lines are held by pointer while a band is being searched; end() copies the lines still
// needed into the searcher's own ring, so the caller may free the band afterwards. The
// per-line search does not allocate.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "IpvexExport.h"

class IPVEX_EXPORT CCalcEdge3 {
public:
    struct Geometry {
        int32_t width;     // pixels per line
        int32_t sync;      // bytes per searched line (one plane for line-order colour)
        int32_t bpp;       // 8, or 24 for side-by-side colour read at every third byte
        int32_t ydpi;      // for the persistence count
    };

    // Profiles 0..3 the searcher writes; each as wide as the line.
    struct Profiles {
        int32_t* p[4];
    };

    CCalcEdge3() = default;

    // false when the memory cannot be had. Thresholds and dark level are 8-bit; a negative
    // run limit means unlimited; topShadow selects search mode 1.
    bool initialize(uint8_t threshold1, uint8_t threshold2, int32_t lineDistance, int32_t runLimit,
                    uint8_t darkLevel, bool topShadow, const Geometry& geometry, const Profiles& profiles);
    int32_t start() { return 0; }
    // One line of the searched channel (for side-by-side colour: pointing at its first green
    // sample).
    void search(const uint8_t* line);
    // Copies every line still referenced into the ring.
    void end();

    int32_t comparisons() const { return m_count; }
    int32_t lineDistance() const { return m_lineDistance; }

private:
    void compare(const uint8_t* older, const uint8_t* newer);
    bool ownedByRing(const uint8_t* p) const;

    uint8_t m_t1 = 10;
    uint8_t m_t2 = 50;
    uint8_t m_dark = 100;
    int32_t m_lineDistance = 1;
    int32_t m_runLimit = -1;
    int32_t m_persist = 1;
    int32_t m_count = 0;
    bool m_topShadow = false;
    Geometry m_buffer{};
    int32_t m_step = 1;
    size_t m_copyBytes = 0;
    std::vector<std::unique_ptr<uint8_t[]>> m_ring;
    size_t m_slot = 0;
    std::deque<const uint8_t*> m_lines;
    std::vector<int16_t> m_stepCounter;
    std::vector<int16_t> m_shadowCounter;
    Profiles m_prof{};
};
