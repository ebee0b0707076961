/*
 * Turns an interleaved duplex page into separate front and back images. CollectArray works out the
 * side layout, allocates both images, splits each row with the base class functions and only then
 * replaces the caller's images, so an error return leaves both as they were.
 */
#include "Raw/CCollectArrayForDuplex.h"

#include <cstring>

namespace Kdi::Ipvex::ZQNimbo {

int CCollectArrayForDuplex::setInfo(CImg& image, void* info) {
    int rc = takeRecord(info);
    if (rc != RTN_OK) return rc;
    // Rows are split sample by sample, front and back in turn, so each colour needs its own row;
    // pixel order is refused.
    return image.getRGBOrder() == Kdi::PIXEL_ORDER ? RTN_PAR : RTN_OK;
}

void CCollectArrayForDuplex::getBackImage(CImg& image) { image.attachImg(m_back); }

int CCollectArrayForDuplex::CollectArray(CImg& image, CImg& back,
                                         const tagCOLLECTARRAYINFO& rec) {
    if (image.isNull()) return RTN_OK;
    const Kdi::tagIMAGEINFO in = *static_cast<Kdi::tagIMAGEINFO*>(image);
    const int32_t sideWidth = in.lWidth / 2;
    if (rec.lWidth <= 0 || rec.lWidth > sideWidth) return RTN_PAR;
    if (in.lSync % 2 != 0) return RTN_PAR;

    Kdi::tagIMAGEINFO d = in;
    d.pImage = nullptr;
    d.lWidth = sideWidth;
    const bool packed = in.lBps != 8;
    if (packed) {
        d.lBps = 16;
        // Unpacked samples take two bytes: a row of 10000 samples gives 5000 per side and a stride
        // of 10000 bytes.
        d.lSync = 2 * sideWidth;
    } else {
        d.lSync = in.lSync / 2;
    }
    // Computed in 64 bits because the size field holds only 32; a larger product is refused before
    // the cast could cut it.
    const int64_t size = static_cast<int64_t>(d.lSync) * in.lSpp * in.lHeight;
    if (size > UINT32_MAX) return RTN_PAR;
    d.tImageSize = static_cast<uint32_t>(size);

    // Every row is written below (its padding past the side's pixels zeroed there).
    CImg front, rear;
    if (!front.createImgForOverwrite(d)) return RTN_PAR;
    if (front.isNull()) return RTN_MEMORY;
    if (!rear.createImgForOverwrite(d)) return RTN_PAR;
    if (rear.isNull()) return RTN_MEMORY;

    unsigned char* f = static_cast<Kdi::tagIMAGEINFO*>(front)->pImage;
    unsigned char* b = static_cast<Kdi::tagIMAGEINFO*>(rear)->pImage;
    const int64_t rows = static_cast<int64_t>(in.lHeight) * in.lSpp;
    const int64_t written = in.lWidth / 2;  // bytes of a side's row Separate fills
    for (int64_t r = 0; r < rows; ++r) {
        const unsigned char* s = in.pImage + r * in.lSync;
        if (packed) {
            if (!Extend12To16BitAndSeparate(reinterpret_cast<uint16_t*>(f + r * d.lSync),
                                            reinterpret_cast<uint16_t*>(b + r * d.lSync), s,
                                            in.lWidth, rec.DummyPixels))
                return RTN_MEMORY;
        } else {
            Separate(f + r * d.lSync, b + r * d.lSync, s, in.lWidth);
            // With a source stride of 10004 and 10000 samples, each side has 5002 bytes per row,
            // of which the last two are cleared.
            if (d.lSync > written) {
                std::memset(f + r * d.lSync + written, 0, std::size_t(d.lSync - written));
                std::memset(b + r * d.lSync + written, 0, std::size_t(d.lSync - written));
            }
        }
    }
    image.attachImg(front);
    back.attachImg(rear);
    // Only the width shrinks; the stride stays. As the front is mirrored, its cut columns come
    // from the start of the sensor row, the back's from the end.
    static_cast<Kdi::tagIMAGEINFO*>(image)->lWidth = rec.lWidth;
    static_cast<Kdi::tagIMAGEINFO*>(back)->lWidth = rec.lWidth;
    return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
