/*
 * Checks the page and the caller's record, sets up a detector that lives for this one call, and
 * copies its flag and count back on success. The record comes in several lengths, so it is first
 * widened into a zeroed local copy and its optional parts are applied only when dwSize covers
 * them.
 */
#include "Analysis/Gray/IsGrayImage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Analysis/Gray/CDetectGray.h"
#include "Image/IpLastError.h"

int32_t IsGrayImage(tagKDIIMAGEINFO* image, tagDETECT_GRAY_INFO* info) {
    if (!image || !info || !image->lpImage || info->dwSize < DETECT_GRAY_INFO_MIN_SIZE) return IP_ERR_BAD_IMAGE;
    if (KdiBitCount(*image) <= 7) {
        info->lGrayFlag = 0;
        return 0;
    }
    const bool grey = image->lBps == 8 && image->lSpp == 1;
    const bool colour = image->lBps == 8 && image->lSpp == 3;
    if (!grey && !colour) return IP_ERR_BAD_IMAGE;

    tagDETECT_GRAY_INFO rec{};
    // The smaller size bounds the copy; fields past a short record stay 0.
    std::memcpy(&rec, info, std::min<size_t>(info->dwSize, sizeof(rec)));
    try {
        auto detector = std::make_unique<CDetectGray>();
        detector->SetBinarizeThreshold(rec.bySplitLevel);
        detector->SetBlockThreshold(rec.lBlockLevel);
        // The split level must already be set, since SetGrayThreshold compares with it. Levels A
        // and B may come in either order: with split 160, 200 becomes grey high and 100 grey low.
        detector->SetGrayThreshold(rec.byGrayLevelA);
        detector->SetGrayThreshold(rec.byGrayLevelB);
        detector->SetWhiteThreshold(rec.byWhiteLevel);
        if (rec.dwSize >= DETECT_GRAY_INFO_BAND_SIZE)
            detector->SetImageBorder(rec.lDocTop, static_cast<int32_t>(static_cast<int64_t>(rec.lDocTop) + rec.lDocLength));
        if (rec.dwSize >= DETECT_GRAY_INFO_SIZE) detector->SetSideMargin(rec.lLeftMargin, rec.lRightMargin);
        if (int32_t rc = detector->Process(image)) return rc;
        info->lGrayFlag = detector->IsGrayImage();
        info->lGrayCount = detector->GetGrayBlockCount();
    } catch (const std::bad_alloc&) {
        return IP_ERR_NO_MEMORY;
    }
    return 0;
}
