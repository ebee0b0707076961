/*
 * Counts neighbouring pixels that differ by XORing a bi-level image with itself moved by one line
 * or one pixel and counting the set bits. _CountEdge checks the input and works on a private
 * record, CountEdgeCore chooses a path by bit depth, and the paths meet in EdgeCountCore_Normal.
 * Grey pages are binarised first; colour pages take the grey path once for each plane. Bits are
 * counted in whole 32-bit words, so padding inside the area has to be zero beforehand. Failures
 * travel as CExcp and become the last-error word in _CountEdge.
 */
#include "Analysis/Edge/CountEdge.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "Analysis/Edge/CountEdgeFunc.h"
#include "Binarization/Binalize.h"
#include "Histogram/CGFunc.h"
#include "Image/IpLastError.h"

namespace CountEdgeFunc {

namespace {

// A new bi-level working image of the page's size and resolutions.
std::unique_ptr<CImageInfo> newBilevel(const tagKDIIMAGEINFO* like, int32_t failure) {
    auto img = std::unique_ptr<CImageInfo>(new (std::nothrow) CImageInfo(like->lWidth, like->lHeight, 1, 1, KDI_LINE_ORDER));
    if (!img || !img->Info() || !img->GetPtr()) throw CExcp(failure);
    img->SetResolution(like->lXResolution, like->lYResolution);
    return img;
}

// Clears the bits of a row from pixel `from` to the end of its bytes.
void clearFrom(uint8_t* row, int32_t from, int32_t bytes) {
    if (from >= bytes * 8) return;
    const int32_t first = from / 8;
    if (from % 8) {
        // With from = 10 the shift gives 0x3FC0, cut to 0xC0: pixels 8 and 9 stay, and the memset
        // clears the bytes after them.
        row[first] &= static_cast<uint8_t>(0xFF00u >> (from % 8));
        std::memset(row + first + 1, 0, static_cast<size_t>(bytes - first - 1));
    } else {
        std::memset(row + first, 0, static_cast<size_t>(bytes - first));
    }
}

}  // namespace

uint32_t numofbit32(uint32_t word) { return static_cast<uint32_t>(std::popcount(word)); }

uint32_t CountBit(const CImageInfo& image) {
    uint32_t n = 0;
    const int32_t words = image.Sync() / 4;
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* row = image.GetPtr() + static_cast<size_t>(y) * static_cast<size_t>(image.Sync());
        for (int32_t w = 0; w < words; ++w) {
            uint32_t v;
            // Copying avoids an unaligned read, and the byte order of the word does not change its
            // number of set bits.
            std::memcpy(&v, row + 4 * w, 4);
            n += numofbit32(v);
        }
    }
    return n;
}

void FillIgnoreAreaBitOff(CImageInfo& image, const tagCOUNT_EDGE_INFO& r) {
    if (!image.GetPtr()) throw CExcp(-1);
    const int32_t sync = image.Sync();
    const int32_t h = image.Height();
    const int32_t top = std::clamp(r.lTop, 0, h);
    // Using top as the lower limit turns a reversed area into an empty one, which clears the whole
    // image. The same holds for left and right.
    const int32_t bottom = std::clamp(r.lBottom, top, h);
    const int32_t left = std::clamp(r.lLeft, 0, sync * 8);
    const int32_t right = std::clamp(r.lRight, left, sync * 8);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = image.GetPtr() + static_cast<size_t>(y) * static_cast<size_t>(sync);
        if (y < top || y >= bottom) {
            std::memset(row, 0, static_cast<size_t>(sync));
            continue;
        }
        std::memset(row, 0, static_cast<size_t>(left / 8));
        // With left = 10, byte 0 is zeroed and byte 1 masked with 0x3F, so pixel 10 is the first
        // to stay. A nonzero remainder also means that byte left / 8 lies inside the row.
        if (left % 8) row[left / 8] &= static_cast<uint8_t>(0xFFu >> (left % 8));
        clearFrom(row, right, sync);
    }
}

