/*
 * Carries the library's public functions over to a CSpecialFilter, either the process-wide one or
 * one reached through a handle. Page calls go through simplex or duplex, which pick the band
 * function, run it under guarded and move the result into the caller's images only on RTN_OK.
 * Calibration and single-step calls use guarded directly, except AdjustLightFirst, which returns a
 * pointer instead of a code. The bands of one page must go to the same pipeline object, because
 * the page in progress is kept there between calls.
 */
#include "EntryPoints.h"

#include <new>

#include "Core/ImgAlloc.h"
#include "Pipeline/CSpecialFilter.h"

namespace Kdi::Ipvex::ZQNimbo {

namespace {

// The process-wide pipeline: built at load time, destroyed at unload or exit.
CSpecialFilter SpecialFilter;

// Runs fn with a CallGuard alive for the whole call. The guard is declared outside the try block,
// so it is still in place while an exception is turned into a return code and ends only when this
// function returns.
template <class Fn>
int guarded(CSpecialFilter& filter, Fn&& fn) {
    CSpecialFilter::CallGuard guard(filter);
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        // The out-of-memory case proper: a std::bad_alloc thrown anywhere below, for instance by a
        // container that grows.
        return RTN_MEMORY;
    } catch (...) {
        // The return codes have no value for a general failure, so every other exception is
        // reported as RTN_MEMORY as well.
        return RTN_MEMORY;
    }
}

using BandCall = int (CIPBase::*)(CImg&, void*);

// Maps a band state to the pipeline function that handles it. IMAGESTATE_WHOLE has no case of its
// own and reaches IPInterface through the default, as would a value outside the enumeration.
BandCall bandCall(tagIMAGESTATE state) {
    switch (state) {
    case IMAGESTATE_FIRST: return &CIPBase::IPFirstInterface;
    case IMAGESTATE_MIDDLE: return &CIPBase::IPMiddleInterface;
    case IMAGESTATE_LAST: return &CIPBase::IPLastInterface;
    default: return &CIPBase::IPInterface;
    }
}

// The record travels on as an untyped pointer, so this typed signature is what ties a simplex call
// to a simplex record. The pipeline works on raw in place; out is touched only after success,
// which keeps the caller's earlier result intact on an error.
int simplex(CSpecialFilter& filter, tagIMAGESTATE state, CImg& out, CImg& raw,
            tagFILTERSIMPLEXINFO* info) {
    if (!info) return RTN_PAR;
    return guarded(filter, [&] {
        int rc = (filter.*bandCall(state))(raw, info);
        if (rc == RTN_OK) out.attachImg(raw);
        return rc;
    });
}

// As simplex, but with a second result: the pipeline leaves the front in raw and keeps the back
// itself until getBackImage fetches it. The back is cleared before the band function runs, so a
// call that produces none cannot deliver the back of an earlier page.
int duplex(CSpecialFilter& filter, tagIMAGESTATE state, CImg& front, CImg& back, CImg& raw,
           tagFILTERDUPLEXINFO* info) {
    if (!info) return RTN_PAR;
    return guarded(filter, [&] {
        CImg empty;
        filter.setBackImage(empty);  // releases a back side left by an earlier call
        int rc = (filter.*bandCall(state))(raw, info);
        if (rc == RTN_OK) {
            front.attachImg(raw);
            filter.getBackImage(back);
        }
        return rc;
    });
}

// Valid only for a pointer that createIpvex returned: that function turned a CSpecialFilter
// pointer into void*, and the cast must name exactly the same type to undo it.
CSpecialFilter* fromHandle(void* handle) { return static_cast<CSpecialFilter*>(handle); }

}  // namespace

int setOcrPath(const char* folder) { return SpecialFilter.setOcrPath(folder); }
int32_t setOffset(int32_t offset) { return SpecialFilter.setOffset(offset); }
int32_t getOffset(int32_t resolution) { return SpecialFilter.offsetLines(resolution); }

