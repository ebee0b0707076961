#include "PnmPage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace twainscan {

bool PnmPage::begin(uint32_t width, uint32_t bitsPerPixel, bool zeroIsBlack, std::string* error) {
    if (width == 0 || width > 1000000 || (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24)) {
        if (error) *error = "cannot keep a page of " + std::to_string(width) + " pixels at " +
                            std::to_string(bitsPerPixel) + " bits per pixel";
        return false;
    }
    m_width = width;
    m_bits = bitsPerPixel;
    m_rowBytes = bitsPerPixel == 1 ? (width + 7) / 8 : width * (bitsPerPixel / 8);
    m_rows = 0;
    m_zeroIsBlack = zeroIsBlack;
    m_data.clear();
    return true;
}

bool PnmPage::addRows(const uint8_t* data, uint32_t bytesPerRow, uint32_t y, uint32_t rows, std::string* error) {
    if (rows == 0) return true;
    if (!data || bytesPerRow < m_rowBytes) {
        if (error) *error = "a strip of " + std::to_string(bytesPerRow) + " bytes per row is shorter than a row of the page (" +
                            std::to_string(m_rowBytes) + " bytes)";
        return false;
    }
    const uint64_t end = uint64_t(y) + rows;
    if (end * m_rowBytes > (uint64_t(1) << 32)) {
        if (error) *error = "the page is larger than 4 GiB";
        return false;
    }
    if (end > m_rows) {
        m_data.resize(size_t(end) * m_rowBytes, 0);
        m_rows = uint32_t(end);
    }
    for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* dst = m_data.data() + (size_t(y) + r) * m_rowBytes;
        std::memcpy(dst, data + size_t(r) * bytesPerRow, m_rowBytes);
        // PBM marks black with a set bit.
        if (m_bits == 1 && m_zeroIsBlack)
            for (uint32_t i = 0; i < m_rowBytes; ++i) dst[i] = uint8_t(~dst[i]);
    }
    return true;
}

const char* PnmPage::extension() const {
    return m_bits == 1 ? "pbm" : m_bits == 8 ? "pgm" : "ppm";
}

bool PnmPage::write(const std::string& path, std::string* error) const {
    const std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + " " + temp + ": " + std::strerror(errno);
        return false;
    };
    if (!f) return fail("cannot create");
    const char* magic = m_bits == 1 ? "P4" : m_bits == 8 ? "P5" : "P6";
    bool ok = std::fprintf(f, "%s\n%u %u\n", magic, m_width, m_rows) > 0;
    if (ok && m_bits != 1) ok = std::fprintf(f, "255\n") > 0;
    if (ok && !m_data.empty()) ok = std::fwrite(m_data.data(), 1, m_data.size(), f) == m_data.size();
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        const int saved = errno;
        std::remove(temp.c_str());
        errno = saved;
        return fail("cannot write");
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        if (error) *error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace twainscan
