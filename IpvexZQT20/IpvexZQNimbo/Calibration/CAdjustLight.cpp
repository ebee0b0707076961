/*
 * Finds the sensor's LED levels, gain and offset from a fixed series of reference strips.
 * AdjustLightFirst clears the run and asks for a dark strip; AdjustLightNext then measures the
 * strip just scanned and writes the registers and scan codes for the next one into the caller's
 * record. The first strip sets the offset, the next four record the response at different LED
 * settings in m_response and m_lines, from which the LED levels are solved, and the last two set
 * the gain and correct the offset. Calls must follow the scans in order, because m_state alone
 * tells what a strip shows.
 */
#include "Calibration/CAdjustLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Calibration/CLightCurveAdjustData.h"

namespace Kdi::Ipvex::ZQNimbo {

namespace {

// A readable one-line 16-bit line: the sample of channel c at pixel j.
struct Line16 {
  // Borrowed from the image, so a Line16 must not outlive the image it was made from.
  const Kdi::tagIMAGEINFO* info = nullptr;
  explicit Line16(const CImg& img) : info(static_cast<const Kdi::tagIMAGEINFO*>(img)) {}
  // Has to pass before samples are read, since word() uses pImage unchecked. The positive width
  // also means that channelRange sees at least one pixel.
  bool valid() const {
    return info->pImage != nullptr && info->lBps == 16 && info->lWidth > 0 && info->lSync > 0 &&
           (info->lSpp == 1 || info->lSpp == 3);
  }
  bool lineOrder() const { return info->lSpp == 3 && info->ulRGBOrder == Kdi::LINE_ORDER; }
  std::size_t words() const { return info->tImageSize / 2; }
  // Word index of channel c at pixel j, or words() when outside the buffer.
  std::size_t index(int64_t j, int c) const {
    int64_t at;
    // In line order each channel has its own run of lSync bytes: with lSync 200, channel 2 of
    // pixel 5 is word 2 * 100 + 5 = 205. In pixel order it is word 5 * 3 + 2 = 17. A grey line has
    // one sample per pixel and ignores c.
    if (lineOrder())
      at = c * static_cast<int64_t>(info->lSync / 2) + j;
    else
      at = j * info->lSpp + (info->lSpp == 3 ? c : 0);
    return at < 0 || static_cast<uint64_t>(at) >= words() ? words() : static_cast<std::size_t>(at);
  }
  uint16_t word(std::size_t i) const {
    // Copied bytewise because pImage is a byte pointer and need not be aligned for 16-bit reads.
    uint16_t v;
    std::memcpy(&v, info->pImage + 2 * i, 2);
    return v;
  }
  // Smallest and largest sample of channel c over the line's width.
  bool channelRange(int c, int32_t& lo, int32_t& hi) const {
    lo = std::numeric_limits<int32_t>::max();
    hi = std::numeric_limits<int32_t>::min();
    for (int64_t j = 0; j < info->lWidth; ++j) {
      const std::size_t i = index(j, c);
      // The width can claim more pixels than the buffer holds; lo and hi are then only partly
      // computed and must not be used.
      if (i >= words()) return false;
      const int32_t v = word(i);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return true;
  }
  // Smallest sample over every channel.
  bool minimum(int32_t& m) const {
    const int channels = info->lSpp == 3 ? 3 : 1;
    m = std::numeric_limits<int32_t>::max();
    for (int c = 0; c < channels; ++c) {
      int32_t lo, hi;
      if (!channelRange(c, lo, hi)) return false;
      m = std::min(m, lo);
    }
    return true;
  }
  // Largest word of the whole buffer.
  bool maximum(int32_t& m) const {
    if (words() == 0) return false;
    m = 0;
    for (std::size_t i = 0; i < words(); ++i) m = std::max<int32_t>(m, word(i));
    return true;
  }
};

tagADJUSTDATA& block(tagADJUSTINFO* info, int side) {
  return side == 0 ? info->FrontAdjustInfo : info->BackAdjustInfo;
}

int sideCount(const tagADJUSTINFO* info) { return info->bDuplex ? 2 : 1; }

int32_t lightSource(const tagADJUSTINFO* info, int side) {
  return side == 0 ? info->FrontLightSorce : info->BackLightSorce;
}

// Fits a value to one register byte and cuts the fraction, so 40.9 gives 40 and -3 gives 0.
int32_t clampRegister(double v) {
  if (v <= 0.0) return 0;
  if (v >= 255.0) return 255;
  return static_cast<int32_t>(v);
}

int32_t saturate32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

CAdjustLight::CAdjustLight() = default;
CAdjustLight::~CAdjustLight() = default;

int32_t CAdjustLight::target() const {
  // An index other than 1 selects the first entry, so the list is not read out of range.
  return LIGHT_ADJUST_GAIN_ADJ_TARGET_LIST[m_targetIndex == 1 ? 1 : 0];
}

int32_t CAdjustLight::ReferenceLevel(int32_t xResolution) {
  if (xResolution == 300) return 1500;
  if (xResolution == 600) return 3500;
  // A zero level is no usable setting: for such a resolution CheckRegisterLimit later ends the
  // calibration with RTN_STATE.
  return 0;
}

int32_t CAdjustLight::GetOffsetRegister_Feeder(int32_t offset, int32_t gain, int32_t m) {
  // The correction grows with the distance from kOffsetTarget and with 79 - gain. At gain 0 a
  // darkest sample 100 above the target gives 100 / 4096 * 1980 * 79 / 150.48 = 25.4, so the
  // offset drops by 25; a sample below the target raises it.
  const double step =
      static_cast<double>(m - kOffsetTarget) * 0x1.0p-12 * 1980.0 * (79.0 - gain) / 150.48;
  return clampRegister(static_cast<double>(offset) - std::trunc(step));
}

int32_t CAdjustLight::GetGainRegister(int32_t gain, int32_t m, int32_t target) {
  if (target == 0) return gain;
  // Scales 79 - gain by the ratio of measured to wanted level. From gain 0, a maximum at half the
  // target gives 79 - trunc(39.5) = 40, while a maximum exactly on the target leaves the gain as
  // it was.
  const double v = 79.0 - std::trunc(static_cast<double>(m) / target * (79.0 - gain));
  return clampRegister(v);
}

int32_t CAdjustLight::GetTargetX(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  // Two equal responses define no slope; the 0 returned here is later refused as an LED level that
  // is not positive.
  if (b == d) return 0;
  // Draws a line through the points (level a, response b) and (c, d) and returns the level that
  // gives response e. For (100, 2000), (300, 3000) and e = 2500 the terms are 500 and -300, so the
  // level is 200. The products are formed in 64 bits, and each quotient is truncated on its own.
  const int64_t slope = static_cast<int64_t>(e) * (a - c) / (b - d);
  const int64_t cross = (static_cast<int64_t>(a) * d - static_cast<int64_t>(b) * c) / (d - b);
  return saturate32(slope + cross);
}

double CAdjustLight::GetRate(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                             int32_t g) {
  // t is the wanted response above dark for one LED, a third of f percent of g. With a = 100, b =
  // 200, c = 1100, d = 2100, e = 100, f = 80 and g = 2000 it is (1600 - 100) / 3 = 500.
  const int32_t t = (f * g / 100 - e) / 3;
  // h is where the pixel's response line, taken above dark, meets LED level 0, and l is its rise
  // from there to level b. In the same example h = 0 and l = 2000, so the result is 0.25: a
  // quarter of level b is enough.
  const double h = a == b ? 0.0
                          : (static_cast<double>(a) * (d - e) - static_cast<double>(c - e) * b) /
                                static_cast<double>(a - b);
  const double l = (d - e) - h;
  if (l == 0.0) return 0.0;
  return (t - h) / l;
}

int CAdjustLight::CheckRegisterLimit(int32_t xResolution, int32_t led[3]) {
  static constexpr int32_t k300[3] = {2500, 3000, 3000};
  static constexpr int32_t k600[3] = {5000, 6000, 6000};
  const int32_t* limit;
  if (xResolution == 300)
    limit = k300;
  else if (xResolution == 600)
    limit = k600;
  else
    return RTN_STATE;
  // The channel with the largest LED / limit ratio; the earlier one on a tie.
  int chosen = 0;
  // The ratios are compared by cross-multiplying in 64 bits, which avoids both rounding and
  // overflow.
  for (int c = 1; c < 3; ++c)
    if (static_cast<int64_t>(led[c]) * limit[chosen] > static_cast<int64_t>(led[chosen]) * limit[c])
      chosen = c;
  if (led[chosen] > limit[chosen]) {
    // Kept apart because the loop overwrites led[chosen]. One factor for all three channels
    // preserves their balance: at 300 dpi, 3000, 3000, 1500 is limited by red and becomes 2500,
    // 2500, 1250.
    const int64_t over = led[chosen];
    for (int c = 0; c < 3; ++c) led[c] = saturate32(static_cast<int64_t>(led[c]) * limit[chosen] / over);
  }
  return RTN_OK;
}

void CAdjustLight::SetLEDLevels(tagADJUSTINFO* info, int32_t level) {
  const uint16_t v = static_cast<uint16_t>(std::clamp<int32_t>(level, 0, 0xFFFF));
  for (int side = 0; side < 2; ++side) {
    tagADJUSTDATA& b = block(info, side);
    b.RedLED = b.GreenLED = b.BlueLED = v;
  }
  // Remembered because AdjustLight_GetSensorLevel stores these levels with the strip that is
  // scanned under them.
  m_led = {level, level, level};
}

tagADJUSTINFO* CAdjustLight::AdjustLightFirst(tagADJUSTINFO* info, long mode) {
  // Reset ahead of the null check, so even a call without a record restarts the series.
  m_state = 0;
  if (mode == 2) m_targetIndex = 1;
  std::memset(m_response, 0, sizeof m_response);
  if (info == nullptr) return info;
  // Offset initialisation: both blocks cleared, offsets at the start value, first strip dark.
  for (int side = 0; side < 2; ++side) {
    tagADJUSTDATA& b = block(info, side);
    // This also sets the gain to 0, the value from which the first offset step and the gain step
    // calculate.
    std::memset(&b, 0, sizeof b);
    std::fill(std::begin(b.Offset1), std::end(b.Offset1), static_cast<uint8_t>(kStartOffset));
  }
  m_led = {0, 0, 0};
  info->ScanInfo[0] = kAdjustScanCodeDark;
  info->ScanInfo[1] = kAdjustScanCodeDark;
  info->ScanInfo[2] = 0;
  return info;
}

int CAdjustLight::AdjustAnaproOffset(CImg& front, CImg& back, tagADJUSTINFO* info) {
  for (int side = 0; side < sideCount(info); ++side) {
    const Line16 line(side == 0 ? front : back);
    int32_t m;
    if (!line.valid() || !line.minimum(m)) return RTN_PAR;
    tagADJUSTDATA& b = block(info, side);
    // The darkest sample of all three channels decides, since one offset serves the whole side. A
    // failure on the back side leaves the front block already updated.
    const uint8_t v = static_cast<uint8_t>(GetOffsetRegister_Feeder(b.Offset1[0], b.Gain1[0], m));
    std::fill(std::begin(b.Offset1), std::end(b.Offset1), v);
  }
  return RTN_OK;
}

void CAdjustLight::AdjustAnaproGainInit(tagADJUSTINFO* info) {
  info->ScanInfo[0] = kAdjustScanCodeWhite;
  info->ScanInfo[1] = kAdjustScanCodeWhite;
}

int CAdjustLight::AdjustAnaproGain(CImg& front, CImg& back, tagADJUSTINFO* info) {
  for (int side = 0; side < sideCount(info); ++side) {
    const Line16 line(side == 0 ? front : back);
    int32_t m;
    if (!line.valid() || !line.maximum(m)) return RTN_PAR;
    tagADJUSTDATA& b = block(info, side);
    // The brightest sample decides, so that the strongest channel lands on the target and the
    // others stay at or below it.
    const uint8_t v = static_cast<uint8_t>(GetGainRegister(b.Gain1[0], m, target()));
    std::fill(std::begin(b.Gain1), std::end(b.Gain1), v);
  }
  return RTN_OK;
}

int CAdjustLight::ColorToRGB(CImg& line, CImg out[3]) {
  const Line16 src(line);
  const Kdi::tagIMAGEINFO* i = src.info;
  if (i->pImage == nullptr || i->lHeight != 1 || i->lSpp != 3 || i->lBps != 16 ||
      (i->ulRGBOrder != Kdi::LINE_ORDER && i->ulRGBOrder != Kdi::PIXEL_ORDER))
    return RTN_PAR;
  for (int c = 0; c < 3; ++c) {
    // The three outputs are single-channel 16-bit lines, the form in which DecideTargetRegister
    // reads them back. On failure, channels already split stay in out.
    if (!out[c].createImg(i->lWidth, 1, 16, 1, Kdi::PIXEL_ORDER, i->lXResolution,
                          i->lYResolution))
      return RTN_PAR;
    if (out[c].isNull()) return RTN_MEMORY;
    unsigned char* dst = static_cast<Kdi::tagIMAGEINFO*>(out[c])->pImage;
    for (int64_t j = 0; j < i->lWidth; ++j) {
      const std::size_t at = src.index(j, c);
      if (at >= src.words()) return RTN_PAR;
      std::memcpy(dst + 2 * j, i->pImage + 2 * at, 2);
    }
  }
  return RTN_OK;
}

int CAdjustLight::AdjustLight_GetSensorLevel(CImg& front, CImg& back, tagADJUSTINFO* info,
                                             Record record) {
  for (int side = 0; side < sideCount(info); ++side) {
    CImg& img = side == 0 ? front : back;
    const Line16 line(img);
    if (!line.valid() || img.getSpp() != 3) return RTN_PAR;
    tagLIGHTRESPONSELEVEL& r = m_response[record];
    for (int c = 0; c < 3; ++c) {
      int32_t lo, hi;
      if (!line.channelRange(c, lo, hi)) return RTN_PAR;
      // m_led still holds the levels this strip was scanned with, so the measurement has to come
      // before SetLEDLevels prepares the next strip.
      r.level(side, c) = m_led[c];
      r.max(side, c) = hi;
      r.min(side, c) = lo;
    }
    // Each record keeps six lines: 0 to 2 are the front side's red, green and blue, 3 to 5 the
    // back side's.
    if (const int rc = ColorToRGB(img, &m_lines[record][side * 3]); rc != RTN_OK) return rc;
  }
  return RTN_OK;
}

void CAdjustLight::AdjustLightInit(tagADJUSTINFO* info) {
  SetLEDLevels(info, ReferenceLevel(info->lXResolution));
  info->ScanInfo[0] = kAdjustScanCodeWhite;
  info->ScanInfo[1] = kAdjustScanCodeWhite;
}

int CAdjustLight::DecideTargetValue(const tagADJUSTINFO* info, int side, int32_t led[3]) {
  int32_t rate = kTargetPercent;
  if (info->ScanMode == kAdjustScanModeGray) {
    const int32_t code = lightSource(info, side);
    // In grey mode the LEDs that stay on share the range: one gets 95 percent, two get 47 each,
    // three get 31 each.
    rate = code >= 1 && code <= 3 ? 95 : (code >= 4 && code <= 6 ? 47 : 31);
  }
  const tagLIGHTRESPONSELEVEL& dark = m_response[kDark];
  const tagLIGHTRESPONSELEVEL& sat = m_response[kSaturate];
  const tagLIGHTRESPONSELEVEL& low = m_response[kLowLight];
  const tagLIGHTRESPONSELEVEL& ref = m_response[kReference];
  // The highest dark minimum and the lowest saturated maximum bound the range that all three
  // channels can reach.
  const int32_t darkLevel = std::max({dark.min(side, 0), dark.min(side, 1), dark.min(side, 2)});
  const int32_t satLevel = std::min({sat.max(side, 0), sat.max(side, 1), sat.max(side, 2)});
  // With dark 200, saturation 3200 and rate 47 the level is 200 + 3000 * 47 / 100 = 1610. The next
  // line caps it at 95 percent of the gain target.
  int32_t level = darkLevel + (satLevel - darkLevel) * rate / 100;
  level = std::min(level, static_cast<int32_t>(target() * 0.95));
  tagLIGHTRESPONSELEVEL& decision = m_response[kDecision];
  for (int c = 0; c < 3; ++c) {
    // Each channel gets its own LED level for the same response, interpolated from the low-light
    // and reference strips.
    led[c] = GetTargetX(low.level(side, c), low.max(side, c), ref.level(side, c),
                        ref.max(side, c), level);
    decision.level(side, c) = led[c];
    decision.max(side, c) = level;
  }
  return RTN_OK;
}

// Grey scans under white light: every pixel's response line between the low-light and the
// reference strip gives the red level at which that pixel's red share reaches a third of the
// target; the smallest such level serves every pixel. Green and blue follow red by the mean
// ratio of the red response to theirs. Pixels that do not answer light (a dead column, dust)
// or that already exceed the target without light say nothing about the LED level and are
// skipped, so a single bad column cannot drive the LEDs to zero or below.
int CAdjustLight::DecideTargetRegister(int side, int32_t led[3]) {
  const CImg* dark = &m_lines[kDark][side * 3];
  const CImg* low = &m_lines[kLowLight][side * 3];
  const CImg* ref = &m_lines[kReference][side * 3];
  // The shortest of the nine lines sets the pixel count, so px() stays inside each of them.
  int64_t n = low[0].getWidth();
  for (int c = 0; c < 3; ++c) {
    for (const CImg* set : {dark, low, ref}) {
      if (set[c].isNull() || set[c].getBps() != 16) return RTN_STATE;
      n = std::min<int64_t>(n, set[c].getWidth());
    }
  }
  if (n <= 0) return RTN_STATE;
  auto px = [](const CImg& img, int64_t i) {
    uint16_t v;
    std::memcpy(&v, static_cast<const Kdi::tagIMAGEINFO*>(img)->pImage + 2 * i, 2);
    return static_cast<int32_t>(v);
  };
  const tagLIGHTRESPONSELEVEL& lowR = m_response[kLowLight];
  const tagLIGHTRESPONSELEVEL& refR = m_response[kReference];
  const int32_t l1 = lowR.level(side, 0), l2 = refR.level(side, 0);
  double rate = 0.0;
  bool any = false;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t c = px(low[0], i), d = px(ref[0], i), e = px(dark[0], i);
    const double h = l1 == l2 ? 0.0
                              : (static_cast<double>(l1) * (d - e) - static_cast<double>(c - e) * l2) /
                                    static_cast<double>(l1 - l2);
    // The first term is the divisor l of GetRate; requiring it to be positive, and the reference
    // sample to exceed the low-light one, leaves only pixels that brighten with the LED.
    if ((d - e) - h <= 0.0 || d <= c) continue;
    const double r = GetRate(l1, l2, c, d, e, kTargetPercent, target());
    if (r <= 0.0) continue;
    rate = any ? std::min(rate, r) : r;
    any = true;
  }
  if (!any) return RTN_STATE;
  // The rate is a fraction of the reference level: 0.25 at a reference of 1500 gives 375.
  led[0] = saturate32(static_cast<int64_t>(std::trunc(l2 * rate)));
  for (int c = 1; c < 3; ++c) {
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      const int32_t red = px(ref[0], i) - px(dark[0], i);
      const int32_t other = px(ref[c], i) - px(dark[c], i);
      if (other <= 0 || red <= 0) continue;
      // A channel that answers more strongly than red needs less light: red 900 against green 1200
      // gives 0.75, and if each pixel does so, a red level of 2000 makes green 1500.
      sum += static_cast<double>(red) / other;
    }
    const double v = std::trunc(sum / static_cast<double>(n) * led[0]);
    // Clamped while still a double, because converting an out-of-range double to an integer is
    // undefined.
    led[c] = saturate32(static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0)));
  }
  tagLIGHTRESPONSELEVEL& decision = m_response[kDecision];
  for (int c = 0; c < 3; ++c) decision.level(side, c) = led[c];
  return RTN_OK;
}

