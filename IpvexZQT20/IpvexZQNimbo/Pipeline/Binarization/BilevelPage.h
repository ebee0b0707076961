// The algorithm layer's record for a 1-bit page filtered in place.
#pragma once

#include "Core/CImg.h"
#include "Image/KdiImageInfo.h"

namespace Kdi::Ipvex {

// The layer reads from lYpos on; our descriptors carry the page position there, while the
// buffer starts at the page's own first line.
inline tagKDIIMAGEINFO layerRecordOf(const CImg& image) {
    tagKDIIMAGEINFO r = KdiImageInfoFrom(*static_cast<const Kdi::tagIMAGEINFO*>(image));
    r.lXpos = 0;
    r.lYpos = 0;
    return r;
}

// A page the bi-level filters take: 1 bit, one sample.
inline bool isBilevelPage(const CImg& image) {
    return !image.isNull() && image.getBps() == 1 && image.getSpp() == 1;
}

}  // namespace Kdi::Ipvex
