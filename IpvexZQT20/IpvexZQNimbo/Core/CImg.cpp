/*
 * Manages a pixel buffer together with the descriptor that describes it. The createImg overloads
 * fill in missing values and end in createChecked, which validates the descriptor, drops the old
 * image and allocates; createJpg goes straight to allocImgData. Buffers come from ImgAlloc and
 * must go back through it, so each path that replaces m_info releases or hands over pImage first.
 * Geometry is worked out in 64 bits and narrowed only after a range check.
 */
#include "Core/CImg.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Core/ImgAlloc.h"

namespace Kdi::Ipvex {

namespace {
// Releases nothing: the buffer must already be freed or handed over, or its only pointer is lost.
void zeroInfo(Kdi::tagIMAGEINFO& info) { std::memset(&info, 0, sizeof info); }

bool fitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}
}  // namespace

CImg::CImg() { zeroInfo(m_info); }

CImg::CImg(const CImg& other) {
    zeroInfo(m_info);
    if (other.m_info.tImageSize == 0 || other.m_info.pImage == nullptr) return;
    unsigned char* p = ImgAlloc::allocRaw(other.m_info.tImageSize);
    if (!p) return;
    std::memcpy(p, other.m_info.pImage, other.m_info.tImageSize);
    // The descriptor is taken only once the copy exists, and pImage is replaced at once; otherwise
    // two destructors would release the same buffer.
    m_info = other.m_info;
    m_info.pImage = p;
}

CImg::~CImg() { ImgAlloc::release(m_info.pImage); }

CImg& CImg::operator=(const CImg& other) {
    if (this == &other) return *this;
    // The old buffer goes before the new one is requested, so both are never held together, but a
    // failed allocation also loses the old image.
    deleteImg();
    if (other.m_info.tImageSize == 0 || other.m_info.pImage == nullptr) return *this;
    unsigned char* p = ImgAlloc::allocRaw(other.m_info.tImageSize);
    if (!p) return *this;
    std::memcpy(p, other.m_info.pImage, other.m_info.tImageSize);
    m_info = other.m_info;
    m_info.pImage = p;
    return *this;
}

void CImg::deleteImg() {
    ImgAlloc::release(m_info.pImage);
    zeroInfo(m_info);
}

void CImg::attachImg(CImg& src) {
    // Without this test, attaching an image to itself would release its buffer and then wipe the
    // descriptor.
    if (&src == this) return;
    ImgAlloc::release(m_info.pImage);
    m_info = src.m_info;
    // Clears src's pointer so that its destructor does not release the buffer that now belongs
    // here.
    zeroInfo(src.m_info);
}

// Rounds the bits of a line up to whole bytes. For 10 pixels of three 1-bit samples, pixel order
// gives (30 + 7) / 8 = 4 bytes and line order (10 + 7) / 8 = 2 bytes per colour row.
int64_t CImg::calcMinSync(int64_t width, int64_t bps, int64_t spp, uint32_t order) {
    switch (order) {
    case PIXEL_ORDER: return (width * bps * spp + 7) / 8;
    case LINE_ORDER: return (width * bps + 7) / 8;
    default: return -1;
    }
}

// In line order sync covers one colour row, hence the factor spp: sync 100, height 50 and 3
// samples need 15000 bytes, against 5000 in pixel order with the same sync.
int64_t CImg::calcSize(int64_t sync, int64_t height, int64_t spp, uint32_t order) {
    switch (order) {
    case PIXEL_ORDER: return sync * height;
    case LINE_ORDER: return sync * height * spp;
    default: return 0;
    }
}

bool CImg::checkInfo(const Kdi::tagIMAGEINFO& info) {
    if (info.lWidth <= 0 || info.lHeight <= 0) return false;
    if (info.lSpp != 1 && info.lSpp != 3) {
        if (info.lBps != 1 && info.lBps != 4 && info.lBps != 8 && info.lBps != 16) return false;
    }
    if (info.lSync < 0) return false;
    if (info.lSync < calcMinSync(info.lWidth, info.lBps, info.lSpp, info.ulRGBOrder)) return false;
    // The size must match exactly, padding included. For any other order want stays 0, so a
    // descriptor with a nonzero size is refused.
    int64_t want = 0;
    if (info.ulRGBOrder == PIXEL_ORDER || info.ulRGBOrder == LINE_ORDER)
        want = calcSize(info.lSync, info.lHeight, info.lSpp, info.ulRGBOrder);
    return static_cast<int64_t>(info.tImageSize) == want;
}

