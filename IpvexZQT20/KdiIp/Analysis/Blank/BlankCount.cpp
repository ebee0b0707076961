/*
 * Counts pixels and run ends in packed bi-level rows, most significant bit first, and turns 8-bit
 * pages into such rows. The two area measures clip their rectangle to the image, walk it row by
 * row and add what they find to the record's count and reference, so earlier totals must be valid
 * on entry. GetBitNum leaves each row to the line counters, while GetEdgeNum makes its own single
 * pass with one state entry per column. Binarize hands the slicing to BinalizeRectEx after
 * choosing a level.
 */
#include "Analysis/Blank/BlankCount.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "Binarization/Binalize.h"
#include "Histogram/CHist.h"

namespace {

inline bool pixel(const uint8_t* line, int64_t x) { return (line[x >> 3] >> (7 - (x & 7))) & 1; }

// Leading bits of a byte: kLeadingBits[k] keeps the first k bits.
constexpr uint8_t kLeadingBits[8] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

}  // namespace

int32_t GetBitNumByte(const uint8_t* data, int32_t bytes) {
    int32_t n = 0;
    for (int32_t i = 0; i < bytes; ++i) n += std::popcount(data[i]);
    return n;
}

// Counts in three steps: single pixels up to a byte boundary, whole bytes, then a masked tail. For
// x = 5 and n = 14 these take pixels 5 to 7, the byte holding 8 to 15, and the first three bits of
// the next byte (mask 0xE0).
int32_t GetBitNumBit(const uint8_t* line, int32_t x, int32_t n) {
    if (n <= 0) return 0;
    int64_t pos = x;
    const int64_t end = static_cast<int64_t>(x) + n;
    int32_t count = 0;
    if (pos % 8) {
        const int64_t stop = std::min<int64_t>(end, (pos / 8 + 1) * 8);
        for (; pos < stop; ++pos) count += pixel(line, pos);
    }
    const int64_t whole = (end - pos) / 8;
    count += GetBitNumByte(line + pos / 8, static_cast<int32_t>(whole));
    pos += whole * 8;
    // Here pos is byte-aligned or equal to end, so the mask index stays within 0..7. The test also
    // avoids reading a byte beyond the range when no tail is left.
    if (pos < end) count += std::popcount(static_cast<uint8_t>(line[pos / 8] & kLeadingBits[end - pos]));
    return count;
}

int32_t GetBitNumBit(const uint8_t* data, int32_t x, int32_t lines, int32_t step) {
    int32_t n = 0;
    for (int32_t i = 0; i < lines; ++i) n += pixel(data + static_cast<size_t>(i) * static_cast<size_t>(step), x);
    return n;
}

// Frame runs are measured inward from both ends. With polarity 1 they consist of set bits and are
// taken off the count: 11010011 has five set bits and four frame pixels, so 1 is returned. With
// polarity 0 they are clear and never were in the count.
int32_t GetBitNumFrame(const uint8_t* line, int32_t x, int32_t n, int32_t polarity, int32_t, int32_t& framePixels) {
    framePixels = 0;
    if (n <= 0) return 0;
    const bool mark = polarity == 1;  // the value of the runs that form the frame
    int32_t lead = 0;
    while (lead < n && pixel(line, static_cast<int64_t>(x) + lead) == mark) ++lead;
    int32_t trail = 0;
    // A line made up of frame pixels alone is already covered by lead; measuring it from the right
    // too would count it twice.
    if (lead < n)
        while (trail < n - lead && pixel(line, static_cast<int64_t>(x) + n - 1 - trail) == mark) ++trail;
    framePixels = lead + trail;
    const int32_t set = GetBitNumBit(line, x, n);
    return mark ? set - framePixels : set;
}

int32_t GetBitNum(const CImageInfo& image, tagISBLANKINFO& record, const KdiRect& area, int32_t polarity, bool frame,
                  int32_t option) {
    const tagKDIIMAGEINFO* info = image.Info();
    if (!info || !info->lpImage) return 0;
    const int32_t y0 = std::max(area.top, 0);
    // A negative top moves to 0 without shortening the height. Top 90 and height 20 on a 100-line
    // image give 10 rows; a top below the image gives none.
    const int32_t rows = std::max(0, std::min({area.height, info->lHeight, info->lHeight - y0}));
    const int64_t x0 = static_cast<int64_t>(std::max(area.left, 0)) + info->lXpos;
    const int64_t rowBits = static_cast<int64_t>(info->lSync) * 8;
    // The last term keeps the columns inside the lSync bytes of a row, counted from the bit offset
    // x0, which includes lXpos.
    const int32_t cols = static_cast<int32_t>(
        std::max<int64_t>(0, std::min<int64_t>({area.width, info->lWidth, rowBits - x0})));
    int64_t count = 0;
    int64_t reference = static_cast<int64_t>(rows) * cols;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* line = info->lpImage + static_cast<size_t>(y0 + y) * static_cast<size_t>(KdiRowStep(*info));
        if (frame) {
            int32_t framePixels = 0;
            count += GetBitNumFrame(line, static_cast<int32_t>(x0), cols, polarity, option, framePixels);
            reference -= framePixels;
        } else {
            count += GetBitNumBit(line, static_cast<int32_t>(x0), cols);
        }
    }
    record.lCount = static_cast<int32_t>(record.lCount + count);
    record.lReference = static_cast<int32_t>(record.lReference + reference);
    return static_cast<int32_t>(count);
}

