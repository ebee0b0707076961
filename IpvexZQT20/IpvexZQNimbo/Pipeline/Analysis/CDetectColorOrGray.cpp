/*
 * Translates a page and the stored step record into the detector's colour and grey records, runs
 * the detector once, and maps its answer to a page kind and a return code. A successful setInfo
 * must come before DetectColorOrGray, which reads the settings through the stored pointer without
 * checking it. The static helpers compute values for the step record or build the detector's
 * records, and do not touch the stored one.
 */
#include "Pipeline/Analysis/CDetectColorOrGray.h"

#include <algorithm>
#include <new>

#include "Image/IpLastError.h"
#include "Image/KdiImageInfo.h"
#include "Tone/GammaBuilderImp.h"

namespace Kdi::Ipvex {

namespace {
constexpr int32_t kLowResolutionLimit = 300;  // dpi: below it the colour test filters first
constexpr uint32_t kLowResolutionFlags =
    COLOR_FLAG_RESOLUTION_FROM_PAGE | COLOR_FLAG_HALFTONE | COLOR_FLAG_LINESTORE;
constexpr int32_t kThresholdModeBuiltIn = 2;
constexpr int32_t kThresholdModeTable = 3;
constexpr uint8_t kGrayCurveBrightness = 128;
constexpr uint8_t kGrayCurveLevel = 4;
}  // namespace

// The record is copied, but the settings, builder and decision word it points to are not, so they
// must outlive the detection. A refused record leaves the previous one in force.
int CDetectColorOrGray::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagDETECTCOLORORGRAYSTEP*>(info);
    if (rec->ulSize != DETECTCOLORORGRAYSTEP_SIZE || !rec->pInfo) return RTN_PAR;
    m_info = *rec;
    return RTN_OK;
}

// Both bounds are distances from 136: index 2 gives 136 - 46 = 90 and 136 + 32 = 168. At index 7
// both distances are 0, so the bounds meet at 136.
void CDetectColorOrGray::grayBounds(int32_t index, uint8_t& lower, uint8_t& upper) {
    const int32_t i = std::clamp(index, 0, 7);
    lower = static_cast<uint8_t>(std::clamp(kNeutralGrayLevel - LOWER_GRAY_THRESHOLD_FROM_SLICE_CONST[i], 0, 255));
    upper = static_cast<uint8_t>(std::clamp(kNeutralGrayLevel + HIGHER_GRAY_THRESHOLD_FROM_SLICE_CONST[i], 0, 255));
}

uint8_t CDetectColorOrGray::whitePoint() {
    // The curve has fixed parameters, so the point is worked out on the first call and kept for
    // later ones.
    static const uint8_t point = [] {
        unsigned char curve[256];
        ZQNimbo::GammaBuilderImp::buildGrayGamma(curve, 256, kGrayCurveBrightness, kGrayCurveLevel);
        if (curve[255] != 255) return uint8_t{255};
        // Walks down from the top while the neighbour below is also 255, ending at the lowest
        // input of that unbroken run. The test above ensures the run has at least one entry.
        int i = 255;
        while (i > 0 && curve[i - 1] == 255) --i;
        return static_cast<uint8_t>(i);
    }();
    return point;
}

// Colour is allowed in each known mode; mode 1 leaves out black and white, mode 2 leaves out grey.
// An unknown mode yields no bits at all.
uint32_t CDetectColorOrGray::requestedModes(int32_t mode) {
    switch (mode) {
    case 0: return COLOR_MODE_COLOR | COLOR_MODE_GRAY | COLOR_MODE_BW;
    case 1: return COLOR_MODE_COLOR | COLOR_MODE_GRAY;
    case 2: return COLOR_MODE_COLOR | COLOR_MODE_BW;
    default: return 0;
    }
}

