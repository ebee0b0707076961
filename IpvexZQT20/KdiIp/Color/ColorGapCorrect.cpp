/*
 * Checks the caller's records and drives one CKdiColorGap engine over a page. The first call
 * creates the engine; a final call with at least 16 lines is handled whole, and other input goes
 * through the strip path with the engine parked in hHandle. The last strip flushes the held-back
 * lines and frees the engine. Allocation failures come back as code 8 rather than as exceptions.
 */
#include "Color/ColorGapCorrect.h"

#include <memory>
#include <new>

#include "Color/CKdiColorGap.h"

// Drops the low three bits of each sample: 255, 128, 8 gives 31, 16, 1 and the word 32257.
// WordToColor turns that back into 248, 128, 8.
uint32_t ColorToWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] >> 3) << 10 | static_cast<uint32_t>(p[1] >> 3) << 5 | static_cast<uint32_t>(p[2] >> 3);
}

uint32_t WordToColor(uint32_t w) {
    return (((w >> 10) & 31u) << 3) | ((((w >> 5) & 31u) << 3) << 8) | (((w & 31u) << 3) << 16);
}

void ReleaseColorGapHandle(COLORGAPINFO* info) {
    if (!info) return;
    delete info->hHandle;
    info->hHandle = nullptr;
}

namespace {

// An empty image (no lines; the pipeline's empty last band) may come without pixels.
bool usable(const tagKDIIMAGEINFO* img) {
    if (img->lWidth <= 0 || img->lHeight < 0) return false;
    return img->lHeight == 0 || (img->lpImage && img->lSync >= img->lWidth * 3);
}

int32_t correct(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, COLORGAPINFO* info) {
    const bool last = info->bLast != 0;
    // Saved now because Process replaces dst->lHeight with the number of lines written.
    const int32_t capacity = dst->lHeight;
    if (!info->hHandle) {
        if (src->dwRGBOrder != 0 && dst->dwRGBOrder != 0) return 13;
        std::unique_ptr<CKdiColorGap> engine(new (std::nothrow) CKdiColorGap);
        if (!engine || !engine->Init(src, info)) return 8;
        if (last && src->lHeight >= CKdiColorGap::kRing) return engine->PageProcess(dst, src) ? 0 : 8;
        if (src->lHeight > 0) {
            engine->FirstProcess(src);
            engine->Process(dst, src, true);
        } else {
            dst->lHeight = 0;
        }
        // Ownership passes to the record only after the first strip is done; until then an early
        // return or exception destroys the engine.
        info->hHandle = engine.release();
    } else {
        info->hHandle->Process(dst, src, false);
    }
    if (!last) return 0;
    // A last strip of 20 lines late in a page yields 20 lines plus 13 held back, so dst needs room
    // for 33.
    if (capacity < dst->lHeight + info->hHandle->HeldBack()) return 13;
    info->hHandle->ProcessLast(dst);
    ReleaseColorGapHandle(info);
    return 0;
}

}  // namespace

int32_t ColorGapCorrect(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, COLORGAPINFO* info) {
    if (!dst || !src || !info || info->dwSize < COLORGAPINFO_MIN_SIZE) return 13;
    // The engine works on whole 3-byte pixels and writes dst line by line; anything else is
    // refused before it is touched.
    if (!usable(src) || !usable(dst)) return 13;
    // The rings and column states were sized for the first strip's width, so later strips must
    // match it.
    if (info->hHandle && info->hHandle->Width() != src->lWidth) return 13;
    try {
        return correct(dst, src, info);
    } catch (const std::bad_alloc&) {
        return 8;
    }
}
