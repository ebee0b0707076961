/*
 * Command words are routed to virtual steps, and m_state remembers the last command, which command
 * 5 uses to choose between a full run and a mere result fetch. By default the first, middle and
 * last steps all land in ImageProc, so a detector can override that one method alone.
 */
#include "Detection/Interface/CDetectSlantAndSizeBase.h"

int32_t CDetectSlantAndSizeBase::InitProc(tagKDIIMAGEINFO*, tagDETECTSLANTSIZEEXBASIC*) { return 0; }
int32_t CDetectSlantAndSizeBase::FirstProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) { return ImageProc(i, r); }
int32_t CDetectSlantAndSizeBase::MidProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) { return ImageProc(i, r); }
int32_t CDetectSlantAndSizeBase::LastProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) { return ImageProc(i, r); }
int32_t CDetectSlantAndSizeBase::ResultProc(tagKDIIMAGEINFO*, tagDETECTSLANTSIZEEXBASIC*) { return 0; }
int32_t CDetectSlantAndSizeBase::ImageProc(tagKDIIMAGEINFO*, tagDETECTSLANTSIZEEXBASIC*) { return 0; }

int32_t CDetectSlantAndSizeBase::PageProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    int32_t rc = FirstProc(image, record);
    // The last step gets a null image, which an override of LastProc, or of ImageProc when
    // LastProc is inherited, has to accept.
    if (rc == 0) rc = LastProc(nullptr, record);
    if (rc == 0) rc = ResultProc(image, record);
    return rc;
}

int32_t CDetectSlantAndSizeBase::Proc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    // A null record becomes -1 and takes the default branch, so the state returns to -1 and the
    // next command 5 initialises again.
    const int32_t cmd = record ? record->lCommand : -1;
    int32_t rc = 0;
    switch (cmd) {
    case 0: rc = InitProc(image, record); break;
    case 1: rc = FirstProc(image, record); break;
    case 2: rc = MidProc(image, record); break;
    case 3: rc = LastProc(image, record); break;
    case 6: rc = ResultProc(image, record); break;
    case 5:
        if (m_state == -1) {
            rc = InitProc(image, record);
            if (rc != 0) return rc;
            m_state = 0;
        }
        if (m_state == 0) {
            rc = PageProc(image, record);
            // Leaving here keeps the state at 0, so a repeated command 5 runs the page again
            // without InitProc.
            if (rc != 0) return rc;
        } else {
            rc = ResultProc(image, record);
        }
        m_state = 5;
        return rc;
    default:
        m_state = cmd;
        return 87;
    }
    m_state = cmd;
    return rc;
}
