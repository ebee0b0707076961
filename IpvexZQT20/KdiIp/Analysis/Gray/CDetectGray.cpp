/*
 * Decides whether a page holds grey tones rather than just dark marks on a light ground.
 * MainProcess builds one histogram of the chosen area, leaves early for a page that counts as
 * white, then looks for a dark and a light range at rising block levels. Pixels outside both
 * ranges are flagged in a bitmap, filtered and counted, and the count is compared with a minimum.
 * The setters have to run before Process, SetBinarizeThreshold ahead of SetGrayThreshold because
 * it resets both grey limits. Process can move the stored borders, so set them again before
 * another page.
 */
#include "Analysis/Gray/CDetectGray.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "Analysis/Gray/DetectGray_FunctionSpace.h"
#include "Image/IpLastError.h"

namespace {

// Figures of one block level: the count of flagged pixels that makes a page grey, the divisor that
// turns the pixel total into a noise floor, and the variance for GaussianFilter. From level to
// level the minimum doubles and the noise floor rises.
struct BlockLevelRow {
    uint32_t minGrayCount;
    uint32_t noiseDivisor;
    double variance;
};

// Block level 1 to 7.
constexpr BlockLevelRow kBlockLevels[7] = {
    {1152, 65536, 1.0}, {2304, 42000, 0.6}, {4608, 32768, 0.7}, {9216, 24576, 0.9},
    {18432, 16384, 1.0}, {36864, 8192, 1.15}, {73728, 4096, 1.3},
};

bool isColour(const tagKDIIMAGEINFO* i) { return i->lSpp == 3; }

// The level of pixel x of a row: the sample, or the luminance of a colour pixel.
inline uint8_t level(const uint8_t* row, int32_t x, bool colour) {
    if (!colour) return row[x];
    const uint8_t* p = row + 3 * static_cast<size_t>(x);
    // The weights add up to 1024, which the shift divides out, so a pixel of 200, 200, 200 keeps
    // level 200.
    return static_cast<uint8_t>((307u * p[0] + 604u * p[1] + 113u * p[2]) >> 10);
}

inline int64_t diff(const uint32_t* h, int32_t a, int32_t b) {
    return static_cast<int64_t>(h[a]) - static_cast<int64_t>(h[b]);
}

}  // namespace

int32_t CDetectGray::Process(const tagKDIIMAGEINFO* image) { return MainProcess(image); }

void CDetectGray::SetBinarizeThreshold(uint8_t v) { m_bySplit = m_byGrayLow = m_byGrayHigh = v; }

void CDetectGray::SetWhiteThreshold(uint8_t v) { m_byWhite = v; }

void CDetectGray::SetGrayThreshold(uint8_t v) {
    // With a split of 128, a value of 200 becomes the upper limit and 60 the lower one; 128 itself
    // goes to the lower.
    if (v > m_bySplit)
        m_byGrayHigh = v;
    else
        m_byGrayLow = v;
}

void CDetectGray::SetBlockThreshold(int32_t level) {
    if (level < 1 || level > 7) {
        m_lBlockLevel = 2;
        m_dwMinGrayCount = 2304;
        m_dwNoiseDivisor = 65536;
        m_dVariance = 0.6;
        return;
    }
    const BlockLevelRow& r = kBlockLevels[level - 1];
    m_lBlockLevel = level;
    m_dwMinGrayCount = r.minGrayCount;
    m_dwNoiseDivisor = r.noiseDivisor;
    m_dVariance = r.variance;
}

void CDetectGray::SetImageBorder(int32_t top, int32_t bottom) {
    m_lTop = std::max(top, 0);
    m_lBottom = std::max(bottom, 0);
}

void CDetectGray::SetSideMargin(int32_t left, int32_t right) {
    m_lLeft = std::max(left, 0);
    m_lRight = std::max(right, 0);
}

