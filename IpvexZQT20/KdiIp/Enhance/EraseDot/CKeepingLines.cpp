/*
 * Holds page lines between strips by building a new image for every append and every partial
 * removal, then swapping it in. PushBack joins old and new lines, and PopFront hands out the top
 * ones and keeps the remainder.
 */
#include "Enhance/EraseDot/CKeepingLines.h"

#include <cstring>
#include <new>

namespace {

std::unique_ptr<CImageInfo> MakeImage(const tagKDIIMAGEINFO& like, int32_t height) {
    auto image = std::make_unique<CImageInfo>(like.lWidth, like.lSync, height, like.lBps, like.lSpp, like.dwRGBOrder);
    // An image of height 0 has no buffer, so a null pointer counts as lack of memory only when
    // lines were asked for.
    if (image->GetPtr() == nullptr && height > 0) throw std::bad_alloc();
    return image;
}

size_t Bytes(const tagKDIIMAGEINFO& i, int32_t rows) {
    return static_cast<size_t>(rows) * static_cast<size_t>(KdiRowStep(i));
}

}  // namespace

bool CKeepingLines::Matches(const tagKDIIMAGEINFO& image) const {
    if (!m_kept) return true;
    const tagKDIIMAGEINFO& k = *m_kept->Info();
    return image.lWidth == k.lWidth && image.lSync == k.lSync && image.lBps == k.lBps && image.lSpp == k.lSpp &&
           image.dwRGBOrder == k.dwRGBOrder;
}

bool CKeepingLines::PushBack(const tagKDIIMAGEINFO& image) {
    if (!Matches(image)) return false;
    const int32_t kept = KeptHeight();
    const int32_t added = image.lHeight > 0 ? image.lHeight : 0;
    auto joined = MakeImage(image, kept + added);
    if (kept > 0) std::memcpy(joined->GetPtr(), m_kept->GetPtr(), Bytes(image, kept));
    if (added > 0) std::memcpy(joined->GetPtr() + Bytes(image, kept), image.lpImage, Bytes(image, added));
    // Swapped in last, so a failed allocation above leaves the kept lines as they were.
    m_kept = std::move(joined);
    return true;
}

void CKeepingLines::PopFront(tagKDIIMAGEINFO& image) {
    if (!m_kept) return;
    const tagKDIIMAGEINFO& k = *m_kept->Info();
    const int32_t kept = k.lHeight;
    const int32_t taken = image.lHeight < kept ? image.lHeight : kept;
    // The row step comes from the kept image; the caller must pass a destination of the same
    // geometry, as it is not checked here.
    if (taken > 0) std::memcpy(image.lpImage, k.lpImage, Bytes(k, taken));
    if (taken >= kept) {
        m_kept.reset();
        return;
    }
    auto rest = MakeImage(k, kept - taken);
    std::memcpy(rest->GetPtr(), k.lpImage + Bytes(k, taken), Bytes(k, kept - taken));
    // k refers into the old image, so the remainder must be copied before this assignment destroys
    // it.
    m_kept = std::move(rest);
}
