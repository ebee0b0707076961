/*
 * Mirrors each row of a band into a newly created image and then swaps that image in, so a failure
 * on the way leaves the caller's band as it was. The settings call must come first, since its
 * record supplies the result width and the dummy pixels. Eight-bit rows are reversed here; other
 * depths go to the inherited unpacking helper, which fills 16-bit words.
 */
#include "Raw/CCollectArrayForSimplex.h"

#include <new>

namespace Kdi::Ipvex::ZQNimbo {

int CCollectArrayForSimplex::setInfo(CImg& image, void* info) {
    int rc = takeRecord(info);
    if (rc != RTN_OK) return rc;
    return image.getRGBOrder() == Kdi::PIXEL_ORDER ? RTN_PAR : RTN_OK;
}

int CCollectArrayForSimplex::CollectArray(CImg& image, const tagCOLLECTARRAYINFO& rec) {
    if (image.isNull()) return RTN_OK;
    const Kdi::tagIMAGEINFO in = *static_cast<Kdi::tagIMAGEINFO*>(image);
    // The record's width becomes the result's; a width beyond what a row holds would make
    // later steps read past the rows.
    if (rec.lWidth <= 0 || rec.lWidth > in.lWidth) return RTN_PAR;
    CImg out;
    if (in.lBps == 8) {
        if (in.lSync % 2 != 0) return RTN_PAR;
        Kdi::tagIMAGEINFO d = in;
        d.pImage = nullptr;
        if (!out.createImg(d)) return RTN_PAR;
        if (out.isNull()) return RTN_MEMORY;
        const int64_t rows = static_cast<int64_t>(in.lHeight) * in.lSpp;
        unsigned char* dst = static_cast<Kdi::tagIMAGEINFO*>(out)->pImage;
        for (int64_t r = 0; r < rows; ++r) {
            const unsigned char* s = in.pImage + r * in.lSync;
            unsigned char* t = dst + r * in.lSync;
            // With lWidth 4 the bytes 1 2 3 4 become 4 3 2 1. Bytes between lWidth and lSync are
            // not copied.
            for (int32_t x = 0; x < in.lWidth; ++x) t[x] = s[in.lWidth - 1 - x];
        }
    } else {
        Kdi::tagIMAGEINFO d = in;
        d.pImage = nullptr;
        d.lBps = 16;
        int64_t sync, size, rows, samples;
        // Each colour has its own row here: width 100, height 10 and lSpp 3 give a sync of 200, 30
        // rows and 6000 bytes.
        if (in.ulRGBOrder == Kdi::LINE_ORDER || in.lSpp == 1) {
            sync = 2 * static_cast<int64_t>(in.lWidth);
            size = sync * in.lSpp * in.lHeight;
            rows = static_cast<int64_t>(in.lHeight) * in.lSpp;
            samples = in.lWidth;
        } else {
            sync = 2 * static_cast<int64_t>(in.lWidth) * in.lSpp;
            size = sync * in.lHeight;
            rows = in.lHeight;
            samples = static_cast<int64_t>(in.lWidth) * in.lSpp;
        }
        // The products are held in 64 bits so that an oversized band is refused before the
        // narrowing casts.
        if (sync > INT32_MAX || size > UINT32_MAX) return RTN_PAR;
        d.lSync = static_cast<int32_t>(sync);
        d.tImageSize = static_cast<uint32_t>(size);
        if (!out.createImg(d)) return RTN_PAR;
        if (out.isNull()) return RTN_MEMORY;
        unsigned char* dst = static_cast<Kdi::tagIMAGEINFO*>(out)->pImage;
        for (int64_t r = 0; r < rows; ++r) {
            auto* t = reinterpret_cast<uint16_t*>(dst + r * sync);
            if (!Extend12To16BitAndArrayCollect(t, in.pImage + r * in.lSync, samples,
                                                rec.DummyPixels))
                return RTN_MEMORY;
        }
    }
    image.attachImg(out);
    // Set last, because the mirroring needs the full raw width. lSync stays, so rows are still
    // found where they were written.
    static_cast<Kdi::tagIMAGEINFO*>(image)->lWidth = rec.lWidth;
    return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
