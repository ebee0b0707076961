// Pictures and records for the enhancement tests.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../KdiIpImage/KdiTestImage.h"
#include "Enhance/Edge/EdgeFunc.h"

namespace kditest {

// An 8-bit grey picture from rows of values.
inline void fillGray(Picture& p, const std::vector<std::vector<int>>& rows) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) p.at8(static_cast<int32_t>(x), static_cast<int32_t>(y)) = static_cast<unsigned char>(rows[y][x]);
}

inline std::vector<std::vector<int>> grayRows(Picture& p) {
    std::vector<std::vector<int>> rows(static_cast<size_t>(p.info.lHeight));
    for (int32_t y = 0; y < p.info.lHeight; ++y)
        for (int32_t x = 0; x < p.info.lWidth * (p.info.dwRGBOrder == KDI_PIXEL_ORDER ? p.info.lSpp : 1); ++x)
            rows[static_cast<size_t>(y)].push_back(p.row(y)[x]);
    return rows;
}

// Random samples; the row padding stays 0, as the kernels leave it in their destinations.
inline void fillRandom(Picture& p, unsigned seed) {
    std::mt19937 rng(seed);
    const int32_t planes = p.info.dwRGBOrder == KDI_LINE_ORDER ? p.info.lSpp : 1;
    const int32_t used = p.info.dwRGBOrder == KDI_LINE_ORDER ? p.info.lWidth * p.info.lBps / 8
                                                             : p.info.lWidth * p.info.lSpp * p.info.lBps / 8;
    for (int32_t y = 0; y < p.info.lHeight * planes; ++y)
        for (int32_t x = 0; x < used; ++x)
            p.bytes[static_cast<size_t>(y) * p.info.lSync + x] = static_cast<unsigned char>(rng() & 0xFF);
}

// A full record; an explicit image kind is turned into its kernel, as a caller must before
// the first band.
inline tagEDGEINFO edgeRecord(int32_t level, uintptr_t kind = EDGEKIND_AUTO, bool create = true) {
    tagEDGEINFO r{};
    r.dwSize = EDGEINFO_SIZE_PARAM;
    r.lLevel = level;
    r.hEdge = kind;
    if (kind != EDGEKIND_AUTO && create) CreateEdgeFuncHandle(&r);
    return r;
}

inline tagEDGEINFO oldRecord(int32_t level) {
    tagEDGEINFO r{};
    r.dwSize = EDGEINFO_SIZE_OLD;
    r.lLevel = level;
    return r;
}

// A record viewing rows [first, first + count) of a picture.
inline tagKDIIMAGEINFO band(const tagKDIIMAGEINFO& i, int32_t first, int32_t count) {
    tagKDIIMAGEINFO b = i;
    b.lpImage = i.lpImage + static_cast<ptrdiff_t>(first) * KdiRowStep(i);
    b.lHeight = count;
    b.tImageSize = static_cast<uint32_t>(count * KdiRowStep(i));
    return b;
}

// Releases a handle-form record's kernel at the end of a test.
struct EdgeGuard {
    tagEDGEINFO& r;
    ~EdgeGuard() { ReleaseEdgeFuncHandle(&r); }
};

}  // namespace kditest

namespace kditest {

// A 1-bit picture from rows of '1' (set) and '0' characters; every row as long as the first.
inline void fillBits(Picture& p, const std::vector<std::string>& rows) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) p.setBit(static_cast<int32_t>(x), static_cast<int32_t>(y), rows[y][x] == '1');
}

inline std::vector<std::string> bitRows(Picture& p) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < p.info.lHeight; ++y) rows.push_back(p.bits(y));
    return rows;
}

}  // namespace kditest
