// Conversion of a bi-level, grey or colour picture into an 8-bit grey picture (ToGrayRect
// over the process-wide converter cGFunc), and the extraction of one colour plane.
#pragma once

#include <cstdint>

#include "Binarization/CKdiIP.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

struct tagTOGRAYFUNCINFO {
    uint32_t dwSize;     // at least TOGRAYFUNCINFO_SIZE
    int32_t lLineCount;  // every call adds the lines it converted
};
static_assert(sizeof(tagTOGRAYFUNCINFO) == 8);
inline constexpr uint32_t TOGRAYFUNCINFO_SIZE = 8;

// Converts each source line into one line of an 8-bit single-sample destination: 1-bit set
// → 0 (black), clear → 255; 8-bit copied; 24-bit (pixel or line order) weighted grey.
// Other depths convert nothing. The converter holds only the line pointers of one call.
class IPVEX_EXPORT CGFunc : public CKdiIP {
public:
    using CKdiIP::Start;
    void Line() override;
    void Rect() override;
    virtual bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagTOGRAYFUNCINFO* info);

private:
    tagKDIIMAGEINFO* m_pDstInfo = nullptr;
    tagKDIIMAGEINFO* m_pSrcInfo = nullptr;
    tagTOGRAYFUNCINFO* m_pInfo = nullptr;
    unsigned char* m_pDst = nullptr;
    const unsigned char* m_pSrc = nullptr;
};

IPVEX_EXTERN_C IPVEX_EXPORT CGFunc cGFunc;

// Converts src into the 8-bit grey dst (same width; at least as many lines) and adds the
// source height to the record's line count. A record of 7 bytes or less does nothing.
// Returns 0; sets the last-error word to 0.
IPVEX_EXTERN_C IPVEX_EXPORT int ToGrayRect(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagTOGRAYFUNCINFO* info);

// One colour plane of a three-sample pixel-order picture into an 8-bit single-sample picture
// of the same width and height: plane 0 red, 1 green, 2 blue; any other plane does nothing.
class IPVEX_EXPORT CExtractRGBElementFromColor : public CKdiIP {
public:
    using CKdiIP::Rect;
    void Rect(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src, int plane);
    static void ExtractRed(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src);
    static void ExtractGreen(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src);
    static void ExtractBlue(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src);
};
