// Page analysis steps of the generic chain: blank page, colour or grey.
#include "Log/KdiLogger.h"
#include "Pipeline/Analysis/CIsBlankPage.h"
#include "Pipeline/CNormalFilter.h"

namespace Kdi::Ipvex {

// One controller per side, indexed by side & 1. IsBlankPage borrows the front one, so it should
// not be called while a front page is still passing through the chain in bands.
struct CNormalFilter::AnalysisSteps {
    CIPController<CIsBlankPage> blankPage[2];
};

// Deletion is defined here because the type is complete at this point.
void CNormalFilter::StepsDeleter::operator()(AnalysisSteps* p) const { delete p; }

// Built on first use and again after clear() has dropped it.
CNormalFilter::AnalysisSteps& CNormalFilter::normalAnalysisSteps() {
    if (!m_normalAnalysisSteps) m_normalAnalysisSteps.reset(new AnalysisSteps);
    return *m_normalAnalysisSteps;
}

namespace {

constexpr uint8_t kEdgeSliceLevel = 128;

// The record carries the address of the caller's verdict byte, so that byte must live until execIP
// has returned.
tagISBLANKPAGESTEP blankStepRecord(const tagBLANKPAGEINFO& caller, uint8_t* verdict) {
    return tagISBLANKPAGESTEP{ISBLANKPAGESTEP_SIZE, 0, caller.lBlankSkipSlice, 0, verdict,
                              kEdgeSliceLevel, kEdgeSliceLevel, {0, 0}};
}

CIsBlankPage* createBlankStep(CIPController<CIsBlankPage>& c) {
    return c.create(CIsBlankPage::kChainOption, dBlankSkipPlus, false);
}

}  // namespace

int CNormalFilter::IsBlankPage(CImg& image, tagBLANKPAGEINFO* info) {
    if (!info || info->ulSize != sizeof(tagBLANKPAGEINFO)) return RTN_PAR;
    // Cleared before anything can fail, so an error leaves the page reported as not blank.
    info->bBlankPage = 0;
    CIPController<CIsBlankPage>& c = normalAnalysisSteps().blankPage[SIDE_FRONT];
    if (!createBlankStep(c)) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    c.setFirst(true);
    uint8_t verdict = 0;
    tagISBLANKPAGESTEP rec = blankStepRecord(*info, &verdict);
    int rc = execIP(c, image, &rec, IMAGESTATE_WHOLE);
    if (rc == RTN_OK) info->bBlankPage = verdict;
    return rc;
}

// Runs for each band, but the caller's record gets a verdict only from the call that ends the
// page; until then it reads 0.
int CNormalFilter::execIsBlankPage(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagBLANKPAGEINFO* info = m_normal[side & 1].pBlankPageInfo;
    if (!info) return RTN_OK;
    if (info->ulSize != sizeof(tagBLANKPAGEINFO)) return RTN_PAR;
    info->bBlankPage = 0;
    CIPController<CIsBlankPage>& c = normalAnalysisSteps().blankPage[side & 1];
    if (!createBlankStep(c)) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    const bool pageEnd = state == IMAGESTATE_WHOLE || state == IMAGESTATE_LAST;
    // A side that ends without any line (a sheet shorter than the sensor offset) has nothing
    // to judge; it is not blank and the page goes on.
    if (pageEnd && image.isNull() && c.queue().empty()) {
        c.setFirst(true);
        return RTN_OK;
    }
    uint8_t verdict = 0;
    // Rebuilt for each call, since it points at this call's local verdict.
    tagISBLANKPAGESTEP rec = blankStepRecord(*info, &verdict);
    int rc = execIP(c, image, &rec, state);
    if (rc == RTN_OK && pageEnd) info->bBlankPage = verdict;
    return rc;
}

// The generic chain has no detection of its own; execNormalFilter runs this step first and stops
// at any result but RTN_OK.
int CNormalFilter::execDetectColorOrGray(CImg&, tagSIDE, tagIMAGESTATE) { return RTN_NOT_SUPPORTED; }

}  // namespace Kdi::Ipvex
