/*
 * Joins the calibration engine, the strip reduction and the shading step into single calls. A run
 * starts with AdjustLightFirstRun, which resets the engine and prepares the record; each scanned
 * strip then goes to AdjustLightNextStrip, which averages it to one line per side and lets the
 * engine rewrite the record. AdjustLightFixSide turns averaged white and black lines into shading
 * data. Nothing is kept here between calls: the state lives in the engine and shading objects that
 * the caller passes in.
 */
#include "Calibration/AdjustLightEntry.h"

#include <new>
#include <string>
#include <utility>

#include "Calibration/CAdjustLightLines.h"
#include "Log/KdiLogger.h"
#include "Log/ZQNimboLogger.h"

namespace Kdi::Ipvex::ZQNimbo {

void LogAdjustInfo(const tagADJUSTINFO* info) {
  if (!Kdi::KdiLogger::isLogOn() || info == nullptr) return;
  const char* in = "    ";
  auto field = [&](const char* name, unsigned long long v) { ZQNimboLogger::writeField(in, name, v); };
  Kdi::KdiLogger::writeLog("<ADJUSTINFO>");
  field("bDuplex", info->bDuplex);
  field("lXResolution", static_cast<uint32_t>(info->lXResolution));
  field("ScanMode", static_cast<uint32_t>(info->ScanMode));
  field("FrontLightSorce", static_cast<uint32_t>(info->FrontLightSorce));
  field("BackLightSorce", static_cast<uint32_t>(info->BackLightSorce));
  const tagADJUSTDATA* blocks[2] = {&info->FrontAdjustInfo, &info->BackAdjustInfo};
  const std::string prefix[2] = {"FrontAdjustInfo.", "BackAdjustInfo."};
  for (int s = 0; s < 2; ++s) {
    const tagADJUSTDATA& b = *blocks[s];
    // Gain1 and Offset1 are logged by their first byte, which stands for all three because the
    // engine writes them alike.
    const std::pair<const char*, unsigned> rows[] = {
        {"Gain1", b.Gain1[0]},         {"Reserved1", b.Reserved1}, {"Offset1", b.Offset1[0]},
        {"Reserved2", b.Reserved2},    {"RedLED", b.RedLED},       {"GreenLED", b.GreenLED},
        {"BlueLED", b.BlueLED},        {"Reserved3", b.Reserved3}, {"Reserved4", b.Reserved4},
        {"Reserved5", b.Reserved5}};
    for (const auto& [name, value] : rows) field((prefix[s] + name).c_str(), value);
  }
  // Both scan codes go into one number, front in the low byte: front 0xFE and back 0xFF give
  // 0xFFFE.
  field("ScanInfo", static_cast<unsigned>(info->ScanInfo[0] | (info->ScanInfo[1] << 8)));
  Kdi::KdiLogger::writeLog("</ADJUSTINFO>");
}

tagADJUSTINFO* AdjustLightFirstRun(CAdjustLight& engine, tagADJUSTINFO* info, long mode) {
  LogAdjustInfo(info);
  return engine.AdjustLightFirst(info, mode);
}

int AdjustLightLastLines(CImg& front, CImg& back, CImg& raw, const tagADJUSTINFO* info) {
  LogAdjustInfo(info);
  return CAdjustLightLines::Reduce(front, back, raw, info);
}

int AdjustLightNextStrip(CAdjustLight& engine, CImg& raw, tagADJUSTINFO* info) {
  try {
    CImg front, back;
    if (const int rc = AdjustLightLastLines(front, back, raw, info); rc != RTN_OK) return rc;
    return engine.AdjustLightNext(front, back, info);
  } catch (const std::bad_alloc&) {
    return RTN_MEMORY;
  }
}

int AdjustLightFixSide(CAdjustLight& engine, CShading& shading, CImg& white, CImg& black,
                       const tagADJUSTINFO* info, tagSIDE side, const unsigned char* curve,
                       unsigned long size, int* curveResult) {
  try {
    // Copied before the curve step, which works on the white line in place, because
    // makeShadingData takes the uncorrected lines as well.
    CImg whiteBefore(white);
    CImg blackBefore(black);
    // A null copy of a line that is not null is taken as a failed allocation.
    if (whiteBefore.isNull() != white.isNull()) return RTN_MEMORY;
    int curveRc = RTN_OK;
    if (size != 0) {
      curveRc = engine.AdjustLightCurve(white, black, info, side, curve, size);
      if (curveRc != RTN_OK) Kdi::KdiLogger::writeLog("AdjustLightCurve data is not loaded.");
    }
    if (curveResult != nullptr) *curveResult = curveRc;
    return shading.makeShadingData(white, black, whiteBefore, blackBefore);
  } catch (const std::bad_alloc&) {
    return RTN_MEMORY;
  }
}

}  // namespace Kdi::Ipvex::ZQNimbo
