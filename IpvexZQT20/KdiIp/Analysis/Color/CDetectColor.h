// The colour detector behind IsColorImage: reduces the page to the detection resolution,
// optionally filters halftone fringes, then counts runs of colour lines.
//
// Failures are thrown as int codes (-2 memory or a reduced copy of zero size).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Analysis/Color/CKdiResCon.h"
#include "Analysis/Color/DetectColor.h"

class CDetectColor {
public:
    CDetectColor();
    CDetectColor(const CDetectColor&) = delete;
    CDetectColor& operator=(const CDetectColor&) = delete;
    virtual ~CDetectColor() = default;

    // Sets up thresholds and the reducer from a record already widened to the full size;
    // writes the chosen detection resolutions back into it.
    void init(tagDETECT_COLOR_INFO& record);
    // Feeds a strip to the reducer.
    void image(const tagKDIIMAGEINFO* strip);
    void pageimage(const tagKDIIMAGEINFO* page, tagDETECT_COLOR_INFO& record);
    // Takes the reduced copy, filters, paints, counts and writes the decision.
    void end(tagDETECT_COLOR_INFO& record);
    void end(const tagKDIIMAGEINFO* strip, tagDETECT_COLOR_INFO& record);
    void analyze(tagDETECT_COLOR_INFO& record);

    bool IsColor(const uint8_t* pixel) const;
    // Line y of the reduced copy against the line above it.
    bool IsOneLineColor(int32_t y) const;
    int32_t ColorOrGray() const { return ColorOrGrayEx(1, m_reduced.lHeight); }
    int32_t ColorOrGrayEx(int32_t first, int32_t end) const;
    void PaintColorLine() { PaintColorLineEx(1, m_reduced.lHeight); }
    void PaintColorLineEx(int32_t first, int32_t end);

    bool Finished() const { return m_bFinished; }
    int32_t LinesPerRun() const { return m_L; }
    int32_t CountThreshold() const { return m_C; }
    const uint8_t* Table() const { return m_table; }
    const tagKDIIMAGEINFO& Reduced() const { return m_reduced; }

private:
    // The lines the count examines: [first, end).
    void ExaminedLines(int32_t& first, int32_t& end) const;

    int32_t m_L = 5;
    int32_t m_P = 2;
    int32_t m_R = 1;
    int32_t m_count = 0;
    int32_t m_C = 2;
    uint8_t m_table[256];
    std::vector<uint8_t> m_pixels;
    tagKDIIMAGEINFO m_reduced{};
    std::unique_ptr<CKdiResCon> m_reducer;
    bool m_bFinished = false;
    // What end() needs from the record given to init().
    uint32_t m_size = 0;
    uint32_t m_flags = 0;
    int32_t m_pageYRes = 0;
    int32_t m_detYRes = 0;
    int32_t m_docLength = 0;
    int32_t m_docTop = 0;
};
