/*
 * Runs the processing chain for scanned pages, whole or band by band, and offers some of its steps
 * as single calls. setInfo copies the settings for each side into m_normal, where a null pointer
 * means that the step is off; the exec methods read them, prepare the controller of their side and
 * pass the band to execIP. In folio mode both sides are processed separately, joined into the
 * front image and then turned. Controllers keep their state between bands, so a page's bands must
 * come in order.
 */
#include "Pipeline/CNormalFilter.h"

#include <cstring>
#include <new>

#include "Pipeline/NormalFilterIntake.h"

namespace Kdi::Ipvex {

namespace {
constexpr uint32_t kWholeBinarisation = 8;
constexpr uint32_t kErrorDiffusionBinarisation = 1;

// Method 8 needs the whole page, the others stream. A missing record also gives streaming, so the
// caller can leave the null check to later.
int32_t binarisationMode(const tagGRAYTOBINARYINFO* rec) {
    return rec && rec->Method == kWholeBinarisation ? IPMODE_WHOLE_PAGE : IPMODE_STREAM;
}
}

CNormalFilter::CNormalFilter() : CNormalFilter(Kdi::KdiLogger::defaultPath().c_str()) {}

CNormalFilter::CNormalFilter(const char* logPath) {
    std::memset(&m_rawInfo, 0, sizeof m_rawInfo);
    std::memset(&m_outInfo, 0, sizeof m_outInfo);
    // Zeroed settings mean null pointers, so every optional step driven by one starts switched
    // off.
    std::memset(m_normal, 0, sizeof m_normal);
    std::memset(m_szOcrPath, 0, sizeof m_szOcrPath);
    Kdi::KdiLogger::createLogger(logPath);
}

CNormalFilter::~CNormalFilter() { Kdi::KdiLogger::releaseLogger(); }

// Old settings are wiped before the new record is examined. A record refused for its sizes
// therefore leaves the settings empty, whereas one refused by the combination check stays stored.
// A null pointer returns before the wipe and changes nothing.
int CNormalFilter::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    m_ulSize = 0;
    std::memset(&m_rawInfo, 0, sizeof m_rawInfo);
    std::memset(&m_outInfo, 0, sizeof m_outInfo);
    std::memset(m_normal, 0, sizeof m_normal);
    m_bFolio = false;

    // Both layouts begin with their own size in a 32-bit word, which tells them apart.
    const uint32_t size = *static_cast<const uint32_t*>(info);
    if (isIntake1Size(size)) {
        const auto* rec = static_cast<const tagNORMALFILTERINTAKE1*>(info);
        const uint32_t own = rec->NormalFilterInfo.ulSize;
        // The settings record must fit inside the record the caller sized.
        if (!isNormalFilterInfoSize(own) || own > size - NORMALFILTERINTAKE1_HEAD) return RTN_PAR;
        m_ulSize = NORMALFILTERINTAKE1_SIZE;
        m_rawInfo = rec->RawImageInfo;
        m_outInfo = rec->OutImageInfo;
        // Only the size the caller declared is copied; with a shorter accepted record the
        // remaining fields keep the zeros set above. The copy is shallow: the step records still
        // belong to the caller, must outlive the processing, and receive results such as the
        // blank-page verdict.
        std::memcpy(&m_normal[SIDE_FRONT], &rec->NormalFilterInfo, own);
        return cehckInfoSEQError(SIDE_FRONT);
    }
    if (isIntake2Size(size)) {
        const auto* rec = static_cast<const tagNORMALFILTERINTAKE2*>(info);
        const uint32_t front = rec->FrontNormalFilterInfo.ulSize;
        const uint32_t back = rec->BackNormalFilterInfo.ulSize;
        if (!isNormalFilterInfoSize(front) || !isNormalFilterInfoSize(back)) return RTN_PAR;
        m_ulSize = NORMALFILTERINTAKE2_SIZE;
        m_rawInfo = rec->RawImageInfo;
        m_outInfo = rec->OutImageInfo;
        std::memcpy(&m_normal[SIDE_FRONT], &rec->FrontNormalFilterInfo, front);
        std::memcpy(&m_normal[SIDE_BACK], &rec->BackNormalFilterInfo, back);
        // Folio exists only in the two-sided layout; the one-sided layout leaves it off.
        m_bFolio = rec->bFolio != 0;
        int rc = cehckInfoSEQError(SIDE_FRONT);
        return rc != RTN_OK ? rc : cehckInfoSEQError(SIDE_BACK);
    }
    return RTN_PAR;
}

