// First-generation simplex edge-scan engine. Reads the page line by line as it arrives in
// strips, records per column where the picture changes against the line a few lines earlier
// (the top edge and the bottom edge), and fits the slant from the top profile and the
// corners from both profiles; implausible answers fall back to the scanned area less the
// margins.
//
// Use: Initialize with the first strip's geometry, first / mid / last with the strips, then
// result (which may be asked again with new late fields). Strips whose first line is uniform
// are skipped unless ulFlags bit 16 is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Detection/Common/CSimplexBandEngine.h"
#include "Detection/Common/DetectionTypes.h"
#include "Detection/Engines/CCalcEdge.h"
#include "Detection/Engines/CDetectSize3.h"
#include "Detection/Image/CImg.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CDetectSize : public CSimplexBandEngine {
public:
    struct tagOPTION {
        uint32_t ulSize;  // 64
        tagEDGEPOINT ptSensor[2];  // check points; used only when all four words are >= 0
        int32_t lPaperWidth;
        int32_t lPaperLength;   // lines, 0 none
        int32_t lBottomMargin;
        int32_t lTopMargin;     // lines
        int32_t lLeftMargin;    // columns
        int32_t lRightMargin;   // columns
        int32_t lThreshold1;    // < 0: 10
        int32_t lThreshold2;    // < 0: 50
        int32_t lInset;         // < 0: 1 mm
        int32_t lLineDistance;  // < 1: 1 mm of lines
        uint32_t ulFlags;       // bit 16: also examine strips whose first line is uniform
    };
    static_assert(sizeof(tagOPTION) == 64);

    using tagDETECTSIZEINFO = CDetectSize3::tagDETECTSIZEINFO;
    static constexpr uint32_t kExamineUniformStrips = 0x10000u;

    CDetectSize();
    virtual ~CDetectSize();

    // 0; kBadParameter for an option size other than 64, a resolution below 1 or a zero
    // stride; kNoMemory when a buffer cannot be had.
    int32_t Initialize(const CImg::tagIMGSET& firstStrip, const tagOPTION& option);
    virtual int32_t result(tagDETECTSIZEINFO& info, const tagOPTION& option);
    // Whole page at once: kBadParameter when info.ulSize is not 60.
    virtual int32_t result(const CImg::tagIMGSET& image, tagDETECTSIZEINFO& info, const tagOPTION& option);

    const std::vector<int32_t>& profile(int i) const { return m_EdgePoints[static_cast<size_t>(i)]; }
    int32_t comparisons() const { return m_calc.comparisons(); }
    // The geometry given to Initialize.
    const CImg::tagIMGSET& geometry() const { return m_set; }

protected:
    int32_t piece(const CImg::tagIMGSET& strip) override;
    bool is_artful_image(const uint8_t* line) const;
    void roll_back_result(tagDETECTSIZEINFO& info) const;

    CImg::tagIMGSET m_set{};
    tagOPTION m_opt{};
    int32_t m_inset = 0;
    int32_t m_tolerance = 0;  // 10 mm of columns
    std::vector<int32_t> m_EdgePoints[4];
    CCalcEdge m_calc;
};

// Reads the brightening and darkening profiles directly, without fitting; nothing creates it.
class IPVEX_EXPORT CDetectSize2 : public CDetectSize {
public:
    using CDetectSize::result;
    int32_t result(tagDETECTSIZEINFO& info, const tagOPTION& option) override;
};
