// The moiré engine: horizontal mask-and-decimate, then a vertical window of the mask's height
// over the lines, keeping its window and its place in the vertical table between strips.
// Also serves the vertical mask alone (every line selected, no horizontal pass).
#pragma once

#include <cstdint>
#include <vector>

#include "Analysis/Moire/ReduceMoire.h"

class CKdiReduceMoire {
public:
    // horizontal false: the vertical pass alone over every line (lines keep their width).
    CKdiReduceMoire(const KdiMoireMask& mask, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                    int32_t dstHeight, bool horizontal);

    // Starts a page (forgets any lines held from an earlier one).
    void BeginPage();
    // Feeds a strip; writes the output lines into dst and sets dst's height to their number.
    // last: the page ends with this strip, the window continues with copies of its last line.
    // Returns MOIRE_ERR_SIZE for images the engine does not take.
    int Strip(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src, bool last);

    int32_t LinesOut() const { return m_nOut; }
    int32_t Taps() const { return static_cast<int32_t>(m_taps.size()); }

private:
    void HorizontalLine(const unsigned char* src, int32_t width, int32_t channels, unsigned char* out);
    void VerticalLine(int64_t centre, unsigned char* out) const;
    const unsigned char* Held(int64_t line) const;

    std::vector<int16_t> m_taps;
    KdiMoireMask m_mask;
    bool m_bHorizontal;
    int32_t m_nSrcWidth;
    int32_t m_nSrcHeight;
    int32_t m_nDstWidth;
    int32_t m_nDstHeight;
    std::vector<uint16_t> m_xTable;
    std::vector<uint16_t> m_yTable;
    std::vector<unsigned char> m_pad;     // one source line with its ends repeated
    std::vector<unsigned char> m_window;  // ring of taps lines, each m_lineBytes long
    int32_t m_lineBytes = 0;               // bytes of one horizontally processed line
    int32_t m_channels = 0;
    int64_t m_nIn = 0;    // lines received this page
    int64_t m_nNext = 0;  // next source line to consider for output
    int32_t m_nOut = 0;   // lines output this page
};
