/*
 * Cleans a 1-bit page in place, the flags stored by setInfo choosing between speck removal and the
 * pattern filter. BinIPFilter hands one page descriptor to the algorithm calls as both source and
 * destination, specks first; with neither flag set the page passes unchanged and the result is 0.
 */
#include "Pipeline/Binarization/CBinIPFilter.h"

#include <initializer_list>

#include "Enhance/BinFilter/BinFilter.h"
#include "Enhance/EraseDot/EraseDot.h"
#include "Pipeline/Binarization/BilevelPage.h"

namespace Kdi::Ipvex {

int CBinIPFilter::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagBINIPFILTERINFO*>(info);
    if (rec->ulSize != sizeof(tagBINIPFILTERINFO)) return RTN_PAR;
    m_ulSize = rec->ulSize;
    m_ulFlags = rec->ulFlags;
    return RTN_OK;
}

int CBinIPFilter::BinIPFilter(CImg& image) const {
    if (!isBilevelPage(image)) return RTN_PAR;
    tagKDIIMAGEINFO page = layerRecordOf(image);
    if (m_ulFlags & kEraseDots) {
        // Specks of either colour: first clear-bit specks, then set-bit specks.
        for (uint32_t variant : {ERASEDOT_ZERO_EQ_BLACK, ERASEDOT_ZERO_EQ_WHITE}) {
            tagERASEDOTINFO rec{ERASEDOTINFO_SIZE, variant, nullptr};
            const int rc = EraseDot(&page, &page, &rec);
            ReleaseEraseDotHandle(&rec);
            // EraseDot counts as failed at zero or below, while BinFilter further down succeeds
            // only with zero, so the two tests are not interchangeable.
            if (rc <= 0) return RTN_PAR;
        }
    }
    if (m_ulFlags & kPatternFilter) {
        tagBINFILTERINFO rec{BINFILTERINFO_SIZE, BINFILTER_FILL_NOTCH | BINFILTER_CUT_BUMP, 0, nullptr, nullptr};
        const int rc = BinFilter(&page, &page, &rec);
        ReleaseBinFilterHandle(&rec);
        if (rc != 0) return RTN_PAR;
    }
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
