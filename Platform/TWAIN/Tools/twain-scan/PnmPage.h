// A page taken by memory transfer: strips of rows placed at their row offset, then written
// as a PNM file (P4 for one bit per pixel, P5 for grey, P6 for colour).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace twainscan {

class PnmPage {
public:
    // bitsPerPixel 1 (black and white), 8 (grey) or 24 (colour). zeroIsBlack: the source's
    // pixel flavour for one-bit pages (a set bit is white).
    bool begin(uint32_t width, uint32_t bitsPerPixel, bool zeroIsBlack, std::string* error);
    // Rows of `bytesPerRow` bytes (at least the page's row size) starting at row `y`.
    bool addRows(const uint8_t* data, uint32_t bytesPerRow, uint32_t y, uint32_t rows, std::string* error);
    uint32_t rows() const { return m_rows; }
    uint32_t width() const { return m_width; }
    // "pbm", "pgm", "ppm".
    const char* extension() const;
    // Writes the file whole (through a temporary file beside it).
    bool write(const std::string& path, std::string* error) const;

private:
    uint32_t m_width = 0, m_bits = 0, m_rowBytes = 0, m_rows = 0;
    bool m_zeroIsBlack = true;
    std::vector<uint8_t> m_data;
};

}  // namespace twainscan
