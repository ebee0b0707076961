/*
 * Copies a clipped rectangle between two images, crops an image inside its own buffer, and
 * compares two images pixel by pixel. Both clipping functions cut the requested rectangle through
 * one shared helper before any pixel moves, then work on whole rows. Return conventions differ:
 * the copy gives 1 for success and 0 for refusal, the in-place crop gives 0 and -1, and the
 * comparison gives 0 for equal.
 */
#include "Image/ClipView.h"

#include <cstring>

#include "Image/BitOps.h"
#include "Image/IpLastError.h"

namespace {

// Shortens the rectangle to the source; false when its corner lies outside.
bool fitSource(const tagKDIIMAGEINFO& src, CClipInfo& c) {
    // A corner exactly on the right or bottom edge passes and is then cut to zero size. With a
    // source 100 wide, lSrcX 80 and lWidth 50 leave a width of 20.
    if (c->lSrcX < 0 || c->lSrcY < 0 || c->lSrcX > src.lWidth || c->lSrcY > src.lHeight) return false;
    if (c.SrcRight() > src.lWidth) c->lWidth = src.lWidth - c->lSrcX;
    if (c.SrcBottom() > src.lHeight) c->lHeight = src.lHeight - c->lSrcY;
    return true;
}

}  // namespace

int ClipView(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagCLIPVIEWINFO* clip) {
    IpSetLastError(0);
    if (!dst || !src || !clip) return 0;
    if (dst->lBps != src->lBps || dst->lSpp != src->lSpp) return 0;
    CClipInfo c(clip);
    if (c->lDstX < 0 || c->lDstY < 0) return 0;
    // A target corner beyond the edge makes the size negative: lDstX 120 in a width of 100 gives
    // -20. The check for an empty rectangle below turns that into a successful no-op.
    if (c.DstRight() > dst->lWidth) c->lWidth = dst->lWidth - c->lDstX;
    if (c.DstBottom() > dst->lHeight) c->lHeight = dst->lHeight - c->lDstY;
    if (!fitSource(*src, c)) return 0;
    if (c->lWidth <= 0 || c->lHeight <= 0) return 1;
    if (!dst->lpImage || !src->lpImage) return 0;
    if (src->lBps == 1) {
        BitStepCopy(dst->lpImage + static_cast<ptrdiff_t>(c->lDstY) * dst->lSync, c->lDstX,
                    src->lpImage + static_cast<ptrdiff_t>(c->lSrcY) * src->lSync, c->lSrcX, c->lWidth, c->lHeight,
                    dst->lSync, src->lSync);
        return 1;
    }
    if (src->lBps != 8) return 0;
    const bool pixelColour = src->lSpp == 3 && src->dwRGBOrder != KDI_LINE_ORDER;
    const bool lineColour = src->lSpp == 3 && src->dwRGBOrder == KDI_LINE_ORDER;
    const int32_t px = pixelColour ? 3 : 1;
    // In line order a picture row is three successive lines of lSync bytes, so 10 rows are copied
    // as 30 lines.
    const int32_t rows = lineColour ? c->lHeight * 3 : c->lHeight;
    const ptrdiff_t dstRow = static_cast<ptrdiff_t>(c->lDstY) * KdiRowStep(*dst);
    const ptrdiff_t srcRow = static_cast<ptrdiff_t>(c->lSrcY) * KdiRowStep(*src);
    MemStepCopy(dst->lpImage + dstRow + static_cast<ptrdiff_t>(c->lDstX) * px,
                src->lpImage + srcRow + static_cast<ptrdiff_t>(c->lSrcX) * px, c->lWidth * px, rows, dst->lSync,
                src->lSync);
    return 1;
}

int ClipViewOwnBuffer(tagKDIIMAGEINFO* image, tagCLIPVIEWINFO* clip) {
    IpSetLastError(0);
    if (!image || !clip || !image->lpImage) return -1;
    if (image->lBps != 8 || clip->lDstX != 0 || clip->lDstY != 0) return -1;
    if (image->lSpp == 3 && image->dwRGBOrder != KDI_PIXEL_ORDER) return -1;
    if (image->lSpp != 1 && image->lSpp != 3) return -1;
    // The fitting is done on a copy, so the caller's clip keeps its values whenever -1 is
    // returned.
    tagCLIPVIEWINFO fitted = *clip;
    CClipInfo c(&fitted);
    if (!fitSource(*image, c) || c->lWidth < 0 || c->lHeight < 0) return -1;
    const int32_t bits = KdiBitCount(*image);
    const int32_t newSync = KdiAlignedSync(c->lWidth, bits);
    // Rows are packed top down in the same buffer, so the new step must not exceed the old one;
    // otherwise writing one row would overwrite source rows not yet moved.
    if (newSync > image->lSync) return -1;
    const int32_t bytes = c->lWidth * bits / 8;
    for (int32_t r = 0; r < c->lHeight; ++r)
        std::memmove(image->lpImage + static_cast<ptrdiff_t>(r) * newSync,
                     image->lpImage + static_cast<ptrdiff_t>(c->lSrcY + r) * image->lSync +
                         static_cast<ptrdiff_t>(c->lSrcX) * (bits / 8),
                     static_cast<size_t>(bytes));
    *clip = fitted;
    // The header changes only after the loop, which still needs the old lSync to find its source
    // rows.
    image->lWidth = c->lWidth;
    image->lSync = newSync;
    image->lHeight = c->lHeight;
    image->tImageSize = static_cast<uint32_t>(newSync) * static_cast<uint32_t>(c->lHeight);
    return 0;
}

int CompareImages(const tagKDIIMAGEINFO* a, const tagKDIIMAGEINFO* b) {
    if (!a || !b) return 1;
    if (a->lBps != b->lBps || a->lSpp != b->lSpp || a->lWidth != b->lWidth || a->lHeight != b->lHeight ||
        a->lXResolution != b->lXResolution || a->lYResolution != b->lYResolution || a->dwRGBOrder != b->dwRGBOrder)
        return 1;
    const bool lineColour = a->lSpp == 3 && a->dwRGBOrder == KDI_LINE_ORDER;
    const bool pixelColour = a->lSpp == 3 && !lineColour;
    const int32_t rows = lineColour ? a->lHeight * 3 : a->lHeight;
    // Only picture bits are counted, so padding and differing lSync values do not matter: 10
    // pixels of 8-bit pixel-order colour compare 240 bits per row.
    const int32_t bits = a->lWidth * a->lBps * (pixelColour ? 3 : 1);
    for (int32_t r = 0; r < rows; ++r) {
        const int c = MemBitCmp(a->lpImage + static_cast<ptrdiff_t>(r) * a->lSync,
                                b->lpImage + static_cast<ptrdiff_t>(r) * b->lSync, bits);
        if (c != 0) return c;
    }
    return 0;
}