int32_t CDetectGray::InitFromImage(const tagKDIIMAGEINFO* image) {
    const int32_t r = std::min(image->lXResolution, image->lYResolution);
    if (r <= 0) return 0;
    // The factor grows with the square of the lower resolution: at 300 it is 90000 / 22500 = 4, at
    // 150 or less it is 1.
    const int64_t factor = std::max<int64_t>(1, static_cast<int64_t>(r) * r / 22500);
    m_dwMinGrayCount = static_cast<uint32_t>(std::min<int64_t>(m_dwMinGrayCount * factor, UINT32_MAX));
    const int32_t height = image->lHeight;
    if (m_lBottom > m_lTop) {
        const int32_t m = static_cast<int32_t>(static_cast<int64_t>(image->lYResolution) * 5000 / 25400);
        // At a resolution of 300 the trim is 59 lines at each end. It applies only to an area
        // taller than both trims together, so the top stays above the bottom.
        if (static_cast<int64_t>(m_lBottom) - m_lTop > 2 * static_cast<int64_t>(m)) {
            m_lTop += m;
            m_lBottom -= m;
        }
        m_lTop = std::clamp(m_lTop, 0, height);
        m_lBottom = std::clamp(m_lBottom, 0, height);
    } else {
        m_lTop = 0;
        m_lBottom = height;
    }
    if (static_cast<int64_t>(m_lLeft) + m_lRight >= image->lWidth) m_lLeft = m_lRight = 0;
    return 1;
}

void CDetectGray::GetHistgram(const tagKDIIMAGEINFO* image, uint32_t* histogram) const {
    const bool colour = isColour(image);
    const int32_t end = image->lWidth - m_lRight;
    const int32_t bottom = std::min(m_lBottom, image->lHeight);
    for (int32_t y = std::max(m_lTop, 0); y < bottom; ++y) {
        const uint8_t* row = image->lpImage + static_cast<size_t>(y) * static_cast<size_t>(KdiRowStep(*image));
        for (int32_t x = m_lLeft; x < end; ++x) ++histogram[level(row, x, colour)];
    }
}

int32_t CDetectGray::IsWhiteImage(const uint32_t* h) const {
    const int32_t w = m_byWhite;
    int32_t first = -1;
    int32_t last = -1;
    uint64_t below = 0;
    for (int32_t i = 0; i < w; ++i) {
        if (h[i] == 0) continue;
        if (first < 0) first = i;
        last = i;
        below += h[i];
    }
    if (first < 0) return 1;
    for (int32_t i = w; i < 256; ++i)
        if (h[i] != 0) {
            // Levels from the white threshold upward count as one level at the threshold: with a
            // threshold of 238, pixels at 230 and 250 give a spread of 8.
            last = w;
            break;
        }
    // A narrow spread on one side of the grey limits means a page of one tone, so an evenly dark
    // page returns 1 as well.
    if (last - first <= 9 && first < m_byGrayLow && last < m_byGrayLow) return 1;
    if (last - first <= 9 && first > m_byGrayHigh && last > m_byGrayHigh) return 1;
    if (below < m_dwMinGrayCount) return 1;
    return 0;
}

bool CDetectGray::PeakRange(const uint32_t* h, int32_t peak, int32_t lower, int32_t upper, uint32_t tol,
                            int32_t& low, int32_t& high, int32_t& best) const {
    // A coarse bucket also draws on the 4 levels below its own, so the search starts there: peak 3
    // looks at levels 20 to 35.
    const int32_t lo = std::max(8 * peak - 4, 0);
    const int32_t hi = std::min(8 * peak + 12, 255);
    best = lo;
    for (int32_t x = lo + 1; x < hi; ++x)
        if (diff(h, x, best) > static_cast<int64_t>(tol)) best = x;
    // The foot of the peak is sought downhill, starting 8 levels beside it; a rise of up to tol is
    // passed over as noise.
    int32_t a = std::max(best - 8, 0);
    while (a > lower && a > 0 && static_cast<int64_t>(h[a]) <= static_cast<int64_t>(h[a + 1]) + tol) --a;
    int32_t b = std::min(best + 8, 255);
    while (b < upper && b < 255 && static_cast<int64_t>(h[b]) <= static_cast<int64_t>(h[b - 1]) + tol) ++b;
    int32_t na = a;
    int32_t nb = b;
    // A second, narrower range shrinks to 32 levels by dropping the end with the smaller count,
    // the upper one on a tie. It replaces a foot whose own count is still above tol.
    while (nb - na + 1 > 32) {
        if (h[na] < h[nb])
            ++na;
        else
            --nb;
    }
    low = h[a] <= tol ? a : na;
    high = h[b] <= tol ? b : nb;
    return true;
}

