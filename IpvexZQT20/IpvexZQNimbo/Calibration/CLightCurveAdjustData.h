// The scanner's light-curve block and its use: every unit carries per-pixel curves that
// scale the white reference line's level above black before shading data is made.
//
// Block (exactly kLightCurveBlockSize bytes, little-endian): time stamp (0xFFFFFFFF: no
// data), a word not read, the curve count N, then N curve records, each a header
// (tagLCAINFOHEADER) followed by its data. Every record and every entry must lie inside the
// block; a block that points outside itself is refused as bad rather than read past its end.
#pragma once

#include <cstdint>
#include <vector>

#include "Calibration/CLightCurve.h"
#include "Core/ImageInfo.h"
#include "Core/PipelineTypes.h"

namespace Kdi::Ipvex::ZQNimbo {

constexpr uint32_t kLightCurveBlockSize = 0x80000u;
constexpr uint32_t kLightCurveNoData = 0xFFFFFFFFu;

class CLightCurveAdjustData {
 public:
  CLightCurveAdjustData() = default;
  virtual ~CLightCurveAdjustData() = default;

  // 2 for a null block or a length other than the block size; else 0 when the block's time
  // stamp equals `stamp`, 1 when it differs.
  virtual int CheckTimeStamp(const unsigned char* block, unsigned long length, uint32_t stamp);

  // Parses the block. 0 success; 2 a bad block (null, wrong length, no data, a header or
  // entry width it cannot read, a record or entry reaching past the block); 3 out of memory.
  // Curves read before a failure stay loaded.
  virtual int LoadData(const unsigned char* block, unsigned long length);

  // Corrects the white line's 16-bit samples in place with the first curve that fits the
  // side, the lamp choice (drop-out 1-3 or emphasis 1-3, at most one non-zero) and the white
  // line's resolution. 0 done; 2 no matching curve or a line it cannot address.
  int AdjustData(const Kdi::tagIMAGEINFO& black, Kdi::tagIMAGEINFO& white, tagSIDE side,
                 int nDropout, int nEmphasis);

  // One corrected sample: black + round((white - black) * entry / divisor), computed wide and
  // limited to 0xFFFF; white at or below black gives black; divisor 0 gives white unchanged.
  static uint16_t LightCurveAdjPixel(uint16_t white, uint16_t black, uint32_t entry,
                                     uint32_t divisor);

  // Releases the curves and makes n empty ones; 3 when out of memory, else 0.
  int SetSize(unsigned long n);
  void Release();

  std::size_t curveCount() const { return m_curves.size(); }
  const CLightCurve* curve(std::size_t i) const { return i < m_curves.size() ? &m_curves[i] : nullptr; }

 private:
  std::vector<CLightCurve> m_curves;
};

}  // namespace Kdi::Ipvex::ZQNimbo
