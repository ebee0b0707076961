// The scanner descriptor: what the scanner list hands to the driver's constructor. It stays
// inside the process, so it holds its device as a shared reference instead of the fixed
// 1028-byte form with a raw interface pointer.
#pragma once

#include <cstdint>
#include <memory>

#include "IUsbTransport.h"

struct SScannerDesc {
    uint32_t transportType = 0;   // four-character code, 'iUSB' for USB
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::shared_ptr<kd::usb::IUsbDevice> device;   // filled by CreateScannerList
};
