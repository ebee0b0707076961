// Simplex edge-scan size engine. Finds a scanned sheet's top and bottom edges, its slant, its
// bounding rectangle and four corners while the page streams through band by band, then
// checks the answer for plausibility and falls back to the scanned area less the margins.
//
// Use: Initialize, first / mid... / last with the bands, result. Every band has the width
// given to Initialize. Only one 8-bit channel is read: the page itself, or the green samples
// of a 24-bit page. Detection failures never surface as errors: result always fills the
// answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Detection/Common/CSimplexBandEngine.h"
#include "Detection/Common/DetectionTypes.h"
#include "Detection/Engines/CCalcEdge3.h"
#include "Detection/Image/CImg.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CDetectSize3 : public CSimplexBandEngine {
public:
    struct tagOPTION {
        uint32_t ulSize;  // 76
        tagEDGEPOINT ptSensor[2];  // top-edge check points; any negative word: no check
        int32_t lPaperWidth;
        int32_t lPaperLength;   // expected length in lines, 0 none
        int32_t lBottomMargin;  // lines
        int32_t lTopMargin;     // lines
        int32_t lLeftMargin;    // pixels
        int32_t lRightMargin;   // pixels
        int32_t lThreshold1;    // < 0: 10
        int32_t lThreshold2;    // < 0: 50
        int32_t lInset;         // < 0: 1 mm
        int32_t lLineDistance;  // < 1: 1.5 mm of lines
        int32_t lRunLimit;      // < 1: 1.5 mm of lines
        int32_t lDarkLevel;     // < 1: 100; clamped to 0..255
        uint32_t ulFlags;
        uint8_t bTopShadow;     // 1: top edge from its shadow, bottom from the brightness step
        uint8_t bBottomSlant;   // take the slant from the bottom edge when it was found
    };
    static_assert(sizeof(tagOPTION) == 76);
    static_assert(offsetof(tagOPTION, lThreshold1) == 44);
    static_assert(offsetof(tagOPTION, bTopShadow) == 72);

    // Corners: for an unslanted page (left, bottom), (right, bottom), (right, top),
    // (left, top). lBottom is the sheet's largest line, lTop its smallest.
    struct tagDETECTSIZEINFO {
        uint32_t ulSize;  // 60
        tagEDGEPOINT ptCorner[4];
        tagEDGEPOINT vSlant;
        int32_t lLeft;
        int32_t lBottom;
        int32_t lRight;
        int32_t lTop;
    };
    static_assert(sizeof(tagDETECTSIZEINFO) == 60);

    CDetectSize3();
    virtual ~CDetectSize3();

    // 0; kBadParameter for an option size other than 76 or a resolution below 1; kNoMemory
    // for a page width of 0 or when the searcher's memory cannot be had.
    int32_t Initialize(const CImg::tagIMGSET& page, const tagOPTION& option);
    // Always 0; the answer is filled with fall-back values when detection failed. Meant to be
    // called once per page (the profiles are reworked in place). Takes lPaperWidth to
    // lRightMargin from `option`.
    virtual int32_t result(tagDETECTSIZEINFO& info, const tagOPTION& option);
    // Whole page in one call: kBadParameter when info.ulSize is not 60.
    virtual int32_t result(const CImg::tagIMGSET& page, tagDETECTSIZEINFO& info, const tagOPTION& option);

    bool IsTooLongPaper() const;

    // Profiles for inspection: 0 first darkening, 1 first brightening, 2 shadow entry,
    // 3 shadow exit, 4 border edge, 5 shadow edge.
    const std::vector<int32_t>& profile(int i) const { return m_EdgePoints[static_cast<size_t>(i)]; }
    int32_t comparisons() const { return m_calc.comparisons(); }

private:
    struct Geometry {
        int32_t width, height, xdpi, ydpi;
    };
    struct EdgeFit {
        tagEDGEPOINT slant{1, 0};
        int32_t left = 0, right = -1;
        bool ok = false;
    };

    int32_t piece(const CImg::tagIMGSET& band) override;
    void revise_edge_data();
    void revise_resolution();
    void calc_slant_and_rect();
    EdgeFit calc_slant_and_width_core(std::vector<int32_t>& v, bool top);
    void calc_rect();
    void calc_points();
    void set_pos_from_rct();
    void set_pos_from_edge();
    void make_result(tagDETECTSIZEINFO& info);
    void revise_datas();
    void revise_result(tagDETECTSIZEINFO& info);
    bool check_inner_error(const tagDETECTSIZEINFO& info) const;
    bool check_image_length(const tagDETECTSIZEINFO& info) const;
    bool check_sensor_pos(const tagDETECTSIZEINFO& info) const;
    bool check_document_line() const;
    void roll_back_result(tagDETECTSIZEINFO& info) const;
    void roll_back_slant_result(tagDETECTSIZEINFO& info) const;

    std::vector<int32_t>& topEdge() { return m_EdgePoints[m_opt.bTopShadow ? 5 : 4]; }
    std::vector<int32_t>& bottomEdge() { return m_EdgePoints[m_opt.bTopShadow ? 4 : 5]; }
    const std::vector<int32_t>& topEdge() const { return m_EdgePoints[m_opt.bTopShadow ? 5 : 4]; }
    const std::vector<int32_t>& bottomEdge() const { return m_EdgePoints[m_opt.bTopShadow ? 4 : 5]; }

    Geometry m_scanned{};
    Geometry m_work{};
    int32_t m_bpp = 8;
    int32_t m_order = 0;
    int32_t m_ppcm = 0;
    int32_t m_inset = 0;
    std::vector<int32_t> m_EdgePoints[6];
    tagEDGEPOINT m_slant{1, 0};
    tagEDGEPOINT m_slants[2]{{1, 0}, {1, 0}};
    int32_t m_left = 0, m_bottom = 0, m_right = 0, m_top = 0;
    tagEDGEPOINT m_corner[4]{};
    bool m_edgeExtent = false;
    bool m_topReference = false;
    tagEDGEPOINT m_polyline[3]{};
    tagOPTION m_opt{};
    CCalcEdge3 m_calc;
};
