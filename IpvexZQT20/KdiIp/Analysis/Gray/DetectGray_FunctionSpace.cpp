/*
 * Thickens or thins packed 1-bit images and smooths or folds histograms, all in the caller's own
 * buffer. Dilation and erosion share one template and differ only in OR against AND; its
 * horizontal pass runs first and its vertical pass works on that result. No state is kept between
 * calls.
 */
#include "Analysis/Gray/DetectGray_FunctionSpace.h"

#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "Image/IpLastError.h"

namespace DetectGray_FunctionSpace {

namespace {

template <bool Dilate>
int32_t window(uint8_t* bits, int32_t bytesPerRow, int32_t rows, int32_t h, int32_t n) {
    if (h > 7) return IP_ERR_BAD_IMAGE;
    if (!bits || bytesPerRow <= 0 || rows <= 0) return 0;
    const size_t bpr = static_cast<size_t>(bytesPerRow);
    std::vector<uint8_t> line;
    std::vector<uint8_t> copy;
    // Both buffers are obtained before any bit changes, so running out of memory leaves the image
    // as it was.
    try {
        if (h > 0) line.resize(bpr);
        if (n > 0) copy.resize(bpr * static_cast<size_t>(rows));
    } catch (const std::bad_alloc&) {
        return IP_ERR_NO_MEMORY;
    }
    if (h > 0) {
        for (int32_t r = 0; r < rows; ++r) {
            uint8_t* row = bits + static_cast<size_t>(r) * bpr;
            for (size_t i = 0; i < bpr; ++i) {
                const uint32_t prev = i == 0 ? 0u : row[i - 1];
                const uint32_t next = i + 1 == bpr ? row[0] : row[i + 1];
                // The byte sits between its neighbours in a 24-bit word, so a shift by s brings in
                // bits across byte borders. With row[i] = 0x10, empty neighbours and h = 1, the
                // shifts give 0x08 and 0x20: dilation yields 0x38, erosion 0.
                const uint32_t v = (prev << 16) | (static_cast<uint32_t>(row[i]) << 8) | next;
                uint32_t acc = row[i];
                for (int32_t s = 1; s <= h; ++s) {
                    const uint32_t left = (v >> s >> 8) & 0xFFu;
                    const uint32_t right = (v << s >> 8) & 0xFFu;
                    if (Dilate)
                        acc |= left | right;
                    else
                        acc &= left & right;
                }
                // The result waits in line because the following bytes still need the unchanged
                // row[i] as their left neighbour.
                line[i] = static_cast<uint8_t>(acc);
            }
            std::copy(line.begin(), line.end(), row);
        }
    }
    if (n > 0) {
        std::copy(bits, bits + copy.size(), copy.begin());
        for (int32_t r = 0; r < rows; ++r)
            for (size_t i = 0; i < bpr; ++i) {
                uint8_t acc = copy[static_cast<size_t>(r) * bpr + i];
                for (int32_t k = -n; k <= n; ++k) {
                    // Adding rows before the second remainder keeps the index from going negative:
                    // r = 0, k = -1 and 10 rows give row 9.
                    const int64_t rr = ((static_cast<int64_t>(r) + k) % rows + rows) % rows;
                    const uint8_t b = copy[static_cast<size_t>(rr) * bpr + i];
                    acc = Dilate ? static_cast<uint8_t>(acc | b) : static_cast<uint8_t>(acc & b);
                }
                bits[static_cast<size_t>(r) * bpr + i] = acc;
            }
    }
    return 0;
}

}  // namespace

int32_t ExtendWnd(uint8_t* bits, int32_t bytesPerRow, int32_t rows, int32_t horizontal, int32_t vertical) {
    return window<true>(bits, bytesPerRow, rows, horizontal, vertical);
}

int32_t CompressWnd(uint8_t* bits, int32_t bytesPerRow, int32_t rows, int32_t horizontal, int32_t vertical) {
    return window<false>(bits, bytesPerRow, rows, horizontal, vertical);
}

void GaussianFilter(uint32_t* values, int32_t count, double variance) {
    if (!values || count <= 0 || !(variance > 0.0)) return;
    uint64_t w[8];
    // Weights are fixed-point in 1/2048, cut to whole numbers. Variance 0.6 gives 1054, 458, 37
    // and then zeros; both sides together make 2044, so a flat stretch loses a little height.
    for (int i = 0; i < 8; ++i)
        w[i] = static_cast<uint32_t>(2048.0 * std::exp(-static_cast<double>(i * i) / (2.0 * variance)) /
                                     std::sqrt(2.0 * std::numbers::pi * variance));
    std::vector<uint32_t> x(values, values + count);
    for (int32_t i = 0; i < count; ++i) {
        uint64_t sum = w[0] * x[static_cast<size_t>(i)];
        for (int32_t k = 1; k < 8; ++k) {
            if (i - k >= 0) sum += w[k] * x[static_cast<size_t>(i - k)];
            if (i + k < count) sum += w[k] * x[static_cast<size_t>(i + k)];
        }
        // The shift undoes the 2048 scale. Sums near the ends are not rescaled for the missing
        // neighbours, so end values come out lower.
        values[i] = static_cast<uint32_t>(sum >> 11);
    }
}

int32_t HistgramToWhite(uint32_t* histogram, int32_t count, int32_t level) {
    if (!histogram || level < 0 || level >= count) return 0;
    for (int32_t i = level + 1; i < count; ++i) {
        histogram[level] += histogram[i];
        histogram[i] = 0;
    }
    return 1;
}

}  // namespace DetectGray_FunctionSpace
