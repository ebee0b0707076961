// Edge emphasis of 8-bit grey and colour pages, on a whole page or band by band.
//
// Calling order for a page in bands: EdgeFuncStartEx for the first band, EdgeFuncContEx for
// each middle band, EdgeFuncFinishEx for the last band (or with no source after it), the same
// record throughout. After each call the destination's lHeight says how many rows were
// written: a kernel with one line of delay writes one row fewer than it reads on the first
// band and makes it up on the finish, whose destination must have room for the rows owed plus
// the last band's lines (EdgeFuncFinishEx does not change the destination's lHeight). A whole
// page: EdgeFuncEx, which leaves the destination as high as the source.
//
// Records: EDGEINFO_SIZE_OLD takes the older form (process-wide buffers, one page at a time in
// the whole process); EDGEINFO_SIZE_HANDLE or more keeps the kernel in the handle word;
// sizes between the two are refused. With EDGEINFO_SIZE_PARAM and the parameter flag set the
// kernel's table comes from the parameter block and the level code is not read.
//
// Every function sets the last-error word to 0 on entry. Nothing throws out of them: when
// memory runs out inside a kernel the function stores IP_ERR_MEMORY (8) as the last error and
// returns -1 (the page is then incomplete; release the handle).
#pragma once

#include "Enhance/Edge/EdgeInfo.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class CEdgeFunc;

// The record's kernel: the one already in the handle word, else a new one for the image kind
// in the handle word (EDGEKIND_AUTO and EDGEKIND_GRAY grey, EDGEKIND_LINE_ORDER, EDGEKIND_PIXEL_ORDER)
// and the level, stored there. Null, with the handle word 0, when the level selects no class,
// the kind is not one of those, memory runs out, or the record has no handle word.
IPVEX_EXTERN_C IPVEX_EXPORT CEdgeFunc* CreateEdgeFuncHandle(tagEDGEINFO* record);

// Destroys the record's kernel and clears the handle word; records without a handle word, and
// handle words that still hold an image kind, are left alone.
IPVEX_EXTERN_C IPVEX_EXPORT void ReleaseEdgeFuncHandle(tagEDGEINFO* record);

// True for a full-size record whose parameter flag is set (false for null).
IPVEX_EXTERN_C IPVEX_EXPORT bool UseParameter(const tagEDGEINFO* record);

// First band. Handle form: makes the kernel when the handle word is 0 (kind = source lSpp);
// 0, or -1 when no kernel could be made, the handle word holds a kind other than 0, or the
// kernel did not start (line-order colour with a level outside 1 to 5; the kernel stays for
// the caller to release). Older form: 0, or -1 for a source that is not 8-bit with 1 or 3
// samples, fewer than two lines, or no memory (the record is then unchanged).
IPVEX_EXTERN_C IPVEX_EXPORT int EdgeFuncStartEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record);
// Middle band; -1 when the record holds no kernel (handle form) or the band is refused.
IPVEX_EXTERN_C IPVEX_EXPORT int EdgeFuncContEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record);
// Last band (src may be null or hold no lines); the handle form then releases the kernel.
IPVEX_EXTERN_C IPVEX_EXPORT int EdgeFuncFinishEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record);
// Whole page. Handle form: releases the kernel only when it had to write delayed rows (the
// caller releases it otherwise); -1 when the start failed (nothing written). Older form with
// both images null: resets the record to level 1 and lines consumed 0.
IPVEX_EXTERN_C IPVEX_EXPORT int EdgeFuncEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record);
