// The scanner driver's USB transport on this platform: real devices through libusb-1.0, then
// the devices of the other transports the program hands in (the data source adds the virtual
// scanner's daemon client). The data source installs it once:
// kd::usb::SetTransport(kd::usb::CreateSystemTransport({...})).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "IUsbTransport.h"

#define KD_USB_EXPORT __attribute__((visibility("default")))

namespace kd::usb {

// alsoListed: transports whose devices follow the real ones, in their order.
KD_USB_EXPORT std::shared_ptr<IUsbTransport> CreateSystemTransport(
    std::vector<std::shared_ptr<IUsbTransport>> alsoListed = {});

// A libusb result as a transport status.
KD_USB_EXPORT Status StatusFromLibusb(int code);

// Location id from the bus number and the port path from the root hub: the bus in the top
// byte, then one nibble per port (at most six), the first port in bits 20-23.
KD_USB_EXPORT uint32_t LocationIdFromPorts(uint8_t bus, const uint8_t* ports, int count);

}  // namespace kd::usb
