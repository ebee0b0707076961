// What the fake scanning source delivers, shared with the tests that check it.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int FAKE_WIDTH = 41;   // rows are padded in memory strips
inline constexpr int FAKE_HEIGHT = 30;

// Sample c (0 for grey and black and white) of pixel (x, y) of page `page` (from 1).
inline uint8_t FakePixel(int page, int x, int y, int c) {
  return uint8_t((x * 7 + y * 3 + page * 11 + c * 85) & 0xFF);
}

// The content the source writes for a file transfer.
inline std::string FakeFileText(int page, int format, int pixelType, int resolution) {
  return "fake page " + std::to_string(page) + " format " + std::to_string(format) + " pixel type " +
         std::to_string(pixelType) + " at " + std::to_string(resolution) + " dpi\n";
}