int32_t CDetectGray::DetectHistgram(uint32_t* h, KdiToneRanges& ranges) const {
    const int32_t S = m_bySplit;
    const int32_t W = m_byWhite;
    const int32_t GL = m_byGrayLow;
    const int32_t GH = m_byGrayHigh;
    const KdiToneRanges none{S, S, S, S};
    const KdiToneRanges deflt{0, GL, GH, 255};

    uint64_t total = 0;
    for (int i = 0; i < 256; ++i) total += h[i];
    const uint32_t n = static_cast<uint32_t>(total);
    const uint32_t d = m_dwNoiseDivisor ? m_dwNoiseDivisor : 1;
    // For 8,000,000 pixels and a divisor of 65536, noise is 122, edge 976 and tol 122.
    const uint32_t noise = n / d;
    const uint32_t edge = static_cast<uint32_t>(static_cast<uint64_t>(n) * 8 / d);
    const uint32_t tol = edge / 8;

    uint32_t f[64] = {};
    for (int i = 0; i < 64; ++i)
        for (int k = 0; k < 4; ++k)
            if (h[4 * i + k] > noise) f[i] += h[4 * i + k];
    DetectGray_FunctionSpace::GaussianFilter(f, 64, m_dVariance);

    uint32_t c[32] = {};
    for (int j = 0; j < 32; ++j) {
        // Each 8-level bucket takes its even 4-level bucket whole and half of the odd one on
        // either side.
        c[j] = f[2 * j];
        if (j >= 1) c[j] += f[2 * j - 1] / 2;
        if (j <= 30) c[j] += f[2 * j + 1] / 2;
    }
    c[31] += f[63];

    DetectGray_FunctionSpace::HistgramToWhite(h, 256, W);
    DetectGray_FunctionSpace::HistgramToWhite(c, 32, W / 8);

    const int32_t s = S / 8;
    bool rising = true;
    int32_t peaks = 0;
    int32_t p1 = s;
    int32_t p2 = 31;
    auto scan = [&](int32_t from, int32_t to) {
        // A peak is the bucket before a drop of at least edge, provided a rise came first; smaller
        // steps leave the state alone. rising starts as true, so a drop straight from bucket 0
        // counts too. The state carries over from the dark scan to the light one.
        for (int32_t x = from; x < to; ++x) {
            const int64_t dd = static_cast<int64_t>(c[x]) - static_cast<int64_t>(c[x + 1]);
            if ((dd < 0 ? -dd : dd) < static_cast<int64_t>(edge)) continue;
            if (dd <= 0) {
                rising = true;
            } else if (rising) {
                if (peaks == 0) p1 = x;
                if (peaks == 1) p2 = x;
                ++peaks;
                rising = false;
            }
        }
    };
    scan(0, s);
    if (peaks >= 2 || (peaks == 0 && s >= 1 && c[s - 1] != 0)) {
        ranges = none;
        return 1;
    }
    scan(s, 31);
    if (peaks >= 3 || (peaks == 2 && (p1 > s || rising))) {
        ranges = none;
        return 1;
    }
    // Without a peak, or with one in the white bucket alone, there is nothing to measure, so the
    // grey limits themselves bound the ranges.
    if (peaks == 0 || (peaks == 1 && p1 == W / 8)) {
        ranges = deflt;
        return 1;
    }
    int32_t darkLow, darkHigh, lightLow, lightHigh, best1, best2;
    PeakRange(h, p1, 0, GL, tol, darkLow, darkHigh, best1);
    PeakRange(h, p2, GH, 255, tol, lightLow, lightHigh, best2);
    if (best1 > GL || GH > std::max(8 * p2 - 4, 0)) {
        ranges = none;
        return 1;
    }
    ranges = {darkLow, std::min(darkHigh, GL), std::max(lightLow, GH), lightHigh};
    return 1;
}

