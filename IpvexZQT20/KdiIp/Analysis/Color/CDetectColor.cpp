/*
 * Judges whether a page is coloured or grey from a reduced copy of it. After init has chosen a
 * reducer and the limits, strips are fed through image, and end fetches the reduced pixels,
 * optionally filters them, marks coloured lines and fills in the verdict. The test is layered:
 * coloured pixels form stretches, stretches make a line coloured, consecutive coloured lines form
 * runs, and enough runs make the page coloured. m_reduced points into the buffer of m_pixels, so
 * that vector must not be resized while the lines are examined.
 */
#include "Analysis/Color/CDetectColor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Analysis/Color/CHalftoneColorGapFilter.h"
#include "Analysis/Color/CKdiResCon2.h"
#include "Analysis/Color/CKdiResCon3.h"
#include "Analysis/Color/ColorThresholdTables.h"

namespace {

constexpr int32_t kDetectionResolution = 75;
constexpr int32_t kHalftoneMaxYResolution = 299;

// Gives the number of runs needed for a colour verdict; a higher intensity demands more, and
// values outside 1..7 fall back to 2.
int32_t countForIntensity(int32_t intensity) {
    switch (intensity) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 5;
    case 4: return 8;
    case 5: return 12;
    case 6: return 16;
    case 7: return 24;
    default: return 2;
    }
}

}  // namespace

CDetectColor::CDetectColor() { std::memcpy(m_table, ColorThresholdMiddle(), sizeof(m_table)); }

void CDetectColor::init(tagDETECT_COLOR_INFO& rec) {
    // These defaults hold when lThresholdMode is not 1, 2 or 3: five lines per run, two pixels per
    // stretch, one stretch per line and two runs per page.
    m_L = 5;
    m_P = 2;
    m_R = 1;
    m_count = 0;
    m_C = 2;
    std::memcpy(m_table, ColorThresholdMiddle(), sizeof(m_table));
    m_size = rec.dwSize;
    m_flags = rec.dwFlags;
    m_pageYRes = rec.lYResolution;
    m_docLength = rec.lDocLength;
    m_docTop = rec.lDocTop;

    const bool extended = rec.dwSize >= DETECT_COLOR_INFO_SIZE_LINESTORE;
    const bool store = extended && (rec.dwFlags & COLOR_FLAG_LINESTORE);
    try {
        // The halftone flag affects the choice of reducer only together with the line store flag.
        if (store && (rec.dwFlags & COLOR_FLAG_HALFTONE))
            m_reducer = std::make_unique<CKdiResCon3>();
        else if (store)
            m_reducer = std::make_unique<CKdiResCon2>();
        else
            m_reducer = std::make_unique<CKdiResCon>();
    } catch (const std::bad_alloc&) {
        // Failures leave this class as a thrown int, so a caller has to catch int rather than
        // std::bad_alloc.
        throw -2;
    }

    int32_t dx = kDetectionResolution;
    int32_t dy = kDetectionResolution;
    if (extended) {
        int32_t a = kDetectionResolution;
        if (rec.dwFlags & COLOR_FLAG_RESOLUTION_FROM_PAGE) {
            // A quarter of the lower page resolution is used, at most 75: 200 gives 50, 600 gives
            // 75. Below 4 the division yields 0, which is replaced by 75.
            a = std::min(std::min(rec.lXResolution, rec.lYResolution) / 4, kDetectionResolution);
            if (a <= 0) a = kDetectionResolution;
        }
        dx = rec.lDetXResolution != 0 ? rec.lDetXResolution : a;
        dy = rec.lDetYResolution != 0 ? rec.lDetYResolution : a;
        // The resolutions actually used, whether given or derived, are reported back through the
        // record.
        rec.lDetXResolution = dx;
        rec.lDetYResolution = dy;
    }
    m_detYRes = dy;
    m_reducer->init(rec.lWidth, rec.lHeight, rec.lXResolution, rec.lYResolution, dx, dy);
    // The downcast relies on store having selected CKdiResCon2 or CKdiResCon3 above; a plain
    // CKdiResCon must not get here.
    if (store)
        static_cast<CKdiResCon2*>(m_reducer.get())
            ->option_init(m_table, rec.lHalfWindow, rec.byDarkLevel, rec.dwFillColor);
    // Shrinks the run length with the resolution, rounding up, so that a run spans about the same
    // height on paper: dy = 50 gives 324 / 75 = 4 lines. Mode 1 below overrides it.
    if (extended && dy <= 74) m_L = (5 * dy + 74) / 75;

    switch (rec.lThresholdMode) {
    case 1:
        m_L = rec.lLinesPerRun;
        m_P = rec.lPixelsPerStretch;
        m_R = rec.lStretchesPerLine;
        std::memcpy(m_table, rec.byTable, sizeof(m_table));
        m_count = 0;
        break;
    case 2: {
        const uint8_t* t = rec.lSensitivity == 1   ? ColorThresholdLow()
                           : rec.lSensitivity == 3 ? ColorThresholdHigh()
                                                   : ColorThresholdMiddle();
        std::memcpy(m_table, t, sizeof(m_table));
        // Modes 2 and 3 replace the table and the required run count but keep the scaled m_L,
        // whereas mode 1 sets the three lengths and leaves m_C at 2.
        m_C = rec.lIntensity == 1 ? 2 : rec.lIntensity == 3 ? 16 : 8;
        break;
    }
    case 3:
        std::memcpy(m_table, rec.byTable, sizeof(m_table));
        m_C = countForIntensity(rec.lIntensity);
        break;
    default:
        break;
    }
}

