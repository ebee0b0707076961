/*
 * Looks for matching scanners over USB and turns the first one into a driver through a replaceable
 * factory. The search installs a transport beforehand if the process has none, so callers need no
 * setup of their own.
 */
#include "Core/ZQDriverFactory.h"

#include <new>

#include "CDocUSBScanner.h"
#include "Core/CKestZQDriver.h"
#include "KestZQUsbIds.h"

#if __has_include("kd/usb/KdUsb.h")
#include "VirtualScannerClient.h"
#include "kd/usb/KdUsb.h"
#define KD_DS_HAS_SYSTEM_USB 1
#endif

namespace {

std::unique_ptr<IZQDriver> MakeModelDriver(const SScannerDesc& desc) {
    // The nothrow forms turn a failed allocation into a null driver, which
    // CreateDriverForFirstScanner reports with *noScanner false.
    std::unique_ptr<CKestZQ> model(new (std::nothrow) CKestZQ(desc));
    if (!model) return nullptr;
    return std::unique_ptr<IZQDriver>(new (std::nothrow) CKestZQDriver(std::move(model)));
}

ZQDriverFactory sFactory = nullptr;

}  // namespace

// Null stands for the model driver, so the result can be called without a check.
ZQDriverFactory GetZQDriverFactory() { return sFactory != nullptr ? sFactory : &MakeModelDriver; }

void SetZQDriverFactory(ZQDriverFactory factory) { sFactory = factory; }

void EnsureUsbTransport() {
#ifdef KD_DS_HAS_SYSTEM_USB
    // Real scanners first, then the virtual scanner when its daemon runs for this user.
    if (!kd::usb::GetTransport())
        kd::usb::SetTransport(kd::usb::CreateSystemTransport({std::make_shared<VirtualScanner::DaemonUsbTransport>()}));
#endif
}

std::vector<SScannerDesc> FindZQScanners() {
    EnsureUsbTransport();
    SScannerDesc pattern;
    pattern.transportType = kd::usb::kTransportUSB;
    pattern.vendorId = kd::usb::kScannerVendorId;
    pattern.productId = kd::usb::kScannerProductId;
    return CDocUSBScanner::CreateScannerList(&pattern);
}

std::unique_ptr<IZQDriver> CreateDriverForFirstScanner(bool* noScanner) {
    std::vector<SScannerDesc> list = FindZQScanners();
    if (list.empty()) {
        if (noScanner != nullptr) *noScanner = true;
        return nullptr;
    }
    if (noScanner != nullptr) *noScanner = false;
    // The factory receives a reference into the list, so the driver is made before the list is
    // released.
    std::unique_ptr<IZQDriver> driver = GetZQDriverFactory()(list.front());
    CDocUSBScanner::ReleaseScannerList(list);
    return driver;
}