// Expects tImageSize to be set already. The pointer is nulled right after the release, so a zero
// size or a failed allocation leaves no stale pointer behind.
bool CImg::allocImgData(bool zeroed) {
    ImgAlloc::release(m_info.pImage);
    m_info.pImage = nullptr;
    if (m_info.tImageSize == 0) return false;
    m_info.pImage = zeroed ? ImgAlloc::allocZeroed(m_info.tImageSize) : ImgAlloc::allocRaw(m_info.tImageSize);
    return m_info.pImage != nullptr;
}

bool CImg::createChecked(Kdi::tagIMAGEINFO& info, bool zeroed) {
    if (!checkInfo(info)) return false;
    // Copied before deleteImg because info may be this object's own descriptor, reached through
    // the conversion operator. The pointer is dropped so that the caller's buffer is never
    // adopted.
    Kdi::tagIMAGEINFO taken = info;
    taken.pImage = nullptr;
    deleteImg();
    m_info = taken;
    if (!allocImgData(zeroed)) zeroInfo(m_info);
    return true;
}

bool CImg::createImg(Kdi::tagIMAGEINFO& info) { return createChecked(info, true); }

bool CImg::createImgForOverwrite(Kdi::tagIMAGEINFO& info) { return createChecked(info, false); }

bool CImg::createImg(int32_t xpos, int32_t ypos, int32_t width, int32_t height, int32_t sync,
                     int32_t bps, int32_t spp, uint32_t order, int32_t xres, int32_t yres) {
    return createDescribed(xpos, ypos, width, height, sync, bps, spp, order, xres, yres, true);
}

bool CImg::createImgForOverwrite(int32_t width, int32_t height, int32_t sync, int32_t bps, int32_t spp,
                                 uint32_t order, int32_t xres, int32_t yres) {
    return createDescribed(0, 0, width, height, sync, bps, spp, order, xres, yres, false);
}

bool CImg::createDescribed(int32_t xpos, int32_t ypos, int32_t width, int32_t height, int32_t sync,
                           int32_t bps, int32_t spp, uint32_t order, int32_t xres, int32_t yres,
                           bool zeroed) {
    Kdi::tagIMAGEINFO info{};
    info.ulSize = IMAGEINFO_SIZE;
    info.pImage = nullptr;
    info.lXpos = xpos;
    info.lYpos = ypos;
    info.lWidth = width;
    info.lHeight = height;
    info.lSync = sync;
    // With sync and height both 70000 in pixel order this is 4,900,000,000, above the 32-bit limit
    // of 4,294,967,295, and is refused instead of wrapping to a small buffer.
    int64_t size = calcSize(sync, height, spp, order);
    // A size that does not fit the 32-bit word cannot match any checked descriptor.
    if (size < 0 || size > std::numeric_limits<uint32_t>::max()) return false;
    info.tImageSize = static_cast<uint32_t>(size);
    info.lBps = bps;
    info.lSpp = spp;
    info.ulRGBOrder = order;
    info.lXResolution = xres;
    info.lYResolution = yres;
    return createChecked(info, zeroed);
}

bool CImg::createImg(int32_t width, int32_t height, int32_t sync, int32_t bps, int32_t spp,
                     uint32_t order, int32_t xres, int32_t yres) {
    return createImg(0, 0, width, height, sync, bps, spp, order, xres, yres);
}

bool CImg::createImg(int32_t width, int32_t height, int32_t bps, int32_t spp, uint32_t order,
                     int32_t xres, int32_t yres) {
    int64_t sync = calcMinSync(width, bps, spp, order);
    // An unknown order gives -1, which passes this test and is refused later by checkInfo as a
    // negative lSync.
    if (!fitsInt32(sync)) return false;
    return createImg(0, 0, width, height, static_cast<int32_t>(sync), bps, spp, order, xres,
                     yres);
}

