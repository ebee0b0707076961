// This scanner model's complete pipeline: raw sensor bands in, finished pages out. It
// adds the model steps ahead of the generic chain (raw re-ordering, corner detection,
// shading, feeding-direction correction, page assembly, colour-gap correction, resolution
// conversion, shadow removal, deskew, automatic size, cut-out), replaces the generic order
// with its own, joins the sides of a folio scan, keeps the back side of a duplex page for the
// caller and hosts the light calibration engine.
//
// The record is taken again at every band call. A duplex page arrives interleaved in one
// image: the front result stays in that image, the back result in the back image member.
//
// The model steps answer the generic chain's colour-or-grey detection, both resolution
// conversions, deskew and automatic size; the generic steps (colour, tone, edge, text
// direction, turns, blank page, binarisation and its filters, inversion) run as the generic
// chain defines them, in this pipeline's order.
#pragma once

#include <cstdint>
#include <memory>

#include "Calibration/AdjustInfo.h"
#include "Calibration/CAdjustLight.h"
#include "Calibration/CShading.h"
#include "Core/SpecialFilterInfo.h"
#include "Pipeline/CNormalFilter.h"
#include "Raw/CCollectArrayForDuplex.h"
#include "Raw/CCollectArrayForSimplex.h"
#include "Raw/CCutOffset.h"
#include "Raw/CExtendBitData12To16.h"
#include "Raw/CMakePage.h"

namespace Kdi::Ipvex::ZQNimbo {

class IPVEX_EXPORT CSpecialFilter : public Kdi::Ipvex::CNormalFilter {
public:
    // Distance between the front and back sensor lines after construction, 1/25400 inch.
    static constexpr int32_t kDefaultSensorOffset = 6250;

    // The log as for CNormalFilter.
    CSpecialFilter();
    explicit CSpecialFilter(const char* logPath);
    ~CSpecialFilter() override;

