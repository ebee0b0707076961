/*
 * Builds each output line from a ring of four line buffers, where input line i sits in slot i & 3.
 * The sizes and, where widths differ, the stretcher must be set before initialising, which
 * allocates the ring. After that each input line is taken into the ring and every output line it
 * completes is written at once, which frees the oldest slot for the next line. The counts of lines
 * consumed and written persist between calls, so band borders do not affect the result.
 */
#include "Resolution/CBicubic.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Core/ImgAlloc.h"
#include "Core/PipelineTypes.h"
#include "Resolution/CStretchDataCore.h"

namespace Kdi::Ipvex {

namespace {
inline unsigned char clamp255(int32_t v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }
}  // namespace

CBicubic::CBicubic() = default;

CBicubic::~CBicubic() { freeBuffers(); }

void CBicubic::setSize(int32_t outWidth, int32_t inWidth, int32_t outHeight, int32_t inHeight) {
    m_outWidth = outWidth;
    m_inWidth = inWidth;
    m_outHeight = outHeight;
    m_inHeight = inHeight;
}

void CBicubic::freeBuffers() {
    for (auto*& b : m_buf) {
        ImgAlloc::release(b);
        // Nulling the pointer keeps the destructor from releasing the same buffer again after
        // Release.
        b = nullptr;
    }
}

// Sizes, stretcher and input descriptor survive. With m_bufLen at 0, the reading and writing calls
// do nothing until buffers are allocated again.
void CBicubic::Release() {
    freeBuffers();
    m_held = 0;
    m_consumed = 0;
    m_phase = 0;
    m_bufLen = 0;
    m_bFirstSegment = true;
    m_bFinished = false;
    m_written = 0;
    m_outLine = 0;
    m_target = m_outHeight;
}

bool CBicubic::SetBufLen(int32_t length) {
    Release();
    if (length <= 0) return false;
    for (auto*& b : m_buf) {
        b = ImgAlloc::allocZeroed(static_cast<std::size_t>(length));
        if (!b) {
            Release();
            return false;
        }
    }
    m_bufLen = length;
    return true;
}

int CBicubic::Initialize() {
    if (!m_pIn) return RTN_PAR;
    // A whole page must match the settings exactly; bands skip this check because their heights
    // are only parts of the page.
    if (m_pIn->lHeight != m_inHeight || m_pIn->lWidth != m_inWidth) return RTN_PAR;
    return InitializeStream(m_pIn->lSpp);
}

int CBicubic::InitializeStream(int32_t samplesPerPixel) {
    if (m_outWidth <= 0 || m_outHeight <= 0 || m_inWidth <= 0 || m_inHeight <= 0) return RTN_PAR;
    if (samplesPerPixel != 1 && samplesPerPixel != 3) return RTN_PAR;
    if (m_inWidth != m_outWidth && (!m_pStretch || !m_pTable)) return RTN_PAR;
    m_spp = samplesPerPixel;
    // One buffer holds a line at output width with all its samples: width 100 and 3 samples need
    // 300 bytes. SetBufLen also restarts the page counts.
    if (!SetBufLen(samplesPerPixel * m_outWidth)) return RTN_MEMORY;
    m_target = m_outHeight;
    return RTN_OK;
}

// ---- where output lines come from ----
//
// Output line k lies in segment j = k * inHeight / outHeight (between input lines j and
// j + 1) at t = 64 * (k * inHeight mod outHeight) / outHeight. Segment 0 and segment
// inHeight - 2 are straight lines, segment inHeight - 1 extrapolates the last two lines,
// the others are cubic over lines j - 1 to j + 2. The phase is k * inHeight mod outHeight.

namespace {

// Input lines that must be in before segment j can be written.
int32_t linesNeeded(int32_t j, int32_t inHeight) {
    if (inHeight == 1) return 1;
    if (j == 0) return 2;
    return std::min(j + 2, inHeight - 1) + 1;
}

// The lowest input line segment j reads.
int32_t lowestLine(int32_t j, int32_t inHeight) {
    if (inHeight <= 2 || j == 0) return 0;
    if (j <= inHeight - 3) return j - 1;
    return inHeight - 2;
}

}  // namespace

int32_t CBicubic::linesAfter(int32_t consumed) const {
    if (consumed >= m_inHeight) return m_outHeight;
    if (consumed < 2) return 0;
    // Past segment 0, segment j needs j + 3 lines, so this is the last complete one. With 5 of 10
    // lines in and 20 to write, it is segment 2, and 3 * 20 / 10 gives 6 output lines.
    const int64_t lastSegment = std::max(0, consumed - 3);
    const int64_t n = ((lastSegment + 1) * m_outHeight + m_inHeight - 1) / m_inHeight;
    return static_cast<int32_t>(std::min<int64_t>(n, m_outHeight));
}

int32_t CBicubic::shortPageLines(int32_t consumed) const {
    const int64_t n = (static_cast<int64_t>(consumed) * m_outHeight + m_inHeight - 1) / m_inHeight;
    return static_cast<int32_t>(std::min<int64_t>(n, m_outHeight));
}

int32_t CBicubic::linesForBand(int32_t bandLines, bool last) const {
    if (m_bFinished) return 0;
    // Changes no state, so a caller can size the output image first. Lines beyond the announced
    // height are not counted, just as WriteBand does not take them.
    const int64_t c = std::min<int64_t>(static_cast<int64_t>(m_consumed) + std::max(bandLines, 0), m_inHeight);
    if (last && c >= 1 && c < m_inHeight) return shortPageLines(static_cast<int32_t>(c)) - m_written;
    return linesAfter(static_cast<int32_t>(c)) - m_written;
}

unsigned char* CBicubic::nextOutLine(Kdi::tagIMAGEINFO* out) {
    if (!out || !out->pImage || m_outLine >= out->lHeight) return nullptr;
    return out->pImage + static_cast<int64_t>(m_outLine++) * out->lSync;
}

bool CBicubic::OutputOneLine(Kdi::tagIMAGEINFO* out) {
    if (m_bufLen == 0 || m_written >= m_target) return false;
    const int64_t k = m_written;
    const int32_t j = static_cast<int32_t>(k * m_inHeight / m_outHeight);
    // Stops until the lines this segment reads have arrived. Nothing has advanced yet, so the same
    // output line is tried again later.
    if (j >= m_inHeight || linesNeeded(j, m_inHeight) > m_consumed) return false;
    unsigned char* dst = nextOutLine(out);
    if (!dst) return false;
    const int32_t t = tOf(m_phase);
    auto line = [this](int32_t i) { return m_buf[i & 3]; };
    // Tested first, because a one-line page has no neighbour for the other forms to read.
    if (m_inHeight == 1) {
        std::memcpy(dst, line(0), static_cast<std::size_t>(m_bufLen));
    } else if (j == 0 || j == m_inHeight - 2) {
        ExpandVertical_Bilinear(line(j), line(j + 1), dst, t, m_bufLen);
    } else if (j == m_inHeight - 1) {
        ExpandVertical_Bilinear_Last(line(j - 1), line(j), dst, t + 64, m_bufLen);
    } else {
        ExpandVertical_Bicubic(line(j - 1), line(j), line(j + 1), line(j + 2), dst, t, m_bufLen, m_parameter);
    }
    ++m_written;
    m_phase = (static_cast<int64_t>(m_written) * m_inHeight) % m_outHeight;
    m_bFirstSegment = static_cast<int64_t>(m_written) * m_inHeight < m_outHeight;
    return true;
}

void CBicubic::emit(Kdi::tagIMAGEINFO* out) {
    // Ends when input is lacking, the output image is full or the target is reached; only the last
    // of these finishes the page.
    while (OutputOneLine(out)) {
    }
    if (m_written >= m_target) m_bFinished = true;
}

bool CBicubic::takeLine(const unsigned char* src, bool atOutputWidth) {
    if (m_bufLen == 0 || m_consumed >= m_inHeight) return false;
    // The slot of this line holds line m_consumed - 4; it must not be needed any more.
    if (m_written < m_outHeight) {
        const int32_t j = static_cast<int32_t>(static_cast<int64_t>(m_written) * m_inHeight / m_outHeight);
        if (lowestLine(j, m_inHeight) < m_consumed - 3) return false;
    }
    unsigned char* slot = m_buf[m_consumed & 3];
    if (atOutputWidth || m_inWidth == m_outWidth) {
        std::memcpy(slot, src, static_cast<std::size_t>(m_bufLen));
    } else if (!m_pStretch || m_pStretch->StretchDataProc(slot, m_outWidth, src, m_inWidth, m_pTable) < 0) {
        return false;
    }
    // Counted only after the slot is filled, so a failed stretch does not advance the page.
    ++m_consumed;
    m_held = std::min(m_consumed, 4);
    return true;
}

bool CBicubic::InputOneLine(const Kdi::tagIMAGEINFO* in) {
    if (!in || !in->pImage || in->lHeight < 1 || in->lWidth != m_outWidth) return false;
    // No stretching happens on this path, so it serves only pages whose input and output widths
    // agree.
    if (m_inWidth != m_outWidth) return false;
    return takeLine(in->pImage, true);
}

int32_t CBicubic::WriteBuffer(Kdi::tagIMAGEINFO* out) {
    if (!out || !out->pImage || m_bufLen == 0 || m_outHeight <= 0 || out->lWidth != m_outWidth ||
        out->lSync < m_bufLen || !m_pIn || !m_pIn->pImage)
        return 0;
    m_outLine = 0;
    const int32_t before = m_written;
    for (int32_t y = 0; y < m_pIn->lHeight && m_consumed < m_inHeight; ++y) {
        if (!takeLine(m_pIn->pImage + static_cast<int64_t>(y) * m_pIn->lSync, false)) break;
        // Must run after each line: taking the lines first and writing later would soon need slots
        // that unwritten output still reads.
        emit(out);
    }
    emit(out);
    return m_written - before;
}

int32_t CBicubic::WriteBand(const Kdi::tagIMAGEINFO* band, Kdi::tagIMAGEINFO* out, bool last) {
    if (m_bufLen == 0 || m_bFinished) return 0;
    // A missing output image is accepted, because a first band may be too short to complete a
    // line. Its lines still go into the ring as long as no needed slot is overwritten.
    if (out && out->pImage && (out->lWidth != m_outWidth || out->lSync < m_bufLen)) return 0;
    m_outLine = 0;
    const int32_t before = m_written;
    if (band && band->pImage && band->lWidth == m_inWidth) {
        for (int32_t y = 0; y < band->lHeight && m_consumed < m_inHeight; ++y) {
            if (!takeLine(band->pImage + static_cast<int64_t>(y) * band->lSync, false)) break;
            emit(out);
        }
    }
    if (last && m_consumed > 0 && m_consumed < m_inHeight) {
        // A page that ends early gives the lines that lie over its own lines; the last
        // segments read copies of its last line.
        m_target = shortPageLines(m_consumed);
        while (m_consumed < m_inHeight && m_written < m_target) {
            // Source and destination are neighbouring slots of the ring, so the copy never
            // overlaps.
            if (!takeLine(m_buf[(m_consumed - 1) & 3], true)) break;
            emit(out);
        }
    }
    emit(out);
    return m_written - before;
}

// ---- interpolation forms ----

void CBicubic::ExpandVertical_Bilinear(const unsigned char* a, const unsigned char* b, unsigned char* out,
                                       int32_t t, int32_t length) {
    if (t == 0) {
        std::memcpy(out, a, static_cast<std::size_t>(length));
        return;
    }
    const int32_t wa = 64 - t;
    // Both weights are non-negative and add up to 64, so no limiting is needed: a 100, b 200 and t
    // 16 give (4800 + 3200) / 64 = 125.
    for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>((a[i] * wa + b[i] * t) / 64);
}

void CBicubic::ExpandVertical_Bilinear_Last(const unsigned char* a, const unsigned char* b, unsigned char* out,
                                            int32_t t, int32_t length) {
    if (t == 64) {
        std::memcpy(out, b, static_cast<std::size_t>(length));
        return;
    }
    const int32_t wa = 64 - t;
    // The weight of a is negative here, so results can leave the byte range. With a 100, b 110 and
    // t 96 the sum is (-3200 + 10560) / 64 = 115.
    for (int32_t i = 0; i < length; ++i) out[i] = clamp255((a[i] * wa + b[i] * t) / 64);
}

int32_t CBicubic::GetInValue(int32_t u, int32_t parameter) {
    const int64_t A = parameter;
    const int64_t U = u;
    // For parameter -8 this equals u^3 - 128 * u^2 + 262144: the full scale at u 0, 163840 at 32
    // and 0 at 64.
    return static_cast<int32_t>((((A + 16) * U - 64 * A - 1536) * U * U + 2097152) / 8);
}

int32_t CBicubic::GetOutValue(int32_t u, int32_t parameter) {
    const int64_t A = parameter;
    const int64_t U = u;
    // For parameter -8 it is 0 at u 64 and 128 and negative between them, for example -32768 at
    // 96. At t 32 the four weights are -32768, 163840, 163840 and -32768, which add up to
    // kWeightScale.
    return static_cast<int32_t>((A * U * U * (U - 320) + 32768 * A * U - 1048576 * A) / 8);
}

void CBicubic::ExpandVertical_Bicubic(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                                      const unsigned char* d, unsigned char* out, int32_t t, int32_t length,
                                      int32_t parameter) {
    if (t == 0) {
        std::memcpy(out, b, static_cast<std::size_t>(length));
        return;
    }
    const int64_t wa = GetOutValue(t + 64, parameter);
    const int64_t wb = GetInValue(t, parameter);
    const int64_t wc = GetInValue(64 - t, parameter);
    const int64_t wd = GetOutValue(128 - t, parameter);
    // Largest magnitude the sum can reach with samples of 255, partial sums included. At t 32 with
    // parameter -8 it is 255 * 393216 = 100270080, well within 32 bits.
    const int64_t bound = 255 * (std::abs(wa) + std::abs(wb) + std::abs(wc) + std::abs(wd));
    if (bound <= INT32_MAX) {
        // The usual case (the model's parameter): 32-bit sums, which the compiler vectorises.
        const int32_t a32 = static_cast<int32_t>(wa), b32 = static_cast<int32_t>(wb);
        const int32_t c32 = static_cast<int32_t>(wc), d32 = static_cast<int32_t>(wd);
        for (int32_t i = 0; i < length; ++i)
            out[i] = clamp255((a[i] * a32 + b[i] * b32 + c[i] * c32 + d[i] * d32) / kWeightScale);
        return;
    }
    for (int32_t i = 0; i < length; ++i) {
        // Same formula in 64 bits for parameters with larger weights. Limiting is needed in both
        // forms: at t 32 with parameter -8, b and c at 255 between lines of 0 give 318, stored as
        // 255.
        const int64_t v = (a[i] * wa + b[i] * wb + c[i] * wc + d[i] * wd) / kWeightScale;
        out[i] = static_cast<unsigned char>(std::clamp<int64_t>(v, 0, 255));
    }
}

}  // namespace Kdi::Ipvex
