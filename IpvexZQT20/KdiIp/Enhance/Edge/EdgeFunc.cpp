/*
 * Picks the kernel object for a record and drives it through the start, middle and finish steps of
 * a page. The record's size decides the route: the old size goes to the process-wide functions,
 * while handle sizes use the kernel kept in hEdge. That word first holds a small image kind and
 * later the kernel's address, and Kernel tells the two apart by value. EdgeFuncStartEx can make
 * the kernel, EdgeFuncContEx needs it there, and EdgeFuncFinishEx destroys it. EdgeFuncEx chains
 * start and finish for a whole page.
 */
#include "Enhance/Edge/EdgeFunc.h"

#include <algorithm>
#include <new>

#include "Enhance/Edge/CEdgeFuncColor.h"
#include "Enhance/Edge/CEdgeFuncColorRGB.h"
#include "Enhance/Edge/CEdgeFuncMS.h"
#include "Enhance/Edge/CEdgeFuncOn.h"
#include "Enhance/Edge/EdgeFuncOld.h"
#include "Image/IpLastError.h"

namespace {

// The nothrow form yields null when the object cannot be allocated, so callers see the same result
// as for a level without a class.
template <class T>
CEdgeFunc* Make() {
    return new (std::nothrow) T;
}

// The parameter flag is tested before the level, so a record with parameters gets a kernel even if
// its level is unknown. The accepted codes have gaps: 1 to 10, 1025 to 1029 and 3073 to 3077.
CEdgeFunc* MakeGray(const tagEDGEINFO& r) {
    if (EdgeUsesParameters(r)) return new (std::nothrow) CEdgeFuncV3(r);
    switch (r.lLevel) {
    case 1: return Make<CEdgeFunc1>();
    case 2: return Make<CEdgeFunc2>();
    case 3: return Make<CEdgeFunc3>();
    case 4: return Make<CEdgeFunc4>();
    case 5: return Make<CEdgeFunc5>();
    case 6: return Make<CEdgeFunc6>();
    case 7: return Make<CEdgeFunc7>();
    case 8: return Make<CEdgeFunc8>();
    case 9: return Make<CEdgeFunc9>();
    case 10: return Make<CEdgeFuncA>();
    case EDGELEVEL_MS + 1: return Make<CEdgeFuncMS1>();
    case EDGELEVEL_MS + 2: return Make<CEdgeFuncMS2>();
    case EDGELEVEL_MS + 3: return Make<CEdgeFuncMS3>();
    case EDGELEVEL_MS + 4: return Make<CEdgeFuncMS4>();
    case EDGELEVEL_MS + 5: return Make<CEdgeFuncMS5>();
    case EDGELEVEL_MS_GRAY + 1: return Make<CEdgeFuncMSforGray1>();
    case EDGELEVEL_MS_GRAY + 2: return Make<CEdgeFuncMSforGray2>();
    case EDGELEVEL_MS_GRAY + 3: return Make<CEdgeFuncMSforGray3>();
    case EDGELEVEL_MS_GRAY + 4: return Make<CEdgeFuncMSforGray4>();
    case EDGELEVEL_MS_GRAY + 5: return Make<CEdgeFuncMSforGray5>();
    default: return nullptr;
    }
}

// Accepts 1 to 5 and 513 to 517; the grey levels 6 to 10 give null here.
CEdgeFunc* MakePixelOrder(const tagEDGEINFO& r) {
    if (EdgeUsesParameters(r)) return new (std::nothrow) CEdgeFuncColorV3RGB(r);
    switch (r.lLevel) {
    case 1: return Make<CEdgeFuncColorRGB1>();
    case 2: return Make<CEdgeFuncColorRGB2>();
    case 3: return Make<CEdgeFuncColorRGB3>();
    case 4: return Make<CEdgeFuncColorRGB4>();
    case 5: return Make<CEdgeFuncColorRGB5>();
    case EDGELEVEL_COLOR_V2 + 1: return Make<CEdgeFuncColorV2RGB1>();
    case EDGELEVEL_COLOR_V2 + 2: return Make<CEdgeFuncColorV2RGB2>();
    case EDGELEVEL_COLOR_V2 + 3: return Make<CEdgeFuncColorV2RGB3>();
    case EDGELEVEL_COLOR_V2 + 4: return Make<CEdgeFuncColorV2RGB4>();
    case EDGELEVEL_COLOR_V2 + 5: return Make<CEdgeFuncColorV2RGB5>();
    default: return nullptr;
    }
}

// A shorter record may end before hEdge, so this test has to precede any read of that word.
bool HasHandle(const tagEDGEINFO* r) { return r != nullptr && r->dwSize >= EDGEINFO_SIZE_HANDLE; }

// Values below 256 are image kinds and must not be used as addresses: 3 gives null. The caller has
// already checked the pointer and the size.
CEdgeFunc* Kernel(const tagEDGEINFO* r) {
    return r->hEdge >= EDGEKIND_LIMIT ? reinterpret_cast<CEdgeFunc*>(r->hEdge) : nullptr;
}

int OutOfMemory() {
    IpSetLastError(IP_ERR_MEMORY);
    return -1;
}

}  // namespace