// Strips arriving before init or after end are ignored, because no reducer exists then.
void CDetectColor::image(const tagKDIIMAGEINFO* strip) {
    if (m_reducer) m_reducer->image(strip);
}

void CDetectColor::pageimage(const tagKDIIMAGEINFO* page, tagDETECT_COLOR_INFO& record) {
    image(page);
    end(record);
}

void CDetectColor::end(const tagKDIIMAGEINFO* strip, tagDETECT_COLOR_INFO& record) {
    if (strip) image(strip);
    end(record);
}

void CDetectColor::end(tagDETECT_COLOR_INFO& record) {
    m_bFinished = true;
    // The reducer is released further down, so a second end without a new init throws here.
    if (!m_reducer) throw -2;
    m_reducer->getResultImage(&m_reduced, m_pixels);
    m_reduced.lpImage = m_pixels.data();
    if (m_pixels.empty()) throw -2;
    if ((m_size >= DETECT_COLOR_INFO_SIZE_LINESTORE) && (m_flags & COLOR_FLAG_HALFTONE) &&
        m_pageYRes <= kHalftoneMaxYResolution)
        CHalftoneColorGapFilter().FilterProcess(&m_reduced);
    int32_t first, last;
    ExaminedLines(first, last);
    // Painting precedes analyze, so the final count is taken on the painted pixels.
    PaintColorLineEx(first, last);
    m_reducer.reset();
    analyze(record);
}

void CDetectColor::analyze(tagDETECT_COLOR_INFO& record) {
    int32_t first, last;
    ExaminedLines(first, last);
    m_count = ColorOrGrayEx(first, last);
    record.lColorRunCount = m_count;
    record.lColorFlag = m_count >= m_C ? 1 : 0;
}

// The allowed spread depends on the brightest channel: 200, 180, 150 has a spread of 50 and is
// coloured only if m_table[200] is below 50.
bool CDetectColor::IsColor(const uint8_t* p) const {
    const uint8_t mx = std::max({p[0], p[1], p[2]});
    const uint8_t mn = std::min({p[0], p[1], p[2]});
    return mx - mn > m_table[mx];
}

bool CDetectColor::IsOneLineColor(int32_t y) const {
    if (y <= 0 || y >= m_reduced.lHeight) return false;
    const uint8_t* line = m_reduced.lpImage + static_cast<size_t>(y) * static_cast<size_t>(m_reduced.lSync);
    const uint8_t* above = line - m_reduced.lSync;
    int32_t stretch = 0;
    int32_t tally = 0;
    for (int32_t x = 0; x < m_reduced.lWidth; ++x) {
        if (IsColor(line + 3 * x) && IsColor(above + 3 * x)) {
            // Restarting at m_P lets one long stretch count several times: seven coloured pixels
            // with m_P = 2 add 3 to the tally.
            if (++stretch == m_P) {
                ++tally;
                stretch = 0;
            }
        } else {
            stretch = 0;
        }
    }
    return tally >= m_R;
}

int32_t CDetectColor::ColorOrGrayEx(int32_t first, int32_t end) const {
    int32_t run = 0;
    int32_t count = 0;
    for (int32_t y = std::max(first, 1); y < end; ++y) {
        if (!IsOneLineColor(y)) {
            run = 0;
            continue;
        }
        // Likewise, 12 consecutive coloured lines with m_L = 5 make two runs, and the two lines
        // left over add nothing.
        if (++run == m_L) {
            ++count;
            run = 0;
        }
    }
    return count;
}

void CDetectColor::PaintColorLineEx(int32_t first, int32_t end) {
    int32_t run = 0;
    for (int32_t y = std::max(first, 1); y < end; ++y) {
        if (!IsOneLineColor(y)) {
            run = 0;
            continue;
        }
        // Marks the line that completes each run by overwriting every fourth pixel. That line is
        // then the upper neighbour when the next one is tested.
        if (++run == m_L) {
            uint8_t* line = m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_reduced.lSync);
            for (int32_t x = 0; x < m_reduced.lWidth; x += 4) {
                line[3 * x] = 255;
                line[3 * x + 1] = 0;
                line[3 * x + 2] = 0;
            }
            run = 0;
        }
    }
}

// Yields a half-open range, starting at 1 because each line is compared with the one above. An end
// at or below first is possible and makes the loops examine nothing.
void CDetectColor::ExaminedLines(int32_t& first, int32_t& end) const {
    const int32_t h = m_reduced.lHeight;
    first = 1;
    end = h;
    if (m_size >= DETECT_COLOR_INFO_SIZE && (m_flags & COLOR_FLAG_DOCUMENT_BAND) && m_docLength != 0 && m_pageYRes > 0) {
        const int64_t ry = m_detYRes;
        const int64_t m = ry * 5000 / 25400;
        // Scales the document band to reduced lines and trims a margin at both ends. With ry = 75
        // the margin is 14; top 400 and length 2800 at page resolution 200 give 164 up to 1186,
        // before clipping to the image height.
        int64_t f = m + ry * m_docTop / m_pageYRes;
        int64_t e = (static_cast<int64_t>(m_docTop) + m_docLength) * ry / m_pageYRes - m;
        if (f >= h) f = 1;
        e = std::min<int64_t>(e, h);
        first = static_cast<int32_t>(std::max<int64_t>(f, 1));
        end = static_cast<int32_t>(e);
    }
}
