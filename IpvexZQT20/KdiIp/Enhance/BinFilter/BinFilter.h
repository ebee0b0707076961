// The bi-level pattern filter: cleans a 1-bit page by inverting pixels whose 3 × 3
// neighbourhood is one of the mode's patterns (BinFilterInfo.h). Destination and source are
// 1-bit, one-sample records of the same width; the destination may be the source itself.
//
// Strips: BinFilterStart on the page's first strip, BinFilterCont on each further one,
// BinFilterEnd on the last (with or without a source); after each call the destination's
// lHeight tells the rows written. The first strip writes one row fewer than it reads (two in
// the two-pass mode, which runs the joint bits first and the other bits on its output), and
// the end makes them up. Whole page: BinFilter, which leaves the destination as high as the
// source.
//
// Every function sets the last-error word to 0 on entry. Nothing throws out of them: when
// memory runs out they release the record's objects, store IP_ERR_MEMORY (8) as the last
// error and return -1. They also return -1 for a missing record or a picture that is not
// 1-bit with one sample (nothing changes then).
#pragma once

#include "Enhance/BinFilter/BinFilterInfo.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

// Lines done = 0; releases objects an earlier page left in the record, makes the objects for
// the mode and filters the strip. A mode without filter bits (or a level form of level 0 or 7)
// makes no object and writes nothing. 1.
IPVEX_EXTERN_C IPVEX_EXPORT int BinFilterStart(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record);
// Filters a further strip; lines done grows by the rows written. 1.
IPVEX_EXTERN_C IPVEX_EXPORT int BinFilterCont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record);
// Filters the last strip when src is given, writes the rows still held after it and releases
// the objects. 1.
IPVEX_EXTERN_C IPVEX_EXPORT int BinFilterEnd(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record);
// Whole page; the destination must be at least as high as the source. 0.
IPVEX_EXTERN_C IPVEX_EXPORT int BinFilter(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record);
// Destroys the record's filter objects and clears both words.
IPVEX_EXTERN_C IPVEX_EXPORT void ReleaseBinFilterHandle(tagBINFILTERINFO* record);

// Debugging aid: writes a bottom-up bitmap file of 1, 8 or 24 bits per pixel (24: pixels in
// red, green, blue order, written blue first). 0; -1 when the file cannot be created, bits is
// another value or height is 0 (an empty file then stays), or a write fails.
IPVEX_EXTERN_C IPVEX_EXPORT int save_bmp(const char* path, const unsigned char* pixels, int32_t width, int32_t height,
                                         int32_t xdpi, int32_t ydpi, int32_t bits, int32_t sync);
