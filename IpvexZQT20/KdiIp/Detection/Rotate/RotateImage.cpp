/*
 * Turns a slanted document in a scanned picture upright, as a whole page or band by band through
 * an engine handle. Init turns the top edge into a direction in 1/4096 units. Rotate then lays
 * down the background and either copies lines straight across, when the edge is level, or samples
 * along slanted lines from a sliding window of source lines. Row counters and window persist
 * between calls, so bands must arrive in order from the top, after CreateRotateImageHandle and
 * before ReleaseRotateImageHandle. The page path can also measure text slant on a reduced grey
 * copy and turn the corners by that angle first.
 */
#include "Detection/Rotate/RotateImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Image/IpLastError.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Unit of the 12-bit fixed-point positions and direction factors: 4096 is one pixel, so 10240
// means 2.5. The shifts by 12 and 24, the constants in RoundAway and the weights in MixColour
// depend on this value and must change with it.
constexpr int64_t kOne = 4096;

// Largest whole r with r * r <= v, so 24 gives 4 and 25 gives 5; zero and negative input give 0.
// The double is only a first guess, since it cannot hold every 64-bit value exactly, and the two
// loops move it to the exact floor.
int64_t ISqrt(int64_t v) {
    if (v <= 0) return 0;
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Length in pixels with the fraction cut: (0,0) to (300,400) gives 500, (0,0) to (10,1) gives 10.
// For a horizontal or vertical pair one difference is zero, so the sum is already the length and
// no root is needed.
int32_t Distance(KdiPoint32 a, KdiPoint32 b) {
    const int64_t dx = static_cast<int64_t>(b.x) - a.x;
    const int64_t dy = static_cast<int64_t>(b.y) - a.y;
    if (dx == 0 || dy == 0) return static_cast<int32_t>(std::llabs(dx + dy));
    return static_cast<int32_t>(ISqrt(dx * dx + dy * dy));
}

// Fixed point to whole pixels, rounded away from zero: 4096 gives 1, 4097 gives 2 and -1 gives -1.
// The far corners in Init therefore never fall short of the exact position.
int64_t RoundAway(int64_t v) { return v >= 0 ? (v + 4095) / 4096 : -((-v + 4095) / 4096); }

#if defined(__SSE2__)
// One colour sample mixed from the four around it: `up` holds the upper two pixels side by
// side (and two bytes more that are read but not used), `down` the lower two. The sum is
// the four-weight one factored, gy (a gx + b fx) + fy (c gx + d fx), with each bracket split
// into its bits above and below the eighth so that every product fits the 16-bit multiply;
// the whole stays exact and below 2^32.
inline void MixColour(unsigned char* out, const unsigned char* up, const unsigned char* down, uint32_t fx,
                      uint32_t fy) {
    const __m128i zero = _mm_setzero_si128();
    __m128i u = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(up)), zero);
    __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(down)), zero);
    u = _mm_unpacklo_epi16(u, _mm_srli_si128(u, 6));  // left and right sample of each channel paired
    d = _mm_unpacklo_epi16(d, _mm_srli_si128(d, 6));
    // Each 32-bit lane carries the left weight in its low half and the right weight in its high
    // half, matching the sample pairs above. Both are at most 4096, so they stay positive as
    // signed 16-bit factors.
    const __m128i wx = _mm_set1_epi32(static_cast<int>((4096 - fx) | (fx << 16)));
    const __m128i wy = _mm_set1_epi32(static_cast<int>((4096 - fy) | (fy << 16)));
    const __m128i top = _mm_madd_epi16(u, wx);  // below 2^20
    const __m128i bottom = _mm_madd_epi16(d, wx);
    const __m128i low8 = _mm_set1_epi32(255);
    // The upper row goes into the low half and the lower row into the high half, so one
    // multiply-add with wy blends the two rows. A full channel gives top = 255 * 4096 = 1044480,
    // which splits into 4080 and 0; unsplit it would not fit 16 bits.
    const __m128i high = _mm_or_si128(_mm_srli_epi32(top, 8), _mm_slli_epi32(_mm_srli_epi32(bottom, 8), 16));
    const __m128i low = _mm_or_si128(_mm_and_si128(top, low8), _mm_slli_epi32(_mm_and_si128(bottom, low8), 16));
    const __m128i sum = _mm_add_epi32(_mm_slli_epi32(_mm_madd_epi16(high, wy), 8), _mm_madd_epi16(low, wy));
    // The shift has to be the unsigned one, because the sum can pass 2^31. The fraction is cut, as
    // in the scalar path.
    __m128i r = _mm_srli_epi32(sum, 24);
    r = _mm_packs_epi32(r, r);
    r = _mm_packus_epi16(r, r);
    const uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(r));
    // The fourth lane holds leftovers of the pairing; copying three bytes keeps it out of the next
    // pixel.
    std::memcpy(out, &v, 3);
}
constexpr bool kMixColour = true;
#else
// Lets DrawLineOf name the function on builds without SSE2, where kMix is false and the call is
// dropped.
inline void MixColour(unsigned char*, const unsigned char*, const unsigned char*, uint32_t, uint32_t) {}
constexpr bool kMixColour = false;
#endif

