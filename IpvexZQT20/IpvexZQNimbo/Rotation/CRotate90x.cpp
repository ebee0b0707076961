#include "Rotation/CRotate90x.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Rotation/BitOps.h"

namespace Kdi::Ipvex {

namespace {

Kdi::tagIMAGEINFO& desc(CImg& img) { return *static_cast<Kdi::tagIMAGEINFO*>(img); }

// A new image with the page's descriptor and buffer size; 2 refused, 3 no memory.
int sameGeometry(CImg& out, CImg& page) {
    if (!out.createImg(page)) return RTN_PAR;
    return out.isNull() ? RTN_MEMORY : RTN_OK;
}

}  // namespace

CRotate90x::CRotate90x() { m_info = tagROTATE90XINFO{sizeof(tagROTATE90XINFO), 0}; }

int CRotate90x::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagROTATE90XINFO*>(info);
    if (rec->ulSize != sizeof(tagROTATE90XINFO) || rec->lDegree % 90 != 0) return RTN_PAR;
    m_info = *rec;
    return RTN_OK;
}

int CRotate90x::IP(CImg& image) {
    if (image.isNull()) return RTN_OK;
    const int32_t a = m_info.lDegree % 360;
    switch (a) {
    case 0: return RTN_OK;
    case -90:
    case -270: return RTN_NOT_SUPPORTED;
    case -180: return flipVertical(image);
    case 180: return turn180(image);
    case 90: return turnQuarter(image, true);
    case 270: return turnQuarter(image, false);
    default: return RTN_PAR;
    }
}

int CRotate90x::flipVertical(CImg& page) {
    const Kdi::tagIMAGEINFO& in = desc(page);
    if (in.ulRGBOrder != Kdi::PIXEL_ORDER) return in.ulRGBOrder == Kdi::LINE_ORDER ? RTN_NOT_SUPPORTED : RTN_PAR;
    if (in.lBps == 1) return RTN_NOT_SUPPORTED;
    CImg out;
    if (int rc = sameGeometry(out, page)) return rc;
    const std::size_t sync = static_cast<std::size_t>(in.lSync);
    for (int32_t y = 0; y < in.lHeight; ++y)
        std::memcpy(desc(out).pImage + sync * y, in.pImage + sync * (in.lHeight - 1 - y), sync);
    page.attachImg(out);
    return RTN_OK;
}

int CRotate90x::turn180(CImg& page) {
    const Kdi::tagIMAGEINFO& in = desc(page);
    const std::size_t sync = static_cast<std::size_t>(in.lSync);
    const int32_t w = in.lWidth, h = in.lHeight;
    if (in.lSpp == 1) {
        if (in.lBps != 1 && in.lBps != 4 && in.lBps != 8 && in.lBps != 16) return RTN_NOT_SUPPORTED;
        CImg out;
        if (int rc = sameGeometry(out, page)) return rc;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = in.pImage + sync * (h - 1 - y);
            uint8_t* d = desc(out).pImage + sync * y;
            if (in.lBps == 1) {
                std::memcpy(d, s, sync);
                BitOps::mirrorLine(d, in.lSync, w);
            } else if (in.lBps == 4) {
                for (int32_t x = 0; x < w; ++x) {
                    const int32_t sx = w - 1 - x;
                    const uint8_t v = (sx % 2 == 0) ? s[sx / 2] >> 4 : s[sx / 2] & 0x0F;
                    d[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? v << 4 : v);
                }
            } else {
                const int32_t bytes = in.lBps / 8;
                for (int32_t x = 0; x < w; ++x)
                    std::memcpy(d + x * bytes, s + (w - 1 - x) * bytes, static_cast<std::size_t>(bytes));
            }
        }
        page.attachImg(out);
        return RTN_OK;
    }
    if (in.lSpp != 3 || in.lBps != 8) return RTN_NOT_SUPPORTED;
    if (in.ulRGBOrder == Kdi::PIXEL_ORDER) {
        // In place: pixel (y, x) swaps with (h-1-y, w-1-x); an odd middle line is reversed.
        for (int32_t y = 0; y < h / 2; ++y) {
            uint8_t* top = in.pImage + sync * y;
            uint8_t* bottom = in.pImage + sync * (h - 1 - y);
            for (int32_t x = 0; x < w; ++x)
                std::swap_ranges(top + 3 * x, top + 3 * x + 3, bottom + 3 * (w - 1 - x));
        }
        if (h % 2 == 1) {
            uint8_t* mid = in.pImage + sync * (h / 2);
            for (int32_t x = 0; x < w / 2; ++x)
                std::swap_ranges(mid + 3 * x, mid + 3 * x + 3, mid + 3 * (w - 1 - x));
        }
        return RTN_OK;
    }
    if (in.ulRGBOrder != Kdi::LINE_ORDER) return RTN_PAR;
    CImg out;
    if (int rc = sameGeometry(out, page)) return rc;
    for (int32_t y = 0; y < h; ++y)
        for (int c = 0; c < 3; ++c) {
            const uint8_t* s = in.pImage + sync * (3 * (h - 1 - y) + c);
            uint8_t* d = desc(out).pImage + sync * (3 * y + c);
            for (int32_t x = 0; x < w; ++x) d[x] = s[w - 1 - x];
        }
    page.attachImg(out);
    return RTN_OK;
}

