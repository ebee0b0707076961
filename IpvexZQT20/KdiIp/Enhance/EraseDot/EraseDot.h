// Dot erasure: removes specks (groups of dot-coloured pixels at most 3 × 3 in extent that
// touch nothing of their colour around them) from 1-bit, one-sample pictures. Variant
// ERASEDOT_ZERO_EQ_WHITE clears set-bit specks, ERASEDOT_ZERO_EQ_BLACK sets clear-bit specks.
//
// Strips: ask first with no destination for the number of rows the call will give, then call
// again with a destination of exactly that many rows. EraseDotStart and EraseDotCont keep the
// page's last four lines back; EraseDotEnd gives everything kept plus its strip and releases
// the handle. Every call re-runs the erasure over the four kept lines and the new strip.
//
// Every function sets the last-error word to 0 on entry. Nothing throws out of them: when
// memory runs out they store IP_ERR_MEMORY (8) as the last error and return -1.
#pragma once

#include "Enhance/EraseDot/EraseDotInfo.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

// The record's handle, made when the handle word is 0; null for a short record or no memory.
IPVEX_EXTERN_C IPVEX_EXPORT CEraseDot* CreateEraseDotHandle(tagERASEDOTINFO* record);
// Destroys the handle (dropping kept lines) and clears the word; short records are left alone.
IPVEX_EXTERN_C IPVEX_EXPORT void ReleaseEraseDotHandle(tagERASEDOTINFO* record);

// Whole page: copies the source into the destination (they may be the same picture) and
// erases the dots there; then releases the record's handle, whether made here or found (a
// strip sequence in progress ends). 1; -1 for a missing or short record, or pictures that
// are not 1-bit with one sample or differ in lWidth, lSync, lHeight, lBps or lSpp (nothing
// changes then).
IPVEX_EXTERN_C IPVEX_EXPORT int EraseDot(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagERASEDOTINFO* record);

// First strip (makes the handle when needed and takes the variant from the record) and further
// strips (need the handle and keep its variant): the rows for the destination,
// max(0, kept + strip lines - 4). With a destination, the strip is taken and that many rows
// written. -1 for a missing or short record, no handle, a strip whose geometry differs from
// the kept lines, or a destination that is not exactly that high (nothing changes then).
IPVEX_EXTERN_C IPVEX_EXPORT int EraseDotStart(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagERASEDOTINFO* record);
IPVEX_EXTERN_C IPVEX_EXPORT int EraseDotCont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagERASEDOTINFO* record);
// Last strip (src may be null): the rows for the destination, kept + strip lines; with a
// destination, writes them all and releases the handle.
IPVEX_EXTERN_C IPVEX_EXPORT int EraseDotEnd(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagERASEDOTINFO* record);
