/*
 * Images start in Create, which allocates and copies, or in Set, which wraps a caller's buffer;
 * both pick the concrete class through makeKind and fill the shared fields. The generic operations
 * that return a new image describe it in a tagIMGSET and hand that to Create; where pixels have to
 * be picked out, they move through the virtual get and put, so the loops need no knowledge of the
 * byte layout. Appending relies on a write position and a line count that carry over from call to
 * call.
 */
#include "Detection/Image/CImg.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Detection/Image/CBinaryImg.h"
#include "Detection/Image/CColorImg.h"
#include "Detection/Image/CColorImg2.h"
#include "Detection/Image/CGrayImg.h"

CImg::~CImg() {
    if (m_own) delete[] m_pImg;
}

int32_t CImg::defaultSync(int32_t width, int32_t bpp) {
    switch (bpp) {
    // Rounds up to whole bytes with no further alignment: a width of 10 gives 17 / 8 = 2.
    case 1: return (width + 7) / 8;
    case 8: return width;
    case 24: return width * 3;
    default: return 0;
    }
}

CImg* CImg::makeKind(int32_t bpp, int32_t order) {
    switch (bpp) {
    case 1: return new (std::nothrow) CBinaryImg();
    case 8: return new (std::nothrow) CGrayImg();
    case 24: return order == 1 ? new (std::nothrow) CColorImg2() : new (std::nothrow) CColorImg();
    default: return nullptr;
    }
}

CImg* CImg::Create(tagIMGSET& set) {
    if (set.width < 0 || set.height < 0 || set.sync < 0) return nullptr;
    CImg* img = makeKind(set.bpp, set.pixelorder);
    if (!img) return nullptr;
    img->m_sync = set.sync != 0 ? set.sync : defaultSync(set.width, set.bpp);
    img->m_width = set.width;
    img->m_height = set.height;
    img->m_xdpi = set.xdpi;
    img->m_ydpi = set.ydpi;
    img->m_bpp = set.bpp;
    img->m_own = true;
    const size_t bytes = static_cast<size_t>(img->m_sync) * static_cast<size_t>(img->m_height);
    // The trailing parentheses zero the buffer, so without a source the image starts with zero
    // samples; an empty image still gets one byte.
    img->m_pImg = new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]();
    if (!img->m_pImg) {
        // m_own is already set at this point, but m_pImg is null and delete[] ignores null.
        delete img;
        return nullptr;
    }
    if (set.buffer && bytes) std::memcpy(img->m_pImg, set.buffer, bytes);
    img->m_pWrite = img->m_pImg;
    return img;
}

CImg* CImg::Set(tagIMGSET& set) {
    if (!set.buffer || set.sync == 0) return nullptr;
    CImg* img = makeKind(set.bpp, set.pixelorder);
    if (!img) return nullptr;
    // Just the pointer is stored, so the buffer has to outlive the image or be replaced through
    // change_pImg.
    img->m_pImg = set.buffer;
    img->m_width = set.width;
    img->m_height = set.height;
    img->m_sync = set.sync;
    img->m_xdpi = set.xdpi;
    img->m_ydpi = set.ydpi;
    img->m_bpp = set.bpp;
    img->m_own = false;
    img->m_pWrite = img->m_pImg;
    return img;
}

void CImg::imgset(tagIMGSET& set) const {
    set.buffer = m_pImg;
    set.width = m_width;
    set.height = m_height;
    set.sync = m_sync;
    set.xdpi = m_xdpi;
    set.ydpi = m_ydpi;
    set.bpp = m_bpp;
    // The class carries the order; a planar image reports it so that the record describes
    // the bytes it points at.
    set.pixelorder = pixelOrder();
}

CImg* CImg::clone() const {
    tagIMGSET set{};
    imgset(set);
    // The record carries the line length and the pixel order, so padding bytes and a planar layout
    // survive the copy.
    return Create(set);
}

void CImg::change_pImg(uint8_t* buffer) {
    if (m_own) return;
    // Width, height and sync stay as they were, so the new buffer has to fit them. Appending
    // restarts at its first line, while m_addLines carries on.
    m_pImg = buffer;
    m_pWrite = buffer;
}

int32_t CImg::past(int32_t, int32_t, const CImg*) { return DetectCode::kNotSupported; }