int32_t BitsOf(const tagKDIIMAGEINFO* i) { return i->lBps * i->lSpp; }

unsigned char* RowOf(const tagKDIIMAGEINFO* i, int64_t y) {
    return i->lpImage + static_cast<size_t>(y) * static_cast<size_t>(i->lSync);
}

}  // namespace

// Reads the record, checks the corners and derives the direction, the far corners and the window
// size. When there is nothing to draw it returns 0 with m_bFinished set, so that Rotate still lays
// down the background.
int32_t CRotateImage::Init(tagROTATEINFO* info) {
    if (info->dwSize != ROTATEINFO_SIZE || info->lBitCount <= 7) return IP_ERR_BAD_IMAGE;
    m_lt = info->ptLeftTop;
    m_lb = info->ptLeftBottom;
    m_rt = info->ptRightTop;
    m_rb = info->ptRightBottom;
    // Bounding box of the corners as given. It is taken before two of them are recomputed below,
    // and CutOut and MeasureBackground work from these values.
    m_left = std::min(m_lt.x, m_lb.x);
    m_top = std::min(m_lt.y, m_rt.y);
    m_right = std::max(m_rt.x, m_rb.x);
    m_bottom = std::max(m_lb.y, m_rb.y);
    // Right corners may not lie left of the left ones, nor bottom corners above the top ones. This
    // keeps m_cos from going negative, so source positions never move up as destination rows
    // advance, which the sliding window relies on.
    if (m_rt.x < m_lt.x || m_rb.x < m_lb.x || m_lb.y < m_lt.y || m_rb.y < m_rt.y || m_left >= m_right ||
        m_top >= m_bottom)
        return IP_ERR_BAD_IMAGE;
    if (info->lSrcWidth <= 0 || info->lPaperWidth <= 0 || info->lPaperHeight <= 0) return IP_ERR_BAD_IMAGE;
    m_srcWidth = info->lSrcWidth;
    m_paperWidth = info->lPaperWidth;
    m_paperHeight = info->lPaperHeight;
    m_channels = info->lBitCount >= 24 ? 3 : 1;
    m_bytesPerLine = m_srcWidth * m_channels;
    m_bRightAnchor = info->bRightAnchor != 0;
    m_bNearest = info->bInterpolate == 0;
    m_bFill = info->lBackMode != 0;
    m_bDetectBack = info->lBackMode == 1;
    m_backColor = info->dwBackColor;
    m_drawn = 0;
    m_received = 0;
    m_cos = kOne;
    m_sin = 0;
    m_bFinished = false;
    if (m_left >= m_srcWidth || m_right < 0 || m_bottom < 0) {
        m_bFinished = true;
        return 0;
    }
    const int64_t dx = static_cast<int64_t>(m_rt.x) - m_lt.x;
    const int64_t dy = static_cast<int64_t>(m_rt.y) - m_lt.y;
    const int64_t len = ISqrt(dx * dx + dy * dy);
    // The top corners can coincide even though the box is not empty, because the bottom edge may
    // be wider; without this exit the divisions below would be by zero.
    if (len == 0) {
        m_bFinished = true;
        return 0;
    }
    // A top edge with dx 3000 and dy 40 has len 3000, so m_cos is 4096 and m_sin is 40 * 4096 /
    // 3000 = 54.
    m_cos = dx * kOne / len;
    m_sin = dy * kOne / len;
    // A drop smaller than one unit counts as level: 1 line over 5000 pixels gives 4096 / 5000 = 0,
    // and CutOut is used.
    m_bLevel = m_sin == 0;
    // With m_cos at 0, successive destination rows would never move down the source.
    if (!m_bLevel && m_cos == 0) return IP_ERR_80000001;
    const int64_t m = RoundAway(m_cos * m_paperWidth);
    const int64_t n = RoundAway(m_sin * m_paperWidth);
    // The paper width need not equal the measured edge, so one end stays fixed and the other is
    // placed m_paperWidth along the same direction. With the right anchor the right corners stay,
    // and a difference in width shows on the left.
    if (m_bRightAnchor) {
        m_lt = KdiPoint32{static_cast<int32_t>(m_rt.x - m), static_cast<int32_t>(m_rt.y - n)};
        m_lb = KdiPoint32{static_cast<int32_t>(m_rb.x - m), static_cast<int32_t>(m_rb.y - n)};
    } else {
        m_rt = KdiPoint32{static_cast<int32_t>(m_lt.x + m), static_cast<int32_t>(m_lt.y + n)};
        m_rb = KdiPoint32{static_cast<int32_t>(m_lb.x + m), static_cast<int32_t>(m_lb.y + n)};
    }
    const int64_t fdx = static_cast<int64_t>(m_rt.x) - m_lt.x;
    const int64_t fdy = static_cast<int64_t>(m_rt.y) - m_lt.y;
    int64_t cap = 1;
    // Source lines crossed by one slanted row, rounded up, with four to spare. For fdx 3000, fdy
    // 40 and a source 3200 wide: 3200 * 40 / 3000 rounds up to 43, so the window holds 47 lines.
    if (fdx != 0) {
        const int64_t num = std::llabs(std::max<int64_t>(fdx, m_srcWidth) * fdy);
        const int64_t den = std::llabs(fdx);
        cap = (num + den - 1) / den;
    }
    cap += 4;
    if (cap > INT32_MAX / 2) return IP_ERR_NO_MEMORY;
    m_capacity = static_cast<int32_t>(cap);
    info->lWindowLines = m_capacity;
    try {
        m_window.clear();
        // RotateMain pushes lines outside a try block; with the room reserved here and its check
        // against m_capacity, that push does not allocate.
        m_window.reserve(static_cast<size_t>(m_capacity));
        m_private.clear();
    } catch (const std::bad_alloc&) {
        return IP_ERR_NO_MEMORY;
    }
    m_winTop = 0;
    return 0;
}

