/*
 * Models the scanner's two sensor sides, from register settings and sheet reflectances to the
 * bytes of calibration and page lines. A sample is the pixel's dark level plus reflected lamp
 * light, cut at saturation, shifted by the offset, amplified, given noise and clamped to 12 bits.
 * rowModel gathers what holds along a row; calibrationStrip packs full 12-bit samples, while
 * pageLines keeps the top 8 bits. Noise comes from one running state, so results depend on the
 * order of calls, unlike the cached pixel tables. BuildLightCurveBlock separately lays out a
 * light-curve memory block.
 */
#include "VirtualSensor.h"

#include <algorithm>
#include <cmath>

namespace VirtualScanner {

namespace {

// Counts that one step of the offset register adds before amplification, about 3.94.
constexpr double kOffsetStep = 4096.0 * 150.48 / (1980.0 * 79.0);

// SplitMix64: advances the state by a fixed step and scrambles it, so the same seed gives the same
// sequence on every platform.
uint64_t splitmix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, which gives values from 0 up to but
// not including 1.
double unit(uint64_t& state) { return static_cast<double>(splitmix(state) >> 11) * 0x1.0p-53; }

// Little-endian whatever the host's byte order. Bits above the low 16 are dropped and the position
// is not checked, so the caller must make sure of the room.
void put16(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// Packs n 12-bit samples, two into three bytes; an odd last sample takes the low 12 bits of
// a little-endian word.
void pack12(const uint16_t* s, int32_t n, uint8_t* out) {
  int32_t i = 0;
  for (; i + 1 < n; i += 2) {
    // For example 0xABC and 0x123 become the bytes BC 3A 12: the middle byte holds the top of the
    // first sample and, above it, the bottom of the second.
    const uint16_t a = s[i] & 0xFFF, b = s[i + 1] & 0xFFF;
    *out++ = static_cast<uint8_t>(a);
    *out++ = static_cast<uint8_t>((a >> 8) | ((b & 0xF) << 4));
    *out++ = static_cast<uint8_t>(b >> 4);
  }
  if (i < n) {
    const uint16_t a = s[i] & 0xFFF;
    *out++ = static_cast<uint8_t>(a);
    *out++ = static_cast<uint8_t>(a >> 8);
  }
}

}  // namespace

// The noise follows from the seed alone, so equal configurations repeat it for the same sequence
// of calls. The light-curve memory reads as 0xFF throughout until setLightCurveBlock replaces it.
VirtualSensor::VirtualSensor(const SensorConfig& config)
    : m_config(config),
      m_noiseState(static_cast<uint64_t>(config.seed) * 0x2545F4914F6CDD1Dull + 1),
      m_lightCurve(kLightCurveBlockSize, 0xFF) {}

void VirtualSensor::setRegisters(int side, const SensorRegisters& regs) {
  m_regs[side != 0 ? 1 : 0] = regs;
}

SensorRegisters VirtualSensor::registers(int side) const { return m_regs[side != 0 ? 1 : 0]; }

// Each side has 20 bytes: gains at 0 to 2, offsets at 4 to 6, and the LED values from 8 on as
// big-endian pairs, so 01 2C is 300. Data of another size changes nothing.
bool VirtualSensor::setAdjustData(const uint8_t* data, std::size_t size) {
  if (data == nullptr || size != kAdjustDataSize) return false;
  for (int side = 0; side < 2; ++side) {
    const uint8_t* b = data + 20 * side;
    SensorRegisters r;
    for (int c = 0; c < 3; ++c) {
      r.gain[c] = b[c];
      r.offset[c] = b[4 + c];
      r.led[c] = static_cast<uint16_t>((b[8 + 2 * c] << 8) | b[9 + 2 * c]);
    }
    m_regs[side] = r;
  }
  return true;
}

// Values 1 to 3 name a channel; greyLamps treats any other value as no selection. Colour rows
// ignore both settings.
void VirtualSensor::setLampSelection(int side, uint8_t dropout, uint8_t enhance) {
  m_dropout[side != 0 ? 1 : 0] = dropout;
  m_enhance[side != 0 ? 1 : 0] = enhance;
}

// The product is formed in 64 bits so that it cannot overflow before the division, which rounds
// down. A width of 10200 at 1200 dpi gives 2550 pixels at 300 dpi.
int32_t VirtualSensor::pixelsPerSide(int32_t xResolution) const {
  if (xResolution <= 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(m_config.maxWidth1200) * xResolution / 1200);
}

int32_t VirtualSensor::packedRowBytes(int32_t samples) {
  return 2 * ((12 * samples / 8 + 1) / 2);
}

bool VirtualSensor::setLightCurveBlock(std::vector<uint8_t> block) {
  if (block.size() != kLightCurveBlockSize) return false;
  m_lightCurve = std::move(block);
  return true;
}

// Built at the first use of a side and resolution, then reused. RowModel keeps a pointer to the
// entry, so entries must not move when others are added.
const VirtualSensor::PixelTables& VirtualSensor::tables(int side, int32_t xResolution) {
  const auto key = std::make_pair(side, xResolution);
  auto it = m_tables.find(key);
  if (it != m_tables.end()) return it->second;
  // Each side and resolution has its own fixed pixel pattern, independent of the noise.
  uint64_t state = (static_cast<uint64_t>(m_config.seed) << 20) ^
                   (static_cast<uint64_t>(side) << 17) ^ static_cast<uint64_t>(xResolution);
  const int32_t n = pixelsPerSide(xResolution);
  PixelTables t;
  t.dark.resize(n);
  // 2u - 1 spreads the draw over -1 to 1, so the level stays within darkSpread of darkMean. The
  // draws share one state: adding or reordering any changes the pattern of the pixels after it.
  for (auto& d : t.dark) d = m_config.darkMean + m_config.darkSpread * (2.0 * unit(state) - 1.0);
  for (int c = 0; c < 3; ++c) {
    t.gain[c].resize(n);
    for (int32_t x = 0; x < n; ++x) {
      // Smooth fall-off: 1 in the centre, edgeFalloff at both ends.
      const double u = n > 1 ? (2.0 * x / (n - 1) - 1.0) : 0.0;
      // With an edgeFalloff of 0.7 this gives 1 in the centre, 0.925 halfway out (u = 0.5) and 0.7
      // at the ends.
      const double lamp = 1.0 - (1.0 - m_config.edgeFalloff) * u * u;
      const double prnu = 1.0 + m_config.nonUniformity * (2.0 * unit(state) - 1.0);
      t.gain[c][x] = lamp * prnu;
    }
    // Dead columns collect no light and show just their dark level. They are zeroed after the
    // draws, so adding one leaves the other pixels' pattern alone.
    for (int32_t x : m_config.deadColumns)
      if (x >= 0 && x < n) t.gain[c][x] = 0.0;
  }
  return m_tables.emplace(key, std::move(t)).first->second;
}

double VirtualSensor::ledRate(int side, int channel, int32_t xResolution) const {
  const double r = m_config.ledRate300[side != 0 ? 1 : 0][channel];
  return xResolution > 300 ? r * m_config.rate600Factor : r;
}

// With noise switched off the state does not advance either.
double VirtualSensor::noise() {
  if (m_config.noiseCounts <= 0.0) return 0.0;
  return m_config.noiseCounts * (2.0 * unit(m_noiseState) - 1.0);
}

// Dropout wins over enhance: it lights its one channel, while enhance lights the other two, so an
// enhance of 2 lights channels 0 and 2. The side is used as an index and must already be 0 or 1.
std::array<bool, 3> VirtualSensor::greyLamps(int side) const {
  const uint8_t d = m_dropout[side], e = m_enhance[side];
  if (d >= 1 && d <= 3) {
    std::array<bool, 3> lit{};
    lit[d - 1] = true;
    return lit;
  }
  if (e >= 1 && e <= 3) {
    std::array<bool, 3> lit{true, true, true};
    lit[e - 1] = false;
    return lit;
  }
  return {true, true, true};
}

// row is the colour channel 0 to 2, or negative for a grey row. The result reflects the registers
// at the time of the call, so it has to be made anew after they change.
VirtualSensor::RowModel VirtualSensor::rowModel(int side, int row, int32_t xResolution,
                                                bool lit) {
  side = side != 0 ? 1 : 0;
  RowModel m;
  m.t = &tables(side, xResolution);
  const SensorRegisters& r = m_regs[side];
  // Grey rows go through the first channel's front end; the calibration writes all alike.
  const int fe = row >= 0 ? row : 0;
  // A gain of 0 amplifies by 1, 40 by about 2.03 and 78 by 79; the cap at 78 keeps the divisor
  // from reaching zero.
  m.amp = 79.0 / (79.0 - std::min<double>(r.gain[fe], 78.0));
  // A register equal to offsetZero shifts nothing; ten steps above it add about 39 counts, which
  // the gain then multiplies.
  m.offset = kOffsetStep * (static_cast<double>(r.offset[fe]) - m_config.offsetZero);
  if (lit) {
    std::array<bool, 3> lamps{};
    if (row >= 0)
      lamps[row] = true;
    else
      lamps = greyLamps(side);
    for (int c = 0; c < 3; ++c)
      if (lamps[c]) m.light[c] = r.led[c] * ledRate(side, c, xResolution);
  }
  return m;
}

// A position outside the row yields 0 and draws no noise.
uint16_t VirtualSensor::evaluate(const RowModel& m, int32_t x, double reflectance) {
  const PixelTables& t = *m.t;
  if (x < 0 || x >= static_cast<int32_t>(t.dark.size())) return 0;
  double light = 0.0;
  for (int c = 0; c < 3; ++c)
    if (m.light[c] != 0.0) light += m.light[c] * t.gain[c][x] * reflectance;
  // Saturation cuts before the offset is added: dark 100 plus light 5000 with a saturation of 4000
  // and an offset of -50 gives 3950, not the full sum.
  const double level = std::min(t.dark[x] + light, m_config.saturation) + m.offset;
  const double v = std::round(m.amp * level + noise());
  return static_cast<uint16_t>(std::clamp(v, 0.0, 4095.0));
}

uint16_t VirtualSensor::sample12(int side, int32_t x, int row, int32_t xResolution,
                                 double reflectance, bool lit) {
  return evaluate(rowModel(side, row, xResolution, lit), x, reflectance);
}

std::vector<uint8_t> VirtualSensor::calibrationStrip(const ScanRequest& request) {
  const int32_t windows = request.windows == 2 ? 2 : 1;
  const int32_t n = pixelsPerSide(request.xResolution);
  const int32_t samples = windows * n;
  const int32_t rowBytes = packedRowBytes(samples);
  const int rows = request.colour ? 3 : 1;
  const int32_t lines = std::max<int32_t>(request.lines, 0);
  std::vector<uint8_t> out(static_cast<std::size_t>(lines) * rows * rowBytes, 0);
  std::vector<uint16_t> raw(samples);
  // One model per window and channel serves the whole strip, as the registers do not change during
  // it. A window whose scan code is kScanCodeDark is sampled with its lamps off.
  std::array<std::array<RowModel, 3>, 2> models;
  for (int32_t w = 0; w < windows; ++w)
    for (int r = 0; r < rows; ++r)
      models[w][r] = rowModel(w, request.colour ? r : -1, request.xResolution,
                              request.scanCode[w] != kScanCodeDark);
  for (int32_t y = 0; y < lines; ++y) {
    for (int r = 0; r < rows; ++r) {
      for (int32_t x = 0; x < n; ++x) {
        // With four pixels a duplex row comes out as front 3, back 0, front 2, back 1, front 1,
        // back 2, front 0, back 3.
        for (int32_t w = 0; w < windows; ++w) {
          const uint16_t v = evaluate(models[w][r], x, m_config.targetReflectance);
          // Simplex rows arrive mirrored; duplex rows interleave the mirrored front with the
          // back in natural order.
          const int32_t at = windows == 1 ? n - 1 - x : (w == 0 ? 2 * (n - 1 - x) : 2 * x + 1);
          raw[at] = v;
        }
      }
      pack12(raw.data(), samples,
             out.data() + (static_cast<std::size_t>(y) * rows + r) * rowBytes);
    }
  }
  return out;
}

std::vector<uint8_t> VirtualSensor::pageLines(const ScanRequest& request,
                                              const ReflectanceFn& sheet, int32_t firstLine,
                                              int32_t count, int32_t backDelayLines,
                                              double backingReflectance) {
  const int32_t windows = request.windows == 2 ? 2 : 1;
  const int rows = request.colour ? 3 : 1;
  count = std::max<int32_t>(count, 0);
  std::vector<uint8_t> out(static_cast<std::size_t>(count) * rows * windows *
                           pixelsPerSide(request.xResolution));
  // Adapts the per-pixel function to the row form. An empty function is passed on as an empty one,
  // which the other overload takes as no sheet at all.
  ReflectanceRowFn perLine;
  if (sheet)
    perLine = [&sheet](int side, int32_t y, int32_t n, const std::array<double*, 3>& r) {
      for (int c = 0; c < 3; ++c)
        for (int32_t x = 0; x < n; ++x) r[c][x] = sheet(side, x, y, c);
    };
  pageLines(out.data(), request, perLine, firstLine, count, backDelayLines, backingReflectance);
  return out;
}

// out must hold count * rows * windows * pixels bytes. The arithmetic is that of evaluate(),
// unrolled so that the sum over the lamps is done once per pixel column; a change to one has to be
// made in the other.
void VirtualSensor::pageLines(uint8_t* out, const ScanRequest& request,
                              const ReflectanceRowFn& sheet, int32_t firstLine, int32_t count,
                              int32_t backDelayLines, double backingReflectance) {
  const int32_t windows = request.windows == 2 ? 2 : 1;
  const int32_t n = pixelsPerSide(request.xResolution);
  const int32_t rowLen = windows * n;
  const int rows = request.colour ? 3 : 1;
  count = std::max<int32_t>(count, 0);
  // What stays fixed along a row, per pixel: its dark level and the light it collects from
  // a white sheet through the lit lamps.
  struct Row {
    const double* dark;
    std::vector<double> light;
    double amp, offset;
  };
  std::array<std::array<Row, 3>, 2> models;
  for (int32_t w = 0; w < windows; ++w)
    for (int r = 0; r < rows; ++r) {
      const RowModel m = rowModel(w, request.colour ? r : -1, request.xResolution, true);
      Row& row = models[w][r];
      row.dark = m.t->dark.data();
      row.amp = m.amp;
      row.offset = m.offset;
      row.light.assign(n, 0.0);
      // Summing the lamps here works because evaluate() multiplies each channel by the same
      // reflectance, so it can be applied afterwards to the sum.
      for (int c = 0; c < 3; ++c)
        if (m.light[c] != 0.0)
          for (int32_t x = 0; x < n; ++x) row.light[x] += m.light[c] * m.t->gain[c][x];
    }
  // Per window: the three channels' reflectances of the current line and the grey mean.
  std::array<std::array<std::vector<double>, 4>, 2> seenRows;
  for (auto& side : seenRows)
    for (auto& c : side) c.resize(n);
  const double backing = std::clamp(backingReflectance, 0.0, 1.0);
  for (int32_t i = 0; i < count; ++i) {
    std::array<const double*, 2> seen{};
    for (int32_t w = 0; w < windows; ++w) {
      const int32_t y = firstLine + i - (w == 1 ? backDelayLines : 0);
      // seen[w] stays null here, which makes the pixel loop use the backing's reflectance.
      if (!sheet || y < 0) continue;
      auto& c = seenRows[w];
      sheet(w, y, n, {c[0].data(), c[1].data(), c[2].data()});
      // For colour the pointer merely marks the window as seen; each channel's own row is picked
      // in the loop below.
      if (request.colour) {
        seen[w] = c[0].data();
        continue;
      }
      // A grey row sees the mean of the channels its lamps light.
      const auto lamps = greyLamps(w);
      // Without a selection, channels of 0.9, 0.6 and 0.3 give 0.6; with a dropout of 2 just the
      // middle channel counts.
      std::vector<double>& grey = c[3];
      int lit = 0;
      std::fill(grey.begin(), grey.end(), 0.0);
      for (int ch = 0; ch < 3; ++ch)
        if (lamps[ch]) {
          ++lit;
          for (int32_t x = 0; x < n; ++x) grey[x] += c[ch][x];
        }
      for (int32_t x = 0; x < n; ++x) grey[x] = lit ? grey[x] / lit : 0.0;
      seen[w] = grey.data();
    }
    for (int r = 0; r < rows; ++r) {
      uint8_t* dst = out + (static_cast<std::size_t>(i) * rows + r) * rowLen;
      for (int32_t w = 0; w < windows; ++w) {
        const double* refl = !seen[w] ? nullptr : request.colour ? seenRows[w][r].data() : seen[w];
        const Row& m = models[w][r];
        // Simplex rows arrive mirrored; duplex rows interleave the mirrored front with the
        // back in its sensor's natural order.
        uint8_t* at = windows == 1 ? dst + n - 1 : (w == 0 ? dst + 2 * (n - 1) : dst + 1);
        const std::ptrdiff_t step = windows == 1 ? -1 : (w == 0 ? -2 : 2);
        for (int32_t x = 0; x < n; ++x, at += step) {
          const double rf = refl ? std::clamp(refl[x], 0.0, 1.0) : backing;
          const double level = std::min(m.dark[x] + m.light[x] * rf, m_config.saturation) + m.offset;
          const double v = m.amp * level + noise();
          // Rounds half away from zero for the values that survive the clamp.
          const uint16_t code = v <= 0.0 ? 0 : v >= 4095.0 ? 4095 : static_cast<uint16_t>(v + 0.5);
          *at = static_cast<uint8_t>(code >> 4);
        }
      }
    }
  }
}

// Writes the time stamp at 0, the number of curves at 8 and the records one after another from 12.
// The result is empty if a record does not fit, so the caller must test for that.
std::vector<uint8_t> BuildLightCurveBlock(uint32_t timeStamp,
                                          const std::vector<LightCurveSpec>& curves) {
  std::vector<uint8_t> block(kLightCurveBlockSize, 0);
  put32(block, 0, timeStamp);
  put32(block, 8, static_cast<uint32_t>(curves.size()));
  std::size_t at = 12;
  for (const LightCurveSpec& c : curves) {
    const uint32_t bytes = c.bitsPerEntry / 8;
    const uint32_t planes = c.planes == 3 ? 3 : 1;
    // Entries that do not fill all planes are left out: 770 entries in 3 planes give 256 each.
    // Fewer than 8 bits per entry leaves a record with a header and no data.
    const uint32_t perPlane = bytes ? static_cast<uint32_t>(c.entries.size() / planes) : 0;
    const uint32_t dataSize = planes * perPlane * bytes;
    const std::size_t header = c.extendedHeader ? 36 : 32;
    // Tested for the whole record before anything is written, since put16 and put32 check no
    // bounds.
    if (at + header + dataSize > block.size()) return {};
    put16(block, at + 0, static_cast<uint32_t>(header));
    put16(block, at + 2, c.side);
    put16(block, at + 4, c.planes);
    put16(block, at + 6, c.bitsPerEntry);
    put32(block, at + 8, c.divisor);
    put32(block, at + 12, perPlane);
    put32(block, at + 16, perPlane * bytes);
    put32(block, at + 20, dataSize);
    put16(block, at + 24, c.resolution);
    put16(block, at + 26, c.layout);
    put32(block, at + 28, c.flags);
    // The longer header adds these two bytes; the two after them stay zero.
    if (c.extendedHeader) {
      block[at + 32] = c.dropout;
      block[at + 33] = c.emphasis;
    }
    std::size_t d = at + header;
    for (uint32_t i = 0; i < planes * perPlane; ++i, d += bytes) {
      const uint32_t v = c.entries[i];
      if (bytes == 1) block[d] = static_cast<uint8_t>(v);
      if (bytes == 2) put16(block, d, v & 0xFFFF);
      if (bytes == 4) put32(block, d, v);
    }
    // A record with a 36-byte header and 3 planes of 256 two-byte entries takes 36 + 1536 bytes,
    // so a first such record at 12 puts the next at 1584.
    at += header + dataSize;
  }
  return block;
}

}  // namespace VirtualScanner
