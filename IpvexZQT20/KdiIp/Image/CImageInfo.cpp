/*
 * Wraps a picture description and its pixel buffer, and offers pixel access, cropping, repacking
 * and copying on top. Two separate flags tell whether the description and the buffer belong to the
 * wrapper; construction and the buffer functions set them, and the destructor acts on them. Most
 * pixel addresses come from GetPtr, which relies on the row step, sample count and order in the
 * description. The geometry functions edit pixels in place and then adjust the description,
 * without allocating a new buffer. CImageInfoPtr holds one heap-made wrapper and replaces it only
 * after its successor exists.
 */
#include "Image/CImageInfo.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <vector>

#include "Core/ImgAlloc.h"
#include "Image/BitOps.h"

namespace ImgAlloc = Kdi::Ipvex::ImgAlloc;

namespace {

// Line order stores every sample of a row in a line of its own, so the buffer holds spp times as
// many lines; other orders interleave the samples in one line.
uint32_t planeCount(int32_t spp, uint32_t order) {
    return order == KDI_LINE_ORDER && spp > 0 ? static_cast<uint32_t>(spp) : 1u;
}

// Lines of the buffer and the bits of each: line order keeps one colour per line.
int32_t storedLines(const tagKDIIMAGEINFO& i) {
    // 100 rows of three samples make 300 stored lines in line order and 100 in pixel order.
    return i.lHeight * static_cast<int32_t>(planeCount(i.lSpp, i.dwRGBOrder));
}

int32_t bitsPerLinePixel(const tagKDIIMAGEINFO& i) {
    // For three 8-bit samples this is 8 in line order and 24 in pixel order.
    return i.dwRGBOrder == KDI_LINE_ORDER ? i.lBps : i.lBps * i.lSpp;
}

}  // namespace

// ---- construction ----

CImageInfo::CImageInfo() = default;

// Adopts the caller's description without marking it or its buffer as owned, so both must outlive
// the wrapper. The size word in the caller's structure is overwritten with row step × height.
CImageInfo::CImageInfo(tagKDIIMAGEINFO* info) : m_pInfo(info) {
    if (m_pInfo) m_pInfo->tImageSize = static_cast<uint32_t>(RGBSync()) * static_cast<uint32_t>(m_pInfo->lHeight);
}

// Makes a deep copy with its own buffer. The resolution is not carried over and stays 0.
CImageInfo::CImageInfo(const tagKDIIMAGEINFO& info) {
    InitOwned(info.lWidth, info.lSync, info.lHeight, info.lBps, info.lSpp, info.dwRGBOrder);
    // The source may state another size than the one computed here, so the copy is limited to the
    // smaller.
    if (m_pInfo && m_pInfo->lpImage && info.lpImage)
        std::memcpy(m_pInfo->lpImage, info.lpImage, std::min(info.tImageSize, m_pInfo->tImageSize));
}

// Copies the description, including the pixel pointer, but not the pixels. The new object views
// the other's buffer without being marked as its owner, so that buffer must stay alive as long as
// the copy is used.
CImageInfo::CImageInfo(const CImageInfo& other) : m_bBlackIsOne(other.m_bBlackIsOne) {
    if (!CreateKdiImageInfoStruct()) return;
    if (other.m_pInfo) *m_pInfo = *other.m_pInfo;
    m_pInfo->dwSize = KDIIMAGEINFO_SIZE;
}

CImageInfo::CImageInfo(int32_t width, int32_t sync, int32_t height, int32_t bps, int32_t spp, uint32_t order) {
    InitOwned(width, sync, height, bps, spp, order);
}

CImageInfo::CImageInfo(int32_t width, int32_t height, int32_t bps, int32_t spp, uint32_t order) {
    InitOwned(width, KdiAlignedSync(width, bps), height, bps, spp, order);
}

CImageInfo::CImageInfo(int32_t width, int32_t sync, int32_t height, int32_t bps, int32_t spp, uint32_t order,
                       unsigned char* buffer, uint32_t size)
    : CImageInfo(width, sync, height, bps, spp, order, buffer, size, false, false) {}

