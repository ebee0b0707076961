/*
 * Decides whether a page is blank by working on a private copy of the caller's record and writing
 * back just the words its size covers. IsBlankPageEx2 optionally finds the paper area first, then
 * sends 1-bit pages to the binary measure and 8- or 24-bit pages to the grey one. The grey measure
 * either sums a histogram or, when edges or frames matter, binarises the page and joins the binary
 * route. Both routes end in IsBlankResult, which turns the accumulated counts into a share and a
 * verdict.
 */
#include "Analysis/Blank/IsBlankPage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Analysis/Blank/BlankCount.h"
#include "Analysis/Blank/BlankRatio.h"
#include "Detection/Frame/DetectWidth.h"
#include "Histogram/CHist.h"
#include "Image/IpLastError.h"

// Shifting both terms keeps their quotient nearly unchanged: 100000/200000 becomes 12500/25000
// after three halvings. A small numerator can drop to 0, as 1/40000 does.
tagSHORTRAT ToSHORTRAT(const tagLONGRAT& r) {
    int32_t n = std::max(r.num, 0);
    int32_t d = std::max(r.den, 0);
    while (n > 32767 || d > 32767) {
        n >>= 1;
        d >>= 1;
    }
    return {static_cast<int16_t>(n), static_cast<int16_t>(d)};
}

tagLONGRAT ToLONGRAT(const tagSHORTRAT& r) { return {r.num, r.den}; }

namespace {

int32_t IsBlankResult(tagISBLANKINFO& w) {
    // The totals are read as unsigned, so sums beyond INT32_MAX still count as large positive
    // values.
    const int64_t n = static_cast<uint32_t>(w.lCount);
    const int64_t d = static_cast<uint32_t>(w.lReference);
    const uint32_t t = w.dwThreshold;
    if (t <= 100) {
        // Adding d / 2 rounds to the nearest per cent. An empty reference gives share 0 instead of
        // a division by zero.
        const int64_t share = d != 0 ? (n * 100 + d / 2) / d : 0;
        w.lShare = static_cast<int32_t>(share);
        // For polarity 1 the threshold is compared with the unmarked share: 30 marks in 1000 give
        // share 3, and 97 passes a threshold of 95. Equality does not pass.
        return (w.lPolarity == 1 ? 100 - share : share) > static_cast<int64_t>(t) ? 1 : 0;
    }
    const tagSHORTRAT share =
        ToSHORTRAT(tagLONGRAT{static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)),
                              static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX))});
    w.lShare = static_cast<int32_t>(PackSHORTRAT(share));
    const tagSHORTRAT limit = UnpackSHORTRAT(t);
    // The packed limit applies to the counted share itself, not to its complement. With limit
    // 1/100, 500 of 100000 reduces to 125/25000, and 125 × 100 < 1 × 25000 gives 1. A polarity
    // other than 0 or 1 gives 0.
    return (w.lPolarity == 1 && share < limit) || (w.lPolarity == 0 && share > limit) ? 1 : 0;
}

int32_t IsBlankPageEx2Binary(const tagKDIIMAGEINFO* image, tagISBLANKINFO& w) {
    // A view of the caller's pixels (the wrapper rewrites tImageSize of the record it views).
    tagKDIIMAGEINFO view = *image;
    CImageInfo page(&view);
    const int32_t width = image->lWidth;
    const int32_t height = image->lHeight;
    KdiRect area{0, 0, width, height};
    // The area words are honoured only if the record holds them, both lengths are positive and the
    // corner lies on the page; otherwise the whole page is measured.
    if (w.dwSize >= ISBLANKINFO_SIZE_AREA && w.lAreaWidth > 0 && w.lAreaHeight > 0 && w.lAreaX >= 0 &&
        w.lAreaY >= 0 && w.lAreaX <= width && w.lAreaY <= height)
        area = {w.lAreaX, w.lAreaY, w.lAreaWidth, w.lAreaHeight};
    const bool frame = w.byFrame == 1;
    if (w.byEdgeMode == 1) {
        // The edge measure leaves out a margin of 50/254 of the resolution, 59 pixels at 300 (5 mm
        // if that is dots per inch). A direction too short for two margins keeps its full length.
        const int32_t ey = image->lYResolution * 50 / 254;
        const int32_t ex = image->lXResolution * 50 / 254;
        if (ey > 0 && ex > 0) {
            const int32_t iy = area.height > 2 * ey ? ey : 0;
            const int32_t ix = area.width > 2 * ex ? ex : 0;
            area = {area.left + ix, area.top + iy, area.width - 2 * ix, area.height - 2 * iy};
        }
        // GetEdgeNum expects right and bottom in the width and height fields, unlike GetBitNum,
        // hence the sums.
        GetEdgeNum(page, w, KdiRect{area.left, area.top, area.left + area.width, area.top + area.height}, w.lPolarity,
                   frame, 0);
    } else {
        GetBitNum(page, w, area, w.lPolarity, frame, 0);
    }
    return IsBlankResult(w);
}

