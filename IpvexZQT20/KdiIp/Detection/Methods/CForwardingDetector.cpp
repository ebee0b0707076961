/*
 * Relays steps to m_inner, which a derived InitProc must set first; the inner detector's codes
 * come back to the caller unchanged.
 */
#include "Detection/Methods/CForwardingDetector.h"

int32_t CForwardingDetector::band(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r, int32_t step) {
    if (!m_inner) return 1;
    switch (step) {
    case kFirstBand: return m_inner->FirstProc(i, r);
    case kMidBand: return m_inner->MidProc(i, r);
    default: return m_inner->LastProc(i, r);
    }
}

int32_t CForwardingDetector::ResultProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) {
    return m_inner ? m_inner->ResultProc(i, r) : 1;
}
