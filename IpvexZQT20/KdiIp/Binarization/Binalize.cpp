/*
 * Dispatches binarisation calls to the object that implements the requested method. The record's
 * dwSize picks the route for rectangle calls: the full form uses an object kept in the record,
 * made on first use and deleted by ReleaseBinalizeHandle, while the short form uses the shared
 * objects of the BFunc table. Line calls go to the table although they require the full record
 * size. The entry points clear the last error before anything else, and the two binarising calls
 * turn a failed allocation into IP_ERR_MEMORY.
 */
#include "Binarization/Binalize.h"

#include <new>

#include "Binarization/CBFunc.h"
#include "Binarization/CBFuncAdaptRegion.h"
#include "Binarization/CBFuncDouble.h"
#include "Binarization/CBFuncED.h"
#include "Binarization/CBFuncExtractEdge.h"
#include "Binarization/CBFuncMedian.h"
#include "Binarization/CBFuncToMonoChrome.h"
#include "Image/IpLastError.h"


namespace {
// One set serves the whole process, so anything these objects keep between calls is common to all
// users of the table.
CBFunc g_fixed;
CBFuncED g_errorDiffusion;
CBFuncASC g_asc;
CBFuncLineAE g_lineAE;
CBFuncToMonoChrome g_monochrome;
CBFuncMedian g_median;
CBFuncQuorin g_quorum;
}  // namespace

// Indexed directly by dwMethod, so the order has to follow the BINMETHOD numbers 0 to 6. Callers
// check the number first, which keeps the null slot 7 from being used.
CBFunc* BFunc[8] = {&g_fixed, &g_errorDiffusion, &g_asc, &g_lineAE, &g_monochrome, &g_median, &g_quorum, nullptr};

const uint8_t br2th[255] = {
    35,  36,  37,  37,  38,  39,  40,  40,  41,  42,  43,  43,  44,  45,  46,  46,   // 0
    47,  48,  49,  49,  50,  51,  52,  52,  53,  54,  55,  55,  56,  57,  58,  58,   // 16
    59,  60,  61,  62,  62,  63,  64,  65,  65,  66,  67,  68,  68,  69,  70,  71,   // 32
    71,  72,  73,  74,  74,  75,  76,  77,  77,  78,  79,  80,  80,  81,  82,  83,   // 48
    84,  84,  85,  86,  87,  87,  88,  89,  90,  90,  91,  92,  93,  93,  94,  95,   // 64
    96,  96,  97,  98,  99,  99,  100, 101, 102, 102, 103, 104, 105, 105, 106, 107,  // 80
    108, 109, 109, 110, 111, 112, 112, 113, 114, 115, 115, 116, 117, 118, 118, 119,  // 96
    120, 121, 121, 122, 123, 124, 124, 125, 126, 127, 127, 128, 129, 130, 130, 131,  // 112
    132, 133, 134, 135, 136, 136, 137, 138, 139, 140, 141, 142, 143, 144, 144, 145,  // 128
    146, 147, 148, 149, 150, 151, 152, 152, 153, 154, 155, 156, 157, 158, 159, 160,  // 144
    160, 161, 162, 163, 164, 165, 166, 167, 168, 168, 169, 170, 171, 172, 173, 174,  // 160
    175, 176, 176, 177, 178, 179, 180, 181, 182, 183, 184, 184, 185, 186, 187, 188,  // 176
    189, 190, 191, 192, 193, 193, 194, 195, 196, 197, 198, 199, 200, 201, 201, 202,  // 192
    203, 204, 205, 206, 207, 208, 209, 209, 210, 211, 212, 213, 214, 215, 216, 217,  // 208
    217, 218, 219, 220, 221, 222, 223, 224, 225, 225, 226, 227, 228, 229, 230, 231,  // 224
    232, 233, 233, 234, 235, 236, 237, 238, 239, 240, 241, 241, 242, 243, 244,       // 240
};

