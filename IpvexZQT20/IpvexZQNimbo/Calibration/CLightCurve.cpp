/*
 * Holds one curve as 32-bit entries whatever their width in the block. SetLcInfomation must
 * succeed before GetPtr can return an entry.
 */
#include "Calibration/CLightCurve.h"

#include <new>

namespace Kdi::Ipvex::ZQNimbo {

bool CLightCurve::SetLcInfomation(const tagLCAINFOHEADER& header) {
  const uint64_t planes = header.usPlanes == 3 ? 3 : 1;
  const uint64_t count = planes * header.ulEntries;
  m_header = header;
  m_header.usBitsPerEntry = 32;
  m_header.ulPlaneStride = header.ulEntries * 4u;
  m_header.ulDataSize = static_cast<uint32_t>(count * 4u);
  m_entries.clear();
  // The cap keeps count * 4 within 32 bits: 0x3FFFFFFF entries take 0xFFFFFFFC bytes. The entries
  // are already cleared, so a refused header leaves no old curve data.
  if (count == 0 || count > 0x3FFFFFFFu) return false;
  try {
    m_entries.assign(static_cast<std::size_t>(count), 0u);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

uint32_t* CLightCurve::GetPtr(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= m_entries.size()) return nullptr;
  return m_entries.data() + index;
}

const uint32_t* CLightCurve::GetPtr(int64_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= m_entries.size()) return nullptr;
  return m_entries.data() + index;
}

}  // namespace Kdi::Ipvex::ZQNimbo
