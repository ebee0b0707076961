// This scanner model's tone curves: for an input value x (0 to 255), a brightness byte b
// (128 neutral) and a contrast level l (1 to 7, 4 neutral), the output value 0 to 255.
// Families: colour and grey (each with a photo variant), error diffusion and plain
// thresholding for grey pages about to be binarised.
//
// Every curve is evaluated in double precision and its value cut toward zero, then limited
// to 0..255. Values that land just beside an integer decide a table entry, so this code
// must be built without fused multiply-add contraction and without fast math.
#pragma once

#include <cstdint>

#include "IpvexExport.h"

namespace Kdi::Ipvex::ZQNimbo {

class IPVEX_EXPORT GammaBuilderImp {
public:
    // Per-level parameters; index 0 is never read (levels count from 1).
    struct PhotoTables {
        double A[8], D[8], a[8], b[8], c[8], d[8];
    };
    struct CurveTables {
        double m[8], t[8], y2[8], k[8], x2[8];
    };

    static constexpr PhotoTables kColorPhoto = {
        {-1, 190, 226, 263, 300, 366, 433, 500},   // Atable
        {-1, 65, 33, 1, -31, -89, -146, -203},     // Dtable
        {-1, 16, 20, 24, 28, 35, 42, 50},          // atable
        {-1, 8, 8, 8, 5, 8, 8, 8},                 // btable
        {-1, 8, 8, 8, 5, 8, 8, 8},                 // ctable
        {-1, 202, 197, 192, 187, 177, 169, 160},   // dtable
    };
    static constexpr PhotoTables kGrayPhoto = {
        {-1, 150, 181, 213, 245, 303, 361, 420},
        {-1, 101, 75, 49, 24, -26, -75, -124},
        {-1, 12, 15, 19, 23, 32, 41, 50},
        {-1, 8, 8, 8, 5, 8, 8, 8},
        {-1, 8, 8, 8, 5, 8, 8, 8},
        {-1, 197, 192, 186, 183, 173, 163, 153},
    };
    static constexpr CurveTables kColor = {
        {-1, -17, -46, -74, -103, -160, -217, -274},                  // mtable
        {-1, 0.933, 1.067, 1.2, 1.333, 1.6, 1.867, 2.133},            // ttable
        {-1, 43, 38, 36, 32, 25, 21, 18},                             // y2table
        {-1, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6},                      // ktable
        {-1, 9, 14, 20, 24, 33, 41, 48},                              // x2table
    };
    static constexpr CurveTables kGray = {
        {-1, -28, -59, -90, -120, -182, -244, -306},
        {-1, 0.988235, 1.129412, 1.270588, 1.411765, 1.694118, 1.976471, 2.258824},
        {-1, 58, 54, 52, 48, 41, 38, 33},
        {-1, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6},
        {-1, 17, 23, 29, 34, 42, 50, 56},
    };
    static constexpr double kErrorDiffusion_k1table[8] = {-1, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6};
    static constexpr double kErrorDiffusion_Dtable[8] = {-1, 81, 54, 13, 0, -55, -109, -163};
    static constexpr double ktable_bin[8] = {-1, 0.3, 0.5, 0.7, 1.0, 1.5, 2.0, 3.0};
    static constexpr double ztable_bin[8] = {-1, 0, 0, 0, 0, -10, -10, -10};

    static constexpr double kColorPhotoExponent = 0.4;
    static constexpr double kGrayPhotoExponent = 1.0 / 1.9;
    static constexpr double kGammaExponent = 1.0 / 2.2;
    static constexpr double kColorScale = 391;
    static constexpr double kGrayScale = 422;
    static constexpr double kErrorDiffusionScale = 370;

    // A level outside 1..7 is taken as the nearest of them.
    static int calcColorPhotoGamma(double x, uint8_t b, uint8_t l);
    static int calcGrayPhotoGamma(double x, uint8_t b, uint8_t l);
    static int calcColorGamma(double x, uint8_t b, uint8_t l);
    static int calcGrayGamma(double x, uint8_t b, uint8_t l);
    static int calcErrorDiffusionGamma(double x, uint8_t b, uint8_t l);
    static int calcBinGamma(double x, uint8_t b, uint8_t l);
    // The inverse of the bi-level curve, not limited.
    static double calcBinGammaInv(int y, uint8_t b, uint8_t l);

    // table[i] = the matching calc(i, b, l) for i = 0 to count - 1.
    static void buildColorPhotoGamma(unsigned char* table, int count, uint8_t b, uint8_t l);
    static void buildGrayPhotoGamma(unsigned char* table, int count, uint8_t b, uint8_t l);
    static void buildColorGamma(unsigned char* table, int count, uint8_t b, uint8_t l);
    static void buildGrayGamma(unsigned char* table, int count, uint8_t b, uint8_t l);
    static void buildErrorDiffusionGamma(unsigned char* table, int count, uint8_t b, uint8_t l);
    static void buildBinGamma(unsigned char* table, int count, uint8_t b, uint8_t l);
};

}  // namespace Kdi::Ipvex::ZQNimbo