// Drops the controllers and step groups together with their band state, but keeps the settings, so
// the next page can run without another setInfo. The groups are rebuilt on demand.
void CNormalFilter::clear() {
    for (auto& c : m_ctlResolutionConvertNormal) c.clear();
    for (auto& c : m_ctlGRC) c.clear();
    for (auto& c : m_ctlRotate90x) c.clear();
    for (auto& c : m_ctlGrayToBinary) c.clear();
    for (auto& c : m_ctlEPubFilter) c.clear();
    for (auto& c : m_ctlBinIPFilter) c.clear();
    m_ctlPutImageOnSide.clear();
    m_enhanceSteps.reset();
    m_colorEnhanceSteps.reset();
    m_normalAnalysisSteps.reset();
    m_textDirectionSteps.reset();
}

// Restricts what may accompany binarisation method 8; other methods pass at once. Back-page
// erasure is refused first, even with colour detection on. Detection then lets any GRC values
// through. Without it, GRC is refused only if brightness and contrast are both non-zero: 128 and 0
// pass, 128 and 128 give RTN_COMBINATION.
int CNormalFilter::cehckInfoSEQError(tagSIDE side) {
    const tagNORMALFILTERINFO& s = m_normal[side & 1];
    if (!s.pGrayToBinaryInfo || s.pGrayToBinaryInfo->Method != kWholeBinarisation) return RTN_OK;
    if (s.pEraseBackPageInfo) return RTN_COMBINATION;
    if (s.pDetectColorOrGrayInfo) return RTN_OK;
    if (s.pGRCInfo && s.pGRCInfo->ucBrightness != 0 && s.pGRCInfo->ucContrast != 0)
        return RTN_COMBINATION;
    return RTN_OK;
}

int CNormalFilter::execIP(CIPControllerBase& controller, CImg& image, void* info, int32_t state) {
    // The qualified name reaches the free function; unqualified, the method would call itself.
    return Kdi::Ipvex::execIP(controller, image, info, state);
}

// Logs the skipped step and reports success, so the chain carries on.
int CNormalFilter::stepNotAvailable(const char* name, tagIMAGESTATE state) {
    Kdi::KdiLogger::writeLog("%30s.IP[%d] not available", name, static_cast<int>(state));
    return RTN_OK;
}

int CNormalFilter::setOcrPath(const char* path) {
    if (!path) return -1;
    const std::size_t n = std::strlen(path);
    // One byte is needed for the terminator, so the longest accepted path has kOcrPathSize - 1
    // characters. A refused path leaves the previous one in place.
    if (n >= kOcrPathSize) return -1;
    std::memcpy(m_szOcrPath, path, n + 1);
    return 0;
}

// ---- single-step entry points ----

int CNormalFilter::GRC(CImg& image, tagGRCINFO* info, ColorMode mode, bool errorDiffusion, bool photo) {
    CIPController<CGRC>& c = m_ctlGRC[SIDE_FRONT];
    CGRC* step = c.create();
    if (!step) return RTN_MEMORY;
    // Sets the step's curve selection, which is separate from the controller's mode on the next
    // line.
    step->setMode(mode, photo, errorDiffusion);
    c.setMode(IPMODE_STREAM);
    c.setFirst(true);
    return execIP(c, image, info, IMAGESTATE_WHOLE);
}

int CNormalFilter::GrayToBinary(CImg& image, tagGRAYTOBINARYINFO* info) {
    CIPController<CGrayToBinary>& c = m_ctlGrayToBinary[SIDE_FRONT];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(binarisationMode(info));
    c.setFirst(true);
    return execIP(c, image, info, IMAGESTATE_WHOLE);
}

namespace {
// Leaves setFirst to its callers: the single-step calls reset the controller beforehand, the chain
// calls must not, because their page may span several bands.
template <class T>
int wholePageStep(CIPController<T>& c, CImg& image, void* info, int32_t state) {
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    return execIP(c, image, info, state);
}
}  // namespace

