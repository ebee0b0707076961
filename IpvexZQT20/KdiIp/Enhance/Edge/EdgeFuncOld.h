// The older edge-emphasis form behind the 12-byte record: no kernel object, one set of
// process-wide line buffers and tables, so one page at a time in the whole process. Five
// levels of the three-line cross; the page's first and last rows and each row's first and last
// pixel pass unchanged. Each step returns 0, or -1 when it refuses the band (the record is then
// unchanged).
#pragma once

#include "Enhance/Edge/EdgeInfo.h"
#include "Image/KdiImageInfo.h"

// First band of at least two lines: writes h - 1 rows; lines consumed and dst lHeight = h - 1.
int EdgeFuncStart(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record);
// Middle band: writes the row owed from the previous band and h - 1 more; lines consumed += h.
int EdgeFuncCont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record);
// Last band (may be absent or empty): as a middle band, then the kept last line unchanged;
// dst lHeight = the band's lines + 1. Frees the buffers.
int EdgeFuncFinish(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record);
// Builds the level table of the level (1, 3, 4, 5; level 2 copies rows) and the clamp table.
void MakeIntToByteTable(int32_t level);
