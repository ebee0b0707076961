/*
 * Turns raw samples of one line into shaded 8-bit values. ShadingGrayLine and ShadingColorLine ask
 * the processor query and pass the line to an SSE2 or a plain core; the SSE2 cores work in blocks
 * of eight and give the remainder to the plain ones. The plain 8-bit cores share shade8, whose
 * arithmetic shade8x8 must match exactly, so a change to one needs the same change in the other.
 * ShadingCore16 stands apart, with a single plain form.
 */
#include "Calibration/ShadingCores.h"

#include "Calibration/SSE2Feature.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kdi::Ipvex::ZQNimbo {

namespace {

// Sample 200 with black 10 and gain 4419 gives 190 * 4419 = 839610, and shifted by 12 that is 204.
// The largest product, 255 * 65535, fits 32 bits.
inline uint8_t shade8(uint8_t s, uint16_t gain, uint16_t black) {
  const uint32_t d = s > black ? static_cast<uint32_t>(s - black) : 0u;
  const uint32_t v = (d * gain) >> 12;
  return static_cast<uint8_t>(v > 255u ? 255u : v);
}

#if defined(__SSE2__)
// Eight pixels: saturating subtraction gives max(s - b, 0); the 32-bit product d * g is
// rebuilt from its high and low halves, shifted by 12 into 16 bits (d < 256, so it fits),
// and packed with unsigned saturation to 255.
inline __m128i shade8x8(const uint8_t* s, const uint16_t* gain, const uint16_t* black) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), zero);
  const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(black));
  const __m128i gv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gain));
  const __m128i d = _mm_subs_epu16(sv, bv);
  const __m128i lo = _mm_mullo_epi16(d, gv);
  const __m128i hi = _mm_mulhi_epu16(d, gv);
  // Bits 12 to 27 of the product are joined from both halves. For 839610 hi is 12 and lo is 53178,
  // so 192 | 12 gives 204.
  const __m128i v = _mm_or_si128(_mm_slli_epi16(hi, 4), _mm_srli_epi16(lo, 12));
  // The pack reads its input as signed words; the largest value here is 4079, so none is mistaken
  // for a negative number and turned into 0.
  return _mm_packus_epi16(v, zero);
}
#endif

}  // namespace

void ShadingGrayCore_NonSIMD(uint8_t* out, const uint8_t* s, const uint16_t* gain,
                             const uint16_t* black, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = shade8(s[i], gain[i], black[i]);
}

void ShadingGrayCore_SIMD(uint8_t* out, const uint8_t* s, const uint16_t* gain,
                          const uint16_t* black, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  // The store writes just eight bytes, so a block does not touch output beyond its own pixels.
  for (; i + 8 <= n; i += 8)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), shade8x8(s + i, gain + i, black + i));
#endif
  // With n = 21 two blocks cover 16 pixels and 5 are left for here. Without compiled SSE2 support
  // i is still 0 and the whole line goes this way.
  if (i < n) ShadingGrayCore_NonSIMD(out + i, s + i, gain + i, black + i, n - i);
}

void ShadingColorCore_OrderLine2Pixel_NonSIMD(uint8_t* out, const uint8_t* red,
                                              const uint8_t* green, const uint8_t* blue,
                                              const uint16_t* gainRed, const uint16_t* gainGreen,
                                              const uint16_t* gainBlue, const uint16_t* black,
                                              int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    out[3 * i] = shade8(red[i], gainRed[i], black[i]);
    out[3 * i + 1] = shade8(green[i], gainGreen[i], black[i]);
    out[3 * i + 2] = shade8(blue[i], gainBlue[i], black[i]);
  }
}

void ShadingColorCore_OrderLine2Pixel_SIMD(uint8_t* out, const uint8_t* red,
                                           const uint8_t* green, const uint8_t* blue,
                                           const uint16_t* gainRed, const uint16_t* gainGreen,
                                           const uint16_t* gainBlue, const uint16_t* black,
                                           int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  // The aligned store needs 16-byte alignment and writes 16 bytes, although only the first eight
  // carry pixels; writing straight to out would overrun the block.
  alignas(16) uint8_t r[16], g[16], b[16];
  for (; i + 8 <= n; i += 8) {
    _mm_store_si128(reinterpret_cast<__m128i*>(r), shade8x8(red + i, gainRed + i, black + i));
    _mm_store_si128(reinterpret_cast<__m128i*>(g), shade8x8(green + i, gainGreen + i, black + i));
    _mm_store_si128(reinterpret_cast<__m128i*>(b), shade8x8(blue + i, gainBlue + i, black + i));
    uint8_t* o = out + 3 * i;
    for (int k = 0; k < 8; ++k) {
      o[3 * k] = r[k];
      o[3 * k + 1] = g[k];
      o[3 * k + 2] = b[k];
    }
  }
#endif
  // Inputs advance by i but the output by 3 * i, since each finished pixel took three bytes.
  if (i < n)
    ShadingColorCore_OrderLine2Pixel_NonSIMD(out + 3 * i, red + i, green + i, blue + i,
                                             gainRed + i, gainGreen + i, gainBlue + i, black + i,
                                             n - i);
}

void ShadingCore16(uint8_t* out, int32_t outStep, const uint16_t* s, const uint16_t* gain,
                   const uint16_t* black, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t d = s[i] > black[i] ? static_cast<uint32_t>(s[i] - black[i]) : 0u;
    // Samples with 12-bit values are 16 times the 8-bit scale, so four more bits are shifted out:
    // a difference of 2000 with gain 4419 gives 134.
    const uint64_t v = (static_cast<uint64_t>(d) * gain[i]) >> 16;
    out[static_cast<int64_t>(i) * outStep] = static_cast<uint8_t>(v > 255u ? 255u : v);
  }
}

void ShadingGrayLine(uint8_t* out, const uint8_t* s, const uint16_t* gain, const uint16_t* black,
                     int32_t n) {
  // The query is made for each line, so a changed override takes effect from the next line on.
  if (Kdi::IsSSE2FeatureAvailable())
    ShadingGrayCore_SIMD(out, s, gain, black, n);
  else
    ShadingGrayCore_NonSIMD(out, s, gain, black, n);
}

void ShadingColorLine(uint8_t* out, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                      const uint16_t* gainRed, const uint16_t* gainGreen,
                      const uint16_t* gainBlue, const uint16_t* black, int32_t n) {
  if (Kdi::IsSSE2FeatureAvailable())
    ShadingColorCore_OrderLine2Pixel_SIMD(out, red, green, blue, gainRed, gainGreen, gainBlue,
                                          black, n);
  else
    ShadingColorCore_OrderLine2Pixel_NonSIMD(out, red, green, blue, gainRed, gainGreen, gainBlue,
                                             black, n);
}

}  // namespace Kdi::Ipvex::ZQNimbo