    const char* getName() const override { return "SpecialFilter"; }
    int IP(CImg& image) override { return ZQNimboFilter(image, IMAGESTATE_WHOLE); }
    int IPFirst(CImg& image) override { return ZQNimboFilter(image, IMAGESTATE_FIRST); }
    int IPMiddle(CImg& image) override { return ZQNimboFilter(image, IMAGESTATE_MIDDLE); }
    int IPLast(CImg& image) override { return ZQNimboFilter(image, IMAGESTATE_LAST); }
    // Takes a tagFILTERSIMPLEXINFO or tagFILTERDUPLEXINFO: 2 for a null or unknown record or
    // settings the model cannot serve, 5 for combinations the chain refuses.
    int setInfo(CImg& image, void* info) override;
    int setInfoFirst(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoMiddle(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoLast(CImg& image, void* info) override { return setInfo(image, info); }

    // Keeps the shading steps (they hold the calibrated shading data).
    void clear() override;

    int execNormalFilter(CImg& image, tagSIDE side, tagIMAGESTATE state) override;
    using CNormalFilter::execNormalFilter;
    int execDetectColorOrGray(CImg& image, tagSIDE side, tagIMAGESTATE state) override;
    int execResolutionConvertNormal(CImg& image, tagSIDE side, tagIMAGESTATE state) override;
    int execResolutionConvertWithReduceMoire(CImg& image, tagSIDE side, tagIMAGESTATE state) override;
    int execSkewCorrection(CImg& image, tagSIDE side, tagIMAGESTATE state) override;
    int execAutoSize(CImg& image, tagSIDE side, tagIMAGESTATE state) override;
    int execGrayToBinary(CImg& image, tagSIDE side, tagIMAGESTATE state) override;
    int execRotate90x(CImg& image, tagSIDE side, tagIMAGESTATE state) override;
    virtual int32_t getMaxWidthWithoutDummyPixels(int32_t width, int32_t resolution);

    void setBackImage(CImg& image) { m_backImage.attachImg(image); }
    void getBackImage(CImg& image) { image.attachImg(m_backImage); }

    // Only the model's normal chain on a finished page, front or back settings.
    int NormalFilterSimplex(CImg& image, tagFILTERSIMPLEXINFO* info, bool front);
    // Only the folio normal chain on a finished side-by-side page.
    int NormalFilterFolio(CImg& image, tagFILTERDUPLEXINFO* info);

    // Calibration (see Calibration/AdjustLightEntry.h for the exchange).
    tagADJUSTINFO* AdjustLightFirst(tagADJUSTINFO* info, long mode);
    int AdjustLightNext(CImg& raw, tagADJUSTINFO* info);
    int AdjustLightLast(CImg& front, CImg& back, CImg& raw, tagADJUSTINFO* info);
    int makeShadingData(CImg& white, CImg& black, tagADJUSTINFO* info, tagSIDE side,
                        unsigned char* curve, unsigned long size);

    Kdi::Ipvex::tagDUMMYPIXELS getDummyPixels(int32_t resolution) const;
    // The record test of setInfo on the kept front settings: 2 or 0.
    int checkParamError(tagSIDE side);

    int32_t setOffset(int32_t offset);
    int32_t sensorOffset() const { return m_lOffset; }
    // The sensor offset in lines at a resolution, truncated toward zero.
    int32_t offsetLines(int32_t resolution) const;

    // Debug builds assert that no call enters the pipeline while another is running in it.
    class CallGuard {
    public:
        explicit CallGuard(CSpecialFilter& filter);
        ~CallGuard();
        CallGuard(const CallGuard&) = delete;
        CallGuard& operator=(const CallGuard&) = delete;

    private:
        CSpecialFilter& m_filter;
    };
    bool inCall() const { return m_bInCall; }

protected:
    int ZQNimboFilter(CImg& image, tagIMAGESTATE state);
    int flowSimplex(CImg& image, tagIMAGESTATE state);
    int flowDuplex(CImg& image, tagIMAGESTATE state);
    int sideAfterOffset(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execSpecialChain(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execFolioNormalChain(CImg& image, tagIMAGESTATE state);
    int execNormalChainWith(CImg& image, tagSIDE side, tagIMAGESTATE state, bool folioTone);

    int execCollectArrayForSimplex(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execExtendBitData12To16(CImg& image, tagIMAGESTATE state);
    int execCollectArrayForDuplex(CImg& image, tagIMAGESTATE state);
    int execDetect4PointsDuplex(CImg& image, tagIMAGESTATE state);
    int execCutOffset(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execDetect4Points(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execShading(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execFeedingDirection(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execMakePage(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execColorGapCorrect(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execRemoveShadow(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execCutOut(CImg& image, tagSIDE side, tagIMAGESTATE state);
    // Automatic resolution measures a side's content on the sheet as it was scanned, just
    // before deskew turns it: the turn's interpolation softens thin strokes into patterns the
    // measure reads as finer detail, so the same sheet would be judged by its slant. Only the
    // document inside its corners counts. The page keeps its resolution until
    // execDetectResolution applies what was found (nothing measured here when the side is not
    // deskewed or has no corners; execDetectResolution then measures the finished page).
    int execDetectResolutionAsScanned(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execDetectResolution(CImg& image, tagSIDE side, tagIMAGESTATE state);
    // What a resolution found on a finished page changes: the side's corner record is
    // rescaled from the page's resolutions to `resolution`, and the page is converted to it
    // in both directions by a converter made for this call. Nothing for a resolution of 0 or
    // below or an empty page; otherwise the converter's code.
    int applyDetectedResolution(CImg& image, tagSIDE side, int32_t resolution);
    int execSRGBConversion(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execColorSaturation(CImg& image, tagSIDE side, tagIMAGESTATE state);
    int execFinalPageFix(CImg& image, tagSIDE side, tagIMAGESTATE state);

    bool isDuplexRecord() const { return m_record.ulSize == FILTERDUPLEXINFO_SIZE; }
    bool isSimplexRecord() const { return m_record.ulSize == FILTERSIMPLEXINFO_SIZE; }
    const tagSPECIALFILTERINFO& special(tagSIDE side) const {
        return side == SIDE_FRONT ? m_record.FrontSpecialFilterInfo : m_record.BackSpecialFilterInfo;
    }
    CShading* shadingStep(tagSIDE side) const { return m_ctlShading[side & 1].get(); }
    const CImg& backImage() const { return m_backImage; }

    tagFILTERDUPLEXINFO m_record;
    CImg m_backImage;
    CAdjustLight m_adjustLight;

    CIPController<CCollectArrayForSimplex> m_ctlCollectSimplex[2];
    CIPController<CExtendBitData12To16> m_ctlExtend12To16;
    CIPController<CCollectArrayForDuplex> m_ctlCollectDuplex;
    CIPController<CCutOffset> m_ctlCutOffset[2];
    CIPController<CShading> m_ctlShading[2];
    CIPController<Kdi::Ipvex::CMakePage> m_ctlMakePage[2];
    CIPController<Kdi::Ipvex::CMakePage> m_ctlFinalPageFix[2];

    // State of the detection, colour and analysis step groups, each defined beside its
    // steps; made on first use and dropped by clear().
    struct GeometrySteps;
    struct ColorSteps;
    struct AnalysisSteps;
    struct StepsDeleter {
        void operator()(GeometrySteps* p) const;
        void operator()(ColorSteps* p) const;
        void operator()(AnalysisSteps* p) const;
    };
    GeometrySteps& geometrySteps();
    ColorSteps& colorSteps();
    AnalysisSteps& analysisSteps();
    std::unique_ptr<GeometrySteps, StepsDeleter> m_geometrySteps;
    std::unique_ptr<ColorSteps, StepsDeleter> m_colorSteps;
    std::unique_ptr<AnalysisSteps, StepsDeleter> m_analysisSteps;

    int32_t m_lOffset = kDefaultSensorOffset;
    bool m_bInCall = false;
    // The resolution each side's sheet showed before deskew, for the page in progress; 0
    // when it was not measured there.
    int32_t m_resolutionAsScanned[2] = {0, 0};
};

}  // namespace Kdi::Ipvex::ZQNimbo
