/*
 * Passes colour pages or bands to the colour-gap engine and shapes what comes back into images. A
 * whole page takes one call with its own buffer as source and target. Bands go through
 * CorrectColorGap, which carries two things from call to call: the engine handle, and a record of
 * the previous band whose height field counts the lines still held. setInfo clears that record and
 * leaves the handle, while the whole-page and first-band calls release the handle before they
 * start.
 */
#include "Pipeline/Color/CColorGapCorrect.h"

#include <cstdint>
#include <cstring>

#include "Image/KdiImageInfo.h"

namespace Kdi::Ipvex {

namespace {

constexpr tagGAPPARAM kGap150 = {GAPPARAM_SIZE, {104, 144, 152, 88, 64, 144, 152, 80, 56, 144, 160, 64, 96}};
constexpr tagGAPPARAM kGap200 = {GAPPARAM_SIZE, {96, 136, 144, 88, 64, 136, 144, 80, 56, 144, 160, 64, 96}};
constexpr tagGAPPARAM kGap300 = {GAPPARAM_SIZE, {84, 116, 116, 88, 64, 100, 116, 80, 56, 128, 160, 72, 92}};
constexpr tagGAPPARAM kGap600 = {GAPPARAM_SIZE, {84, 116, 116, 88, 64, 100, 108, 80, 48, 128, 160, 72, 92}};

bool pixelOrderColour(const CImg& image) {
    return !image.isNull() && image.getSpp() == 3 && image.getRGBOrder() == Kdi::PIXEL_ORDER;
}

// Zeroing first leaves pParam null; only the whole-page call fills it in afterwards, so band calls
// hand the engine no threshold table.
COLORGAPINFO engineRecord(bool last, int32_t held, CKdiColorGap* handle, int32_t lightOrder) {
    COLORGAPINFO rec;
    std::memset(&rec, 0, sizeof rec);
    rec.dwSize = COLORGAPINFO_SIZE;
    rec.bLast = last ? 1 : 0;
    rec.lDelay = held;
    rec.hHandle = handle;
    rec.lLightOrder = lightOrder;
    return rec;
}

}  // namespace

CColorGapCorrect::CColorGapCorrect() {
    std::memset(&m_info, 0, sizeof m_info);
    std::memset(&m_prev, 0, sizeof m_prev);
    m_prev.ulSize = Kdi::IMAGEINFO_SIZE;
}

CColorGapCorrect::~CColorGapCorrect() { releaseColorGapHandle(); }

// Does nothing without a handle. The member is read back from the record afterwards, so it follows
// what the engine left there.
void CColorGapCorrect::releaseColorGapHandle() {
    if (!m_hHandle) return;
    COLORGAPINFO rec = engineRecord(false, 0, m_hHandle, 0);
    ReleaseColorGapHandle(&rec);
    m_hHandle = rec.hHandle;
}

const tagGAPPARAM* CColorGapCorrect::gapParam(int32_t yResolution) {
    switch (yResolution) {
    case 150:
    // 400 shares the table for 150; a resolution not listed here gives null, which IP passes on as
    // it is.
    case 400: return &kGap150;
    case 200: return &kGap200;
    case 300: return &kGap300;
    case 600: return &kGap600;
    default: return nullptr;
    }
}

int CColorGapCorrect::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagCOLORGAPCORRECTINFO*>(info);
    if (rec->ulSize != COLORGAPCORRECTINFO_SIZE) return RTN_PAR;
    m_info = *rec;
    std::memset(&m_prev, 0, sizeof m_prev);
    m_prev.ulSize = Kdi::IMAGEINFO_SIZE;
    return RTN_OK;
}

