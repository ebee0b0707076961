#include "Color/CKdiColorGap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Color/CBuildDefColorGapMap.h"
#include "Color/ColorGapTables.h"

namespace {

inline bool isBoundary(uint8_t cls) { return (cls & 0x10) != 0; }

const uint8_t* lineOf(const tagKDIIMAGEINFO* img, int32_t y) {
    return img->lpImage + static_cast<ptrdiff_t>(y) * img->lSync;
}

// A caller's record copied field by field into a zeroed record of the newest layout, taking
// only the fields that lie wholly inside the caller's size.
COLORGAPINFO copyRecord(const COLORGAPINFO* in) {
    COLORGAPINFO r{};
    const uint32_t size = in->dwSize;
    auto has = [size](size_t offset, size_t bytes) { return offset + bytes <= size; };
    r.dwSize = size;
    if (has(offsetof(COLORGAPINFO, bLast), 1)) r.bLast = in->bLast;
    if (has(offsetof(COLORGAPINFO, lDelay), 4)) r.lDelay = in->lDelay;
    if (has(offsetof(COLORGAPINFO, hHandle), sizeof(void*))) r.hHandle = in->hHandle;
    if (has(offsetof(COLORGAPINFO, pParam), sizeof(void*))) r.pParam = in->pParam;
    if (has(offsetof(COLORGAPINFO, pClassMap), sizeof(void*))) r.pClassMap = in->pClassMap;
    if (has(offsetof(COLORGAPINFO, lClassMapSize), 4)) r.lClassMapSize = in->lClassMapSize;
    if (has(offsetof(COLORGAPINFO, pJudgeMap), sizeof(void*))) r.pJudgeMap = in->pJudgeMap;
    if (has(offsetof(COLORGAPINFO, lJudgeMapSize), 4)) r.lJudgeMapSize = in->lJudgeMapSize;
    if (has(offsetof(COLORGAPINFO, lLightOrder), 4)) r.lLightOrder = in->lLightOrder;
    return r;
}

}  // namespace

bool CKdiColorGap::Init(const tagKDIIMAGEINFO* src, COLORGAPINFO* info) {
    // Settings are read from this copy; the caller's record is written only at the end, once the
    // allocations have succeeded.
    const COLORGAPINFO rec = copyRecord(info);
    pByteTable.reset(new (std::nothrow) uint8_t[COLORGAP_CLASS_MAP_SIZE]());
    pJudgeTable.reset(new (std::nothrow) uint8_t[COLORGAP_JUDGE_MAP_SIZE]());
    if (!pByteTable || !pJudgeTable) return false;

    const bool classGiven = rec.pClassMap && rec.lClassMapSize == COLORGAP_CLASS_MAP_SIZE;
    const bool judgeGiven = rec.pJudgeMap && rec.lJudgeMapSize == COLORGAP_JUDGE_MAP_SIZE;
    // Thresholds take precedence over a caller's class table. That table is used as it stands, so
    // lLightOrder reorders only a built or built-in one.
    if (!rec.pParam && classGiven) {
        std::memcpy(pByteTable.get(), rec.pClassMap, COLORGAP_CLASS_MAP_SIZE);
    } else {
        if (!CBuildDefColorGapMap(src->lYResolution, rec.pParam).Build(pByteTable.get()))
            std::memcpy(pByteTable.get(), ColorGapTables::ByteColorMap(), COLORGAP_CLASS_MAP_SIZE);
        if (rec.dwSize >= COLORGAPINFO_SIZE && rec.lLightOrder != 0)
            CorrectTableinLightOrder(pByteTable.get(), rec.lLightOrder);
    }
    std::memcpy(pJudgeTable.get(), judgeGiven ? rec.pJudgeMap : ColorGapTables::ColorGapBoolMap(),
                COLORGAP_JUDGE_MAP_SIZE);

    m_width = src->lWidth;
    // The row stride is at least three bytes per pixel, because whole lines are copied into this
    // ring.
    CImg::tagIMGSET set{nullptr, m_width, kRing, std::max(src->lSync, m_width * 3), src->lXResolution,
                        src->lYResolution, 24, 0};
    m_BuffImg.reset(CImg::Create(set));
    set.sync = 0;
    set.bpp = 8;
    m_ColorGapMap.reset(CImg::Create(set));
    if (!m_BuffImg || !m_ColorGapMap) return false;
    m_PreLineInfo.assign(static_cast<size_t>(m_width), tagPRELINEINFO{0, -1});
    m_lineCount = 0;
    info->lDelay = COLORGAP_DELAY_LINES;
    return true;
}

