/*
 * Joins two page images side by side into one wider image; index 0 stands for the left side and 1
 * for the right. The image passed in takes one side and the image named in the settings record the
 * other. In band mode only as many lines are joined as both sides have, and the surplus waits in
 * m_held for the next call; otherwise all held and current lines are used up. setInfo starts a
 * page by dropping held lines, while IP and IPLast end one by joining the rest and clearing the
 * state.
 */
#include "Rotation/CPutImageOnSide.h"

#include <algorithm>
#include <cstring>

namespace Kdi::Ipvex {

namespace {

// Shared by all instances; while it is null, fillPart paints nothing and reports success.
CPutImageOnSide::PlatenFiller g_filler = nullptr;

Kdi::tagIMAGEINFO& desc(CImg& img) { return *static_cast<Kdi::tagIMAGEINFO*>(img); }

int32_t lines(CImg& img) { return img.isNull() ? 0 : img.getHeight(); }

// Line length counts too, because leftover lines of both images are later copied in blocks with
// one lSync.
bool sameGeometry(const Kdi::tagIMAGEINFO& a, const Kdi::tagIMAGEINFO& b) {
    return a.lWidth == b.lWidth && a.lSync == b.lSync && a.lBps == b.lBps && a.lSpp == b.lSpp &&
           a.ulRGBOrder == b.ulRGBOrder && a.lXResolution == b.lXResolution &&
           a.lYResolution == b.lYResolution;
}

// Fills `out`'s columns [x0, x0 + bytes) of every line by painting a temporary image of that
// part with the source's platen colour.
int fillPart(CIPBase* source, CImg& out, int32_t width, std::size_t x0, std::size_t bytes) {
    if (!source || !g_filler || width <= 0) return RTN_OK;
    Kdi::tagIMAGEINFO& o = desc(out);
    CImg part;
    if (!part.createImg(width, o.lHeight, o.lBps, o.lSpp, o.ulRGBOrder, o.lXResolution,
                        o.lYResolution))
        return RTN_PAR;
    if (part.isNull()) return RTN_MEMORY;
    int rc = g_filler(source, part);
    if (rc != RTN_OK) return rc;
    Kdi::tagIMAGEINFO& p = desc(part);
    // The part's lines may be padded, so the copy is limited to this side's own bytes and does not
    // run into the columns beside it.
    const std::size_t n = std::min<std::size_t>(bytes, static_cast<std::size_t>(p.lSync));
    for (int32_t y = 0; y < o.lHeight && y < p.lHeight; ++y)
        std::memcpy(o.pImage + static_cast<std::size_t>(o.lSync) * y + x0,
                    p.pImage + static_cast<std::size_t>(p.lSync) * y, n);
    return RTN_OK;
}

}  // namespace

void CPutImageOnSide::setPlatenFiller(PlatenFiller filler) { g_filler = filler; }

CPutImageOnSide::CPutImageOnSide() {
    std::memset(&m_info, 0, sizeof m_info);
    std::memset(m_geom, 0, sizeof m_geom);
}

int CPutImageOnSide::setInfoMiddle(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagPUTIMAGEONSIDEINFO*>(info);
    if (rec->ulSize != PUTIMAGEONSIDEINFO_SIZE) return RTN_PAR;
    // Only the record is copied: the image and fill pointers in it must stay valid until
    // PutImageOnSide has used them.
    m_info = *rec;
    return RTN_OK;
}

int CPutImageOnSide::setInfo(CImg& image, void* info) {
    // The held lines go even when the new record is then refused.
    m_held[0].deleteImg();
    m_held[1].deleteImg();
    m_hasGeom[0] = m_hasGeom[1] = false;
    return setInfoMiddle(image, info);
}

int CPutImageOnSide::IP(CImg& image) {
    int rc = PutImageOnSide(image, false);
    // The page ends here, so leftovers and remembered geometry are cleared whatever the result.
    m_held[0].deleteImg();
    m_held[1].deleteImg();
    m_hasGeom[0] = m_hasGeom[1] = false;
    return rc;
}

int CPutImageOnSide::IPLast(CImg& image) { return IP(image); }

int CPutImageOnSide::PutImageOnSide(CImg& image, bool bandMode) {
    CImg empty;
    // A record without an image makes that side empty and is not an error.
    CImg& placed = m_info.pImage ? *m_info.pImage : empty;
    const bool processedLeft = m_info.bRight != 0;
    CImg* cur[2] = {processedLeft ? &image : &placed, processedLeft ? &placed : &image};
    CIPBase* fill[2] = {processedLeft ? m_info.pFillLeft : m_info.pFillRight,
                        processedLeft ? m_info.pFillRight : m_info.pFillLeft};

    const int32_t total[2] = {lines(*cur[0]) + lines(m_held[0]), lines(*cur[1]) + lines(m_held[1])};
    if (total[0] == 0 && total[1] == 0) return RTN_OK;
    for (int s = 0; s < 2; ++s) {
        // A side without lines is passed over only outside band mode and only if an earlier call
        // left its geometry, since its width is then still known.
        if (total[s] != 0 || (!bandMode && m_hasGeom[s])) continue;
        const int other = 1 - s;
        if (bandMode) {
            // Nothing to join yet: keep the other side's lines for the next band.
            if (!m_held[other].appendImg(*cur[other])) return RTN_MEMORY;
            cur[other]->deleteImg();
            return RTN_OK;
        }
        // A page with only one side: the joined page is that side alone.
        CImg whole;
        whole.attachImg(m_held[other]);
        if (!whole.appendImg(*cur[other])) return RTN_MEMORY;
        cur[other]->deleteImg();
        image.attachImg(whole);
        return RTN_OK;
    }

    Kdi::tagIMAGEINFO g[2];
    for (int s = 0; s < 2; ++s) {
        const bool hasCur = !cur[s]->isNull(), hasHeld = !m_held[s].isNull();
        // The current band gives the geometry, failing that the held lines, failing that what an
        // earlier call remembered.
        g[s] = hasCur ? desc(*cur[s]) : hasHeld ? desc(m_held[s]) : m_geom[s];
        if (hasCur && hasHeld && !sameGeometry(desc(*cur[s]), desc(m_held[s]))) return RTN_PAR;
    }
    if (g[0].lBps != g[1].lBps || g[0].lSpp != g[1].lSpp || g[0].ulRGBOrder != g[1].ulRGBOrder ||
        g[0].lXResolution != g[1].lXResolution || g[0].lYResolution != g[1].lYResolution)
        return RTN_PAR;
    if (g[0].lBps == 1) return RTN_NOT_SUPPORTED;
    if (g[0].lBps != 8) return RTN_STATE;
    // The line counting is defined for pixel order; colour rows in line order are not joined.
    if (g[0].lSpp == 3 && g[0].ulRGBOrder != Kdi::PIXEL_ORDER) return RTN_NOT_SUPPORTED;

    const int64_t width = static_cast<int64_t>(g[0].lWidth) + g[1].lWidth;
    const int64_t samples = g[0].ulRGBOrder == Kdi::PIXEL_ORDER ? g[0].lSpp : 1;
    int64_t bits = g[0].lBps * width * samples;
    // A row of 101 grey pixels is 808 bits: 101 bytes with ulAlign 1, otherwise 839 / 32 = 26
    // words or 104 bytes.
    const int64_t sync = m_info.ulAlign == 1 ? (bits + 7) / 8 : (bits + 31) / 32 * 4;
    // Totals of 14 and 12 lines give 12 in band mode, keeping 2 for later, and 14 otherwise.
    const int32_t height = bandMode ? std::min(total[0], total[1]) : std::max(total[0], total[1]);
    if (width > INT32_MAX || sync > INT32_MAX) return RTN_PAR;
    CImg out;
    if (!out.createImg(static_cast<int32_t>(width), height, static_cast<int32_t>(sync), g[0].lBps,
                       g[0].lSpp, g[0].ulRGBOrder, g[0].lXResolution, g[0].lYResolution))
        return RTN_PAR;
    if (out.isNull()) return RTN_MEMORY;
    for (int s = 0; s < 2; ++s) {
        m_geom[s] = g[s];
        // Only the shape is kept; the pixel buffer belongs to an image that may be gone by the
        // next call.
        m_geom[s].pImage = nullptr;
        m_hasGeom[s] = true;
    }

    const std::size_t rowBytes[2] = {static_cast<std::size_t>(g[0].lWidth * samples),
                                     static_cast<std::size_t>(g[1].lWidth * samples)};
    // Painting needs a fill source for both sides and comes before the copying, so the colour
    // remains only where a side has run out of lines.
    if (fill[0]) {
        if (fill[1]) {
            if (int rc = fillPart(fill[0], out, g[0].lWidth, 0, rowBytes[0])) return rc;
            if (int rc = fillPart(fill[1], out, g[1].lWidth, rowBytes[0], rowBytes[1])) return rc;
        }
    }

    Kdi::tagIMAGEINFO& o = desc(out);
    int32_t used[2][2] = {{0, 0}, {0, 0}};  // [side][held, current]
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* dst = o.pImage + static_cast<std::size_t>(o.lSync) * y;
        for (int s = 0; s < 2; ++s) {
            CImg* source = nullptr;
            int32_t* counter = nullptr;
            // Held lines are older than the current band, so they go out first.
            if (used[s][0] < lines(m_held[s])) {
                source = &m_held[s];
                counter = &used[s][0];
            } else if (used[s][1] < lines(*cur[s])) {
                source = cur[s];
                counter = &used[s][1];
            }
            if (!source) continue;
            const Kdi::tagIMAGEINFO& si = desc(*source);
            // rowBytes leaves out the source's padding, so the right side starts directly after
            // the left side's last pixel.
            std::memcpy(dst + (s == 0 ? 0 : rowBytes[0]),
                        si.pImage + static_cast<std::size_t>(si.lSync) * (*counter)++, rowBytes[s]);
        }
    }