int CNormalFilter::EPubFilter(CImg& image, tagEPUBFILTERINFO* info) {
    m_ctlEPubFilter[SIDE_FRONT].setFirst(true);
    return wholePageStep(m_ctlEPubFilter[SIDE_FRONT], image, info, IMAGESTATE_WHOLE);
}

int CNormalFilter::BinIPFilter(CImg& image, tagBINIPFILTERINFO* info) {
    m_ctlBinIPFilter[SIDE_FRONT].setFirst(true);
    return wholePageStep(m_ctlBinIPFilter[SIDE_FRONT], image, info, IMAGESTATE_WHOLE);
}

int CNormalFilter::Rotate90x(CImg& image, tagROTATE90XINFO* info) {
    CIPController<CRotate90x>& c = m_ctlRotate90x[SIDE_FRONT];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    c.setFirst(true);
    return execIP(c, image, info, IMAGESTATE_WHOLE);
}

int CNormalFilter::PutImageOnSide(CImg& out, CImg& left, CImg& right) {
    if (!m_ctlPutImageOnSide.create()) return RTN_MEMORY;
    m_ctlPutImageOnSide.setMode(IPMODE_STREAM);
    m_ctlPutImageOnSide.setFirst(true);
    // The right image goes in through the record, while the left one is the image being processed
    // and receives the joined page.
    tagPUTIMAGEONSIDEINFO rec{PUTIMAGEONSIDEINFO_SIZE, 1, &right, 1, nullptr, nullptr};
    int rc = execIP(m_ctlPutImageOnSide, left, &rec, IMAGESTATE_WHOLE);
    if (rc == RTN_OK) out.attachImg(left);
    return rc;
}

// ---- chains ----

int CNormalFilter::execNormalFilter(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    using Exec = int (CNormalFilter::*)(CImg&, tagSIDE, tagIMAGESTATE);
    // The order carries dependencies: colour steps precede the conversion to grey, binarisation
    // needs the 8-bit page those steps leave, and the rotation reads the angle that text direction
    // has just written. The EPub and BinIP filters are not in this list and have to be called
    // separately.
    static constexpr Exec kOrder[] = {
        &CNormalFilter::execDetectColorOrGray, &CNormalFilter::execResolutionConvertNormal,
        &CNormalFilter::execResolutionConvertWithReduceMoire, &CNormalFilter::execEraseBackPage,
        &CNormalFilter::execDropOutColor, &CNormalFilter::execEmphasisColor,
        &CNormalFilter::execColorToGray, &CNormalFilter::execGRC,
        &CNormalFilter::execEmphasisEdge, &CNormalFilter::execSkewCorrection,
        &CNormalFilter::execAutoSize, &CNormalFilter::execTextImageDirection,
        &CNormalFilter::execRotate90x, &CNormalFilter::execIsBlankPage,
        &CNormalFilter::execGrayToBinary, &CNormalFilter::execInverse,
    };
    for (Exec step : kOrder) {
        int rc = (this->*step)(image, side, state);
        if (rc != RTN_OK) return rc;
    }
    return RTN_OK;
}

