// Slant-and-size method 13, the detector the pipeline's corner detection uses. It picks an
// engine by the scan situation (one side: the edge-scan engine; front and back together:
// the duplex engine; black background: the side-edge detector), hands it the bands or the page, and turns its answer into the
// caller's result fields, moving the corners inward by the trims along the document's axes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Detection/Engines/CDetectSize3.h"
#include "Detection/Engines/CDetectSizeWithDuplex2.h"
#include "Detection/Interface/CDetectSlantAndSizeBase.h"
#include "Detection/Method13/CarrierSheet.h"
#include "Detection/SideEdge/CDetectSlantAndSize_SideEdge.h"

// Paper record; pointer-free, 28 bytes.
struct tagDETECTPAPERINFO13 {
    uint32_t dwSize;            // 28
    int32_t lSensor[4];         // two check points (x, line); negative: no check
    int32_t lSensorOffset;      // lines between the front and the back image
    int32_t lBlackBack;         // read when the size is above 24: non-zero = black background
};
static_assert(sizeof(tagDETECTPAPERINFO13) == 28);

// Scan record; carries the back image pointer, so it keeps the natural 64-bit layout.
struct tagDETECTSCANINFO13 {
    uint32_t dwSize;            // DETECTSCANINFO13_SIZE
    int32_t lSide;              // 1: back side
    int32_t lPaperWidth;        // nominal, pixels
    int32_t lPaperHeight;
    int32_t lTopMargin;
    int32_t lBottomMargin;
    int32_t lLeftMargin;
    int32_t lRightMargin;
    uint8_t bDuplex;
    tagKDIIMAGEINFO* pBack;     // back band or page (duplex)
    tagDETSIZE backRectXY;      // out: back results
    tagDETSIZE backRectSize;
    tagEDGEPOINT backLeftTop;
    tagEDGEPOINT backRightTop;
    tagEDGEPOINT backLeftBottom;
    tagEDGEPOINT backRightBottom;
    tagEDGEPOINT backSlantVector;
    int32_t lCarrierSheet;      // read when the record reaches it: non-zero = carrier sheet
};
inline constexpr uint32_t DETECTSCANINFO13_SIZE = static_cast<uint32_t>(sizeof(tagDETECTSCANINFO13));
static_assert(offsetof(tagDETECTSCANINFO13, pBack) == 40);
static_assert(offsetof(tagDETECTSCANINFO13, lCarrierSheet) == 104);

// Option record; a negative word keeps the default. It carries the carrier-sheet list
// pointer, so it keeps the natural 64-bit layout; the carrier-sheet fields are read when
// the size word reaches DETECTOPTION13_SIZE.
struct tagDETECTOPTION13 {
    uint32_t dwSize;            // at least 64 when present
    int32_t lLineDistance;
    int32_t lThreshold1;        // also the black-background bright level (positive values)
    int32_t lThreshold2;
    int32_t lThresholdF;
    int32_t lThresholdB;
    int32_t lDarkLevelF;
    int32_t lDarkLevelB;
    int32_t lFrontTrim[4];      // top, left, right, bottom (pixels)
    int32_t lBackTrim[4];
    uint8_t bBottomSlantF;      // size at least 66
    uint8_t bBottomSlantB;
    uint8_t reserved66[2];
    uint32_t dwFlags;           // size at least 88
    int32_t lMinRun;            // black background, micrometres (size at least 76)
    int32_t reserved76[3];
    int32_t lThresholdF2;       // carrier sheet, second pass: lThresholdF of the engine
    int32_t lThresholdB2;
    int32_t lDarkLevelF2;
    int32_t lDarkLevelB2;
    const tagCARRIERSHEETINFO13* pCarrierSheets;  // first entry of the known carrier sheets
    int32_t lCarrierSheetCount;
};
inline constexpr uint32_t DETECTOPTION13_SIZE = static_cast<uint32_t>(sizeof(tagDETECTOPTION13));
static_assert(offsetof(tagDETECTOPTION13, bBottomSlantF) == 64);
static_assert(offsetof(tagDETECTOPTION13, lMinRun) == 72);
static_assert(offsetof(tagDETECTOPTION13, lThresholdF2) == 88);
static_assert(offsetof(tagDETECTOPTION13, pCarrierSheets) == 104);

struct tagDETECTSLANTSIZEEX_ONERADIATE_EX {
    tagDETECTSLANTSIZEEXBASIC head;
    tagDETECTPAPERINFO13* pPaper;   // required
    tagDETECTSCANINFO13* pScan;     // required
    tagDETECTOPTION13* pOption;     // may be null
};
inline constexpr uint32_t ONERADIATE_EX_SIZE = static_cast<uint32_t>(sizeof(tagDETECTSLANTSIZEEX_ONERADIATE_EX));