CImg* CImg::rivise_resolution() const {
    if (m_xdpi == m_ydpi) return clone();
    tagIMGSET set{nullptr, m_width, m_height, 0, m_xdpi, m_ydpi, m_bpp, pixelOrder()};
    const bool reduceX = m_xdpi > m_ydpi;
    const int32_t hi = reduceX ? m_xdpi : m_ydpi;
    const int32_t lo = reduceX ? m_ydpi : m_xdpi;
    if (lo < 1) return nullptr;
    if (reduceX) {
        // At 600 by 300 dpi a width of 1000 becomes 1000 * 300 / 600 = 500, and column 499 later
        // reads source column 998. The 64-bit product keeps width times resolution from
        // overflowing.
        set.width = static_cast<int32_t>(int64_t(m_width) * lo / hi);
        set.xdpi = lo;
    } else {
        set.height = static_cast<int32_t>(int64_t(m_height) * lo / hi);
        set.ydpi = lo;
    }
    CImg* out = Create(set);
    if (!out) return nullptr;
    for (int32_t y = 0; y < set.height; ++y) {
        for (int32_t x = 0; x < set.width; ++x) {
            const int32_t sx = reduceX ? static_cast<int32_t>(int64_t(x) * hi / lo) : x;
            const int32_t sy = reduceX ? y : static_cast<int32_t>(int64_t(y) * hi / lo);
            out->put(x, y, get(sx, sy));
        }
    }
    return out;
}

// Separate scans from each side stop at the first line or column with a dark pixel. A blank image
// also returns 0, so a caller needs preset values in the arrays to recognise it.
int32_t CImg::rect(int32_t rc[4], tagEDGEPOINT points[4]) const {
    constexpr int32_t kThreshold = 128;
    // Lowest line, scanning from the bottom; its leftmost dark pixel.
    for (int32_t y = m_height - 1; y >= 0; --y) {
        int32_t x = 0;
        while (x < m_width && !black(x, y, kThreshold)) ++x;
        if (x < m_width) {
            rc[1] = y;
            points[1] = {x, y};
            break;
        }
    }
    // Leftmost column; its topmost dark pixel.
    for (int32_t x = 0; x < m_width; ++x) {
        int32_t y = 0;
        while (y < m_height && !black(x, y, kThreshold)) ++y;
        if (y < m_height) {
            rc[0] = x;
            points[0] = {x, y};
            break;
        }
    }
    // Rightmost column; its topmost dark pixel.
    for (int32_t x = m_width - 1; x >= 0; --x) {
        int32_t y = 0;
        while (y < m_height && !black(x, y, kThreshold)) ++y;
        if (y < m_height) {
            rc[2] = x;
            points[2] = {x, y};
            break;
        }
    }
    // Topmost line; its leftmost dark pixel.
    for (int32_t y = 0; y < m_height; ++y) {
        int32_t x = 0;
        while (x < m_width && !black(x, y, kThreshold)) ++x;
        if (x < m_width) {
            rc[3] = y;
            points[3] = {x, y};
            break;
        }
    }
    return 0;
}

CImg* CImg::cutout(int32_t x, int32_t y, int32_t w, int32_t h) const {
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > m_width || y + h > m_height) return nullptr;
    tagIMGSET set{nullptr, w, h, 0, m_xdpi, m_ydpi, m_bpp, pixelOrder()};
    CImg* out = Create(set);
    if (!out) return nullptr;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) out->put(i, j, get(x + i, y + j));
    return out;
}

void CImg::revers() {
    const size_t bytes = static_cast<size_t>(m_sync) * static_cast<size_t>(m_height);
    // Padding at the line ends is inverted too; a sample of 200 becomes 55.
    for (size_t i = 0; m_pImg && i < bytes; ++i) m_pImg[i] = static_cast<uint8_t>(~m_pImg[i]);
}

void CImg::appendLines(const CImg* converted, int32_t otherHeight) {
    if (converted && m_pImg) {
        // With height 100, 90 lines added and 20 offered, the room is 10: ten lines are copied and
        // the count becomes 110. On the next call the clamp turns -10 into 0 and nothing is
        // copied.
        const int32_t room = std::max(0, m_height - m_addLines);
        const int32_t lines = std::min(room, converted->height());
        // The shorter line length bounds the copy; with a narrower source the rest of the target
        // line stays as it was.
        const int32_t bytes = std::min(m_sync, converted->sync());
        for (int32_t j = 0; j < lines; ++j) {
            std::memcpy(m_pWrite, converted->img() + static_cast<size_t>(j) * converted->sync(),
                        static_cast<size_t>(std::max(0, bytes)));
            m_pWrite += m_sync;
        }
    }
    m_addLines += otherHeight;
}
