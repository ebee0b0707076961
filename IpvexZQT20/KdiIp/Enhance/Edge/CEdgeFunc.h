// CEdgeFunc: the base of every edge-emphasis kernel. A kernel is driven band by band with
// Start (first band), Cont (middle bands) and Finish (last band, possibly empty); in this base
// the three do nothing and Start reports failure.
//
// Kernels write lWidth pixels of each destination row and step rows by each image's own row
// step; a kernel with one line of delay writes one row fewer than it reads on the first band
// and makes it up on the finish. Every output sample is to0_255[c + T[K]] for the sample c and
// the kernel's weighted neighbourhood sum K.
#pragma once

#include <cstdint>

#include "Binarization/CKdiIP.h"
#include "Enhance/Edge/EdgeInfo.h"
#include "Image/KdiImageInfo.h"

// Clamps an index of -255 … 768 (through its centre pointer) to a byte.
extern const uint8_t to0_255[1024];
inline const uint8_t* const to0_255_centre = to0_255 + 255;

// A copy of image's record that views count rows from row first (fewer when the image ends
// sooner), with lYpos 0 and tImageSize for those rows.
tagKDIIMAGEINFO GetBand(const tagKDIIMAGEINFO& image, int32_t first, int32_t count);

// Address of row y (row step as the record's order says).
inline unsigned char* EdgeRow(const tagKDIIMAGEINFO& image, int32_t y) {
    return image.lpImage + static_cast<std::ptrdiff_t>(y) * KdiRowStep(image);
}

class CEdgeFunc : public CKdiIP {
public:
    using CKdiIP::Finish;
    using CKdiIP::Start;
    virtual bool Start(tagKDIIMAGEINFO* /*dst*/, tagKDIIMAGEINFO* /*src*/, tagEDGEINFO* /*record*/) { return false; }
    virtual void Finish(tagKDIIMAGEINFO* /*dst*/, tagKDIIMAGEINFO* /*src*/, tagEDGEINFO* /*record*/) {}
    virtual void Cont(tagKDIIMAGEINFO* /*dst*/, tagKDIIMAGEINFO* /*src*/, tagEDGEINFO* /*record*/) {}
};

// A copy of the caller's record, never read past its size word.
tagEDGEINFO EdgeInfoCopy(const tagEDGEINFO& record);
// True for a full-size record whose parameter flag is set.
bool EdgeUsesParameters(const tagEDGEINFO& record);
