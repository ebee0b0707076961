// One per-pixel light curve of the scanner's light-curve block: its header, kept in the
// widened in-memory form, and its entries as unsigned 32-bit values, plane after plane.
#pragma once

#include <cstdint>
#include <vector>

namespace Kdi::Ipvex::ZQNimbo {

// Header of a curve record. In the block the fields are little-endian at the offsets noted;
// the drop-out and emphasis bytes exist only in headers longer than 32 bytes.
struct tagLCAINFOHEADER {
  uint16_t usHeaderSize = 0;    // 0
  uint16_t usSide = 0;          // 2: 0 front, 1 back
  uint16_t usPlanes = 0;        // 4: 3 red, green, blue planes; otherwise one plane
  uint16_t usBitsPerEntry = 0;  // 6: 8, 16 or 32
  uint32_t ulDivisor = 0;       // 8: 0 disables the correction
  uint32_t ulEntries = 0;       // 12: entries per plane
  uint32_t ulPlaneStride = 0;   // 16: bytes from one plane's first entry to the next's
  uint32_t ulDataSize = 0;      // 20: bytes of curve data after the header
  uint16_t usResolution = 0;    // 24: dpi
  uint16_t usLayout = 0;        // 26: 1 planar; otherwise a pixel's entries side by side
  uint32_t ulFlags = 0;         // 28: bit 0 set: usable
  uint8_t bDropout = 0;         // 32
  uint8_t bEmphasis = 0;        // 33
};

// Bytes of the fixed part of a curve header, up to and including ulFlags.
constexpr uint32_t kLcaHeaderFixedSize = 32;

class CLightCurve {
 public:
  CLightCurve() = default;
  virtual ~CLightCurve() = default;

  // Stores the header in its in-memory form (32-bit entries, plane stride ulEntries * 4,
  // data size planes * ulEntries * 4, planes 3 or 1) and sizes the zeroed entry buffer.
  // False when that size is 0 or memory is short; the curve is then empty.
  bool SetLcInfomation(const tagLCAINFOHEADER& header);

  const tagLCAINFOHEADER& header() const { return m_header; }
  // Address of entry `index` (plane p entry i is index p * ulEntries + i); null outside the
  // buffer.
  uint32_t* GetPtr(int64_t index);
  const uint32_t* GetPtr(int64_t index) const;
  std::size_t entryCount() const { return m_entries.size(); }

 private:
  tagLCAINFOHEADER m_header;
  std::vector<uint32_t> m_entries;
};

}  // namespace Kdi::Ipvex::ZQNimbo