void CRotateImage::Release() {
    m_window.clear();
    m_window.shrink_to_fit();
    m_private.clear();
    m_private.shrink_to_fit();
}

// Replaces m_backColor by the mean of the pixels outside the document's box that lie beyond the
// reference colour. It clears m_bDetectBack first, so the measurement is tried once per engine.
int32_t CRotateImage::MeasureBackground(tagKDIIMAGEINFO* src) {
    m_bDetectBack = false;
    if (src->lXResolution <= 0 || src->lYResolution <= 0) return IP_ERR_BAD_IMAGE;
    // Pixels per millimetre, cut to whole ones: 300 dpi gives 11. The box is widened by this much
    // so that the document's border does not enter the mean.
    const int32_t mmx = static_cast<int32_t>(static_cast<int64_t>(src->lXResolution) * 1000 / 25400);
    const int32_t mmy = static_cast<int32_t>(static_cast<int64_t>(src->lYResolution) * 1000 / 25400);
    const int32_t w = src->lWidth;
    const int32_t h = src->lHeight;
    const int32_t l = m_left - mmx, r = m_right + mmx, t = m_top - mmy, b = m_bottom + mmy;
    const unsigned char ref[3] = {static_cast<unsigned char>(m_backColor), static_cast<unsigned char>(m_backColor >> 8),
                                  static_cast<unsigned char>(m_backColor >> 16)};
    // The first channel of the reference decides the direction for all channels: above 128 only
    // pixels brighter in every channel count, otherwise only darker ones. The comparison is
    // strict, so pixels equal to the reference are left out.
    const bool brighter = ref[0] > 128;
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count = 0;
    auto take = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // Clipping to the picture also turns a strip that lies wholly outside into an empty loop.
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, w);
        y1 = std::min(y1, h);
        for (int32_t y = y0; y < y1; ++y) {
            const unsigned char* row = RowOf(src, y);
            for (int32_t x = x0; x < x1; ++x) {
                const unsigned char* p = row + static_cast<size_t>(x) * m_channels;
                bool ok = true;
                for (int32_t c = 0; c < m_channels && ok; ++c) ok = brighter ? p[c] > ref[c] : p[c] < ref[c];
                if (!ok) continue;
                for (int32_t c = 0; c < m_channels; ++c) sum[c] += p[c];
                ++count;
            }
        }
    };
    take(0, 0, w, t);          // above
    take(0, t, l, b);          // left
    take(r + 1, t, w, b);      // right
    take(0, b + 1, w, h);      // below
    // No pixel qualified, so there is no mean to divide out. Filling is switched off and the
    // destination keeps what the caller put there.
    if (count == 0) {
        m_bFill = false;
        return 0;
    }
    uint32_t colour = 0;
    for (int32_t c = 0; c < m_channels; ++c) colour |= static_cast<uint32_t>(sum[c] / count) << (8 * c);
    m_backColor = colour;
    return 0;
}

// Paints the full width and height of the band, also beyond the paper size. It must run before
// drawing, which writes only pixels that hit the source. The low byte of the colour goes into the
// first byte of a pixel.
void CRotateImage::FillBand(tagKDIIMAGEINFO* dst) const {
    for (int32_t y = 0; y < dst->lHeight; ++y) {
        unsigned char* row = RowOf(dst, y);
        if (m_channels == 1) {
            std::memset(row, static_cast<int>(m_backColor & 0xFF), static_cast<size_t>(dst->lWidth));
        } else {
            for (int32_t x = 0; x < dst->lWidth; ++x) {
                row[3 * x] = static_cast<unsigned char>(m_backColor);
                row[3 * x + 1] = static_cast<unsigned char>(m_backColor >> 8);
                row[3 * x + 2] = static_cast<unsigned char>(m_backColor >> 16);
            }
        }
    }
}

const unsigned char* CRotateImage::Kept(int64_t absLine) const {
    const int64_t i = absLine - m_winTop;
    if (i < 0 || i >= static_cast<int64_t>(m_window.size())) return nullptr;
    return m_window[static_cast<size_t>(i)];
}