void CDetectColorOrGray::makeColorRecord(const tagKDIIMAGEINFO& page, const tagDETECTCOLORORGRAYSTEP& step,
                                         int32_t command, tagDETECT_COLOR_INFO& colour) {
    const tagDETECTCOLORORGRAYINFO& s = *step.pInfo;
    // Clearing first leaves the table at zero when no builder fills it, and the threshold mode
    // then stays on the built-in setting.
    colour = tagDETECT_COLOR_INFO{};
    colour.dwSize = DETECT_COLOR_INFO_SIZE;
    colour.lCommand = command;
    colour.lWidth = page.lWidth;
    colour.lHeight = page.lHeight;
    colour.lXResolution = page.lXResolution;
    colour.lYResolution = page.lYResolution;
    colour.lThresholdMode = kThresholdModeBuiltIn;
    // A builder that cannot make its table (sensitivity out of range) only costs the table.
    if (step.pBuilder && step.pBuilder->BuildThreshold(colour.byTable, 256)) colour.lThresholdMode = kThresholdModeTable;
    colour.lSensitivity = s.lSensitivityOfAutoColor;
    colour.lIntensity = static_cast<int32_t>(s.ulIntensityOfAutoColor);
    // Only the y resolution decides here: 299 dpi gets the flags, 300 dpi does not.
    colour.dwFlags = page.lYResolution < kLowResolutionLimit ? kLowResolutionFlags : 0;
    colour.lDocLength = s.lLength;
}

void CDetectColorOrGray::makeGrayRecord(const tagKDIIMAGEINFO& page, const tagDETECTCOLORORGRAYSTEP& step,
                                        tagDETECT_GRAY_INFO& grey) {
    grey = tagDETECT_GRAY_INFO{};
    grey.dwSize = DETECT_GRAY_INFO_SIZE;
    grey.lWidth = page.lWidth;
    grey.lHeight = page.lHeight;
    grey.lXResolution = page.lXResolution;
    grey.lYResolution = page.lYResolution;
    // The levels come ready-made from the step record; nothing here checks them against grayBounds
    // or whitePoint, so the caller has to fill them in.
    grey.bySplitLevel = step.byNeutralLevel;
    grey.lBlockLevel = step.lGrayValue;
    grey.byWhiteLevel = step.byWhiteLevel;
    grey.byGrayLevelA = step.byGrayLower;
    grey.byGrayLevelB = step.byGrayUpper;
    grey.lDocLength = step.pInfo->lLength;
    // 2 mm at the page's x resolution.
    grey.lLeftMargin = page.lXResolution * 20 / 254;
    // Integer division cuts the margin down: 300 dpi gives 6000 / 254 = 23 pixels on each side.
    grey.lRightMargin = grey.lLeftMargin;
}

int CDetectColorOrGray::DetectColorOrGray(CImg& image, int32_t command) {
    tagKDIIMAGEINFO source = KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(image));
    tagDETECT_COLOR_INFO colour;
    makeColorRecord(source, m_info, command, colour);
    tagDETECT_GRAY_INFO grey;
    makeGrayRecord(source, m_info, grey);

    // The mode record points at the two local records, so they must stay in scope until the
    // detector returns. The result bits start at 0, which the decision below reads as colour.
    tagDETECT_COLOR_MODE_INFO mode{DETECT_COLOR_MODE_INFO_SIZE, requestedModes(m_info.pInfo->Mode), 0, &colour, &grey};
    int rc;
    try {
        const int32_t detected = DetectColorMode(&source, &mode);
        // Memory codes are tested before the -7 to -1 range, so they are reported as RTN_MEMORY
        // even if their value falls within it.
        if (detected == 0)
            rc = RTN_OK;
        else if (detected == COLOR_ERR_MEMORY || detected == IP_ERR_NO_MEMORY)  // the grey test's code
            rc = RTN_MEMORY;
        else if (detected >= -7 && detected <= -1)
            rc = RTN_PAR;
        else
            rc = RTN_STATE;
    } catch (const std::bad_alloc&) {
        rc = RTN_MEMORY;
    }

    // Colour is the fallback, so a failed detection does not cause colour data to be dropped. When
    // several bits are set, colour wins over grey and grey over black and white.
    int32_t decision = PAGEKIND_COLOR;
    if (mode.dwResult & COLOR_MODE_COLOR)
        decision = PAGEKIND_COLOR;
    else if (mode.dwResult & COLOR_MODE_GRAY)
        decision = PAGEKIND_GRAY;
    else if (mode.dwResult & COLOR_MODE_BW)
        decision = PAGEKIND_BILEVEL;
    if (m_info.pDecision) *m_info.pDecision = decision;
    return rc;
}

}  // namespace Kdi::Ipvex