void EdgeCountCore_Normal(CImageInfo& b, tagCOUNT_EDGE_INFO& record) {
    auto e = std::unique_ptr<CImageInfo>(new (std::nothrow) CImageInfo(b.Width(), b.Height(), 1, 1, KDI_LINE_ORDER));
    if (!e || !e->Info() || !e->GetPtr()) throw CExcp(IP_ERR_MEMORY);
    const int32_t sync = b.Sync();
    const int32_t h = b.Height();
    const int32_t w = b.Width();
    auto rowB = [&](int32_t y) { return b.GetPtr() + static_cast<size_t>(y) * static_cast<size_t>(sync); };
    auto rowE = [&](int32_t y) { return e->GetPtr() + static_cast<size_t>(y) * static_cast<size_t>(sync); };

    // A bit is set where line y differs from line y + 1. This has to read b before its area is cut
    // out, so that the pair across the lower border compares with the real line below it.
    for (int32_t y = 0; y + 1 < h; ++y)
        for (int32_t i = 0; i < sync; ++i) rowE(y)[i] = static_cast<uint8_t>(rowB(y)[i] ^ rowB(y + 1)[i]);
    FillIgnoreAreaBitOff(*e, record);
    record.lVertical = static_cast<int32_t>(CountBit(*e));

    std::memset(e->GetPtr(), 0, static_cast<size_t>(sync) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = rowB(y);
        uint8_t* d = rowE(y);
        // Shifting left puts pixel x + 1 at place x, with the top bit of the next byte carried in.
        // A row of 00111000 becomes 01110000, and the XOR further down gives 01001000: two
        // transitions.
        for (int32_t i = 0; i < sync; ++i)
            d[i] = static_cast<uint8_t>((s[i] << 1) | (i + 1 < sync ? s[i + 1] >> 7 : 0));
        // The last pixel repeats the source's last pixel.
        const int32_t last = w - 1;
        // Equal bits cancel in the XOR, so the last pixel, which has no right neighbour, adds no
        // transition.
        const auto m = static_cast<uint8_t>(0x80u >> (last % 8));
        d[last / 8] = static_cast<uint8_t>((d[last / 8] & ~m) | (s[last / 8] & m));
    }
    // Both images are cut only after the shift: place right - 1 has already received pixel right,
    // and outside the area zero meets zero.
    FillIgnoreAreaBitOff(b, record);
    FillIgnoreAreaBitOff(*e, record);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t i = 0; i < sync; ++i) rowE(y)[i] ^= rowB(y)[i];
    record.lHorizontal = static_cast<int32_t>(CountBit(*e));
}

void BinaryEdgeCountProcess(const tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO& record) {
    auto b = newBilevel(image, -1);
    const int32_t bytes = std::min(image->lSync, b->Sync());
    // Only bytes that hold pixels are copied: a width of 10 takes 2 bytes, and the rest of the
    // padded row is zeroed from pixel 10 on.
    const int32_t used = (image->lWidth + 7) / 8;
    for (int32_t y = 0; y < image->lHeight; ++y) {
        uint8_t* d = b->GetPtr() + static_cast<size_t>(y) * static_cast<size_t>(b->Sync());
        std::memcpy(d, image->lpImage + static_cast<size_t>(y) * static_cast<size_t>(image->lSync),
                    static_cast<size_t>(std::min(bytes, used)));
        // Padding bits of the caller's rows are not pixels.
        clearFrom(d, image->lWidth, b->Sync());
    }
    EdgeCountCore_Normal(*b, record);
}

