/*
 * Parses the light-curve block into CLightCurve objects and applies one of them to a white line.
 * LoadData walks the records in sequence, checks each against the block and its own data size, and
 * widens its entries to 32 bits. AdjustData then picks the first fitting curve and runs
 * LightCurveAdjPixel on each sample it can address, with LineAccess turning pixel and channel into
 * a byte offset. LoadData has to run first, since without curves AdjustData returns RTN_PAR.
 */
#include "Calibration/CLightCurveAdjustData.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace Kdi::Ipvex::ZQNimbo {

namespace {

uint16_t rd16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened to unsigned before the shift; a top byte of 0x80 or more would otherwise
// shift into the sign bit of an int.
uint32_t rd32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads sample i of channel c of a one-line image of 8- or 16-bit samples.
struct LineAccess {
  const Kdi::tagIMAGEINFO& info;
  bool valid() const {
    return info.pImage != nullptr && (info.lBps == 8 || info.lBps == 16) && info.lWidth > 0 &&
           (info.lSpp == 1 || info.lSpp == 3) && info.lSync > 0;
  }
  // Byte offset of the sample; -1 outside the buffer.
  int64_t offset(int64_t j, int c) const {
    // With 16-bit samples, pixel 5 of channel 2 lies at 2 * 2000 + 10 = 4010 in line order with a
    // sync of 2000, and at (15 + 2) * 2 = 34 with the channels side by side.
    const int64_t bytes = info.lBps / 8;
    int64_t at;
    if (info.lSpp == 3 && info.ulRGBOrder == Kdi::LINE_ORDER)
      at = c * static_cast<int64_t>(info.lSync) + j * bytes;
    else
      at = (j * info.lSpp + (info.lSpp == 3 ? c : 0)) * bytes;
    if (at < 0 || at + bytes > static_cast<int64_t>(info.tImageSize)) return -1;
    return at;
  }
  bool get(int64_t j, int c, uint16_t& v) const {
    const int64_t at = offset(j, c);
    if (at < 0) return false;
    const unsigned char* p = info.pImage + at;
    if (info.lBps == 8)
      v = *p;
    else
      std::memcpy(&v, p, sizeof v);
    return true;
  }
};

}  // namespace

int CLightCurveAdjustData::CheckTimeStamp(const unsigned char* block, unsigned long length,
                                          uint32_t stamp) {
  if (block == nullptr || length != kLightCurveBlockSize) return RTN_PAR;
  return rd32(block) == stamp ? 0 : 1;
}

int CLightCurveAdjustData::SetSize(unsigned long n) {
  Release();
  try {
    m_curves.resize(n);
  } catch (const std::bad_alloc&) {
    m_curves.clear();
    return RTN_MEMORY;
  } catch (const std::length_error&) {
    m_curves.clear();
    return RTN_MEMORY;
  }
  return RTN_OK;
}

// Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
void CLightCurveAdjustData::Release() { std::vector<CLightCurve>().swap(m_curves); }

int CLightCurveAdjustData::LoadData(const unsigned char* block, unsigned long length) {
  if (block == nullptr || length != kLightCurveBlockSize) return RTN_PAR;
  if (rd32(block) == kLightCurveNoData) return RTN_PAR;
  const uint32_t count = rd32(block + 8);
  // Kept in 64 bits, so adding 32-bit sizes taken from the block cannot wrap past the bound checks
  // below.
  uint64_t at = 12;
  // Every record needs at least its fixed header, so a larger count cannot fit the block.
  if (count > (kLightCurveBlockSize - at) / kLcaHeaderFixedSize) return RTN_PAR;
  if (const int rc = SetSize(count); rc != RTN_OK) return rc;

  for (uint32_t k = 0; k < count; ++k) {
    if (at + kLcaHeaderFixedSize > kLightCurveBlockSize) return RTN_PAR;
    const unsigned char* r = block + at;
    tagLCAINFOHEADER h;
    h.usHeaderSize = rd16(r);
    if (h.usHeaderSize < kLcaHeaderFixedSize) return RTN_PAR;
    h.usSide = rd16(r + 2);
    h.usPlanes = rd16(r + 4);
    h.usBitsPerEntry = rd16(r + 6);
    h.ulDivisor = rd32(r + 8);
    h.ulEntries = rd32(r + 12);
    h.ulPlaneStride = rd32(r + 16);
    h.ulDataSize = rd32(r + 20);
    h.usResolution = rd16(r + 24);
    h.usLayout = rd16(r + 26);
    h.ulFlags = rd32(r + 28);
    if (at + h.usHeaderSize > kLightCurveBlockSize) return RTN_PAR;
    if (h.usHeaderSize > kLcaHeaderFixedSize) {
      if (at + 34 > kLightCurveBlockSize) return RTN_PAR;
      h.bDropout = r[32];
      h.bEmphasis = r[33];
    }
    // The data starts after the size the header states, so header bytes beyond the known fields
    // are skipped.
    const uint64_t dataAt = at + h.usHeaderSize;
    if (h.ulDataSize == 0) return RTN_PAR;
    if (dataAt + h.ulDataSize > kLightCurveBlockSize) return RTN_PAR;
    if (h.usBitsPerEntry != 8 && h.usBitsPerEntry != 16 && h.usBitsPerEntry != 32)
      return RTN_PAR;
    const uint64_t bytes = h.usBitsPerEntry / 8u;
    const uint64_t planes = h.usPlanes == 3 ? 3 : 1;
    // The last entry of the last plane must lie inside the record's data.
    if (h.ulEntries == 0) return RTN_PAR;
    // Three planes of 1000 16-bit entries with a stride of 2000 end at 2 * 2000 + 2000 = 6000, so
    // the data size must be at least 6000.
    const uint64_t lastEnd =
        (planes - 1) * h.ulPlaneStride + static_cast<uint64_t>(h.ulEntries) * bytes;
    if (lastEnd > h.ulDataSize) return RTN_PAR;

    const unsigned char* data = block + dataAt;
    std::vector<unsigned char> scratch;
    try {
      scratch.assign(data, data + h.ulDataSize);
    } catch (const std::bad_alloc&) {
      return RTN_MEMORY;
    }
    // Touched only after the record's checks have passed. A record refused earlier leaves its
    // curve empty, and AdjustData passes over curves without entries.
    CLightCurve& curve = m_curves[k];
    if (!curve.SetLcInfomation(h)) return RTN_PAR;
    for (uint64_t p = 0; p < planes; ++p) {
      for (uint64_t i = 0; i < h.ulEntries; ++i) {
        // The source follows the record's own stride, while the destination packs the planes. With
        // a stride of 2048 and 1000 16-bit entries, entry 10 of plane 1 moves from byte 2068 to
        // index 1010.
        const unsigned char* e = scratch.data() + p * h.ulPlaneStride + i * bytes;
        const uint32_t v = bytes == 1 ? *e : (bytes == 2 ? rd16(e) : rd32(e));
        *curve.GetPtr(static_cast<int64_t>(p * h.ulEntries + i)) = v;
      }
    }
    at = dataAt + h.ulDataSize;
  }
  return RTN_OK;
}

