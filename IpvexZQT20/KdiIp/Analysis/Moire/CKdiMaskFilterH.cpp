/*
 * Runs a one-dimensional mask along each line of an 8-bit image with one or three interleaved
 * channels. Each line is first copied into a buffer with repeated end pixels, then every sample is
 * computed from that buffer by MoireMaskValue. No picture data carries over between strips.
 */
#include "Analysis/Moire/CKdiMaskFilterH.h"

#include <algorithm>
#include <cstring>

// The taps are copied and m_mask points at that copy, so the caller's array need not outlive the
// constructor.
CKdiMaskFilterH::CKdiMaskFilterH(const KdiMoireMask& mask) : m_taps(mask.taps, mask.taps + mask.count) {
    m_mask.taps = m_taps.data();
    m_mask.count = mask.count;
    m_mask.gain = mask.gain;
}

int CKdiMaskFilterH::Strip(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src) {
    const int32_t ch = src->lSpp;
    if (src->lBps != 8 || (ch != 1 && ch != 3) || dst->lBps != 8 || dst->lSpp != ch || dst->lSync != src->lSync)
        return MOIRE_ERR_SIZE;
    const int32_t width = std::min(src->lWidth, dst->lWidth);
    const int32_t lines = std::min(src->lHeight, dst->lHeight);
    if (width <= 0) return 0;
    const int32_t half = m_mask.count / 2;
    const size_t px = static_cast<size_t>(ch);
    // Half a mask of padding on each side lets the mask run over the line ends without tests: with
    // 3 taps, pixels a b c become a a b c c.
    m_pad.resize((static_cast<size_t>(width) + 2 * static_cast<size_t>(half)) * px);
    for (int32_t y = 0; y < lines; ++y) {
        const unsigned char* s = src->lpImage + static_cast<size_t>(y) * static_cast<size_t>(src->lSync);
        unsigned char* d = dst->lpImage + static_cast<size_t>(y) * static_cast<size_t>(dst->lSync);
        for (int32_t i = 0; i < half; ++i) std::memcpy(&m_pad[static_cast<size_t>(i) * px], s, px);
        std::memcpy(&m_pad[static_cast<size_t>(half) * px], s, static_cast<size_t>(width) * px);
        for (int32_t i = 0; i < half; ++i)
            std::memcpy(&m_pad[static_cast<size_t>(half + width + i) * px], s + (width - 1) * px, px);
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < ch; ++c)
                d[static_cast<size_t>(x) * px + static_cast<size_t>(c)] = static_cast<unsigned char>(
                    MoireMaskValue(m_mask, &m_pad[static_cast<size_t>(x + half) * px + static_cast<size_t>(c)], ch));
    }
    return 0;
}
