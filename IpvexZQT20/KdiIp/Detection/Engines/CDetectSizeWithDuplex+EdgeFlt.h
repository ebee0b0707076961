// Shadow filters and runner of the first-generation duplex engine: one top-shadow filter on
// image B and one bottom-shadow filter on image F, fed top to bottom, each examining one
// column of one line at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Detection/Engines/CDetectSizeWithDuplex.h"
#include "Detection/Engines/CImgLineBuffer.h"

class IPVEX_EXPORT CDetectSizeWithDuplex::CEdge {
public:
    virtual ~CEdge() = default;
    virtual void init(const CImg::tagIMGSET& image);
    // Equal resolutions: with y < x the columns are resampled to width x y / x; with x < y
    // every valid line is scaled by x / y.
    virtual void normalize(int32_t xdpi, int32_t ydpi);

    std::vector<int32_t>& edge() { return m_edge; }
    const std::vector<int32_t>& edge() const { return m_edge; }

protected:
    std::vector<int32_t> m_edge;
    std::vector<int32_t> m_count;
};

class IPVEX_EXPORT CDetectSizeWithDuplex::CEdgeFlt : public CEdge {
public:
    void init(const CImg::tagIMGSET& image) override;
    virtual void filter(CImgLineBuffer& lines, int32_t column, int32_t line, int32_t darkLimit, int32_t minContrast) = 0;
    virtual void noizegate(int32_t xdpi, int32_t ydpi);
    virtual int32_t getFltTrgDPI() const { return 150; }
    virtual int32_t getFltTopTrgDPI() const = 0;
    virtual int32_t getFltBottomTrgDPI() const = 0;
    virtual int32_t getFltLeftTrgDPI() const { return 0; }
    virtual int32_t getFltRightTrgDPI() const { return 0; }

    int32_t topReach() const { return m_top; }
    int32_t bottomReach() const { return m_bottom; }

protected:
    int32_t m_cx = 1, m_cy = 1;
    int32_t m_top = 0, m_bottom = 0, m_left = 0, m_right = 0;
};

class IPVEX_EXPORT CDetectSizeWithDuplex::CEdgeFlt_ShadowEdge : public CEdgeFlt {
public:
    using CEdgeFlt::init;
    // Also sets the trim length to mm x ydpi x 10 / 254 columns.
    void init(const CImg::tagIMGSET& image, int32_t trimMillimetres);
    // From each end, for at most the trim length: level stretches are held, a change the
    // `rising` way clears the stretch, a change the other way stops.
    void trim(bool rising);
    int32_t trimLength() const { return m_trim; }

protected:
    void clean(int32_t xdpi, bool rising);
    int32_t m_trim = 0;
};

// The line below the first dark run of a column.
class IPVEX_EXPORT CDetectSizeWithDuplex::CEdgeFlt_TopShadowEdge : public CEdgeFlt_ShadowEdge {
public:
    void filter(CImgLineBuffer& lines, int32_t column, int32_t line, int32_t darkLimit, int32_t minContrast) override;
    void noizegate(int32_t xdpi, int32_t ydpi) override;
    int32_t getFltTopTrgDPI() const override { return 5; }
    int32_t getFltBottomTrgDPI() const override { return 0; }
};

// The line above the start of the last dark run of a column.
class IPVEX_EXPORT CDetectSizeWithDuplex::CEdgeFlt_BtmShadowEdge : public CEdgeFlt_ShadowEdge {
public:
    void filter(CImgLineBuffer& lines, int32_t column, int32_t line, int32_t darkLimit, int32_t minContrast) override;
    void noizegate(int32_t xdpi, int32_t ydpi) override;
    int32_t getFltTopTrgDPI() const override { return 0; }
    int32_t getFltBottomTrgDPI() const override { return 5; }
};

class IPVEX_EXPORT CDetectSizeWithDuplex::CEdgeFltRunner {
public:
    bool init(const CImg::tagIMGSET& imageF, const CImg::tagIMGSET& imageB, const tagOPTION& option);
    void runLine(const uint8_t* lineF, const uint8_t* lineB);
    bool stackRemainImg();
    void fixEdge();

    CEdgeFlt_TopShadowEdge& topFilter() { return m_top; }
    CEdgeFlt_BtmShadowEdge& bottomFilter() { return m_bottom; }
    const CEdgeFlt_TopShadowEdge& topFilter() const { return m_top; }
    const CEdgeFlt_BtmShadowEdge& bottomFilter() const { return m_bottom; }
    // The edge each image takes over from the other side.
    CEdge& edgeF() { return m_edgeF; }
    CEdge& edgeB() { return m_edgeB; }
    int32_t window() const { return m_window; }
    int32_t linesSeen() const { return m_queRemainImgF.getQueLine() + m_queRemainImgF.base(); }

private:
    CEdgeFlt_TopShadowEdge m_top;
    CEdgeFlt_BtmShadowEdge m_bottom;
    CEdge m_edgeF, m_edgeB;
    CImgLineBuffer m_queRemainImgF, m_queRemainImgB;
    CImg::tagIMGSET m_geoF{}, m_geoB{};
    int32_t m_offset = 0;
    int32_t m_window = 1;
    int32_t m_topContrast = 40, m_bottomContrast = 40, m_topDark = 100, m_bottomDark = 100;
    bool m_fixed = false;
};