// Takes the buffer and its size as given, without checking them against the geometry. The two
// flags decide whether the destructor frees it: it does so only for an owned buffer that is not of
// the virtual kind.
CImageInfo::CImageInfo(int32_t width, int32_t sync, int32_t height, int32_t bps, int32_t spp, uint32_t order,
                       unsigned char* buffer, uint32_t size, bool ownsBuffer, bool allocTypeVirtual) {
    if (!CreateKdiImageInfoStruct()) return;
    m_pInfo->lWidth = width;
    m_pInfo->lSync = sync != 0 ? sync : KdiAlignedSync(width, bps);
    m_pInfo->lHeight = height;
    m_pInfo->lBps = bps;
    m_pInfo->lSpp = spp;
    m_pInfo->dwRGBOrder = order;
    m_pInfo->lpImage = buffer;
    m_pInfo->tImageSize = size;
    m_bOwnBuffer = ownsBuffer;
    m_bAllocTypeVirtualYes = allocTypeVirtual;
}

// Fills the description first and then allocates. When the size is 0, negative or too large, or
// memory runs out, the description remains with a null pointer and size 0, so callers have to test
// GetPtr.
void CImageInfo::InitOwned(int32_t width, int32_t sync, int32_t height, int32_t bps, int32_t spp,
                           uint32_t order) {
    if (!CreateKdiImageInfoStruct()) return;
    m_pInfo->lWidth = width;
    m_pInfo->lSync = sync;
    m_pInfo->lHeight = height;
    m_pInfo->lBps = bps;
    m_pInfo->lSpp = spp;
    m_pInfo->dwRGBOrder = order;
    // Computed in 64 bits so that a product beyond 32 bits is noticed: sync 100, height 50 and
    // three planes give 15000.
    const int64_t size = static_cast<int64_t>(sync) * height * planeCount(spp, order);
    if (size <= 0 || size > 0xFFFFFFFFll) return;
    if (AllocateBuffer(static_cast<uint32_t>(size))) m_pInfo->tImageSize = static_cast<uint32_t>(size);
}

// Does nothing when a description already exists. A new one starts zeroed, so fields that are not
// set later, such as the resolution, read 0.
bool CImageInfo::CreateKdiImageInfoStruct() {
    if (m_pInfo) return true;
    m_pInfo = new (std::nothrow) tagKDIIMAGEINFO{};
    if (!m_pInfo) return false;
    m_pInfo->dwSize = KDIIMAGEINFO_SIZE;
    m_bOwnInfo = true;
    return true;
}

CImageInfo::~CImageInfo() {
    // A buffer from another allocator is never freed here.
    if (m_pInfo && m_bOwnBuffer && !m_bAllocTypeVirtualYes) FreeBuffer(m_pInfo->lpImage);
    // Comes after the buffer, because the pointer to be freed is stored in the description.
    if (m_bOwnInfo) delete m_pInfo;
}

// Must stay the counterpart of the allocZeroed call in AllocateBuffer.
void CImageInfo::FreeBuffer(unsigned char* buffer) { ImgAlloc::release(buffer); }

// ---- buffer ownership ----

unsigned char* CImageInfo::AllocateBuffer(uint32_t size) {
    // The new block is obtained before the old one is released, so a failure leaves the current
    // buffer in place. The size word is left to the caller.
    unsigned char* p = ImgAlloc::allocZeroed(size);
    if (!p) return nullptr;
    // The wrapper points at the buffer it owns; an earlier owned buffer would otherwise leak.
    ReleaseImageBuffer();
    m_pInfo->lpImage = p;
    m_bOwnBuffer = true;
    return p;
}

void CImageInfo::ReleaseImageBuffer() {
    // A buffer that is not owned keeps its pointer, so the wrapper goes on viewing it.
    if (!m_pInfo || !m_bOwnBuffer) return;
    assert(!m_bAllocTypeVirtualYes && "m_bAllocTypeVirtualYes");
    if (!m_bAllocTypeVirtualYes) FreeBuffer(m_pInfo->lpImage);
    m_pInfo->lpImage = nullptr;
    m_bOwnBuffer = false;
}

// Hands the duty to free the buffer to the caller. The pixel pointer stays in the description, so
// the wrapper still views the pixels and must not be used for them after the caller frees them.
// Null means that there was no owned buffer to give away.
unsigned char* CImageInfo::DetachImageBuffer() {
    if (!m_pInfo || !m_bOwnBuffer) return nullptr;
    m_bOwnBuffer = false;
    m_bAllocTypeVirtualYes = false;
    return m_pInfo->lpImage;
}

// ---- words ----

unsigned char* CImageInfo::SetPtr(unsigned char* p) {
    // Replacing the pointer of an owned buffer would lose the address needed to free it, so the
    // call is refused with null.
    if (m_bOwnBuffer) return nullptr;
    m_pInfo->lpImage = p;
    return p;
}

