// The virtual scanner's contact sensors, front and back, with their analogue front end and
// their three LEDs. The device core owns one VirtualSensor: it keeps the registers that
// SET ADJUST DATA sends and the lamp choice of the scan-mode page, and asks the sensor for
// calibration strips (packed 12-bit samples) and for page lines (8-bit samples), both in the
// raw order the scanner delivers: every line is its red, green and blue rows (or one grey
// row), a simplex row read from the far end of the sensor, and for two windows the front and
// back samples interleaved, front first, the front mirrored and the back in its own sensor's
// natural order. Pixel x of the back is the back sensor's pixel x.
//
// Model of one sample (side s, pixel x, row c):
//   code12 = clamp(round(A(G) * (min(D_s(x) + light, Vsat) + k * (Off - O0)) + noise), 0, 4095)
//   A(G)   = 79 / (79 - G)                        gain register G
//   k      = 4096 * 150.48 / (1980 * 79)           counts per offset step at gain 0
//   light  = sum over lit LEDs l of  L_l * r_l(res) * P_sl(x) * reflectance
// D_s(x) is one dark level per pixel shared by the colour rows, P_sl(x) the lamp's fall-off
// toward the ends of the sensor times a little per-pixel non-uniformity. The pixel itself
// saturates at Vsat, well below the converter's 4095 at gain 0: the calibration's rates for
// two and three lamps (47 % and 31 % of the dark-to-saturation span) add up to the gain
// target only for a sensor that saturates near 2900 counts. A colour row is lit
// by its own LED; a grey row by the LEDs the lamp choice selects (drop-out colour d: only d;
// colour enhance e: the two others; neither: all three). LEDs are off for the dark code 0xFF.
// Page samples are code12 >> 4.
//
// Standard library only; deterministic for a given seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace VirtualScanner {

// Scan codes the calibration sends in place of a window id.
constexpr uint8_t kScanCodeWhite = 0xFE;
constexpr uint8_t kScanCodeDark = 0xFF;

// Device memory address and length of the light-curve block (READ BUFFER).
constexpr uint32_t kLightCurveAddress = 0x10080000u;
constexpr uint32_t kLightCurveBlockSize = 0x80000u;

// Length of the SET ADJUST DATA payload: front block then back block.
constexpr std::size_t kAdjustDataSize = 40;

// The registers of one side, as SET ADJUST DATA carries them (index 0 red, 1 green, 2 blue).
struct SensorRegisters {
  std::array<uint8_t, 3> gain{};
  std::array<uint8_t, 3> offset{};
  std::array<uint16_t, 3> led{};
  bool operator==(const SensorRegisters&) const = default;
};

struct SensorConfig {
  // Widest scan in 1/1200 inch; a multiple of 8 keeps every sample count even.
  int32_t maxWidth1200 = 10208;
  uint32_t seed = 0x5EED;
  // Temporary noise: uniform in +-noiseCounts (12-bit counts, before clamping). 0 is noiseless.
  double noiseCounts = 1.5;
  double targetReflectance = 0.9;  // the white calibration area
  double darkMean = 20.0;          // D_s(x) around this ...
  double darkSpread = 3.0;         // ... +- this
  double offsetZero = 100.0;       // O0: the offset register at which the front end adds nothing
  double saturation = 2850.0;      // Vsat: the pixel's largest output, in counts at gain 0
  double edgeFalloff = 0.8;        // lamp output at the ends of the sensor relative to the centre
  double nonUniformity = 0.015;    // per-pixel response spread (+-)
  // LED response in counts per LED unit at 300 dpi and below (red, green, blue) for each side.
  std::array<std::array<double, 3>, 2> ledRate300{{{1.40, 1.50, 1.30}, {1.35, 1.45, 1.25}}};
  double rate600Factor = 0.43;  // finer pixels collect less light above 300 dpi
  // Columns (image pixel index at every resolution) that do not answer light, as under dust
  // or a dead pixel; their dark level stays.
  std::vector<int32_t> deadColumns;
};

// A calibration strip or page as the scanner is asked for it.
struct ScanRequest {
  int32_t windows = 1;              // 1 simplex, 2 front and back interleaved
  int32_t xResolution = 300;        // dots per inch
  int32_t lines = 8;
  bool colour = true;               // three rows per line, else one grey row
  std::array<uint8_t, 2> scanCode{{kScanCodeWhite, kScanCodeWhite}};  // per window (strips)
};

// Reflectance 0..1 of the sheet at image pixel x (left to right), line y, channel c
// (0 red, 1 green, 2 blue) of a side (0 front, 1 back).
using ReflectanceFn = std::function<double(int side, int32_t x, int32_t y, int channel)>;
// The same for a whole line at once: out[c][x] for the n pixels of line y (y >= 0) of a
// side, for the three channels. Much cheaper per pixel than ReflectanceFn.
using ReflectanceRowFn = std::function<void(int side, int32_t y, int32_t n, const std::array<double*, 3>& out)>;

class VirtualSensor {
 public:
  explicit VirtualSensor(const SensorConfig& config = {});

