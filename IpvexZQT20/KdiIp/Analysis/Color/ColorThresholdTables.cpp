/*
 * Expands three compact run lists into full 256-entry tables at start-up and hands out pointers to
 * them. Each table starts with entries equal to their index; as a spread cannot exceed the largest
 * sample, pixels that dark are never colour. Beyond that the limits drop to a minimum and rise
 * again towards bright pixels.
 */
#include "Analysis/Color/ColorThresholdTables.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace {

using Table = std::array<uint8_t, 256>;

// Identity up to `identityEnd`, then (value, repeat) runs; the last value fills any rest.
Table build(int identityEnd, std::initializer_list<std::pair<int, int>> runs) {
    Table t{};
    int i = 0;
    for (; i <= identityEnd; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    int last = identityEnd;
    // last changes only when an entry is written, and runs going past entry 255 are cut off there.
    for (auto [value, repeat] : runs)
        for (int k = 0; k < repeat && i < 256; ++k, ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(last = value);
    for (; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(last);
    return t;
}

// Entries 0 to 60 and the 195 run entries make exactly 256. Entry 61 is 55, so (61, 5, 5), with a
// spread of 56, is colour. The minimum of 18 covers entries 96 to 152, and the last entry is 24.
const Table kLow = build(60, {{55, 1}, {49, 1}, {44, 1}, {40, 1}, {37, 1}, {35, 1}, {33, 1}, {31, 1}, {29, 1},
                              {28, 1}, {27, 1}, {26, 1}, {25, 2}, {24, 1}, {23, 2}, {22, 3}, {21, 3}, {20, 4},
                              {19, 8}, {18, 57}, {19, 22}, {20, 18}, {21, 18}, {22, 17}, {23, 16}, {24, 12}});

// The minimum here is 26, at entries 89 to 109, and the last entry is 45.
const Table kMiddle = build(60, {{60, 1}, {54, 1}, {49, 1}, {45, 1}, {42, 1}, {40, 1}, {38, 1}, {36, 1}, {35, 1},
                                 {34, 1}, {33, 1}, {32, 1}, {31, 2}, {30, 1}, {29, 3}, {28, 3}, {27, 7}, {26, 21},
                                 {27, 14}, {28, 10}, {29, 9}, {30, 8}, {31, 9}, {32, 7}, {33, 8}, {34, 8}, {35, 7},
                                 {36, 8}, {37, 7}, {38, 7}, {39, 7}, {40, 7}, {41, 8}, {42, 7}, {43, 7}, {44, 7},
                                 {45, 1}});

// The identity part goes up to 62, the minimum is 38 at entries 80 to 95, and the last entry is
// 78, so bright pixels need a much wider spread than in the other tables.
const Table kHigh = build(62, {{57, 1}, {53, 1}, {51, 1}, {48, 1}, {47, 1}, {45, 1}, {44, 1}, {43, 1}, {42, 1},
                               {41, 2}, {40, 2}, {39, 4}, {38, 16}, {39, 7}, {40, 6}, {41, 5}, {42, 5}, {43, 5},
                               {44, 4}, {45, 4}, {46, 5}, {47, 4}, {48, 4}, {49, 4}, {50, 4}, {51, 4}, {52, 4},
                               {53, 4}, {54, 4}, {55, 3}, {56, 4}, {57, 4}, {58, 4}, {59, 4}, {60, 3}, {61, 4},
                               {62, 4}, {63, 4}, {64, 3}, {65, 4}, {66, 4}, {67, 4}, {68, 3}, {69, 4}, {70, 4},
                               {71, 3}, {72, 4}, {73, 4}, {74, 3}, {75, 4}, {76, 4}, {77, 3}, {78, 2}});

}  // namespace

// The pointers refer to static tables: callers may keep them while the program runs and must not
// free them.
const uint8_t* ColorThresholdLow() { return kLow.data(); }
const uint8_t* ColorThresholdMiddle() { return kMiddle.data(); }
const uint8_t* ColorThresholdHigh() { return kHigh.data(); }