int CAdjustLight::AdjustLight_DecideLightAdjustValue(tagADJUSTINFO* info) {
  for (int side = 0; side < sideCount(info); ++side) {
    int32_t led[3] = {0, 0, 0};
    int rc;
    // DecideTargetRegister balances three LEDs that light a grey scan together, so it is used for
    // white grey scans only; the other cases solve each channel separately.
    if (info->ScanMode == kAdjustScanModeColor || lightSource(info, side) != kLightSourceWhite)
      rc = DecideTargetValue(info, side, led);
    else
      rc = DecideTargetRegister(side, led);
    if (rc != RTN_OK) return rc;
    // Runs before the check for positive levels because scaling down can truncate a small level to
    // 0.
    if ((rc = CheckRegisterLimit(info->lXResolution, led)) != RTN_OK) return rc;
    // A level that is not positive would leave the lamp dark; no calibration can follow.
    for (int c = 0; c < 3; ++c)
      if (led[c] <= 0) return RTN_STATE;
    tagADJUSTDATA& b = block(info, side);
    b.RedLED = static_cast<uint16_t>(std::min<int32_t>(led[0], 0xFFFF));
    b.GreenLED = static_cast<uint16_t>(std::min<int32_t>(led[1], 0xFFFF));
    b.BlueLED = static_cast<uint16_t>(std::min<int32_t>(led[2], 0xFFFF));
    // There is one m_led for both sides, so it follows the front; the two strips still to come do
    // not read it.
    if (side == 0) m_led = {led[0], led[1], led[2]};
  }
  return RTN_OK;
}

