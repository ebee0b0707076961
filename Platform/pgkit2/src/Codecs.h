// Stream encoders for page images: Flate (zlib) and baseline JPEG (libjpeg-turbo).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pgk {

// zlib stream of `data`; empty on failure.
std::vector<uint8_t> deflateBytes(const uint8_t* data, std::size_t size);
inline std::vector<uint8_t> deflateBytes(const std::vector<uint8_t>& v) {
    return deflateBytes(v.data(), v.size());
}
inline std::vector<uint8_t> deflateBytes(const std::string& s) {
    return deflateBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// JPEG of rows with `components` 1 (grey) or 3 (blue, green, red); empty on failure.
std::vector<uint8_t> encodeJpeg(const uint8_t* rows, int width, int height, std::size_t stride,
                                int components, int quality, int xdpi, int ydpi);

}  // namespace pgk
