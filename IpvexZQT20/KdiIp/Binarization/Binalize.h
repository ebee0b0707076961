// The binarisation interface: turns an 8-bit grey (methods 4 and 6: 8-bit colour) picture
// into a 1-bit picture, a set bit being dark. See BinFuncInfo.h for the record and methods.
//
// Calling order for a page in strips with the full record: fill dwSize = BINFUNCINFO_SIZE,
// the method, the slice level, the second value, line count 0 and a null handle; call
// BinalizeRectEx once per strip; after the page, ReleaseBinalizeHandle.
//
// Every function sets the last-error word to 0 on entry. Nothing throws out of them.
#pragma once

#include <cstdint>

#include "Binarization/BinFuncInfo.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class CBFunc;

// Binarises the source's lines into the destination.
//  - full record: creates the handle on first use (-1 when the method has no binariser) and
//    runs it; returns 0;
//  - table form (BINFUNCINFO_SIZE_NOHANDLE) with both pictures null: resets the record to
//    method 0 with both levels 128 and line count 0; returns 0;
//  - table form otherwise: methods 0 to 6 run the shared BFunc object; others give -1;
//  - any other size: -1.
// 0 does not mean that the method did anything: a method that refuses the image kinds leaves
// the destination and record unchanged, and methods 8, 10 to 13 report failures in the
// last-error word. When method 1 cannot grow its error lines, the call returns
// IP_ERR_MEMORY (8), stores it as the last error and leaves the record unchanged.
IPVEX_EXTERN_C IPVEX_EXPORT int BinalizeRectEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* info);

// One line through the shared BFunc object of methods 0 to 6, at the level that object holds
// (128 until a table-form rectangle call set another). The record must be at least the full
// size; its handle is not used. -1 for a short record or another method, else 0 (8 as above).
IPVEX_EXTERN_C IPVEX_EXPORT int BinalizeLineEx(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* info);

// The record's binariser: the one it holds (whatever the method now says), else a new one
// for the method, stored in the record. Null for methods 7, 9, above 13, a failed allocation,
// or a record without room for the handle.
IPVEX_EXTERN_C IPVEX_EXPORT CBFunc* CreateBinalizeHandle(tagBINFUNCINFO* info);

// Destroys the record's binariser and clears the handle; short records are left alone.
IPVEX_EXTERN_C IPVEX_EXPORT void ReleaseBinalizeHandle(tagBINFUNCINFO* info);

// The slice level for a brightness of 0 to 254; -1 for anything else.
IPVEX_EXTERN_C IPVEX_EXPORT int BrightnessToSlicelevel(uint32_t brightness);

// The shared binarisers of methods 0 to 6 (the eighth entry is empty), built at load.
IPVEX_EXTERN_C IPVEX_EXPORT CBFunc* BFunc[8];
// Slice levels of the brightness values 0 to 254.
IPVEX_EXTERN_C IPVEX_EXPORT const uint8_t br2th[255];
