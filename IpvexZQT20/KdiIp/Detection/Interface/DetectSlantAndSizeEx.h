// The slant-and-size entry point. The caller keeps the detector in the record's handle word
// and drives it with the command word: 0 create and initialise, 1 / 2 / 3 first, middle and
// last band, 4 release, 5 whole page (or fetch the result again), 6 fetch the result.
//
// Results: 87 for a null record, a size word below DETECTSLANTSIZEEXBASIC_SIZE, command 0
// over a live detector, band commands to a detector that cannot take bands and unknown
// commands; 120 for a method without a detector here (methods 8, 11 and 13 are served); else
// the detector's own code. A detector that cannot be allocated leaves as std::bad_alloc
// with the handle still null. These functions do not touch the last-error word.
#pragma once

#include <cstdint>

#include "Detection/Interface/DetectSlantSizeExBasic.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

IPVEX_EXTERN_C IPVEX_EXPORT int32_t DetectSlantAndSizeEx(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record);
// Releases the record's detector and clears the handle; always 0. The size word is not read.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t ReleaseSlantSizeExHandle(tagDETECTSLANTSIZEEXBASIC* record);