// An edge is counted at the clear pixel that ends a set run, to the right or below. A run still
// open at the right or bottom border therefore adds no edge, with or without frame. The polarity
// argument is ignored: set bits are the marks.
int32_t GetEdgeNum(const CImageInfo& image, tagISBLANKINFO& record, const KdiRect& a, int32_t, bool frame, int32_t) {
    const tagKDIIMAGEINFO* info = image.Info();
    if (!info || !info->lpImage) return 0;
    const int32_t left = std::max(a.left, 0);
    const int32_t top = std::max(a.top, 0);
    const int64_t x0 = static_cast<int64_t>(left) + info->lXpos;
    // The rectangle carries right in its width and bottom in its height.
    const int32_t right = a.width;
    const int32_t bottom = a.height;
    const int32_t rows = std::max(0, std::min(bottom - top, info->lHeight - top));
    const int32_t cols = static_cast<int32_t>(std::max<int64_t>(
        0, std::min<int64_t>({static_cast<int64_t>(right) - left, info->lWidth - x0,
                              static_cast<int64_t>(info->lSync) * 8 - x0})));
    if (rows == 0 || cols == 0) return 0;
    // Columns start with byTop at 1, so that set pixels touching the top border can be told from
    // later runs.
    std::vector<tagEDGENUMCOUNTINFO> columns(static_cast<size_t>(cols), tagEDGENUMCOUNTINFO{0, 1, 0, 0});
    int64_t horizontal = 0;
    int64_t vertical = 0;
    int64_t framePixels = 0;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* line = info->lpImage + static_cast<size_t>(top + y) * static_cast<size_t>(KdiRowStep(*info));
        int32_t run = 0;
        bool leading = true;  // no clear pixel met yet in this row
        for (int32_t x = 0; x < cols; ++x) {
            tagEDGENUMCOUNTINFO& c = columns[static_cast<size_t>(x)];
            if (pixel(line, x0 + x)) {
                ++run;
                // Top runs are kept out of lOpenRun when framing, so the clear pixel that ends
                // them adds no vertical edge.
                if (frame && c.byTop)
                    ++c.lTopRun;
                else
                    ++c.lOpenRun;
                continue;
            }
            // With frame, the row 110101 gives one horizontal edge, from the middle run, and three
            // frame pixels: two leading here and one trailing after the loop. Without frame it
            // gives two edges.
            if (run > 0 && !(frame && leading)) ++horizontal;
            if (frame && leading) framePixels += run;
            leading = false;
            run = 0;
            if (c.lOpenRun > 0) ++vertical;
            c.lOpenRun = 0;
            c.byTop = 0;
        }
        if (frame) framePixels += run;  // the run still open at the right end (or the whole row)
    }
    // What remains in lOpenRun is the run touching the bottom border. A pixel in both a row frame
    // and a column frame is deducted twice, which matches the reference counting each pixel once
    // per direction.
    if (frame)
        for (const auto& c : columns) framePixels += c.lTopRun + c.lOpenRun;
    record.lCount = static_cast<int32_t>(record.lCount + horizontal + vertical);
    record.lReference = static_cast<int32_t>(record.lReference + 2 * static_cast<int64_t>(rows) * cols - framePixels);
    record.lEdgeH = static_cast<int32_t>(horizontal);
    record.lEdgeV = static_cast<int32_t>(vertical);
    return static_cast<int32_t>(horizontal + vertical);
}

void Binarize(CImageInfo& dst, const CImageInfo& src, bool twoPeak, int32_t level) {
    const tagKDIIMAGEINFO* s = src.Info();
    if (!s || !dst.Info() || s->lBps != 8) return;
    tagBINFUNCINFO bin{};
    bin.dwSize = BINFUNCINFO_SIZE;
    if (s->lSpp == 1) {
        int32_t slice = level >= 1 && level <= 255 ? level : 90;
        // The two-peak level replaces the requested one, and for grey sources only; the colour
        // branch does not look at twoPeak.
        if (twoPeak) {
            CHist hist;
            hist.Add(s);
            slice = (hist.Peek1() + hist.Peek2()) / 2;
        }
        bin.dwMethod = BINMETHOD_FIXED;
        bin.lSliceLevel = bin.lSliceLevelInUse = slice;
    } else if (s->lSpp == 3) {
        const int32_t slice = level >= 1 && level <= 255 ? level : 75;
        bin.dwMethod = BINMETHOD_MONOCHROME;
        bin.lSliceLevel = bin.lSliceLevelInUse = slice;
    } else {
        return;
    }
    // BinalizeRectEx gets a copy of the header because the source record is const here. The same
    // bin record must then go to ReleaseBinalizeHandle.
    tagKDIIMAGEINFO source = *s;
    BinalizeRectEx(dst.Info(), &source, &bin);
    ReleaseBinalizeHandle(&bin);
}
