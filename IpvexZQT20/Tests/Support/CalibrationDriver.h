// The driver's side of the calibration exchange over the sensor model, as the scanner
// driver runs it: AdjustLightFirst; SET ADJUST DATA, a strip with the record's scan codes and
// AdjustLightNext until the record says complete; a white (0xFE) and a black (0xFF) reference
// strip through AdjustLightLast; the light-curve block; AdjustLightFix per side.
//
// It runs either through the calibration functions directly (engine and shading steps of its
// own) or through the library's exported entry points (the process-wide pipeline).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "CalibTestUtil.h"
#include "Calibration/AdjustLightEntry.h"
#include "EntryPoints.h"
#include "VirtualSensor.h"

namespace calibtest {

using namespace Kdi::Ipvex::ZQNimbo;
using VirtualScanner::ScanRequest;
using VirtualScanner::SensorConfig;
using VirtualScanner::VirtualSensor;

struct ScanSettings {
  const char* name;
  bool duplex;
  int32_t res;
  bool colour;
  uint8_t dropout[2];
  uint8_t enhance[2];
};

// The driver's side of the exchange, over the sensor model.
class Driver {
 public:
  Driver(VirtualSensor& sensor, const ScanSettings& s, bool entryPoints = false)
      : m_sensor(sensor), m_s(s), m_entryPoints(entryPoints) {}

  // Called after each AdjustLightNext with the strip number (0 based).
  std::function<void(int)> afterStrip;

  int strips = 0;
  tagADJUSTINFO ai{};
  CAdjustLight engine;
  CShading shading[2];
  tagSHADINGINFO rec[2];
  CImg white[2], black[2];

  int windows() const { return m_s.duplex ? 2 : 1; }

  void sendAdjustData() {
    uint8_t wire[40] = {};
    const tagADJUSTDATA* blocks[2] = {&ai.FrontAdjustInfo, &ai.BackAdjustInfo};
    for (int side = 0; side < 2; ++side) {
      const tagADJUSTDATA& b = *blocks[side];
      uint8_t* w = wire + 20 * side;
      std::copy(b.Gain1, b.Gain1 + 3, w);
      std::copy(b.Offset1, b.Offset1 + 3, w + 4);
      const uint16_t leds[3] = {b.RedLED, b.GreenLED, b.BlueLED};
      for (int c = 0; c < 3; ++c) {
        w[8 + 2 * c] = static_cast<uint8_t>(leds[c] >> 8);
        w[9 + 2 * c] = static_cast<uint8_t>(leds[c]);
      }
    }
    ASSERT_TRUE(m_sensor.setAdjustData(wire, sizeof wire));
  }

  // One calibration scan into a raw 12-bit image as the driver sizes it.
  void scan(CImg& raw, uint8_t codeFront, uint8_t codeBack, bool colour) {
    for (int side = 0; side < 2; ++side)
      m_sensor.setLampSelection(side, colour ? 0 : m_s.dropout[side], colour ? 0 : m_s.enhance[side]);
    ScanRequest req;
    req.windows = windows();
    req.xResolution = m_s.res;
    req.lines = 8;
    req.colour = colour;
    req.scanCode = {codeFront, codeBack};
    const auto bytesIn = m_sensor.calibrationStrip(req);
    const int32_t width = windows() * m_sensor.pixelsPerSide(m_s.res);
    const int32_t h = (12 * width / 8 + 1) / 2;
    const int32_t spp = colour ? 3 : 1;
    ASSERT_TRUE(raw.createImg(width, 8, 2 * h, 12, spp, Kdi::LINE_ORDER, m_s.res, m_s.res));
    ASSERT_EQ(info(raw).tImageSize, static_cast<uint32_t>(16 * h * spp));
    ASSERT_EQ(bytesIn.size(), info(raw).tImageSize);
    std::memcpy(info(raw).pImage, bytesIn.data(), bytesIn.size());
  }

