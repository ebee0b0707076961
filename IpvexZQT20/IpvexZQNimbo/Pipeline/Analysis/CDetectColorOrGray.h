// The colour-or-grey step: decides whether a scanned colour page is really colour, grey or
// black and white, so that the pipeline can drop what the page does not need. It runs the
// algorithm layer's colour-mode detection once on the whole page and writes the decision
// into a word the pipeline names; the page itself is not changed.
//
// The step takes whole pages only (run it in the controller's whole-page mode).
#pragma once

#include <cstdint>

#include "Analysis/Color/DetectColor.h"
#include "Core/CWholePageStep.h"
#include "Core/NormalFilterInfo.h"
#include "IpvexExport.h"
#include "Pipeline/Analysis/ColorOrGrayThresholdBuilder.h"

namespace Kdi::Ipvex {

// Grey-bound distances from the neutral grey level, by the settings' grey-bound index.
inline constexpr uint8_t LOWER_GRAY_THRESHOLD_FROM_SLICE_CONST[8] = {45, 54, 46, 32, 32, 16, 16, 0};
inline constexpr uint8_t HIGHER_GRAY_THRESHOLD_FROM_SLICE_CONST[8] = {40, 48, 32, 32, 24, 24, 8, 0};

// Decisions written by the step.
enum : int32_t {
    PAGEKIND_COLOR = 0,
    PAGEKIND_GRAY = 1,
    PAGEKIND_BILEVEL = 2,
};

// The step's record, built by the pipeline for every call. It carries pointers, so its size
// word is DETECTCOLORORGRAYSTEP_SIZE.
struct tagDETECTCOLORORGRAYSTEP {
    uint32_t ulSize;
    tagDETECTCOLORORGRAYINFO* pInfo;          // the side's settings; required
    ColorOrGrayThresholdBuilder* pBuilder;    // may be null: no threshold table
    uint8_t byNeutralLevel;                   // neutral grey level (136)
    uint8_t byWhiteLevel;                     // white point of the model's grey curve
    uint8_t byGrayLower;                      // lower grey bound
    uint8_t byGrayUpper;                      // upper grey bound
    int32_t* pDecision;                       // receives PAGEKIND_*; may be null
    int32_t lReserved1;
    int32_t lReserved2;
    int32_t lGrayValue;                       // handed to the grey test
};
inline constexpr uint32_t DETECTCOLORORGRAYSTEP_SIZE = sizeof(tagDETECTCOLORORGRAYSTEP);

class IPVEX_EXPORT CDetectColorOrGray : public CWholePageStep {
public:
    static constexpr uint8_t kNeutralGrayLevel = 136;

    const char* getName() const override { return "DetectColorOrGray"; }
    int IP(CImg& image) override { return DetectColorOrGray(image, kWholePageCommand); }
    // 0, or 2 for a null record, a size other than DETECTCOLORORGRAYSTEP_SIZE or no settings.
    int setInfo(CImg& image, void* info) override;

    // The decision on the page: 0; 3 when the detector runs out of memory; 2 for records or
    // data it refuses; 4 for any other detector result. The decision word is written in
    // every case (colour when the detector named nothing).
    int DetectColorOrGray(CImg& image, int32_t command);

    // The grey bounds for a settings index (limited to 0..7): {lower, upper}.
    static void grayBounds(int32_t index, uint8_t& lower, uint8_t& upper);
    // The first input from which the model's grey curve (brightness 128, level 4) stays at
    // 255; 255 when it never gets there.
    static uint8_t whitePoint();
    // The allowed answers as the detector's mode bits for a settings mode word.
    static uint32_t requestedModes(int32_t mode);
    // The detector's colour and grey records for a page and a step record (its settings
    // must be set). The colour record gets the builder's table when the builder makes one.
    static void makeColorRecord(const tagKDIIMAGEINFO& page, const tagDETECTCOLORORGRAYSTEP& step, int32_t command,
                                tagDETECT_COLOR_INFO& colour);
    static void makeGrayRecord(const tagKDIIMAGEINFO& page, const tagDETECTCOLORORGRAYSTEP& step,
                               tagDETECT_GRAY_INFO& grey);

    const tagDETECTCOLORORGRAYSTEP& record() const { return m_info; }

private:
    static constexpr int32_t kWholePageCommand = 5;
    tagDETECTCOLORORGRAYSTEP m_info{};
};

}  // namespace Kdi::Ipvex