// Moves the window's start down. The count is limited to the lines present, so m_winTop advances
// by exactly the number removed and Kept stays correct.
void CRotateImage::DropFront(int64_t count) {
    count = std::min<int64_t>(count, static_cast<int64_t>(m_window.size()));
    if (count <= 0) return;
    m_window.erase(m_window.begin(), m_window.begin() + count);
    // m_private can be shorter than m_window, since lines of the current band have no copy yet.
    // Erasing moves the remaining vectors but not their heap buffers, so the pointers in m_window
    // stay valid.
    if (!m_private.empty())
        m_private.erase(m_private.begin(), m_private.begin() + std::min<int64_t>(count, static_cast<int64_t>(m_private.size())));
    m_winTop += count;
}

// Picks the variant once per line, so the pixel loop does not test channel count or interpolation
// mode.
void CRotateImage::DrawLine(int64_t k, unsigned char* row, bool lastPiece) const {
    if (m_channels == 3)
        m_bNearest ? DrawLineOf<3, true>(k, row, lastPiece) : DrawLineOf<3, false>(k, row, lastPiece);
    else
        m_bNearest ? DrawLineOf<1, true>(k, row, lastPiece) : DrawLineOf<1, false>(k, row, lastPiece);
}

template <int Channels, bool Nearest>
void CRotateImage::DrawLineOf(int64_t k, unsigned char* row, bool lastPiece) const {
    // Row k starts k steps down the left edge, which is perpendicular to the top edge. With m_sin
    // 54, row 100 starts 5400 / 4096, about 1.3 pixels, further left than row 0; each pixel then
    // steps by (m_cos, m_sin).
    int64_t px = static_cast<int64_t>(m_lt.x) * kOne - k * m_sin;
    int64_t py = static_cast<int64_t>(m_lt.y) * kOne + k * m_cos;
    const int64_t maxX = static_cast<int64_t>(m_srcWidth - 1) * kOne;
    const int64_t lastLine = m_winTop + static_cast<int64_t>(m_window.size()) - 1;
    const unsigned char* const* window = m_window.data();
    // Inside these bounds a sample has both neighbours in its row and the next line kept, so
    // it needs none of the tests below: px in [0, maxX), py in [innerTop, innerEnd).
    // The colour mix reads two bytes beyond the right neighbour, which must still lie in the
    // line: px below (width - 2) pixels there.
    constexpr bool kMix = kMixColour && Channels == 3 && !Nearest;
    const int64_t innerTop = std::max<int64_t>(0, m_winTop * kOne);
    const int64_t innerEnd = lastLine * kOne;
    const int64_t innerRight = kMix ? maxX - kOne : maxX;
    for (int32_t i = 0; i < m_paperWidth; ++i, px += m_cos, py += m_sin) {
        unsigned char* out = row + static_cast<size_t>(i) * Channels;
        const unsigned char *r0, *r1;
        int64_t sx, sx1;
        if (px >= 0 && px < innerRight && py >= innerTop && py < innerEnd) {
            const int64_t sy = py >> 12;
            r0 = window[sy - m_winTop];
            r1 = window[sy - m_winTop + 1];
            sx = px >> 12;
            if constexpr (kMix) {
                MixColour(out, r0 + sx * 3, r1 + sx * 3, static_cast<uint32_t>(px & (kOne - 1)),
                          static_cast<uint32_t>(py & (kOne - 1)));
                continue;
            }
            sx1 = sx + 1;
        } else {
            if (px < 0 || py < 0 || px > maxX) continue;
            const int64_t sy = py / kOne;
            if (lastPiece && sy > lastLine) continue;
            r0 = Kept(sy);
            if (!r0) continue;
            r1 = Kept(sy + 1);
            // Below the last kept line there is nothing to mix with, so that line stands in for
            // its own neighbour; the last column is treated likewise.
            if (!r1) r1 = r0;
            sx = px / kOne;
            sx1 = std::min<int64_t>(sx + 1, m_srcWidth - 1);
        }
        const unsigned char* a = r0 + sx * Channels;
        if constexpr (Nearest) {
            // The position is cut, not rounded: 10.9 reads pixel 10.
            for (int c = 0; c < Channels; ++c) out[c] = a[c];
        } else {
            // The bilinear weights of the four neighbours, the same for every channel; the
            // sum below is the nested form multiplied out, exact in integers. The weights add
            // up to 2^24, so the sum of 8-bit samples stays below 2^32.
            const uint32_t fx = static_cast<uint32_t>(px & (kOne - 1)), fy = static_cast<uint32_t>(py & (kOne - 1));
            const uint32_t gx = static_cast<uint32_t>(kOne) - fx, gy = static_cast<uint32_t>(kOne) - fy;
            const uint32_t w00 = gx * gy, w01 = fx * gy, w10 = gx * fy, w11 = fx * fy;
            const unsigned char* b = r0 + sx1 * Channels;
            const unsigned char* d0 = r1 + sx * Channels;
            const unsigned char* d1 = r1 + sx1 * Channels;
            for (int c = 0; c < Channels; ++c)
                out[c] = static_cast<unsigned char>((a[c] * w00 + b[c] * w01 + d0[c] * w10 + d1[c] * w11) >> 24);
        }
    }
}