  int32_t lightSource(int side) const {
    if (m_s.colour) return kLightSourceWhite;
    if (m_s.enhance[side]) return kLightSourceGreenBlue;
    return m_s.dropout[side] >= 1 && m_s.dropout[side] <= 3 ? m_s.dropout[side] : 0;
  }

  int calibrate() {
    std::memset(&ai, 0, sizeof ai);
    ai.ulSize = kAdjustInfoSize;
    ai.bDuplex = m_s.duplex;
    ai.lXResolution = m_s.res;
    ai.ScanMode = m_s.colour ? kAdjustScanModeColor : kAdjustScanModeGray;
    ai.FrontLightSorce = lightSource(0);
    ai.BackLightSorce = lightSource(1);
    if (m_entryPoints)
      AdjustLightFirst(&ai);
    else
      engine.AdjustLightFirst(&ai, 0);
    int i = -1;
    while (ai.ScanInfo[2] == 0) {
      if (strips >= 20) return -1;  // a run that never ends is a failure, not a hang
      sendAdjustData();
      CImg raw;
      scan(raw, ai.ScanInfo[0], ai.ScanInfo[1], (i >= 0 && i <= 3) || m_s.colour);
      const int rc = m_entryPoints ? AdjustLightNext(raw, &ai) : AdjustLightNextStrip(engine, raw, &ai);
      if (rc != 0) return rc;
      if (afterStrip) afterStrip(strips);
      ++strips;
      ++i;
    }
    sendAdjustData();
    for (int step : {2, 1}) {
      CImg raw, front, back;
      const uint8_t code = step == 2 ? kAdjustScanCodeWhite : kAdjustScanCodeDark;
      scan(raw, code, code, m_s.colour);
      const int rc = m_entryPoints ? AdjustLightLast(front, back, raw, &ai)
                                   : AdjustLightLastLines(front, back, raw, &ai);
      if (rc != 0) return rc;
      CImg* keep = step == 2 ? white : black;
      keep[0].attachImg(front);
      keep[1].attachImg(back);
    }
    std::vector<uint8_t> curve = m_sensor.lightCurveBlock();
    for (int side = 0; side < windows(); ++side) {
      rec[side].White = white[side];
      rec[side].Black = black[side];
      const auto sd = side == 0 ? Kdi::Ipvex::SIDE_FRONT : Kdi::Ipvex::SIDE_BACK;
      const auto size = static_cast<unsigned long>(curve.size());
      const int rc =
          m_entryPoints
              ? AdjustLightFix(rec[side].White, rec[side].Black, &ai, sd, curve.data(), size)
              : AdjustLightFixSide(engine, shading[side], rec[side].White, rec[side].Black, &ai,
                                   sd, curve.data(), size);
      if (rc != 0) return rc;
    }
    return 0;
  }

  // A page of `lines` lines at constant reflectance, un-mirrored into one side's 8-bit
  // line-order band. `shade` runs the side's shading step on it.
  CImg page(int side, double reflectance, bool shade, int32_t lines = 4) {
    for (int s = 0; s < 2; ++s)
      m_sensor.setLampSelection(s, m_s.colour ? 0 : m_s.dropout[s], m_s.colour ? 0 : m_s.enhance[s]);
    ScanRequest req;
    req.windows = windows();
    req.xResolution = m_s.res;
    req.colour = m_s.colour;
    const auto raw = m_sensor.pageLines(
        req, [&](int, int32_t, int32_t, int) { return reflectance; }, 0, lines);
    const int32_t n = m_sensor.pixelsPerSide(m_s.res);
    const int32_t spp = m_s.colour ? 3 : 1;
    CImg band;
    band.createImg(n, lines, n, 8, spp, Kdi::LINE_ORDER, m_s.res, m_s.res);
    const int32_t rowLen = windows() * n;
    for (int32_t r = 0; r < lines * spp; ++r) {
      const uint8_t* src = raw.data() + static_cast<std::size_t>(r) * rowLen;
      uint8_t* dst = info(band).pImage + static_cast<std::size_t>(r) * n;
      for (int32_t x = 0; x < n; ++x)
        dst[x] = windows() == 1 ? src[n - 1 - x] : (side == 0 ? src[2 * (n - 1 - x)] : src[2 * x + 1]);
    }
    if (shade) {
      EXPECT_EQ(shading[side].setInfo(band, &rec[side]), 0);
      EXPECT_EQ(shading[side].IP(band), 0);
    }
    return band;
  }