    CImg newHeld[2];
    if (bandMode) {
        for (int s = 0; s < 2; ++s) {
            const int32_t restHeld = lines(m_held[s]) - used[s][0];
            const int32_t restCur = lines(*cur[s]) - used[s][1];
            // At least one side stops here, because height was the smaller total.
            if (restHeld + restCur == 0) continue;
            Kdi::tagIMAGEINFO d = g[s];
            d.pImage = nullptr;
            d.lXpos = 0;
            d.lYpos = 0;
            d.lHeight = restHeld + restCur;
            d.tImageSize = static_cast<uint32_t>(CImg::calcSize(d.lSync, d.lHeight, d.lSpp, d.ulRGBOrder));
            if (!newHeld[s].createImg(d)) return RTN_STATE;
            if (newHeld[s].isNull()) return RTN_MEMORY;
            const std::size_t line = static_cast<std::size_t>(d.lSync);
            uint8_t* dst = desc(newHeld[s]).pImage;
            if (restHeld > 0)
                std::memcpy(dst, desc(m_held[s]).pImage + line * used[s][0], line * restHeld);
            if (restCur > 0)
                std::memcpy(dst + line * restHeld, desc(*cur[s]).pImage + line * used[s][1],
                            line * restCur);
        }
        // Both leftovers are complete before either replaces m_held, which they are copied from,
        // so a failure above leaves the held lines as they were.
        m_held[0].attachImg(newHeld[0]);
        m_held[1].attachImg(newHeld[1]);
    }
    image.attachImg(out);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