void CImageInfo::SetWidth(int32_t w) { m_pInfo->lWidth = w; }

void CImageInfo::SetHeight(int32_t h) {
    m_pInfo->lHeight = h;
    // Only the stated size follows the height; the buffer itself is neither grown nor shrunk.
    SetSize(static_cast<uint32_t>(RGBSync()) * static_cast<uint32_t>(h));
}

void CImageInfo::SetSync(int32_t s) {
    m_pInfo->lSync = s;
    SetSize(static_cast<uint32_t>(RGBSync()) * static_cast<uint32_t>(m_pInfo->lHeight));
}

int32_t CImageInfo::SetBps(int32_t b) {
    if (b != m_pInfo->lBps) {
        // Scales the line length with the depth, still dividing by the old depth: from 1 to 8
        // bits, a sync of 10 becomes 80. The pixels are not converted. With an old depth of 0
        // there is no ratio, so the sync stays.
        if (m_pInfo->lBps != 0) SetSync(b * m_pInfo->lSync / m_pInfo->lBps);
        m_pInfo->lBps = b;
    }
    return m_pInfo->lBps;
}

void CImageInfo::SetSize(uint32_t size) { m_pInfo->tImageSize = size; }

void CImageInfo::SetRGBOrder(uint32_t order) { m_pInfo->dwRGBOrder = order; }

void CImageInfo::SetResolution(int32_t x, int32_t y) {
    m_pInfo->lXResolution = x;
    // A y of 0 or less keeps the previous vertical resolution, while x is stored whatever its
    // value.
    if (y > 0) m_pInfo->lYResolution = y;
}

int32_t CImageInfo::BitCount() const { return KdiBitCount(*m_pInfo); }

int32_t CImageInfo::RGBSync() const { return KdiRowStep(*m_pInfo); }

// Returns the byte that holds the pixel, without a range check. For 1-bit data x = 13 gives byte 1
// of the row, and the bit is left to the caller. In line order the result lies in the first
// colour's line, and the others follow at lSync intervals.
unsigned char* CImageInfo::GetPtr(int32_t x, int32_t y) const {
    const tagKDIIMAGEINFO& i = *m_pInfo;
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * RGBSync();
    if (i.lSpp == 3 && i.dwRGBOrder != KDI_LINE_ORDER) return i.lpImage + row + static_cast<ptrdiff_t>(x) * 3;
    return i.lpImage + row + static_cast<ptrdiff_t>(x) * i.lBps / 8;
}

// ---- pixels ----

namespace {
bool inside(const tagKDIIMAGEINFO& i, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < i.lWidth && y < i.lHeight;
}
}  // namespace

// The bit is returned in place, not shifted down: x = 3 gives 0 or 0x10. Compare the result with
// 0, not with 1. Positions outside the picture also read as 0.
int CImageInfo::PGET2(int32_t x, int32_t y) const {
    if (!inside(*m_pInfo, x, y)) return 0;
    return *GetPtr(x, y) & (0x80 >> (x & 7));
}

void CImageInfo::PSET2(int32_t x, int32_t y, bool on) {
    if (!inside(*m_pInfo, x, y)) return;
    unsigned char* p = GetPtr(x, y);
    const unsigned char mask = static_cast<unsigned char>(0x80u >> (x & 7));
    *p = on ? static_cast<unsigned char>(*p | mask) : static_cast<unsigned char>(*p & ~mask);
}

int CImageInfo::PGET8(int32_t x, int32_t y) const { return inside(*m_pInfo, x, y) ? *GetPtr(x, y) : 0; }

void CImageInfo::PSET8(int32_t x, int32_t y, uint8_t v) {
    if (inside(*m_pInfo, x, y)) *GetPtr(x, y) = v;
}

int CImageInfo::PGET16(int32_t x, int32_t y) const {
    if (!inside(*m_pInfo, x, y)) return 0;
    uint16_t v;
    // memcpy avoids a misaligned 16-bit access, since rows may start at odd addresses.
    std::memcpy(&v, GetPtr(x, y), 2);
    return v;
}

void CImageInfo::PSET16(int32_t x, int32_t y, uint16_t v) {
    if (inside(*m_pInfo, x, y)) std::memcpy(GetPtr(x, y), &v, 2);
}

