/*
 * Estimates how far the text on a page is tilted by scoring how sharply the black counts of
 * neighbouring parallel lines differ at each trial slope. DetectTextSlant checks its input, brings
 * the picture to one bit per pixel, may halve it, and has GetMaxAccuracy measure it upright and
 * then after a quarter turn. GetMaxAccuracy scores the slopes with GetAccuracy, which gets its
 * line counts from CountBlackPixels. Both rounds share one ACCURACYINFO, so a later slope wins
 * only by a strictly higher score.
 */
#include "Detection/TextSlant/DetectTextSlant.h"

#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "Binarization/Binalize.h"
#include "Histogram/CGFunc.h"
#include "Image/CImageInfo.h"
#include "Image/IpLastError.h"

namespace KdiDetect {

// Pixels to move along a line before it shifts by one row, from shallow to steep. The slope is
// 1/d: 565 gives atan(1/565), about 0.1 degree, and 19 gives about 3.0 degrees. CountBlackPixels
// needs every entry to be at least 8.
const int32_t dx_table[kSlopeCount] = {565, 281, 192, 144, 114, 96, 82, 72, 64, 57, 52, 48, 44, 41, 38,
                                       36,  34,  32,  30,  29,  27, 26, 25, 24, 23, 22, 21, 20, 19};

namespace {

constexpr std::array<uint8_t, 256> MakeBitCount() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int n = 0;
        for (int b = 0; b < 8; ++b) n += (v >> b) & 1;
        t[static_cast<size_t>(v)] = static_cast<uint8_t>(n);
    }
    return t;
}

constexpr std::array<uint8_t, 256> MakeHalving() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int out = 0;
        // Bits 7, 5, 3 and 1 move to bits 3 to 0; 0xA0, with bits 7 and 5 set, becomes 0xC.
        for (int k = 0; k < 4; ++k)
            if (v & (0x80 >> (2 * k))) out |= 0x8 >> k;
        t[static_cast<size_t>(v)] = static_cast<uint8_t>(out);
    }
    return t;
}

constexpr std::array<uint8_t, 256> kBitCount = MakeBitCount();
constexpr std::array<uint8_t, 256> kHalving = MakeHalving();

const unsigned char* Row(const tagKDIIMAGEINFO& image, int32_t y) {
    return image.lpImage + static_cast<size_t>(y) * static_cast<size_t>(image.lSync);
}

// Kept for inspecting intermediate pictures while tuning; does nothing.
void write_debug_bitmap(const tagKDIIMAGEINFO&) {}

}  // namespace

template <int Dir>
int32_t CountBlackPixels(const tagKDIIMAGEINFO& image, int32_t row, int32_t d) {
    const int32_t bytes = image.lWidth / 8;
    int32_t count = 0;
    int32_t pos = 0;
    for (int32_t i = 0; i < bytes; ++i) {
        count += kBitCount[Row(image, row)[i]];
        pos += 8;
        // One row step per byte is enough because d is larger than the 8 pixels just added.
        // Carrying the remainder keeps the slope true: with d = 19, pos reaches 24 after three
        // bytes, the row moves and 5 is left over.
        if (d != kUnsheared && pos >= d) {
            row += Dir;
            pos -= d;
        }
    }
    return count;
}

