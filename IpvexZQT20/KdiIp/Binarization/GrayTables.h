// The grey weights of colour-to-grey conversions: red v → round(0.29 × v) (0.29, not the
// usual 0.299), green → round(0.587 × v), blue → round(0.114 × v), halves rounded up. A
// pixel's grey is the sum of its three entries (white gives 74 + 150 + 29 = 253).
#pragma once

#include <array>
#include <cstdint>

namespace kdi_gray_detail {
constexpr std::array<uint8_t, 256> weightTable(uint32_t thousandths) {
    std::array<uint8_t, 256> t{};
    for (uint32_t v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>((thousandths * v + 500) / 1000);
    return t;
}
}  // namespace kdi_gray_detail

inline constexpr std::array<uint8_t, 256> RedToGray = kdi_gray_detail::weightTable(290);
inline constexpr std::array<uint8_t, 256> GreenToGray = kdi_gray_detail::weightTable(587);
inline constexpr std::array<uint8_t, 256> BlueToGray = kdi_gray_detail::weightTable(114);

inline int32_t WeightedGray(uint8_t r, uint8_t g, uint8_t b) { return RedToGray[r] + GreenToGray[g] + BlueToGray[b]; }
