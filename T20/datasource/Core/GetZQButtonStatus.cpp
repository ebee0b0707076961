/*
 * Takes the scanner lock, asks the first scanner found for its panel keys and document sensor, and
 * gives everything back before returning. The two status reads run between StartScan(nullptr) and
 * FinishScan.
 */
#include "Core/GetZQButtonStatus.h"

#include "Core/ZQDriverFactory.h"
#include "Lock/CExclusiveLock.h"
#include "kd/ScannerErrors.h"

namespace {

int QueryScanner(int* keyStatus, int* usbLocationId) {
    bool noScanner = false;
    std::unique_ptr<IZQDriver> driver = CreateDriverForFirstScanner(&noScanner);
    if (!driver) return noScanner ? kButtonStatusNoScanner : kButtonStatusDeviceError;

    int result = kButtonStatusDeviceError;
    if (driver->OpenSession() == kd::scanerr::None) {
        if (usbLocationId != nullptr) *usbLocationId = static_cast<int>(driver->GetLocationID());
        if (driver->StartScan(nullptr) == kd::scanerr::None) {
            uint32_t keys = 0;
            uint32_t documents = 0;
            if (driver->GetStatus(kStatusPanelKey, &keys) == kd::scanerr::None &&
                driver->GetStatus(kStatusDocumentReady, &documents) == kd::scanerr::None) {
                // Written only when both reads succeed; otherwise the caller's value stays as it
                // was. Keys 0x1 with sensor 0x08 give 0x10001, but sensor 0x09 gives 0x1.
                if (keyStatus != nullptr) *keyStatus = static_cast<int>(KeyStatusWithCardBit(keys, documents));
                result = kButtonStatusOK;
            }
            driver->FinishScan();
        }
    }
    driver->CloseSession();
    return result;
}

}  // namespace

extern "C" int GetZQButtonStatus(int* keyStatus, int* usbLocationId) {
    if (usbLocationId != nullptr) *usbLocationId = 0;
    SExclusiveLock* lock = CreateExclusiveLockObject(kScannerLockName);
    if (lock == nullptr) return kButtonStatusLockUnavailable;
    if (!LockObject(lock, 1)) {
        DestroyExclusiveLockObject(lock);
        return kButtonStatusLockUnavailable;
    }
    // The driver is local to QueryScanner, so its session is closed and the object destroyed while
    // the lock is still held.
    const int result = QueryScanner(keyStatus, usbLocationId);
    UnlockObject(lock);
    DestroyExclusiveLockObject(lock);
    return result;
}
