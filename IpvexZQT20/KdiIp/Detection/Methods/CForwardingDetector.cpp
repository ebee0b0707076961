#include "Detection/Methods/CForwardingDetector.h"

int32_t CForwardingDetector::FirstProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) {
    return m_inner ? m_inner->FirstProc(i, r) : 1;
}
int32_t CForwardingDetector::MidProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) {
    return m_inner ? m_inner->MidProc(i, r) : 1;
}
int32_t CForwardingDetector::LastProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) {
    return m_inner ? m_inner->LastProc(i, r) : 1;
}
int32_t CForwardingDetector::ResultProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) {
    return m_inner ? m_inner->ResultProc(i, r) : 1;
}
