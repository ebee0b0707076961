/*
 * Gathers the bands of one page and joins them into a single buffer. PushBackCode checks each band
 * against the summary in m_info, moves its buffer into the queue and adds its height and size;
 * SpliceAndPopAll builds the page from that summary and copies the bands in arrival order. PopAll
 * resets the summary and has to run between pages.
 */
#include "Core/CImgList.h"

#include <cstring>
#include <new>

#include "Log/KdiLogger.h"

namespace Kdi::Ipvex {

CImgList::CImgList() { resetSummary(); }

CImgList::~CImgList() { PopAll(); }

void CImgList::resetSummary() {
    std::memset(&m_info, 0, sizeof m_info);
    // A joined page copies its descriptor from the summary, so the size word has to be valid here.
    m_info.ulSize = IMAGEINFO_SIZE;
}

void CImgList::PopAll() {
    m_listImg.clear();
    resetSummary();
}

bool CImgList::PushBack(CImg& band) { return PushBackCode(band) == 0; }

int CImgList::PushBackCode(CImg& band) {
    if (band.isNull()) return 0;
    const Kdi::tagIMAGEINFO& b = *static_cast<Kdi::tagIMAGEINFO*>(band);
    if (!m_listImg.empty()) {
        if (b.lBps != m_info.lBps || b.lSpp != m_info.lSpp || b.lWidth != m_info.lWidth ||
            b.lSync != m_info.lSync || b.lXResolution != m_info.lXResolution ||
            b.lYResolution != m_info.lYResolution)
            return 1;
        // With one sample per pixel, pixel and line order have the same layout, so the order
        // matters only for colour.
        if (m_info.lSpp == 3 && b.ulRGBOrder != m_info.ulRGBOrder) return 1;
    }
    // The summary changes only once the band is safely queued, so a refusal leaves the
    // queue exactly as it was.
    std::unique_ptr<CImg> holder(new (std::nothrow) CImg());
    if (!holder) return 3;
    try {
        // Reserving first means push_back cannot fail for lack of memory after attachImg has
        // already emptied the caller's band.
        m_listImg.reserve(m_listImg.size() + 1);
    } catch (const std::bad_alloc&) {
        return 3;
    }
    if (m_listImg.empty()) {
        m_info.lXpos = b.lXpos;
        m_info.lYpos = b.lYpos;
        m_info.lWidth = b.lWidth;
        m_info.lSync = b.lSync;
        m_info.lBps = b.lBps;
        m_info.lSpp = b.lSpp;
        m_info.lXResolution = b.lXResolution;
        m_info.lYResolution = b.lYResolution;
        m_info.ulRGBOrder = b.ulRGBOrder;
    }
    m_info.lHeight += b.lHeight;
    // This sum sizes the joined buffer for compressed data; for uncompressed data it is
    // recalculated from the geometry.
    m_info.tImageSize += b.tImageSize;
    holder->attachImg(band);
    m_listImg.push_back(std::move(holder));
    return 0;
}

void CImgList::SpliceAndPopAll(CImg& page) {
    if (m_listImg.empty()) {
        KdiLogger::writeLog("CImgList::SpliceAndPopAll unexpected case. m_listImg.empty()");
        return;
    }
    if (m_listImg.size() == 1) {
        // A single band already is the page, so its buffer moves over without a copy.
        page.attachImg(*m_listImg.front());
        m_listImg.clear();
        return;
    }
    CImg joined;
    if (m_info.ulRGBOrder <= 2) {
        Kdi::tagIMAGEINFO info = m_info;
        // createImgForOverwrite refuses a descriptor whose size differs from this calculation.
        int64_t size = CImg::calcSize(info.lSync, info.lHeight, info.lSpp, info.ulRGBOrder);
        info.tImageSize = static_cast<uint32_t>(size);
        m_info.tImageSize = info.tImageSize;
        // The bands are copied over it below and only a short tail is zeroed.
        joined.createImgForOverwrite(info);
    } else {
        joined.createJpg(m_info.lWidth, m_info.lBps, m_info.lSpp, m_info.lXResolution,
                         m_info.lYResolution, m_info.tImageSize);
    }
    // Has to come before the loop below, which frees the bands as it goes.
    if (joined.isNull()) throw std::bad_alloc();

    unsigned char* dst = static_cast<Kdi::tagIMAGEINFO*>(joined)->pImage;
    const uint32_t capacity = joined.getImageSize();
    uint32_t used = 0;
    // Each band goes as soon as it is copied, so the page is held about once, not twice.
    for (const auto& band : m_listImg) {
        const Kdi::tagIMAGEINFO& b = *static_cast<Kdi::tagIMAGEINFO*>(*band);
        uint32_t n = b.tImageSize;
        if (n > capacity - used) n = capacity - used;  // never past the joined buffer
        std::memcpy(dst + used, b.pImage, n);
        used += n;
        band->deleteImg();
    }
    // The buffer may hold bytes of an earlier page, so whatever the bands did not cover is
    // cleared.
    if (used < capacity) std::memset(dst + used, 0, capacity - used);
    page.attachImg(joined);
    m_listImg.clear();
}

}  // namespace Kdi::Ipvex
