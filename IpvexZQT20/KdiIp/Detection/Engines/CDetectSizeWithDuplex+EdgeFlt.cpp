/*
 * Finds, for each column of two images fed in step, the line where a shadow ends or starts, and
 * hands each result to the other side. The runner queues one line of each image per call and tests
 * one line in each queue once a full window is held. The filters keep a line number and a run
 * count per column, with -1 for no edge. After the last line, fixEdge cleans both profiles, copies
 * them mirrored and shifted into the other image's profile and evens out unequal resolutions.
 */
#include "Detection/Engines/CDetectSizeWithDuplex+EdgeFlt.h"

#include <algorithm>

#include "Detection/Common/EdgeProfile.h"
#include "Detection/Engines/EngineMath.h"

using Duplex1 = CDetectSizeWithDuplex;

void Duplex1::CEdge::init(const CImg::tagIMGSET& image) {
    const size_t w = static_cast<size_t>(std::max(image.width, 0));
    m_edge.assign(w, -1);
    m_count.assign(w, 0);
}

void Duplex1::CEdge::normalize(int32_t xdpi, int32_t ydpi) {
    if (xdpi < 1 || ydpi < 1) return;
    // With fewer lines than pixels per inch the columns are thinned: at 600 by 300 dpi, 5000
    // columns become 2500 and column i reads old column 2i.
    if (ydpi < xdpi) {
        const int32_t nw = static_cast<int32_t>(int64_t(m_edge.size()) * ydpi / xdpi);
        std::vector<int32_t> out(static_cast<size_t>(nw));
        for (int32_t i = 0; i < nw; ++i) out[static_cast<size_t>(i)] = m_edge[static_cast<size_t>(int64_t(i) * xdpi / ydpi)];
        m_edge.swap(out);
        m_count.assign(m_edge.size(), 0);
    } else if (xdpi < ydpi) {
        for (auto& e : m_edge)
            if (e != -1) e = static_cast<int32_t>(int64_t(e) * xdpi / ydpi);
    }
}

void Duplex1::CEdgeFlt::init(const CImg::tagIMGSET& image) {
    CEdge::init(image);
    const int32_t t = getFltTrgDPI();
    // The steps round up and are at least 1, and the four reaches are multiples of them, so the
    // comparison distance grows with the resolution.
    m_cx = std::max((image.xdpi + t - 1) / t, 1);
    m_cy = std::max((image.ydpi + t - 1) / t, 1);
    m_top = getFltTopTrgDPI() * m_cy;
    m_bottom = getFltBottomTrgDPI() * m_cy;
    m_left = getFltLeftTrgDPI() * m_cx;
    m_right = getFltRightTrgDPI() * m_cx;
}

void Duplex1::CEdgeFlt::noizegate(int32_t xdpi, int32_t) {
    // xdpi * 50 / 254 is 5 mm in columns, 59 at 300 dpi.
    filtering_edge_data(m_edge.data(), static_cast<int32_t>(m_edge.size()), xdpi * 50 / 254);
}

void Duplex1::CEdgeFlt_ShadowEdge::init(const CImg::tagIMGSET& image, int32_t trimMillimetres) {
    init(image);
    m_trim = static_cast<int32_t>(int64_t(trimMillimetres) * image.ydpi * 10 / 254);
}

void Duplex1::CEdgeFlt_ShadowEdge::trim(bool rising) {
    const int32_t n = static_cast<int32_t>(m_edge.size());
    const int32_t t = m_trim;
    // Rising (top filter): a next value that is larger is cut, a smaller one stops.
    auto cuts = [rising](int32_t e, int32_t f) { return rising ? f > e : f < e; };
    const int32_t L = DetectMath::firstValid(m_edge);
    if (L >= 0 && L + t < n) {
        int32_t flat = L;
        // Walks inwards for at most t steps. flat marks the start of the current run of equal
        // values, which is erased only once a value to be cut past follows it. Rising, 10 10 12 15
        // 15 14 loses the first three entries and stops at 14, keeping both 15s.
        for (int32_t i = L, steps = 0; steps < t && i + 1 < n; ++i, ++steps) {
            const int32_t e = m_edge[static_cast<size_t>(i)], f = m_edge[static_cast<size_t>(i) + 1];
            if (f == e) continue;
            if (!cuts(e, f)) break;
            std::fill(m_edge.begin() + flat, m_edge.begin() + i + 1, -1);
            flat = i + 1;
        }
    }
    // Looked up again after the left pass, which may have erased entries; the same walk then runs
    // from the right end.
    const int32_t R = DetectMath::lastValid(m_edge);
    if (R >= 0 && R - t >= 0) {
        int32_t flat = R;
        for (int32_t i = R, steps = 0; steps < t && i - 1 >= 0; --i, ++steps) {
            const int32_t e = m_edge[static_cast<size_t>(i)], f = m_edge[static_cast<size_t>(i) - 1];
            if (f == e) continue;
            if (!cuts(e, f)) break;
            std::fill(m_edge.begin() + i, m_edge.begin() + flat + 1, -1);
            flat = i - 1;
        }
    }
}

void Duplex1::CEdgeFlt_ShadowEdge::clean(int32_t xdpi, bool rising) {
    trim(rising);
    const int32_t L = DetectMath::firstValid(m_edge), R = DetectMath::lastValid(m_edge);
    if (L < 0 || R <= L) return;
    const int32_t mm = xdpi * 1000 / 25400;
    // The window is odd so that it has a middle column: 11 columns per mm at 300 dpi give 23, and
    // below 1 column per mm it is 3.
    revise_median(m_edge.data() + L, R - L, mm == 0 ? 3 : 2 * mm + 1);
}

