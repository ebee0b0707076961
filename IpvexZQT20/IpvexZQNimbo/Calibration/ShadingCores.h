// Per-line shading cores: subtract the column's black level, multiply by its gain, shift.
// The gains are fixed-point with 4096 for 1.0 on 8-bit samples (shift 12) and are applied to
// 16-bit samples with shift 16; results are limited to 255.
//
// The SSE2 forms handle eight pixels per step and finish the line with the plain form; both
// give identical results for every input. All pointers must cover n samples (n <= 0 does
// nothing); outputs never alias inputs.
#pragma once

#include <cstdint>

namespace Kdi::Ipvex::ZQNimbo {

// out[i] = min(255, (max(s[i] - black[i], 0) * gain[i]) >> 12)
void ShadingGrayCore_NonSIMD(uint8_t* out, const uint8_t* s, const uint16_t* gain,
                             const uint16_t* black, int32_t n);
void ShadingGrayCore_SIMD(uint8_t* out, const uint8_t* s, const uint16_t* gain,
                          const uint16_t* black, int32_t n);

// Line-order colour to pixel order: out[3i + c] = min(255, (max(row_c[i] - black[i], 0) *
// gain_c[i]) >> 12) for c = red, green, blue; one black row serves all three channels.
void ShadingColorCore_OrderLine2Pixel_NonSIMD(uint8_t* out, const uint8_t* red,
                                              const uint8_t* green, const uint8_t* blue,
                                              const uint16_t* gainRed, const uint16_t* gainGreen,
                                              const uint16_t* gainBlue, const uint16_t* black,
                                              int32_t n);
void ShadingColorCore_OrderLine2Pixel_SIMD(uint8_t* out, const uint8_t* red,
                                           const uint8_t* green, const uint8_t* blue,
                                           const uint16_t* gainRed, const uint16_t* gainGreen,
                                           const uint16_t* gainBlue, const uint16_t* black,
                                           int32_t n);

// 16-bit samples: out[i] = min(255, (max(s[i] - black[i], 0) * gain[i]) >> 16), with the
// sample at out + i * outStep (1 for grey, 3 for a channel of a pixel-order result).
void ShadingCore16(uint8_t* out, int32_t outStep, const uint16_t* s, const uint16_t* gain,
                   const uint16_t* black, int32_t n);

// Picks the SSE2 or plain form by the processor-feature query.
void ShadingGrayLine(uint8_t* out, const uint8_t* s, const uint16_t* gain, const uint16_t* black,
                     int32_t n);
void ShadingColorLine(uint8_t* out, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                      const uint16_t* gainRed, const uint16_t* gainGreen,
                      const uint16_t* gainBlue, const uint16_t* black, int32_t n);

}  // namespace Kdi::Ipvex::ZQNimbo
