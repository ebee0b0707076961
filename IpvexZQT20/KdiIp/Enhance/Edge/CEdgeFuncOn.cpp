/*
 * Sharpens or softens rows with a four-neighbour cross: the kernel sum indexes a level table, the
 * result is added to the centre sample, and to0_255_centre brings it back to a byte. Incoming rows
 * are copied into three line buffers whose pointers turn with each row, so a row is filtered only
 * once the line below it has arrived. The steps must therefore run in order: CrossStart1 stores,
 * CrossStart2 writes the first row, CrossCont the middle ones and CrossFinish the last. The
 * strength classes differ only in the function they hand to BuildLevelTable.
 */
#include "Enhance/Edge/CEdgeFuncOn.h"

#include <cstdlib>
#include <cstring>

namespace {

// Caps the kernel sum so that strong edges stop gaining: with a divisor of 16, sums of 255 and
// 1020 both give 15.
int32_t Limit(int32_t i) { return i < -255 ? -255 : (i > 255 ? 255 : i); }

}  // namespace

namespace EdgeTables {
// Sums up to 192 either way give 0, which leaves flat areas and faint noise untouched. Division
// truncates toward zero, so both signs behave alike: 200 gives 12 and -200 gives -12. The result
// jumps at the upper step, from 15 at 255 to 32 at 256.
int32_t Level2(int32_t i) {
    int32_t a = std::abs(i);
    return a < 193 ? 0 : (a < 256 ? i / 16 : i / 8);
}
int32_t Level3(int32_t i) {
    int32_t a = std::abs(i);
    return a < 129 ? 0 : (a < 256 ? i / 16 : i / 8);
}
int32_t Level4(int32_t i) {
    int32_t a = std::abs(i);
    return a < 129 ? 0 : (a < 256 ? i / 4 : i / 2);
}
// Unlike the other levels, 192 still belongs to the middle step: 192 gives 96, while 193 passes
// whole as 193.
int32_t Level5(int32_t i) {
    int32_t a = std::abs(i);
    return a < 65 ? 0 : (a <= 192 ? i / 2 : i);
}
}  // namespace EdgeTables

void CEdgeFuncOn::NewBuffer(tagKDIIMAGEINFO*, tagKDIIMAGEINFO*, tagEDGEINFO*) {
    // The three lines lie m_rowStep apart in one buffer; later steps exchange the pointers and
    // never move the lines themselves.
    m_pNewest = m_buffer.data();
    m_pPrevious = m_pNewest + m_rowStep;
    m_pFree = m_pPrevious + m_rowStep;
}

// The identity table adds the whole kernel sum. Four neighbours of 0 to 255 keep that sum within
// ±1020, which fits the half size of 1024.
bool CEdgeFuncOn::MakeLevelTable() { return BuildLevelTable(kTableHalf, [](int32_t i) { return i; }); }

namespace {

// One output row of the cross kernel with the lines above and below as the template says:
// the row's first and last pixel apart, every pixel has both its left and right neighbour, so
// the run between them needs no test per pixel. k = sign × (n c − sum of the n neighbours).
template <bool Up, bool Down>
void crossRowWith(uint8_t* out, const uint8_t* up, const uint8_t* centre, const uint8_t* down, int32_t width,
                  int32_t stride, int32_t sign, const int32_t* T) {
    constexpr int32_t rows = (Up ? 1 : 0) + (Down ? 1 : 0);
    auto vertical = [&](int64_t i) {
        int32_t sum = 0;
        // A missing line is dropped at compile time, so its null pointer is never read.
        if constexpr (Up) sum += up[i];
        if constexpr (Down) sum += down[i];
        return sum;
    };
    // The first and last pixel: one side neighbour, none for a row of one pixel.
    auto edge = [&](int64_t x) {
        const bool left = x > 0, right = x < width - 1;
        // The weight of the centre equals the neighbours present, so a flat area sums to 0 at the
        // borders too. In a page corner with c = 100 and both neighbours 90, n is 2 and the sum is
        // 200 - 180 = 20.
        const int32_t n = rows + (left ? 1 : 0) + (right ? 1 : 0);
        for (int64_t i = x * stride; i < (x + 1) * stride; ++i) {
            int32_t sum = vertical(i);
            if (left) sum += centre[i - stride];
            if (right) sum += centre[i + stride];
            const int32_t c = centre[i];
            // With the identity table the index runs from -1020 (black among white) to 1275 (white
            // among black), far outside the byte range.
            out[i] = to0_255_centre[c + T[sign * (n * c - sum)]];
        }
    };
    // Must come before edge(0), which would read and write a pixel that an empty row lacks.
    if (width <= 0) return;
    edge(0);
    constexpr int32_t n = rows + 2;
    const int64_t end = static_cast<int64_t>(width - 1) * stride;
    // The index counts bytes, not pixels: at stride 3 the neighbours i - 3 and i + 3 are the same
    // colour sample of the adjoining pixels.
    for (int64_t i = stride; i < end; ++i) {
        const int32_t c = centre[i];
        const int32_t sum = vertical(i) + centre[i - stride] + centre[i + stride];
        out[i] = to0_255_centre[c + T[sign * (n * c - sum)]];
    }
    // A row of one pixel was already finished by edge(0).
    if (width > 1) edge(width - 1);
}

}  // namespace

