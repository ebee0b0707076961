/*
 * Drives a colour detector by the command in the caller's record: create it, feed it strips and
 * finish, or give it a whole page, and release it. The detector lives in hDetector between calls
 * and belongs to the record. Commands other than release read a widened copy of the record, and
 * only the handle and a few result fields are written back. A failure after the record's size has
 * been accepted destroys the detector, so the caller has to create a new one.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "Analysis/Color/CDetectColor.h"
#include "Analysis/Color/DetectColor.h"

namespace {

// How many bytes of the caller's record hold fields: 0 for a size that is no version.
size_t recordBytes(uint32_t size) {
    if (size == DETECT_COLOR_INFO_SIZE_V4 || size == DETECT_COLOR_INFO_SIZE_BASE) return DETECT_COLOR_INFO_SIZE_BASE;
    if (size == DETECT_COLOR_INFO_SIZE_LINESTORE || size == DETECT_COLOR_INFO_SIZE) return size;
    return 0;
}

bool usableImage(const tagKDIIMAGEINFO* i) {
    return i && i->lpImage && i->lBps == 8 && i->lSpp == 3 && i->dwRGBOrder == KDI_PIXEL_ORDER;
}

void destroy(tagDETECT_COLOR_INFO* info) {
    delete info->hDetector;
    info->hDetector = nullptr;
}

}  // namespace

int IsColorImage(tagKDIIMAGEINFO* image, tagDETECT_COLOR_INFO* info) {
    if (!info) return COLOR_ERR_NO_RECORD;
    const size_t bytes = recordBytes(info->dwSize);
    if (bytes == 0) return COLOR_ERR_BAD;
    const int32_t cmd = info->lCommand;
    // Release is handled before the image and handle checks, so it also succeeds when there is no
    // detector: deleting null does nothing.
    if (cmd == COLOR_CMD_RELEASE) {
        destroy(info);
        return 0;
    }
    auto fail = [&](int code) {
        destroy(info);
        return code;
    };
    if (cmd < COLOR_CMD_CREATE || cmd > COLOR_CMD_PAGE) return fail(COLOR_ERR_BAD);

    // The record widened to the newest layout; fields past a shorter version count as zero.
    tagDETECT_COLOR_INFO rec{};
    std::memcpy(&rec, info, bytes);
    try {
        if (cmd == COLOR_CMD_CREATE) {
            destroy(info);
            auto* d = new CDetectColor();
            try {
                d->init(rec);
            } catch (...) {
                // The new detector is not in the record yet, so fail() could not free it. The old
                // one is already gone and hDetector is null.
                delete d;
                throw;
            }
            info->hDetector = d;
            if (bytes >= DETECT_COLOR_INFO_SIZE_LINESTORE) {
                info->lDetXResolution = rec.lDetXResolution;
                info->lDetYResolution = rec.lDetYResolution;
            }
            return 0;
        }
        CDetectColor* d = info->hDetector;
        if (!d) return fail(COLOR_ERR_BAD);
        const bool needsImage = cmd != COLOR_CMD_FINISH;
        if (needsImage && !usableImage(image)) return fail(COLOR_ERR_BAD);
        // Finishing may come without an image, but one that is given has to pass the same test.
        if (!needsImage && image && !usableImage(image)) return fail(COLOR_ERR_BAD);
        if (d->Finished()) return fail(COLOR_ERR_FINISHED);
        if (cmd == COLOR_CMD_STRIP || cmd == COLOR_CMD_STRIP2) {
            d->image(image);
            return 0;
        }
        if (cmd == COLOR_CMD_FINISH)
            d->end(image, rec);
        else
            d->pageimage(image, rec);
        info->lColorFlag = rec.lColorFlag;
        info->lColorRunCount = rec.lColorRunCount;
        return 0;
    } catch (int code) {
        return fail(code);
    } catch (const std::bad_alloc&) {
        return fail(COLOR_ERR_MEMORY);
    }
}