int CAdjustLight::AdjustLight(CImg& front, CImg& back, tagADJUSTINFO* info) {
  if (const int rc = AdjustLight_GetSensorLevel(front, back, info, kReference); rc != RTN_OK)
    return rc;
  return AdjustLight_DecideLightAdjustValue(info);
}

// Runs only after the last strip, because the gain and offset strips need the LEDs at their solved
// levels. An unknown light-source code keeps all three on.
void CAdjustLight::AdjustDecideData(tagADJUSTINFO* info) {
  for (int side = 0; side < 2; ++side) {
    bool keep[3];
    switch (lightSource(info, side)) {
      case kLightSourceWhite: keep[0] = keep[1] = keep[2] = true; break;
      case kLightSourceRed: keep[0] = true, keep[1] = false, keep[2] = false; break;
      case kLightSourceGreen: keep[0] = false, keep[1] = true, keep[2] = false; break;
      case kLightSourceBlue: keep[0] = false, keep[1] = false, keep[2] = true; break;
      case kLightSourceGreenBlue: keep[0] = false, keep[1] = true, keep[2] = true; break;
      case kLightSourceRedBlue: keep[0] = true, keep[1] = false, keep[2] = true; break;
      case kLightSourceRedGreen: keep[0] = true, keep[1] = true, keep[2] = false; break;
      default: keep[0] = keep[1] = keep[2] = true; break;
    }
    tagADJUSTDATA& b = block(info, side);
    if (!keep[0]) b.RedLED = 0;
    if (!keep[1]) b.GreenLED = 0;
    if (!keep[2]) b.BlueLED = 0;
  }
}

