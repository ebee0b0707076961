// Helpers over the TWAIN records: fixed-point conversions, the 32-bit word a container
// carries for a TW_FIX32, item sizes, and length-prefixed strings.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "kd/Twain.h"
#include "kd/TwainCustom.h"

namespace kd::twain {

// ---------------------------------------------------------------------------------------
// TW_FIX32
// ---------------------------------------------------------------------------------------

// v = the integer part, toward zero, of value * 65536 + 0.5 in double precision; Whole is
// v shifted right by 16 (arithmetically), Frac its low 16 bits. So 0.5 gives {0, 0x8000}
// and -1.5 gives {-2, 0x8001}. Values outside the 32-bit range of v saturate (to
// {32767, 0xFFFF} and {-32768, 0}); NaN gives zero.
inline TW_FIX32 floatToFix32(float value) {
  const double scaled = static_cast<double>(value) * 65536.0 + 0.5;
  std::int32_t v = 0;
  if (std::isnan(scaled)) {
    v = 0;
  } else if (scaled >= 2147483647.0) {
    v = INT32_MAX;
  } else if (scaled <= -2147483648.0) {
    v = INT32_MIN;
  } else {
    v = static_cast<std::int32_t>(scaled);  // truncation toward zero
  }
  TW_FIX32 fix;
  fix.Whole = static_cast<TW_INT16>(v >> 16);
  fix.Frac = static_cast<TW_UINT16>(static_cast<std::uint32_t>(v) & 0xFFFF);
  return fix;
}

// Whole + Frac / 65536 in single precision.
inline float fix32ToFloat(TW_FIX32 fix) {
  return static_cast<float>(fix.Whole) + static_cast<float>(fix.Frac) / 65536.0f;
}

// The 32-bit word a container item holds for a TW_FIX32: Whole in the low half.
inline TW_UINT32 fix32ToWord(TW_FIX32 fix) {
  return static_cast<TW_UINT32>(static_cast<std::uint16_t>(fix.Whole)) |
         (static_cast<TW_UINT32>(fix.Frac) << 16);
}

inline TW_FIX32 fix32FromWord(TW_UINT32 word) {
  TW_FIX32 fix;
  fix.Whole = static_cast<TW_INT16>(static_cast<std::uint16_t>(word & 0xFFFF));
  fix.Frac = static_cast<TW_UINT16>(word >> 16);
  return fix;
}

// ---------------------------------------------------------------------------------------
// Item sizes
// ---------------------------------------------------------------------------------------

// Size in bytes of one item of a TWAIN item type (TWTY_INT8 .. TWTY_STR255); 0 for any
// other value.
constexpr std::uint32_t itemSize(TW_UINT16 itemType) {
  switch (itemType) {
    case TWTY_INT8: return 1;
    case TWTY_INT16: return 2;
    case TWTY_INT32: return 4;
    case TWTY_UINT8: return 1;
    case TWTY_UINT16: return 2;
    case TWTY_UINT32: return 4;
    case TWTY_BOOL: return 2;
    case TWTY_FIX32: return 4;
    case TWTY_FRAME: return 16;
    case TWTY_STR32: return 34;
    case TWTY_STR64: return 66;
    case TWTY_STR128: return 130;
    case TWTY_STR255: return 256;
    default: return 0;
  }
}

// As itemSize, with the data source's private float (4 bytes) added.
constexpr std::uint32_t itemSizeWithPrivate(TW_UINT16 itemType) {
  return itemType == KDTY_FLOAT ? 4u : itemSize(itemType);
}

constexpr bool isStringType(TW_UINT16 itemType) {
  return itemType >= TWTY_STR32 && itemType <= TWTY_STR255;
}

// ---------------------------------------------------------------------------------------
// Length-prefixed strings
// ---------------------------------------------------------------------------------------

// The characters of a length-prefixed string held in a buffer of `capacity` bytes. A
// length byte that claims more than the buffer holds is cut to what fits.
inline std::string_view pstringView(const char* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return {};
  const std::size_t length =
      std::min<std::size_t>(static_cast<unsigned char>(buffer[0]), capacity - 1);
  return std::string_view(buffer + 1, length);
}

template <std::size_t N>
std::string_view pstringView(const char (&buffer)[N]) {
  return pstringView(buffer, N);
}

template <std::size_t N>
std::string pstring(const char (&buffer)[N]) {
  return std::string(pstringView(buffer, N));
}

// Zeroes the buffer and stores text with its length byte first and a zero byte after its
// last character. Text longer than capacity - 2 (and than 255) is cut. Returns the
// number of characters stored.
inline std::size_t setPString(char* buffer, std::size_t capacity, std::string_view text) {
  if (buffer == nullptr || capacity == 0) return 0;
  std::memset(buffer, 0, capacity);
  if (capacity < 2) return 0;
  const std::size_t length = std::min<std::size_t>({text.size(), capacity - 2, 255});
  buffer[0] = static_cast<char>(static_cast<unsigned char>(length));
  if (length > 0) std::memcpy(buffer + 1, text.data(), length);
  return length;
}

template <std::size_t N>
std::size_t setPString(char (&buffer)[N], std::string_view text) {
  return setPString(buffer, N, text);
}

// Copies a length-prefixed string: the length byte and that many bytes after it, no more
// than the destination holds.
inline void pstrcopy(char* destination, std::size_t destinationCapacity, const char* source) {
  if (destination == nullptr || destinationCapacity == 0 || source == nullptr) return;
  const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(source[0]),
                                                   destinationCapacity - 1);
  std::memmove(destination + 1, source + 1, length);
  destination[0] = static_cast<char>(static_cast<unsigned char>(length));
}

// Whether two identities name the same product (manufacturer, family and product name).
inline bool sameProduct(const TW_IDENTITY& a, const TW_IDENTITY& b) {
  return pstringView(a.Manufacturer) == pstringView(b.Manufacturer) &&
         pstringView(a.ProductFamily) == pstringView(b.ProductFamily) &&
         pstringView(a.ProductName) == pstringView(b.ProductName);
}

}  // namespace kd::twain
