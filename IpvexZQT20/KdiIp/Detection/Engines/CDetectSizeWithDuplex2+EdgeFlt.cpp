/*
 * Finds shadow edges column by column in two images, with a filter chosen for each image at
 * set-up, and lends each side's edge to the other. The runner's init picks filters that judge
 * either a mean of two lines or a single line, and either a top or a bottom shadow for the first
 * image. runLine then feeds both queues in step and lets each filter test one line per call.
 * fixEdge ends the run: it flips the first profile if asked, cleans both, fills the mirrored
 * profiles and resamples the columns.
 */
#include "Detection/Engines/CDetectSizeWithDuplex2+EdgeFlt.h"

#include <algorithm>
#include <new>

#include "Detection/Common/EdgeProfile.h"
#include "Detection/Engines/EngineMath.h"

using Duplex2 = CDetectSizeWithDuplex2;

// --- CEdge ---------------------------------------------------------------------------------

void Duplex2::CEdge::init(const CImg::tagIMGSET& image) {
    // A negative width counts as 0, and each column starts without an edge (-1) and without a run.
    const size_t w = static_cast<size_t>(std::max(image.width, 0));
    m_edge.assign(w, -1);
    m_count.assign(w, 0);
}

void Duplex2::CEdge::normalize(int32_t xdpi, int32_t ydpi) {
    if (xdpi == ydpi || xdpi < 1 || ydpi < 1) return;
    const int32_t w = static_cast<int32_t>(m_edge.size());
    const int32_t nw = static_cast<int32_t>(int64_t(w) * ydpi / xdpi);
    std::vector<int32_t> out(static_cast<size_t>(std::max(nw, 0)));
    // Only the columns are resampled, to the vertical resolution, while the line numbers stay. At
    // 300 by 600 dpi 2500 columns become 5000 and column i reads old column i / 2; at 600 by 300
    // dpi every second column is kept.
    for (int32_t i = 0; i < nw; ++i) out[static_cast<size_t>(i)] = m_edge[static_cast<size_t>(int64_t(i) * xdpi / ydpi)];
    m_edge.swap(out);
    m_count.assign(m_edge.size(), 0);
}

int32_t Duplex2::CEdge::getLeftEdge() const {
    const int32_t f = DetectMath::firstValid(m_edge);
    // With no edge found, the left side answers the last column and getRightEdge answers 0, so on
    // a profile wider than one column left exceeds right and the range reads as empty.
    return f < 0 ? static_cast<int32_t>(m_edge.size()) - 1 : f;
}

int32_t Duplex2::CEdge::getRightEdge() const {
    const int32_t l = DetectMath::lastValid(m_edge);
    return l < 0 ? 0 : l;
}

void Duplex2::CEdge::inverse(int32_t h) {
    for (auto& e : m_edge)
        if (e != -1) e = h - e;
}

// --- CEdgeFlt ------------------------------------------------------------------------------

void Duplex2::CEdgeFlt::init(const CImg::tagIMGSET& image) {
    CEdge::init(image);
    const int32_t t = getFltTrgDPI();
    // Rounded up to whole steps and never below 1, so the reaches below don't collapse to 0
    // through a low resolution.
    m_stepX = std::max((image.xdpi + t - 1) / t, 1);
    m_stepY = std::max((image.ydpi + t - 1) / t, 1);
    m_top = getFltTopTrgDPI() * m_stepY;
    m_bottom = getFltBottomTrgDPI() * m_stepY;
    m_left = getFltLeftTrgDPI() * m_stepX;
    m_right = getFltRightTrgDPI() * m_stepX;
}

void Duplex2::CEdgeFlt::noizegate(int32_t xdpi, int32_t) {
    filtering_edge_data(m_edge.data(), static_cast<int32_t>(m_edge.size()), xdpi * 50 / 254);
}

// --- CEdgeFlt_ShadowEdge -------------------------------------------------------------------

