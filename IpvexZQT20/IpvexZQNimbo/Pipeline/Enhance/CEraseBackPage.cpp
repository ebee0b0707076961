/*
 * Adds to each pixel a lift computed from its own three samples, provided the lift reaches the
 * record's threshold. setInfo admits just coefficients within range, and EraseBackPage tests them
 * again because the constructor leaves a zero record. Each pixel stands alone, so bands need no
 * shared state beyond the record.
 */
#include "Pipeline/Enhance/CEraseBackPage.h"

#include <cstring>

namespace Kdi::Ipvex {

namespace {

// The lift can reach 4048, far over a byte, so the sum is made in 32 bits and capped at 255.
inline uint8_t raised(uint8_t v, uint32_t g) {
    const uint32_t s = v + g;
    return s > 255 ? 255 : static_cast<uint8_t>(s);
}

}  // namespace

CEraseBackPage::CEraseBackPage() { std::memset(&m_info, 0, sizeof m_info); }

int CEraseBackPage::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagERASEBACKPAGEINFO*>(info);
    if (rec->ulSize != sizeof(tagERASEBACKPAGEINFO)) return RTN_PAR;
    if (rec->ulCoefficient < ERASEBACKPAGE_COEFFICIENT_MIN || rec->ulCoefficient > ERASEBACKPAGE_COEFFICIENT_MAX)
        return RTN_PAR;
    m_info = *rec;
    return RTN_OK;
}

int CEraseBackPage::EraseBackPage(CImg& image) {
    if (image.isNull()) return RTN_OK;
    if (image.getBps() != 8 || image.getSpp() != 3) return RTN_PAR;
    const uint32_t order = image.getRGBOrder();
    if (order != Kdi::PIXEL_ORDER && order != Kdi::LINE_ORDER) return RTN_PAR;
    // A step used without a valid record changes nothing.
    if (m_info.ulCoefficient < ERASEBACKPAGE_COEFFICIENT_MIN || m_info.ulCoefficient > ERASEBACKPAGE_COEFFICIENT_MAX)
        return RTN_PAR;
    const uint32_t k = COEFFICIENT[m_info.ulCoefficient - 1];
    const uint32_t t = m_info.ulThreshold;
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(image);
    for (int32_t y = 0; y < d.lHeight; ++y) {
        if (order == Kdi::PIXEL_ORDER) {
            uint8_t* p = d.pImage + static_cast<int64_t>(y) * d.lSync;
            for (int32_t x = 0; x < d.lWidth; ++x, p += 3) {
                // With k = 64, samples of 200 each give 8000000 >> 12 = 1953 and a lift of 30, so
                // 230; samples 200, 200, 10 give a lift of 1.
                const uint32_t g = lift(p[0], p[1], p[2], k);
                if (g < t) continue;
                p[0] = raised(p[0], g);
                p[1] = raised(p[1], g);
                p[2] = raised(p[2], g);
            }
        } else {
            // Line order stores three rows of lSync bytes for each image line.
            uint8_t* r = d.pImage + static_cast<int64_t>(y) * 3 * d.lSync;
            uint8_t* gr = r + d.lSync;
            uint8_t* b = gr + d.lSync;
            for (int32_t x = 0; x < d.lWidth; ++x) {
                const uint32_t g = lift(r[x], gr[x], b[x], k);
                if (g < t) continue;
                r[x] = raised(r[x], g);
                gr[x] = raised(gr[x], g);
                b[x] = raised(b[x], g);
            }
        }
    }
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
