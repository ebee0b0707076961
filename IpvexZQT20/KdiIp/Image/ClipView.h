// Copying a rectangle between pictures (ClipView), cropping a picture in place
// (ClipViewOwnBuffer) and comparing two pictures (CompareImages).
#pragma once

#include <cstdint>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

struct tagCLIPVIEWINFO {
    uint32_t dwSize;
    int32_t lDstX;
    int32_t lDstY;
    int32_t lSrcX;
    int32_t lSrcY;
    int32_t lWidth;
    int32_t lHeight;
};
static_assert(sizeof(tagCLIPVIEWINFO) == 28);

inline constexpr uint32_t CLIPVIEWINFO_SIZE = 28;

// A view over a clip record with its derived edges.
class CClipInfo {
public:
    explicit CClipInfo(tagCLIPVIEWINFO* info) : m_p(info) {}
    int32_t DstRight() const { return m_p->lDstX + m_p->lWidth; }
    int32_t DstBottom() const { return m_p->lDstY + m_p->lHeight; }
    int32_t SrcRight() const { return m_p->lSrcX + m_p->lWidth; }
    int32_t SrcBottom() const { return m_p->lSrcY + m_p->lHeight; }
    tagCLIPVIEWINFO* operator->() const { return m_p; }

private:
    tagCLIPVIEWINFO* m_p;
};

// Copies the clip rectangle from (source x, source y) of src to (destination x,
// destination y) of dst. Both pictures need the same lBps and lSpp and 1 or 8 bits per
// sample. The rectangle's width and height are shortened in the record to fit both pictures.
// Returns 1 on success (an empty rectangle copies nothing and succeeds), 0 on refusal with
// nothing copied. Sets the last-error word to 0.
IPVEX_EXTERN_C IPVEX_EXPORT int ClipView(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagCLIPVIEWINFO* clip);

// Crops an 8-bit picture (grey, or colour in pixel order) in place to the rectangle at
// (source x, source y); the destination x and y must be 0. Rows are repacked to the aligned
// length and the record gets the new width, lSync, tImageSize and height. Returns 0, or -1
// with the record unchanged.
IPVEX_EXTERN_C IPVEX_EXPORT int ClipViewOwnBuffer(tagKDIIMAGEINFO* image, tagCLIPVIEWINFO* clip);

// 0 when equal; 1 when lBps, lSpp, width, height, resolutions or order differ; otherwise the
// comparison value of the first differing row. Row padding is ignored.
IPVEX_EXTERN_C IPVEX_EXPORT int CompareImages(const tagKDIIMAGEINFO* a, const tagKDIIMAGEINFO* b);
