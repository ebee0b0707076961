// The algorithm layer's image record seen as the detection engines' set record.
#pragma once

#include "Detection/Image/CImg.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

// Buffer, width, height, stride, resolutions and bits per pixel (bits per sample x samples);
// line-order colour becomes planar order with the stride of a whole image line (lSync x
// lSpp). A null image leaves `set` unchanged.
IPVEX_EXPORT void Convert_KDIIMAGEINFOtoIMGSET(const tagKDIIMAGEINFO* image, CImg::tagIMGSET& set);
