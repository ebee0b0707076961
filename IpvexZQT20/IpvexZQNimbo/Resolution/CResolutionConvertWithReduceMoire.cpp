/*
 * Converts a page to another resolution by passing it, whole or band by band, to ReduceMoire,
 * which is driven through the record m_info. setInfo must come first, because it fills that record
 * and creates the converter. The page methods then set a command and call
 * ResolutionConvertWithReduceMoire, which replaces the caller's image with the converted one. The
 * last band still goes in as NEXT; LAST is kept for flush, which pushes out the lines held back
 * and appends them.
 */
#include "Resolution/CResolutionConvertWithReduceMoire.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Image/KdiImageInfo.h"

namespace Kdi::Ipvex {

namespace {
constexpr int kConverterOutOfOrder = -5;
}

CResolutionConvertWithReduceMoire::CResolutionConvertWithReduceMoire() {
    std::memset(&m_info, 0, sizeof m_info);
}

CResolutionConvertWithReduceMoire::~CResolutionConvertWithReduceMoire() { deleteHandle(); }

void CResolutionConvertWithReduceMoire::deleteHandle() {
    // A record that setInfo has not filled still has size 0, so the size is set before the release
    // call goes out.
    if (m_info.dwSize == 0) m_info.dwSize = REDUCEMOIREFILTERINFO_SIZE;
    m_info.lCommand = MOIRE_CMD_RELEASE;
    ReduceMoire(nullptr, nullptr, &m_info);
}

int CResolutionConvertWithReduceMoire::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagRESOLUTIONCONVERTINFO*>(info);
    if (rec->ulSize != RESOLUTIONCONVERTINFO_SIZE) return RTN_PAR;
    // The old converter is released before the memset, which would otherwise wipe the record that
    // the release call needs.
    deleteHandle();
    std::memset(&m_info, 0, sizeof m_info);
    m_info.dwSize = REDUCEMOIREFILTERINFO_SIZE;
    m_info.lCommand = MOIRE_CMD_CREATE;
    m_info.lDstXResolution = rec->lOutXResolution;
    m_info.lDstYResolution = rec->lOutYResolution;
    m_info.lDstWidth = rec->lOutWidth;
    m_info.lDstHeight = rec->lOutHeight;
    m_info.lSrcXResolution = rec->lInXResolution;
    m_info.lSrcYResolution = rec->lInYResolution;
    m_info.lSrcWidth = rec->lInWidth;
    m_info.lSrcHeight = rec->lInHeight;
    // A converter that cannot be made here shows as a failure of the first conversion.
    ReduceMoire(nullptr, nullptr, &m_info);
    return RTN_OK;
}

void CResolutionConvertWithReduceMoire::remember(const CImg& image) {
    // flush builds its tail from these two values, because by then the band itself may have been
    // replaced by an empty image.
    m_lSpp = image.getSpp();
    m_lBps = image.getBps();
}

int CResolutionConvertWithReduceMoire::IP(CImg& image) {
    remember(image);
    m_info.lCommand = MOIRE_CMD_PAGE;
    const int rc = ResolutionConvertWithReduceMoire(image);
    deleteHandle();
    return rc;
}

int CResolutionConvertWithReduceMoire::IPFirst(CImg& image) {
    remember(image);
    m_info.lCommand = MOIRE_CMD_FIRST;
    return ResolutionConvertWithReduceMoire(image);
}

int CResolutionConvertWithReduceMoire::IPMiddle(CImg& image) {
    m_info.lCommand = MOIRE_CMD_NEXT;
    return ResolutionConvertWithReduceMoire(image);
}

int CResolutionConvertWithReduceMoire::IPLast(CImg& image) {
    m_info.lCommand = MOIRE_CMD_NEXT;
    int rc = ResolutionConvertWithReduceMoire(image);
    if (rc != RTN_OK) return rc;
    rc = flush(image);
    deleteHandle();
    return rc;
}

