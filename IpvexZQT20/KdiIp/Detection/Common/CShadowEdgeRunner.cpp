/*
 * Moves two images in step through a pair of filters and then turns the raw edges into finished
 * profiles. The order is init, runLine for successive line pairs with stackRemainImg between
 * bands, then fixEdge. Until fixEdge runs, the mirror profiles hold no edges and the filters'
 * edges are still in scan columns and feed order.
 */
#include "Detection/Common/CShadowEdgeRunner.h"

#include <algorithm>
#include <initializer_list>
#include <new>

#include "Detection/Common/BandFeed.h"
#include "Detection/Common/DetectionTypes.h"

namespace {

// Allocation failure gives a null pointer instead of an exception, which init turns into false.
std::unique_ptr<CShadowEdgeFilter> makeFilter(bool top, bool oneStep, ShadowEdgeStyle style) {
    const ShadowEdgeKind kind = top ? (oneStep ? ShadowEdgeKind::TopOneStep : ShadowEdgeKind::Top)
                                    : (oneStep ? ShadowEdgeKind::BottomOneStep : ShadowEdgeKind::Bottom);
    return std::unique_ptr<CShadowEdgeFilter>(new (std::nothrow) CShadowEdgeFilter(style, kind));
}

}  // namespace

bool CShadowEdgeRunner::init(const CImg::tagIMGSET& image1, const CImg::tagIMGSET& image2,
                             const ShadowEdgeRunOptions& o) {
    m_geo1 = image1;
    m_geo2 = image2;
    m_width1 = o.narrowerWidth ? std::min(image1.width, image2.width) : image1.width;
    m_width2 = o.narrowerWidth ? m_width1 : image2.width;
    m_queRemainImgF.init(image1);
    m_queRemainImgB.init(image2);
    m_reverse = o.reverseFirst;
    m_flt2 = makeFilter(true, o.oneStep, o.style);
    // Fed from its last line up, image 1 meets its bottom edge first, so that edge is found as a
    // top edge.
    m_flt1 = makeFilter(m_reverse, o.oneStep, o.style);
    if (!m_flt1 || !m_flt2) return false;
    m_flt1->init(image1, o.trimMillimetres);
    m_flt2->init(image2, o.trimMillimetres);
    m_mirror1 = CShadowEdgeProfile(o.style);
    m_mirror2 = CShadowEdgeProfile(o.style);
    m_mirror1.init(image1);
    m_mirror2.init(image2);
    if (o.medianSpan > 0) {
        m_flt1->setMedianSpan(o.medianSpan);
        m_flt2->setMedianSpan(o.medianSpan);
    }
    // Large enough for the longest reach above and below plus the examined line itself: reaches of
    // 5 and 5 need 11 lines.
    m_window = std::max(m_flt1->topReach(), m_flt2->topReach()) + std::max(m_flt1->bottomReach(), m_flt2->bottomReach()) + 1;
    m_dark1 = o.darkLevel1;
    m_thr1 = o.threshold1;
    m_dark2 = o.darkLevel2;
    m_thr2 = o.threshold2;
    m_offset = o.sensorOffset;
    m_fixed = false;
    m_fed = 0;
    return true;
}

void CShadowEdgeRunner::runLine(const uint8_t* line1, const uint8_t* line2) {
    m_queRemainImgF.push_back(line1);
    m_queRemainImgB.push_back(line2);
    ++m_fed;
    // Both queues receive one line per call, so testing one of them covers both.
    if (m_queRemainImgB.getQueLine() < m_window) return;
    m_flt2->filterLine(m_queRemainImgB, m_width2, m_queRemainImgB.newest() - m_flt2->bottomReach(), m_dark2, m_thr2);
    m_flt1->filterLine(m_queRemainImgF, m_width1, m_queRemainImgF.newest() - m_flt1->bottomReach(), m_dark1, m_thr1);
    // Leaves one line less than the window, so the next pair fills it again and exactly one line
    // per image is examined per call.
    m_queRemainImgF.pop_front();
    m_queRemainImgB.pop_front();
}

bool CShadowEdgeRunner::stackRemainImg() {
    // When the first queue fails, the second is not attempted.
    return m_queRemainImgF.stackRemainImg() && m_queRemainImgB.stackRemainImg();
}

