/*
 * Finds the background range of a four-cornered region and paints the pixels that lie in it. Init
 * takes the corners and levels. DetectBackGround builds the left and right bounds of the rows,
 * fills one histogram per sample and stores peak and limits as packed colours. PaintBackGround
 * turns those limits into a keep map, passes it through the isolated-point and edge steps, and
 * paints where no keep bit is set. Painting needs a successful detection first and reuses its row
 * bounds, so both calls need a picture of the same size.
 */
#include "Color/CColorSaturation.h"

#include <algorithm>
#include <new>

#include "Color/ColorSaturationFunc.h"

namespace {

constexpr int32_t kDefaultSpareLevel = 40;
constexpr int32_t kDefaultEdgeLevel = 12;
constexpr int32_t kRangeWidening = 8;
constexpr int32_t kBlackWhiteLightness = 161;  // lightness from which mode 1 paints white

inline int32_t samplesOf(const tagKDIIMAGEINFO* image) { return image->lBps * image->lSpp == 24 ? 3 : 1; }
inline int32_t byteOf(uint32_t packed, int32_t s) { return static_cast<int32_t>((packed >> (8 * s)) & 0xFFu); }

bool usableImage(const tagKDIIMAGEINFO* image) {
    return image && image->lBps == 8 && image->lpImage && image->lWidth > 0 && image->lHeight > 0;
}

}  // namespace

int32_t CColorSaturation::Init(const tagCOLOR_SATURATION_INFO* info) {
    UnInit();
    if (!info) return 13;
    m_A = info->ptA;
    m_B = info->ptB;
    m_C = info->ptC;
    m_D = info->ptD;
    // A corner D left at the origin means that no region was given, and the whole picture is used.
    m_cornersGiven = (m_D.x != 0 || m_D.y != 0) ? 1 : 0;
    m_spareLevel = info->lSpareLevel == -1 ? kDefaultSpareLevel : info->lSpareLevel;
    m_edgeLevel = info->lEdgeLevel == -1 ? kDefaultEdgeLevel : info->lEdgeLevel;
    return 0;
}

void CColorSaturation::UnInit() {
    m_background = m_lower = m_upper = 0;
    m_A = m_B = m_C = m_D = tagSATPOINT{};
    m_cornersGiven = 0;
    m_detected = 0;
    m_spareLevel = 0;
    m_Shape_Left.clear();
    m_Shape_Right.clear();
}

bool CColorSaturation::BuildShape(const tagKDIIMAGEINFO* image) {
    using namespace COLOR_SATURATION_FUNC;
    m_Shape_Left.clear();
    m_Shape_Right.clear();
    const int32_t w = image->lWidth, h = image->lHeight;
    if (!m_cornersGiven) {
        m_Shape_Left.assign(static_cast<size_t>(h), 0);
        m_Shape_Right.assign(static_cast<size_t>(h), w);
        return true;
    }
    // The higher of A and B starts both chains. With A at y = 10 and B at y = 0, B is the top, A
    // lies on the left chain, D on the right and C is the bottom.
    const bool aTop = m_A.y < m_B.y;
    const tagSATPOINT& top = aTop ? m_A : m_B;
    const tagSATPOINT& midLeft = aTop ? m_C : m_A;
    const tagSATPOINT& midRight = aTop ? m_B : m_D;
    const tagSATPOINT& bottom = aTop ? m_D : m_C;
    // Chains must descend; anything else could describe rows whose bounds cross.
    auto between = [&](const tagSATPOINT& p) { return p.y >= top.y && p.y <= bottom.y; };
    if (!between(midLeft) || !between(midRight)) return false;

    // Rows below the page are never read, so the lists need not grow past it.
    const size_t cap = static_cast<size_t>(h) + 1;
    GetShapeFrom2Poiunt(&top, &midLeft, m_Shape_Left, cap);
    GetShapeFrom2Poiunt(&midLeft, &bottom, m_Shape_Left, cap);
    GetShapeFrom2Poiunt(&top, &midRight, m_Shape_Right, cap);
    GetShapeFrom2Poiunt(&midRight, &bottom, m_Shape_Right, cap);
    const int32_t bx = std::clamp(bottom.x, 0, w);
    if (m_Shape_Left.size() < cap) m_Shape_Left.push_back(bx);
    if (m_Shape_Right.size() < cap) m_Shape_Right.push_back(bx);
    return true;
}

