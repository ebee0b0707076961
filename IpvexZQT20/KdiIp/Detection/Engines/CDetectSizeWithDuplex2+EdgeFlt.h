// Shadow-edge filters of the duplex engine and the runner that feeds them. A sheet passing
// the sensor casts a thin dark shadow along one edge onto the brighter background: the top
// filters look for a dark run with a brighter area a few lines above it (the shadow before
// the sheet's top edge), the bottom filters for a dark run with a brighter area a few lines
// below it (the shadow after its bottom edge). Each keeps one edge line per column, -1 none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Detection/Engines/CDetectSizeWithDuplex2.h"
#include "Detection/Engines/CImgLineBuffer.h"

// A per-column profile with a run counter per column.
class IPVEX_EXPORT CDetectSizeWithDuplex2::CEdge {
public:
    virtual ~CEdge() = default;
    // Sizes the profile to the image width: edges -1, counters 0.
    virtual void init(const CImg::tagIMGSET& image);
    // Rescales the columns to square pixels: width x ydpi / xdpi columns, entry i taking the
    // old entry i x xdpi / ydpi. Line values are not changed.
    virtual void normalize(int32_t xdpi, int32_t ydpi);

    // First valid column (the last column when none) and last valid column (0 when none).
    int32_t getLeftEdge() const;
    int32_t getRightEdge() const;
    // Every valid entry e becomes h - e.
    void inverse(int32_t h);

    std::vector<int32_t>& edge() { return m_edge; }
    const std::vector<int32_t>& edge() const { return m_edge; }

protected:
    std::vector<int32_t> m_edge;
    std::vector<int32_t> m_count;
};

class IPVEX_EXPORT CDetectSizeWithDuplex2::CEdgeFlt : public CEdge {
public:
    // Also computes the steps (ceil(dpi / target)) and the reaches in pixels.
    void init(const CImg::tagIMGSET& image) override;
    // Examines line y of the queued lines across the width and updates the profile.
    virtual int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel,
                               int32_t threshold) = 0;
    // Runs no longer than five millimetres are dropped.
    virtual void noizegate(int32_t xdpi, int32_t ydpi);
    virtual int32_t getFltTrgDPI() const = 0;
    virtual int32_t getFltTopTrgDPI() const = 0;
    virtual int32_t getFltBottomTrgDPI() const = 0;
    virtual int32_t getFltLeftTrgDPI() const = 0;
    virtual int32_t getFltRightTrgDPI() const = 0;

    int32_t topReach() const { return m_top; }
    int32_t bottomReach() const { return m_bottom; }

protected:
    int32_t m_stepX = 1, m_stepY = 1;
    int32_t m_top = 0, m_bottom = 0, m_left = 0, m_right = 0;
};

class IPVEX_EXPORT CDetectSizeWithDuplex2::CEdgeFlt_ShadowEdge : public CEdgeFlt {
public:
    using CEdgeFlt::init;
    // Also sets the trim width to mm x ydpi x 10 / 254 (used as a number of columns).
    void init(const CImg::tagIMGSET& image, int32_t trimMillimetres);
    // Walks in from each end for at most the trim width and drops entries until the profile
    // turns the way an edge ends (top form: toward smaller lines).
    void trim(bool top);
    void setMedianSpan(int32_t um) { m_medianSpan = um; }
    int32_t trimWidth() const { return m_trim; }
    int32_t getFltTrgDPI() const override { return 150; }
    int32_t getFltLeftTrgDPI() const override { return 0; }
    int32_t getFltRightTrgDPI() const override { return 0; }

protected:
    // After the run filter: trim, then a median over the valid extent.
    void cleanUp(int32_t xdpi, bool top);

    int32_t m_trim = 0;
    int32_t m_medianSpan = 1000;
};

// Mean of this line and the one before against the line five target pixels above.
class IPVEX_EXPORT CDetectSizeWithDuplex2::CEdgeFlt_TopShadowEdge : public CEdgeFlt_ShadowEdge {
public:
    int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel, int32_t threshold) override;
    void noizegate(int32_t xdpi, int32_t ydpi) override;
    int32_t getFltTopTrgDPI() const override { return 5; }
    int32_t getFltBottomTrgDPI() const override { return 0; }
};

// This line against the line one target pixel above; the column is finished after its first
// run.
class IPVEX_EXPORT CDetectSizeWithDuplex2::CEdgeFlt_TopShadowEdge2 : public CEdgeFlt_TopShadowEdge {
public:
    int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel, int32_t threshold) override;
    int32_t getFltTopTrgDPI() const override { return 1; }
};

// Mean of this line and the one after against the line five target pixels below.
class IPVEX_EXPORT CDetectSizeWithDuplex2::CEdgeFlt_BtmShadowEdge : public CEdgeFlt_ShadowEdge {
public:
    int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel, int32_t threshold) override;
    void noizegate(int32_t xdpi, int32_t ydpi) override;
    int32_t getFltTopTrgDPI() const override { return 0; }
    int32_t getFltBottomTrgDPI() const override { return 5; }
};

// This line against the line one target pixel below.
class IPVEX_EXPORT CDetectSizeWithDuplex2::CEdgeFlt_BtmShadowEdge2 : public CEdgeFlt_BtmShadowEdge {
public:
    int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel, int32_t threshold) override;
    int32_t getFltBottomTrgDPI() const override { return 1; }
};

// Feeds both images' lines to their filters and, once, finishes and mirrors the edges.
class IPVEX_EXPORT CDetectSizeWithDuplex2::CEdgeFltRunner {
public:
    // image1/image2 in the engine's order (exchanged when asked); offset as the runner sees
    // it. false when a filter cannot be created.
    bool init(const CImg::tagIMGSET& image1, const CImg::tagIMGSET& image2, const tagOPTION& option);
    void runLine(const uint8_t* line1, const uint8_t* line2);
    bool stackRemainImg();
    void fixEdge();

    CEdgeFlt_ShadowEdge& filter1() { return *m_flt1; }
    CEdgeFlt_ShadowEdge& filter2() { return *m_flt2; }
    const CEdgeFlt_ShadowEdge& filter1() const { return *m_flt1; }
    const CEdgeFlt_ShadowEdge& filter2() const { return *m_flt2; }
    // Image 2's edge in image 1's columns, and image 1's edge in image 2's columns.
    CEdge& mirrorIn1() { return m_mirror1; }
    CEdge& mirrorIn2() { return m_mirror2; }
    int32_t window() const { return m_window; }
    int32_t linesFed() const { return m_fed; }
    bool reverse() const { return m_reverse; }

private:
    std::unique_ptr<CEdgeFlt_ShadowEdge> m_flt1, m_flt2;
    CEdge m_mirror1, m_mirror2;
    CImgLineBuffer m_queRemainImgF, m_queRemainImgB;
    CImg::tagIMGSET m_geo1{}, m_geo2{};
    int32_t m_offset = 0;
    int32_t m_dark1 = 100, m_dark2 = 100, m_thr1 = 40, m_thr2 = 40;
    int32_t m_window = 1;
    bool m_fixed = false;
    bool m_reverse = false;
    int32_t m_fed = 0;
};
