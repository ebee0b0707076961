/*
 * The exported entry point drives a CDetectResolution through numbered commands, either step by
 * step with a handle kept in the caller's record or for a whole page with a temporary detector.
 * Settings are read from a local copy of the record, while the handle and results go straight to
 * the caller's. Two helpers make and free a separate grey copy of a colour image.
 */
#include "Analysis/Resolution/DetectResolution.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Analysis/Resolution/CDetectResolution.h"
#include "Image/IpLastError.h"

namespace DETECT_RESOLUTION_FUNCSPACE {

// Reads three bytes per pixel without checking the format, so the caller must pass a 24-bit
// source. The destination record is overwritten whole, so it must not own pixels at the time.
uint32_t ColorToGrayImage(const tagKDIIMAGEINFO* s, tagKDIIMAGEINFO* d) {
    if (!s || !d || !s->lpImage || s->lWidth <= 0 || s->lHeight <= 0) return 0;
    const size_t size = static_cast<size_t>(s->lWidth) * static_cast<size_t>(s->lHeight);
    auto* pixels = new (std::nothrow) uint8_t[size];
    if (!pixels) return 0;
    for (int32_t y = 0; y < s->lHeight; ++y) {
        const uint8_t* row = s->lpImage + static_cast<size_t>(y) * static_cast<size_t>(s->lSync);
        uint8_t* out = pixels + static_cast<size_t>(y) * static_cast<size_t>(s->lWidth);
        for (int32_t x = 0; x < s->lWidth; ++x) {
            const uint8_t* p = row + 3 * static_cast<size_t>(x);
            out[x] = static_cast<uint8_t>((307u * p[0] + 604u * p[1] + 113u * p[2]) >> 10);
        }
    }
    *d = *s;
    d->dwSize = KDIIMAGEINFO_SIZE;
    d->lpImage = pixels;
    d->lSync = s->lWidth;
    d->tImageSize = static_cast<uint32_t>(size);
    d->lBps = 8;
    d->lSpp = 1;
    d->dwRGBOrder = KDI_PIXEL_ORDER;
    return static_cast<uint32_t>(size);
}

// The pixels must come from new[], as ColorToGrayImage allocates them.
void ReleaseKdiImageInfo(tagKDIIMAGEINFO* record) {
    if (!record) return;
    delete[] record->lpImage;
    *record = tagKDIIMAGEINFO{};
    record->dwSize = KDIIMAGEINFO_SIZE;
}

}  // namespace DETECT_RESOLUTION_FUNCSPACE

int32_t DetectResolution(tagKDIIMAGEINFO* image, tagDETECT_RESOLUTION_INFO* info) {
    if (!info || info->dwSize < DETECT_RESOLUTION_INFO_SIZE_BASE) return IP_ERR_BAD_DATA;
    tagDETECT_RESOLUTION_INFO rec{};
    // Fields beyond the caller's dwSize stay zero in the copy, and a longer record is cut to the
    // size known here.
    std::memcpy(&rec, info, std::min<size_t>(info->dwSize, sizeof(rec)));
    // A detector whose Init fails is destroyed at once, so the commands below only see one that is
    // ready for lines.
    auto create = [&](std::unique_ptr<CDetectResolution>& d) -> int32_t {
        d.reset(new (std::nothrow) CDetectResolution());
        if (!d) return IP_ERR_MEMORY;
        try {
            if (int32_t rc = d->Init(rec)) {
                d.reset();
                return rc;
            }
        } catch (const std::bad_alloc&) {
            d.reset();
            return IP_ERR_MEMORY;
        }
        return 0;
    };
    switch (info->lCommand) {
    case RESOLUTION_CMD_CREATE: {
        // Overwriting an existing handle would leak its detector, so it must be released first.
        if (info->hDetector) return IP_ERR_BAD_DATA;
        std::unique_ptr<CDetectResolution> d;
        if (int32_t rc = create(d)) return rc;
        info->hDetector = d.release();
        return 0;
    }
    case RESOLUTION_CMD_STRIP:
        if (!info->hDetector) return IP_ERR_BAD_DATA;
        return info->hDetector->Process(image);
    case RESOLUTION_CMD_RESULT:
        if (!info->hDetector) return IP_ERR_BAD_DATA;
        return info->hDetector->GetResult(*info);
    case RESOLUTION_CMD_RELEASE:
        delete info->hDetector;
        info->hDetector = nullptr;
        return 0;
    // The detector is never stored in the record; the unique_ptr frees it on each way out,
    // including a failed strip or missing lines.
    case RESOLUTION_CMD_PAGE: {
        if (info->hDetector) return IP_ERR_BAD_DATA;
        std::unique_ptr<CDetectResolution> d;
        if (int32_t rc = create(d)) return rc;
        if (int32_t rc = d->Process(image)) return rc;
        return d->GetResult(*info);
    }
    default:
        return 0;
    }
}
