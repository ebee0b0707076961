/*
 * Runs the pattern filter in place over a 1-bit page, at the level setInfo last stored.
 */
#include "Pipeline/Binarization/CEPubFilter.h"

#include "Enhance/BinFilter/BinFilter.h"
#include "Pipeline/Binarization/BilevelPage.h"

namespace Kdi::Ipvex {

int CEPubFilter::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagEPUBFILTERINFO*>(info);
    if (rec->ulSize != sizeof(tagEPUBFILTERINFO)) return RTN_PAR;
    m_ulSize = rec->ulSize;
    m_ulLevel = rec->ulLevel;
    return RTN_OK;
}

int CEPubFilter::EPubFilter(CImg& image) const {
    if (!isBilevelPage(image)) return RTN_PAR;
    tagKDIIMAGEINFO page = layerRecordOf(image);
    // The level and the flag that selects the level form travel in the same word, so they are
    // joined here.
    tagBINFILTERINFO rec{BINFILTERINFO_SIZE, m_ulLevel | BINFILTER_LEVEL, 0, nullptr, nullptr};
    const int rc = BinFilter(&page, &page, &rec);
    ReleaseBinFilterHandle(&rec);
    return rc != 0 ? RTN_PAR : RTN_OK;
}

}  // namespace Kdi::Ipvex