// Without folio the sides are independent, though the back is skipped once the front has failed.
// With folio, each side runs its own chain, the results are joined in front, and the requested
// turn is applied to the joined page.
int CNormalFilter::execNormalFilter(CImg& front, CImg& back, tagIMAGESTATE state) {
    if (!m_bFolio) {
        int rc = execNormalFilter(front, SIDE_FRONT, state);
        return rc != RTN_OK ? rc : execNormalFilter(back, SIDE_BACK, state);
    }
    tagNORMALFILTERINFO& f = m_normal[SIDE_FRONT];
    tagNORMALFILTERINFO& b = m_normal[SIDE_BACK];
    tagROTATE90XINFO* frontTurn = f.pRotate90xInfo;
    tagROTATE90XINFO* backTurn = b.pRotate90xInfo;
    tagTEXTIMAGEDIRECTIONINFO* backText = b.pTextImageDirectionInfo;
    // Hidden for the time of the side chains, so that the requested turn is not applied to each
    // half before the join.
    f.pRotate90xInfo = nullptr;
    b.pRotate90xInfo = nullptr;
    b.pTextImageDirectionInfo = nullptr;
    int rc = execNormalFilter(front, SIDE_FRONT, state);
    if (rc == RTN_OK) rc = execNormalFilter(back, SIDE_BACK, state);
    if (rc == RTN_OK) rc = execPutImageOnSide(front, back, state, nullptr, nullptr);
    // Restored before the result is tested; otherwise a failed band would leave these steps
    // switched off for good.
    f.pRotate90xInfo = frontTurn;
    b.pRotate90xInfo = backTurn;
    b.pTextImageDirectionInfo = backText;
    if (rc != RTN_OK) return rc;
    m_bFolio = false;
    rc = execRotate90x(front, SIDE_FRONT, state);
    // Set again before the result is tested, so a failed turn does not leave the following bands
    // unjoined.
    m_bFolio = true;
    if (rc != RTN_OK) return rc;
    // A joined folio page is not judged blank.
    if (f.pBlankPageInfo || b.pBlankPageInfo) return RTN_PAR;
    return RTN_OK;
}

// ---- model steps the generic chain does not have ----

int CNormalFilter::execResolutionConvertNormal(CImg&, tagSIDE, tagIMAGESTATE) { return RTN_NOT_SUPPORTED; }
int CNormalFilter::execResolutionConvertWithReduceMoire(CImg&, tagSIDE, tagIMAGESTATE) {
    return RTN_NOT_SUPPORTED;
}
int CNormalFilter::execSkewCorrection(CImg&, tagSIDE, tagIMAGESTATE) { return RTN_NOT_SUPPORTED; }
int CNormalFilter::execAutoSize(CImg&, tagSIDE, tagIMAGESTATE) { return RTN_NOT_SUPPORTED; }

// ---- generic steps ----

int CNormalFilter::execGRC(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagNORMALFILTERINFO& s = m_normal[side & 1];
    if (!s.pGRCInfo) return RTN_OK;
    ColorMode mode;
    bool photo = false;
    bool errorDiffusion = false;
    // Samples per pixel are tested first because colour output can also have 8 bits per sample.
    // One sample of 8 bits gives the grey curve; anything else counts as bi-level.
    if (m_outInfo.lSpp == 3) {
        mode = COLORMODE_COLOR;
        photo = s.bPhotoMode != 0;
    } else if (m_outInfo.lBps == 8) {
        mode = COLORMODE_GRAY;
        photo = s.bPhotoMode != 0;
    } else {
        // Bi-level output: the binarisation method chooses the curve.
        if (!s.pGrayToBinaryInfo) return RTN_PAR;
        mode = COLORMODE_BILEVEL;
        // Method 1 selects the error-diffusion variant, every other method the plain one. Photo
        // mode is not consulted for bi-level output.
        errorDiffusion = s.pGrayToBinaryInfo->Method == kErrorDiffusionBinarisation;
    }
    CIPController<CGRC>& c = m_ctlGRC[side & 1];
    CGRC* step = c.create();
    if (!step) return RTN_MEMORY;
    step->setMode(mode, photo, errorDiffusion);
    c.setMode(IPMODE_STREAM);
    return execIP(c, image, s.pGRCInfo, state);
}

// Applies the front settings to the left half and the back settings to the right half of a joined
// page by narrowing its descriptor. With a width of 5000 starting at 0, the first pass sees
// columns 0 to 2499 and the second 2500 to 4999. This depends on the step changing pixels in
// place.
int CNormalFilter::execGRCFolio(CImg& image, tagIMAGESTATE state) {
    if (image.isNull()) return RTN_OK;
    Kdi::tagIMAGEINFO* d = image;
    const int32_t xpos = d->lXpos, width = d->lWidth;
    d->lWidth = width / 2;
    int rc = execGRC(image, SIDE_FRONT, state);
    // Fetched again, as the step may have changed the image object's descriptor.
    d = image;
    // Position and width are put back before the result is tested, so a failure does not leave the
    // page at half width.
    d->lXpos = xpos;
    d->lWidth = width;
    if (rc != RTN_OK) return rc;
    d->lXpos = width / 2;
    d->lWidth = width / 2;
    rc = execGRC(image, SIDE_BACK, state);
    d = image;
    d->lXpos = xpos;
    d->lWidth = width;
    return rc;
}