void GrayEdgeCountProcess(tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO& record) {
    auto b = newBilevel(image, IP_ERR_MEMORY);
    tagBINFUNCINFO bin{};
    bin.dwSize = BINFUNCINFO_SIZE;
    bin.dwMethod = record.dwMethod;
    bin.lSliceLevel = record.lSliceLevel;
    bin.lSliceLevelInUse = record.lSecondValue;
    bin.lLineCount = 0;
    bin.hHandle = nullptr;
    const int rc = BinalizeRectEx(b->Info(), image, &bin);
    ReleaseBinalizeHandle(&bin);
    // The binarisers report their own failures in the last-error word; the count goes on over
    // what was written, as for a method that refuses the page.
    (void)rc;
    // Without this reset a successful count could return with the binariser's error still in the
    // last-error word.
    IpSetLastError(IP_ERR_OK);
    EdgeCountCore_Normal(*b, record);
}

void ColorEdgeCountProcess(const tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO& record) {
    auto plane = std::unique_ptr<CImageInfo>(
        new (std::nothrow) CImageInfo(image->lWidth, image->lHeight, 8, 1, KDI_LINE_ORDER));
    if (!plane || !plane->Info() || !plane->GetPtr()) throw CExcp(IP_ERR_MEMORY);
    plane->SetResolution(image->lXResolution, image->lYResolution);
    int64_t horizontal = 0;
    int64_t vertical = 0;
    for (int p : {0, 2, 1}) {  // red, blue, green
        if (image->dwRGBOrder == KDI_LINE_ORDER) {
            for (int32_t y = 0; y < image->lHeight; ++y)
                std::memcpy(plane->GetPtr() + static_cast<size_t>(y) * static_cast<size_t>(plane->Sync()),
                            image->lpImage + static_cast<size_t>(y) * static_cast<size_t>(KdiRowStep(*image)) +
                                static_cast<size_t>(p) * static_cast<size_t>(image->lSync),
                            static_cast<size_t>(image->lWidth));
        } else {
            CExtractRGBElementFromColor().Rect(plane->Info(), image, p);
        }
        // Each plane starts from the caller's settings and area, and its counts land in the copy
        // until the mean is known.
        tagCOUNT_EDGE_INFO copy = record;
        GrayEdgeCountProcess(plane->Info(), copy);
        horizontal += copy.lHorizontal;
        vertical += copy.lVertical;
    }
    // The sums are 64-bit, and the division drops the fraction: counts of 10, 11 and 11 give 10.
    record.lHorizontal = static_cast<int32_t>(horizontal / image->lSpp);
    record.lVertical = static_cast<int32_t>(vertical / image->lSpp);
}

bool CountEdgeCore(const tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO& record) {
    switch (KdiBitCount(*image)) {
    case 1:
        BinaryEdgeCountProcess(image, record);
        return true;
    case 8: {
        // Only the descriptor is copied, to get one that is not const; the pixels stay shared.
        tagKDIIMAGEINFO grey = *image;
        GrayEdgeCountProcess(&grey, record);
        return true;
    }
    case 24:
        ColorEdgeCountProcess(image, record);
        return true;
    default:
        return false;
    }
}

int _CountEdge(tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO* info) {
    IpSetLastError(IP_ERR_OK);
    try {
        if (!info || info->dwSize < COUNT_EDGE_INFO_SIZE) throw CExcp(-1);
        tagCOUNT_EDGE_INFO work{};
        std::memcpy(&work, info, COUNT_EDGE_INFO_SIZE);
        if (!image || !image->lpImage || image->lWidth <= 0 || image->lHeight <= 0) throw CExcp(-1);
        if (!CountEdgeCore(image, work)) return 0;
        info->lHorizontal = work.lHorizontal;
        info->lVertical = work.lVertical;
        return 0;
    } catch (const CExcp& e) {
        IpSetLastError(e.Code());
    } catch (const std::bad_alloc&) {
        IpSetLastError(IP_ERR_MEMORY);
    } catch (...) {
    }
    return -1;
}

}  // namespace CountEdgeFunc

int CountEdge(tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO* info) { return CountEdgeFunc::_CountEdge(image, info); }
