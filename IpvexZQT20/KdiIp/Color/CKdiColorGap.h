// The colour-gap engine of one page: a ring of the last 16 input lines, a ring of per-pixel
// marks, and per column the class of the pixel above and the ring row where an open candidate
// span began. Output lags input by COLORGAP_DELAY_LINES lines.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Color/ColorGapCorrect.h"
#include "Detection/Image/CImg.h"

class IPVEX_EXPORT CKdiColorGap {
public:
    static constexpr int32_t kRing = 16;
    static constexpr int32_t kSpanLimit = 12;  // rows a span may age before it is marked in pieces

    struct tagPRELINEINFO {
        uint8_t btColorDat;  // class of the pixel in the line above
        int32_t start;       // ring row where an open span began, -1 when none
    };

    // Allocates the tables and rings for src and loads the tables from the record (a copy of at
    // most COLORGAPINFO_SIZE bytes, zero beyond the caller's size). Writes the delay into the
    // caller's record. False when memory is short.
    bool Init(const tagKDIIMAGEINFO* src, COLORGAPINFO* info);

    // Strip path.
    void FirstProcess(const tagKDIIMAGEINFO* src);
    void Process(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src, bool first);
    void ProcessLast(tagKDIIMAGEINFO* dst);
    // Whole page at once; false when dst and src are different images of different sizes.
    bool PageProcess(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src);

    // Lines taken in and not yet written out.
    int32_t HeldBack() const { return m_lineCount < COLORGAP_DELAY_LINES ? m_lineCount : COLORGAP_DELAY_LINES; }
    int32_t LineCount() const { return m_lineCount; }
    int32_t Width() const { return m_width; }
    const uint8_t* ClassTable() const { return pByteTable.get(); }
    const uint8_t* JudgeTable() const { return pJudgeTable.get(); }
    uint8_t* MarkRow(int32_t r) const;

    // One mark row, exposed for its neighbour rule: fills one-column gaps and drops lone marks.
    static void SideCheckRow(uint8_t* m, int32_t width);
    // Moves the class of every colour word to the index of the sample order given.
    static void CorrectTableinLightOrder(uint8_t* table, int32_t order);

private:
    static int32_t ring(int32_t r) { return ((r % kRing) + kRing) % kRing; }
    void Search(const uint8_t* line, int32_t i);
    void SideCheck(int32_t r) { SideCheckRow(MarkRow(ring(r)), m_width); }
    // endLine: index of the line after the page's last line.
    void SideCheckLast(int32_t endLine);
    void Correct(uint8_t* line, int32_t y) const;
    void Seed(const uint8_t* line);
    uint8_t* RingLine(int32_t i) const;
    void Append(tagKDIIMAGEINFO* dst, int32_t written, const uint8_t* line) const;

    std::unique_ptr<CImg> m_BuffImg;
    std::unique_ptr<CImg> m_ColorGapMap;
    std::vector<tagPRELINEINFO> m_PreLineInfo;
    int32_t m_lineCount = 0;
    std::unique_ptr<uint8_t[]> pByteTable;
    std::unique_ptr<uint8_t[]> pJudgeTable;
    int32_t m_width = 0;
};