// White 40000, black 1000, entry 1100 and divisor 1000 give 1000 + (39000 * 1100 + 500) / 1000 =
// 43900. With entry 2000 the result would be 79000 and is limited to 65535. The product of a
// 16-bit and a 32-bit value fits easily in 64 bits.
uint16_t CLightCurveAdjustData::LightCurveAdjPixel(uint16_t white, uint16_t black, uint32_t entry,
                                                   uint32_t divisor) {
  if (divisor == 0) return white;
  const uint64_t diff = white > black ? static_cast<uint64_t>(white - black) : 0u;
  const uint64_t v = black + (diff * entry + divisor / 2) / divisor;
  return static_cast<uint16_t>(v > 0xFFFFu ? 0xFFFFu : v);
}

int CLightCurveAdjustData::AdjustData(const Kdi::tagIMAGEINFO& black, Kdi::tagIMAGEINFO& white,
                                      tagSIDE side, int nDropout, int nEmphasis) {
  const CLightCurve* chosen = nullptr;
  for (const CLightCurve& c : m_curves) {
    const tagLCAINFOHEADER& h = c.header();
    if (c.entryCount() == 0 || h.usSide != static_cast<uint32_t>(side)) continue;
    // Drop-out is tested before emphasis. It pairs a three-plane curve with a one-channel white
    // line, because the plane is picked later from nDropout; the other cases need as many planes
    // as the line has channels.
    if (nDropout != 0) {
      if (h.usPlanes != 3 || white.lSpp != 1) continue;
    } else if (nEmphasis != 0) {
      if (h.usPlanes != white.lSpp || !h.bEmphasis) continue;
    } else {
      if (h.usPlanes != white.lSpp || h.bDropout || h.bEmphasis) continue;
    }
    if (h.usResolution != white.lXResolution || (h.ulFlags & 1u) == 0) continue;
    chosen = &c;
    break;
  }
  if (chosen == nullptr) return RTN_PAR;

  const LineAccess w{white}, b{black};
  if (!w.valid() || !b.valid() || white.lBps != 16) return RTN_PAR;
  const tagLCAINFOHEADER& h = chosen->header();
  // Pixels beyond the end of the curve keep their white value.
  const int64_t n = std::min<int64_t>(white.lWidth, h.ulEntries);
  const bool planar = h.usLayout == 1;
  for (int64_t j = 0; j < n; ++j) {
    const int channels = white.lSpp == 3 ? 3 : 1;
    for (int c = 0; c < channels; ++c) {
      // With 1000 entries per plane, pixel 5 of channel 2 uses index 2005 when planar and 17 when
      // side by side. Drop-out 3 on a one-channel line reaches the same two indexes, since
      // nDropout - 1 takes the place of the channel.
      int64_t index;
      if (white.lSpp == 3)
        index = planar ? c * static_cast<int64_t>(h.ulEntries) + j : 3 * j + c;
      else if (nDropout >= 1 && nDropout <= 3)
        index = planar ? (nDropout - 1) * static_cast<int64_t>(h.ulEntries) + j
                       : 3 * j + nDropout - 1;
      else
        index = j;
      const uint32_t* entry = chosen->GetPtr(index);
      uint16_t wv = 0, bv = 0;
      const int64_t wat = w.offset(j, c);
      // A sample missing from the curve or from either line is skipped and stays as it was; the
      // call still returns RTN_OK.
      if (entry == nullptr || wat < 0 || !w.get(j, c, wv) || !b.get(j, c, bv)) continue;
      const uint16_t out = LightCurveAdjPixel(wv, bv, *entry, h.ulDivisor);
      std::memcpy(white.pImage + wat, &out, sizeof out);
    }
  }
  return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