// The sensor reports its dummy pixels in three segments; callers get their sum.
int32_t getDummyPixelCount(int32_t resolution) {
    Kdi::Ipvex::tagDUMMYPIXELS d = SpecialFilter.getDummyPixels(resolution);
    return d.lSegment[0] + d.lSegment[1] + d.lSegment[2];
}

// The pool belongs to ImgAlloc and not to a pipeline object, so one call covers the buffers
// released by handle pipelines too.
void releaseIdleMemory() { Kdi::Ipvex::ImgAlloc::releasePooled(); }

int FilterSimplex(CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info) {
    return simplex(SpecialFilter, IMAGESTATE_WHOLE, out, raw, info);
}
int FilterSimplexFirst(CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info) {
    return simplex(SpecialFilter, IMAGESTATE_FIRST, out, raw, info);
}
int FilterSimplexMiddle(CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info) {
    return simplex(SpecialFilter, IMAGESTATE_MIDDLE, out, raw, info);
}
int FilterSimplexLast(CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info) {
    return simplex(SpecialFilter, IMAGESTATE_LAST, out, raw, info);
}

int FilterDuplex(CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info) {
    return duplex(SpecialFilter, IMAGESTATE_WHOLE, front, back, raw, info);
}
int FilterDuplexFirst(CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info) {
    return duplex(SpecialFilter, IMAGESTATE_FIRST, front, back, raw, info);
}
int FilterDuplexMiddle(CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info) {
    return duplex(SpecialFilter, IMAGESTATE_MIDDLE, front, back, raw, info);
}
int FilterDuplexLast(CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info) {
    return duplex(SpecialFilter, IMAGESTATE_LAST, front, back, raw, info);
}

// Takes no band state: in has to be a complete page. The call inside the lambda is the pipeline's
// member function of the same name, not this function again.
int NormalFilterSimplex(CImg& out, CImg& in, tagFILTERSIMPLEXINFO* info, bool front) {
    return guarded(SpecialFilter, [&] {
        int rc = SpecialFilter.NormalFilterSimplex(in, info, front);
        if (rc == RTN_OK) out.attachImg(in);
        return rc;
    });
}

int NormalFilterFolio(CImg& out, CImg& in, tagFILTERDUPLEXINFO* info) {
    return guarded(SpecialFilter, [&] {
        int rc = SpecialFilter.NormalFilterFolio(in, info);
        if (rc == RTN_OK) out.attachImg(in);
        return rc;
    });
}

// Cannot use guarded, whose result is an int. After an exception the caller gets its own record
// back, so the returned pointer does not tell a failure from a success.
tagADJUSTINFO* AdjustLightFirst(tagADJUSTINFO* info) {
    CSpecialFilter::CallGuard guard(SpecialFilter);
    try {
        return SpecialFilter.AdjustLightFirst(info, 0);
    } catch (...) {
        return info;
    }
}

int AdjustLightNext(CImg& raw, tagADJUSTINFO* info) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.AdjustLightNext(raw, info); });
}

int AdjustLightLast(CImg& front, CImg& back, CImg& raw, tagADJUSTINFO* info) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.AdjustLightLast(front, back, raw, info); });
}

// The one calibration call whose pipeline function has another name: it builds the shading data of
// one side from the white and black images.
int AdjustLightFix(CImg& white, CImg& black, tagADJUSTINFO* info, Kdi::Ipvex::tagSIDE side,
                   unsigned char* curve, unsigned long size) {
    return guarded(SpecialFilter, [&] {
        return SpecialFilter.makeShadingData(white, black, info, side, curve, size);
    });
}