void Duplex2::CEdgeFlt_ShadowEdge::init(const CImg::tagIMGSET& image, int32_t trimMillimetres) {
    init(image);
    // Widened to 64 bits before multiplying; 5 mm at 300 dpi gives 59.
    m_trim = static_cast<int32_t>(int64_t(trimMillimetres) * image.ydpi * 10 / 254);
}

void Duplex2::CEdgeFlt_ShadowEdge::trim(bool top) {
    const int32_t n = static_cast<int32_t>(m_edge.size());
    const int32_t t = m_trim;
    // For a bottom profile an equal neighbour already ends the walk, while for a top profile only
    // a smaller one does. So 50 48 48 loses just the 50 as a bottom profile.
    auto stops = [top](int32_t e, int32_t f) { return top ? f < e : f >= e; };
    const int32_t L = DetectMath::firstValid(m_edge);
    if (L >= 0 && L + t < n) {
        int32_t pending = -1;
        for (int32_t i = L, steps = 0; steps < t && i + 1 < n; ++i, ++steps) {
            const int32_t e = m_edge[static_cast<size_t>(i)], f = m_edge[static_cast<size_t>(i) + 1];
            if (stops(e, f)) break;
            if (f == e) {
                // Remembers where a level stretch began. It is erased only if a larger value
                // follows within the allowed steps; if the walk ends first, the stretch survives.
                if (pending < 0) pending = i;
            } else {
                std::fill(m_edge.begin() + (pending < 0 ? i : pending), m_edge.begin() + i + 1, -1);
                pending = -1;
            }
        }
    }
    // Searched after the left pass so that it sees what that pass erased. The fill below runs from
    // i up to the remembered start, as this walk goes leftwards.
    const int32_t R = DetectMath::lastValid(m_edge);
    if (R >= 0 && R - t >= 0 && R < n) {
        int32_t pending = -1;
        for (int32_t i = R, steps = 0; steps < t && i - 1 >= 0; --i, ++steps) {
            const int32_t e = m_edge[static_cast<size_t>(i)], f = m_edge[static_cast<size_t>(i) - 1];
            if (stops(e, f)) break;
            if (f == e) {
                if (pending < 0) pending = i;
            } else {
                std::fill(m_edge.begin() + i, m_edge.begin() + (pending < 0 ? i : pending) + 1, -1);
                pending = -1;
            }
        }
    }
}

void Duplex2::CEdgeFlt_ShadowEdge::cleanUp(int32_t xdpi, bool top) {
    trim(top);
    // Taken after trimming, so the median starts at the first column that survived it.
    const int32_t L = DetectMath::firstValid(m_edge), R = DetectMath::lastValid(m_edge);
    if (L < 0 || R < L) return;
    revise_median_ex(m_edge.data() + L, R - L, get_median_range_ex(m_medianSpan, xdpi));
}

// --- The four filters ----------------------------------------------------------------------

int32_t Duplex2::CEdgeFlt_TopShadowEdge::filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t D,
                                                    int32_t T) {
    for (int32_t x = 0; x < width; ++x) {
        int32_t& e = m_edge[static_cast<size_t>(x)];
        int32_t& c = m_count[static_cast<size_t>(x)];
        if (e != -1 && c == 0) continue;  // the first dark run is over
        const int32_t a = lines.at(x, y - m_top);
        const int32_t m = (lines.at(x, y) + lines.at(x, y - 1)) / 2;
        // Dark means both darker than the line m_top above by more than T and below D outright.
        // With T = 40 and D = 100, a reference of 200 and a mean of 90 pass, while a reference of
        // 120 fails on contrast.
        if (a - m > T && m < D) {
            // Overwritten on each line of the run, which leaves the line just below its last dark
            // one.
            e = y + 1;
            ++c;
        } else {
            c = 0;
        }
    }
    return 0;
}