// Each order is a permutation of the three 5-bit fields, so every entry is rewritten exactly once.
// With order 1, word 1091 (fields 1, 2, 3) hands its class to word 3137 (3, 2, 1). The copy is
// needed because an in-place move would overwrite classes not yet read. Orders outside 1 to 5
// leave the table alone.
void CKdiColorGap::CorrectTableinLightOrder(uint8_t* table, int32_t order) {
    if (order < 1 || order > 5) return;
    std::unique_ptr<uint8_t[]> old(new uint8_t[COLORGAP_CLASS_MAP_SIZE]);
    std::memcpy(old.get(), table, COLORGAP_CLASS_MAP_SIZE);
    for (int32_t i = 0; i < COLORGAP_CLASS_MAP_SIZE; ++i) {
        const int32_t a = (i >> 10) & 31, b = (i >> 5) & 31, c = i & 31;
        int32_t f = a, s = b, t = c;
        switch (order) {
        case 1: f = c, s = b, t = a; break;
        case 2: f = b, s = a, t = c; break;
        case 3: f = c, s = a, t = b; break;
        case 4: f = a, s = c, t = b; break;
        case 5: f = b, s = c, t = a; break;
        }
        table[f << 10 | s << 5 | t] = old[static_cast<size_t>(i)];
    }
}

uint8_t* CKdiColorGap::MarkRow(int32_t r) const {
    return m_ColorGapMap->img() + static_cast<ptrdiff_t>(ring(r)) * m_ColorGapMap->sync();
}

uint8_t* CKdiColorGap::RingLine(int32_t i) const {
    return m_BuffImg->img() + static_cast<ptrdiff_t>(ring(i)) * m_BuffImg->sync();
}

// The page's first line has nothing above it, so it only supplies the classes that the first
// Search compares against.
void CKdiColorGap::Seed(const uint8_t* line) {
    for (int32_t x = 0; x < m_width; ++x)
        m_PreLineInfo[static_cast<size_t>(x)] = {pByteTable[ColorToWord(line + 3 * x)], -1};
}

// Advances every column by one line. A span opens on the boundary row above a non-boundary pixel,
// lives while the judge table accepts each step down, and is marked when a boundary class closes
// it. Lines must come in order, since prev is whatever the previous call or Seed left.
void CKdiColorGap::Search(const uint8_t* line, int32_t i) {
    i = ring(i);
    std::memset(MarkRow(i), 0, static_cast<size_t>(m_width));
    auto markSpan = [&](int32_t x, int32_t from) {
        // Both ends are included and the count wraps with the ring: a span from row 14 to row 2
        // gives 5 rows, namely 2, 1, 0, 15 and 14.
        const int32_t rows = std::min(ring(i - from) + 1, COLORGAP_DELAY_LINES);
        for (int32_t k = 0; k < rows; ++k) MarkRow(i - k)[x] = 1;
    };
    for (int32_t x = 0; x < m_width; ++x) {
        tagPRELINEINFO& col = m_PreLineInfo[static_cast<size_t>(x)];
        const uint8_t cur = pByteTable[ColorToWord(line + 3 * x)];
        const uint8_t prev = col.btColorDat;
        col.btColorDat = cur;
        int32_t start = col.start;
        // The index is the class above times 32 plus the class here, so 16 over 5 reads entry 517.
        // A refused step drops the open span without marking it.
        if (!pJudgeTable[static_cast<size_t>(prev << 5 | cur)]) {
            start = -1;
        } else if (isBoundary(cur)) {
            if (start != -1) {
                markSpan(x, start);
                start = -1;
            }
        } else if (start == ring(i - kSpanLimit)) {
            // The span is 12 rows old, and its first row is about to be side-checked and soon
            // written out. Its 13 rows are marked now and it goes on from this row; waiting longer
            // would mark rows too late.
            markSpan(x, start);
            start = i;
        } else if (start == -1 && isBoundary(prev)) {
            // The span includes the boundary row above, so it starts one row back.
            start = ring(i - 1);
        }
        col.start = start;
    }
}

