/*
 * Settles a request for several colour modes on one of them by clearing bits from a mask until a
 * single mode is left. Colour is tried first, through a full create, page and release run of
 * IsColorImage on a copied record; after that IsGrayImage decides between grey and
 * black-and-white. The mask in dwResult carries the state from one pass of the loop to the next.
 */
#include <algorithm>
#include <cstring>

#include "Analysis/Color/DetectColor.h"
#include "Image/IpLastError.h"

namespace {

bool exactlyOne(uint32_t m) { return m == COLOR_MODE_COLOR || m == COLOR_MODE_GRAY || m == COLOR_MODE_BW; }

// The colour test on a copy of the caller's record (its handle is never used).
int32_t colourTest(tagKDIIMAGEINFO* image, tagDETECT_COLOR_INFO* caller, int32_t& flag) {
    tagDETECT_COLOR_INFO copy{};
    const uint32_t size = caller->dwSize;
    size_t bytes = std::min<size_t>(size, sizeof(copy));
    if (size == DETECT_COLOR_INFO_SIZE_V4) bytes = DETECT_COLOR_INFO_SIZE_BASE;
    std::memcpy(&copy, caller, bytes);
    copy.hDetector = nullptr;
    copy.lCommand = COLOR_CMD_CREATE;
    if (int rc = IsColorImage(image, &copy)) return rc;
    copy.lCommand = COLOR_CMD_PAGE;
    int rc = IsColorImage(image, &copy);
    copy.lCommand = COLOR_CMD_RELEASE;
    // The release comes before rc is looked at, so that a failed page leaves no detector behind.
    // It alters only the handle, so the results in the copy can still be read.
    IsColorImage(image, &copy);
    if (rc != 0) return rc;
    caller->lColorFlag = copy.lColorFlag;
    caller->lColorRunCount = copy.lColorRunCount;
    flag = copy.lColorFlag;
    return 0;
}

}  // namespace

int32_t DetectColorMode(tagKDIIMAGEINFO* image, tagDETECT_COLOR_MODE_INFO* info) {
    if (!image || !info || info->dwSize < DETECT_COLOR_MODE_INFO_SIZE) return IP_ERR_BAD_IMAGE;
    const uint32_t requested = info->dwRequested;
    info->dwResult = requested;
    for (;;) {
        uint32_t m = info->dwResult;
        if (m == 0) return IP_ERR_BAD_IMAGE;
        // A request for colour and grey whose colour test says no arrives here as grey alone, and
        // IsGrayImage is not called.
        if (exactlyOne(m)) return 0;
        if (m & COLOR_MODE_COLOR) {
            if (KdiBitCount(*image) != 24 || !info->pColorInfo) return IP_ERR_BAD_IMAGE;
            int32_t flag = 0;
            if (int32_t rc = colourTest(image, info->pColorInfo, flag)) {
                info->dwResult = 0;
                return rc;
            }
            if (flag == 1) {
                info->dwResult = COLOR_MODE_COLOR;
                return 0;
            }
            m &= ~COLOR_MODE_COLOR;
        } else {
            // The grey test chooses between these two modes, so both must have been requested.
            if ((requested & (COLOR_MODE_GRAY | COLOR_MODE_BW)) != (COLOR_MODE_GRAY | COLOR_MODE_BW)) {
                info->dwResult = 0;
                return IP_ERR_BAD_IMAGE;
            }
            if (!info->pGrayInfo) return IP_ERR_BAD_IMAGE;
            if (int32_t rc = IsGrayImage(image, info->pGrayInfo)) {
                info->dwResult = 0;
                return rc;
            }
            m &= info->pGrayInfo->lGrayFlag == 1 ? ~COLOR_MODE_BW : ~COLOR_MODE_GRAY;
        }
        info->dwResult = m;
    }
}
