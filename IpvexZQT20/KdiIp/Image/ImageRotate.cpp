/*
 * Turns a picture by quarter turns, moving pixels from a source buffer into a separate destination
 * buffer. KdiRotateImage checks angle, kind and room first, then takes one of three paths: bit by
 * bit for 1-bit pictures, plane by plane for grey and line-order colour, or three bytes at a time
 * for pixel-order colour. The handle's Rotate builds a destination with the sides exchanged, has
 * KdiRotateImage fill it and takes it over once that succeeds, so a failure leaves the handle's
 * picture in place.
 */
#include "Image/ImageRotate.h"

#include <cstring>
#include <new>
#include <vector>

#include "Image/BitOps.h"
#include "Image/IpLastError.h"

namespace {

// Reverses the first width bits of a 1-bit row; the row's padding bits end up clear.
void mirrorBits(unsigned char* row, int32_t width, int32_t sync) {
    // The bits are gathered in a second row because writing to width - 1 - x in place would
    // overwrite bits not yet read. With width 10, bit 0 moves to bit 9, in the second byte.
    std::vector<unsigned char> tmp(static_cast<size_t>(sync), 0);
    for (int32_t x = 0; x < width; ++x)
        if (GetBit(row, x)) PutBit(tmp.data(), width - 1 - x, true);
    std::memcpy(row, tmp.data(), static_cast<size_t>(sync));
}

bool servedKind(const tagKDIIMAGEINFO& s) {
    if (s.lSpp == 1) return s.lBps == 1 || s.lBps == 8;
    return s.lSpp == 3 && s.lBps == 8 && (s.dwRGBOrder == KDI_PIXEL_ORDER || s.dwRGBOrder == KDI_LINE_ORDER);
}

// One 8-bit plane: source plane starting at s with step ss, destination plane at d, step ds.
void turnPlane8(unsigned char* d, int32_t ds, const unsigned char* s, int32_t ss, int32_t w, int32_t h,
                int32_t angle) {
    // For a plane with rows abc and def, 180 degrees gives fed, cba; 90 gives da, eb, fc; 270
    // gives cf, be, ad.
    if (angle == 180) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) d[static_cast<ptrdiff_t>(h - 1 - y) * ds + (w - 1 - x)] = s[static_cast<ptrdiff_t>(y) * ss + x];
        return;
    }
    // Destination row r is source column r (90, read bottom to top) or column w - 1 - r (270).
    for (int32_t r = 0; r < w; ++r) {
        unsigned char* drow = d + static_cast<ptrdiff_t>(r) * ds;
        for (int32_t c = 0; c < h; ++c) {
            drow[c] = angle == 90 ? s[static_cast<ptrdiff_t>(h - 1 - c) * ss + r]
                                  : s[static_cast<ptrdiff_t>(c) * ss + (w - 1 - r)];
        }
    }
}

}  // namespace