  const SensorConfig& config() const { return m_config; }

  // Registers persist across scans until set again.
  void setRegisters(int side, const SensorRegisters& regs);
  SensorRegisters registers(int side) const;
  // The SET ADJUST DATA payload: per side gain R, G, B; 0; offset R, G, B; 0; LED R, G, B as
  // big-endian 16-bit words; six zero bytes. False (nothing changed) for another length.
  bool setAdjustData(const uint8_t* data, std::size_t size);

  // Lamp choice for grey rows (scan-mode page 0x36): drop-out 1 red, 2 green, 3 blue;
  // enhance likewise. Zero for both lights all three LEDs.
  void setLampSelection(int side, uint8_t dropout, uint8_t enhance);

  // Pixels of one side at a resolution: maxWidth1200 * res / 1200.
  int32_t pixelsPerSide(int32_t xResolution) const;
  // Bytes of one packed 12-bit row of n samples as the driver sizes it: 2 * ((12n/8 + 1) / 2).
  static int32_t packedRowBytes(int32_t samples);

  // A calibration strip: request.lines lines of packed 12-bit rows over the full width
  // (times the window count). Code 0xFF scans with the LEDs off; any other code scans the
  // white calibration area lit by the current LED registers.
  // Size: lines * rows * packedRowBytes(windows * pixelsPerSide).
  std::vector<uint8_t> calibrationStrip(const ScanRequest& request);

  // Page lines [firstLine, firstLine + count) of 8-bit samples over the full width, lit by
  // the current LED registers. The back side sees sheet line y - backDelayLines; before the
  // sheet (and for a null reflectance) it sees the backing's reflectance.
  // Size: count * rows * windows * pixelsPerSide.
  std::vector<uint8_t> pageLines(const ScanRequest& request, const ReflectanceFn& sheet,
                                 int32_t firstLine, int32_t count, int32_t backDelayLines = 0,
                                 double backingReflectance = 0.0);
  // The same from line reflectances, written to out (count * rows * windows * pixelsPerSide
  // bytes).
  void pageLines(uint8_t* out, const ScanRequest& request, const ReflectanceRowFn& sheet,
                 int32_t firstLine, int32_t count, int32_t backDelayLines = 0,
                 double backingReflectance = 0.0);

  // One 12-bit sample before packing, for a physical pixel in image order. row 0..2 is a
  // colour row, -1 a grey row. Noise is drawn from the sensor's generator.
  uint16_t sample12(int side, int32_t x, int row, int32_t xResolution, double reflectance,
                    bool lit);

  // The block READ BUFFER returns at kLightCurveAddress: all 0xFF (no data) until set.
  const std::vector<uint8_t>& lightCurveBlock() const { return m_lightCurve; }
  // False (nothing changed) unless the block is exactly kLightCurveBlockSize bytes.
  bool setLightCurveBlock(std::vector<uint8_t> block);

 private:
  struct PixelTables {
    std::vector<double> dark;                 // D_s(x)
    std::array<std::vector<double>, 3> gain;  // P_sc(x)
  };
  // What stays fixed along one sensor row: the pixel tables, the front end's gain and offset
  // and each lamp's light per unit reflectance.
  struct RowModel {
    const PixelTables* t = nullptr;
    double amp = 1.0;
    double offset = 0.0;
    std::array<double, 3> light{};
  };
  RowModel rowModel(int side, int row, int32_t xResolution, bool lit);
  uint16_t evaluate(const RowModel& m, int32_t x, double reflectance);
  const PixelTables& tables(int side, int32_t xResolution);
  double ledRate(int side, int channel, int32_t xResolution) const;
  double noise();
  std::array<bool, 3> greyLamps(int side) const;

  SensorConfig m_config;
  std::array<SensorRegisters, 2> m_regs{};
  std::array<uint8_t, 2> m_dropout{};
  std::array<uint8_t, 2> m_enhance{};
  std::map<std::pair<int, int32_t>, PixelTables> m_tables;
  uint64_t m_noiseState;
  std::vector<uint8_t> m_lightCurve;
};

// One curve of a light-curve block, for building device memory contents.
struct LightCurveSpec {
  uint16_t side = 0;
  uint16_t planes = 1;           // 3 for red, green, blue planes
  uint16_t bitsPerEntry = 16;    // 8, 16 or 32
  uint32_t divisor = 1024;
  uint16_t resolution = 300;
  uint16_t layout = 1;           // 1 planar, else the entries of a pixel side by side
  uint32_t flags = 1;            // bit 0: usable
  bool extendedHeader = true;    // 36-byte header with the drop-out and emphasis bytes
  uint8_t dropout = 0;
  uint8_t emphasis = 0;
  std::vector<uint32_t> entries; // planes * n entries, plane after plane
};

// A light-curve block of kLightCurveBlockSize bytes holding the curves, little-endian, the
// rest zero. Empty when the curves do not fit.
std::vector<uint8_t> BuildLightCurveBlock(uint32_t timeStamp,
                                          const std::vector<LightCurveSpec>& curves);

}  // namespace VirtualScanner