void Duplex2::CEdgeFlt_TopShadowEdge::noizegate(int32_t xdpi, int32_t ydpi) {
    CEdgeFlt::noizegate(xdpi, ydpi);
    cleanUp(xdpi, true);
}

int32_t Duplex2::CEdgeFlt_TopShadowEdge2::filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t D,
                                                     int32_t T) {
    for (int32_t x = 0; x < width; ++x) {
        int32_t& c = m_count[static_cast<size_t>(x)];
        if (c < 0) continue;  // finished after its first run
        const int32_t a = lines.at(x, y - m_top);
        const int32_t v = lines.at(x, y);
        if (v < D && a - v > T) {
            m_edge[static_cast<size_t>(x)] = y + 1;
            ++c;
        } else if (c > 0) {
            c = -1;
        }
    }
    return 0;
}

int32_t Duplex2::CEdgeFlt_BtmShadowEdge::filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t D,
                                                    int32_t T) {
    for (int32_t x = 0; x < width; ++x) {
        int32_t& c = m_count[static_cast<size_t>(x)];
        const int32_t b = lines.at(x, y + m_bottom);
        const int32_t m = (lines.at(x, y) + lines.at(x, y + 1)) / 2;
        if (b - m > T && m < D) {
            m_edge[static_cast<size_t>(x)] = y - c - 1;
            ++c;
        } else {
            c = 0;
        }
    }
    return 0;
}

void Duplex2::CEdgeFlt_BtmShadowEdge::noizegate(int32_t xdpi, int32_t ydpi) {
    CEdgeFlt::noizegate(xdpi, ydpi);
    cleanUp(xdpi, false);
}

int32_t Duplex2::CEdgeFlt_BtmShadowEdge2::filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t D,
                                                     int32_t T) {
    for (int32_t x = 0; x < width; ++x) {
        int32_t& c = m_count[static_cast<size_t>(x)];
        const int32_t b = lines.at(x, y + m_bottom);
        // Judges the line alone, without averaging it with the next one, so a single dark line is
        // enough to start a run and a single light line ends it.
        const int32_t v = lines.at(x, y);
        if (v < D && b - v > T) {
            m_edge[static_cast<size_t>(x)] = y - c - 1;
            ++c;
        } else {
            c = 0;
        }
    }
    return 0;
}

// --- Runner --------------------------------------------------------------------------------

bool Duplex2::CEdgeFltRunner::init(const CImg::tagIMGSET& image1, const CImg::tagIMGSET& image2,
                                   const tagOPTION& option) {
    m_geo1 = image1;
    m_geo2 = image2;
    m_queRemainImgF.init(image1);
    m_queRemainImgB.init(image2);
    m_flt1.reset();
    m_flt2.reset();
    m_reverse = option.bReverseFirst != 0;
    const bool oneStep = (option.ulFlags & 1u) != 0;
    if (oneStep) m_flt2.reset(new (std::nothrow) CEdgeFlt_TopShadowEdge2());
    else m_flt2.reset(new (std::nothrow) CEdgeFlt_TopShadowEdge());
    // In reverse the first image also gets a top filter, and fixEdge later turns its line numbers
    // round.
    if (m_reverse) {
        if (oneStep) m_flt1.reset(new (std::nothrow) CEdgeFlt_TopShadowEdge2());
        else m_flt1.reset(new (std::nothrow) CEdgeFlt_TopShadowEdge());
    } else {
        if (oneStep) m_flt1.reset(new (std::nothrow) CEdgeFlt_BtmShadowEdge2());
        else m_flt1.reset(new (std::nothrow) CEdgeFlt_BtmShadowEdge());
    }
    // The filters are allocated without exceptions, so a lack of memory shows up here as false,
    // before either is used.
    if (!m_flt1 || !m_flt2) return false;
    m_flt1->init(image1, option.lTrimWidth);
    m_flt2->init(image2, option.lTrimWidth);
    m_mirror1.init(image1);
    m_mirror2.init(image2);
    if (option.lMedianSpan > 0) {
        m_flt1->setMedianSpan(option.lMedianSpan);
        m_flt2->setMedianSpan(option.lMedianSpan);
    }
    // Takes the larger reach of the two filters in each direction, so one depth serves both
    // queues: top reaches 4 and 6 with bottom reaches 5 and 0 give 6 + 5 + 1 = 12 lines.
    m_window = std::max(m_flt1->topReach(), m_flt2->topReach()) + std::max(m_flt1->bottomReach(), m_flt2->bottomReach()) + 1;
    m_dark1 = option.lDarkLevelF;
    m_thr1 = option.lThresholdF;
    m_dark2 = option.lDarkLevelB;
    m_thr2 = option.lThresholdB;
    m_offset = option.lSensorOffset;
    m_fixed = false;
    m_fed = 0;
    return true;
}

