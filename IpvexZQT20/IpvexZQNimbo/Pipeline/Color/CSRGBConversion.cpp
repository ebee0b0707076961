/*
 * Picks a matrix by the type in the stored record and applies it to the page row by row,
 * overwriting the samples. The record is the only state, so bands can be converted independently
 * of one another.
 */
#include "Pipeline/Color/CSRGBConversion.h"

#include <cstring>

namespace Kdi::Ipvex::ZQNimbo {

namespace {

// Rows add up to 1022 or 1023, just under 1.0, and rounding makes up the rest: a neutral pixel
// keeps its value, as 255 * 1022 + 512 shifted right by 10 is 255 again.
constexpr int32_t kFeeder[3][3] = {{1048, 81, -107}, {55, 1139, -172}, {253, -379, 1149}};
constexpr int32_t kFeederPhoto[3][3] = {{1042, 96, -116}, {19, 1165, -162}, {-2, -71, 1096}};

void copyMatrix(SRGBMatrix& to, const int32_t (&from)[3][3]) { std::memcpy(to, from, sizeof to); }

// Adding 512, half of 1024, before the shift rounds to nearest: a sum of 1536 stands for 1.5 and
// gives 2.
uint8_t limit(int32_t sum) {
    // Arithmetic shift keeps the sign, so -0.5 and below round toward minus infinity.
    const int32_t v = (sum + 512) >> 10;
    if (v > 254) return 255;
    if (v <= 0) return 0;
    return static_cast<uint8_t>(v);
}

}  // namespace

void getSRGBMatrixFeeder(SRGBMatrix& matrix, int32_t) { copyMatrix(matrix, kFeeder); }
void getSRGBMatrixFlatbed(SRGBMatrix& matrix, int32_t) { copyMatrix(matrix, kFeeder); }
void getSRGBMatrixFeederPhoto(SRGBMatrix& matrix, int32_t) { copyMatrix(matrix, kFeederPhoto); }

// A zeroed record means type 0, so the feeder matrix applies until setInfo stores another type.
CSRGBConversion::CSRGBConversion() { std::memset(&m_info, 0, sizeof m_info); }

int CSRGBConversion::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagSRGBCONVERSIONINFO*>(info);
    if (rec->ulSize != SRGBCONVERSIONINFO_SIZE) return RTN_PAR;
    std::memcpy(&m_info, rec, sizeof m_info);
    return RTN_OK;
}

void CSRGBConversion::SRGBConversionLine(uint8_t* line, int32_t width, const SRGBMatrix& m) {
    for (int32_t x = 0; x < width; ++x, line += 3) {
        // All three samples are read first, because writing line[0] would otherwise change the
        // input of the next two matrix rows.
        const int32_t s0 = line[0], s1 = line[1], s2 = line[2];
        for (int c = 0; c < 3; ++c) line[c] = limit(s0 * m[c][0] + s1 * m[c][1] + s2 * m[c][2]);
    }
}

int CSRGBConversion::SRGBConversion(CImg& image) {
    if (image.isNull() || image.getBps() != 8 || image.getSpp() != 3 ||
        image.getRGBOrder() != Kdi::PIXEL_ORDER)
        return RTN_OK;
    SRGBMatrix matrix;
    switch (m_info.Type) {
    case SRGB_TYPE_FEEDER: getSRGBMatrixFeeder(matrix, 0); break;
    case SRGB_TYPE_FLATBED: getSRGBMatrixFlatbed(matrix, 0); break;
    case SRGB_TYPE_MATRIX: std::memcpy(matrix, m_info.Matrix, sizeof matrix); break;
    default: return RTN_PAR;
    }
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(image);
    for (int32_t y = 0; y < d.lHeight; ++y)
        SRGBConversionLine(d.pImage + static_cast<int64_t>(y) * d.lSync, d.lWidth, matrix);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
