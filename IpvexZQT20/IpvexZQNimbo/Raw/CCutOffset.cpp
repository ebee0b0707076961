/*
 * Trims a page that arrives in bands by running line counts, so a cut may fall inside a band or
 * swallow whole bands. The offset's sign and the side choose between dropping top lines and
 * limiting the length; a partly kept band is rebuilt as a copy. The settings go in before the
 * first band, because they restart the counts.
 */
#include "Raw/CCutOffset.h"

#include <cstdlib>
#include <cstring>

namespace Kdi::Ipvex::ZQNimbo {

CCutOffset::CCutOffset() { std::memset(&m_info, 0, sizeof m_info); }

int CCutOffset::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagCUTOFFSETINFO*>(info);
    if (rec->ulSize != static_cast<int32_t>(sizeof(tagCUTOFFSETINFO))) return RTN_PAR;
    m_info = *rec;
    m_lTopSeen = 0;
    m_lBottomSeen = 0;
    return RTN_OK;
}

int CCutOffset::CutOutHorizontal(CImg& image, int32_t first, int32_t count) {
    const Kdi::tagIMAGEINFO in = *static_cast<Kdi::tagIMAGEINFO*>(image);
    if (first < 0 || count <= 0 || static_cast<int64_t>(first) + count > in.lHeight) return RTN_PAR;
    Kdi::tagIMAGEINFO d = in;
    d.pImage = nullptr;
    d.lHeight = count;
    d.tImageSize = static_cast<uint32_t>(CImg::calcSize(in.lSync, count, in.lSpp, in.ulRGBOrder));
    CImg out;
    if (!out.createImg(d)) return RTN_PAR;
    if (out.isNull()) return RTN_MEMORY;
    // Size of one line as calcSize counts it; the check on count above rules out a division by
    // zero.
    const std::size_t line = d.tImageSize / static_cast<uint32_t>(count);
    std::memcpy(static_cast<Kdi::tagIMAGEINFO*>(out)->pImage, in.pImage + line * first,
                line * static_cast<std::size_t>(count));
    image.attachImg(out);
    return RTN_OK;
}

int CCutOffset::CutTopOffSet(CImg& band, int32_t n) {
    const int32_t s = m_lTopSeen;
    const int32_t h = band.getHeight();
    int rc = RTN_OK;
    if (static_cast<int64_t>(s) + h <= n) {
        band.deleteImg();
    } else if (s < n) {
        rc = CutOutHorizontal(band, n - s, s + h - n);
    }
    if (rc == RTN_OK) m_lTopSeen = s + h;
    return rc;
}

int CCutOffset::CutBottomOffSet(CImg& band) {
    const int32_t s = m_lBottomSeen;
    const int32_t h = band.getHeight();
    const int32_t length = m_info.lLength;
    if (s >= length) {
        band.deleteImg();
        m_lBottomSeen = s + h;
        return RTN_OK;
    }
    if (static_cast<int64_t>(s) + h > length) {
        int rc = CutOutHorizontal(band, 0, length - s);
        // With a length of 50 and bands of 20, the third band keeps 10 lines. The count then
        // stands at 50, so later bands are deleted.
        if (rc == RTN_OK) m_lBottomSeen = length;
        return rc;
    }
    m_lBottomSeen = s + h;
    return RTN_OK;
}

int CCutOffset::CutOffset(CImg& band) {
    if (m_info.lOffset == 0 || band.isNull()) return RTN_OK;
    const bool frontLosesTop = m_info.lOffset < 0;
    const bool thisIsFront = m_info.lSide == SIDE_FRONT;
    // Offset -30 on the front or 30 on the back cuts the top; the opposite side gets the length
    // limit.
    if (frontLosesTop == thisIsFront) return CutTopOffSet(band, std::abs(m_info.lOffset));
    return CutBottomOffSet(band);
}

}  // namespace Kdi::Ipvex::ZQNimbo
