/*
 * Filters a page with one mask in both directions while reducing it, strip by strip. Each source
 * line is masked and decimated into a ring of as many lines as the mask has taps; once the lines
 * below a centre line have arrived, the vertical mask combines the ring into an output line.
 * BeginPage resets the counters, Strip carries them from call to call, and the last strip flushes
 * the lines still waiting. Without the horizontal pass, lines enter the ring unfiltered and each
 * one is selected.
 */
#include "Analysis/Moire/CKdiReduceMoire.h"

#include <algorithm>
#include <cstring>

// The tables are indexed by source position, and a nonzero entry selects that pixel or line. The
// ring is not allocated here because its line length depends on the channel count, known only at
// the first strip.
CKdiReduceMoire::CKdiReduceMoire(const KdiMoireMask& mask, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                 int32_t dstHeight, bool horizontal)
    : m_taps(mask.taps, mask.taps + mask.count),
      m_bHorizontal(horizontal),
      m_nSrcWidth(srcWidth),
      m_nSrcHeight(srcHeight),
      m_nDstWidth(horizontal ? dstWidth : srcWidth),
      m_nDstHeight(horizontal ? dstHeight : srcHeight) {
    m_mask.taps = m_taps.data();
    m_mask.count = mask.count;
    m_mask.gain = mask.gain;
    if (horizontal) {
        m_xTable.resize(static_cast<size_t>(srcWidth));
        MakeSpreadCountTable(m_xTable.data(), dstWidth, srcWidth);
        m_yTable.resize(static_cast<size_t>(srcHeight));
        MakeSpreadCountTable(m_yTable.data(), dstHeight, srcHeight);
    } else {
        m_yTable.assign(static_cast<size_t>(srcHeight), 1);
    }
}

void CKdiReduceMoire::BeginPage() {
    m_nIn = 0;
    m_nNext = 0;
    m_nOut = 0;
    m_channels = 0;
    // A zero length makes the next Strip size and clear the ring again, so a new page may have
    // another channel count.
    m_lineBytes = 0;
}

const unsigned char* CKdiReduceMoire::Held(int64_t line) const {
    // Clamping repeats the page's first line above it and the newest line below it. At least one
    // line must have been received, and after clamping the line must be among the last k, or its
    // slot holds a newer one.
    line = std::clamp<int64_t>(line, 0, m_nIn - 1);
    const int64_t k = static_cast<int64_t>(m_taps.size());
    return m_window.data() + static_cast<size_t>(line % k) * static_cast<size_t>(m_lineBytes);
}

void CKdiReduceMoire::HorizontalLine(const unsigned char* src, int32_t width, int32_t channels, unsigned char* out) {
    const int32_t half = m_mask.count / 2;
    const size_t px = static_cast<size_t>(channels);
    m_pad.resize((static_cast<size_t>(width) + 2 * static_cast<size_t>(half)) * px);
    for (int32_t i = 0; i < half; ++i) std::memcpy(&m_pad[static_cast<size_t>(i) * px], src, px);
    std::memcpy(&m_pad[static_cast<size_t>(half) * px], src, static_cast<size_t>(width) * px);
    for (int32_t i = 0; i < half; ++i)
        std::memcpy(&m_pad[(static_cast<size_t>(half + width + i)) * px], src + (width - 1) * px, px);
    int32_t written = 0;
    for (int32_t i = 0; i < width && written < m_nDstWidth; ++i) {
        // The mask is evaluated only at kept pixels, but it reads all their neighbours, so
        // filtering effectively comes before decimation.
        if (m_xTable[static_cast<size_t>(i)] == 0) continue;
        const unsigned char* centre = &m_pad[static_cast<size_t>(i + half) * px];
        for (int32_t c = 0; c < channels; ++c)
            out[static_cast<size_t>(written) * px + static_cast<size_t>(c)] =
                static_cast<unsigned char>(MoireMaskValue(m_mask, centre + c, channels));
        ++written;
    }
}

void CKdiReduceMoire::VerticalLine(int64_t centre, unsigned char* out) const {
    const int32_t k = m_mask.count;
    const int32_t half = k / 2;
    // The array covers the 63 taps that chooseMask allows; a higher limit there needs a larger
    // array here.
    const unsigned char* rows[64];
    for (int32_t t = 0; t < k; ++t) rows[t] = Held(centre + t - half);
    for (int32_t b = 0; b < m_lineBytes; ++b) {
        int64_t sum = 0;
        for (int32_t t = 0; t < k; ++t) sum += static_cast<int64_t>(m_taps[static_cast<size_t>(t)]) * rows[t][b];
        int64_t v = static_cast<int64_t>(m_mask.gain) * sum / 16384;
        out[b] = static_cast<unsigned char>(std::clamp<int64_t>(v, 0, 255));
    }
}

int CKdiReduceMoire::Strip(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src, bool last) {
    const int32_t channels = src->lSpp;
    if (src->lBps != 8 || (channels != 1 && channels != 3) || dst->lBps != 8 || dst->lSpp != channels)
        return MOIRE_ERR_SIZE;
    if (channels == 3 && (src->dwRGBOrder != KDI_PIXEL_ORDER || dst->dwRGBOrder != KDI_PIXEL_ORDER))
        return MOIRE_ERR_SIZE;
    if (m_lineBytes == 0) {
        m_channels = channels;
        m_lineBytes = m_nDstWidth * channels;
        m_window.assign(m_taps.size() * static_cast<size_t>(m_lineBytes), 0);
    } else if (channels != m_channels) {
        return MOIRE_ERR_SIZE;
    }
    if (dst->lSync < m_lineBytes) return MOIRE_ERR_SIZE;

    const int32_t k = m_mask.count;
    const int32_t half = k / 2;
    const int32_t capacity = std::max(dst->lHeight, 0);
    const int32_t width = std::min(src->lWidth, m_nSrcWidth);
    int32_t written = 0;
    // A selected line is dropped, not postponed, when dst is full or the page has its full height,
    // because m_nNext moves on regardless. The caller must therefore give dst enough rows.
    auto emit = [&](int64_t line) {
        if (m_yTable[static_cast<size_t>(line)] == 0) return;
        if (m_nOut >= m_nDstHeight || written >= capacity) return;
        VerticalLine(line, dst->lpImage + static_cast<size_t>(written) * static_cast<size_t>(dst->lSync));
        ++written;
        ++m_nOut;
    };

    for (int32_t y = 0; y < src->lHeight && m_nIn < m_nSrcHeight; ++y) {
        const unsigned char* line = src->lpImage + static_cast<size_t>(y) * static_cast<size_t>(src->lSync);
        // The new line overwrites the oldest one, which no remaining centre needs.
        unsigned char* slot =
            m_window.data() + static_cast<size_t>(m_nIn % k) * static_cast<size_t>(m_lineBytes);
        if (m_bHorizontal) {
            if (width > 0) HorizontalLine(line, width, channels, slot);
        } else {
            std::memcpy(slot, line, static_cast<size_t>(std::min(m_lineBytes, src->lSync)));
        }
        ++m_nIn;
        while (m_nNext + half < m_nIn) emit(m_nNext++);
    }
    // The centres still waiting have too few lines below them; Held fills the gap with the newest
    // line.
    if (last)
        while (m_nNext < m_nIn) emit(m_nNext++);
    // On entry lHeight is the room in dst, on return the lines written, so a caller reusing dst
    // must restore it before the next strip.
    dst->lHeight = written;
    dst->tImageSize = static_cast<uint32_t>(written) * static_cast<uint32_t>(dst->lSync);
    return 0;
}