CColorSaturation::Rows CColorSaturation::RegionRows(const tagKDIIMAGEINFO* image) const {
    const int32_t h = image->lHeight;
    if (!m_cornersGiven) return {0, h};
    // The end is exclusive and both ends are clipped to the picture. A region wholly outside it
    // gives an end not above the top, and the row loops do nothing.
    return {std::max(std::min(m_A.y, m_B.y), 0), std::min(std::max(m_C.y, m_D.y), h)};
}

void CColorSaturation::RowBounds(const tagKDIIMAGEINFO* image, int32_t index, int32_t& left, int32_t& right) const {
    const int32_t w = image->lWidth;
    const size_t i = static_cast<size_t>(index);
    // Clamping keeps pixel access inside the line whatever the corners were. A row without an
    // entry falls back to the picture's edge, and left at or beyond right means an empty row.
    left = i < m_Shape_Left.size() ? std::clamp(m_Shape_Left[i], 0, w) : 0;
    right = i < m_Shape_Right.size() ? std::clamp(m_Shape_Right[i], 0, w) : w;
}

// Works from coarse to fine: finds the strongest group of levels, then the peak within it, walks
// outwards to where the counts rise again, and trims the range. The outputs are written only on
// success.
int32_t CColorSaturation::DetectBrightnessHistgram(const uint32_t* h, int32_t* peak, int32_t* lower, int32_t* upper) {
    if (!h || !peak || !lower || !upper) return 13;
    uint64_t total = 0;
    for (int32_t v = 0; v < 256; ++v) total += h[v];
    // Counts up to one per 65536 pixels are treated as noise; a million pixels give a limit of 15.
    const int64_t noise = static_cast<int64_t>(static_cast<uint32_t>(total) / 65536u);

    uint64_t G[64] = {};
    for (int32_t g = 0; g < 64; ++g)
        for (int32_t v = 4 * g; v < 4 * g + 4; ++v)
            if (static_cast<int64_t>(h[v]) > noise) G[g] += h[v];

    uint64_t K[32];
    // Each odd group is shared between its even neighbours in proportion to their counts, so a
    // peak straddling two groups is not missed. Neighbours of 30 and 10 split an odd group of 20
    // into 15 and 5.
    for (int32_t k = 0; k < 32; ++k) K[k] = G[2 * k];
    for (int32_t k = 0; k < 31; ++k) {
        const uint64_t a = G[2 * k], b = G[2 * k + 2], odd = G[2 * k + 1];
        if (a + b == 0) {
            K[k] += odd / 2;
            K[k + 1] += odd / 2;
        } else {
            K[k] += a * odd / (a + b);
            K[k + 1] += b * odd / (a + b);
        }
    }
    // The last odd group has no right neighbour, so it goes whole to the last entry.
    K[31] += G[63];

    int32_t coarse = 0;
    for (int32_t k = 1; k < 32; ++k)
        if (K[k] > K[coarse]) coarse = k;

    // Looks for the exact peak around the coarse one. Entry 25 stands for level 200, and levels
    // 196 to 211 are searched.
    const int32_t p = 8 * coarse;
    const int32_t s = p - 4 > 0 ? p - 4 : 0;
    const int32_t e = p + 12 > 255 ? 256 : p + 12;
    int32_t m = s;
    // A later level must win by more than the noise, so among near equals the darker one stays.
    for (int32_t l = s + 1; l < e; ++l)
        if (static_cast<int64_t>(h[l]) - static_cast<int64_t>(h[m]) > noise) m = l;

    // The walk starts 8 levels from the peak, so small ripples next to it cannot stop it. It goes
    // on while the counts do not rise by more than the noise.
    int32_t a = m - 8 > 0 ? m - 8 : 0;
    while (a > 0 && static_cast<int64_t>(h[a]) <= static_cast<int64_t>(h[a + 1]) + noise) --a;
    int32_t b = m + 8 > 255 ? 256 : m + 8;
    while (b <= 255 && static_cast<int64_t>(h[b]) <= static_cast<int64_t>(h[b - 1]) + noise) ++b;
    const int32_t L = std::clamp(a, 0, 255);
    const int32_t R = std::clamp(b, 0, 255);

    int32_t l = L, r = R;
    // Cuts the range to a width of 32 by dropping the end with the smaller count; on a tie the
    // upper end goes.
    while (r - l > 32) {
        if (h[l] < h[r])
            ++l;
        else
            --r;
    }
    // The trimmed end is used only where the untrimmed one still has counts above the noise. An
    // end that faded out keeps its place, so the range can stay wider than 32.
    const int32_t lo = static_cast<int64_t>(h[L]) > noise ? l : L;
    const int32_t hi = static_cast<int64_t>(h[R]) > noise ? r : R;
    // Trimming can move an end past the peak, and such a range is not accepted.
    if (lo > m || hi < m) return kNoBackground;
    *peak = m;
    *lower = lo;
    *upper = hi;
    return 0;
}

