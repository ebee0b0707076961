// Entry points of the scan flow that the TWAIN core calls: the preview for the settings
// window and the recovery after a failed or cancelled transfer. The preview is not part of
// this build yet: it fails with "bad protocol" instead of pretending to have scanned.
#include "Capability/CapValueFunctions.h"
#include "Core/CKestZQDS.h"
#include "kd/ScannerErrors.h"

uint16_t CKestZQDS::Prescan() {
    if (mUIScanMode != 1 && mUIScanMode != 2) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    return SetConditionCode(TWCC_BADPROTOCOL, TWRC_FAILURE);
}

void CKestZQDS::RecoverScan() {
    if (CCapPool* pool = Pool(); pool != nullptr && GetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION) != 0) {
        SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
        SetCapFloatValue(pool, ICAP_YRESOLUTION, 300.0f);
    }
    mPendingSheetImages = 0;
    mContinueCount = 0;
    if (mDriver && mDriver->GetState() > 1) mDriver->FinishScan();
    if (mUI) {
        mUI->setShield(false);
        mUI->hideProgressWindow();
        mUI->hideScanPanel();
    }
}

bool CKestZQDS::IsDocumentReady(uint32_t* error) {
    uint32_t status = 0;
    const uint32_t err = mDriver ? mDriver->GetStatus(kStatusDocumentReady, &status) : kd::scanerr::ScannerNotFound;
    if (error != nullptr) *error = err;
    return err == kd::scanerr::None && status != 0;
}
