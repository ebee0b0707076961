// The calibration record that travels between the driver and the calibration engine. The
// driver fills the scan settings and calls AdjustLightFirst; after every strip the engine
// rewrites the register blocks and the scan information in place, and the driver sends the
// register blocks to the scanner (SET ADJUST DATA) before the next strip.
//
// Both records are pointer-free and keep their exact sizes; the in-process form is the host's
// little-endian layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kdi::Ipvex::ZQNimbo {

#pragma pack(push, 1)

// Register block of one side, sent to the scanner unchanged. Index 0 red, 1 green, 2 blue;
// the calibration writes one value to all three gain and all three offset bytes.
struct tagADJUSTDATA {
  uint8_t Gain1[3];
  uint8_t Reserved1;
  uint8_t Offset1[3];
  uint8_t Reserved2;
  uint16_t RedLED;
  uint16_t GreenLED;
  uint16_t BlueLED;
  uint16_t Reserved3;
  uint16_t Reserved4;
  uint16_t Reserved5;
};

struct tagADJUSTINFO {
  uint32_t ulSize;            // 68; not checked
  uint8_t bDuplex;            // non-zero: calibrate the back side too
  uint8_t Reserved[3];
  int32_t lXResolution;       // 300 or 600
  int32_t ScanMode;           // 2 colour, 1 grey or black-and-white
  int32_t FrontLightSorce;    // light-source codes, kLightSource*
  int32_t BackLightSorce;
  tagADJUSTDATA FrontAdjustInfo;
  tagADJUSTDATA BackAdjustInfo;
  // [0] scan code of the front side's next strip, [1] of the back side's; [2] 1 once the
  // calibration is complete; [3] unused.
  uint8_t ScanInfo[4];
};

#pragma pack(pop)

static_assert(sizeof(tagADJUSTDATA) == 20);
static_assert(offsetof(tagADJUSTDATA, Offset1) == 4);
static_assert(offsetof(tagADJUSTDATA, RedLED) == 8);
static_assert(offsetof(tagADJUSTDATA, Reserved5) == 18);
static_assert(sizeof(tagADJUSTINFO) == 68);
static_assert(offsetof(tagADJUSTINFO, lXResolution) == 8);
static_assert(offsetof(tagADJUSTINFO, ScanMode) == 12);
static_assert(offsetof(tagADJUSTINFO, FrontLightSorce) == 16);
static_assert(offsetof(tagADJUSTINFO, BackLightSorce) == 20);
static_assert(offsetof(tagADJUSTINFO, FrontAdjustInfo) == 24);
static_assert(offsetof(tagADJUSTINFO, BackAdjustInfo) == 44);
static_assert(offsetof(tagADJUSTINFO, ScanInfo) == 64);

constexpr uint32_t kAdjustInfoSize = sizeof(tagADJUSTINFO);

// ScanMode values.
constexpr int32_t kAdjustScanModeGray = 1;
constexpr int32_t kAdjustScanModeColor = 2;

// Light-source codes: which LEDs stay on once the calibration is complete.
constexpr int32_t kLightSourceWhite = 0;      // red, green, blue
constexpr int32_t kLightSourceRed = 1;        // drop-out red: red only
constexpr int32_t kLightSourceGreen = 2;
constexpr int32_t kLightSourceBlue = 3;
constexpr int32_t kLightSourceGreenBlue = 4;  // colour enhance
constexpr int32_t kLightSourceRedBlue = 5;
constexpr int32_t kLightSourceRedGreen = 6;

// Scan codes in ScanInfo[0] and [1], sent in place of the window id.
constexpr uint8_t kAdjustScanCodeWhite = 0xFE;  // white calibration area, LEDs as set
constexpr uint8_t kAdjustScanCodeDark = 0xFF;   // LEDs off

}  // namespace Kdi::Ipvex::ZQNimbo