int CAdjustLight::AdjustLightNext(CImg& frontLine, CImg& backLine, tagADJUSTINFO* info) {
  if (m_state >= kStrips) return RTN_STATE;
  // Counted before the strip is examined, so a failed strip or a null record uses up its step; the
  // way back is a new AdjustLightFirst.
  ++m_state;
  if (info == nullptr) return RTN_PAR;
  int rc = RTN_OK;
  try {
    switch (m_state) {
      case 1:
        // This strip was scanned with the LEDs off, as AdjustLightFirst requested. The offset
        // comes first so that the response strips are all measured with the same one.
        if ((rc = AdjustAnaproOffset(frontLine, backLine, info)) != RTN_OK) return rc;
        SetLEDLevels(info, kDarkLED);
        info->ScanInfo[0] = info->ScanInfo[1] = kAdjustScanCodeWhite;
        info->ScanInfo[2] = 0;
        break;
      case 2:
        // Each of these steps records the strip under the setting written by the previous step,
        // then writes the next: kDarkLED, kSaturateLED, kLowLightLED and finally the reference
        // level.
        if ((rc = AdjustLight_GetSensorLevel(frontLine, backLine, info, kDark)) != RTN_OK) return rc;
        SetLEDLevels(info, kSaturateLED);
        info->ScanInfo[0] = info->ScanInfo[1] = kAdjustScanCodeWhite;
        break;
      case 3:
        if ((rc = AdjustLight_GetSensorLevel(frontLine, backLine, info, kSaturate)) != RTN_OK)
          return rc;
        SetLEDLevels(info, kLowLightLED);
        info->ScanInfo[0] = info->ScanInfo[1] = kAdjustScanCodeWhite;
        break;
      case 4:
        if ((rc = AdjustLight_GetSensorLevel(frontLine, backLine, info, kLowLight)) != RTN_OK)
          return rc;
        AdjustLightInit(info);
        break;
      case 5:
        // The fourth and last response is now known, so the LED levels can be solved; the next
        // white strip shows their effect at gain 0.
        if ((rc = AdjustLight(frontLine, backLine, info)) != RTN_OK) return rc;
        AdjustAnaproGainInit(info);
        break;
      case 6:
        if ((rc = AdjustAnaproGain(frontLine, backLine, info)) != RTN_OK) return rc;
        info->ScanInfo[0] = info->ScanInfo[1] = kAdjustScanCodeDark;
        break;
      case 7:
        // The offset is corrected once more because its step depends on the gain, which was still
        // 0 at the first strip and has changed since.
        if ((rc = AdjustAnaproOffset(frontLine, backLine, info)) != RTN_OK) return rc;
        AdjustDecideData(info);
        info->ScanInfo[2] = 1;
        break;
      default:
        return RTN_STATE;
    }
  } catch (const std::bad_alloc&) {
    return RTN_MEMORY;
  }
  return RTN_OK;
}

int CAdjustLight::AdjustLightCurve(CImg& white, CImg& black, const tagADJUSTINFO* info,
                                   tagSIDE side, const unsigned char* block,
                                   unsigned long length) {
  int dropout = 0, emphasis = 0;
  if (info != nullptr) {
    const int32_t code = side == SIDE_FRONT ? info->FrontLightSorce : info->BackLightSorce;
    if (code >= 1 && code <= 3) dropout = code;
    // Codes 4, 5 and 6 become emphasis 1, 2 and 3. At most one of dropout and emphasis is set, and
    // both stay 0 for white light or without a record.
    if (code >= 4 && code <= 6) emphasis = code - 3;
  }
  try {
    CLightCurveAdjustData data;
    // A block that does not load returns here, before the white line is touched, so the caller can
    // go on with it uncorrected.
    if (const int rc = data.LoadData(block, length); rc != RTN_OK) return rc;
    return data.AdjustData(*static_cast<const Kdi::tagIMAGEINFO*>(black),
                           *static_cast<Kdi::tagIMAGEINFO*>(white), side, dropout, emphasis);
  } catch (const std::bad_alloc&) {
    return RTN_MEMORY;
  }
}

}  // namespace Kdi::Ipvex::ZQNimbo