// Takes source lines one at a time and draws destination rows as soon as the window covers them.
// It stops when the band is full, so the next band has to start at the first line not counted in
// lLinesUsed.
int32_t CRotateImage::RotateMain(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info) {
    const int64_t room = std::min<int64_t>(dst->lHeight, m_paperHeight - m_drawn);
    int64_t bandDrawn = 0;
    // Lines above the higher of the two top corners are counted but not stored; one extra line is
    // kept as slack.
    const int64_t firstKept = std::max<int64_t>(0, std::min(m_lt.y, m_rt.y) - 1);
    // Draws every destination line the kept lines can complete.
    auto drawReady = [&](bool lastPiece) {
        while (bandDrawn < room) {
            const int64_t k = m_drawn;
            const int64_t py = static_cast<int64_t>(m_lt.y) * kOne + k * m_cos;
            const int64_t qy = static_cast<int64_t>(m_rt.y) * kOne + k * m_cos;
            if (py < 0 && qy < 0) {
                const int64_t skip = std::clamp<int64_t>(std::max(-py, -qy) / std::max<int64_t>(m_cos, 1), 1,
                                                         room - bandDrawn);
                m_drawn += skip;
                bandDrawn += skip;
                continue;
            }
            const int64_t lowest = std::max(py, qy);
            if (lastPiece) {
                // Too few lines remain to interpolate between, so the rest of the band is counted
                // as drawn and keeps its background.
                if (m_window.size() < 2) {
                    const int64_t rest = room - bandDrawn;
                    m_drawn += rest;
                    bandDrawn += rest;
                    break;
                }
            } else if (lowest / kOne + 1 >= m_winTop + static_cast<int64_t>(m_window.size())) {
                break;  // wait for the next source lines
            }
            DrawLine(k, RowOf(dst, bandDrawn), lastPiece);
            ++m_drawn;
            ++bandDrawn;
            // Topmost source position of the next row. Lines above it are no longer needed, and
            // dropping them makes room within m_capacity.
            const int64_t next = std::min(py, qy) + m_cos;
            if (next > 0) DropFront(next / kOne - m_winTop);
        }
    };
    int64_t used = 0;
    for (int32_t y = 0; y < src->lHeight && bandDrawn < room; ++y) {
        ++m_received;
        ++used;
        if (m_received - 1 < firstKept) continue;
        // After the window has run empty its old start is out of date, so it restarts at the
        // current line.
        if (m_window.empty()) m_winTop = m_received - 1;
        if (static_cast<int32_t>(m_window.size()) >= m_capacity) {
            info->lLinesDrawn = static_cast<int32_t>(bandDrawn);
            info->lLinesUsed = static_cast<int32_t>(used);
            return IP_ERR_BAD_IMAGE;  // never stored past the window
        }
        m_window.push_back(RowOf(src, y));
        drawReady(false);
    }
    if (m_drawn < m_paperHeight) {
        if (!info->bPage) {
            try {
                // The window points into the caller's band, which may be reused before the next
                // call, so the lines still needed are copied. Lines already held from an earlier
                // band are recognised by their pointer and not copied again.
                m_private.resize(m_window.size());
                for (size_t i = 0; i < m_window.size(); ++i) {
                    if (m_private[i].empty() || m_private[i].data() != m_window[i]) {
                        std::vector<unsigned char> copy(m_window[i], m_window[i] + m_bytesPerLine);
                        m_private[i] = std::move(copy);
                        m_window[i] = m_private[i].data();
                    }
                }
            } catch (const std::bad_alloc&) {
                return IP_ERR_NO_MEMORY;
            }
        } else {
            // A whole page has no further lines to wait for, so the remaining rows are drawn from
            // what is kept.
            drawReady(true);
        }
    }
    info->lLinesDrawn = static_cast<int32_t>(bandDrawn);
    info->lLinesUsed = static_cast<int32_t>(used);
    if (m_drawn >= m_paperHeight) {
        // With the paper complete, the rest of the source counts as consumed, so the caller has no
        // remainder to offer again.
        info->lLinesUsed = src->lHeight;
        Release();
        m_bFinished = true;
    }
    return 0;
}