int32_t IsBlankPageEx2GrayScale(const tagKDIIMAGEINFO* image, tagISBLANKINFO& w) {
    if (w.byEdgeMode == 1 || w.byFrame == 1) {
        auto bilevel = std::unique_ptr<CImageInfo>(
            new (std::nothrow) CImageInfo(image->lWidth, image->lHeight, 1, 1, KDI_LINE_ORDER));
        if (!bilevel || !bilevel->Info() || !bilevel->GetPtr()) {
            IpSetLastError(IP_ERR_MEMORY);
            return 0;
        }
        // The binary measure derives its edge margin from the resolution, so the new image must
        // carry that of the source.
        bilevel->SetResolution(image->lXResolution, image->lYResolution);
        tagKDIIMAGEINFO view = *image;
        CImageInfo source(&view);
        Binarize(*bilevel, source, false, w.lDarkLevel);
        return IsBlankPageEx2Binary(bilevel->Info(), w);
    }
    uint32_t hist[258] = {};
    const uint32_t total = GetHistogram(image, hist);
    int64_t dark = 0;
    // Level i sits in entry 2 + i, so the clamp to 256 keeps the last read at entry 257. A dark
    // level of 128 sums levels 0 to 127. The area words are not consulted on this route.
    for (int32_t i = 0; i < std::clamp(w.lDarkLevel, 0, 256); ++i) dark += hist[2 + i];
    w.lCount = static_cast<int32_t>(w.lCount + dark);
    w.lReference = static_cast<int32_t>(w.lReference + static_cast<int64_t>(total));
    return IsBlankResult(w);
}

// The paper area: the extent of the page's content (or the whole page when none is found),
// shrunk by a tenth on every side unless frame handling is asked for.
void PaperArea(tagKDIIMAGEINFO* image, tagISBLANKINFO& w) {
    tagDETWAKUINFO detect{};
    detect.dwSize = DETWAKUINFO_SIZE;
    detect.dwHSpeck = static_cast<uint32_t>(w.lSpeckH);
    detect.dwVSpeck = static_cast<uint32_t>(w.lSpeckV);
    detect.lLevel = w.dwSize >= ISBLANKINFO_SIZE_LEVEL ? w.lPaperLevel : 0;
    int32_t x = 0, y = 0, width = image->lWidth, height = image->lHeight;
    if (DetectWidth(image, &detect) && detect.width > 0 && detect.height > 0) {
        x = detect.x;
        y = detect.y;
        width = detect.width;
        height = detect.height;
    }
    // A width of 1000 loses 100 on each side and leaves 800. The result goes into the area words,
    // where the binary measure picks it up and the caller later gets it back.
    if (w.byFrame != 1) {
        const int32_t dx = width * 10 / 100;
        const int32_t dy = height * 10 / 100;
        x += dx;
        width -= 2 * dx;
        y += dy;
        height -= 2 * dy;
        if (width < 0 || height < 0) {
            x = y = 0;
            width = image->lWidth;
            height = image->lHeight;
        }
    }
    w.lAreaX = x;
    w.lAreaY = y;
    w.lAreaWidth = width;
    w.lAreaHeight = height;
}

// True when a record of `size` bytes holds the 32-bit word at `offset`.
bool holds(uint32_t size, size_t offset) { return size >= offset + sizeof(int32_t); }

}  // namespace

int32_t IsBlankPageEx2(tagKDIIMAGEINFO* image, tagISBLANKINFO* info) {
    if (info && info->dwSize == ISBLANKINFO_SIZE_LONG) info->dwSize = ISBLANKINFO_SIZE;
    IpSetLastError(IP_ERR_OK);
    if (!info) {
        IpSetLastError(IP_ERR_BAD_PARAMETER);
        return 0;
    }
    if (!image || !image->lpImage) {
        IpSetLastError(IP_ERR_MEMORY);
        return 0;
    }
    const uint32_t size = info->dwSize;
    tagISBLANKINFO w{};
    // Words beyond the caller's size stay zero, which switches their options off.
    std::memcpy(&w, info, std::min<size_t>(size, sizeof(w)));
    // A size of 61 would bring in byEdgeMode without byFrame, so the mode bytes count only when
    // their whole word is covered.
    if (size < ISBLANKINFO_SIZE_MODES) w.byEdgeMode = w.byFrame = 0;

    if (holds(size, offsetof(tagISBLANKINFO, bPaperArea)) && w.bPaperArea != 0) PaperArea(image, w);

    int32_t result = 0;
    switch (KdiBitCount(*image)) {
    case 1:
        result = IsBlankPageEx2Binary(image, w);
        break;
    case 8:
    case 24:
        result = IsBlankPageEx2GrayScale(image, w);
        break;
    default:
        break;
    }
    if (holds(size, offsetof(tagISBLANKINFO, lCount))) info->lCount = w.lCount;
    if (holds(size, offsetof(tagISBLANKINFO, lReference))) info->lReference = w.lReference;
    if (holds(size, offsetof(tagISBLANKINFO, lShare))) info->lShare = w.lShare;
    if (size >= ISBLANKINFO_SIZE_AREA) {
        info->lAreaX = w.lAreaX;
        info->lAreaY = w.lAreaY;
        info->lAreaWidth = w.lAreaWidth;
        info->lAreaHeight = w.lAreaHeight;
    }
    if (size >= ISBLANKINFO_SIZE) {
        info->lEdgeH = w.lEdgeH;
        info->lEdgeV = w.lEdgeV;
    }
    return result;
}
