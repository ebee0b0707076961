// Line edge searcher of the first-generation simplex engine: compares every line with the
// line a fixed distance earlier and records, per column, the first lasting brightening
// (profile 0) and darkening (profile 1), the first change at all (profile 2) and the last
// strong change (profile 3). Lines are held by pointer while a strip is searched and copied
// into the searcher's own buffers at the strip's end.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "IpvexExport.h"

class IPVEX_EXPORT CCalcEdge {
public:
    struct Profiles {
        int32_t* p[4];
    };

    // false when memory is short. step: 3 for side-by-side colour samples, else 1.
    bool initialize(int32_t distance, int32_t threshold1, int32_t threshold2, int32_t width, int32_t lineBytes,
                    int32_t step, int32_t ydpi, const Profiles& profiles);
    void search(const uint8_t* line);
    void end();

    int32_t comparisons() const { return m_count; }
    int32_t distance() const { return m_distance; }

private:
    int32_t m_distance = 1;
    int32_t m_t1 = 10, m_t2 = 50;
    int32_t m_width = 0, m_lineBytes = 0, m_step = 1;
    int32_t m_run = 1;
    int32_t m_count = 0;
    std::deque<const uint8_t*> m_lines;
    std::vector<std::unique_ptr<uint8_t[]>> m_buffers;
    size_t m_slot = 0;
    std::vector<uint8_t> m_counter;
    Profiles m_prof{};
};
