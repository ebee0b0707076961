// The light calibration engine. The driver and the engine talk through tagADJUSTINFO:
//
//   AdjustLightFirst(info, 0)            start a run: offsets 128, gains 0, LEDs 0, next
//                                        strip dark (0xFF)
//   loop until info->ScanInfo[2] == 1:
//     driver sends FrontAdjustInfo/BackAdjustInfo to the scanner, scans a strip with the
//     scan codes ScanInfo[0] (and [1] for duplex), reduces it to one averaged 16-bit line per
//     side (CAdjustLightLines::Reduce) and calls
//     AdjustLightNext(frontLine, backLine, info)
//
// Seven strips: offset, dark (LEDs 0), saturation (LEDs 8191), low light (LEDs 200),
// reference (LEDs at the reference level, then the LED levels are decided), gain, offset.
// Every strip rewrites the register blocks for the next one; the seventh marks the run
// complete and switches off the LEDs the light-source code does not use.
//
// The engine keeps the measurements of the current run only. One engine lives in the
// pipeline object; it is not thread-safe.
#pragma once

#include <array>
#include <cstdint>

#include "Calibration/AdjustInfo.h"
#include "Core/CImg.h"
#include "Core/PipelineTypes.h"

namespace Kdi::Ipvex::ZQNimbo {

// White target of the gain adjustment in 12-bit counts, by target-table index.
inline constexpr int32_t LIGHT_ADJUST_GAIN_ADJ_TARGET_LIST[2] = {2730, 2730};

class CAdjustLight {
 public:
  // Per side (front, back) and channel (red, green, blue): the LED level of the strip, the
  // largest and the smallest sample of that channel's averaged line. In the decision record
  // the words hold the decided LED level, the target value (target-value method) and a word
  // left alone.
  struct tagLIGHTRESPONSELEVEL {
    int32_t v[18];
    int32_t& level(int side, int c) { return v[side * 9 + c * 3]; }
    int32_t& max(int side, int c) { return v[side * 9 + c * 3 + 1]; }
    int32_t& min(int side, int c) { return v[side * 9 + c * 3 + 2]; }
    int32_t level(int side, int c) const { return v[side * 9 + c * 3]; }
    int32_t max(int side, int c) const { return v[side * 9 + c * 3 + 1]; }
    int32_t min(int side, int c) const { return v[side * 9 + c * 3 + 2]; }
  };
  static_assert(sizeof(tagLIGHTRESPONSELEVEL) == 72);

  enum Record { kDark = 0, kSaturate = 1, kLowLight = 2, kReference = 3, kDecision = 4 };

  // Constants of the calibration.
  static constexpr int32_t kStartOffset = 128;
  static constexpr int32_t kOffsetTarget = 96;
  static constexpr int32_t kDarkLED = 0;
  static constexpr int32_t kSaturateLED = 8191;
  static constexpr int32_t kLowLightLED = 200;
  static constexpr int32_t kTargetPercent = 95;
  static constexpr int kStrips = 7;

  CAdjustLight();
  virtual ~CAdjustLight();
  CAdjustLight(const CAdjustLight&) = delete;
  CAdjustLight& operator=(const CAdjustLight&) = delete;

  // Starts a run (any time): state 0, response records zeroed, both register blocks set to
  // offset 128, gain 0, LEDs 0; ScanInfo = 0xFF, 0xFF, 0. Mode 2 selects target table 1.
  // Returns info (null stays null).
  tagADJUSTINFO* AdjustLightFirst(tagADJUSTINFO* info, long mode);

  // Takes the averaged lines of the strip just scanned (front; back too when bDuplex) and
  // writes the settings for the next strip into info. 0, or: 2 a null record or a line
  // without three samples per pixel where the state needs colour, or not 16-bit; 3 no
  // memory; 4 no usable pixel, a decided LED level that is not positive, a resolution other
  // than 300 or 600 at the LED decision, or a call after the run is complete. The state
  // advances even when its work fails; the driver abandons the run then.
  int AdjustLightNext(CImg& frontLine, CImg& backLine, tagADJUSTINFO* info);

  // Light-curve correction of a side's averaged white line against its black line with the
  // scanner's light-curve block (see CLightCurveAdjustData). 0, or the first non-zero code
  // of loading the block or applying a curve; white is unchanged unless a curve applied.
  int AdjustLightCurve(CImg& white, CImg& black, const tagADJUSTINFO* info, tagSIDE side,
                       const unsigned char* block, unsigned long length);

  uint8_t state() const { return m_state; }
  int32_t targetIndex() const { return m_targetIndex; }
  const tagLIGHTRESPONSELEVEL& response(Record r) const { return m_response[r]; }
  const std::array<int32_t, 3>& ledLevels() const { return m_led; }

  // The calibration's arithmetic, exposed for the driver's diagnostics and for tests.
  //
  // New offset register after a strip whose smallest sample is m.
  static int32_t GetOffsetRegister_Feeder(int32_t offset, int32_t gain, int32_t m);
  // New gain register after a strip whose largest sample is m, aiming at target.
  static int32_t GetGainRegister(int32_t gain, int32_t m, int32_t target);
  // LED level at which the line through (b, a) and (d, c) reaches level e; 0 when b == d.
  static int32_t GetTargetX(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
  // Per-pixel rate of the grey-scan method (see the source).
  static double GetRate(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                        int32_t g);
  // Scales three LED levels so that the one furthest over its limit lands on it. 4 for an
  // unsupported resolution.
  static int CheckRegisterLimit(int32_t xResolution, int32_t led[3]);
  // Reference LED level: 1500 at 300 dpi, 3500 at 600 dpi, 0 otherwise.
  static int32_t ReferenceLevel(int32_t xResolution);

 private:
  int AdjustAnaproOffset(CImg& front, CImg& back, tagADJUSTINFO* info);
  void AdjustAnaproGainInit(tagADJUSTINFO* info);
  int AdjustAnaproGain(CImg& front, CImg& back, tagADJUSTINFO* info);
  int AdjustLight_GetSensorLevel(CImg& front, CImg& back, tagADJUSTINFO* info, Record record);
  void AdjustLightInit(tagADJUSTINFO* info);
  int AdjustLight(CImg& front, CImg& back, tagADJUSTINFO* info);
  int AdjustLight_DecideLightAdjustValue(tagADJUSTINFO* info);
  int DecideTargetValue(const tagADJUSTINFO* info, int side, int32_t led[3]);
  int DecideTargetRegister(int side, int32_t led[3]);
  void AdjustDecideData(tagADJUSTINFO* info);
  void SetLEDLevels(tagADJUSTINFO* info, int32_t level);
  int ColorToRGB(CImg& line, CImg out[3]);
  int32_t target() const;

  uint8_t m_state = 0;
  int32_t m_targetIndex = 0;
  tagLIGHTRESPONSELEVEL m_response[5] = {};
  // Per measured strip (dark, saturation, low light, reference): front R, G, B, back R, G, B.
  CImg m_lines[4][6];
  std::array<int32_t, 3> m_led{};
};

}  // namespace Kdi::Ipvex::ZQNimbo
