// Repaints the coloured fringes of a 24-bit page in place: a coloured pixel with a dark pixel
// (all samples below 50) two lines above or below becomes black.
#pragma once

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

// Returns 0; -1 when there is no image (or it is not 24-bit pixel order); -2 when memory runs
// out. The last two lines of the page cannot be judged (nothing lies two lines below them)
// and are left as they were.
IPVEX_EXTERN_C IPVEX_EXPORT int ReviseColorGap(tagKDIIMAGEINFO* image);
