/*
 * Flips pixels of a one-bit image by looking up each pixel's 3 by 3 neighbourhood code in a
 * 512-entry table. SetMode fills that table from level sets that are built once and shared by
 * every object, and Start checks the level and notes the width. Line then filters the centre row
 * against the rows above and below it and moves the row buffers on by one.
 */
#include "Enhance/BinFilter/CBinFilter2.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "Enhance/BinFilter/BinFilterCode.h"

// The row's last pixel is left out of every entry. Width 10 gives index 2 and 0x80, so pixel 8 may
// flip and pixel 9 may not; index 0 means a full last byte, where only the lowest bit is held
// back.
const uint8_t bMask_BinFilter2[8] = {0xFE, 0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

namespace {

// Both ends belong to the range, so {28, 28} is the single code 28.
struct CodeRange {
    uint16_t first;
    uint16_t last;
};

// Level 1, then what levels 2, 3 and 4 add.
constexpr CodeRange CONDITION_Level1[] = {
    {16, 22}, {24, 26}, {28, 28}, {48, 54}, {56, 58}, {60, 60}, {80, 82}, {84, 84}, {88, 88}, {112, 114},
    {116, 116}, {120, 120}, {144, 150}, {152, 154}, {156, 156}, {176, 182}, {184, 186}, {188, 188},
    {208, 210}, {212, 212}, {216, 216}, {240, 242}, {244, 244}, {248, 248}, {272, 278}, {280, 282},
    {284, 284}, {304, 310}, {312, 314}, {316, 316}, {336, 338}, {340, 340}, {344, 344}, {368, 370},
    {372, 372}, {376, 376}, {400, 406}, {408, 410}, {412, 412}, {432, 438}, {440, 442}, {444, 444},
    {464, 466}, {468, 468}, {472, 472}, {496, 498}, {500, 500}, {504, 504},
};
constexpr CodeRange CONDITION_Level2[] = {
    {23, 23}, {27, 27}, {29, 31}, {55, 55}, {83, 83}, {85, 87}, {89, 95}, {115, 115}, {117, 119},
    {151, 151}, {211, 211}, {213, 215}, {279, 279}, {283, 283}, {285, 287}, {311, 311}, {339, 339},
    {341, 343}, {345, 351}, {371, 371}, {373, 375}, {407, 407}, {467, 467}, {469, 471},
};
constexpr CodeRange CONDITION_Level3[] = {
    {59, 59}, {61, 63}, {121, 126}, {155, 155}, {157, 159}, {183, 183}, {187, 187}, {189, 190},
    {217, 222}, {243, 243}, {245, 246}, {249, 250}, {252, 252}, {315, 315}, {317, 318}, {377, 378},
    {380, 380}, {411, 411}, {413, 414}, {473, 474}, {476, 476},
};
constexpr CodeRange CONDITION_Level4[] = {{381, 381}, {477, 477}, {501, 501}};

constexpr uint32_t kSelf = 1u << 4;
constexpr uint32_t kCross = (1u << 7) | (1u << 5) | (1u << 3) | (1u << 1);

int Neighbours(uint32_t code) { return __builtin_popcount(code & ~kSelf & 511u); }

using LevelTable = std::array<std::array<bool, 512>, 7>;

LevelTable BuildLevels() {
    LevelTable t{};
    auto add = [&](int level, const CodeRange* ranges, size_t n) {
        for (size_t i = 0; i < n; ++i)
            for (uint32_t c = ranges[i].first; c <= ranges[i].last; ++c) t[level][c] = true;
    };
    add(1, CONDITION_Level1, std::size(CONDITION_Level1));
    // Each level starts as a copy of the one below, so the copy must come after that lower level
    // has been filled.
    t[2] = t[1];
    add(2, CONDITION_Level2, std::size(CONDITION_Level2));
    t[3] = t[2];
    add(3, CONDITION_Level3, std::size(CONDITION_Level3));
    t[4] = t[3];
    add(4, CONDITION_Level4, std::size(CONDITION_Level4));
    for (uint32_t c = 0; c < 512; ++c) {
        // Levels 5 and 6 follow rules instead of lists, and codes without the centre bit stay
        // false. Level 5 leaves out a pixel with all four side neighbours and at least two
        // corners: 186 is the bare cross and belongs, 191 adds two corners and does not. Level 6
        // leaves out only the solid 511.
        if (!(c & kSelf)) continue;
        t[5][c] = !(Neighbours(c) >= 6 && (c & kCross) == kCross);
        t[6][c] = c != 511;
    }
    return t;
}

const LevelTable& Levels() {
    static const LevelTable table = BuildLevels();
    return table;
}

}  // namespace

bool BinFilterLevelHasCode(int level, uint32_t code) {
    // Keeps both indexes inside the 7 by 512 table, whose row 0 is never filled.
    if (level < 1 || level > 6 || code > 511) return false;
    return Levels()[level][code];
}

// The white form complements all nine bits: code 16, a lone set pixel, is stored at 495, a lone
// clear pixel among eight set ones. A level outside 1 to 6 matches no code, so the table stays
// zero and nothing flips.
void CBinFilter2::SetMode(uint32_t mode) {
    std::memset(m_pattern, 0, sizeof m_pattern);
    const int level = static_cast<int>(mode & BINFILTER_LEVEL_MASK);
    for (uint32_t c = 0; c < 512; ++c)
        if (BinFilterLevelHasCode(level, c)) m_pattern[(mode & BINFILTER_LEVEL_BLACK) ? c : 511 - c] = 1;
    m_mode = mode;
}

bool CBinFilter2::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record) {
    if ((dst == nullptr && src == nullptr) || record == nullptr) return false;
    const uint32_t level = record->dwMode & BINFILTER_LEVEL_MASK;
    if (level < 1 || level > 6) return false;
    // Set before the base Start, so that the width is in place should that call already filter
    // lines.
    m_width = src ? src->lWidth : dst->lWidth;
    m_widthMod8 = m_width % 8;
    return CBinFilter::Start(dst, src, record);
}

void CBinFilter2::Line() {
    const uint8_t* lower = m_pSrc;
    const int32_t rowBytes = (m_width + 7) / 8;
    // The shortest of the row sizes bounds the loop; a destination step of 0 or less sets no
    // limit.
    const int32_t bytes = std::min({m_srcSync, m_dstSync > 0 ? m_dstSync : m_srcSync, rowBytes, m_rowBytes});
    const BinRows rows{m_pUpper, m_pCentre, lower, bytes * 8, (m_mode & BINFILTER_LEVEL_BLACK) ? 1 : 0, 0};
    // With the centre row copied first, the loop only has to toggle bits by XOR, and bytes beyond
    // the filtered ones keep their source values.
    std::memcpy(m_pWork, m_pCentre, static_cast<size_t>(std::min(m_srcSync, m_rowBytes)));
    uint32_t code = rows.Code(0);
    for (int32_t i = 0; i < bytes; ++i) {
        uint8_t flip = 0;
        for (int32_t b = 0; b < 8; ++b) {
            if (m_pattern[code]) flip |= static_cast<uint8_t>(0x80u >> b);
            code = rows.Next(code, i * 8 + b);
        }
        if (i == rowBytes - 1) flip &= bMask_BinFilter2[m_widthMod8];
        m_pWork[i] ^= flip;
    }
    PutRow(m_pWork);
    // Codes of the next row come from the unfiltered rows.
    std::swap(m_pUpper, m_pCentre);
    // After the swap m_pCentre names the old upper buffer, whose row is no longer needed and can
    // be overwritten.
    TakeLine(m_pCentre);
}