int CColorGapCorrect::IP(CImg& image) {
    releaseColorGapHandle();
    if (image.isNull()) return RTN_OK;
    if (!pixelOrderColour(image)) return RTN_NOT_SUPPORTED;
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(image);
    COLORGAPINFO rec = engineRecord(true, 0, nullptr, m_info.lLightOrder);
    // The engine only reads the thresholds; the record's pointer is not const.
    rec.pParam = const_cast<tagGAPPARAM*>(gapParam(d.lYResolution));
    tagKDIIMAGEINFO page = KdiImageInfoFrom(d);
    const int32_t rc = ColorGapCorrect(&page, &page, &rec);
    // Stored before the result is looked at, so that a handle left by a failed call can still be
    // released later.
    m_hHandle = rec.hHandle;
    return rc != 0 ? RTN_PAR : RTN_OK;
}

int CColorGapCorrect::IPFirst(CImg& image) {
    releaseColorGapHandle();
    return CorrectColorGap(image, false);
}

int CColorGapCorrect::CorrectColorGap(CImg& band, bool last) {
    const bool empty = band.isNull();
    if (!pixelOrderColour(band) && !(last && empty)) return RTN_NOT_SUPPORTED;
    const Kdi::tagIMAGEINFO& b = *static_cast<Kdi::tagIMAGEINFO*>(band);
    tagKDIIMAGEINFO in = KdiImageInfoFrom(b);
    if (empty) {
        // The engine checks the width of what it continues; an empty last band carries the
        // page's geometry with no lines.
        in = KdiImageInfoFrom(m_prev);
        in.lpImage = nullptr;
        in.lHeight = 0;
        in.tImageSize = 0;
        // m_prev never records a stride, so it is worked out here as three one-byte samples per
        // pixel.
        in.lSync = m_prev.lWidth * 3;
    }
    tagKDIIMAGEINFO out = in;

    CImg work;
    if (last) {
        // Room for the held lines plus the band's own: 4 held and 100 new need 104. Adding in 64
        // bits lets the range check see a sum past INT32_MAX.
        const int64_t lines = static_cast<int64_t>(m_prev.lHeight) + b.lHeight;
        if (lines <= 0 || lines > INT32_MAX) return RTN_PAR;
        if (!work.createImg(m_prev.lWidth, static_cast<int32_t>(lines), m_prev.lBps, m_prev.lSpp,
                            m_prev.ulRGBOrder, m_prev.lXResolution, m_prev.lYResolution))
            return RTN_PAR;
        if (work.isNull()) return RTN_MEMORY;
        out = KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(work));
    }

    COLORGAPINFO rec = engineRecord(last, m_prev.lHeight, m_hHandle, m_info.lLightOrder);
    const int32_t rc = ColorGapCorrect(&out, &in, &rec);
    m_hHandle = rec.hHandle;
    if (!empty) {
        m_prev.lWidth = b.lWidth;
        m_prev.lBps = b.lBps;
        m_prev.lSpp = b.lSpp;
        m_prev.ulRGBOrder = b.ulRGBOrder;
        m_prev.lXResolution = b.lXResolution;
        m_prev.lYResolution = b.lYResolution;
    }
    // Updated even after a failure, so the count matches the handle just stored; without an engine
    // nothing is held.
    m_prev.lHeight = rec.hHandle ? rec.lDelay : 0;
    if (rc != 0) return RTN_PAR;

    const int32_t written = out.lHeight;
    if (written <= 0) {
        // Everything this band brought is still inside the engine.
        band.deleteImg();
        return RTN_OK;
    }
    // In the last call the engine wrote into the work image, whatever the count.
    if (written == b.lHeight && !last) return RTN_OK;
    // The lines move to an image of exactly the written height: a 100-line first band with 96
    // written becomes 96 lines high. Passing on out.lSync keeps the stride, which lets one block
    // copy move all the rows.
    CImg result;
    if (!result.createImg(out.lXpos, out.lYpos, out.lWidth, written, out.lSync, out.lBps, out.lSpp,
                          out.dwRGBOrder, out.lXResolution, out.lYResolution))
        return RTN_PAR;
    if (result.isNull()) return RTN_MEMORY;
    std::memcpy(static_cast<Kdi::tagIMAGEINFO*>(result)->pImage, out.lpImage, result.getImageSize());
    band.attachImg(result);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