// The lowest byte goes to the first sample: 0x030201 is stored as 1, 2, 3. Other formats and
// positions outside the picture are ignored.
void CImageInfo::PSET24(int32_t x, int32_t y, uint32_t rgb) {
    const tagKDIIMAGEINFO& i = *m_pInfo;
    if (!inside(i, x, y) || i.lSpp != 3 || i.lBps != 8) return;
    const auto lo = static_cast<unsigned char>(rgb);
    const auto mid = static_cast<unsigned char>(rgb >> 8);
    const auto hi = static_cast<unsigned char>(rgb >> 16);
    unsigned char* p = GetPtr(x, y);
    if (i.dwRGBOrder == KDI_PIXEL_ORDER) {
        p[0] = lo;
        p[1] = mid;
        p[2] = hi;
    } else if (i.dwRGBOrder == KDI_LINE_ORDER) {
        p[0] = lo;
        p[i.lSync] = mid;
        p[2 * i.lSync] = hi;
    }
}

// Inverts tImageSize bytes, row padding included. Whole 4-byte groups go first and up to three
// bytes remain: 10 bytes are two groups and two single bytes.
void CImageInfo::Reverse() {
    unsigned char* p = m_pInfo->lpImage;
    if (!p) return;
    const uint32_t n = m_pInfo->tImageSize;
    uint32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        uint32_t w;
        std::memcpy(&w, p + k, 4);
        w = ~w;
        std::memcpy(p + k, &w, 4);
    }
    for (; k < n; ++k) p[k] = static_cast<unsigned char>(~p[k]);
}

// The flag states what the pixels mean, so both change together; asking for the present setting
// leaves the pixels alone.
bool CImageInfo::SetBlackIs(bool on) {
    if (m_bBlackIsOne != on) {
        Reverse();
        m_bBlackIsOne = on;
    }
    return m_bBlackIsOne;
}

bool CImageInfo::SetWhiteIs(bool on) {
    // White is the opposite of black, so the request and the returned state are both negated
    // around the one stored flag.
    SetBlackIs(!on);
    return !m_bBlackIsOne;
}

// Clips the rectangle to the picture and reads one byte per pixel in rows lSync apart. A rectangle
// with left -2 and width 5 covers columns 0 to 2. count receives the pixels really summed and is 0
// when nothing remains.
uint32_t CImageInfo::RectSum(const KdiRect& rect, uint32_t& count) const {
    const tagKDIIMAGEINFO& i = *m_pInfo;
    const int32_t left = std::max(rect.left, 0);
    const int32_t top = std::max(rect.top, 0);
    const int32_t right = std::min(rect.left + rect.width, i.lWidth);
    const int32_t bottom = std::min(rect.top + rect.height, i.lHeight);
    uint32_t sum = 0;
    count = 0;
    if (right <= left || bottom <= top) return 0;
    for (int32_t y = top; y < bottom; ++y) {
        const unsigned char* row = i.lpImage + static_cast<ptrdiff_t>(y) * i.lSync;
        for (int32_t x = left; x < right; ++x) sum += row[x];
    }
    count = static_cast<uint32_t>(right - left) * static_cast<uint32_t>(bottom - top);
    return sum;
}

uint8_t CImageInfo::RectAve(const KdiRect& rect) const {
    uint32_t dwDot = 0;
    const uint32_t sum = RectSum(rect, dwDot);
    assert(dwDot && "dwDot");
    if (dwDot == 0) return 0;
    // Adding half the count rounds to nearest, halves upwards: a sum of 7 over 2 pixels gives (7 +
    // 1) / 2 = 4.
    return static_cast<uint8_t>((sum + dwDot / 2) / dwDot);
}

// Rows are written to the buffer lSync bytes apart, not packed at the requested width, so it must
// be sized for the picture's line length. The area is not clipped; the caller must keep it inside
// the picture.
void CImageInfo::GetRectData(unsigned char* buffer, int32_t x, int32_t y, int32_t bytes, int32_t rows) const {
    const tagKDIIMAGEINFO& i = *m_pInfo;
    if (i.lBps * i.lSpp != 8 && i.lBps * i.lSpp != 16) return;
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(buffer + static_cast<ptrdiff_t>(r) * i.lSync, GetPtr(x, y + r), static_cast<size_t>(bytes));
}

void CImageInfo::GetRectData(unsigned char* buffer, const KdiRect& rect) const {
    GetRectData(buffer, rect.left, rect.top, rect.width * m_pInfo->lBps / 8, rect.height);
}