void CShadowEdgeRunner::fixEdge() {
    // A second pass would invert, filter and resample edges that are already finished.
    if (m_fixed) return;
    m_fixed = true;
    // Turns feed order back into page lines before anything else uses them: after 1000 lines,
    // entry 10 becomes 989. The sensor offset below relies on page lines.
    if (m_reverse) m_flt1->inverse(m_fed - 1);
    m_flt1->noizegate(m_geo1.xdpi, m_geo1.ydpi);
    m_flt2->noizegate(m_geo2.xdpi, m_geo2.ydpi);
    const auto& e1 = m_flt1->edge();
    const auto& e2 = m_flt2->edge();
    auto& into1 = m_mirror1.edge();
    auto& into2 = m_mirror2.edge();
    // The smallest of the four sizes keeps both the source and the mirrored index in range when
    // the images differ in width.
    const int32_t w = static_cast<int32_t>(std::min({e1.size(), e2.size(), into1.size(), into2.size()}));
    for (int32_t i = 0; i < w; ++i) {
        const size_t src = static_cast<size_t>(i), dst = static_cast<size_t>(w - 1 - i);
        if (e2[src] >= 0) into1[dst] = e2[src] - m_offset;
        if (e1[src] >= 0) into2[dst] = e1[src] + m_offset;
    }
    // Resampling comes after mirroring, because the mirrored columns are counted in scan pixels;
    // each mirror then uses the resolution of the image it was mapped into.
    m_flt1->normalize(m_geo1.xdpi, m_geo1.ydpi);
    m_flt2->normalize(m_geo2.xdpi, m_geo2.ydpi);
    m_mirror1.normalize(m_geo1.xdpi, m_geo1.ydpi);
    m_mirror2.normalize(m_geo2.xdpi, m_geo2.ydpi);
}

void DefaultShadowEdgeOptions(int32_t xdpi, int32_t& inset, int32_t& trimMillimetres, int32_t& threshold1,
                              int32_t& threshold2, int32_t& darkLevel1, int32_t& darkLevel2) {
    // At 300 dpi this gives 3000 / 254 = 11 columns. Zero is kept as a deliberate setting, since
    // just negative values are replaced.
    if (inset < 0) inset = xdpi * 10 / 254;
    if (trimMillimetres < 0) trimMillimetres = 5;
    for (int32_t* t : {&threshold1, &threshold2})
        if (*t < 0) *t = 40;
    for (int32_t* d : {&darkLevel1, &darkLevel2})
        if (*d < 0) *d = 100;
}

std::unique_ptr<CShadowEdgeRunner> MakeShadowEdgeRunner(const CImg::tagIMGSET& image1, const CImg::tagIMGSET& image2,
                                                        const ShadowEdgeRunOptions& options) {
    std::unique_ptr<CShadowEdgeRunner> runner(new (std::nothrow) CShadowEdgeRunner());
    // A runner whose set-up fails is freed here, so callers never receive a half-initialised one.
    if (!runner || !runner->init(image1, image2, options)) return nullptr;
    return runner;
}

int32_t FeedDuplexBands(CShadowEdgeRunner* runner, const CImg::tagIMGSET& geo, const CImg::tagIMGSET& bandF,
                        const CImg::tagIMGSET& bandB, bool exchange) {
    if (!runner) return DetectCode::kBadParameter;
    // Nothing to feed counts as success and leaves the runner untouched; this is decided before
    // the geometry is compared.
    if (!bandF.buffer || !bandB.buffer || bandF.height <= 0) return DetectCode::kOk;
    if (bandB.height != bandF.height || bandB.width != bandF.width || bandF.width != geo.width ||
        bandF.bpp != geo.bpp || bandB.bpp != geo.bpp)
        return DetectCode::kBadParameter;
    // Swaps the bands, not the filters, so image 1's settings stay with image 1 whichever band
    // supplies it.
    const CImg::tagIMGSET& b1 = exchange ? bandB : bandF;
    const CImg::tagIMGSET& b2 = exchange ? bandF : bandB;
    const int32_t sync1 = BandFeed::stride(b1), sync2 = BandFeed::stride(b2);
    const uint8_t* p1 = BandFeed::channel(b1.buffer, b1.bpp, b1.pixelorder, sync1);
    const uint8_t* p2 = BandFeed::channel(b2.buffer, b2.bpp, b2.pixelorder, sync2);
    const int32_t n = bandF.height;
    if (!runner->reverse()) {
        for (int32_t y = 0; y < n; ++y)
            runner->runLine(p1 + static_cast<size_t>(y) * sync1, p2 + static_cast<size_t>(y) * sync2);
        // The lines still queued are needed by the next band's first examined lines, so they must
        // be kept before this call returns.
        if (!runner->stackRemainImg()) return DetectCode::kNoMemory;
    } else {
        // Image 1 runs from its last line up; the whole page comes as one band.
        for (int32_t y = 0; y < n; ++y)
            runner->runLine(p1 + static_cast<size_t>(n - 1 - y) * sync1, p2 + static_cast<size_t>(y) * sync2);
    }
    return DetectCode::kOk;
}

int32_t FeedLastDuplexBands(CShadowEdgeRunner* runner, const CImg::tagIMGSET& geo, const CImg::tagIMGSET& bandF,
                            const CImg::tagIMGSET& bandB, bool exchange) {
    if (BandFeed::isEmpty(bandF) && BandFeed::isEmpty(bandB)) return DetectCode::kOk;
    // Must precede the feeding call, which would accept a pair with a missing buffer as nothing to
    // do and hide the unmatched band.
    if (!BandFeed::isFull(bandF) || !BandFeed::isFull(bandB)) return DetectCode::kBadOrder;
    return FeedDuplexBands(runner, geo, bandF, bandB, exchange);
}