// From here on come the single steps. Those with one image parameter have no separate output, so
// the caller finds the result in the image it passed.
int DropOutColor(CImg& image, Kdi::Ipvex::tagDROPOUTCOLORINFO* info) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.DropOutColor(image, info); });
}
int EmphasisColor(CImg& image, Kdi::Ipvex::tagEMPHASISCOLORINFO* info) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.EmphasisColor(image, info); });
}
int EraseBackPage(CImg& image, Kdi::Ipvex::tagERASEBACKPAGEINFO* info) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.EraseBackPage(image, info); });
}
int ColorToGray(CImg& image) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.ColorToGray(image); });
}
// The last argument, false, keeps the photo curves off; the normal chain can choose them by its
// settings, this call cannot.
int GRC(CImg& image, Kdi::Ipvex::tagGRCINFO* info, Kdi::Ipvex::ColorMode mode, bool errorDiffusion) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.GRC(image, info, mode, errorDiffusion, false); });
}
int EmphasisEdge(CImg& image, Kdi::Ipvex::tagEMPHASISEDGEINFO* info) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.EmphasisEdge(image, info); });
}
int GrayToBinary(CImg& image, Kdi::Ipvex::tagGRAYTOBINARYINFO* info) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.GrayToBinary(image, info); });
}
int Inverse(CImg& image) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.Inverse(image); });
}
int TextImageDirection(CImg& image, Kdi::Ipvex::tagTEXTIMAGEDIRECTIONINFO* info) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.TextImageDirection(image, info); });
}
int Rotate90x(CImg& image, Kdi::Ipvex::tagROTATE90XINFO* info) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.Rotate90x(image, info); });
}
int IsBlankPage(CImg& image, Kdi::Ipvex::tagBLANKPAGEINFO* info) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.IsBlankPage(image, info); });
}
int PutImageOnSide(CImg& out, CImg& left, CImg& right) {
    return guarded(SpecialFilter, [&] { return SpecialFilter.PutImageOnSide(out, left, right); });
}

// Gives null when there is no memory for the object. The caller owns the result and hands it to
// deleteIpvex. setOcrPath and setOffset take no handle and act on the process-wide object.
void* createIpvex() { return new (std::nothrow) CSpecialFilter(); }

// A null handle is allowed, since deleting a null pointer does nothing.
void deleteIpvex(void* handle) { delete fromHandle(handle); }

// The handle forms test the handle before it is dereferenced and give RTN_PAR for null, the same
// code as for a null record.
int FilterSimplex(void* h, CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info) {
    return h ? simplex(*fromHandle(h), IMAGESTATE_WHOLE, out, raw, info) : RTN_PAR;
}
int FilterSimplexFirst(void* h, CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info) {
    return h ? simplex(*fromHandle(h), IMAGESTATE_FIRST, out, raw, info) : RTN_PAR;
}
int FilterSimplexMiddle(void* h, CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info) {
    return h ? simplex(*fromHandle(h), IMAGESTATE_MIDDLE, out, raw, info) : RTN_PAR;
}
int FilterSimplexLast(void* h, CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info) {
    return h ? simplex(*fromHandle(h), IMAGESTATE_LAST, out, raw, info) : RTN_PAR;
}
// The back image is held by the pipeline object, so duplex calls on different handles do not clear
// each other's back side.
int FilterDuplex(void* h, CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info) {
    return h ? duplex(*fromHandle(h), IMAGESTATE_WHOLE, front, back, raw, info) : RTN_PAR;
}
int FilterDuplexFirst(void* h, CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info) {
    return h ? duplex(*fromHandle(h), IMAGESTATE_FIRST, front, back, raw, info) : RTN_PAR;
}
int FilterDuplexMiddle(void* h, CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info) {
    return h ? duplex(*fromHandle(h), IMAGESTATE_MIDDLE, front, back, raw, info) : RTN_PAR;
}
int FilterDuplexLast(void* h, CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info) {
    return h ? duplex(*fromHandle(h), IMAGESTATE_LAST, front, back, raw, info) : RTN_PAR;
}

}  // namespace Kdi::Ipvex::ZQNimbo
