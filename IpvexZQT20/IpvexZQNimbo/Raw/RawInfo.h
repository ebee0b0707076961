// Step records of the raw sensor re-ordering steps. All are pointer-free and keep their
// exact sizes.
#pragma once

#include <cstdint>

namespace Kdi::Ipvex {

// Dummy pixels of the three sensor segments; this scanner model has none.
struct tagDUMMYPIXELS {
    int32_t lSegment[3];
};
static_assert(sizeof(tagDUMMYPIXELS) == 12);

}  // namespace Kdi::Ipvex

namespace Kdi::Ipvex::ZQNimbo {

struct tagCOLLECTARRAYINFO {
    int32_t ulSize;  // 28
    Kdi::Ipvex::tagDUMMYPIXELS DummyPixels;
    int32_t lWidth;   // width of one side; written into the result images
    int32_t lHeight;  // raw page height, carried only
    int32_t lReserved;
};
static_assert(sizeof(tagCOLLECTARRAYINFO) == 28);

struct tagCUTOFFSETINFO {
    int32_t ulSize;   // 16
    int32_t lOffset;  // signed offset lines: < 0 the front loses top lines, > 0 the back
    int32_t lSide;    // tagSIDE of the side this step works on
    int32_t lLength;  // lines the side keeps when it loses bottom lines
};
static_assert(sizeof(tagCUTOFFSETINFO) == 16);

}  // namespace Kdi::Ipvex::ZQNimbo