int CRotate90x::turnQuarter(CImg& page, bool clockwise) {
    const Kdi::tagIMAGEINFO& in = desc(page);
    if (in.ulRGBOrder != Kdi::PIXEL_ORDER && in.ulRGBOrder != Kdi::LINE_ORDER) return RTN_NOT_SUPPORTED;
    if (in.lSpp == 1 && in.lBps == 1) return turnQuarterBilevel(page, clockwise);
    if (in.lSpp == 3 && in.ulRGBOrder == Kdi::LINE_ORDER) return RTN_NOT_SUPPORTED;
    if (in.lBps != 8 && in.lBps != 16) return RTN_NOT_SUPPORTED;

    const int32_t w = in.lWidth, h = in.lHeight;
    CImg out;
    if (!out.createImg(in.lXpos, in.lYpos, h, w,
                       static_cast<int32_t>(CImg::calcMinSync(h, in.lBps, in.lSpp, in.ulRGBOrder)),
                       in.lBps, in.lSpp, in.ulRGBOrder, in.lXResolution, in.lYResolution))
        return RTN_PAR;
    if (out.isNull()) return RTN_MEMORY;
    const std::size_t px = static_cast<std::size_t>(in.lBps / 8 * in.lSpp);
    const std::size_t srcSync = static_cast<std::size_t>(in.lSync);
    const std::size_t dstSync = static_cast<std::size_t>(desc(out).lSync);
    uint8_t* dst = desc(out).pImage;
    // New line i, column j: clockwise from old (h-1-j, i); counter-clockwise from (j, w-1-i).
    for (int32_t i = 0; i < w; ++i) {
        uint8_t* d = dst + dstSync * i;
        for (int32_t j = 0; j < h; ++j) {
            const uint8_t* s = clockwise ? in.pImage + srcSync * (h - 1 - j) + px * i
                                         : in.pImage + srcSync * j + px * (w - 1 - i);
            std::memcpy(d + px * j, s, px);
        }
    }
    page.attachImg(out);
    return RTN_OK;
}

int CRotate90x::turnQuarterBilevel(CImg& page, bool clockwise) {
    const Kdi::tagIMAGEINFO& in = desc(page);
    const int32_t w = in.lWidth, h = in.lHeight;
    const int32_t roundedW = (w + 7) / 8 * 8;
    const std::size_t srcSync = static_cast<std::size_t>(in.lSync);

    // Source rows, mirrored first for the counter-clockwise turn.
    std::vector<uint8_t> src;
    const uint8_t* rows = in.pImage;
    if (!clockwise) {
        src.assign(in.pImage, in.pImage + srcSync * h);
        for (int32_t y = 0; y < h; ++y) BitOps::mirrorLine(src.data() + srcSync * y, in.lSync, w);
        rows = src.data();
    }

    CImg transposed;
    if (!transposed.createImg(in.lXpos, in.lYpos, h, roundedW, (h + 7) / 8, 1, 1, in.ulRGBOrder,
                              in.lXResolution, in.lYResolution))
        return RTN_PAR;
    if (transposed.isNull()) return RTN_MEMORY;
    const std::size_t tSync = static_cast<std::size_t>(desc(transposed).lSync);
    uint8_t* t = desc(transposed).pImage;
    const int32_t byteColumns = roundedW / 8;
    uint8_t block[8], turned[8];
    for (int32_t by = 0; by < h; by += 8) {
        for (int32_t bx = 0; bx < byteColumns; ++bx) {
            for (int r = 0; r < 8; ++r) block[r] = by + r < h ? rows[srcSync * (by + r) + bx] : 0;
            BitOps::transpose8(block, turned);
            for (int c = 0; c < 8; ++c) t[tSync * (bx * 8 + c) + by / 8] = turned[c];
        }
    }
    if (clockwise)
        for (int32_t y = 0; y < roundedW; ++y) BitOps::mirrorLine(t + tSync * y, static_cast<int64_t>(tSync), h);

    CImg out;
    if (!out.createImg(in.lXpos, in.lYpos, h, w, static_cast<int32_t>(tSync), 1, 1, in.ulRGBOrder,
                       in.lXResolution, in.lYResolution))
        return RTN_STATE;
    if (out.isNull()) return RTN_MEMORY;
    std::memcpy(desc(out).pImage, t, tSync * static_cast<std::size_t>(w));
    page.attachImg(out);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