// Packs one column without gaps, so the buffer needs lHeight times the bytes per pixel. Other
// depths and columns outside the picture leave it untouched.
void CImageInfo::GetVLineData(unsigned char* buffer, int32_t x) const {
    const tagKDIIMAGEINFO& i = *m_pInfo;
    const int32_t bits = KdiBitCount(i);
    if ((bits != 8 && bits != 16) || x < 0 || x >= i.lWidth) return;
    const int32_t bytes = bits / 8;
    for (int32_t y = 0; y < i.lHeight; ++y)
        std::memcpy(buffer + static_cast<ptrdiff_t>(y) * bytes, GetPtr(x, y), static_cast<size_t>(bytes));
}

void CImageInfo::GetHLineData(unsigned char* buffer, int32_t y) const {
    const tagKDIIMAGEINFO& i = *m_pInfo;
    if (y < 0 || y >= i.lHeight) return;
    const int32_t bits = KdiBitCount(i);
    const unsigned char* row = GetPtr(0, y);
    if (bits == 8 || bits == 16) {
        std::memcpy(buffer, row, static_cast<size_t>(i.lWidth) * (bits / 8));
    } else if (bits == 24 && i.lBps == 8 && i.dwRGBOrder == KDI_LINE_ORDER) {
        // The three colours are written one after another without padding, so the buffer must hold
        // 3 × lWidth bytes.
        for (int c = 0; c < 3; ++c)
            std::memcpy(buffer + static_cast<ptrdiff_t>(c) * i.lWidth, row + static_cast<ptrdiff_t>(c) * i.lSync,
                        static_cast<size_t>(i.lWidth));
    }
}

// ---- geometry ----

void CImageInfo::Trim(const KdiRect& rect) {
    unsigned char* corner = GetPtr(rect.left, rect.top);
    SetWidth(rect.width);
    SetHeight(rect.height);
    SetPtr(corner);
}

void CImageInfo::Trim(double ratio) {
    // Written as a negated range so that NaN, for which both comparisons are false, is rejected as
    // well.
    if (!(ratio >= 0.0 && ratio < 1.0)) return;
    // Half of the removed part goes to each side: for width 100 and ratio 0.5 the margin is 25 and
    // the rectangle 50 wide.
    const auto cx = static_cast<int32_t>(Width() * (1.0 - ratio) / 2);
    const auto cy = static_cast<int32_t>(Height() * (1.0 - ratio) / 2);
    Trim(KdiRect{cx, cy, Width() - 2 * cx, Height() - 2 * cy});
}

void CImageInfo::ShiftLeft(int32_t n) {
    tagKDIIMAGEINFO& i = *m_pInfo;
    const bool eightBit = i.lBps == 8 && (i.lSpp == 1 || i.dwRGBOrder == KDI_LINE_ORDER);
    if (!(eightBit || i.lBps == 16) || n < 0 || n > i.lWidth || !i.lpImage) return;
    const uint32_t bytes = static_cast<uint32_t>(n) * static_cast<uint32_t>(i.lBps / 8);
    if (bytes > i.tImageSize) return;
    // One move shifts the rows together. As each row moves by the same number of bytes, row starts
    // stay lSync apart, and the dropped pixels land behind the new width of the row before. With n
    // = 10, old column 10 becomes column 0.
    std::memmove(i.lpImage, i.lpImage + bytes, i.tImageSize - bytes);
    SetWidth(i.lWidth - n);
}

void CImageInfo::Shift(int32_t n) {
    if (n < 0) ShiftLeft(-n);
}

void CImageInfo::CutOffV(int32_t x, int32_t n) {
    if (n < 1) return;
    ShiftLeft(x);
    SetWidth(Width() - n);
}

// Removes rows by moving those below upwards. With height 10, y = 2 and n = 3, rows 2 to 4 go,
// rows 5 to 9 move up and the height becomes 7.
void CImageInfo::CutOffH(int32_t y, int32_t n) {
    const int32_t h = Height();
    if (h <= 0 || n < 1) return;
    const int32_t first = std::clamp(y, 0, h - 1);
    const int32_t last = std::clamp(y + n - 1, 0, h - 1);
    if (first > last) return;
    const ptrdiff_t step = RGBSync();
    // The regions may overlap, hence memmove. The row step covers all colour lines of a row, so
    // planes stay together.
    std::memmove(GetPtr() + first * step, GetPtr() + (last + 1) * step, static_cast<size_t>((h - last - 1) * step));
    SetHeight(h - (last - first + 1));
}

