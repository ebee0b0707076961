/*
 * Turns a 12-bit band into a new image of 16-bit words, row by row through the inherited unpacking
 * helper, and swaps it in only when every row has succeeded. Of the settings record the conversion
 * uses just the dummy pixels; the width stays that of the incoming image.
 */
#include "Raw/CExtendBitData12To16.h"

namespace Kdi::Ipvex::ZQNimbo {

int CExtendBitData12To16::setInfo(CImg&, void* info) { return takeRecord(info); }

int CExtendBitData12To16::Extend12To16(CImg& image) {
    if (image.isNull() || image.getBps() != 12) return RTN_OK;
    const Kdi::tagIMAGEINFO in = *static_cast<Kdi::tagIMAGEINFO*>(image);
    Kdi::tagIMAGEINFO d = in;
    d.pImage = nullptr;
    d.lBps = 16;
    // Decides what one packed row holds. At width 100, a pixel-order colour row has 300 samples
    // and a sync of 600; otherwise a row has 100 samples of one colour, a sync of 200, and there
    // are lSpp rows per line.
    const bool pixelColour = in.ulRGBOrder == Kdi::PIXEL_ORDER && in.lSpp == 3;
    int64_t sync, size, rows, samples;
    if (pixelColour) {
        sync = 6 * static_cast<int64_t>(in.lWidth);
        size = sync * in.lHeight;
        rows = in.lHeight;
        samples = 3 * static_cast<int64_t>(in.lWidth);
    } else {
        sync = 2 * static_cast<int64_t>(in.lWidth);
        size = sync * in.lSpp * in.lHeight;
        rows = static_cast<int64_t>(in.lHeight) * in.lSpp;
        samples = in.lWidth;
    }
    if (sync > INT32_MAX || size > UINT32_MAX) return RTN_PAR;
    d.lSync = static_cast<int32_t>(sync);
    d.tImageSize = static_cast<uint32_t>(size);
    CImg out;
    if (!out.createImg(d)) return RTN_PAR;
    if (out.isNull()) return RTN_MEMORY;
    unsigned char* dst = static_cast<Kdi::tagIMAGEINFO*>(out)->pImage;
    for (int64_t r = 0; r < rows; ++r) {
        if (!Extend12To16BitAndArrayCollect(reinterpret_cast<uint16_t*>(dst + r * sync),
                                            in.pImage + r * in.lSync, samples, m_info.DummyPixels))
            return RTN_MEMORY;
    }
    image.attachImg(out);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
