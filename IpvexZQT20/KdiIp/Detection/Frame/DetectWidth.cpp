#include "Detection/Frame/DetectWidth.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "Binarization/Binalize.h"
#include "Histogram/CHist.h"
#include "Image/IpLastError.h"

namespace {

constexpr std::array<tagBWLENENTRY, 256> MakeTable() {
    std::array<tagBWLENENTRY, 256> t{};
    for (int v = 0; v < 256; ++v) {
        tagBWLENENTRY e{};
        int n = 0;
        bool wantSet = true;  // every entry starts with a (possibly empty) set run
        int run = 0;
        for (int bit = 7; bit >= 0; --bit) {
            const bool on = ((v >> bit) & 1) != 0;
            if (on == wantSet) {
                ++run;
            } else {
                e.runs[n++] = static_cast<uint16_t>(run);
                wantSet = !wantSet;
                run = 1;
            }
        }
        e.runs[n++] = static_cast<uint16_t>(run);
        if (n % 2 != 0) e.runs[n++] = 0;  // a line of pairs ends with a clear count
        e.count = static_cast<uint16_t>(n);
        t[static_cast<size_t>(v)] = e;
    }
    return t;
}

constexpr std::array<tagBWLENENTRY, 256> kTable = MakeTable();

// Room for the pairs of a line of `pixels` pixels: at most five per byte, plus the five of a
// partial last byte.
size_t PairRoom(int32_t pixels) { return (static_cast<size_t>(pixels) / 8 + 2) * 5; }

bool HasWord(const tagDETWAKUINFO* info, size_t offset) { return info->dwSize >= offset + 4; }

// Speck lengths in pixels; the record's words when present, else 2 mm.
void SpeckLengths(const tagKDIIMAGEINFO* image, const tagDETWAKUINFO* info, int32_t& a, int32_t& b) {
    int64_t h = 2000;
    int64_t v = 2000;
    if (info->dwSize >= 36) {
        if (info->dwHSpeck != 0) h = info->dwHSpeck;
        if (info->dwVSpeck != 0) v = info->dwVSpeck;
    }
    const int64_t pa = std::max<int64_t>(h * image->lXResolution / 25400, h / 254);
    const int64_t pb = std::max<int64_t>(v * image->lYResolution / 25400, v / 254);
    a = static_cast<int32_t>(std::min<int64_t>(pa, INT32_MAX));
    b = static_cast<int32_t>(std::min<int64_t>(pb, INT32_MAX));
}

int32_t LevelOf(const tagDETWAKUINFO* info) { return info->dwSize >= 40 ? info->lLevel : 0; }

unsigned char* RowPtr(const tagKDIIMAGEINFO* image, int32_t y) {
    return image->lpImage + static_cast<size_t>(y) * static_cast<size_t>(KdiRowStep(*image));
}

void SetBit(std::vector<unsigned char>& bits, int32_t i) {
    bits[static_cast<size_t>(i) >> 3] |= static_cast<unsigned char>(0x80u >> (i & 7));
}

bool UsableImage(const tagKDIIMAGEINFO* image) {
    return image && image->lpImage && image->lWidth > 0 && image->lHeight > 0 && image->lSync > 0 &&
           image->lWidth <= 0xFFFF && image->lHeight <= 0xFFFF;
}

}  // namespace

tagBWLENENTRY BWLenTable[256];

namespace {
// The exported table is filled from the compile-time one at load.
struct TableInit {
    TableInit() { std::memcpy(BWLenTable, kTable.data(), sizeof(BWLenTable)); }
} const tableInit;
}  // namespace