int32_t CDetectGray::GetGrayFlagImage(const tagKDIIMAGEINFO* image, std::vector<uint8_t>& storage,
                                      tagKDIIMAGEINFO* flags, const KdiToneRanges& r) const {
    const int32_t width = image->lWidth - m_lLeft - m_lRight;
    const int32_t rows = image->lHeight;
    if (width <= 0 || rows <= 0) return IP_ERR_BAD_IMAGE;
    const int32_t bpr = (width + 7) / 8;
    try {
        storage.assign(static_cast<size_t>(bpr) * static_cast<size_t>(rows), 0);
    } catch (const std::bad_alloc&) {
        return IP_ERR_NO_MEMORY;
    }
    bool grey[256];
    for (int v = 0; v < 256; ++v)
        grey[v] = !((v >= r.darkLow && v <= r.darkHigh) || (v >= r.lightLow && v <= r.lightHigh));
    const bool colour = isColour(image);
    // Only whole groups of 8 pixels are examined: a width of 20 gives 3 bytes a row, and the last
    // 4 pixels start out unflagged.
    const int32_t groups = width / 8;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = image->lpImage + static_cast<size_t>(y) * static_cast<size_t>(KdiRowStep(*image));
        uint8_t* out = storage.data() + static_cast<size_t>(y) * static_cast<size_t>(bpr);
        for (int32_t g = 0; g < groups; ++g) {
            uint8_t byte = 0;
            for (int32_t k = 0; k < 8; ++k)
                if (grey[level(row, m_lLeft + 8 * g + k, colour)]) byte |= static_cast<uint8_t>(0x80u >> k);
            out[g] = byte;
        }
    }
    if (int32_t rc = DetectGray_FunctionSpace::CompressWnd(storage.data(), bpr, rows, 2, 2)) return rc;
    if (int32_t rc = DetectGray_FunctionSpace::ExtendWnd(storage.data(), bpr, rows, 2, 2)) return rc;
    *flags = tagKDIIMAGEINFO{};
    flags->dwSize = KDIIMAGEINFO_SIZE;
    // The descriptor points into storage, so storage has to outlive it and must not be resized
    // meanwhile.
    flags->lpImage = storage.data();
    flags->lWidth = width;
    flags->lHeight = rows;
    flags->lSync = bpr;
    flags->tImageSize = static_cast<uint32_t>(storage.size());
    flags->lBps = 1;
    flags->lSpp = 1;
    flags->lXResolution = image->lXResolution;
    flags->lYResolution = image->lYResolution;
    return 0;
}

uint32_t CDetectGray::GetGrayFieldCount(const tagKDIIMAGEINFO* flags) const {
    uint32_t count = 0;
    const int32_t bottom = std::min(m_lBottom, flags->lHeight);
    for (int32_t y = std::max(m_lTop, 0); y < bottom; ++y) {
        const uint8_t* row = flags->lpImage + static_cast<size_t>(y) * static_cast<size_t>(flags->lSync);
        int32_t i = 0;
        // Rows are not padded to 8 bytes: one of 19 bytes is taken as two words and three single
        // bytes.
        for (; i + 8 <= flags->lSync; i += 8) {
            uint64_t word;
            std::memcpy(&word, row + i, 8);
            count += static_cast<uint32_t>(std::popcount(word));
        }
        for (; i < flags->lSync; ++i) count += static_cast<uint32_t>(std::popcount(row[i]));
    }
    return count;
}

int32_t CDetectGray::MainProcess(const tagKDIIMAGEINFO* image) {
    const int32_t configuredLevel = m_lBlockLevel;
    InitFromImage(image);
    uint32_t hist[256] = {};
    GetHistgram(image, hist);
    if (IsWhiteImage(hist)) {
        m_lGrayFlag = 0;
        m_lGrayCount = -1;
        return 0;
    }
    bool found = false;
    KdiToneRanges kept{};
    for (int32_t k = 1; k <= std::min(configuredLevel, 7); ++k) {
        SetBlockThreshold(k);
        uint32_t work[256];
        // DetectHistgram changes the histogram it is given, so each level starts from a fresh
        // copy.
        std::memcpy(work, hist, sizeof(work));
        KdiToneRanges r{};
        DetectHistgram(work, r);
        // Four equal values at the split are the sign for tones that cannot be told apart. With
        // equal grey limits the default ranges would match it too, so the test is then switched
        // off.
        const bool ignored = r.darkHigh == m_bySplit && r.darkHigh == r.lightLow && m_byGrayLow != m_byGrayHigh;
        if (ignored) continue;
        if (r.lightHigh >= m_byWhite) r.lightHigh = 255;
        // A later level overwrites an earlier one, so the highest usable level decides.
        kept = r;
        found = true;
    }
    // This also puts back the table's own minimum for the final comparison; the count scaled by
    // resolution has served only IsWhiteImage.
    SetBlockThreshold(configuredLevel);
    if (!found) {
        m_lGrayFlag = 1;
        m_lGrayCount = static_cast<int32_t>(static_cast<int64_t>(image->lWidth) * image->lHeight);
        return 0;
    }
    std::vector<uint8_t> storage;
    tagKDIIMAGEINFO flags{};
    if (int32_t rc = GetGrayFlagImage(image, storage, &flags, kept)) return rc;
    const uint32_t count = GetGrayFieldCount(&flags);
    m_lGrayCount = static_cast<int32_t>(count);
    m_lGrayFlag = count >= m_dwMinGrayCount ? 1 : 0;
    return 0;
}