int CNormalFilter::execGrayToBinary(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagGRAYTOBINARYINFO* rec = m_normal[side & 1].pGrayToBinaryInfo;
    if (!rec) return RTN_OK;
    CIPController<CGrayToBinary>& c = m_ctlGrayToBinary[side & 1];
    if (!c.create()) return RTN_MEMORY;
    // Chosen from the record on each call: whole page for method 8, streaming otherwise.
    c.setMode(binarisationMode(rec));
    return execIP(c, image, rec, state);
}

int CNormalFilter::execEPubFilter(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagEPUBFILTERINFO* rec = m_normal[side & 1].pEPubFilterInfo;
    if (!rec) return RTN_OK;
    return wholePageStep(m_ctlEPubFilter[side & 1], image, rec, state);
}

int CNormalFilter::execBinIPFilter(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagBINIPFILTERINFO* rec = m_normal[side & 1].pBinIPFilterInfo;
    if (!rec) return RTN_OK;
    return wholePageStep(m_ctlBinIPFilter[side & 1], image, rec, state);
}

// Joins the two sides and leaves the result in front. Normally front is processed and back is
// attached to its right. When front is empty, the roles swap: back is processed with front as its
// left partner, and the two fill steps change places.
int CNormalFilter::execPutImageOnSide(CImg& front, CImg& back, tagIMAGESTATE state, void* fillA,
                                      void* fillB) {
    if (!m_bFolio) return RTN_OK;
    if (!m_ctlPutImageOnSide.create()) return RTN_MEMORY;
    m_ctlPutImageOnSide.setMode(IPMODE_STREAM);
    tagPUTIMAGEONSIDEINFO rec{PUTIMAGEONSIDEINFO_SIZE, 1, nullptr, 0, nullptr, nullptr};
    CImg* processed;
    if (!front.isNull()) {
        rec.pImage = &back;
        rec.bRight = 1;
        // A void pointer may only be cast back to the type it came from, so callers must convert
        // to CIPBase* before passing a fill step.
        rec.pFillLeft = static_cast<CIPBase*>(fillA);
        rec.pFillRight = static_cast<CIPBase*>(fillB);
        processed = &front;
    } else {
        rec.pImage = &front;
        rec.bRight = 0;
        rec.pFillLeft = static_cast<CIPBase*>(fillB);
        rec.pFillRight = static_cast<CIPBase*>(fillA);
        processed = &back;
    }
    int rc = execIP(m_ctlPutImageOnSide, *processed, &rec, state);
    if (rc == RTN_OK) {
        // The partner is emptied before the joined page is moved; in the swapped case the partner
        // is front itself, and the reverse order would delete the result.
        rec.pImage->deleteImg();
        // The joined page travels on in the front image.
        if (processed != &front) front.attachImg(*processed);
    }
    return rc;
}

// Combines the detected text direction with the requested turn. Text at 90 degrees contributes 360
// - 90 = 270. The front adds its requested turn, the back subtracts it, so a request for 90
// without text detection gives 90 in front and 0 - 90 + 360 = 270 on the back.
int CNormalFilter::execRotate90x(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagNORMALFILTERINFO& s = m_normal[side & 1];
    // Text direction reports 0 until the page ends, so the angle is final only in the last call. A
    // detected 0 yields 360, not 0, and the step still runs.
    int32_t angle = s.pTextImageDirectionInfo ? 360 - s.pTextImageDirectionInfo->nDeg : 0;
    if (!s.pRotate90xInfo) {
        if (angle == 0) return RTN_OK;
    } else if (side == SIDE_FRONT) {
        angle += s.pRotate90xInfo->lDegree;
    } else {
        angle = angle - s.pRotate90xInfo->lDegree + 360;
    }
    CIPController<CRotate90x>& c = m_ctlRotate90x[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    // The sum is passed on unreduced: text at 90 with a back turn of 90 gives 270 - 90 + 360 =
    // 540.
    tagROTATE90XINFO rec{sizeof(tagROTATE90XINFO), angle};
    return execIP(c, image, &rec, state);
}
}  // namespace Kdi::Ipvex