namespace KdiDetect {

void CBlockLen::Marge(CBlockLen& other) {
    const int32_t s = std::min(start, other.start);
    const int32_t e = std::max(End(), other.End());
    start = s;
    len = e - s;
    other.start = 0;
    other.len = 0;
}

int32_t MakeBWLenData(tagBWT* out, const unsigned char* bits, int32_t pixels) {
    int32_t n = 0;
    const int32_t whole = pixels / 8;
    for (int32_t i = 0; i < whole; ++i) {
        const tagBWLENENTRY& e = kTable[bits[i]];
        for (int k = 0; k < e.count; k += 2) out[n++] = tagBWT{e.runs[k], e.runs[k + 1]};
    }
    const int32_t rest = pixels % 8;
    if (rest != 0) {
        const unsigned char mask = static_cast<unsigned char>(0xFF00u >> rest);
        const tagBWLENENTRY& e = kTable[bits[whole] & mask];
        uint16_t runs[10] = {};
        int32_t left = rest;
        for (int k = 0; k < e.count && k < 10; ++k) {
            const uint16_t r = static_cast<uint16_t>(std::min<int32_t>(e.runs[k], left));
            runs[k] = r;
            left -= r;
        }
        for (int k = 0; k < 10; k += 2) out[n++] = tagBWT{runs[k], runs[k + 1]};
    }
    return n;
}

int32_t CheckBWLenData(tagBWT* pairs, int32_t n) {
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        const tagBWT p = pairs[i];
        if (p.set == 0 && p.clear == 0) continue;
        if (kept == 0 || (pairs[kept - 1].clear != 0 && p.set != 0)) {
            pairs[kept++] = p;
        } else {
            pairs[kept - 1].set = static_cast<uint16_t>(pairs[kept - 1].set + p.set);
            pairs[kept - 1].clear = static_cast<uint16_t>(pairs[kept - 1].clear + p.clear);
        }
    }
    return kept;
}

int32_t BWTDotErase(tagBWT* pairs, int32_t n, int32_t a, int32_t b) {
    const int32_t l = std::max(a, b);
    for (int32_t i = 0; i < n; ++i) {
        if (pairs[i].clear < l) {
            pairs[i].set = static_cast<uint16_t>(pairs[i].set + pairs[i].clear);
            pairs[i].clear = 0;
        }
    }
    n = CheckBWLenData(pairs, n);
    for (int32_t i = 1; i + 1 < n; ++i) {
        if (pairs[i].set < l) {
            pairs[i].clear = static_cast<uint16_t>(pairs[i].clear + pairs[i].set);
            pairs[i].set = 0;
        }
    }
    return CheckBWLenData(pairs, n);
}

int32_t* DetectWidthBin(tagBWT* work, const unsigned char* bits, int32_t pixels, tagDETWAKUINFO* out, int32_t a,
                        int32_t b) {
    int32_t n = MakeBWLenData(work, bits, pixels);
    n = CheckBWLenData(work, n);
    n = BWTDotErase(work, n, a, b);
    int32_t s = 0;
    int32_t i = 0;
    for (; i < n; ++i) {
        s += work[i].set;
        if (work[i].clear != 0) break;
    }
    int32_t e = pixels - 1;
    for (int32_t k = n - 1; k >= 0 && work[k].clear == 0; --k) e -= work[k].set;
    if (i < n && s < e) {
        out->x = s;
        out->width = e - s + 1;
    } else {
        out->x = 0;
        out->width = 0;
    }
    return &out->x;
}

void Gray2Bin(unsigned char* dst, const unsigned char* src, int32_t n, int32_t level) {
    std::memset(dst, 0, static_cast<size_t>((n + 7) / 8));
    for (int32_t i = 0; i < n; ++i)
        if (src[i] < level) dst[i >> 3] |= static_cast<unsigned char>(0x80u >> (i & 7));
}

void MemLLarge2Bin(unsigned char* dst, const int32_t* values, int32_t n, int32_t t) {
    std::memset(dst, 0, static_cast<size_t>((n + 7) / 8));
    for (int32_t i = 0; i < n; ++i)
        if (values[i] >= t) dst[i >> 3] |= static_cast<unsigned char>(0x80u >> (i & 7));
}

void MemLSmall2Bin(unsigned char* dst, const int32_t* values, int32_t n, int32_t t) {
    std::memset(dst, 0, static_cast<size_t>((n + 7) / 8));
    for (int32_t i = 0; i < n; ++i)
        if (t >= values[i]) dst[i >> 3] |= static_cast<unsigned char>(0x80u >> (i & 7));
}

int32_t ReductionSize(int32_t xres) {
    switch (xres) {
    case 0: return 48;
    case 75: return 12;
    case 100: return 16;
    case 150: return 24;
    case 200: return 32;
    case 240: return 40;
    case 300: return 48;
    case 400: return 64;
    case 600: return 96;
    case 1200: return 192;
    default: return 0;
    }
}

