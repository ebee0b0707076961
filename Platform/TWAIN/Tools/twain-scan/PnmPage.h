// A page taken by memory transfer, written as a PNM file (P4 for one bit per pixel, P5 for
// grey, P6 for colour) while it arrives: each strip goes from the transfer buffer straight
// to its place in the file, in one write, with no copy of its rows. The file is written
// under a temporary name beside its place and renamed into place when the page is whole.
#pragma once

#include <cstdint>
#include <string>

namespace twainscan {

class PnmPage {
public:
    PnmPage() = default;
    ~PnmPage();
    PnmPage(const PnmPage&) = delete;
    PnmPage& operator=(const PnmPage&) = delete;

    // "pbm", "pgm", "ppm" for 1, 8 and 24 bits per pixel.
    static const char* Extension(uint32_t bitsPerPixel);

    // Starts the page at `path`. bitsPerPixel 1 (black and white), 8 (grey) or 24 (colour).
    // zeroIsBlack: the source's pixel flavour for one-bit pages (a set bit is white).
    // announcedRows: the page's length as the source announced it (0 when not known); the
    // rows go where a header for that length ends, so a page of the announced length needs
    // no byte moved when it is done.
    bool begin(const std::string& path, uint32_t width, uint32_t bitsPerPixel, bool zeroIsBlack,
               uint32_t announcedRows, std::string* error);
    // Rows of `bytesPerRow` bytes (at least the page's row size) starting at row `y`, in any
    // order; rows never given are black in grey and colour and white in black and white, as
    // zero bytes are. One-bit rows are turned into PBM's flavour (a set bit is black) in
    // place, in `data`.
    bool addRows(uint8_t* data, uint32_t bytesPerRow, uint32_t y, uint32_t rows, std::string* error);
    uint32_t rows() const { return m_rows; }
    uint32_t width() const { return m_width; }
    // Writes the header for the rows received and renames the file into place.
    bool finish(std::string* error);

private:
    std::string header(uint32_t rows) const;
    bool fail(const char* what, std::string* error);
    // Moves the rows' bytes so that they start at `to` instead of m_dataAt.
    bool moveRows(uint64_t to);
    void discard();

    std::string m_path, m_temp;
    int m_fd = -1;
    uint32_t m_width = 0, m_bits = 0, m_rowBytes = 0, m_rows = 0;
    uint64_t m_dataAt = 0;  // where the rows start in the file
    bool m_zeroIsBlack = true;
};

}  // namespace twainscan
