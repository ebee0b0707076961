// CBinFilter: the one-pass bi-level pattern filter. Every pixel's 3 × 3 neighbourhood is coded
// in nine bits (bit 8 upper left … bit 4 the pixel … bit 0 lower right, 1 = set) and the pixel
// is inverted when the mode's pattern table lists the code. The filter runs top-down and sees
// its own output in the row above; the page's first and last rows pass unchanged.
//
// Strip protocol: Start takes a strip (the page's first when the object has not started),
// Rect filters it, Finish writes the row still held and frees the line buffer. The first strip
// of a page writes one row fewer than it reads; Written() tells the rows of the last call.
#pragma once

#include <vector>

#include "Binarization/CKdiIP.h"
#include "Enhance/BinFilter/BinFilterInfo.h"

class CBinFilter : public CKdiIP {
public:
    CBinFilter();
    using CKdiIP::Start;
    void Line() override;
    void Rect() override;
    void Finish() override;
    virtual void SetMode(uint32_t mode);
    virtual bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record);

    int32_t Written() const { return m_written; }
    bool Flag(uint32_t code) const { return m_pattern[code & 511] != 0; }
    void InitMode();
    void ReleaseLineBuff();

protected:
    // Copies the row into the destination and steps the destination.
    void PutRow(const uint8_t* row);
    // Takes the next source line into line (a buffer row) and steps the source.
    void TakeLine(uint8_t* line);

    tagBINFILTERINFO m_info{};
    uint8_t* m_pDst = nullptr;
    const uint8_t* m_pSrc = nullptr;
    int32_t m_lines = 0;
    int32_t m_srcSync = 0;
    int32_t m_dstSync = 0;
    std::vector<uint8_t> m_buffer;  // upper, centre and work rows
    uint8_t* m_pUpper = nullptr;
    uint8_t* m_pCentre = nullptr;
    uint8_t* m_pWork = nullptr;
    uint8_t m_pattern[512] = {};
    uint32_t m_mode = 0;

    bool m_started = false;
    bool m_hasUpper = false;
    bool m_hasCentre = false;
    int32_t m_rowBytes = 0;  // bytes of a buffer row
    int32_t m_written = 0;
};