// The number of arguments alone picks the overload: six include sync, while seven leave it out and
// add the resolutions.
bool CImg::createImg(int32_t width, int32_t height, int32_t sync, int32_t bps, int32_t spp,
                     uint32_t order) {
    return createImg(0, 0, width, height, sync, bps, spp, order, 0, 0);
}

bool CImg::createImg(int32_t width, int32_t height, int32_t bps, int32_t spp, uint32_t order) {
    return createImg(width, height, bps, spp, order, 0, 0);
}

// A model made by createJpg is refused, since its height of -1 fails checkInfo.
bool CImg::createImg(CImg& model) {
    Kdi::tagIMAGEINFO info = model.m_info;
    info.pImage = nullptr;
    return createImg(info);
}

// Bypasses checkInfo, which would reject the -1 in lHeight and lSync; the caller gives the size
// because it cannot be derived from the geometry. The previous image is gone even on failure.
bool CImg::createJpg(int32_t width, int32_t bps, int32_t spp, int32_t xres, int32_t yres,
                     uint32_t size) {
    deleteImg();
    m_info.ulSize = IMAGEINFO_SIZE;
    m_info.lXpos = 0;
    m_info.lYpos = 0;
    m_info.lWidth = width;
    m_info.lHeight = -1;
    m_info.lSync = -1;
    m_info.tImageSize = size;
    m_info.lBps = bps;
    m_info.lSpp = spp;
    m_info.ulRGBOrder = JPEG_ORDER;
    m_info.lXResolution = xres;
    m_info.lYResolution = yres;
    if (!allocImgData()) {
        zeroInfo(m_info);
        return false;
    }
    return true;
}

int CImg::convertToJpg(int /*quality*/) { return 0; }

// Copies both parts into a new image, so band keeps its pixels.
bool CImg::appendImg(CImg& band) {
    if (band.isNull()) return true;
    if (isNull()) {
        *this = band;
        return true;
    }
    const Kdi::tagIMAGEINFO& a = m_info;
    const Kdi::tagIMAGEINFO& b = band.m_info;
    if (a.lBps != b.lBps || a.lSpp != b.lSpp || a.ulRGBOrder != b.ulRGBOrder ||
        a.lXResolution != b.lXResolution || a.lYResolution != b.lYResolution)
        return false;
    if (b.lXpos != 0 || b.lYpos != 0) return false;

    const int64_t height = static_cast<int64_t>(a.lHeight) + b.lHeight;
    if (!fitsInt32(height)) return false;
    CImg joined;
    if (!joined.createImg(0, 0, std::max(a.lWidth, b.lWidth), static_cast<int32_t>(height),
                          std::max(a.lSync, b.lSync), a.lBps, a.lSpp, a.ulRGBOrder,
                          a.lXResolution, a.lYResolution))
        return false;
    // createImg reports true even when only the allocation failed, so that case is caught here;
    // the rows gathered so far are dropped as well.
    if (joined.isNull()) {
        deleteImg();
        return false;
    }

    // A colour line in line order is three rows of lSync bytes, so a 10-line band has 30 rows to
    // copy.
    const int32_t rowsPerLine = (a.lSpp == 3 && a.ulRGBOrder == LINE_ORDER) ? 3 : 1;
    const int64_t dstSync = joined.m_info.lSync;
    unsigned char* dst = joined.m_info.pImage;
    for (const Kdi::tagIMAGEINFO* part : {&a, &b}) {
        const int64_t rows = static_cast<int64_t>(part->lHeight) * rowsPerLine;
        const unsigned char* src = part->pImage;
        for (int64_t r = 0; r < rows; ++r) {
            // Each row is copied at its own length but advances by the joined one. With syncs 4
            // and 6, the shorter rows end in 2 bytes that stay zero only because createImg
            // zero-fills the buffer.
            std::memcpy(dst, src, static_cast<std::size_t>(part->lSync));
            dst += dstSync;
            src += part->lSync;
        }
    }
    // Must follow the loop: a refers to m_info, whose old buffer is a copy source until here and
    // is released by this call.
    attachImg(joined);
    return true;
}

}  // namespace Kdi::Ipvex
