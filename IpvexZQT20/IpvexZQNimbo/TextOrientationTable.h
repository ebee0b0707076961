// The output framework's calls, as a table of functions that the data source registers.
// The library links nothing but the standard library; the text-direction step and the PDF
// image dump reach the framework only through this table. Without a registered table the
// text-direction step reports every page upright and the PDF dump answers false.
//
// The records are laid out as the framework's (natural 64-bit layout: the pixel pointer,
// then eight 32-bit words); the data source converts them field by field.
#pragma once

#include <cstdint>

#include "IpvexExport.h"

namespace Kdi::Ipvex {

// A page or detection image: pixel pointer, bytes per line, width, height, x and y
// resolution, image kind (136 three samples per pixel, 8 grey, 33 bi-level), 0, 0.
struct tagPGKIMAGEINFO {
    const void* pImage;
    int32_t lSync;
    int32_t lWidth;
    int32_t lHeight;
    int32_t lXResolution;
    int32_t lYResolution;
    int32_t lKind;
    int32_t lReserved1;
    int32_t lReserved2;
};

enum : int32_t {
    PGKKIND_COLOR = 136,
    PGKKIND_GRAY = 8,
    PGKKIND_BILEVEL = 33,
    PGK_MAX_SIDE = 10200,  // the framework's largest width and height
};

struct tagPGKRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct tagPGKFUNCTIONS {
    uint32_t ulSize;  // sizeof(tagPGKFUNCTIONS)
    int (*changepath)(const char* folder);
    int (*exmodeset)(int32_t mode, int32_t lang, int32_t extra);
    int (*exopen)(const char* path, int32_t openMode, int32_t reserved);
    int (*submodeset)(int32_t selector, const void* record);
    int (*spmake)(const tagPGKIMAGEINFO* page, const tagPGKRECT* rect);
    int (*getFileSize)(uint32_t* size);
    int (*exclose)(int32_t flags);
    int (*spdetect)(const tagPGKIMAGEINFO* image, int32_t* direction, double* angle);
};

// The registered table, or null.
IPVEX_EXPORT const tagPGKFUNCTIONS* pgkFunctions();

}  // namespace Kdi::Ipvex

// Registers the framework's calls (the table is copied); null removes them. 0, or -1 for a
// table of another size or with a missing function (nothing changes then).
IPVEX_EXTERN_C IPVEX_EXPORT int IpvexSetPgkFunctions(const Kdi::Ipvex::tagPGKFUNCTIONS* table);