// Level case: destination row m_drawn is source line m_top + m_drawn, copied without resampling.
// Lines go straight across, so neither window nor private copies are needed.
int32_t CRotateImage::CutOut(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info) {
    const int64_t room = std::min<int64_t>(dst->lHeight, m_paperHeight - m_drawn);
    int64_t bandDrawn = 0;
    if (m_drawn < -static_cast<int64_t>(m_top)) {
        const int64_t skip = std::min<int64_t>(-static_cast<int64_t>(m_top) - m_drawn, room);
        m_drawn += skip;
        bandDrawn += skip;
    }
    const int64_t x0 = std::max<int32_t>(m_lt.x, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(m_lt.x) + m_paperWidth, m_srcWidth);
    // A document reaching left of the source is shifted in the destination: m_lt.x of -3 gives x0
    // 0 and an offset of 3 pixels.
    const int64_t dstOff = x0 - m_lt.x;
    if (x1 <= x0 || dstOff >= dst->lWidth) return IP_ERR_BAD_IMAGE;
    const size_t bytes = static_cast<size_t>(std::min<int64_t>(x1 - x0, dst->lWidth - dstOff) * m_channels);
    int64_t used = 0;
    for (int32_t y = 0; y < src->lHeight && bandDrawn < room; ++y) {
        const int64_t s = m_received++;
        ++used;
        if (s - m_top != m_drawn) continue;
        std::memcpy(RowOf(dst, bandDrawn) + dstOff * m_channels, RowOf(src, y) + x0 * m_channels, bytes);
        ++m_drawn;
        ++bandDrawn;
    }
    info->lLinesDrawn = static_cast<int32_t>(bandDrawn);
    info->lLinesUsed = static_cast<int32_t>(used);
    if (m_drawn >= m_paperHeight) {
        info->lLinesUsed = src->lHeight;
        Release();
        m_bFinished = true;
    }
    return 0;
}

// Handles one band. The depth of both images must match the one given to Init, and both must be at
// least as wide as it announced. The order is measure, fill, draw: the fill needs the measured
// colour, and drawing goes on top.
int32_t CRotateImage::Rotate(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info) {
    if (!src || !dst || !info || !src->lpImage || !dst->lpImage) return IP_ERR_BAD_IMAGE;
    if (BitsOf(src) != 8 && BitsOf(src) != 24) return IP_ERR_BAD_IMAGE;
    if (BitsOf(src) != m_channels * 8 || BitsOf(dst) != BitsOf(src) || dst->lWidth < m_paperWidth ||
        src->lWidth < m_srcWidth)
        return IP_ERR_BAD_IMAGE;
    info->lLinesDrawn = 0;
    info->lLinesUsed = 0;
    if (m_bDetectBack) {
        // The mean is taken around the whole document, which a single band cannot supply.
        if (!info->bPage) return IP_ERR_BAD_IMAGE;
        if (int32_t rc = MeasureBackground(src)) return rc;
    }
    if (m_bFill) FillBand(dst);
    // Comes after the fill, so bands past the end of the paper, or pages with nothing visible,
    // still get their background.
    if (m_bFinished) {
        info->lLinesUsed = src->lHeight;
        return 0;
    }
    return m_bLevel ? CutOut(src, dst, info) : RotateMain(src, dst, info);
}

// The record receives the engine only when Init succeeds; it then owns it until
// ReleaseRotateImageHandle.
int32_t CreateRotateImageHandle(tagROTATEINFO* info) {
    if (!info) return IP_ERR_BAD_IMAGE;
    auto* engine = new (std::nothrow) CRotateImage;
    if (!engine) return IP_ERR_NO_MEMORY;
    if (int32_t rc = engine->Init(info)) {
        delete engine;
        return rc;
    }
    info->hHandle = engine;
    return 0;
}

// A record too short to contain the handle is left alone and reported as success. Clearing the
// pointer makes a second call delete null, which does nothing.
int32_t ReleaseRotateImageHandle(tagROTATEINFO* info) {
    if (!info || info->dwSize < offsetof(tagROTATEINFO, hHandle) + sizeof(void*)) return 0;
    delete info->hHandle;
    info->hHandle = nullptr;
    return 0;
}

namespace {
// True when the caller's record is long enough to contain the field, so that shorter ones are not
// read past their end: a field of 8 bytes at offset 40 needs dwSize 48.
bool HasField(const tagROTATEINFO* info, size_t offset, size_t size) { return info->dwSize >= offset + size; }
}  // namespace

// With a handle this is one band of a running job; without one it is a whole page, including the
// slant handling. RotateImagePage comes back here with a handle set, which ends the round trip.
int32_t RotateImage(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info) {
    if (!info || !src) return IP_ERR_BAD_IMAGE;
    if (BitsOf(src) != 8 && BitsOf(src) != 24) return IP_ERR_BAD_IMAGE;
    if (HasField(info, offsetof(tagROTATEINFO, hHandle), sizeof(void*)) && info->hHandle) {
        if (!dst) return IP_ERR_BAD_IMAGE;
        return info->hHandle->Rotate(src, dst, info);
    }
    return RotateImagePageAndDetectTextSlant(src, dst, info);
}

// Runs a whole job in one call with a temporary engine. Once that is created it is released on
// failure as well as on success.
int32_t RotateImagePage(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info) {
    if (!info || !HasField(info, offsetof(tagROTATEINFO, bPage), 1) || !info->bPage) return IP_ERR_BAD_IMAGE;
    if (int32_t rc = CreateRotateImageHandle(info)) return rc;
    const int32_t rc = RotateImage(src, dst, info);
    ReleaseRotateImageHandle(info);
    return rc;
}