CEdgeFunc* CreateEdgeFuncHandle(tagEDGEINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (!HasHandle(record)) return nullptr;
    // An existing kernel is returned as it is, so changing the level or parameters in the record
    // has no effect until the handle is released.
    if (CEdgeFunc* existing = Kernel(record)) return existing;
    const tagEDGEINFO r = EdgeInfoCopy(*record);
    CEdgeFunc* kernel = nullptr;
    switch (record->hEdge) {
    case EDGEKIND_AUTO:
    case EDGEKIND_GRAY: kernel = MakeGray(r); break;
    // The level plays no part in this choice; it matters only when the kernel starts.
    case EDGEKIND_LINE_ORDER: kernel = new (std::nothrow) CEdgeFuncColor; break;
    case EDGEKIND_PIXEL_ORDER: kernel = MakePixelOrder(r); break;
    default: break;
    }
    // Stored even when null, which wipes the requested kind: pixel order with level 7 leaves 0,
    // and a later EdgeFuncStartEx would then take the kind from the source.
    record->hEdge = reinterpret_cast<uintptr_t>(kernel);
    return kernel;
}

void ReleaseEdgeFuncHandle(tagEDGEINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (!HasHandle(record)) return;
    if (CEdgeFunc* kernel = Kernel(record)) {
        delete kernel;
        // Clearing the word makes a second release harmless and lets the record start another
        // page.
        record->hEdge = 0;
    }
}

bool UseParameter(const tagEDGEINFO* record) {
    IpSetLastError(IP_ERR_OK);
    return record != nullptr && EdgeUsesParameters(*record);
}

int EdgeFuncStartEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (record == nullptr) return -1;
    try {
        if (record->dwSize == EDGEINFO_SIZE_OLD) return EdgeFuncStart(dst, src, record);
        if (record->dwSize < EDGEINFO_SIZE_HANDLE || dst == nullptr || src == nullptr) return -1;
        if (record->hEdge == EDGEKIND_AUTO) {
            // One sample selects EDGEKIND_GRAY and three select EDGEKIND_LINE_ORDER. Pixel-order
            // colour is not reached this way: the caller sets that kind and calls
            // CreateEdgeFuncHandle before the first band.
            record->hEdge = static_cast<uintptr_t>(src->lSpp);
            CreateEdgeFuncHandle(record);
        }
        // Reading the word again covers both a kernel just made and one the caller made earlier; a
        // failed creation or a leftover kind shows up as null.
        CEdgeFunc* kernel = Kernel(record);
        if (kernel == nullptr || !kernel->Start(dst, src, record)) return -1;
        return 0;
    } catch (const std::bad_alloc&) {
        // The kernel stays in the record after running out of memory, so the caller still has to
        // release it.
        return OutOfMemory();
    }
}

int EdgeFuncContEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (record == nullptr) return -1;
    try {
        if (record->dwSize == EDGEINFO_SIZE_OLD) return EdgeFuncCont(dst, src, record);
        if (record->dwSize < EDGEINFO_SIZE_HANDLE || dst == nullptr || src == nullptr) return -1;
        CEdgeFunc* kernel = Kernel(record);
        if (kernel == nullptr) return -1;
        kernel->Cont(dst, src, record);
        return 0;
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}

int EdgeFuncFinishEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (record == nullptr) return -1;
    try {
        if (record->dwSize == EDGEINFO_SIZE_OLD) return EdgeFuncFinish(dst, src, record);
        if (record->dwSize < EDGEINFO_SIZE_HANDLE || dst == nullptr) return -1;
        CEdgeFunc* kernel = Kernel(record);
        if (kernel == nullptr) return -1;
        kernel->Finish(dst, src, record);
        // Comes after the kernel has written its owed rows. If Finish throws, this is skipped and
        // the handle remains set.
        ReleaseEdgeFuncHandle(record);
        return 0;
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}

int EdgeFuncEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (record == nullptr) return -1;
    if (record->dwSize == EDGEINFO_SIZE_OLD) {
        if (dst == nullptr && src == nullptr) {
            record->lLevel = 1;
            record->lLines = 0;
            return 0;
        }
        if (dst == nullptr || src == nullptr) return -1;
        try {
            // Start overwrites lHeight with the rows it wrote, so it works on a copy; the full
            // height in dst is still needed to size the rest.
            tagKDIIMAGEINFO first = *dst;
            if (EdgeFuncStart(&first, src, record) != 0) return -1;
            // The rest of the page lies below the rows written, in the form's own addressing.
            tagKDIIMAGEINFO rest = *dst;
            rest.lYpos += first.lHeight;
            // For a page of 100 lines the start writes 99, leaving a rest of one row at lYpos +
            // 99. The finish has no source and fills it from the kept last line.
            rest.lHeight = dst->lHeight - first.lHeight;
            if (EdgeFuncFinish(&rest, nullptr, record) != 0) return -1;
            dst->lHeight = src->lHeight;
            return 0;
        } catch (const std::bad_alloc&) {
            return OutOfMemory();
        }
    }
    if (record->dwSize < EDGEINFO_SIZE_HANDLE || dst == nullptr || src == nullptr) return -1;
    tagKDIIMAGEINFO first = *dst;
    if (EdgeFuncStartEx(&first, src, record) != 0) return -1;
    // A kernel without delay has written every row already, so no finish runs and its handle stays
    // in the record.
    if (first.lHeight < src->lHeight) {
        // Limited by the destination's room: with 100 source lines and 99 written, a destination
        // of 100 leaves 1 row and one of 99 leaves none. In the second case the finish is skipped,
        // so the kernel is released directly.
        const int32_t rows = std::min(dst->lHeight, src->lHeight) - first.lHeight;
        if (rows <= 0) {
            ReleaseEdgeFuncHandle(record);
        } else {
            tagKDIIMAGEINFO rest = GetBand(*dst, first.lHeight, rows);
            if (EdgeFuncFinishEx(&rest, nullptr, record) != 0) return -1;
        }
    }
    dst->lHeight = src->lHeight;
    return 0;
}
