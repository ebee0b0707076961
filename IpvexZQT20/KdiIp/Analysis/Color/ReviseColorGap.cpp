/*
 * Runs the page through a CKdiResCon2 at unchanged size and copies the resulting lines back over
 * the caller's pixels. The copy back starts only when the complete result has been fetched. An int
 * thrown on the way and a failed allocation both end as -2.
 */
#include "Analysis/Color/ReviseColorGap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Analysis/Color/CKdiResCon2.h"
#include "Analysis/Color/ColorThresholdTables.h"

int ReviseColorGap(tagKDIIMAGEINFO* image) {
    if (!image || !image->lpImage || image->lBps != 8 || image->lSpp != 3 || image->dwRGBOrder != KDI_PIXEL_ORDER ||
        image->lWidth <= 0 || image->lHeight <= 0)
        return -1;
    try {
        CKdiResCon2 reducer;
        // Equal source and destination resolutions: every spread entry 1, nothing reduced.
        reducer.init(image->lWidth, image->lHeight, 1, 1, 1, 1);
        reducer.option_init(ColorThresholdMiddle(), 2, 50, 0);
        reducer.image(image);
        tagKDIIMAGEINFO result{};
        std::vector<uint8_t> pixels;
        reducer.getResultImage(&result, pixels);
        // The store never hands on the last half window of lines; those result lines are empty.
        const int32_t delivered = std::max(0, image->lHeight - 2);
        const int32_t lines = std::min({result.lHeight, image->lHeight, delivered});
        // The two strides may differ, so the shorter one limits the copy.
        const size_t bytes = static_cast<size_t>(std::min(result.lSync, image->lSync));
        for (int32_t y = 0; y < lines; ++y)
            std::memcpy(image->lpImage + static_cast<size_t>(y) * static_cast<size_t>(image->lSync),
                        pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(result.lSync), bytes);
    } catch (int) {
        return -2;
    } catch (const std::bad_alloc&) {
        return -2;
    }
    return 0;
}
