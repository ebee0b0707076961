// Feeds both images of a duplex sheet line by line to their shadow-edge filters and, once,
// finishes the edges and mirrors each into the other image's columns. Image 1 carries the
// bottom filter (a top filter when it is fed from its last line up), image 2 the top filter.
// Both duplex engines drive one runner; what tells them apart is in `ShadowEdgeRunOptions`.
#pragma once

#include <cstdint>
#include <memory>

#include "Detection/Common/CImgLineBuffer.h"
#include "Detection/Common/CShadowEdgeFilter.h"
#include "Detection/Image/CImg.h"
#include "IpvexExport.h"

struct ShadowEdgeRunOptions {
    ShadowEdgeStyle style = ShadowEdgeStyle::Current;
    int32_t trimMillimetres = 5;
    int32_t medianSpan = 0;     // micrometres; 0 or less keeps the filters' own
    int32_t sensorOffset = 0;   // lines from image 1 to image 2
    int32_t darkLevel1 = 100, threshold1 = 40;
    int32_t darkLevel2 = 100, threshold2 = 40;
    bool reverseFirst = false;  // image 1 fed from its last line up, both with top filters
    bool oneStep = false;       // the filters that compare against the next line only
    bool narrowerWidth = false; // both filters examine the narrower image's width
};

class IPVEX_EXPORT CShadowEdgeRunner {
public:
    // false when a filter cannot be created.
    bool init(const CImg::tagIMGSET& image1, const CImg::tagIMGSET& image2, const ShadowEdgeRunOptions& options);
    void runLine(const uint8_t* line1, const uint8_t* line2);
    bool stackRemainImg();
    void fixEdge();

    CShadowEdgeFilter& filter1() { return *m_flt1; }
    CShadowEdgeFilter& filter2() { return *m_flt2; }
    const CShadowEdgeFilter& filter1() const { return *m_flt1; }
    const CShadowEdgeFilter& filter2() const { return *m_flt2; }
    // Image 2's edge in image 1's columns, and image 1's edge in image 2's columns.
    CShadowEdgeProfile& mirrorIn1() { return m_mirror1; }
    CShadowEdgeProfile& mirrorIn2() { return m_mirror2; }
    int32_t window() const { return m_window; }
    int32_t linesFed() const { return m_fed; }
    bool reverse() const { return m_reverse; }

private:
    std::unique_ptr<CShadowEdgeFilter> m_flt1, m_flt2;
    CShadowEdgeProfile m_mirror1, m_mirror2;
    CImgLineBuffer m_queRemainImgF, m_queRemainImgB;
    CImg::tagIMGSET m_geo1{}, m_geo2{};
    int32_t m_width1 = 0, m_width2 = 0;
    int32_t m_offset = 0;
    int32_t m_dark1 = 100, m_dark2 = 100, m_thr1 = 40, m_thr2 = 40;
    int32_t m_window = 1;
    bool m_fixed = false;
    bool m_reverse = false;
    int32_t m_fed = 0;
};

// Both duplex engines' option defaults, each taken where the field is below 0: the corners'
// inset one millimetre of `xdpi` columns, the trim five millimetres, each image's threshold 40
// and dark level 100.
IPVEX_EXPORT void DefaultShadowEdgeOptions(int32_t xdpi, int32_t& inset, int32_t& trimMillimetres,
                                           int32_t& threshold1, int32_t& threshold2, int32_t& darkLevel1,
                                           int32_t& darkLevel2);

// A runner set up for the two images; null when memory is short.
IPVEX_EXPORT std::unique_ptr<CShadowEdgeRunner> MakeShadowEdgeRunner(const CImg::tagIMGSET& image1,
                                                                     const CImg::tagIMGSET& image2,
                                                                     const ShadowEdgeRunOptions& options);

// The duplex engines' band calls. `geo` is the engine's first image; with `exchange` the
// first band of each pair goes to image 2. kBadParameter without a runner or for bands of
// unequal geometry; kNoMemory when the queued lines cannot be kept.
IPVEX_EXPORT int32_t FeedDuplexBands(CShadowEdgeRunner* runner, const CImg::tagIMGSET& geo,
                                     const CImg::tagIMGSET& bandF, const CImg::tagIMGSET& bandB, bool exchange);
// The last pair: 0 for two empty bands; kBadOrder when only one is empty or a band has a
// buffer without lines or lines without a buffer; otherwise as FeedDuplexBands.
IPVEX_EXPORT int32_t FeedLastDuplexBands(CShadowEdgeRunner* runner, const CImg::tagIMGSET& geo,
                                         const CImg::tagIMGSET& bandF, const CImg::tagIMGSET& bandB, bool exchange);
