// Carrier-sheet detection of method 13, whole-page form: the pieces of the two-pass run.
// A carrier sheet is a folder of known size with a dark belt near its leading edge; the
// document lies inside it. The first pass finds the sheet's outline, the belt identifies the
// sheet against a list of known carrier sheets, each side of the sheet is cut out and
// deskewed in grey, a second pass finds the document on the cut-outs, and its result is
// mapped back into page coordinates. The driving is in CDetectSlantAndSize_OneRadiateEx.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Detection/Common/DetectionTypes.h"
#include "Detection/Rotate/RotateImage.h"
#include "Image/KdiImageInfo.h"

// One entry of the carrier-sheet list; pointer-free, 52 bytes. Entries are walked by their
// size word; no more than 52 bytes of one are read.
struct tagDETECTSLANTSIZEEX_ONERADIATE_EX_CARRIERSHEET_INFO {
    uint32_t dwSize;          // 52
    uint32_t dwFlags;         // 0: matches any sheet at once; bit 0: the belt must be found on both sides
    uint32_t dwFrontDark;     // a pixel is dark when every sample is below its byte (bits 0-7, 8-15, 16-23)
    uint32_t dwBackDark;
    int32_t lBeltEnd;         // micrometres below the top edge
    int32_t lBeltStart;
    int32_t lBlackRatio;      // 1/65536
    int32_t lSheetWidth;      // micrometres (not read)
    int32_t lSheetLength;     // micrometres; 0: from the top edge to the image's end
    int32_t lTrim[4];         // top, left, right, bottom inside the sheet, micrometres
};
static_assert(sizeof(tagDETECTSLANTSIZEEX_ONERADIATE_EX_CARRIERSHEET_INFO) == 52);
using tagCARRIERSHEETINFO13 = tagDETECTSLANTSIZEEX_ONERADIATE_EX_CARRIERSHEET_INFO;
inline constexpr uint32_t CARRIERSHEETINFO13_SIZE = 52;

namespace carrier {

enum : uint32_t { kMatchBothBelts = 1 };

// Flags of the option record that this path reads (its word at 68).
enum : uint32_t {
    kCorrectOutline = 0x08,  // the sheet's outline follows its nominal length
    kDeskewCutOut = 0x10,    // deskew the cut-outs; otherwise cut out the bounding rectangle
};

struct BeltCount {
    int64_t black = 0;
    int64_t total = 0;
};

// The dark belt below the sheet's top edge of one side: columns between the top corners
// less 1 mm at each end, the belt's rows following the slant, the side that lags by the
// line offset (front when lineOffset < 0, back when > 0) started |lineOffset| lines lower.
// A column counts its dark pixels when more than three quarters of its checked rows are
// dark. Found when black × 65536 > total × the entry's ratio. *count receives the numbers.
bool FindBelt(const tagKDIIMAGEINFO* image, tagEDGEPOINT leftTop, tagEDGEPOINT rightTop, tagEDGEPOINT slant,
              const tagCARRIERSHEETINFO13* entry, bool front, int32_t lineOffset, BeltCount* count = nullptr);

// An 8-bit grey image that owns its pixels.
struct GreyImage {
    std::vector<uint8_t> pixels;
    tagKDIIMAGEINFO info{};
    bool empty() const { return pixels.empty(); }
    // w × h, filled with `fill`; false when memory is short.
    bool Make(int32_t w, int32_t h, int32_t xres, int32_t yres, uint8_t fill);
};

// Grey from a page: 8-bit copied; colour by its second sample (pixel order: the middle byte,
// line order: the second colour line). False for any other kind.
bool ToGrey(const tagKDIIMAGEINFO& src, GreyImage* out);

// Reduces the finer axis to the coarser resolution, each destination sample the mean of the
// source samples weighted by their overlap. The rotation record's x (or y) values and slant
// follow; a zero slant becomes (1, 0). 0, 87 for bad arguments, 14 when memory is short.
int32_t EqualiseResolution(GreyImage* image, tagROTATEINFO* rotation);

// The slant scaled to a vector of physical length `lengthUm`, worked out at the smaller
// resolution on both axes and given back in each axis's pixels. A slant without a y part
// (at that resolution) gives the straight vector (0, length).
tagEDGEPOINT BuildSlant(tagEDGEPOINT slant, int32_t lengthUm, int32_t xdpi, int32_t ydpi);

// Points of a cut-out turned back onto the page by the cut-out's slant (x, y): nothing when
// x or y is 0; a steep slant (x < y) counts as (y, -x).
void TurnBySlant(tagEDGEPOINT* pts, int count, tagEDGEPOINT slant);

// Corner points of a result rotated back by the cut-out's slant, re-sorted, moved by the
// cut-out's left-top corner and scaled to the page's resolutions. Order of the four:
// left-top, left-bottom, right-top, right-bottom.
void MapCorners(tagEDGEPOINT pts[4], tagEDGEPOINT rotationSlant, KdiPoint32 origin, int32_t cutRes, int32_t pageXdpi,
                int32_t pageYdpi);

// The bounding box of the overlap of two convex quadrilaterals (any corner order around the
// figure); false when they do not overlap.
bool OverlapBox(const tagEDGEPOINT a[4], const tagEDGEPOINT b[4], tagEDGEPOINT* topLeft, tagEDGEPOINT* bottomRight);

}  // namespace carrier