  // A page of constant reflectance through the library's page entry point with the side's
  // shading records, as the data source hands it over: raw 8-bit lines, mirrored and (duplex)
  // interleaved. The back side is not delayed, so the sensor offset must be 0.
  int pipelinePage(double reflectance, int32_t lines, CImg& front, CImg& back) {
    for (int s = 0; s < 2; ++s)
      m_sensor.setLampSelection(s, m_s.colour ? 0 : m_s.dropout[s], m_s.colour ? 0 : m_s.enhance[s]);
    ScanRequest req;
    req.windows = windows();
    req.xResolution = m_s.res;
    req.colour = m_s.colour;
    const auto bytesIn = m_sensor.pageLines(
        req, [&](int, int32_t, int32_t, int) { return reflectance; }, 0, lines);
    const int32_t n = m_sensor.pixelsPerSide(m_s.res);
    const int32_t spp = m_s.colour ? 3 : 1;
    CImg raw;
    EXPECT_TRUE(raw.createImg(windows() * n, lines, windows() * n, 8, spp, Kdi::LINE_ORDER,
                              m_s.res, m_s.res));
    std::memcpy(info(raw).pImage, bytesIn.data(), bytesIn.size());
    Kdi::tagIMAGEINFO d{};
    d.ulSize = Kdi::IMAGEINFO_SIZE;
    d.lWidth = n;
    d.lHeight = lines;
    d.lXResolution = d.lYResolution = m_s.res;
    d.lBps = 8;
    d.lSpp = spp;
    if (!m_s.duplex) {
      tagFILTERSIMPLEXINFO r;
      std::memset(&r, 0, sizeof r);
      r.ulSize = FILTERSIMPLEXINFO_SIZE;
      r.RawImageInfo = d;
      r.OutImageInfo = d;
      r.NormalFilterInfo.ulSize = Kdi::Ipvex::NORMALFILTERINFO_SIZE_FULL;
      r.SpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
      r.SpecialFilterInfo.pShadingInfo = &rec[0];
      return FilterSimplex(front, raw, &r);
    }
    tagFILTERDUPLEXINFO r;
    std::memset(&r, 0, sizeof r);
    r.ulSize = FILTERDUPLEXINFO_SIZE;
    r.RawImageInfo = d;
    r.OutImageInfo = d;
    r.FrontNormalFilterInfo.ulSize = Kdi::Ipvex::NORMALFILTERINFO_SIZE_FULL;
    r.BackNormalFilterInfo.ulSize = Kdi::Ipvex::NORMALFILTERINFO_SIZE_FULL;
    r.FrontSpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
    r.BackSpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
    r.FrontSpecialFilterInfo.pShadingInfo = &rec[0];
    r.BackSpecialFilterInfo.pShadingInfo = &rec[1];
    return FilterDuplex(front, back, raw, &r);
  }

  // The averaged line of a strip taken with the registers as they stand.
  CImg line(int side, uint8_t code, bool colour) {
    CImg raw, front, back;
    sendAdjustData();
    scan(raw, code, code, colour);
    EXPECT_EQ(AdjustLightLastLines(front, back, raw, &ai), 0);
    return side == 0 ? front : back;
  }

 private:
  VirtualSensor& m_sensor;
  ScanSettings m_s;
  bool m_entryPoints;
};


}  // namespace calibtest