int32_t CColorSaturation::DetectBackGround(const tagKDIIMAGEINFO* image, tagCOLOR_SATURATION_INFO* info) {
    if (!info || !usableImage(image)) return 13;
    if (!BuildShape(image)) {
        m_Shape_Left.clear();
        m_Shape_Right.clear();
        return 13;
    }
    const int32_t n = samplesOf(image);
    std::vector<uint32_t> hist(static_cast<size_t>(n) * 256, 0);
    const Rows rows = RegionRows(image);
    for (int32_t y = rows.top; y < rows.end; ++y) {
        int32_t left, right;
        RowBounds(image, y - rows.top, left, right);
        const uint8_t* p = image->lpImage + static_cast<ptrdiff_t>(y) * image->lSync + static_cast<ptrdiff_t>(left) * n;
        for (int32_t x = left; x < right; ++x)
            for (int32_t s = 0; s < n; ++s) ++hist[static_cast<size_t>(s) * 256 + *p++];
    }

    int32_t peak[3], lo[3], hi[3];
    for (int32_t s = 0; s < n; ++s) {
        if (DetectBrightnessHistgram(&hist[static_cast<size_t>(s) * 256], &peak[s], &lo[s], &hi[s]) != 0) {
            // One sample without a peak is enough to give up. The return value is still 0, so
            // callers must look at lResult for −1.
            info->lResult = -1;
            return 0;
        }
    }
    // A grey result is copied to all three samples, so the packed colours are neutral: a peak of
    // 200 becomes 0xC8C8C8.
    for (int32_t s = n; s < 3; ++s) {
        peak[s] = peak[0];
        lo[s] = lo[0];
        hi[s] = hi[0];
    }
    auto pack = [](const int32_t v[3]) {
        return static_cast<uint32_t>(v[0]) | static_cast<uint32_t>(v[1]) << 8 | static_cast<uint32_t>(v[2]) << 16;
    };
    m_background = pack(peak);
    m_lower = pack(lo);
    m_upper = pack(hi);
    m_detected = 1;
    info->lResult = static_cast<int32_t>(m_background);
    return 0;
}