int32_t Binalise(CImageInfo& dst, CImageInfo& src, bool twoPeak, int32_t level) {
    tagKDIIMAGEINFO s = *src.Info();
    s.lXpos = 0;
    s.lYpos = 0;
    tagKDIIMAGEINFO d = *dst.Info();
    d.lXpos = 0;
    d.lYpos = 0;
    tagBINFUNCINFO bin{};
    bin.dwSize = BINFUNCINFO_SIZE;
    if (src.Spp() == 3) {
        bin.dwMethod = BINMETHOD_QUORUM;
        bin.lSliceLevel = (level >= 1 && level <= 255) ? level : 75;
    } else {
        bin.dwMethod = BINMETHOD_FIXED;
        if (twoPeak) {
            CHist hist;
            hist.Add(&s);
            int32_t p1 = 0;
            int32_t p2 = 0;
            hist.GetPeek(p1, p2);
            bin.lSliceLevel = (p1 + p2) / 2;
        } else {
            bin.lSliceLevel = (level >= 1 && level <= 255) ? level : 90;
        }
    }
    bin.lSliceLevelInUse = bin.lSliceLevel;
    const int rc = BinalizeRectEx(&d, &s, &bin);
    ReleaseBinalizeHandle(&bin);
    return rc == 0 ? 0 : IP_ERR_MEMORY;
}

bool CImageInfoDetect::HFilter(int32_t row, int32_t n, bool close) {
    bool changed = false;
    const int32_t w = Width();
    for (int32_t x = 0; x + n < w; ++x) {
        const bool a = Get(x, row);
        const bool b = Get(x + n, row);
        if (close) {
            if (!a || !b) continue;
            bool full = true;
            for (int32_t k = 1; k < n && full; ++k) full = Get(x + k, row);
            if (full) continue;
            for (int32_t k = 1; k < n; ++k) PSET2(x + k, row, true);
        } else {
            if (a || b) continue;
            bool any = false;
            for (int32_t k = 1; k < n && !any; ++k) any = Get(x + k, row);
            if (!any) continue;
            for (int32_t k = 1; k < n; ++k) PSET2(x + k, row, false);
        }
        changed = true;
    }
    return changed;
}

bool CImageInfoDetect::HFilter(int32_t n, bool close) {
    bool changed = false;
    for (int32_t y = 0; y < Height(); ++y) changed = HFilter(y, n, close) || changed;
    return changed;
}

bool CImageInfoDetect::VFilter(int32_t col, int32_t n, bool close) {
    bool changed = false;
    const int32_t h = Height();
    for (int32_t y = 0; y + n < h; ++y) {
        const bool a = Get(col, y);
        const bool b = Get(col, y + n);
        if (close) {
            if (!a || !b) continue;
            bool full = true;
            for (int32_t k = 1; k < n && full; ++k) full = Get(col, y + k);
            if (full) continue;
            for (int32_t k = 1; k < n; ++k) PSET2(col, y + k, true);
        } else {
            if (a || b) continue;
            bool any = false;
            for (int32_t k = 1; k < n && !any; ++k) any = Get(col, y + k);
            if (!any) continue;
            for (int32_t k = 1; k < n; ++k) PSET2(col, y + k, false);
        }
        changed = true;
    }
    return changed;
}

bool CImageInfoDetect::VFilter(int32_t n, bool close) {
    bool changed = false;
    for (int32_t x = 0; x < Width(); ++x) changed = VFilter(x, n, close) || changed;
    return changed;
}

void CImageInfoDetect::Filter(int32_t n) {
    for (bool close : {true, false}) {
        // Closing only sets pixels and opening only clears them, so both rounds end.
        for (;;) {
            while (HFilter(n, close)) {
            }
            if (!VFilter(n, close)) break;
        }
    }
}

namespace {
// Runs of qualifying lines; keeps the `max` longest, longest first, earlier first on ties.
int32_t KeepLongest(const std::vector<CBlockLen>& all, CBlockLen* blocks, int32_t max) {
    std::vector<CBlockLen> sorted = all;
    std::stable_sort(sorted.begin(), sorted.end(), [](const CBlockLen& a, const CBlockLen& b) { return a.len > b.len; });
    const int32_t n = std::min<int32_t>(max, static_cast<int32_t>(sorted.size()));
    for (int32_t i = 0; i < n; ++i) blocks[i] = sorted[static_cast<size_t>(i)];
    return n;
}
}  // namespace