void CEdgeFuncOn::CrossRow(uint8_t* out, const uint8_t* up, const uint8_t* centre, const uint8_t* down,
                           int32_t width, int32_t stride, bool negate) const {
    const int32_t sign = negate ? -1 : 1;
    if (up && down)
        crossRowWith<true, true>(out, up, centre, down, width, stride, sign, m_pTable);
    else if (up)
        crossRowWith<true, false>(out, up, centre, down, width, stride, sign, m_pTable);
    else if (down)
        crossRowWith<false, true>(out, up, centre, down, width, stride, sign, m_pTable);
    else
        crossRowWith<false, false>(out, up, centre, down, width, stride, sign, m_pTable);
}

// Only stores the line, because the row below it is not known yet; CrossStart2 turns it into the
// centre.
bool CEdgeFuncOn::CrossStart1(const uint8_t* in, int32_t width, int32_t stride) {
    std::memcpy(m_pNewest, in, static_cast<size_t>(width) * stride);
    return false;
}

bool CEdgeFuncOn::CrossStart2(uint8_t* out, const uint8_t* in, int32_t width, int32_t stride, bool negate) {
    std::memcpy(m_pFree, in, static_cast<size_t>(width) * stride);
    // The turn makes the line just copied the newest and the one before it the previous, which is
    // the centre to filter. Copying after the turn would overwrite a line still in use.
    RotateLines();
    CrossRow(out, nullptr, m_pPrevious, m_pNewest, width, stride, negate);
    return true;
}

bool CEdgeFuncOn::CrossCont(uint8_t* out, const uint8_t* in, int32_t width, int32_t stride, bool negate) {
    if (m_buffer.empty()) return true;
    std::memcpy(m_pFree, in, static_cast<size_t>(width) * stride);
    RotateLines();
    // After the turn the free line still holds the line above the centre.
    CrossRow(out, m_pFree, m_pPrevious, m_pNewest, width, stride, negate);
    return true;
}

bool CEdgeFuncOn::CrossFinish(uint8_t* out, int32_t width, int32_t stride, bool negate) {
    // No turn happens here since no line came in: the newest line is itself the centre and the
    // previous one lies above it.
    if (m_buffer.empty()) return true;
    // A page of a single line has no line above its last row.
    CrossRow(out, Phase() >= 2 ? m_pPrevious : nullptr, m_pNewest, nullptr, width, stride, negate);
    return true;
}

bool CEdgeFuncOn::LineStart1(uint8_t*, const uint8_t* in, int32_t width) { return CrossStart1(in, width, 1); }
bool CEdgeFuncOn::LineStart2(uint8_t* out, const uint8_t* in, int32_t width) {
    return CrossStart2(out, in, width, 1, false);
}
bool CEdgeFuncOn::LineCont(uint8_t* out, const uint8_t* in, int32_t width) {
    return CrossCont(out, in, width, 1, false);
}
bool CEdgeFuncOn::LineFinish(uint8_t* out, const uint8_t*, int32_t width) { return CrossFinish(out, width, 1, false); }

bool CEdgeFunc2::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level2); }
bool CEdgeFunc3::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level3); }
bool CEdgeFunc4::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level4); }
bool CEdgeFunc5::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level5); }
bool CEdgeFunc6::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [](int32_t i) { return Limit(i) / 16; });
}
bool CEdgeFunc7::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [](int32_t i) { return Limit(i) / 8; });
}
bool CEdgeFunc8::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [](int32_t i) { return Limit(i) / 4; });
}
bool CEdgeFunc9::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [](int32_t i) { return Limit(i) / 2; });
}
bool CEdgeFuncA::MakeLevelTable() { return CEdgeFuncOn::MakeLevelTable(); }

// Has no dead zone and no cap: sums below 16 vanish only through truncation, and 1020 gives 63
// where CEdgeFunc6 stops at 15.
bool CEdgeFuncR1::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [](int32_t i) { return i / 16; });
}
bool CEdgeFuncR3::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level3); }
bool CEdgeFuncR4::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level4); }
bool CEdgeFuncR5::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level5); }

EdgeParameters::EdgeParameters(const tagEDGEINFO& record) {
    tagEDGEINFO r = EdgeInfoCopy(record);
    // One zero divisor discards the whole block, not just its own half, so thresholds and
    // multipliers never mix with defaults. Value relies on this when it divides without a test.
    const bool given = r.lParam[2] != 0 && r.lParam[5] != 0;
    for (int i = 0; i < 6; ++i) p[i] = given ? r.lParam[i] : EDGEPARAM_DEFAULT[i];
}

// The upper threshold is tested first and both comparisons are strict. With the defaults 300 gives
// 300 / 16 = 18, 200 gives 200 / 32 = 6, and 192 gives 0.
int32_t EdgeParameters::Value(int32_t i) const {
    // The products wrap in 32 bits like the rest of the table arithmetic.
    auto mul = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    };
    const int32_t a = std::abs(i);
    if (a > p[0]) return mul(i, p[1]) / p[2];
    if (a > p[3]) return mul(i, p[4]) / p[5];
    return 0;
}

bool CEdgeFuncV3::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [this](int32_t i) { return m_params.Value(i); });
}