// Here state tells whether the run before x is marked. For a width of 6, 0 1 0 1 0 0 becomes 0 1 1
// 1 0 0, and 0 1 0 0 0 0 is cleared. Column 0 is never changed.
void CKdiColorGap::SideCheckRow(uint8_t* m, int32_t W) {
    if (W <= 0) return;
    bool state = m[0] != 0;
    int32_t x = 1;
    while (x < W - 1) {
        const bool on = m[x] != 0;
        if (on == state) {
            ++x;
        } else if (on) {
            if (m[x + 1]) {
                state = true;
                x += 2;
            } else if (x >= W - 2) {
                // Only the last column is left and it is unmarked, so this mark has no partner.
                m[x] = 0;
                break;
            } else if (m[x + 2]) {
                m[x + 1] = 1;
                state = true;
                x += 3;
            } else {
                m[x] = 0;
                // The next two pixels are known to be unmarked, so they can be skipped.
                x += 3;
            }
        } else {
            state = false;
            if (m[x + 1]) {
                m[x] = 1;
                state = true;
            }
            x += 2;
        }
    }
    // The loop stops before the last column, which keeps its mark only as the end of a run.
    if (!state && W > 1) m[W - 1] = 0;
}

void CKdiColorGap::SideCheckLast(int32_t endLine) {
    int32_t next;
    // Completes the rows whose side check was still waiting for later lines. With m_lineCount 20,
    // first is 7, rows 7 to 18 are checked and row 19 is cleared.
    if (m_lineCount >= COLORGAP_DELAY_LINES) {
        const int32_t first = m_lineCount - COLORGAP_DELAY_LINES;
        for (int32_t k = 0; k < kSpanLimit; ++k) SideCheck(first + k);
        next = first + kSpanLimit;
    } else {
        for (int32_t k = 0; k < m_lineCount; ++k) SideCheck(k);
        next = m_lineCount;
    }
    std::memset(MarkRow(next), 0, static_cast<size_t>(m_width));
    // The row after the last line still holds the marks of the line 16 above it; the last
    // line reads it as its lower neighbour, so it must not carry those marks over.
    std::memset(MarkRow(endLine), 0, static_cast<size_t>(m_width));
}

// Greys a pixel when its own mark or the one directly above or below is set, which widens each
// span by a row at both ends. Row y + 1 must therefore be side-checked first.
void CKdiColorGap::Correct(uint8_t* line, int32_t y) const {
    const uint8_t* here = MarkRow(y);
    const uint8_t* below = MarkRow(y + 1);
    const uint8_t* above = MarkRow(y - 1);
    for (int32_t x = 0; x < m_width; ++x) {
        if (!(here[x] | below[x] | above[x])) continue;
        uint8_t* p = line + 3 * x;
        // The middle sample weighs double: 100, 60, 40 gives (100 + 120 + 40) / 4 = 65.
        const uint8_t g = static_cast<uint8_t>((p[0] + 2 * p[1] + p[2]) >> 2);
        p[0] = p[1] = p[2] = g;
    }
}

