/*
 * Requests are checked, a detector is created when the record has none, and the command goes to
 * its Proc. Release is handled before creation, so command 4 never builds a detector. Between
 * calls the detector lives in the record's handle.
 */
#include "Detection/Interface/DetectSlantAndSizeEx.h"

#include "Detection/Interface/CDetectSlantAndSizeBase.h"
#include "Detection/Method13/CDetectSlantAndSize_OneRadiateEx.h"
#include "Detection/Methods/CDetectSlantAndSize_OneRadiate.h"
#include "Detection/Methods/CDetectSlantAndSize_OneRadiate_With_Duplex.h"

namespace {

// The detector class of a method; null when the method has none here.
CDetectSlantAndSizeBase* createDetector(int32_t method) {
    switch (method) {
    case 8: return new CDetectSlantAndSize_OneRadiate();
    case 11: return new CDetectSlantAndSize_OneRadiate_With_Duplex();
    case 13: return new CDetectSlantAndSize_OneRadiateEx();
    default: return nullptr;
    }
}

}  // namespace

int32_t ReleaseSlantSizeExHandle(tagDETECTSLANTSIZEEXBASIC* record) {
    if (!record || !record->hHandle) return 0;
    record->hHandle->Release();
    // Release deletes the detector, so the pointer is cleared; a second call then finds null and
    // returns 0.
    record->hHandle = nullptr;
    return 0;
}

int32_t DetectSlantAndSizeEx(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    if (!record || record->dwSize < DETECTSLANTSIZEEXBASIC_SIZE) return 87;
    if (record->lCommand == 4) return ReleaseSlantSizeExHandle(record);
    if (record->lCommand == 0 && record->hHandle) return 87;
    // Creation does not depend on the command, so command 5 works without an earlier command 0:
    // the fresh detector has state -1 and Proc initialises it.
    if (!record->hHandle) {
        record->hHandle = createDetector(record->lMethod);
        if (!record->hHandle) return 120;
    }
    const int32_t cmd = record->lCommand;
    // A detector made just above stays in the record after this refusal, so the caller still has
    // to release it.
    if ((cmd == 1 || cmd == 2 || cmd == 3) && !record->hHandle->CanBandProcess()) return 87;
    return record->hHandle->Proc(image, record);
}
