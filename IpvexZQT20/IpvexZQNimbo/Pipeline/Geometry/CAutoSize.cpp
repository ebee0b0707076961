/*
 * Cuts a rectangle out of the page by copying rows into a new image that then replaces it. setInfo
 * stores the rectangle, and AutoSize clips it to the page, works out byte offsets and copies.
 */
#include "Pipeline/Geometry/CAutoSize.h"

#include <algorithm>
#include <cstring>

namespace Kdi::Ipvex {

CAutoSize::CAutoSize() { std::memset(&m_info, 0, sizeof m_info); }

int CAutoSize::setInfo(CImg& image, void* info) {
    if (!info) return RTN_OK;
    if (image.getBps() == 1) return RTN_NOT_SUPPORTED;
    m_info = *static_cast<const tagAUTOSIZEINFO*>(info);
    return RTN_OK;
}

int CAutoSize::AutoSize(CImg& page) {
    if (page.isNull()) return RTN_OK;
    const Kdi::tagIMAGEINFO& s = *static_cast<Kdi::tagIMAGEINFO*>(page);
    const int64_t x = m_info.lLeft < 1 ? 0 : m_info.lLeft;
    const int64_t y = m_info.lTop < 1 ? 0 : m_info.lTop;
    if (x >= s.lWidth || y >= s.lHeight) return RTN_PAR;
    // Sums are 64-bit so a large width cannot overflow. On a page 1000 wide, left 900 and width
    // 200 give right = 1000, leaving 100 columns.
    const int64_t right = std::min<int64_t>(s.lWidth, x + m_info.lWidth);
    const int64_t bottom = std::min<int64_t>(s.lHeight, y + m_info.lHeight);
    if (right <= x || bottom <= y) return RTN_PAR;

    CImg out;
    if (!out.createImg(static_cast<int32_t>(right - x), static_cast<int32_t>(bottom - y), s.lBps, s.lSpp,
                       s.ulRGBOrder, s.lXResolution, s.lYResolution))
        return RTN_PAR;
    if (out.isNull()) return RTN_MEMORY;
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(out);
    // Line order keeps one row per colour for every image line.
    const int64_t rows = s.ulRGBOrder == Kdi::LINE_ORDER ? s.lSpp : 1;
    const int64_t bitsPerPixel = s.ulRGBOrder == Kdi::LINE_ORDER ? s.lBps : int64_t{s.lBps} * s.lSpp;
    // Byte offset of the first column: x = 10 at 24 bits per pixel gives 30. The count below is
    // held to what remains of the source row after it.
    const int64_t from = (x * bitsPerPixel + 7) / 8;
    const int64_t bytes = std::max<int64_t>(0, std::min<int64_t>(d.lSync, s.lSync - from));
    for (int64_t line = 0; line < bottom - y; ++line)
        for (int64_t r = 0; r < rows; ++r)
            std::memcpy(d.pImage + (line * rows + r) * d.lSync, s.pImage + ((y + line) * rows + r) * s.lSync + from,
                        static_cast<size_t>(bytes));
    page.attachImg(out);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
