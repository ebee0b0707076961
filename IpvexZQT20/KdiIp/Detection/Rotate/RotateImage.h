// Cutting the document out of a scanned page and turning it upright. The four corners of
// the (possibly slanted) document are drawn into a destination of the document's own size,
// line by line, with bilinear interpolation in 1/4096-pixel fixed point; a level top edge
// is a plain rectangle copy. Whole page in one call, or band by band through a handle.
// Only 8-bit grey and 24-bit pixel-order colour are rotated.
//
// Codes: 0; IP_ERR_80000001 top edge vertical; IP_ERR_NO_MEMORY (0x80000002) memory;
// IP_ERR_BAD_IMAGE (0x80000003) missing record, source or destination, unsupported bits,
// improper corners, zero widths, page flag missing where needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Detection/TextSlant/DetectTextSlant.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class CRotateImage;

struct KdiPoint32 {
    int32_t x;
    int32_t y;
};

// Carries pointers, so it keeps the platform's natural layout; the size word must be
// ROTATEINFO_SIZE to create a handle, and no more than that is read otherwise.
// Corner order: left-top, left-bottom, right-top, right-bottom.
struct tagROTATEINFO {
    uint32_t dwSize;
    KdiPoint32 ptLeftTop;
    KdiPoint32 ptLeftBottom;
    KdiPoint32 ptRightTop;
    KdiPoint32 ptRightBottom;
    int32_t lSlantX;            // carried for the callers
    int32_t lSlantY;
    int32_t lBitCount;          // 8 or 24
    int32_t lSrcWidth;
    int32_t lPaperWidth;
    int32_t lPaperHeight;
    uint8_t bRightAnchor;       // 1: the right edge is kept, the left corners refitted
    uint8_t bInterpolate;       // 1: bilinear; 0: nearest sample
    int32_t lWindowLines;       // out
    int32_t lLinesDrawn;        // out: destination lines completed by the last call
    int32_t lLinesUsed;         // out: source lines consumed by the last call
    CRotateImage* hHandle;
    uint8_t bPage;              // 1: the source handed over is the whole page
    int32_t lBackMode;          // 0 none; 1 measured from the page's border; else lBackColor
    uint32_t dwBackColor;       // sample 0 in bits 0-7, 1 in 8-15, 2 in 16-23
    uint32_t dwFlags;           // ROTATE_FLAG_*
    KdiPoint32 ptDst[4];        // out: left-top, left-bottom, right-top, right-bottom
    int32_t lSin1024;           // out
    int32_t lCos1024;           // out
    tagDETECTTEXTSLANTINFO* pTextSlant;
};
inline constexpr uint32_t ROTATEINFO_SIZE = static_cast<uint32_t>(sizeof(tagROTATEINFO));
static_assert(offsetof(tagROTATEINFO, bRightAnchor) == 60);
static_assert(offsetof(tagROTATEINFO, lWindowLines) == 64);
static_assert(offsetof(tagROTATEINFO, hHandle) == 80);
static_assert(offsetof(tagROTATEINFO, pTextSlant) == 144);
static_assert(ROTATEINFO_SIZE == 152);

enum : uint32_t {
    ROTATE_FLAG_DETECT_TEXT_SLANT = 1,  // measure the text slant first and rotate by it
    ROTATE_FLAG_GIVEN_ANGLE = 2,        // rotate additionally by the text-slant record's angle
};

IPVEX_EXTERN_C IPVEX_EXPORT int32_t CreateRotateImageHandle(tagROTATEINFO* info);
IPVEX_EXTERN_C IPVEX_EXPORT int32_t ReleaseRotateImageHandle(tagROTATEINFO* info);
IPVEX_EXTERN_C IPVEX_EXPORT int32_t RotateImage(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info);
IPVEX_EXTERN_C IPVEX_EXPORT int32_t RotateImagePage(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info);
IPVEX_EXTERN_C IPVEX_EXPORT int32_t RotateImagePageAndDetectTextSlant(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst,
                                                                      tagROTATEINFO* info);
// Paper width = |left-top → right-top|, height = |left-top → left-bottom|.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t GetRotateImagePaperSize(tagROTATEINFO* info);

class CRotateImage {
public:
    CRotateImage() = default;
    CRotateImage(const CRotateImage&) = delete;
    CRotateImage& operator=(const CRotateImage&) = delete;
    ~CRotateImage() { Release(); }

    int32_t Init(tagROTATEINFO* info);
    int32_t Rotate(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info);
    void Release();
    bool Finished() const { return m_bFinished; }

private:
    int32_t RotateMain(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info);
    int32_t CutOut(tagKDIIMAGEINFO* src, tagKDIIMAGEINFO* dst, tagROTATEINFO* info);
    int32_t MeasureBackground(tagKDIIMAGEINFO* src);
    void FillBand(tagKDIIMAGEINFO* dst) const;
    // Draws destination line k into row; lastPiece clips samples below the kept lines.
    void DrawLine(int64_t k, unsigned char* row, bool lastPiece) const;
    template <int Channels, bool Nearest>
    void DrawLineOf(int64_t k, unsigned char* row, bool lastPiece) const;
    const unsigned char* Kept(int64_t absLine) const;
    void DropFront(int64_t count);

    std::vector<const unsigned char*> m_window;  // kept source lines, oldest first
    std::vector<std::vector<unsigned char>> m_private;
    int32_t m_capacity = 0;
    int64_t m_winTop = 0;  // source line number of m_window[0]
    int32_t m_bytesPerLine = 0;
    int32_t m_channels = 1;
    int32_t m_srcWidth = 0;
    int32_t m_paperWidth = 0;
    int32_t m_paperHeight = 0;
    int64_t m_drawn = 0;
    int64_t m_received = 0;
    int64_t m_cos = 4096, m_sin = 0;
    KdiPoint32 m_lt{}, m_lb{}, m_rt{}, m_rb{};
    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool m_bNearest = false;
    bool m_bLevel = false;
    bool m_bRightAnchor = false;
    bool m_bFill = false;
    bool m_bDetectBack = false;
    bool m_bFinished = false;
    uint32_t m_backColor = 0;
};