template <int Dir>
double GetAccuracy(const tagKDIIMAGEINFO& image, int32_t d, std::vector<int32_t>& counts) {
    const int32_t h = image.lHeight;
    // A sheared line can drift by up to n rows, so n rows at the bottom (Dir 1) or the top (Dir
    // -1) cannot start one. With 100 rows, width 190 and d = 19, n is 10 and lines start at rows 0
    // to 89 or 10 to 99, which keeps the rows read inside the image.
    const int32_t n = d == kUnsheared ? 0 : image.lWidth / d;
    if (h - n < 1) return 0.0;
    const int32_t first = Dir > 0 ? 0 : n;
    const int32_t last = Dir > 0 ? h - n - 1 : h - 1;
    // Counts are stored by starting row, so the vector needs lHeight entries. Values left by an
    // earlier slope outside first to last are not read.
    for (int32_t r = first; r <= last; ++r) counts[static_cast<size_t>(r)] = CountBlackPixels<Dir>(image, r, d);
    int64_t sum = 0;
    for (int32_t r = first + 1; r <= last; ++r)
        sum += std::abs(counts[static_cast<size_t>(r)] - counts[static_cast<size_t>(r) - 1]);
    // The truncated mean is the threshold for the differences that count. Counts 0, 10, 10, 0
    // differ by 10, 0, 10, so the mean is 20 / 4 = 5 and the score 20 / 2 = 10.
    const int64_t mean = sum / (h - n);
    int64_t above = 0;
    int64_t number = 0;
    for (int32_t r = first + 1; r <= last; ++r) {
        const int64_t diff = std::abs(counts[static_cast<size_t>(r)] - counts[static_cast<size_t>(r) - 1]);
        if (diff >= mean) {
            above += diff;
            ++number;
        }
    }
    // With a single line there is no difference to average, and number stays 0.
    return number == 0 ? 0.0 : static_cast<double>(above) / static_cast<double>(number);
}

// The template bodies live in this file, so other files can link only to the directions
// instantiated here.
template int32_t CountBlackPixels<1>(const tagKDIIMAGEINFO&, int32_t, int32_t);
template int32_t CountBlackPixels<-1>(const tagKDIIMAGEINFO&, int32_t, int32_t);
template double GetAccuracy<1>(const tagKDIIMAGEINFO&, int32_t, std::vector<int32_t>&);
template double GetAccuracy<-1>(const tagKDIIMAGEINFO&, int32_t, std::vector<int32_t>&);

bool GetMaxAccuracy(const tagKDIIMAGEINFO& image, ACCURACYINFO* best) {
    std::vector<int32_t> counts(static_cast<size_t>(image.lHeight > 0 ? image.lHeight : 0));
    const double flat = GetAccuracy<1>(image, kUnsheared, counts);
    if (flat > best->accuracy) {
        best->accuracy = flat;
        best->slope = kUnsheared;
    }
    // A score of 0 means that no two neighbouring lines differ, as on a blank page, and the 58
    // sheared trials are skipped.
    if (flat == 0.0) return false;
    for (int32_t d : dx_table) {
        const double down = GetAccuracy<1>(image, d, counts);
        if (down > best->accuracy) {
            best->accuracy = down;
            best->slope = d;
        }
        const double up = GetAccuracy<-1>(image, d, counts);
        if (up > best->accuracy) {
            best->accuracy = up;
            // A negative slope marks lines that climb to the right.
            best->slope = -d;
        }
    }
    return true;
}

void HalveLine(unsigned char* dst, const unsigned char* src, int32_t halfWidth) {
    const int32_t whole = halfWidth / 8;
    // Two source bytes give four kept pixels each; the first byte fills the high half of the
    // output byte.
    for (int32_t j = 0; j < whole; ++j)
        dst[j] = static_cast<unsigned char>((kHalving[src[2 * j]] << 4) | kHalving[src[2 * j + 1]]);
    if (halfWidth % 2 != 0) dst[whole] = static_cast<unsigned char>(kHalving[src[2 * whole]] << 4);
}

}  // namespace KdiDetect

using namespace KdiDetect;

