/*
 * Takes the settings record of a scan, drives raw bands through the step sequence to finished
 * pages, and passes light calibration on to its engine. setInfo has to come before the bands: it
 * folds either record layout into m_record, whose size field then sends ZQNimboFilter down the
 * simplex or the duplex path. Both paths run the model steps first and the normal chain after
 * them, and the first non-zero code ends the call. The duplex path holds its second side in
 * m_backImage, and a folio joins both sides before the normal chain. makeShadingData works on the
 * same shading steps that page runs use.
 */
#include "Pipeline/CSpecialFilter.h"

#include <cassert>
#include <cstring>

#include "Calibration/AdjustLightEntry.h"
#include "Log/KdiLogger.h"
#include "Log/ZQNimboLogger.h"
#include "Pipeline/NormalFilterIntake.h"

namespace Kdi::Ipvex::ZQNimbo {

namespace {

// Folio pages are padded with the platen colour that a side's shading step measured. A
// page whose kind differs from the calibration's keeps the zero fill rather than failing.
int fillFromShading(Kdi::Ipvex::CIPBase* source, CImg& image) {
    // A null source, or a step that is not a CShading, gives null here and leaves the padding as
    // it is.
    auto* shading = dynamic_cast<CShading*>(source);
    if (!shading) return RTN_OK;
    int rc = shading->fixPlatenImage(image);
    return rc == RTN_MEMORY ? rc : RTN_OK;
}

}  // namespace

CSpecialFilter::CSpecialFilter() : CSpecialFilter(Kdi::KdiLogger::defaultPath().c_str()) {}

CSpecialFilter::CSpecialFilter(const char* logPath) : CNormalFilter(logPath) {
    // With a size of 0 the record matches neither layout, so a band sent before the first setInfo
    // returns RTN_OK untouched.
    std::memset(&m_record, 0, sizeof m_record);
    // The filler is set on the class, not on one object, so all pipelines share it; that is why it
    // gets its shading step as an argument and keeps no state.
    Kdi::Ipvex::CPutImageOnSide::setPlatenFiller(&fillFromShading);
}

CSpecialFilter::~CSpecialFilter() = default;

CSpecialFilter::CallGuard::CallGuard(CSpecialFilter& filter) : m_filter(filter) {
    // Callers never run two pages (or a page and a calibration) on one pipeline at once;
    // the object has no lock, so a second caller here is a bug in the caller.
    assert(!filter.m_bInCall && "pipeline entered while another call is running in it");
    m_filter.m_bInCall = true;
}

// The flag is cleared, not put back to an earlier value, so guards on one pipeline must not nest.
CSpecialFilter::CallGuard::~CallGuard() { m_filter.m_bInCall = false; }

int CSpecialFilter::setInfo(CImg& image, void* info) {
    if (!info) {
        Kdi::KdiLogger::writeLog("CSpecialFilter::setInfo return RTN_PAR. (lpInfo == 0)");
        return RTN_PAR;
    }
    // Both layouts begin with their 32-bit size, so it can be read before the type is known. An
    // unknown size is refused before m_record is touched, which keeps the previous record intact.
    const uint32_t size = *static_cast<const uint32_t*>(info);
    if (size != FILTERSIMPLEXINFO_SIZE && size != FILTERDUPLEXINFO_SIZE) {
        Kdi::KdiLogger::writeLog("CSpecialFilter::setInfo return RTN_PAR. (%d is not match info sizes.)",
                                 static_cast<int>(size));
        return RTN_PAR;
    }
    // Clearing first keeps a simplex record from inheriting bFolio or back settings from an
    // earlier duplex one.
    std::memset(&m_record, 0, sizeof m_record);
    m_record.ulSize = size;
    if (size == FILTERSIMPLEXINFO_SIZE) {
        const auto* rec = static_cast<const tagFILTERSIMPLEXINFO*>(info);
        ZQNimboLogger::writeFILTERSIMPLEXINFO(rec);
        m_record.RawImageInfo = rec->RawImageInfo;
        m_record.OutImageInfo = rec->OutImageInfo;
        m_record.FrontNormalFilterInfo = rec->NormalFilterInfo;
        // One set of settings serves both sides, so steps run as SIDE_BACK find the same values as
        // the front.
        m_record.BackNormalFilterInfo = rec->NormalFilterInfo;
        m_record.FrontSpecialFilterInfo = rec->SpecialFilterInfo;
        m_record.BackSpecialFilterInfo = rec->SpecialFilterInfo;
    } else {
        const auto* rec = static_cast<const tagFILTERDUPLEXINFO*>(info);
        ZQNimboLogger::writeFILTERDUPLEXINFO(rec);
        // The copy is shallow: pointers such as pDetect4PointsInfo still lead to the caller's
        // records, which must outlive the band calls and which some steps write to.
        m_record = *rec;
        m_record.bFolio = rec->bFolio != 0 ? 1 : 0;
    }
    ZQNimboLogger::writeIMAGEINFO(image);

    tagNORMALFILTERINTAKE2 intake;
    std::memset(&intake, 0, sizeof intake);
    intake.ulSize = NORMALFILTERINTAKE2_SIZE;
    intake.RawImageInfo = m_record.RawImageInfo;
    intake.OutImageInfo = m_record.OutImageInfo;
    intake.FrontNormalFilterInfo = m_record.FrontNormalFilterInfo;
    intake.BackNormalFilterInfo = m_record.BackNormalFilterInfo;
    intake.bFolio = m_record.bFolio;
    int rc = CNormalFilter::setInfo(image, &intake);
    if (rc != RTN_OK) return rc;
    return checkParamError(SIDE_FRONT);
}

// The side is ignored. Automatic size and deskew need the corner record, and a card scan needs the
// feeding direction record as well: corners alone with bCardScan set give RTN_PAR.
int CSpecialFilter::checkParamError(tagSIDE) {
    const tagNORMALFILTERINFO& n = m_record.FrontNormalFilterInfo;
    const tagSPECIALFILTERINFO& s = m_record.FrontSpecialFilterInfo;
    if ((n.bAutoSize || n.bSkewCorrection) && !s.pDetect4PointsInfo) return RTN_PAR;
    if (s.bCardScan && (!s.pDetect4PointsInfo || !s.pFeedingDirectionInfo)) return RTN_PAR;
    return RTN_OK;
}

// m_ctlShading is left out on purpose, as clearing it would cost a new calibration. The settings
// record, back image and sensor offset stay too.
void CSpecialFilter::clear() {
    for (auto& c : m_ctlCollectSimplex) c.clear();
    m_ctlExtend12To16.clear();
    m_ctlCollectDuplex.clear();
    for (auto& c : m_ctlCutOffset) c.clear();
    for (auto& c : m_ctlMakePage) c.clear();
    for (auto& c : m_ctlFinalPageFix) c.clear();
    m_geometrySteps.reset();
    m_colorSteps.reset();
    m_analysisSteps.reset();
    CNormalFilter::clear();
}

// No pixels are taken off for this model, in step with the zeros from getDummyPixels; an override
// that narrows the width changes what both collection steps are told.
int32_t CSpecialFilter::getMaxWidthWithoutDummyPixels(int32_t width, int32_t) { return width; }

Kdi::Ipvex::tagDUMMYPIXELS CSpecialFilter::getDummyPixels(int32_t) const {
    return Kdi::Ipvex::tagDUMMYPIXELS{{0, 0, 0}};
}

int32_t CSpecialFilter::setOffset(int32_t offset) {
    m_lOffset = offset;
    return m_lOffset;
}

int32_t CSpecialFilter::offsetLines(int32_t resolution) const {
    // The default offset of 6250 at 300 dpi gives 1875000 / 25400 = 73.8, cut to 73 lines. The
    // product is formed in 64 bits so that a large offset cannot overflow it.
    return static_cast<int32_t>(static_cast<int64_t>(resolution) * m_lOffset / 25400);
}

// ---- page flow ----

int CSpecialFilter::ZQNimboFilter(CImg& image, tagIMAGESTATE state) {
    if (isSimplexRecord()) return flowSimplex(image, state);
    if (isDuplexRecord()) return flowDuplex(image, state);
    return RTN_OK;
}

// Unlike the duplex path, this one has a 12-to-16-bit step and no offset cut.
int CSpecialFilter::flowSimplex(CImg& image, tagIMAGESTATE state) {
    if (int rc = execCollectArrayForSimplex(image, SIDE_FRONT, state)) return rc;
    if (int rc = execExtendBitData12To16(image, state)) return rc;
    if (int rc = execDetect4Points(image, SIDE_FRONT, state)) return rc;
    if (int rc = execShading(image, SIDE_FRONT, state)) return rc;
    // (a reserved linear-expansion step sits here; it does nothing)
    if (int rc = execFeedingDirection(image, SIDE_FRONT, state)) return rc;
    if (int rc = execSpecialChain(image, SIDE_FRONT, state)) return rc;
    if (int rc = execNormalFilter(image, SIDE_FRONT, state)) return rc;
    return execFinalPageFix(image, SIDE_FRONT, state);
}

int CSpecialFilter::sideAfterOffset(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    if (int rc = execShading(image, side, state)) return rc;
    if (int rc = execFeedingDirection(image, side, state)) return rc;
    return execSpecialChain(image, side, state);
}

// Collection splits the interleaved band, leaving the front in image and the back in m_backImage,
// so it has to run before any step that works on one side.
int CSpecialFilter::flowDuplex(CImg& image, tagIMAGESTATE state) {
    if (int rc = execCollectArrayForDuplex(image, state)) return rc;
    if (int rc = execDetect4PointsDuplex(image, state)) return rc;
    if (int rc = execCutOffset(image, SIDE_FRONT, state)) return rc;
    if (int rc = execCutOffset(m_backImage, SIDE_BACK, state)) return rc;
    if (int rc = sideAfterOffset(image, SIDE_FRONT, state)) return rc;
    if (int rc = sideAfterOffset(m_backImage, SIDE_BACK, state)) return rc;
    if (m_record.bFolio) {
        // The joined page ends up in image and takes the front settings from here on; the shading
        // steps go along as sources of the platen colour for padding.
        if (int rc = execPutImageOnSide(image, m_backImage, state, shadingStep(SIDE_FRONT),
                                        shadingStep(SIDE_BACK)))
            return rc;
        if (int rc = execFolioNormalChain(image, state)) return rc;
        return execFinalPageFix(image, SIDE_FRONT, state);
    }
    if (int rc = execNormalFilter(image, SIDE_FRONT, state)) return rc;
    if (int rc = execFinalPageFix(image, SIDE_FRONT, state)) return rc;
    if (int rc = execNormalFilter(m_backImage, SIDE_BACK, state)) return rc;
    return execFinalPageFix(m_backImage, SIDE_BACK, state);
}

// Page assembly leads because the later steps want the whole page. The plain conversion steps
// aside when the low byte of bReduceMoire is set; when it runs, it also rescales the corners at
// page end, so deskew, automatic size and cut-out read them in output pixels: x = 1200 at 600 dpi
// becomes 600 at 300 dpi.
int CSpecialFilter::execSpecialChain(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    if (int rc = execMakePage(image, side, state)) return rc;
    if (int rc = execColorGapCorrect(image, side, state)) return rc;
    if (int rc = execResolutionConvertWithReduceMoire(image, side, state)) return rc;
    if (int rc = execResolutionConvertNormal(image, side, state)) return rc;
    if (int rc = execRemoveShadow(image, side, state)) return rc;
    if (int rc = execDetectResolutionAsScanned(image, side, state)) return rc;
    if (int rc = execSkewCorrection(image, side, state)) return rc;
    if (int rc = execAutoSize(image, side, state)) return rc;
    return execCutOut(image, side, state);
}

int CSpecialFilter::execNormalFilter(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    return execNormalChainWith(image, side, state, false);
}

int CSpecialFilter::execFolioNormalChain(CImg& image, tagIMAGESTATE state) {
    return execNormalChainWith(image, SIDE_FRONT, state, true);
}

int CSpecialFilter::execNormalChainWith(CImg& image, tagSIDE side, tagIMAGESTATE state,
                                        bool folioTone) {
    if (int rc = execDetectColorOrGray(image, side, state)) return rc;
    // This may convert the page to another resolution, so it stands ahead of the steps that work
    // on the pixels at their final scale.
    if (int rc = execDetectResolution(image, side, state)) return rc;
    if (int rc = execEraseBackPage(image, side, state)) return rc;
    if (int rc = execDropOutColor(image, side, state)) return rc;
    if (int rc = execEmphasisColor(image, side, state)) return rc;
    if (int rc = execColorToGray(image, side, state)) return rc;
    // The tone step is the only difference between the two chains; the folio form takes no side
    // because the page holds both.
    if (int rc = folioTone ? execGRCFolio(image, state) : execGRC(image, side, state)) return rc;
    if (int rc = execSRGBConversion(image, side, state)) return rc;
    if (int rc = execColorSaturation(image, side, state)) return rc;
    if (int rc = execEmphasisEdge(image, side, state)) return rc;
    if (int rc = execTextImageDirection(image, side, state)) return rc;
    if (int rc = execRotate90x(image, side, state)) return rc;
    if (int rc = execGrayToBinary(image, side, state)) return rc;
    if (int rc = execEPubFilter(image, side, state)) return rc;
    if (int rc = execBinIPFilter(image, side, state)) return rc;
    if (int rc = execIsBlankPage(image, side, state)) return rc;
    return execInverse(image, side, state);
}

int CSpecialFilter::NormalFilterSimplex(CImg& image, tagFILTERSIMPLEXINFO* info, bool front) {
    if (int rc = setInfo(image, info)) return rc;
    // The page is taken as finished, so no model step or final page fix runs. Since setInfo gave
    // both sides equal settings, front only picks the side the steps run under.
    return execNormalFilter(image, front ? SIDE_FRONT : SIDE_BACK, IMAGESTATE_WHOLE);
}

int CSpecialFilter::NormalFilterFolio(CImg& image, tagFILTERDUPLEXINFO* info) {
    if (int rc = setInfo(image, info)) return rc;
    return execFolioNormalChain(image, IMAGESTATE_WHOLE);
}

// ---- calibration ----

tagADJUSTINFO* CSpecialFilter::AdjustLightFirst(tagADJUSTINFO* info, long mode) {
    LogAdjustInfo(info);
    return m_adjustLight.AdjustLightFirst(info, mode);
}

int CSpecialFilter::AdjustLightNext(CImg& raw, tagADJUSTINFO* info) {
    return AdjustLightNextStrip(m_adjustLight, raw, info);
}

int CSpecialFilter::AdjustLightLast(CImg& front, CImg& back, CImg& raw, tagADJUSTINFO* info) {
    if (info) {
        Kdi::tagIMAGEINFO raw0 = *static_cast<Kdi::tagIMAGEINFO*>(raw);
        // The kept copy must not point at the caller's pixels, which may be gone after this call.
        raw0.pImage = nullptr;
        if (info->bDuplex) {
            // A duplex line carries both sides, so one side has half of it: a width of 10000 is
            // kept as 5000. Only the copy is halved, and the next accepted setInfo replaces it.
            raw0.lWidth /= 2;
            raw0.lSync /= 2;
        }
        m_record.RawImageInfo = raw0;
    }
    return AdjustLightLastLines(front, back, raw, info);
}

int CSpecialFilter::makeShadingData(CImg& white, CImg& black, tagADJUSTINFO* info, tagSIDE side,
                                    unsigned char* curve, unsigned long size) {
    // This is the controller execShading uses for the side, so the data has to be made on the same
    // pipeline object that will scan the pages.
    CIPController<CShading>& c = m_ctlShading[side & 1];
    CShading* shading = c.create();
    if (!shading) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM);
    return AdjustLightFixSide(m_adjustLight, *shading, white, black, info, side, curve, size);
}

}  // namespace Kdi::Ipvex::ZQNimbo
