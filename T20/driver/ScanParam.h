// The scan parameter record: what the data source asks of one scan, and the fields the
// driver writes back (marked "out"). The data source builds it before every scan; the
// driver keeps its own copy for the whole scan. It holds no pointers and never leaves the
// process. Distances are in 1/1200 inch.
#pragma once

#include <cstdint>

struct tagScanParam {
    uint32_t resolution = 0;        // requested X and Y resolution, dpi
    float left = 0;                 // area left edge, a whole number
    float top = 0;                  // area top edge, a whole number
    float width = 0;
    float length = 0;
    uint32_t imageWidth = 0;        // out: finished page width, pixels
    uint32_t imageHeight = 0;       // out: finished page height, lines
    uint32_t pixelType = 0;         // 0 black-and-white, 1 grey, 2 colour, 128 detect
    uint32_t scanXResolution = 0;   // out: optical resolution used, 300 or 600
    uint32_t scanYResolution = 0;   // out: line resolution used
    uint32_t scanLines = 0;         // out: window lines at the scan Y resolution
    uint32_t scanColor = 0;         // out: 1 grey scan, 2 colour scan
    uint8_t batchFeeding = 0;       // every sheet with one SCAN command
    uint8_t detectPageSize = 0;
    uint32_t sides = 0;             // 0 front, 1 back, 2 both
    uint8_t doubleFeedByLength = 0;
    uint8_t doubleFeedByUltrasound = 0;
    uint8_t jamlessFeeding = 0;
    uint8_t previewScan = 0;
    uint32_t blankSkip = 0;         // low 16 bits on/off, high 16 bits sensitivity
    uint8_t blankPage = 0;          // out: the page was judged blank
    uint8_t foldedLargeSize = 0;
    uint32_t orientation = 1;       // 1 upright, 2..4 further quarter turns
    uint8_t deskew = 0;
    uint32_t dropOutFront = 0;      // colour codes: 0 none, 1 red, 2 green, 3 blue
    uint32_t dropOutBack = 0;
    uint32_t colorEnhanceFront = 0;
    uint32_t colorEnhanceBack = 0;
    uint32_t brightnessFront = 0;   // indexes 1..255; 0 in gamma mode
    uint32_t brightnessBack = 0;
    uint32_t contrastFront = 0;
    uint32_t contrastBack = 0;
    uint32_t textEnhanceBrightness = 0;
    uint32_t textEnhanceContrast = 0;
    uint32_t bleedThrough = 0;      // low 16 bits on/off, high 16 bits threshold
    uint32_t inverse = 0;
    uint32_t binarization = 0;      // 0 plain, 1 error diffusion, 2 text enhancement
    uint32_t detectionThreshold = 0;
    uint32_t detectionAmount = 0;
    uint32_t detectedPixelType = 0; // out
    uint32_t edgeEmphasis = 0;      // 1 + level * 65536
    uint32_t reduceMoire = 0;       // low 16 bits on, high 16 bits level - 1
    uint32_t recognizeDirection = 0;
    uint8_t frontGamma[4][256] = {};  // grey, red, green, blue
    uint8_t backGamma[4][256] = {};
    uint32_t autoResolution = 0;
    uint32_t detectedResolution = 0;  // out
    uint8_t removeShadow = 0;
    uint8_t colorSaturation = 0;
    uint8_t rotateFeedingDirection = 0;
    uint8_t detectionMode = 0;      // 0 none, 1, 2
    uint8_t card = 0;               // out: a card lies in the card path
    uint32_t grayDetectionThreshold = 0;
    uint32_t grayDetectionAmount = 0;
    uint32_t ebookFilter = 0;       // level; 0 off
};

// Pixel types.
constexpr uint32_t kPixelTypeBW = 0;
constexpr uint32_t kPixelTypeGray = 1;
constexpr uint32_t kPixelTypeRGB = 2;
constexpr uint32_t kPixelTypeDetect = 128;