void Duplex1::CEdgeFlt_TopShadowEdge::filter(CImgLineBuffer& lines, int32_t x, int32_t y, int32_t darkLimit,
                                             int32_t minContrast) {
    int32_t& e = m_edge[static_cast<size_t>(x)];
    int32_t& c = m_count[static_cast<size_t>(x)];
    // An edge with a zero count means the first dark run has ended, so later shadows in this
    // column are ignored. A zero count with -1 is still searching.
    if (e != -1 && c == 0) return;
    const int32_t d = (lines.at(x, y) + lines.at(x, y - 1)) / 2;
    const int32_t r = lines.at(x, y - m_top);
    if (r - d <= minContrast || d >= darkLimit) {
        c = 0;
    } else {
        e = y + 1;
        ++c;
    }
}

void Duplex1::CEdgeFlt_TopShadowEdge::noizegate(int32_t xdpi, int32_t ydpi) {
    CEdgeFlt::noizegate(xdpi, ydpi);
    clean(xdpi, true);
}

void Duplex1::CEdgeFlt_BtmShadowEdge::filter(CImgLineBuffer& lines, int32_t x, int32_t y, int32_t darkLimit,
                                             int32_t minContrast) {
    int32_t& c = m_count[static_cast<size_t>(x)];
    const int32_t d = (lines.at(x, y) + lines.at(x, y + 1)) / 2;
    const int32_t r = lines.at(x, y + m_bottom);
    if (r - d <= minContrast || d >= darkLimit) {
        c = 0;
    } else {
        m_edge[static_cast<size_t>(x)] = y - c - 1;
        ++c;
    }
}

void Duplex1::CEdgeFlt_BtmShadowEdge::noizegate(int32_t xdpi, int32_t ydpi) {
    CEdgeFlt::noizegate(xdpi, ydpi);
    clean(xdpi, false);
}

bool Duplex1::CEdgeFltRunner::init(const CImg::tagIMGSET& imageF, const CImg::tagIMGSET& imageB,
                                   const tagOPTION& option) {
    m_geoF = imageF;
    m_geoB = imageB;
    m_queRemainImgF.init(imageF);
    m_queRemainImgB.init(imageB);
    m_top.init(imageB, option.lTrimWidth);
    m_bottom.init(imageF, option.lTrimWidth);
    m_edgeF.init(imageF);
    m_edgeB.init(imageB);
    m_offset = option.lSensorOffset;
    // Enough lines for the top filter to look back and the bottom filter to look ahead within the
    // same queue depth.
    m_window = m_top.topReach() + m_bottom.bottomReach() + 1;
    m_topContrast = option.lTopContrast;
    m_bottomContrast = option.lBottomContrast;
    m_topDark = option.lTopDarkness;
    m_bottomDark = option.lBottomDarkness;
    m_fixed = false;
    return true;
}

void Duplex1::CEdgeFltRunner::runLine(const uint8_t* lineF, const uint8_t* lineB) {
    m_queRemainImgF.push_back(lineF);
    m_queRemainImgB.push_back(lineB);
    if (m_queRemainImgF.getQueLine() < m_window) return;
    // The bottom filter compares with a line further down, so it works bottomReach lines behind
    // the newest one, while the top filter looks back and can take the newest.
    const int32_t yF = m_queRemainImgF.newest() - m_bottom.bottomReach();
    const int32_t yB = m_queRemainImgB.newest();
    const int32_t w = std::min(m_geoF.width, m_geoB.width);
    for (int32_t x = 0; x < w; ++x) {
        m_bottom.filter(m_queRemainImgF, x, yF, m_bottomDark, m_bottomContrast);
        m_top.filter(m_queRemainImgB, x, yB, m_topDark, m_topContrast);
    }
    m_queRemainImgF.pop_front();
    m_queRemainImgB.pop_front();
}

bool Duplex1::CEdgeFltRunner::stackRemainImg() {
    return m_queRemainImgF.stackRemainImg() && m_queRemainImgB.stackRemainImg();
}

void Duplex1::CEdgeFltRunner::fixEdge() {
    // Cleaning, and above all resampling, must not be applied twice, so later calls leave the
    // profiles as they are.
    if (m_fixed) return;
    m_fixed = true;
    m_top.noizegate(m_geoB.xdpi, m_geoB.ydpi);
    m_bottom.noizegate(m_geoF.xdpi, m_geoF.ydpi);
    const auto& top = m_top.edge();
    const auto& bottom = m_bottom.edge();
    auto& toF = m_edgeF.edge();
    auto& toB = m_edgeB.edge();
    const int32_t w = static_cast<int32_t>(std::min({top.size(), bottom.size(), toF.size(), toB.size()}));
    for (int32_t i = 0; i < w; ++i) {
        const size_t src = static_cast<size_t>(i), dst = static_cast<size_t>(w - 1 - i);
        if (top[src] >= 0) toF[dst] = top[src] - m_offset;
        if (bottom[src] >= 0) toB[dst] = bottom[src] + m_offset;
    }
    // Resampling comes last, because the offset counts scanned lines and the mirroring pairs
    // unscaled columns.
    m_top.normalize(m_geoB.xdpi, m_geoB.ydpi);
    m_bottom.normalize(m_geoF.xdpi, m_geoF.ydpi);
    m_edgeF.normalize(m_geoF.xdpi, m_geoF.ydpi);
    m_edgeB.normalize(m_geoB.xdpi, m_geoB.ydpi);
}
