/*
 * Makes grey images with a predictable byte pattern and copies whole image buffers out and in, so
 * that tests can compare pages before and after a step.
 */
#include "TestImages.h"

#include <cstring>
#include <stdexcept>

namespace ipvextest {

void makeGrey(CImg& img, int32_t width, int32_t height, int seed, int32_t res) {
    if (!img.createImg(width, height, 8, 1, Kdi::PIXEL_ORDER, res, res) || img.isNull())
        throw std::runtime_error("fixture image not created");
    auto& i = info(img);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            i.pImage[y * i.lSync + x] = static_cast<uint8_t>((seed + y * 31 + x) & 0xFF);
}

std::vector<uint8_t> bytesOf(CImg& img) {
    auto& i = info(img);
    if (!i.pImage) return {};
    return std::vector<uint8_t>(i.pImage, i.pImage + i.tImageSize);
}

void fill(CImg& img, const std::vector<uint8_t>& bytes) {
    auto& i = info(img);
    // The sizes must match exactly, line padding included, since the copy covers the whole buffer.
    if (bytes.size() != i.tImageSize || !i.pImage) throw std::runtime_error("fill size mismatch");
    std::memcpy(i.pImage, bytes.data(), bytes.size());
}

}  // namespace ipvextest