namespace {
// The runs of consecutive positions in [first, end) that `isOn` accepts, as start and length.
template <class IsOn>
std::vector<CBlockLen> CollectRuns(int32_t first, int32_t end, IsOn isOn) {
    std::vector<CBlockLen> runs;
    int32_t runStart = -1;
    for (int32_t p = first; p <= end; ++p) {
        const bool on = p < end && isOn(p);
        if (on && runStart < 0) runStart = p;
        if (!on && runStart >= 0) {
            runs.push_back(CBlockLen{runStart, p - runStart});
            runStart = -1;
        }
    }
    return runs;
}
}  // namespace

// A row or column is part of a block when more than five of its pixels are set.
int32_t CImageInfoDetect::GetHBlockList(const KdiRect& r, CBlockLen* blocks, int32_t max) const {
    std::vector<CBlockLen> all = CollectRuns(r.top, r.top + r.height, [&](int32_t y) {
        int32_t count = 0;
        for (int32_t x = r.left; x < r.left + r.width; ++x) count += Get(x, y) ? 1 : 0;
        return count > 5;
    });
    return KeepLongest(all, blocks, max);
}

int32_t CImageInfoDetect::GetVBlockList(const KdiRect& r, CBlockLen* blocks, int32_t max) const {
    std::vector<CBlockLen> all = CollectRuns(r.left, r.left + r.width, [&](int32_t x) {
        int32_t count = 0;
        for (int32_t y = r.top; y < r.top + r.height; ++y) count += Get(x, y) ? 1 : 0;
        return count > 5;
    });
    return KeepLongest(all, blocks, max);
}

CBlockLen CImageInfoDetect::MargeBlockList(CBlockLen* blocks, int32_t n) {
    if (n >= 3 && 4 * static_cast<int64_t>(blocks[2].len) > 3 * static_cast<int64_t>(blocks[0].len)) {
        blocks[0].Marge(blocks[1]);
        blocks[0].Marge(blocks[2]);
    } else if (n >= 2 && 4 * static_cast<int64_t>(blocks[1].len) > 3 * static_cast<int64_t>(blocks[0].len)) {
        blocks[0].Marge(blocks[1]);
    }
    return blocks[0];
}

void CImageInfoDetect::DetectH(KdiRect& r, int32_t depth) {
    m_lDepth = depth;
    CBlockLen blocks[3];
    const int32_t n = GetHBlockList(r, blocks, 3);
    if (n == 0) {
        r.height = 0;
        return;
    }
    const CBlockLen best = MargeBlockList(blocks, n);
    if (depth >= 1 && best.len >= r.height) return;
    r.top = best.start;
    r.height = best.len;
    DetectV(r, depth + 1);
}

void CImageInfoDetect::DetectV(KdiRect& r, int32_t depth) {
    m_lDepth = depth;
    CBlockLen blocks[3];
    const int32_t n = GetVBlockList(r, blocks, 3);
    if (n == 0) {
        r.width = 0;
        return;
    }
    const CBlockLen best = MargeBlockList(blocks, n);
    if (depth >= 1 && best.len >= r.width) return;
    r.left = best.start;
    r.width = best.len;
    DetectH(r, depth + 1);
}

KdiRect CImageInfoDetect::GetRect() {
    KdiRect r{0, 0, Width(), Height()};
    DetectH(r, 0);
    return r;
}

}  // namespace KdiDetect

using namespace KdiDetect;