void CImageInfo::VertLine(int32_t x, int32_t y, int32_t n, uint32_t value) {
    const tagKDIIMAGEINFO& i = *m_pInfo;
    if (i.lBps != 8) return;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t yy = y + k;
        // Clips pixel by pixel, so a line that starts above the picture still draws its visible
        // part.
        if (!inside(i, x, yy)) continue;
        unsigned char* p = GetPtr(x, yy);
        if (i.lSpp == 1) {
            *p = static_cast<unsigned char>(value);
        } else if (i.lSpp == 3 && i.dwRGBOrder == KDI_LINE_ORDER) {
            // The highest of the three bytes goes to the first plane, the reverse of the byte
            // order in PSET24.
            p[0] = static_cast<unsigned char>(value >> 16);
            p[i.lSync] = static_cast<unsigned char>(value >> 8);
            p[2 * i.lSync] = static_cast<unsigned char>(value);
        }
    }
}

// Changes the line length in place and drops offsetBits at the start of each stored line. It never
// reallocates, so longer lines are possible only when tImageSize already covers them.
void CImageInfo::Repack(int32_t newSync, int32_t offsetBits) {
    tagKDIIMAGEINFO& i = *m_pInfo;
    const int32_t oldSync = i.lSync;
    const int32_t lines = storedLines(i);
    const int32_t lineBits = i.lWidth * bitsPerLinePixel(i);
    const int32_t used = (lineBits + 7) / 8;
    if (newSync == oldSync || lines <= 0 || !i.lpImage || offsetBits < 0) return;
    // The repacked lines must fit the buffer, and the old line must hold the pixels read.
    if (static_cast<int64_t>(newSync) * lines > static_cast<int64_t>(i.tImageSize)) return;
    if (static_cast<int64_t>(offsetBits) + lineBits > static_cast<int64_t>(oldSync) * 8) return;
    // The extra byte keeps the vector non-empty, so data() can be used even when a line holds no
    // pixels.
    std::vector<unsigned char> line(static_cast<size_t>(used) + 1);
    auto moveLine = [&](int32_t l) {
        unsigned char* dst = i.lpImage + static_cast<ptrdiff_t>(l) * newSync;
        const unsigned char* src = i.lpImage + static_cast<ptrdiff_t>(l) * oldSync;
        std::fill(line.begin(), line.end(), 0);
        // The line goes through the scratch buffer because its old and new places can overlap,
        // which the bit copy does not allow. One row is copied, so the steps play no part.
        BitStepCopy(line.data(), 0, src, offsetBits, lineBits, 1, used, oldSync);
        std::memcpy(dst, line.data(), static_cast<size_t>(std::min(used, newSync)));
        if (newSync > used) std::memset(dst + used, 0, static_cast<size_t>(newSync - used));
    };
    // Shorter lines move up from the top, longer ones from the bottom, so no line is
    // overwritten before it has been read.
    if (newSync < oldSync) {
        for (int32_t l = 0; l < lines; ++l) moveLine(l);
    } else {
        for (int32_t l = lines - 1; l >= 0; --l) moveLine(l);
    }
    // Set after the moves, because it also recomputes tImageSize for the new line length.
    SetSync(newSync);
}

void CImageInfo::SetPack1(int32_t offset) {
    const int32_t bits = bitsPerLinePixel(*m_pInfo);
    // Rounds up to whole bytes: 13 one-bit pixels need 2. The offset is given in pixels and
    // converted to bits.
    Repack((Width() * bits + 7) / 8, offset * bits);
}

void CImageInfo::SetPackN(int32_t n, int32_t offset) {
    if (n <= 0) return;
    const int32_t bits = bitsPerLinePixel(*m_pInfo);
    const int32_t bytes = (Width() * bits + 7) / 8;
    // Rounds the line up to a multiple of n: 13 bytes with n = 4 become 16.
    Repack((bytes + n - 1) / n * n, offset * bits);
}

void CImageInfo::CrearUnusedArea(uint8_t value) {
    const tagKDIIMAGEINFO& i = *m_pInfo;
    // Only here is a line's pixel data exactly lWidth bytes, so that the fill from lWidth to lSync
    // touches nothing but padding.
    if (i.lBps != 8 || i.dwRGBOrder != KDI_LINE_ORDER || i.lSync <= i.lWidth || !i.lpImage) return;
    const int32_t lines = storedLines(i);
    for (int32_t l = 0; l < lines; ++l)
        std::memset(i.lpImage + static_cast<ptrdiff_t>(l) * i.lSync + i.lWidth, value,
                    static_cast<size_t>(i.lSync - i.lWidth));
}

