// Duplex edge-scan engine. Both images of a duplex sheet are scanned at once; each sensor
// sees one edge's shadow well (the bottom edge's in the first image, the top edge's in the
// second). One shadow-edge filter runs over each image line by line as bands arrive; at
// result time each image's edge is mirrored into the other image's coordinates, so both
// sides get a top and a bottom edge, from which slant, rectangle and corners follow.
//
// Use: Initialize, then bands of both images of equal geometry through first / mid / last,
// then result with bFirstSide 1 (first image) and with bFirstSide 0 (second image). Detection
// failures never surface: each answer falls back to the scanned area less the margins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Detection/Common/CShadowEdgeRunner.h"
#include "Detection/Common/DetectionTypes.h"
#include "Detection/Engines/CDetectSize3.h"
#include "Detection/Image/CImg.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CDetectSizeWithDuplex2 {
public:
    struct tagOPTION {
        uint32_t ulSize;  // 96
        tagEDGEPOINT ptSensor[2];  // not read
        int32_t lPaperWidth;
        int32_t lPaperLength;   // lines, 0 none
        int32_t lBottomMargin;  // lines
        int32_t lTopMargin;     // lines
        int32_t lLeftMargin;    // pixels
        int32_t lRightMargin;   // pixels
        int32_t lThreshold1;    // not read
        int32_t lThreshold2;    // not read
        int32_t lInset;         // < 0: 1 mm
        int32_t lTrimWidth;     // millimetres; < 0: 5
        int32_t lSensorOffset;  // lines between the two images
        uint8_t bFirstSide;     // at result time: 1 the first image's answer, 0 the second's
        int32_t lThresholdF;    // < 0: 40
        int32_t lThresholdB;    // < 0: 40
        int32_t lDarkLevelF;    // < 0: 100
        int32_t lDarkLevelB;    // < 0: 100
        uint8_t bBottomSlantF;
        uint8_t bBottomSlantB;
        uint8_t bReverseFirst;  // image 1 fed from its last line up, both with top filters
        uint32_t ulFlags;       // bit 0: one-step filters; bit 1: skip the length checks
        int32_t lMedianSpan;    // micrometres when above 0
    };
    static_assert(sizeof(tagOPTION) == 96);
    static_assert(offsetof(tagOPTION, bFirstSide) == 64);
    static_assert(offsetof(tagOPTION, bBottomSlantF) == 84);
    static_assert(offsetof(tagOPTION, ulFlags) == 88);

    using tagDETECTSIZEINFO = CDetectSize3::tagDETECTSIZEINFO;

    // The shared shadow-edge filters (Detection/Common) in their current style.
    using CEdge = CShadowEdgeProfile;
    using CEdgeFlt = CShadowEdgeFilter;
    using CEdgeFlt_TopShadowEdge = CTopShadowFilter;
    using CEdgeFlt_TopShadowEdge2 = CTopShadowFilter2;
    using CEdgeFlt_BtmShadowEdge = CBottomShadowFilter;
    using CEdgeFlt_BtmShadowEdge2 = CBottomShadowFilter2;
    using CEdgeFltRunner = CShadowEdgeRunner;

    CDetectSizeWithDuplex2();
    virtual ~CDetectSizeWithDuplex2();

    // 0; kBadParameter for an option size other than 96 or a resolution below 1; kNoMemory
    // when a filter cannot be created.
    int32_t Initialize(const CImg::tagIMGSET& imageF, const CImg::tagIMGSET& imageB, const tagOPTION& option,
                       bool exchange);
    int32_t first(const CImg::tagIMGSET& bandF, const CImg::tagIMGSET& bandB) { return piece(bandF, bandB); }
    int32_t mid(const CImg::tagIMGSET& bandF, const CImg::tagIMGSET& bandB) { return piece(bandF, bandB); }
    // 0 for two empty bands; kBadOrder when only one is empty or a band has a buffer without
    // lines or lines without a buffer.
    int32_t last(const CImg::tagIMGSET& bandF, const CImg::tagIMGSET& bandB);
    // Always 0; takes lPaperWidth to lRightMargin and bFirstSide from `option`.
    int32_t result(tagDETECTSIZEINFO& info, const tagOPTION& option);
    int32_t get_current_option(tagOPTION& option) const;

    const CEdgeFltRunner* runner() const { return m_runner.get(); }

private:
    int32_t piece(const CImg::tagIMGSET& bandF, const CImg::tagIMGSET& bandB);
    bool calc_slant_core(const std::vector<int32_t>& v, int32_t a, int32_t b, bool top, tagEDGEPOINT& slant) const;
    void answer(tagDETECTSIZEINFO& info, bool imageTwo, bool sideF);
    void roll_back_result(tagDETECTSIZEINFO& info, int32_t width, int32_t shift) const;

    bool m_exchange = false;
    tagOPTION m_opt{};
    std::unique_ptr<CEdgeFltRunner> m_runner;
    int32_t m_fiveMm = 0;
    int32_t m_inset = 0;
    CImg::tagIMGSET m_geoF{};
    CImg::tagIMGSET m_geoB{};
};