std::unique_ptr<uint8_t[]> CColorSaturation::GetBackGround(const tagKDIIMAGEINFO* image) const {
    if (!usableImage(image)) return nullptr;
    const int32_t w = image->lWidth, h = image->lHeight, n = samplesOf(image);
    const int32_t bpr = (w + 7) / 8;
    std::unique_ptr<uint8_t[]> map(new (std::nothrow) uint8_t[static_cast<size_t>(bpr) * h]());
    if (!map) return nullptr;
    int32_t lo[3], hi[3];
    for (int32_t s = 0; s < 3; ++s) {
        // Limits of 190 and 210 accept samples from 182 to 218.
        lo[s] = std::max(byteOf(m_lower, s) - kRangeWidening, 0);
        hi[s] = std::min(byteOf(m_upper, s) + kRangeWidening, 255);
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = image->lpImage + static_cast<ptrdiff_t>(y) * image->lSync;
        uint8_t* mrow = map.get() + static_cast<size_t>(y) * bpr;
        for (int32_t x = 0; x < w; ++x, p += n) {
            bool outside = false;
            for (int32_t s = 0; s < n; ++s) outside = outside || p[s] < lo[s] || p[s] > hi[s];
            if (outside) mrow[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
        }
    }
    return map;
}

int32_t CColorSaturation::PaintBackGround(tagKDIIMAGEINFO* image, const tagCOLOR_SATURATION_INFO* info) {
    using namespace COLOR_SATURATION_FUNC;
    if (!info || !usableImage(image) || !m_detected) return 13;
    const int32_t w = image->lWidth, h = image->lHeight, n = samplesOf(image);
    const int32_t bpr = (w + 7) / 8;

    // The map and its edge step read the picture before any pixel is painted, and each failure
    // returns before the first write.
    std::unique_ptr<uint8_t[]> map = GetBackGround(image);
    if (!map) return 14;
    if (!EraseIsolatedPoint(map.get(), bpr, h)) return 13;
    // With three samples the edge level is tripled, so the default 12 becomes 36. The product is
    // formed in 64 bits and clamped because the caller's level may be any 32-bit value.
    const int64_t t64 = image->lSpp == 3 ? static_cast<int64_t>(m_edgeLevel) * 3 : m_edgeLevel;
    const int32_t t = static_cast<int32_t>(std::clamp<int64_t>(t64, INT32_MIN, INT32_MAX));
    if (GetEdgeImage(map.get(), image, t) != 0) return 14;

    uint32_t colour;
    switch (info->lPaintMode) {
    case COLOR_SATURATION_PAINT_BACKGROUND:
        colour = m_background;
        break;
    case COLOR_SATURATION_PAINT_BLACK_WHITE: {
        // The weights add up to 1024, so a neutral background keeps its own level: 160 is painted
        // black and 161 white.
        const int32_t lightness =
            (307 * byteOf(m_background, 0) + 604 * byteOf(m_background, 1) + 113 * byteOf(m_background, 2)) / 1024;
        colour = lightness < kBlackWhiteLightness ? 0u : 0xFFFFFFu;
        break;
    }
    case COLOR_SATURATION_PAINT_GIVEN:
        colour = info->dwPaintColor;
        break;
    default:
        colour = 0;
        break;
    }
    uint8_t paint[3];
    // A one-sample picture uses only the first entry, the low byte of the colour.
    for (int32_t s = 0; s < 3; ++s) paint[s] = static_cast<uint8_t>(byteOf(colour, s));

    const Rows rows = RegionRows(image);
    for (int32_t y = rows.top; y < rows.end; ++y) {
        int32_t left, right;
        // The index counts from the region's top row, as it did during detection, so both calls
        // get the same bounds for a row.
        RowBounds(image, y - rows.top, left, right);
        uint8_t* row = image->lpImage + static_cast<ptrdiff_t>(y) * image->lSync;
        const uint8_t* mrow = map.get() + static_cast<size_t>(y) * bpr;
        for (int32_t x = left; x < right; ++x) {
            if (mrow[x >> 3] & (0x80u >> (x & 7))) continue;
            uint8_t* p = row + static_cast<ptrdiff_t>(x) * n;
            for (int32_t s = 0; s < n; ++s) p[s] = paint[s];
        }
    }
    return 0;
}