// Copies the overlapping part of source to position x, y. With x = -3, a source 10 wide and a
// picture 20 wide, columns 0 to 6 receive source columns 3 to 9. Formats without a branch below,
// such as pixel-order colour, change nothing.
void CImageInfo::PutImage(int32_t x, int32_t y, const CImageInfo& source) {
    const tagKDIIMAGEINFO& d = *m_pInfo;
    const tagKDIIMAGEINFO& s = *source.m_pInfo;
    if (s.lSpp != d.lSpp || s.lBps != d.lBps || !d.lpImage || !s.lpImage) return;
    if (x < -d.lWidth || x > d.lWidth || y < -d.lHeight || y > d.lHeight) return;
    const int32_t y0 = std::max(y, 0);
    const int32_t y1 = std::min(y + s.lHeight, d.lHeight);
    const int32_t x0 = std::max(x, 0);
    const int32_t x1 = std::min(x + s.lWidth, d.lWidth);
    if (y1 <= y0 || x1 <= x0) return;
    const int32_t bits = KdiBitCount(d);
    if (bits == 1) {
        // Bits are copied without shifting, which works only when source and target start at the
        // same bit.
        if (x != 0) return;
        const int32_t w = x1;
        for (int32_t row = y0; row < y1; ++row) {
            unsigned char* dp = GetPtr(0, row);
            const unsigned char* sp = source.GetPtr(0, row - y);
            std::memcpy(dp, sp, static_cast<size_t>(w / 8));
            if (w % 8) {
                // For w = 13 the mask is 0xF8: five bits come from the source and the last three
                // keep the target's values.
                const auto mask = static_cast<unsigned char>(0xFF00u >> (w % 8));
                dp[w / 8] = static_cast<unsigned char>((dp[w / 8] & ~mask) | (sp[w / 8] & mask));
            }
        }
        return;
    }
    int32_t planes = 1;
    int32_t bytesPerPixel;
    if ((bits == 8 || bits == 16) && d.lSpp == 1) {
        bytesPerPixel = bits / 8;
    } else if (d.lBps == 8 && d.lSpp == 3 && d.dwRGBOrder == KDI_LINE_ORDER &&
               s.dwRGBOrder == KDI_LINE_ORDER) {
        bytesPerPixel = 1;
        planes = 3;
    } else {
        return;
    }
    for (int32_t row = y0; row < y1; ++row)
        for (int32_t p = 0; p < planes; ++p)
            std::memcpy(GetPtr(x0, row) + static_cast<ptrdiff_t>(p) * d.lSync,
                        source.GetPtr(x0 - x, row - y) + static_cast<ptrdiff_t>(p) * s.lSync,
                        static_cast<size_t>((x1 - x0) * bytesPerPixel));
}

CImageInfo* CImageInfo::CreateSameSize() const {
    const tagKDIIMAGEINFO& i = *m_pInfo;
    auto* img = new (std::nothrow) CImageInfo(i.lWidth, i.lSync, i.lHeight, i.lBps, i.lSpp, i.dwRGBOrder);
    // An image without a buffer is of no use to callers, so it is reported as null like a failed
    // allocation. The caller owns the result.
    if (img && !img->GetPtr()) {
        delete img;
        img = nullptr;
    }
    return img;
}

CImageInfo* CImageInfo::CreateCopy() const {
    CImageInfo* img = CreateSameSize();
    // tImageSize can differ from the size computed for the new image, so the smaller one bounds
    // the copy.
    if (img && m_pInfo->lpImage)
        std::memcpy(img->GetPtr(), m_pInfo->lpImage, std::min(m_pInfo->tImageSize, img->GetSize()));
    return img;
}