// Corners by name; trims as top, left, right, bottom.
struct tagTRIMCORNERS {
    tagEDGEPOINT leftTop, leftBottom, rightBottom, rightTop;
};
// Moves the corners inward by the trims along the slant's axes (half trims along the image
// axes without a slant); an improper result restores the corners.
void TrimFourPoint(tagTRIMCORNERS& q, const int32_t trim[4], tagEDGEPOINT slant);
// The same in micrometres with square pixels; half trims along the axes when the slant has a
// zero component; nothing when a resolution is 0.
void TrimFourPoint(tagTRIMCORNERS& q, const int32_t trim[4], tagEDGEPOINT slant, int32_t xdpi, int32_t ydpi);

class IPVEX_EXPORT CDetectSlantAndSize_OneRadiateEx : public CDetectSlantAndSizeBase {
public:
    CDetectSlantAndSize_OneRadiateEx() = default;
    ~CDetectSlantAndSize_OneRadiateEx() override = default;

    bool CanBandProcess() override { return true; }
    int32_t InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    int32_t FirstProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    int32_t MidProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    int32_t LastProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    int32_t ResultProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    int32_t PageProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;

    const int32_t* frontTrim() const { return m_frontTrim; }
    const int32_t* backTrim() const { return m_backTrim; }
    bool blackBack() const { return m_bBlackBack; }

    // Carrier sheet, whole page (command 5): whether the last run identified a known sheet,
    // and the cut-outs' rotation records (front, back) of that run.
    bool carrierFound() const { return m_bCarrierFound; }
    const tagROTATEINFO& carrierRotation(bool back) const { return back ? m_rotB : m_rotF; }

private:
    int32_t Band(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record, int step);
    void DefaultTrims(const tagDETECTSCANINFO13& scan, bool doubleOne, const tagKDIIMAGEINFO& image);
    void ApplyOptionTrims(const tagDETECTOPTION13* option);
    // The duplex engine for the two sides of `front` (the page, or a carrier sheet's
    // cut-outs in the second pass).
    int32_t InitDuplexEngine(const tagDETECTPAPERINFO13& paper, const tagDETECTSCANINFO13& scan,
                             const tagDETECTOPTION13* option, const tagKDIIMAGEINFO& front, bool secondPass);
    // The duplex engine's answer for both sides: the front into head, the back into scan.
    int32_t DuplexResult(tagDETECTSLANTSIZEEXBASIC* head, tagDETECTSCANINFO13& scan, int32_t flags,
                         const tagKDIIMAGEINFO& front, const tagKDIIMAGEINFO& back);

    int32_t PageProc_CarrierSheet(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record);
    int32_t ResultProc_CarrierSheet(tagDETECTSLANTSIZEEXBASIC* record);
    // The first entry of the list that the belts on both sides identify; null when none.
    const tagCARRIERSHEETINFO13* IdentifyCarrierSheet(const tagDETECTSLANTSIZEEX_ONERADIATE_EX& ex,
                                                       tagCARRIERSHEETINFO13* copy);
    // One side of the sheet cut out and deskewed in grey at equal resolutions.
    int32_t CutOutSide(const tagKDIIMAGEINFO& page, const tagEDGEPOINT corners[4], tagDETSIZE rectXY,
                       tagDETSIZE rectSize, tagEDGEPOINT slant, int32_t offset, uint32_t flags,
                       const tagCARRIERSHEETINFO13& entry, tagROTATEINFO* rotation, carrier::GreyImage* out);

    bool m_bDuplex = false;
    bool m_bBlackBack = false;
    bool m_bCarrier = false;
    bool m_bCarrierFound = false;
    std::unique_ptr<CDetectSize3> m_simplex;
    std::unique_ptr<CDetectSizeWithDuplex2> m_duplex;
    std::unique_ptr<CDetectSlantAndSize_SideEdge> m_sideEdge;
    int32_t m_frontTrim[4] = {0, 0, 0, 0};
    int32_t m_backTrim[4] = {0, 0, 0, 0};
    tagKDIIMAGEINFO m_front{};
    tagKDIIMAGEINFO m_back{};
    tagROTATEINFO m_rotF{};
    tagROTATEINFO m_rotB{};
    tagKDIIMAGEINFO m_cutF{};  // headers of the second pass's images (their pixels live during the run)
    tagKDIIMAGEINFO m_cutB{};
    int32_t m_lineOffset = 0;
};
