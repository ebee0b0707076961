// Enhancement steps of the generic chain: edge emphasis and inversion.
#include <cstring>

#include "Log/KdiLogger.h"
#include "Pipeline/CNormalFilter.h"
#include "Pipeline/Enhance/CEmphasisEdge.h"
#include "Pipeline/Enhance/CInverse.h"

namespace Kdi::Ipvex {

// A controller pair per step, front then back. The single-step calls use the front ones, which the
// chain also uses for its front side.
struct CNormalFilter::EnhanceSteps {
    CIPController<CEmphasisEdge> emphasisEdge[2];
    CIPController<CInverse> inverse[2];
};

void CNormalFilter::StepsDeleter::operator()(EnhanceSteps* p) const { delete p; }

// Allocates the group on first use, so a chain without these steps never pays for it.
CNormalFilter::EnhanceSteps& CNormalFilter::enhanceSteps() {
    if (!m_enhanceSteps) m_enhanceSteps.reset(new EnhanceSteps);
    return *m_enhanceSteps;
}

namespace {

tagEMPHASISEDGESTEPINFO edgeStepRecord(const tagEMPHASISEDGEINFO& given) {
    tagEMPHASISEDGESTEPINFO rec;
    // Fields not set below reach the step as zero.
    std::memset(&rec, 0, sizeof rec);
    rec.ulSize = EMPHASISEDGESTEPINFO_SIZE;
    rec.lLevel = static_cast<int32_t>(given.ulEmphasisLevel);
    return rec;
}

}  // namespace

int CNormalFilter::EmphasisEdge(CImg& image, tagEMPHASISEDGEINFO* info) {
    // Tested here because edgeStepRecord reads the record before the step could refuse a null
    // pointer.
    if (!info) return RTN_PAR;
    CIPController<CEmphasisEdge>& c = enhanceSteps().emphasisEdge[SIDE_FRONT];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM_FLUSH_ALT);
    // A single call is a complete page, so the controller is put back to its starting state
    // whatever an earlier page left in it.
    c.setFirst(true);
    tagEMPHASISEDGESTEPINFO rec = edgeStepRecord(*info);
    return execIP(c, image, &rec, IMAGESTATE_WHOLE);
}

int CNormalFilter::Inverse(CImg& image) {
    CIPController<CInverse>& c = enhanceSteps().inverse[SIDE_FRONT];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM);
    c.setFirst(true);
    return execIP(c, image, nullptr, IMAGESTATE_WHOLE);
}

// Does not call setFirst, unlike EmphasisEdge: a page may arrive in several bands, and resetting
// at each one would begin the page anew. The mode and the step record are set again on each call,
// the record from the settings the host supplied for this side.
int CNormalFilter::execEmphasisEdge(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagEMPHASISEDGEINFO* given = m_normal[side & 1].pEmphasisEdgeInfo;
    if (!given) return RTN_OK;
    CIPController<CEmphasisEdge>& c = enhanceSteps().emphasisEdge[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM_FLUSH_ALT);
    tagEMPHASISEDGESTEPINFO rec = edgeStepRecord(*given);
    return execIP(c, image, &rec, state);
}

int CNormalFilter::execInverse(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    // Switched by a plain flag, not by a settings pointer, so the step is given no record. It
    // comes last in the chain, after binarisation, and therefore inverts the 1-bit page when that
    // step is on.
    if (!m_normal[side & 1].bInverse) return RTN_OK;
    CIPController<CInverse>& c = enhanceSteps().inverse[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM);
    return execIP(c, image, nullptr, state);
}

}  // namespace Kdi::Ipvex