namespace {

// Null stands both for a number without a class, such as 7 or 9, and for an allocation that
// failed; BinalizeRectEx answers -1 to either.
CBFunc* newBinariser(uint32_t method) {
    switch (method) {
        case BINMETHOD_FIXED: return new (std::nothrow) CBFunc;
        case BINMETHOD_ERROR_DIFFUSION: return new (std::nothrow) CBFuncED;
        case BINMETHOD_ASC: return new (std::nothrow) CBFuncASC;
        case BINMETHOD_LINE_AE: return new (std::nothrow) CBFuncLineAE;
        case BINMETHOD_MONOCHROME: return new (std::nothrow) CBFuncToMonoChrome;
        case BINMETHOD_MEDIAN: return new (std::nothrow) CBFuncMedian;
        case BINMETHOD_QUORUM: return new (std::nothrow) CBFuncQuorin;
        case BINMETHOD_ADAPT_REGION: return new (std::nothrow) CBFuncAdaptRegion;
        case BINMETHOD_EXTRACT_EDGE: return new (std::nothrow) CBFuncExtractEdge;
        case BINMETHOD_DOUBLE: return new (std::nothrow) CBFuncDouble;
        case BINMETHOD_DOUBLE_LINEAR: return new (std::nothrow) CBFuncDouble_Linear;
        case BINMETHOD_DOUBLE_CUBIC: return new (std::nothrow) CBFuncDouble_Cubic;
        default: return nullptr;
    }
}

// An object already in the record is returned whatever dwMethod says now, so a change of method
// takes effect only after ReleaseBinalizeHandle.
CBFunc* createHandle(tagBINFUNCINFO* info) {
    if (!info || info->dwSize < BINFUNCINFO_SIZE) return nullptr;
    if (!info->hHandle) info->hHandle = newBinariser(info->dwMethod);
    return info->hHandle;
}

}  // namespace

int BinalizeRectEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* info) {
    IpSetLastError(0);
    if (!info) return -1;
    try {
        if (info->dwSize == BINFUNCINFO_SIZE) {
            CBFunc* f = createHandle(info);
            if (!f) return -1;
            f->Rect(dst, src, info);
            return 0;
        }
        if (info->dwSize == BINFUNCINFO_SIZE_NOHANDLE) {
            // A short record passed without any image is only reset to its defaults: method 0,
            // level 128, line count 0.
            if (!dst && !src) {
                info->dwMethod = BINMETHOD_FIXED;
                info->lSliceLevel = 128;
                info->lSliceLevelInUse = 128;
                info->lLineCount = 0;
                return 0;
            }
            if (info->dwMethod > BINMETHOD_QUORUM) return -1;
            BFunc[info->dwMethod]->Rect(dst, src, info);
            return 0;
        }
    } catch (const std::bad_alloc&) {
        return IpSetLastError(IP_ERR_MEMORY);
    }
    return -1;
}

int BinalizeLineEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* info) {
    IpSetLastError(0);
    if (!info || info->dwSize < BINFUNCINFO_SIZE || info->dwMethod > BINMETHOD_QUORUM) return -1;
    try {
        BFunc[info->dwMethod]->Line(dst, src, info);
    } catch (const std::bad_alloc&) {
        return IpSetLastError(IP_ERR_MEMORY);
    }
    return 0;
}

CBFunc* CreateBinalizeHandle(tagBINFUNCINFO* info) {
    IpSetLastError(0);
    return createHandle(info);
}

// Clearing the pointer lets a second release do nothing and makes the next full-form call create a
// new object.
void ReleaseBinalizeHandle(tagBINFUNCINFO* info) {
    IpSetLastError(0);
    if (!info || info->dwSize < BINFUNCINFO_SIZE) return;
    delete info->hHandle;
    info->hHandle = nullptr;
}

// The table has 255 entries, so 254 is the last valid brightness: 0 gives 35, 254 gives 244, and
// 255 or more gives -1.
int BrightnessToSlicelevel(uint32_t brightness) {
    IpSetLastError(0);
    return brightness < 255 ? br2th[brightness] : -1;
}