// Compares geometry and then the pixel bits of each stored line. Line lengths may differ, and
// padding and resolution are ignored, so a repacked copy still compares equal.
bool CImageInfo::operator==(const CImageInfo& other) const {
    const tagKDIIMAGEINFO& a = *m_pInfo;
    const tagKDIIMAGEINFO& b = *other.m_pInfo;
    if (a.lWidth != b.lWidth || a.lHeight != b.lHeight || a.lBps != b.lBps || a.lSpp != b.lSpp ||
        a.dwRGBOrder != b.dwRGBOrder)
        return false;
    const int32_t lines = storedLines(a);
    const int32_t bits = a.lWidth * bitsPerLinePixel(a);
    for (int32_t l = 0; l < lines; ++l)
        if (MemBitCmp(a.lpImage + static_cast<ptrdiff_t>(l) * a.lSync, b.lpImage + static_cast<ptrdiff_t>(l) * b.lSync,
                      bits) != 0)
            return false;
    return true;
}

// ---- the owning handle ----

CImageInfoPtr::~CImageInfoPtr() { ReleaseImage(); }

void CImageInfoPtr::ReleaseImage() {
    delete m_pImg;
    m_pImg = nullptr;
}

// The caller becomes the owner and must delete the result; the handle is empty afterwards.
CImageInfo* CImageInfoPtr::Detach() {
    CImageInfo* p = m_pImg;
    m_pImg = nullptr;
    return p;
}

void CImageInfoPtr::Attach(CImageInfo* image) {
    // Without this test, attaching the held image again would delete it and keep a dangling
    // pointer.
    if (image == m_pImg) return;
    delete m_pImg;
    m_pImg = image;
}

bool CImageInfoPtr::CreateImage(int32_t width, int32_t sync, int32_t height, int32_t bps, int32_t spp,
                                int32_t xres, int32_t yres) {
    // Three samples are stored interleaved; other sample counts get line order.
    const uint32_t order = spp == 3 ? KDI_PIXEL_ORDER : KDI_LINE_ORDER;
    auto* img = new (std::nothrow) CImageInfo(width, sync, height, bps, spp, order);
    if (!img) return false;
    if (!img->Info() || !img->GetPtr()) {
        delete img;
        return false;
    }
    img->SetResolution(xres, yres);
    // The previous image is deleted only here, so every failure above leaves it in place.
    Attach(img);
    return true;
}

// The description is adopted, not copied, so it must live as long as the handle uses it.
bool CImageInfoPtr::SetExternalImage(tagKDIIMAGEINFO* info) {
    auto* img = new (std::nothrow) CImageInfo(info);
    if (!img) return false;
    Attach(img);
    return true;
}

// The accessors below need a held image: assert reports an empty handle in debug builds, and the
// pointer is then dereferenced without a further test.
#define KDI_HELD_IMAGE() (assert(m_pImg && "m_pImg"), *m_pImg)
int32_t CImageInfoPtr::Width() const { return KDI_HELD_IMAGE().Width(); }
int32_t CImageInfoPtr::Height() const { return KDI_HELD_IMAGE().Height(); }
int32_t CImageInfoPtr::Bps() const { return KDI_HELD_IMAGE().Bps(); }
int32_t CImageInfoPtr::Spp() const { return KDI_HELD_IMAGE().Spp(); }
int32_t CImageInfoPtr::XResolution() const { return KDI_HELD_IMAGE().XResolution(); }
int32_t CImageInfoPtr::YResolution() const { return KDI_HELD_IMAGE().YResolution(); }
unsigned char* CImageInfoPtr::GetPtr() const { return KDI_HELD_IMAGE().GetPtr(); }
uint32_t CImageInfoPtr::GetSize() const { return KDI_HELD_IMAGE().GetSize(); }
int32_t CImageInfoPtr::Sync() const { return KDI_HELD_IMAGE().Sync(); }
uint32_t CImageInfoPtr::RGBOrder() const { return KDI_HELD_IMAGE().RGBOrder(); }
#undef KDI_HELD_IMAGE

bool CImageInfoPtr::ReverseColor() {
    // An empty handle is accepted, and the result is true in both cases.
    if (m_pImg) m_pImg->Reverse();
    return true;
}

bool SameSizeCImageInfo(CImageInfoPtr& dst, const CImageInfo& src) {
    CImageInfo* img = src.CreateSameSize();
    if (!img) return false;
    // Attached after creation, so src may be the very image that dst holds, and a failure leaves
    // dst unchanged.
    dst.Attach(img);
    return true;
}

bool CopyCImageInfo(CImageInfoPtr& dst, const CImageInfo& src) {
    CImageInfo* img = src.CreateCopy();
    if (!img) return false;
    // The pixels are already copied when Attach deletes the old image, so copying a handle's own
    // image onto itself works.
    dst.Attach(img);
    return true;
}
