/*
 * Sharpens grey rows with a weighted window of three rows by five columns. Each line method stores
 * the incoming line in the free buffer, rotates the buffers and filters the line before it, so
 * output runs one row behind input and LineFinish writes the row still held. MSRow forms the sum,
 * looks up its correction in the level table and clamps the result; the classes at the end differ
 * only in that table.
 */
#include "Enhance/Edge/CEdgeFuncMS.h"

#include <cstdlib>
#include <cstring>

namespace {

// Weights by column x - 2 … x + 2 for the five column positions (first, second, interior,
// second to last, last); 0 where a position has no neighbour.
struct MSWeights {
    // The outer weights apply to each neighbouring row. In the interior of kMiddle the centre
    // weights add up to 14 and the outer ones to -7 for each of two rows, which cancels out.
    int32_t centre[5];
    int32_t outer[5];
};

constexpr MSWeights kMiddle[5] = {
    {{0, 0, 8, 1, -1}, {0, 0, -1, -1, -2}},
    {{0, 1, 9, 1, -1}, {0, -1, -1, -1, -2}},
    {{-1, 2, 12, 2, -1}, {-2, -1, -1, -1, -2}},
    {{-1, 1, 9, 1, 0}, {-2, -1, -1, -1, 0}},
    {{-1, 1, 8, 0, 0}, {-2, -1, -1, 0, 0}},
};

constexpr MSWeights kEdgeRow[5] = {
    {{0, 0, 4, 1, -1}, {0, 0, -1, -1, -2}},
    {{0, 1, 4, 1, -1}, {0, -1, -1, -1, -2}},
    {{-1, 1, 7, 1, -1}, {-2, -1, -1, -1, -2}},
    {{-1, 1, 4, 1, 0}, {-2, -1, -1, -1, 0}},
    {{-1, 1, 4, 0, 0}, {-2, -1, -1, 0, 0}},
};

// Needs a width of at least 4. With 3, column 1 would be both second and second to last, and the
// weights chosen would reach column 3, outside the row.
int32_t Position(int32_t x, int32_t width) {
    if (x == 0) return 0;
    if (x == 1) return 1;
    if (x == width - 1) return 4;
    if (x == width - 2) return 3;
    return 2;
}

}  // namespace

void CEdgeFuncMS::MSRow(uint8_t* out, const uint8_t* centre, const uint8_t* outer1, const uint8_t* outer2,
                        int32_t width) const {
    if (width < 4 || outer1 == nullptr) {
        std::memmove(out, centre, static_cast<size_t>(width));
        return;
    }
    const MSWeights* table = outer2 ? kMiddle : kEdgeRow;
    for (int32_t x = 0; x < width; ++x) {
        const MSWeights& w = table[Position(x, width)];
        int32_t k = 0;
        for (int32_t j = 0; j < 5; ++j) {
            // Both weights are 0 exactly where the column lies outside the row, so this test also
            // prevents reads beyond either end.
            if (w.centre[j] == 0 && w.outer[j] == 0) continue;
            const int32_t col = x + j - 2;
            k += w.centre[j] * centre[col];
            int32_t o = outer1[col] + (outer2 ? outer2[col] : 0);
            k += w.outer[j] * o;
        }
        // The weights keep k within 16 * 255 = 4080 either way, inside the table. An interior
        // pixel of 110 in an area of 100 gives k = 12 * 10 = 120, which CEdgeFuncMS3 turns into
        // 110 + 120 = 230.
        out[x] = to0_255_centre[centre[x] + m_pTable[k]];
    }
}

bool CEdgeFuncMS::LineStart2(uint8_t* out, const uint8_t* in, int32_t width) {
    std::memcpy(m_pFree, in, static_cast<size_t>(width));
    RotateLines();
    // After the rotation m_pPrevious is the page's first line, which has no row above it and so
    // takes the edge-row weights.
    MSRow(out, m_pPrevious, m_pNewest, nullptr, width);
    return true;
}

bool CEdgeFuncMS::LineCont(uint8_t* out, const uint8_t* in, int32_t width) {
    if (m_buffer.empty()) return true;
    std::memcpy(m_pFree, in, static_cast<size_t>(width));
    RotateLines();
    // m_pFree still holds the row above the centre here; the next call overwrites it.
    MSRow(out, m_pPrevious, m_pFree, m_pNewest, width);
    return true;
}

bool CEdgeFuncMS::LineFinish(uint8_t* out, const uint8_t*, int32_t width) {
    if (m_buffer.empty()) return true;
    // In phase 1 the page had a single line and there is no row above, so null makes MSRow copy
    // it.
    MSRow(out, m_pNewest, Phase() >= 2 ? m_pPrevious : nullptr, nullptr, width);
    return true;
}

bool CEdgeFuncMS1::MakeLevelTable() { return BuildLevelTable(kTableHalf, [](int32_t) { return 0; }); }
bool CEdgeFuncMS2::MakeLevelTable() {
    // Small sums are treated as noise and give 0, and the first correction is 62 / 2 = 31. The
    // other non-zero tables below also start at 31 or 32 and differ in how soon they get there and
    // how steeply they rise.
    return BuildLevelTable(kTableHalf, [](int32_t i) { return std::abs(i) < 62 ? 0 : i / 2; });
}
bool CEdgeFuncMS3::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [](int32_t i) { return std::abs(i) < 31 ? 0 : i; });
}
bool CEdgeFuncMS4::MakeLevelTable() {
    // 20 gives 240, below the limit, and so 0; 21 gives 252 / 8 = 31.
    return BuildLevelTable(kTableHalf, [](int32_t i) { return 12 * std::abs(i) < 245 ? 0 : (12 * i) / 8; });
}
bool CEdgeFuncMS5::MakeLevelTable() {
    // Starts at 32 for a sum of 16 and is held at 255 by BuildLevelTable from 128 on.
    return BuildLevelTable(kTableHalf, [](int32_t i) { return std::abs(i) < 16 ? 0 : 2 * i; });
}
bool CEdgeFuncMSforGray1::MakeLevelTable() { return BuildLevelTable(kTableHalf, [](int32_t) { return 0; }); }
bool CEdgeFuncMSforGray2::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [](int32_t i) { return std::abs(i) < 124 ? 0 : i / 4; });
}
bool CEdgeFuncMSforGray3::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [](int32_t i) { return 3 * std::abs(i) < 248 ? 0 : (3 * i) / 8; });
}
bool CEdgeFuncMSforGray4::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [](int32_t i) { return 5 * std::abs(i) < 248 ? 0 : (5 * i) / 8; });
}
bool CEdgeFuncMSforGray5::MakeLevelTable() {
    // 41 gives 246 and so 0; 42 gives 252 / 8 = 31.
    return BuildLevelTable(kTableHalf, [](int32_t i) { return 6 * std::abs(i) < 247 ? 0 : (6 * i) / 8; });
}