int KdiRotateImage(CImageInfo& dst, const CImageInfo& src, int32_t angle) {
    angle %= 360;
    // The remainder keeps the sign of a negative angle, so -90 is still -90 here and becomes 270.
    if (angle < 0) angle += 360;
    const tagKDIIMAGEINFO& s = *src.Info();
    tagKDIIMAGEINFO& d = *dst.Info();
    if ((angle != 90 && angle != 180 && angle != 270) || !servedKind(s) || d.lBps != s.lBps || d.lSpp != s.lSpp ||
        !s.lpImage || !d.lpImage)
        return IP_ERR_MEMORY;
    const int32_t w = s.lWidth;
    const int32_t h = s.lHeight;
    const bool quarter = angle != 180;
    // A quarter turn exchanges the sides, so the destination needs h columns and w rows. More room
    // is accepted, since Rotate rounds its row count up.
    if (quarter ? (d.lWidth < h || d.lHeight < w) : (d.lWidth < w || d.lHeight < h)) return IP_ERR_MEMORY;

    if (s.lBps == 1) {
        if (!quarter) {
            for (int32_t y = 0; y < h; ++y) {
                unsigned char* drow = d.lpImage + static_cast<ptrdiff_t>(h - 1 - y) * d.lSync;
                std::memset(drow, 0, static_cast<size_t>(d.lSync));
                BitStepCopy(drow, 0, s.lpImage + static_cast<ptrdiff_t>(y) * s.lSync, 0, w, 1, d.lSync, s.lSync);
                mirrorBits(drow, w, d.lSync);
            }
            return 0;
        }
        // Transpose (destination row r is source column r); a clockwise turn then mirrors
        // every destination row, a counter-clockwise one reads the source mirrored.
        for (int32_t r = 0; r < w; ++r) {
            unsigned char* drow = d.lpImage + static_cast<ptrdiff_t>(r) * d.lSync;
            // PutBit is called for dark pixels alone, so without this clearing old bits would stay
            // behind as dark pixels.
            std::memset(drow, 0, static_cast<size_t>(d.lSync));
            const int32_t col = angle == 90 ? r : w - 1 - r;
            for (int32_t c = 0; c < h; ++c)
                if (GetBit(s.lpImage + static_cast<ptrdiff_t>(c) * s.lSync, col)) PutBit(drow, c, true);
            // Bit c holds source row c; mirroring moves it to h - 1 - c, which makes the top
            // source row the rightmost column.
            if (angle == 90) mirrorBits(drow, h, d.lSync);
        }
        // Rotate allocates rows in multiples of 8: a source 10 columns wide gets 16 rows, and the
        // height is cut back here to the 10 that were filled.
        dst.SetHeight(w);
        return 0;
    }

    if (s.lSpp == 1 || s.dwRGBOrder == KDI_LINE_ORDER) {
        const int32_t planes = s.lSpp;
        if (planes == 3 && d.dwRGBOrder != KDI_LINE_ORDER) return IP_ERR_MEMORY;
        for (int32_t p = 0; p < planes; ++p)
            turnPlane8(d.lpImage + static_cast<ptrdiff_t>(p) * d.lSync, dst.RGBSync(),
                       s.lpImage + static_cast<ptrdiff_t>(p) * s.lSync, src.RGBSync(), w, h, angle);
        return 0;
    }

    // Three-sample pixel order: whole three-byte pixels move.
    if (d.dwRGBOrder != KDI_PIXEL_ORDER) return IP_ERR_MEMORY;
    for (int32_t l = 0; l < h; ++l) {
        const unsigned char* srow = s.lpImage + static_cast<ptrdiff_t>(l) * s.lSync;
        for (int32_t x = 0; x < w; ++x) {
            int32_t dx, dy;
            // With h = 2, the top left source pixel goes to column 1 of row 0 at 90 degrees, and
            // to column 0 of the last row at 270.
            if (angle == 90) {
                dx = h - 1 - l;
                dy = x;
            } else if (angle == 270) {
                dx = l;
                dy = w - 1 - x;
            } else {
                dx = w - 1 - x;
                dy = h - 1 - l;
            }
            std::memcpy(d.lpImage + static_cast<ptrdiff_t>(dy) * d.lSync + static_cast<ptrdiff_t>(dx) * 3,
                        srow + static_cast<ptrdiff_t>(x) * 3, 3);
        }
    }
    return 0;
}

// ---- the handle's quarter turns ----

bool CImageInfoPtr::Rotate(int angle) {
    if (!m_pImg) return false;
    const CImageInfo& s = *m_pImg;
    const int32_t bits = s.BitCount();
    const int32_t newHeight = (s.Width() + 7) / 8 * 8;
    CImageInfoPtr turned;
    // The row length is that of one colour line. At 8 bits per sample a source 10 rows high gives
    // 12 bytes, where counting 24 bits per pixel would give 32.
    if (s.Spp() == 3 && s.RGBOrder() == KDI_LINE_ORDER) {
        // Colour line order keeps its order: one 8-bit plane per colour.
        auto* img = new (std::nothrow) CImageInfo(s.Height(), KdiAlignedSync(s.Height(), s.Bps()), newHeight,
                                                  s.Bps(), 3, KDI_LINE_ORDER);
        if (!img || !img->GetPtr()) {
            delete img;
            return false;
        }
        img->SetResolution(s.XResolution(), s.YResolution());
        turned.Attach(img);
    } else if (!turned.CreateImage(s.Height(), KdiAlignedSync(s.Height(), bits), newHeight, s.Bps(), s.Spp(),
                                   s.XResolution(), s.YResolution())) {
        return false;
    }
    if (int code = KdiRotateImage(*turned.Get(), s, angle)) {
        IpSetLastError(code);
        return false;
    }
    // s refers to the picture being replaced, so it must not be read after this.
    Attach(turned.Detach());
    return true;
}

bool CImageInfoPtr::Rotate90R() { return Rotate(90); }

bool CImageInfoPtr::Rotate90L() { return Rotate(270); }