int32_t* DetectWidth(tagKDIIMAGEINFO* image, tagDETWAKUINFO* info) {
    IpSetLastError(0);
    if (!info || info->dwSize < DETWAKUINFO_MIN_SIZE || !UsableImage(image)) {
        IpSetLastError(IP_ERR_BAD_PARAMETER);
        return nullptr;
    }
    const int32_t level = LevelOf(info);
    try {
        tagKDIIMAGEINFO view = *image;  // the wrapper rewrites its record's size word
        CImageInfo src(&view);
        CImageInfo own(view.lWidth, view.lHeight, 1, 1, KDI_PIXEL_ORDER);
        const tagKDIIMAGEINFO* bits = nullptr;
        if (image->lBps == 8 && (image->lSpp == 1 || image->lSpp == 3)) {
            if (!own.GetPtr()) {
                IpSetLastError(IP_ERR_MEMORY);
                return nullptr;
            }
            own.SetResolution(image->lXResolution, image->lYResolution);
            if (Binalise(own, src, false, level) != 0) {
                IpSetLastError(IP_ERR_MEMORY);
                return nullptr;
            }
            own.Reverse();
            bits = own.Info();
        } else if (image->lBps == 1 && image->lSpp == 1) {
            bits = image;
        } else {
            return nullptr;
        }

        int32_t a = 0;
        int32_t b = 0;
        SpeckLengths(image, info, a, b);
        const int32_t w = image->lWidth;
        const int32_t h = image->lHeight;
        std::vector<tagBWT> work(PairRoom(std::max(w, h)));
        std::vector<int32_t> left(static_cast<size_t>(h), 0x7FFFFFF);
        std::vector<int32_t> right(static_cast<size_t>(h), 0);
        std::vector<unsigned char> lineMask(static_cast<size_t>((h + 7) / 8), 0xFF);
        tagDETWAKUINFO found{};
        for (int32_t i = 0; i < h; ++i) {
            DetectWidthBin(work.data(), RowPtr(bits, i), w, &found, a, b);
            if (found.width > 0) {
                left[static_cast<size_t>(i)] = found.x;
                right[static_cast<size_t>(i)] = found.x + found.width - 1;
                lineMask[static_cast<size_t>(i) >> 3] &= static_cast<unsigned char>(~(0x80u >> (i & 7)));
            }
        }
        std::vector<unsigned char> column(static_cast<size_t>((h + 7) / 8));
        int32_t leftEdge = 0;
        for (int32_t c = 0; c < w; ++c) {
            std::fill(column.begin(), column.end(), 0);
            for (int32_t i = 0; i < h; ++i)
                if (left[static_cast<size_t>(i)] > c) SetBit(column, i);
            DetectWidthBin(work.data(), column.data(), h, &found, a, b);
            if (found.width > 0) {
                leftEdge = c;
                break;
            }
        }
        int32_t rightEdge = 0;
        for (int32_t c = w - 1; c >= 0; --c) {
            std::fill(column.begin(), column.end(), 0);
            for (int32_t i = 0; i < h; ++i)
                if (right[static_cast<size_t>(i)] < c) SetBit(column, i);
            DetectWidthBin(work.data(), column.data(), h, &found, a, b);
            if (found.width > 0) {
                rightEdge = c;
                break;
            }
        }
        if (leftEdge < w && leftEdge < rightEdge) {
            info->x = leftEdge;
            info->width = rightEdge - leftEdge + 1;
        } else {
            info->x = 0;
            info->width = 0;
        }
        DetectWidthBin(work.data(), lineMask.data(), h, &found, a, b);
        info->y = found.x;
        info->height = found.width;
        return &info->x;
    } catch (const std::bad_alloc&) {
        IpSetLastError(IP_ERR_MEMORY);
        return nullptr;
    }
}

