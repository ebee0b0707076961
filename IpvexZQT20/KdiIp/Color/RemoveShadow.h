// Shadow removal at a sheet's leading or trailing edge.
//
// A passing sheet casts a thin shadow on the backing, which shows as a dark band along the
// document's top or bottom edge. RemoveShadow finds that band column by column near a given
// edge line and paints it over with the backing (copied from 2 mm further out, or its mean
// colour), in place, on 8-bit grey or 24-bit pixel-order pages. It keeps no state and leaves
// the library's last-error word as it is. When no plausible band is found the page is left as
// it was and 0 is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

// Pointer-free record of 32-bit words; lengths in micrometres.
struct tagREMOVE_SHADOW_INFO {
    uint32_t dwSize;       // at least REMOVE_SHADOW_INFO_MIN_SIZE; REMOVE_SHADOW_INFO_SIZE adds lSearch
    int32_t lReserved;
    int32_t lCore;         // E: core length of the band; 0 or less: 850
    int32_t lSlack;        // F: slack beyond the core; 0 or less: 500
    int32_t lLevel;        // T: darkening per sample that starts a band; 0 or less: 15
    int32_t bTop;          // non-zero: the top (leading) edge; 0: the bottom edge
    int32_t lEdgeLine;     // line where the document's edge is expected
    int32_t lSearch;       // S: how far the band may lie from the edge line; 0 or absent: 2000
};
inline constexpr uint32_t REMOVE_SHADOW_INFO_SIZE = 32;
inline constexpr uint32_t REMOVE_SHADOW_INFO_MIN_SIZE = 4;
static_assert(sizeof(tagREMOVE_SHADOW_INFO) == REMOVE_SHADOW_INFO_SIZE);

inline constexpr int32_t REMOVE_SHADOW_OK = 0;
inline constexpr int32_t REMOVE_SHADOW_NO_MEMORY = static_cast<int32_t>(0x80000002u);
inline constexpr int32_t REMOVE_SHADOW_BAD_ARGS = static_cast<int32_t>(0x80000003u);
// Internal: no usable band. RemoveShadow turns it into 0 with the page unchanged.
inline constexpr int32_t REMOVE_SHADOW_NOT_FOUND = static_cast<int32_t>(0x80000008u);

// 0; 0x80000002 when memory is short; 0x80000003 for a record below 4 bytes or a missing image.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t RemoveShadow(tagKDIIMAGEINFO* image, const tagREMOVE_SHADOW_INFO* info);
// True when the record's edge line lies at least 0.5 mm inside the page, so RemoveShadow would
// look for a band at all.
IPVEX_EXTERN_C IPVEX_EXPORT bool CanRemoveShadow(const tagKDIIMAGEINFO* image, const tagREMOVE_SHADOW_INFO* info);

namespace RemoveShadowSpace {

// Per-column values: a line number, or one of these.
inline constexpr int32_t kUnknown = -1;
inline constexpr int32_t kNoShadow = -2;
inline constexpr int32_t kTooFar = -3;

// Working state of one run. The bottom edge is worked on in mirrored rows (row r of the work
// is page row height - 1 - r), so every step is written once, for the top edge.
struct REMOVE_SHADOW_PROCESS_INFO {
    bool top = true;
    std::vector<int32_t> start;  // where the band begins
    std::vector<int32_t> inner;  // the band's inner line
    std::vector<int32_t> end;    // where the document begins
    int32_t E = 0, F = 0, G = 0, T = 0;  // E, F in lines; G = y / 300 + 1
    tagKDIIMAGEINFO* image = nullptr;
    int32_t edgeLine = 0;  // in work rows
    int32_t S = 0;         // in lines
    int32_t xres = 300, yres = 300;
    int32_t samples = 1;

    int32_t width() const { return image->lWidth; }
    int32_t height() const { return image->lHeight; }
    uint8_t* row(int32_t r) const {
        const int32_t pageRow = top ? r : image->lHeight - 1 - r;
        return image->lpImage + static_cast<ptrdiff_t>(pageRow) * image->lSync;
    }
    uint8_t* pixel(int32_t x, int32_t r) const { return row(r) + static_cast<ptrdiff_t>(x) * samples; }
    int32_t B() const;  // comparison distance, 0.4 mm (at least 1)
    // Lengths are held far below the 32-bit range, so sums of a few of them cannot overflow;
    // no page comes near the bound.
    static constexpr int32_t kMaxLength = 1 << 24;
    int32_t mm(int32_t micrometres) const {
        const int64_t v = static_cast<int64_t>(yres) * micrometres / 25400;
        return static_cast<int32_t>(v > kMaxLength ? kMaxLength : v);
    }
};

int32_t InitRemoveShadowInfo(REMOVE_SHADOW_PROCESS_INFO& pi, tagKDIIMAGEINFO* image, const tagREMOVE_SHADOW_INFO& rec);
void UnInitRemoveShadowInfo(REMOVE_SHADOW_PROCESS_INFO& pi);
void GetShadowEdge(REMOVE_SHADOW_PROCESS_INFO& pi);
int32_t MedianFilter(REMOVE_SHADOW_PROCESS_INFO& pi);
// Running median over w columns, between the first and last column that are not kUnknown.
int32_t MedeianFilterCore(std::vector<int32_t>& line, int32_t w);
int32_t CorrectShadowLine(REMOVE_SHADOW_PROCESS_INFO& pi);
// Column of the line's smallest valid value, skipping the first valid value and the k columns
// after it, from both ends; -1 when none.
int32_t GetLineTop(const std::vector<int32_t>& line, int32_t height, int32_t k);
// Follows the line outwards from start in both directions, or towards one side only
// (direction -1 or +1); the first value that fails and all beyond it become kUnknown.
void DecideLine(std::vector<int32_t>& line, int32_t height, int32_t start, int32_t tolerance, int32_t direction = 0);
int32_t CorrectDocumentLine(REMOVE_SHADOW_PROCESS_INFO& pi);
void CorrectDocumentLineFromShadow(REMOVE_SHADOW_PROCESS_INFO& pi);
// Walks line outwards from `from` (direction -1 or +1): fills runs of kTooFar between valid
// values, cuts steps to limit, then smooths single outliers.
void CorrectLine(std::vector<int32_t>& line, const std::vector<int32_t>& startLine, int32_t from, int32_t direction,
                 int32_t limit, int32_t offset);
int32_t ExtendDocumentLine(REMOVE_SHADOW_PROCESS_INFO& pi);
int32_t CheckShadowLine(const REMOVE_SHADOW_PROCESS_INFO& pi);
uint32_t GetBackGroundColor(const REMOVE_SHADOW_PROCESS_INFO& pi);
void PaintShadow(REMOVE_SHADOW_PROCESS_INFO& pi, uint32_t bandColour, uint32_t endColour, bool copy);
void PaintShadow(REMOVE_SHADOW_PROCESS_INFO& pi, uint32_t colour, bool copy);

}  // namespace RemoveShadowSpace
