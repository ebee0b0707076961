// Blank-page judgement on pages from the virtual scanner's sensor model, calibrated and
// shaded through the library's entry points as the data source runs them: a blank sheet
// with the sensor's own noise and non-uniformity is blank, a printed one is not.
#include <gtest/gtest.h>

#include <cstring>

#include "CalibrationDriver.h"

using namespace calibtest;
using Kdi::Ipvex::tagBLANKPAGEINFO;

namespace {

// Reflectance of a sheet: paper, with lines of print when `printed`.
VirtualScanner::ReflectanceFn sheet(bool printed) {
  return [printed](int, int32_t x, int32_t y, int) {
    if (printed && y % 30 >= 6 && y % 30 < 20 && x % 12 < 8 && (x % 12 < 2 || y % 30 >= 18)) return 0.06;
    return 0.78;
  };
}

// One simplex page through FilterSimplex with the driver's shading record.
int scanPage(VirtualSensor& sensor, Driver& d, const ScanSettings& s, bool printed, bool bilevel,
             tagBLANKPAGEINFO& blank, CImg& out) {
  ScanRequest req;
  req.windows = 1;
  req.xResolution = s.res;
  req.colour = s.colour;
  const int32_t lines = 360;
  const auto bytesIn = sensor.pageLines(req, sheet(printed), 0, lines);
  const int32_t n = sensor.pixelsPerSide(s.res);
  const int32_t spp = s.colour ? 3 : 1;
  CImg raw;
  if (!raw.createImg(n, lines, n, 8, spp, Kdi::LINE_ORDER, s.res, s.res)) return -1;
  std::memcpy(info(raw).pImage, bytesIn.data(), bytesIn.size());
  Kdi::tagIMAGEINFO desc{};
  desc.ulSize = Kdi::IMAGEINFO_SIZE;
  desc.lWidth = n;
  desc.lHeight = lines;
  desc.lXResolution = desc.lYResolution = s.res;
  desc.lBps = 8;
  desc.lSpp = spp;
  tagFILTERSIMPLEXINFO r;
  std::memset(&r, 0, sizeof r);
  r.ulSize = FILTERSIMPLEXINFO_SIZE;
  r.RawImageInfo = desc;
  r.OutImageInfo = desc;
  r.NormalFilterInfo.ulSize = Kdi::Ipvex::NORMALFILTERINFO_SIZE_FULL;
  r.NormalFilterInfo.pBlankPageInfo = &blank;
  Kdi::Ipvex::tagGRAYTOBINARYINFO g2b{16, 0, 128, 128};
  if (bilevel) {
    r.OutImageInfo.lBps = 1;
    r.NormalFilterInfo.pGrayToBinaryInfo = &g2b;
  }
  r.SpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
  r.SpecialFilterInfo.pShadingInfo = &d.rec[0];
  return FilterSimplex(out, raw, &r);
}

TEST(SensorBlankPage, BlankAndPrintedSheets) {
  for (const ScanSettings& s : {ScanSettings{"simplex colour 300", false, 300, true, {0, 0}, {0, 0}},
                                ScanSettings{"simplex grey 300", false, 300, false, {0, 0}, {0, 0}}}) {
    SCOPED_TRACE(s.name);
    VirtualSensor sensor;
    Driver d(sensor, s, true);
    ASSERT_EQ(d.calibrate(), 0);
    for (bool bilevel : {false, true}) {
      if (bilevel && s.colour) continue;
      for (bool printed : {false, true}) {
        SCOPED_TRACE(testing::Message() << (printed ? "printed sheet" : "blank sheet") << (bilevel ? ", bi-level" : ""));
        tagBLANKPAGEINFO blank{sizeof(tagBLANKPAGEINFO), 10, uint8_t(printed ? 1 : 0), {0, 0, 0}};
        CImg out;
        ASSERT_EQ(scanPage(sensor, d, s, printed, bilevel, blank, out), 0);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(info(out).lSpp, s.colour ? 3 : 1);
        EXPECT_EQ(info(out).lBps, bilevel ? 1 : 8);
        EXPECT_EQ(blank.bBlankPage, printed ? 0 : 1);
      }
    }
  }
}

}  // namespace