void Duplex2::CEdgeFltRunner::runLine(const uint8_t* line1, const uint8_t* line2) {
    m_queRemainImgF.push_back(line1);
    m_queRemainImgB.push_back(line2);
    // Counted before the early return, because fixEdge needs the total including the lines that
    // only fill the window.
    ++m_fed;
    if (m_queRemainImgB.getQueLine() < m_window) return;
    // Each filter tests the line that still has its own bottom reach below it in the queue, so the
    // two may work on different line numbers in the same call.
    m_flt2->filterLine(m_queRemainImgB, m_geo2.width, m_queRemainImgB.newest() - m_flt2->bottomReach(), m_dark2, m_thr2);
    m_flt1->filterLine(m_queRemainImgF, m_geo1.width, m_queRemainImgF.newest() - m_flt1->bottomReach(), m_dark1, m_thr1);
    // Dropping one line from each queue keeps them equally long, which is why testing one length
    // above is enough.
    m_queRemainImgF.pop_front();
    m_queRemainImgB.pop_front();
}

bool Duplex2::CEdgeFltRunner::stackRemainImg() {
    // If the first queue fails the second is not asked, so after false the two can no longer be
    // taken as being in step.
    return m_queRemainImgF.stackRemainImg() && m_queRemainImgB.stackRemainImg();
}

void Duplex2::CEdgeFltRunner::fixEdge() {
    // A second pass would turn reversed lines back and resample the columns again.
    if (m_fixed) return;
    m_fixed = true;
    // m_fed - 1 is the last line's number when counting from 0. The flip must come before the
    // mirroring, which copies these line numbers to the other side.
    if (m_reverse) m_flt1->inverse(m_fed - 1);
    m_flt1->noizegate(m_geo1.xdpi, m_geo1.ydpi);
    m_flt2->noizegate(m_geo2.xdpi, m_geo2.ydpi);
    const auto& e1 = m_flt1->edge();
    const auto& e2 = m_flt2->edge();
    auto& into1 = m_mirror1.edge();
    auto& into2 = m_mirror2.edge();
    const int32_t w = static_cast<int32_t>(std::min({e1.size(), e2.size(), into1.size(), into2.size()}));
    for (int32_t i = 0; i < w; ++i) {
        const size_t src = static_cast<size_t>(i), dst = static_cast<size_t>(w - 1 - i);
        if (e2[src] >= 0) into1[dst] = e2[src] - m_offset;
        if (e1[src] >= 0) into2[dst] = e1[src] + m_offset;
    }
    // Done after the copy, which pairs unscaled columns; each mirror is resampled with the
    // resolution of the image it belongs to.
    m_flt1->normalize(m_geo1.xdpi, m_geo1.ydpi);
    m_flt2->normalize(m_geo2.xdpi, m_geo2.ydpi);
    m_mirror1.normalize(m_geo1.xdpi, m_geo1.ydpi);
    m_mirror2.normalize(m_geo2.xdpi, m_geo2.ydpi);
}
