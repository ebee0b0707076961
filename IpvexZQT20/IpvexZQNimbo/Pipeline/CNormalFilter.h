// The generic post-processing chain shared by every scanner model: colour drop-out and
// emphasis, back-page erasure, colour to grey, tone, edge emphasis, text direction, quarter
// turns, blank-page detection, binarisation, its bi-level filters, inversion, and the
// side-by-side page of a folio scan. It is itself a step, but abstract: a model pipeline
// derives from it, supplies the steps that need model knowledge and sets the order.
//
// Each exec operation switches its step on or off from the working settings of one side,
// creates the step on first use and runs it through that side's controller.
//
// The four model steps (colour-or-grey detection, both resolution conversions, deskew and
// automatic size) are not generic: this class answers 1 for them, and a usable chain (the
// model pipeline) supplies them.
#pragma once

#include <cstdint>
#include <memory>

#include "Core/CIPBase.h"
#include "Core/CIPController.h"
#include "Core/NormalFilterInfo.h"
#include "IpvexExport.h"
#include "Log/KdiLogger.h"
#include "Pipeline/Binarization/CBinIPFilter.h"
#include "Pipeline/Binarization/CEPubFilter.h"
#include "Pipeline/Binarization/CGrayToBinary.h"
#include "Resolution/CResolutionConvertNormal.h"
#include "Rotation/CPutImageOnSide.h"
#include "Rotation/CRotate90x.h"
#include "Tone/CGRC.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CNormalFilter : public CIPBase {
public:
    using tagIMAGESTATE = Kdi::Ipvex::tagIMAGESTATE;
    using tagSIDE = Kdi::Ipvex::tagSIDE;

    static constexpr std::size_t kOcrPathSize = 1024;

    // Switches the diagnostic log on when its file exists at the library's default place
    // (KdiLogger::defaultPath()), or at `logPath` (null: no log).
    CNormalFilter();
    explicit CNormalFilter(const char* logPath);
    ~CNormalFilter() override;

    // Takes the intake record (single- or two-sided form): 2 for a null or unacceptable
    // record, 5 for settings that cannot be combined, else 0.
    int setInfo(CImg& image, void* info) override;
    int setInfoFirst(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoMiddle(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoLast(CImg& image, void* info) override { return setInfo(image, info); }

    // Destroys every step object and empties every queue.
    virtual void clear();
    // 5 when whole-page binarisation is combined with back-page erasure, or with a computed
    // tone curve and no colour detection; else 0.
    virtual int cehckInfoSEQError(tagSIDE side);

    // Single steps on a whole page through the front controllers.
    virtual int DropOutColor(CImg& image, tagDROPOUTCOLORINFO* info);
    virtual int EmphasisColor(CImg& image, tagEMPHASISCOLORINFO* info);
    virtual int EraseBackPage(CImg& image, tagERASEBACKPAGEINFO* info);
    virtual int ColorToGray(CImg& image);
    // The tone step with this colour mode and flags; 2 for a null or wrongly sized record.
    virtual int GRC(CImg& image, tagGRCINFO* info, ColorMode mode, bool errorDiffusion, bool photo);
    virtual int EmphasisEdge(CImg& image, tagEMPHASISEDGEINFO* info);
    // Binarisation of a whole page; method 8 runs in the whole-page mode.
    virtual int GrayToBinary(CImg& image, tagGRAYTOBINARYINFO* info);
    virtual int EPubFilter(CImg& image, tagEPUBFILTERINFO* info);
    virtual int BinIPFilter(CImg& image, tagBINIPFILTERINFO* info);
    virtual int Inverse(CImg& image);
    // Places `right` to the right of `left`; on success `out` takes the joined page and
    // `right` keeps its image.
    virtual int PutImageOnSide(CImg& out, CImg& left, CImg& right);
    virtual int TextImageDirection(CImg& image, tagTEXTIMAGEDIRECTIONINFO* info);
    virtual int Rotate90x(CImg& image, tagROTATE90XINFO* info);
    virtual int IsBlankPage(CImg& image, tagBLANKPAGEINFO* info);

    // The chain of one side, and of both sides (folio pages joined).
    virtual int execNormalFilter(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execNormalFilter(CImg& front, CImg& back, tagIMAGESTATE state);

    // Model steps: the generic chain has none and answers 1.
    virtual int execDetectColorOrGray(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execResolutionConvertNormal(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execResolutionConvertWithReduceMoire(CImg& image, tagSIDE side, tagIMAGESTATE state);
    // Generic steps.
    virtual int execDropOutColor(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execEmphasisColor(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execEraseBackPage(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execColorToGray(CImg& image, tagSIDE side, tagIMAGESTATE state);
    // Tone of one side, band by band. The curve family follows the output descriptor:
    // colour, grey (both with the side's photo flag), or bi-level, which needs the side's
    // binarisation record (2 without it) and uses the error-diffusion curve for method 1.
    virtual int execGRC(CImg& image, tagSIDE side, tagIMAGESTATE state);
    // Tone of a joined folio page: the front curve on the left half, the back on the right.
    virtual int execGRCFolio(CImg& image, tagIMAGESTATE state);
    virtual int execEmphasisEdge(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execSkewCorrection(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execAutoSize(CImg& image, tagSIDE side, tagIMAGESTATE state);
    // Streams band by band, except method 8, which collects the page first.
    virtual int execGrayToBinary(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execEPubFilter(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execBinIPFilter(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execInverse(CImg& image, tagSIDE side, tagIMAGESTATE state);
    // With the folio flag: joins back to the right of front (or places back alone when front
    // is empty); fillA and fillB are the platen fill sources of the left and right parts.
    virtual int execPutImageOnSide(CImg& front, CImg& back, tagIMAGESTATE state, void* fillA,
                                   void* fillB);
    virtual int execTextImageDirection(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execRotate90x(CImg& image, tagSIDE side, tagIMAGESTATE state);
    virtual int execIsBlankPage(CImg& image, tagSIDE side, tagIMAGESTATE state);

    // -1 for null or a path that does not fit the buffer; else stores it and answers 0.
    int setOcrPath(const char* path);
    const char* ocrPath() const { return m_szOcrPath; }

    // One controller call with logging (see Kdi::Ipvex::execIP).
    int execIP(CIPControllerBase& controller, CImg& image, void* info, int32_t state);

    // The working settings taken by setInfo.
    const tagNORMALFILTERINFO& normalInfo(tagSIDE side) const { return m_normal[side & 1]; }
    const Kdi::tagIMAGEINFO& outInfo() const { return m_outInfo; }
    bool folio() const { return m_bFolio; }

protected:
    // A switched-on step that this build does not carry: logged, image unchanged.
    int stepNotAvailable(const char* name, tagIMAGESTATE state);

    uint32_t m_ulSize = 0;
    Kdi::tagIMAGEINFO m_rawInfo;
    Kdi::tagIMAGEINFO m_outInfo;
    tagNORMALFILTERINFO m_normal[2];
    bool m_bFolio = false;

    // Per side: front, back. The model pipeline drives the resolution conversion.
    CIPController<CResolutionConvertNormal> m_ctlResolutionConvertNormal[2];
    CIPController<CGRC> m_ctlGRC[2];
    CIPController<CRotate90x> m_ctlRotate90x[2];
    CIPController<CGrayToBinary> m_ctlGrayToBinary[2];
    CIPController<CEPubFilter> m_ctlEPubFilter[2];
    CIPController<CBinIPFilter> m_ctlBinIPFilter[2];
    CIPController<CPutImageOnSide> m_ctlPutImageOnSide;

    // State of the enhancement, analysis, text-direction and colour step groups, each
    // defined beside its steps; made on first use and dropped by clear().
    struct EnhanceSteps;
    struct AnalysisSteps;
    struct TextDirectionSteps;
    struct ColorEnhanceSteps;
    struct StepsDeleter {
        void operator()(EnhanceSteps* p) const;
        void operator()(AnalysisSteps* p) const;
        void operator()(TextDirectionSteps* p) const;
        void operator()(ColorEnhanceSteps* p) const;
    };
    EnhanceSteps& enhanceSteps();
    AnalysisSteps& normalAnalysisSteps();
    TextDirectionSteps& textDirectionSteps();
    ColorEnhanceSteps& colorEnhanceSteps();
    std::unique_ptr<EnhanceSteps, StepsDeleter> m_enhanceSteps;
    std::unique_ptr<AnalysisSteps, StepsDeleter> m_normalAnalysisSteps;
    std::unique_ptr<TextDirectionSteps, StepsDeleter> m_textDirectionSteps;
    std::unique_ptr<ColorEnhanceSteps, StepsDeleter> m_colorEnhanceSteps;

    char m_szOcrPath[kOcrPathSize];
};

}  // namespace Kdi::Ipvex