int32_t GetRotateImagePaperSize(tagROTATEINFO* info) {
    if (!info || !HasField(info, offsetof(tagROTATEINFO, lPaperHeight), 4)) return IP_ERR_BAD_IMAGE;
    info->lPaperWidth = Distance(info->ptLeftTop, info->ptRightTop);
    info->lPaperHeight = Distance(info->ptLeftTop, info->ptLeftBottom);
    return 0;
}

namespace {

struct Rot {
    double c, s;
};

// Turns p about centre and cuts the result to whole pixels. As y counts downwards, a positive
// angle turns clockwise on the page.
KdiPoint32 Turn(KdiPoint32 p, KdiPoint32 centre, Rot r) {
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return KdiPoint32{static_cast<int32_t>(centre.x + r.c * dx - r.s * dy),
                      static_cast<int32_t>(centre.y + r.s * dx + r.c * dy)};
}

// Turns the four corners about their centre; opposite corners stay symmetric.
void RotateCorners(tagROTATEINFO& rec, double angle) {
    // An early exit rather than a turn by nothing: halving in whole pixels would move corners.
    // With left-top x 0 and right-bottom x 5 the centre is 2, and the mirrored corner would come
    // out at 4.
    if (angle == 0.0) return;
    const Rot r{std::cos(angle), std::sin(angle)};
    const KdiPoint32 c{rec.ptLeftTop.x + (rec.ptRightBottom.x - rec.ptLeftTop.x) / 2,
                       rec.ptLeftTop.y + (rec.ptRightBottom.y - rec.ptLeftTop.y) / 2};
    const KdiPoint32 lt = Turn(rec.ptLeftTop, c, r);
    const KdiPoint32 rt = Turn(rec.ptRightTop, c, r);
    rec.ptLeftTop = lt;
    rec.ptRightTop = rt;
    rec.ptRightBottom = KdiPoint32{2 * c.x - lt.x, 2 * c.y - lt.y};
    rec.ptLeftBottom = KdiPoint32{2 * c.x - rt.x, 2 * c.y - rt.y};
}

// Where the document lies in the destination once turned back by angle.
void DestinationCorners(tagROTATEINFO* info, double angle) {
    // Measured on a copy, because the paper size in the caller's record may differ from the
    // document's own and must survive for the anchor below.
    tagROTATEINFO tmp = *info;
    GetRotateImagePaperSize(&tmp);
    const int32_t w = tmp.lPaperWidth, h = tmp.lPaperHeight;
    // With the right anchor the document ends at the paper's right edge: paper 1000 wide and
    // document 980 wide gives x0 20.
    const int32_t x0 = info->bRightAnchor ? info->lPaperWidth - w : 0;
    tagROTATEINFO box{};
    box.ptLeftTop = {x0, 0};
    box.ptLeftBottom = {x0, h};
    box.ptRightTop = {x0 + w, 0};
    box.ptRightBottom = {x0 + w, h};
    RotateCorners(box, angle);
    info->ptDst[0] = box.ptLeftTop;
    info->ptDst[1] = box.ptLeftBottom;
    info->ptDst[2] = box.ptRightTop;
    info->ptDst[3] = box.ptRightBottom;
    // Cut towards zero: an angle of -0.05 gives -51 here and 1022 for the cosine.
    info->lSin1024 = static_cast<int32_t>(std::sin(angle) * 1024);
    info->lCos1024 = static_cast<int32_t>(std::cos(angle) * 1024);
}

// Grey image whose record points into its own vector. A plain copy would still point at the
// source's pixels, so it is moved, not copied.
struct OwnedImage {
    std::vector<unsigned char> px;
    tagKDIIMAGEINFO info{};
    bool Make(int32_t w, int32_t h, int32_t xres, int32_t yres) {
        try {
            px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        info.dwSize = KDIIMAGEINFO_SIZE;
        info.lpImage = px.data();
        info.lWidth = w;
        info.lHeight = h;
        info.lSync = w;
        info.tImageSize = static_cast<uint32_t>(px.size());
        info.lBps = 8;
        info.lSpp = 1;
        info.lXResolution = xres;
        info.lYResolution = yres;
        return true;
    }
};

// The document cut out and deskewed by its edges into a grey picture for measuring the
// text slant; halved while the resolution is at least twice the record's limit.
int32_t MakeTextImage(tagKDIIMAGEINFO* src, const tagROTATEINFO& copy, OwnedImage& out) {
    if (BitsOf(src) != 8 && BitsOf(src) != 24) return IP_ERR_BAD_IMAGE;
    OwnedImage grey;
    if (!grey.Make(src->lWidth, src->lHeight, src->lXResolution, src->lYResolution)) return IP_ERR_NO_MEMORY;
    for (int32_t y = 0; y < src->lHeight; ++y) {
        const unsigned char* s = RowOf(src, y);
        unsigned char* d = RowOf(&grey.info, y);
        for (int32_t x = 0; x < src->lWidth; ++x) {
            if (BitsOf(src) == 8)
                d[x] = s[x];
            else
                d[x] = static_cast<unsigned char>((306 * s[3 * x] + 601 * s[3 * x + 1] + 117 * s[3 * x + 2]) / 1024);
        }
    }
    // The caller has already checked pTextSlant, which is read below. Corners and width are scaled
    // in this local record, so copy keeps its full-size values.
    tagROTATEINFO rec = copy;
    rec.dwFlags &= ~ROTATE_FLAG_DETECT_TEXT_SLANT;
    rec.lBitCount = 8;
    rec.hHandle = nullptr;
    const int32_t limit = copy.pTextSlant->lResolutionLimit;
    // With a limit of 150, 600 dpi is halved to 300 and then to 150, where it stops. A limit of 0
    // turns halving off.
    while (limit != 0 && static_cast<int64_t>(grey.info.lXResolution) >= 2 * static_cast<int64_t>(limit) &&
           grey.info.lWidth >= 2 && grey.info.lHeight >= 2) {
        OwnedImage half;
        const int32_t hw = grey.info.lWidth / 2, hh = grey.info.lHeight / 2;
        if (!half.Make(hw, hh, grey.info.lXResolution / 2, grey.info.lYResolution / 2)) return IP_ERR_NO_MEMORY;
        for (int32_t y = 0; y < hh; ++y) {
            // Four pixels become their rounded mean: 10, 11, 11, 11 gives (43 + 2) / 4 = 11. An
            // odd last row or column is dropped.
            const unsigned char* a = RowOf(&grey.info, 2 * y);
            const unsigned char* b = RowOf(&grey.info, 2 * y + 1);
            unsigned char* d = RowOf(&half.info, y);
            for (int32_t x = 0; x < hw; ++x)
                d[x] = static_cast<unsigned char>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
        }
        grey = std::move(half);
        grey.info.lpImage = grey.px.data();
        for (KdiPoint32* p : {&rec.ptLeftTop, &rec.ptLeftBottom, &rec.ptRightTop, &rec.ptRightBottom}) {
            p->x /= 2;
            p->y /= 2;
        }
        rec.lSrcWidth /= 2;
    }
    // Measured again from the scaled corners, so the picture fits the document and not the paper
    // size in the record.
    GetRotateImagePaperSize(&rec);
    if (rec.lPaperWidth <= 0 || rec.lPaperHeight <= 0) return IP_ERR_BAD_IMAGE;
    if (!out.Make(rec.lPaperWidth, rec.lPaperHeight, grey.info.lXResolution, grey.info.lYResolution))
        return IP_ERR_NO_MEMORY;
    // Make leaves the pixels black; white keeps places the source does not cover from looking like
    // dark content, unless the record asks for its own background fill.
    std::memset(out.px.data(), 255, out.px.size());
    rec.bPage = 1;
    return RotateImagePage(&grey.info, &out.info, &rec);
}

}  // namespace

// Works on a copy of the record, turned by the measured or given angle, so the caller's corners
// stay as they were. When both flags are set, detection wins.
int32_t RotateImagePageAndDetectTextSlant(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info) {
    if (!info || !src || info->dwSize < 4) return IP_ERR_BAD_IMAGE;
    tagROTATEINFO copy{};
    // Reads no more than the caller's record holds; fields beyond its end stay zero.
    std::memcpy(&copy, info, std::min<size_t>(info->dwSize, ROTATEINFO_SIZE));
    copy.hHandle = nullptr;
    const bool full = info->dwSize >= ROTATEINFO_SIZE;
    if (!copy.bPage) return IP_ERR_BAD_IMAGE;
    double angle = 0.0;
    if (copy.dwFlags & ROTATE_FLAG_DETECT_TEXT_SLANT) {
        if (!full || !copy.pTextSlant) return IP_ERR_BAD_IMAGE;
        OwnedImage text;
        if (int32_t rc = MakeTextImage(src, copy, text)) return rc;
        if (int rc = DetectTextSlant(&text.info, copy.pTextSlant)) return rc;
        angle = copy.pTextSlant->dAngle;
        RotateCorners(copy, angle);
        // Without a destination this is a measuring call: the angle is left in the caller's
        // pTextSlant and nothing is drawn.
        if (!dst) return 0;
    } else if (copy.dwFlags & ROTATE_FLAG_GIVEN_ANGLE) {
        if (!full || !copy.pTextSlant) return IP_ERR_BAD_IMAGE;
        angle = copy.pTextSlant->dAngle;
        RotateCorners(copy, angle);
    }
    if (!dst) return IP_ERR_BAD_IMAGE;
    // Uses the corners before the turn, and the opposite angle: turning the text level tilts the
    // document's outline the other way in the destination.
    if (full) DestinationCorners(info, -angle);
    const int32_t rc = RotateImagePage(src, dst, &copy);
    // The job ran on the copy, so its counters are carried back here, also after a failure.
    if (info->dwSize >= offsetof(tagROTATEINFO, lLinesUsed) + 4) {
        info->lWindowLines = copy.lWindowLines;
        info->lLinesDrawn = copy.lLinesDrawn;
        info->lLinesUsed = copy.lLinesUsed;
    }
    return rc;
}