namespace {

// A half-resolution copy made of the even lines; null when memory is short.
CImageInfo* HalveResolution(const tagKDIIMAGEINFO& src) {
    const int32_t hw = src.lWidth / 2;
    const int32_t hh = src.lHeight / 2;
    // An image one pixel wide or one row high has no half; the caller then goes on with the
    // full-size picture.
    if (hw <= 0 || hh <= 0) return nullptr;
    const int32_t sync = (hw + 7) / 8;
    auto* half = new (std::nothrow) CImageInfo(hw, sync, hh, 1, 1, KDI_PIXEL_ORDER);
    if (!half || !half->GetPtr()) {
        delete half;
        return nullptr;
    }
    half->SetResolution(src.lXResolution / 2, src.lYResolution / 2);
    for (int32_t i = 0; i < hh; ++i)
        HalveLine(half->GetPtr() + static_cast<size_t>(i) * sync,
                  src.lpImage + static_cast<size_t>(2 * i) * static_cast<size_t>(src.lSync), hw);
    return half;
}

}  // namespace

int DetectTextSlant(tagKDIIMAGEINFO* image, tagDETECTTEXTSLANTINFO* info) {
    if (!info || info->dwSize < DETECTTEXTSLANTINFO_SIZE || !image || !image->lpImage || image->lWidth <= 0 ||
        image->lHeight <= 0 || image->lSync <= 0)
        return IP_ERR_BAD_PARAMETER;
    const bool biLevel = image->lBps == 1 && image->lSpp == 1;
    if (!biLevel && (!info->pBinInfo || image->lBps != 8 || (image->lSpp != 1 && image->lSpp != 3)))
        return IP_ERR_BAD_PARAMETER;
    try {
        // These holders are declared outside the blocks below because work copies only the image
        // record, and its pixel pointer must stay valid until the measuring is done.
        CImageInfoPtr grey;
        CImageInfoPtr binary;
        tagKDIIMAGEINFO work = *image;
        work.lXpos = 0;
        work.lYpos = 0;
        if (!biLevel) {
            tagKDIIMAGEINFO src = work;
            if (image->lSpp == 3) {
                if (!grey.CreateImage(image->lWidth, image->lWidth, image->lHeight, 8, 1, image->lXResolution,
                                      image->lYResolution))
                    return IP_ERR_MEMORY;
                tagTOGRAYFUNCINFO g{TOGRAYFUNCINFO_SIZE, 0};
                ToGrayRect(grey->Info(), &src, &g);
                src = *grey->Info();
            }
            if (!binary.CreateImage(image->lWidth, (image->lWidth + 7) / 8, image->lHeight, 1, 1,
                                    image->lXResolution, image->lYResolution))
                return IP_ERR_MEMORY;
            const int rc = BinalizeRectEx(binary->Info(), &src, info->pBinInfo);
            // Released before rc is looked at, so a failed binarisation gives up the handle too.
            ReleaseBinalizeHandle(info->pBinInfo);
            if (rc != 0) return rc == IP_ERR_MEMORY ? IP_ERR_MEMORY : IP_ERR_BAD_PARAMETER;
            work = *binary->Info();
        }
        CImageInfoPtr half;
        // With a limit of 200, a 400 dpi image is halved and a 300 dpi one is not. The 64-bit
        // product keeps a large limit from overflowing when doubled.
        if (info->lResolutionLimit != 0 &&
            static_cast<int64_t>(work.lXResolution) >= 2 * static_cast<int64_t>(info->lResolutionLimit)) {
            half.Attach(HalveResolution(work));
            if (half) work = *half->Info();
        }
        write_debug_bitmap(work);

        ACCURACYINFO best;
        if (GetMaxAccuracy(work, &best)) {
            CImageInfoPtr turned;
            tagKDIIMAGEINFO view = work;
            // A quarter turn does not change the tilt of the page, so the slopes of both rounds
            // compare directly. If the turn fails, the first round's result stands.
            if (turned.SetExternalImage(&view) && turned.Rotate90R()) GetMaxAccuracy(*turned->Info(), &best);
        }
        // The slope is in pixels per row, hence the reciprocal: 19 gives about 0.0526 radians and
        // -57 about -0.0175.
        info->dAngle = (best.slope == kUnsheared || best.slope == 0) ? 0.0 : std::atan(1.0 / best.slope);
        return 0;
    } catch (const std::bad_alloc&) {
        return IP_ERR_MEMORY;
    }
}