void CKdiColorGap::Append(tagKDIIMAGEINFO* dst, int32_t written, const uint8_t* line) const {
    const int32_t bytes = std::min(m_width, dst->lWidth) * 3;
    if (bytes > 0) std::memcpy(dst->lpImage + static_cast<ptrdiff_t>(written) * dst->lSync, line, static_cast<size_t>(bytes));
}

void CKdiColorGap::FirstProcess(const tagKDIIMAGEINFO* src) {
    std::memcpy(RingLine(0), lineOf(src, 0), static_cast<size_t>(m_width) * 3);
    Seed(RingLine(0));
    m_lineCount = 1;
}

// Takes in the strip line by line, and from the 14th line of the page on writes one finished line
// for each line taken. On entry dst->lHeight is the capacity, on return the count written.
void CKdiColorGap::Process(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src, bool first) {
    const int32_t capacity = std::max(dst->lHeight, 0);
    int32_t written = 0;
    for (int32_t y = first ? 1 : 0; y < src->lHeight; ++y) {
        const bool produces = m_lineCount >= COLORGAP_DELAY_LINES;
        // Tested before the copy, so a line that finds no room leaves the ring and the line count
        // unchanged.
        if (produces && written >= capacity) break;
        const int32_t i = m_lineCount;
        std::memcpy(RingLine(i), lineOf(src, y), static_cast<size_t>(m_width) * 3);
        Search(RingLine(i), i);
        if (m_lineCount >= kSpanLimit) SideCheck(i - kSpanLimit);
        if (produces) {
            Correct(RingLine(i - COLORGAP_DELAY_LINES), i - COLORGAP_DELAY_LINES);
            Append(dst, written++, RingLine(i - COLORGAP_DELAY_LINES));
        }
        ++m_lineCount;
    }
    dst->lHeight = written;
}

// Relies on dst->lHeight holding the count Process just wrote, and appends the held lines after
// it, oldest first. The caller must have checked that they fit.
void CKdiColorGap::ProcessLast(tagKDIIMAGEINFO* dst) {
    SideCheckLast(m_lineCount);
    const int32_t n = HeldBack();
    const int32_t from = std::max(m_lineCount - n, 0);
    for (int32_t k = 0; k < n; ++k) {
        Correct(RingLine(from + k), from + k);
        Append(dst, dst->lHeight + k, RingLine(from + k));
    }
    dst->lHeight += n;
}

// Needs more than 12 lines, because the first 12 searches run without a bounds check; the caller
// uses it only from kRing lines up.
bool CKdiColorGap::PageProcess(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src) {
    const bool same = dst == src || dst->lpImage == src->lpImage;
    if (!same && (dst->lWidth != src->lWidth || dst->lHeight != src->lHeight)) return false;
    const int32_t h = src->lHeight;
    Seed(lineOf(src, 0));
    for (int32_t k = 1; k <= kSpanLimit; ++k) Search(lineOf(src, k), k);
    m_lineCount = kSpanLimit;
    SideCheck(0);
    if (!same) {
        const size_t bytes = static_cast<size_t>(std::min(dst->lSync, src->lSync));
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(dst->lpImage + static_cast<ptrdiff_t>(y) * dst->lSync, lineOf(src, y), bytes);
    }
    // Search reads 13 lines ahead of the line being corrected, so when dst and src share pixels it
    // still sees uncorrected ones.
    for (int32_t k = COLORGAP_DELAY_LINES; k < h; ++k) {
        Search(lineOf(src, k), k);
        SideCheck(k - kSpanLimit);
        Correct(dst->lpImage + static_cast<ptrdiff_t>(k - COLORGAP_DELAY_LINES) * dst->lSync, k - COLORGAP_DELAY_LINES);
        ++m_lineCount;
    }
    SideCheckLast(h);
    const int32_t n = HeldBack();
    for (int32_t k = 0; k < n; ++k) {
        const int32_t y = h - n + k;
        Correct(dst->lpImage + static_cast<ptrdiff_t>(y) * dst->lSync, y);
    }
    return true;
}
