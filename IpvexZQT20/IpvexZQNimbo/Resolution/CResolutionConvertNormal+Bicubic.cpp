// The cubic converter of CResolutionConvertNormal: pages made at least 1.4 times taller.
#include <new>

#include "Resolution/CBicubic.h"
#include "Resolution/CResolutionConvertNormal.h"
#include "Resolution/CStretchDataCore.h"

namespace Kdi::Ipvex {

namespace {
Kdi::tagIMAGEINFO& desc(CImg& img) { return *static_cast<Kdi::tagIMAGEINFO*>(img); }

// An output image of `lines` lines at the settings' output width and resolutions, with
// the page's position; 0, 2 refused, 3 no memory.
int makeOutput(CImg& out, const Kdi::tagIMAGEINFO& page, const tagRESOLUTIONCONVERTINFO& s, int32_t spp,
               int64_t lines) {
    if (lines <= 0 || lines > INT32_MAX) return RTN_PAR;
    const int32_t sync = static_cast<int32_t>((static_cast<int64_t>(s.lOutWidth) * 8 * spp + 7) / 8);
    if (!out.createImg(page.pImage ? page.lXpos : 0, page.pImage ? page.lYpos : 0, s.lOutWidth,
                       static_cast<int32_t>(lines), sync, 8, spp, Kdi::PIXEL_ORDER, s.lOutXResolution,
                       s.lOutYResolution))
        return RTN_PAR;
    return out.isNull() ? RTN_MEMORY : RTN_OK;
}

void finishOutput(CImg& image, CImg& out, int32_t written, const tagRESOLUTIONCONVERTINFO& s) {
    Kdi::tagIMAGEINFO& o = desc(out);
    o.lHeight = written;
    o.tImageSize = static_cast<uint32_t>(static_cast<int64_t>(o.lSync) * written);
    o.lXResolution = s.lOutXResolution;
    o.lYResolution = s.lOutYResolution;
    image.attachImg(out);
}
}  // namespace

int CResolutionConvertNormal::ResolutionConvertBicubic(CImg& image) {
    if (int rc = checkImage(image)) return rc;
    Kdi::tagIMAGEINFO& in = desc(image);
    if (in.lXResolution == m_info.lOutXResolution && in.lYResolution == m_info.lOutYResolution) return RTN_OK;
    if (m_xIn <= 0 || m_yIn <= 0) return RTN_PAR;

    CBicubic expander;
    expander.setSize(m_info.lOutWidth, m_info.lInWidth, m_info.lOutHeight, m_info.lInHeight);
    expander.setInputInfo(&in);
    expander.setLineStretcher(m_pStretch.get(), xCounts());
    if (int rc = expander.Initialize()) return rc;

    CImg out;
    if (int rc = makeOutput(out, in, m_info, in.lSpp, static_cast<int64_t>(m_info.lOutHeight) + 1)) return rc;
    const int32_t written = expander.WriteBuffer(out);
    if (written > 0) finishOutput(image, out, written, m_info);
    return RTN_OK;
}

int CResolutionConvertNormal::convertCubicBand(CImg& image, bool first, bool last) {
    const int32_t spp = m_imageMode == IMAGEMODE_RGB ? 3 : 1;
    if (!image.isNull()) {
        if (int rc = checkImage(image)) return rc;
        const Kdi::tagIMAGEINFO& d = desc(image);
        if (d.lXResolution == m_info.lOutXResolution && d.lYResolution == m_info.lOutYResolution) return RTN_OK;
    }
    if (m_imageMode == IMAGEMODE_BIN) return RTN_PAR;
    if (first || !m_pBandCubic) {
        m_pBandCubic.reset(new (std::nothrow) CBicubic);
        if (!m_pBandCubic) return RTN_MEMORY;
        m_pBandCubic->setSize(m_info.lOutWidth, m_info.lInWidth, m_info.lOutHeight, m_info.lInHeight);
        m_pBandCubic->setLineStretcher(m_pStretch.get(), xCounts());
        if (int rc = m_pBandCubic->InitializeStream(spp)) {
            m_pBandCubic.reset();
            return rc;
        }
    }
    const Kdi::tagIMAGEINFO band = desc(image);
    const int32_t lines = m_pBandCubic->linesForBand(image.isNull() ? 0 : band.lHeight, last);
    CImg out;
    if (lines > 0) {
        if (int rc = makeOutput(out, band, m_info, spp, lines)) return rc;
    }
    const int32_t written =
        m_pBandCubic->WriteBand(image.isNull() ? nullptr : &band, lines > 0 ? static_cast<Kdi::tagIMAGEINFO*>(out) : nullptr, last);
    if (written > 0)
        finishOutput(image, out, written, m_info);
    else
        image.deleteImg();
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
