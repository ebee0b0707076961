/*
 * Gives every 15-bit colour word a class derived from thirteen thresholds. The constructor fixes
 * the thresholds, and Build expands each table index to a packed colour and stores what
 * IsDoubtColor returns for it. IsDoubtColor sends nearly neutral colours to IsMonoColor and the
 * others, by their largest sample, to the red, blue or green method.
 */
#include "Color/CBuildDefColorGapMap.h"

#include <algorithm>

namespace {

// Default thresholds T1..T13 by y resolution (dots per inch), upper bound of each band.
struct Band {
    int32_t upTo;
    CBuildDefColorGapMap::Thresholds t;
};
constexpr Band kDefaultBands[] = {
    {150, {104, 144, 152, 88, 64, 144, 152, 80, 56, 144, 160, 64, 96}},
    {200, {96, 136, 144, 88, 64, 136, 144, 80, 56, 144, 160, 64, 96}},
    {300, {84, 116, 116, 88, 64, 100, 116, 80, 56, 128, 160, 72, 92}},
    {400, {84, 116, 116, 88, 64, 100, 108, 80, 48, 128, 160, 72, 92}},
};
constexpr CBuildDefColorGapMap::Thresholds kAbove400 = {80, 102, 102, 96, 64, 96, 96, 88, 40, 160, 128, 72, 80};

}  // namespace

CBuildDefColorGapMap::CBuildDefColorGapMap(int32_t resolution, const tagGAPPARAM* param)
    : m_resolution(resolution) {
    if (param && param->dwSize == GAPPARAM_SIZE)
        std::copy(std::begin(param->T), std::end(param->T), m_t.begin());
    else
        m_t = DefaultThresholds(resolution);
}

CBuildDefColorGapMap::Thresholds CBuildDefColorGapMap::DefaultThresholds(int32_t resolution) {
    // The first band that fits wins, so the bands must stay in ascending order. A resolution of
    // 250 takes the 300 band.
    for (const Band& b : kDefaultBands)
        if (resolution <= b.upTo) return b.t;
    return kAbove400;
}

bool CBuildDefColorGapMap::Build(uint8_t* table) const {
    // An object made straight from thresholds keeps the resolution 1 and so passes this check.
    if (m_resolution < 1 || !table) return false;
    for (uint32_t w = 0; w < static_cast<uint32_t>(COLORGAP_CLASS_MAP_SIZE); ++w) table[w] = IsDoubtColor(WordToColor(w));
    return true;
}

uint8_t CBuildDefColorGapMap::IsDoubtColor(uint32_t colour) const {
    const int32_t r = static_cast<int32_t>(colour & 0xFF);
    const int32_t g = static_cast<int32_t>((colour >> 8) & 0xFF);
    const int32_t b = static_cast<int32_t>((colour >> 16) & 0xFF);
    const int32_t mx = std::max({r, g, b});
    const int32_t mn = std::min({r, g, b});
    // Dark colours may spread further and still be neutral. With T9 = 56, (50, 30, 30) is neutral,
    // while (90, 70, 70) has the same spread of 20 and goes on to the red method.
    if (mx < T(9) && mx - mn <= 24) return IsMonoColor(r, g, b);
    if (mx == T(9) && mx - mn <= 16) return IsMonoColor(r, g, b);
    if (mn >= T(10) - 8 && mx - mn <= 16) return IsMonoColor(r, g, b);
    // Capping the maximum at T11 lets light tints through. In the default sets T11 exceeds T10 by
    // at most 32, so every colour whose minimum reaches T10 ends here as neutral.
    if (mn >= T(10) && std::min(mx, T(11) & 0xFF) - mn <= 32) return IsMonoColor(r, g, b);
    if (mn < T(11) && mx - mn > 8) {
        // Ties are settled by the order of the tests: blue wins any tie for the maximum, and red
        // wins over green, so (200, 200, 0) counts as red.
        if (b == mx) return IsDoubtBlue(r, g, b);
        if (g <= r) return IsDoubtRed(r, g, b);
        return IsDoubtGreen(r, g, b);
    }
    return IsMonoColor(r, g, b);
}

uint8_t CBuildDefColorGapMap::IsMonoColor(int32_t r, int32_t g, int32_t b) const {
    const int32_t mx = std::max({r, g, b});
    const int32_t mn = std::min({r, g, b});
    const int32_t level = mx <= T(9) + 16 ? 0 : (mx <= T(10) ? 1 : 2);
    // A spread below 3 has no hue and gives 3. With T9 = 56, (60, 60, 70) has level 0 and hue 1,
    // hence class 17.
    const int32_t hue = mx - mn < 3 ? 3 : (r == mx ? 0 : (b == mx ? 1 : 2));
    return static_cast<uint8_t>(16 + 4 * level + hue);
}

// Returns 0, 4, 8 or 12, or 31 for no gap. With the 200 band, (80, 20, 20) passes the dark test
// and gives 0.
uint8_t CBuildDefColorGapMap::IsDoubtRed(int32_t r, int32_t g, int32_t b) const {
    if (b > g && b > T(12)) return (g > T(12) || r - g > T(6) || b - g > T(3)) ? 31 : 12;
    if (g <= T(12) && r <= T(4) && r - g <= T(1)) return 0;
    if (g - b > T(3) && r - g > T(2)) return 31;
    if (b < T(13)) return 4;
    return g - b <= T(3) ? 8 : 31;
}

// Mirrors IsDoubtRed with red and blue exchanged and its own limits from T5 to T8; the classes are
// one higher.
uint8_t CBuildDefColorGapMap::IsDoubtBlue(int32_t r, int32_t g, int32_t b) const {
    if (r > g && r > T(12)) return (g > T(12) || r - g > T(6) || b - g > T(7)) ? 31 : 13;
    if (g <= T(12) && b < T(8) && b - g <= T(5)) return 1;
    if (g - r > T(6) && b - g > T(7)) return 31;
    if (r < T(13)) return 5;
    return g - r <= T(6) ? 9 : 31;
}

uint8_t CBuildDefColorGapMap::IsDoubtGreen(int32_t r, int32_t g, int32_t b) const {
    const int32_t mn = std::min({r, g, b});
    // The smallest sample picks the hue: 2 when red is lowest, also on a tie, otherwise 3. Each
    // level then adds 4.
    const int32_t base = r == mn ? 2 : 3;
    if (g <= T(12)) return static_cast<uint8_t>(base);
    if (g <= T(8) && g - std::max(r, b) <= T(9)) return static_cast<uint8_t>(base + 4);
    if (g - r <= T(2) && g - b <= T(3) && mn < T(10)) return static_cast<uint8_t>(base + 8);
    return mn < T(10) ? 31 : static_cast<uint8_t>(base + 12);
}
