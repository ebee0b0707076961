// USB identity of this scanner model. Configuration, kept in one place: the driver's device
// pattern, the platform transport's matching, the udev rule (Platform/USB/udev) and the
// virtual scanner all use these values.
#pragma once

#include <cstdint>

namespace kd::usb {

constexpr uint16_t kScannerVendorId = 0xF0D5;
constexpr uint16_t kScannerProductId = 0x7020;

// Transport type of the scanner descriptor ('iUSB').
constexpr uint32_t kTransportUSB = 0x69555342u;

}  // namespace kd::usb
