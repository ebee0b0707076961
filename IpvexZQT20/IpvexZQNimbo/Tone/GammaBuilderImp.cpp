#include "Tone/GammaBuilderImp.h"

#include <algorithm>
#include <cmath>

namespace Kdi::Ipvex::ZQNimbo {

namespace {

int level(uint8_t l) { return std::clamp<int>(l, 1, 7); }

// Cut toward zero, then limited to 0..255 (a NaN gives 0).
int finish(double y) {
    if (!(y > 0.0)) return 0;
    if (y >= 255.0) return 255;
    return static_cast<int>(y);
}

// Photo curves take the brightness offset in whole steps.
double photoOffset(uint8_t b) { return static_cast<double>((128 * static_cast<int>(b) - 16384) / 127); }

double curveOffset(uint8_t b) { return (static_cast<double>(b) - 128.0) * 128.0 / 127.0; }

int photoCurve(const GammaBuilderImp::PhotoTables& p, double exponent, double x, uint8_t b, uint8_t l) {
    const int i = level(l);
    const double off = photoOffset(b);
    if (x < 100) return finish(p.A[i] * std::pow(x / 255.0, exponent) + p.D[i] + off);
    const double u = x - p.c[i];
    const double v = x + p.b[i];
    if (v <= 0 || u >= 255) return 0;
    return finish(p.a[i] * (std::log(v / 255.0) - std::log(1.0 - u / 255.0)) + p.d[i] + off);
}

int powerCurve(const GammaBuilderImp::CurveTables& c, double scale, double x, uint8_t b, uint8_t l) {
    const int i = level(l);
    const double z = x + curveOffset(b);
    if (z <= c.x2[i]) return finish(c.y2[i] + c.t[i] * (z - c.x2[i]));
    return finish(scale * c.k[i] * std::pow(std::max(z, 0.0) / 255.0, GammaBuilderImp::kGammaExponent) + c.m[i] +
                  0.5);
}

template <class F>
void build(unsigned char* table, int count, F f) {
    if (!table) return;
    for (int i = 0; i < count; ++i) table[i] = static_cast<unsigned char>(f(static_cast<double>(i)));
}

}  // namespace

int GammaBuilderImp::calcColorPhotoGamma(double x, uint8_t b, uint8_t l) {
    return photoCurve(kColorPhoto, kColorPhotoExponent, x, b, l);
}

int GammaBuilderImp::calcGrayPhotoGamma(double x, uint8_t b, uint8_t l) {
    return photoCurve(kGrayPhoto, kGrayPhotoExponent, x, b, l);
}

int GammaBuilderImp::calcColorGamma(double x, uint8_t b, uint8_t l) { return powerCurve(kColor, kColorScale, x, b, l); }

int GammaBuilderImp::calcGrayGamma(double x, uint8_t b, uint8_t l) { return powerCurve(kGray, kGrayScale, x, b, l); }

int GammaBuilderImp::calcErrorDiffusionGamma(double x, uint8_t b, uint8_t l) {
    const int i = level(l);
    const double off = (128.0 * b - 128.0 - 24511.0) / 127.0;
    return finish(kErrorDiffusionScale * kErrorDiffusion_k1table[i] * std::pow(x / 255.0, kGammaExponent) +
                  kErrorDiffusion_Dtable[i] + off + 0.5);
}

int GammaBuilderImp::calcBinGamma(double x, uint8_t, uint8_t l) {
    const int i = level(l);
    return finish(255.0 * std::pow(x / 255.0, 1.0 / ktable_bin[i]) + ztable_bin[i] + 0.5);
}

double GammaBuilderImp::calcBinGammaInv(int y, uint8_t, uint8_t l) {
    const int i = level(l);
    return 255.0 * std::pow((y - 0.5 - ztable_bin[i]) / 255.0, ktable_bin[i]);
}

void GammaBuilderImp::buildColorPhotoGamma(unsigned char* table, int count, uint8_t b, uint8_t l) {
    build(table, count, [&](double x) { return calcColorPhotoGamma(x, b, l); });
}
void GammaBuilderImp::buildGrayPhotoGamma(unsigned char* table, int count, uint8_t b, uint8_t l) {
    build(table, count, [&](double x) { return calcGrayPhotoGamma(x, b, l); });
}
void GammaBuilderImp::buildColorGamma(unsigned char* table, int count, uint8_t b, uint8_t l) {
    build(table, count, [&](double x) { return calcColorGamma(x, b, l); });
}
void GammaBuilderImp::buildGrayGamma(unsigned char* table, int count, uint8_t b, uint8_t l) {
    build(table, count, [&](double x) { return calcGrayGamma(x, b, l); });
}
void GammaBuilderImp::buildErrorDiffusionGamma(unsigned char* table, int count, uint8_t b, uint8_t l) {
    build(table, count, [&](double x) { return calcErrorDiffusionGamma(x, b, l); });
}
void GammaBuilderImp::buildBinGamma(unsigned char* table, int count, uint8_t b, uint8_t l) {
    build(table, count, [&](double x) { return calcBinGamma(x, b, l); });
}

}  // namespace Kdi::Ipvex::ZQNimbo