int32_t* DetectWaku(tagKDIIMAGEINFO* image, tagDETWAKUINFO* info) {
    IpSetLastError(0);
    if (!info || info->dwSize < DETWAKUINFO_MIN_SIZE || !image || !image->lpImage || image->lWidth <= 0 ||
        image->lHeight <= 0) {
        IpSetLastError(IP_ERR_BAD_PARAMETER);
        return nullptr;
    }
    const int32_t level = LevelOf(info);
    const int32_t blk = ReductionSize(image->lXResolution);
    if (blk == 0) {
        IpSetLastError(2);
        return nullptr;
    }
    if (image->lBps != 8 || image->lSpp != 1) {
        IpSetLastError(-1);
        return nullptr;
    }
    try {
        const int32_t rw = (image->lWidth + blk - 1) / blk;
        const int32_t rh = (image->lHeight + blk - 1) / blk;
        CImageInfo reduced(rw, rh, 8, 1, KDI_PIXEL_ORDER);
        CImageInfoDetect detect(rw, rh);
        if (!reduced.GetPtr() || !detect.GetPtr()) {
            IpSetLastError(IP_ERR_MEMORY);
            return nullptr;
        }
        tagKDIIMAGEINFO view = *image;
        CImageInfo src(&view);
        for (int32_t by = 0; by < rh; ++by) {
            for (int32_t bx = 0; bx < rw; ++bx) {
                const KdiRect r{bx * blk, by * blk, std::min(blk, image->lWidth - bx * blk),
                                std::min(blk, image->lHeight - by * blk)};
                reduced.PSET8(bx, by, src.RectAve(r));
            }
        }
        if (Binalise(detect, reduced, false, level) != 0) {
            IpSetLastError(IP_ERR_MEMORY);
            return nullptr;
        }
        detect.Filter(2);
        detect.Filter(3);
        const KdiRect r = detect.GetRect();
        if (r.width <= 0 || r.height <= 0) {
            info->x = info->y = info->width = info->height = 0;
            if (HasWord(info, 20)) info->reserved20 = 0;
            if (HasWord(info, 24)) info->reserved24 = 0;
            return nullptr;
        }
        info->x = std::max(0, blk * r.left + blk / 2);
        info->y = std::max(0, blk * r.top + blk / 2);
        info->width = std::min(blk * (r.width - 1), image->lWidth);
        info->height = std::min(blk * (r.height - 1), image->lHeight);
        if (HasWord(info, 20)) info->reserved20 = 0;
        if (HasWord(info, 24)) info->reserved24 = 0;
        return &info->x;
    } catch (const std::bad_alloc&) {
        IpSetLastError(IP_ERR_MEMORY);
        return nullptr;
    }
}

namespace {
// The first (or given) line of a single-sample image as bits; false for other kinds.
bool LineBits(const tagKDIIMAGEINFO* image, int32_t y, int32_t level, std::vector<unsigned char>& bits) {
    const unsigned char* row = RowPtr(image, y);
    const size_t bytes = static_cast<size_t>((image->lWidth + 7) / 8);
    bits.assign(bytes, 0);
    if (image->lBps == 1) {
        std::memcpy(bits.data(), row, bytes);
        return true;
    }
    if (image->lBps == 8) {
        Gray2Bin(bits.data(), row, image->lWidth, (level >= 1 && level <= 255) ? level : 80);
        return true;
    }
    return false;
}
}  // namespace

int32_t* DetectLineWidth(tagKDIIMAGEINFO* image, tagDETWAKUINFO* info) {
    if (!info || info->dwSize < DETWAKUINFO_MIN_SIZE || !UsableImage(image) || image->lSpp != 1) return nullptr;
    try {
        int32_t a = 0;
        int32_t b = 0;
        SpeckLengths(image, info, a, b);
        std::vector<unsigned char> bits;
        if (!LineBits(image, 0, LevelOf(info), bits)) return nullptr;
        std::vector<tagBWT> work(PairRoom(image->lWidth));
        tagDETWAKUINFO found{};
        DetectWidthBin(work.data(), bits.data(), image->lWidth, &found, a, b);
        if (found.width > 0) {
            info->x = found.x;
            info->width = found.x + found.width - 1;
        }
        return &info->x;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int32_t* DetectLinesWidth(tagKDIIMAGEINFO* image, tagDETWAKUINFO* info) {
    if (!info || info->dwSize < DETWAKUINFO_MIN_SIZE || !UsableImage(image) || image->lSpp != 1) return nullptr;
    try {
        int32_t a = 0;
        int32_t b = 0;
        SpeckLengths(image, info, a, b);
        std::vector<unsigned char> bits;
        std::vector<tagBWT> work(PairRoom(image->lWidth));
        int32_t start = INT32_MAX;
        int32_t end = -1;
        for (int32_t k : {1, 3, 5}) {
            const int32_t y = k * image->lHeight / 6;
            if (!LineBits(image, y, LevelOf(info), bits)) return nullptr;
            tagDETWAKUINFO found{};
            DetectWidthBin(work.data(), bits.data(), image->lWidth, &found, a, b);
            if (found.width > 1) {
                start = std::min(start, found.x);
                end = std::max(end, found.x + found.width - 1);
            }
        }
        if (start >= end) return nullptr;
        info->x = std::max(start, 0);
        info->width = std::min(end - start + 1, image->lWidth - 1);
        return &info->x;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
