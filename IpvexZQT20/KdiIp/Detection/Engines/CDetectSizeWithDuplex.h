// First-generation duplex shadow-edge engine. The leading edge's shadow is sought in one
// image and the trailing edge's in the other; each side's missing edge is taken from the
// other side, mirrored left to right and shifted by the line offset between the sensors.
// Slant (from the top profile), bounds and corners follow as in the first-generation
// simplex engine.
//
// Images: F is the front (first argument) and B the back, swapped when asked at set-up. The
// bottom shadow is sought in image F, the top shadow in image B.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Detection/Common/CShadowEdgeRunner.h"
#include "Detection/Common/DetectionTypes.h"
#include "Detection/Engines/CDetectSize.h"
#include "Detection/Image/CImg.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CDetectSizeWithDuplex {
public:
    struct tagOPTION {
        uint32_t ulSize;  // 84
        tagEDGEPOINT ptSensor[2];  // not read
        int32_t lPaperWidth;
        int32_t lPaperLength;   // lines, 0 none
        int32_t lBottomMargin;  // not read
        int32_t lTopMargin;
        int32_t lLeftMargin;
        int32_t lRightMargin;
        int32_t lThreshold1;    // not read
        int32_t lThreshold2;    // not read
        int32_t lInset;         // < 0: 1 mm
        int32_t lTrimWidth;     // millimetres; < 0: 5
        int32_t lSensorOffset;  // lines
        uint8_t bFirstSide;     // at result time: 1 the front, 0 the back
        int32_t lTopContrast;     // < 0: 40
        int32_t lBottomContrast;  // < 0: 40
        int32_t lTopDarkness;     // < 0: 100
        int32_t lBottomDarkness;  // < 0: 100
    };
    static_assert(sizeof(tagOPTION) == 84);
    static_assert(offsetof(tagOPTION, bFirstSide) == 64);

    using tagDETECTSIZEINFO = CDetectSize::tagDETECTSIZEINFO;

    // The shared shadow-edge filters in their first-generation style.
    class CEdge;
    using CEdgeFlt = CShadowEdgeFilter;
    class CEdgeFlt_TopShadowEdge;
    class CEdgeFlt_BtmShadowEdge;
    using CEdgeFltRunner = CShadowEdgeRunner;

    CDetectSizeWithDuplex();
    virtual ~CDetectSizeWithDuplex();

    // 0; kBadParameter for an option size other than 84 or a resolution below 1; kNoMemory.
    int32_t Initialize(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back, const tagOPTION& option, bool swap);
    int32_t first(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back) { return piece(front, back); }
    int32_t mid(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back) { return piece(front, back); }
    // 0 for two strips without buffer and lines; kBadOrder for any other half-empty pair.
    int32_t last(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back);
    // Always 0; takes lPaperWidth to lRightMargin and bFirstSide from `option`.
    int32_t result(tagDETECTSIZEINFO& info, const tagOPTION& option);

    const CEdgeFltRunner* runner() const { return m_runner.get(); }

private:
    int32_t piece(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back);

    tagOPTION m_opt{};
    bool m_swap = false;
    std::unique_ptr<CEdgeFltRunner> m_runner;
    int32_t m_fiveMm = 0;
    int32_t m_inset = 0;
    CImg::tagIMGSET m_geoF{}, m_geoB{};
};
