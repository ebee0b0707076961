/*
 * Builds the two fallback tables of colour-gap correction once and hands out pointers to them.
 * JudgeTable expands the compact class ranges into 1024 flags, and ClassTable runs the regular map
 * builder with fixed default thresholds. The tables stay constant afterwards, so engines can copy
 * from them freely.
 */
#include "Color/ColorGapTables.h"

#include <array>
#include <initializer_list>

#include "Color/CBuildDefColorGapMap.h"

namespace ColorGapTables {

namespace {

// Both ends are included, so {5, 5} names class 5 alone.
struct Range {
    uint8_t from, to;
};

// For each class above, the classes below it that may continue a colour gap.
const std::initializer_list<Range> kJudgeRows[32] = {
    {{1, 3}, {5, 7}, {9, 11}, {16, 19}, {24, 27}},
    {{0, 0}, {2, 4}, {6, 15}, {24, 27}},
    {{16, 19}},
    {{16, 19}},
    {{1, 3}, {5, 5}, {7, 7}, {9, 13}, {16, 19}, {25, 27}},
    {{0, 0}, {2, 4}, {6, 8}, {11, 16}, {24, 27}},
    {{0, 1}, {5, 5}, {9, 9}, {12, 13}, {16, 19}},
    {{0, 1}, {4, 5}, {9, 9}, {12, 13}, {16, 19}},
    {{0, 2}, {5, 6}, {12, 13}, {16, 23}},
    {{0, 0}, {2, 4}, {6, 8}, {12, 13}, {16, 16}, {20, 27}},
    {{0, 1}, {4, 5}, {9, 9}, {12, 13}, {16, 19}},
    {{0, 1}, {4, 5}, {9, 9}, {12, 13}, {16, 16}},
    {{2, 4}, {6, 11}, {16, 16}, {24, 27}},
    {{2, 4}, {6, 11}, {16, 16}, {24, 27}},
    {{0, 1}, {4, 4}, {12, 13}},
    {{0, 1}, {4, 4}, {12, 13}},
    {{1, 1}, {5, 7}, {9, 11}},
    {{1, 1}, {4, 11}},
    {{1, 1}, {5, 7}, {9, 11}},
    {{1, 1}, {5, 7}, {9, 11}},
    {{8, 9}},
    {{8, 9}},
    {{8, 9}},
    {{8, 9}},
    {{0, 1}, {4, 5}, {8, 8}, {12, 13}},
    {{0, 0}, {4, 4}, {8, 8}, {12, 13}},
    {{0, 0}, {4, 4}, {8, 8}, {12, 13}},
    {{0, 1}, {4, 5}, {8, 8}, {12, 13}},
    {{1, 1}, {5, 7}, {9, 11}},
    {{1, 1}, {5, 7}, {9, 11}},
    {{1, 1}, {5, 7}, {9, 11}},
    {},
};

// Entries start at 0 and only listed transitions become 1. Row 2 with {16, 19} sets entries 80 to
// 83; the empty row 31 allows no transition at all.
struct JudgeTable {
    std::array<uint8_t, 1024> bytes{};
    JudgeTable() {
        for (int32_t above = 0; above < 32; ++above)
            for (const Range& r : kJudgeRows[above])
                for (int32_t here = r.from; here <= r.to; ++here) bytes[static_cast<size_t>(above << 5 | here)] = 1;
    }
};

// Uses the same builder as CKdiColorGap::Init, so the fallback follows the same class numbering as
// a table built for a page.
struct ClassTable {
    std::array<uint8_t, COLORGAP_CLASS_MAP_SIZE> bytes{};
    ClassTable() { CBuildDefColorGapMap(CBuildDefColorGapMap::DefaultThresholds(300)).Build(bytes.data()); }
};

// Built at library load, as the layer's other process-wide tables are.
const JudgeTable kJudge;
// Initialization order across source files is not fixed, so static objects elsewhere must not read
// these tables while they are being constructed.
const ClassTable kClasses;

}  // namespace

const uint8_t* ColorGapBoolMap() { return kJudge.bytes.data(); }
const uint8_t* ByteColorMap() { return kClasses.bytes.data(); }

}  // namespace ColorGapTables
