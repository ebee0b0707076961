#include "Enhance/Edge/EdgeFuncOld.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPlanes = 3;

// One page at a time for the whole process: the lines kept between bands and the tables.
struct EdgeOldState {
    bool active = false;
    int32_t level = 0;
    int32_t width = 0;     // bytes of one colour line
    int32_t planes = 1;
    bool redOnly = false;
    int32_t line = 0;      // lines taken in so far
    std::vector<uint8_t> heap;
    uint8_t* previous[kPlanes] = {};  // the line before the last one taken
    uint8_t* last[kPlanes] = {};      // the last line taken
    uint8_t* work = nullptr;          // row being written
};

EdgeOldState edf_state;
uint8_t IntToByteTable[2048];
const uint8_t* const IntToByte = IntToByteTable + 1024;
int32_t ExIntToByteTable[2048];
const int32_t* const ExIntToByte = ExIntToByteTable + 1024;

bool TakesSource(const tagKDIIMAGEINFO* src) {
    return src != nullptr && src->lpImage != nullptr && src->lBps == 8 && (src->lSpp == 1 || src->lSpp == 3);
}

int32_t RowStep(const tagKDIIMAGEINFO& i) { return i.lSpp == 3 ? i.lSync * 3 : i.lSync; }

// Colour line p of row y, addressed from lpImage moved by lYpos rows and lXpos bytes.
uint8_t* Line(const tagKDIIMAGEINFO& i, int32_t y, int p) {
    return i.lpImage + static_cast<std::ptrdiff_t>(i.lYpos + y) * RowStep(i) + i.lXpos +
           static_cast<std::ptrdiff_t>(p) * i.lSync;
}

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

void edf_oneline(uint8_t* out, const uint8_t* up, const uint8_t* centre, const uint8_t* down, int32_t width) {
    if (edf_state.level == 2 || width < 3) {
        std::memmove(out, centre, static_cast<size_t>(width));
        return;
    }
    out[0] = centre[0];
    for (int32_t x = 1; x < width - 1; ++x) {
        const int32_t c = centre[x];
        const int32_t k = 4 * c - up[x] - down[x] - centre[x - 1] - centre[x + 1];
        // The sum reaches ±1020 and the level-5 table passes it whole, so the index may run
        // past the clamp table's range.
        const int32_t v = c + ExIntToByte[k];
        out[x] = v >= -1024 && v < 1024 ? IntToByte[v] : Clamp(v);
    }
    out[width - 1] = centre[width - 1];
}

// Takes one source row into the kept lines; writes the row owed from before it (filtered,
// or unchanged when it is the page's first) to out when out is given.
void TakeRow(const tagKDIIMAGEINFO& src, int32_t y, const tagKDIIMAGEINFO* dst, int32_t outRow) {
    EdgeOldState& s = edf_state;
    const int planes = s.planes;
    for (int p = 0; p < planes; ++p) {
        const uint8_t* in = Line(src, y, p);
        if (s.line >= 1 && dst != nullptr && !(s.redOnly && p > 0)) {
            uint8_t* out = Line(*dst, outRow, p);
            if (s.line == 1)
                std::memmove(s.work, s.last[p], static_cast<size_t>(s.width));
            else
                edf_oneline(s.work, s.previous[p], s.last[p], in, s.width);
            std::memcpy(out, s.work, static_cast<size_t>(s.width));
            if (s.redOnly)
                for (int q = 1; q < kPlanes; ++q) std::memcpy(Line(*dst, outRow, q), s.work, static_cast<size_t>(s.width));
        }
        std::swap(s.previous[p], s.last[p]);
        std::memcpy(s.last[p], in, static_cast<size_t>(s.width));
    }
    ++s.line;
}

// Writes the kept last line unchanged as the page's last row.
void WriteLast(const tagKDIIMAGEINFO& dst, int32_t outRow) {
    EdgeOldState& s = edf_state;
    for (int p = 0; p < s.planes; ++p) {
        const uint8_t* from = s.last[s.redOnly ? 0 : p];
        std::memcpy(Line(dst, outRow, p), from, static_cast<size_t>(s.width));
    }
}

void FreeBlock() {
    EdgeOldState& s = edf_state;
    std::vector<uint8_t>().swap(s.heap);
    s = EdgeOldState{};
}

int32_t Table(int32_t level, int32_t k) {
    const int32_t a = std::abs(k);
    switch (level) {
    case 1: return k / 16;
    case 3: return a <= 128 ? 0 : (a < 256 ? k / 16 : k / 8);
    case 4: return a <= 128 ? 0 : (a < 256 ? k / 4 : k / 2);
    case 5: return a <= 64 ? 0 : (a <= 192 ? k / 2 : k);
    default: return 0;
    }
}

}  // namespace

void MakeIntToByteTable(int32_t level) {
    for (int32_t i = -1024; i < 1024; ++i) {
        IntToByteTable[i + 1024] = Clamp(i);
        ExIntToByteTable[i + 1024] = Table(level, i);
    }
}

int EdgeFuncStart(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    if (!TakesSource(src) || src->lHeight < 2 || record->lLevel < 1 || record->lLevel > 5 || dst == nullptr)
        return -1;
    EdgeOldState next;
    next.level = record->lLevel;
    next.width = src->lWidth;
    next.planes = src->lSpp;
    next.redOnly = src->lSpp == 3 && (src->dwRGBOrder & 2u) != 0;
    // Two kept lines per colour line and the row being written.
    next.heap.assign(static_cast<size_t>(2 * kPlanes + 1) * static_cast<size_t>(next.width), 0);
    for (int p = 0; p < kPlanes; ++p) {
        next.previous[p] = next.heap.data() + static_cast<size_t>(2 * p) * next.width;
        next.last[p] = next.previous[p] + next.width;
    }
    next.work = next.heap.data() + static_cast<size_t>(2 * kPlanes) * next.width;
    next.active = true;
    MakeIntToByteTable(next.level);
    FreeBlock();
    edf_state = std::move(next);
    if (dst->lpImage == nullptr) return 0;

    for (int32_t y = 0; y < src->lHeight; ++y) TakeRow(*src, y, dst, y - 1);
    record->lLines = src->lHeight - 1;
    dst->lHeight = src->lHeight - 1;
    return 0;
}

int EdgeFuncCont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    if (!TakesSource(src) || !edf_state.active || dst == nullptr || src->lWidth != edf_state.width ||
        src->lSpp != edf_state.planes)
        return -1;
    if (dst->lpImage == nullptr) return 0;
    for (int32_t y = 0; y < src->lHeight; ++y) TakeRow(*src, y, dst, y);
    record->lLines += src->lHeight;
    dst->lHeight = src->lHeight;
    return 0;
}

int EdgeFuncFinish(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    if (!edf_state.active || dst == nullptr) return -1;
    const bool band = src != nullptr && src->lHeight > 0;
    if (band && (!TakesSource(src) || src->lWidth != edf_state.width || src->lSpp != edf_state.planes)) return -1;
    if (dst->lpImage == nullptr) {
        FreeBlock();
        return 0;
    }
    int32_t rows = 0;
    if (band) {
        for (int32_t y = 0; y < src->lHeight; ++y) TakeRow(*src, y, dst, y);
        rows = src->lHeight;
    }
    WriteLast(*dst, rows);
    FreeBlock();
    record->lLines += rows + 1;
    dst->lHeight = rows + 1;
    return 0;
}