int CResolutionConvertWithReduceMoire::flush(CImg& image) {
    m_info.lCommand = MOIRE_CMD_LAST;
    const int32_t pending = m_info.lHeldLines;
    if (pending == 0) return RTN_OK;
    CImg tail;
    if (!tail.createImg(m_info.lSrcWidth, pending, m_lBps, m_lSpp, Kdi::PIXEL_ORDER, m_info.lSrcXResolution,
                        m_info.lSrcYResolution))
        return RTN_PAR;
    if (tail.isNull()) return RTN_MEMORY;
    if (int rc = ResolutionConvertWithReduceMoire(tail)) return rc;
    if (!image.appendImg(tail)) return image.isNull() ? RTN_MEMORY : RTN_STATE;
    return RTN_OK;
}

int CResolutionConvertWithReduceMoire::ResolutionConvertWithReduceMoire(CImg& image) {
    if (image.isNull()) return RTN_OK;
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(image);
    if (d.lBps != 8 || (d.lSpp == 3 && d.ulRGBOrder != Kdi::PIXEL_ORDER)) return RTN_NOT_SUPPORTED;
    // A page already at the target resolution passes through unchanged and does not reach the
    // converter.
    if (d.lXResolution == m_info.lDstXResolution && d.lYResolution == m_info.lDstYResolution) return RTN_OK;

    tagKDIIMAGEINFO src = KdiImageInfoFrom(d);
    const int32_t outWidth = m_info.lDstWidth;
    const int64_t outSync = (static_cast<int64_t>(outWidth) * d.lBps * d.lSpp + 7) / 8;
    // Output lines scale with the band's share of the page, plus five spare: a 100-line band of a
    // 6600-line page going to 3300 lines gets 100 x 3300 / 6600 + 5 = 55. A source height of 0
    // gives 0, which the check below refuses.
    const int64_t outHeight =
        m_info.lSrcHeight > 0 ? static_cast<int64_t>(d.lHeight) * m_info.lDstHeight / m_info.lSrcHeight + 5 : 0;
    if (outWidth <= 0 || outHeight <= 0 || outHeight > INT32_MAX || outSync > INT32_MAX) return RTN_PAR;
    CImg out;
    // createImg can fail in two ways: false ends as RTN_PAR, true with an image that is still null
    // as RTN_MEMORY.
    if (!out.createImg(d.lXpos, d.lYpos, outWidth, static_cast<int32_t>(outHeight), static_cast<int32_t>(outSync),
                       d.lBps, d.lSpp, d.ulRGBOrder, m_info.lDstXResolution, m_info.lDstYResolution))
        return RTN_PAR;
    if (out.isNull()) return RTN_MEMORY;
    tagKDIIMAGEINFO dst = KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(out));

    const int rc = ReduceMoire(&dst, &src, &m_info);
    if (rc == MOIRE_ERR_MEMORY) return RTN_MEMORY;
    if (rc == kConverterOutOfOrder) return RTN_STATE;
    if (rc != 0) return RTN_PAR;

    // After the call dst.lHeight is taken as the number of lines produced, so the result is sized
    // by it and not by the estimate.
    const int32_t lines = dst.lHeight;
    CImg result;
    if (!result.createImg(outWidth, lines, dst.lSync, d.lBps, d.lSpp, d.ulRGBOrder, m_info.lDstXResolution,
                          m_info.lDstYResolution)) {
        // A band that yields no lines is no error: the image is emptied, and only a nonzero count
        // is reported as a failure.
        if (lines != 0) return RTN_STATE;
        image.deleteImg();
        return RTN_OK;
    }
    if (result.isNull()) return RTN_MEMORY;
    const uint32_t bytes = std::min(result.getImageSize(), static_cast<uint32_t>(lines) * static_cast<uint32_t>(dst.lSync));
    std::memcpy(static_cast<Kdi::tagIMAGEINFO*>(result)->pImage, dst.lpImage, bytes);
    image.attachImg(result);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
