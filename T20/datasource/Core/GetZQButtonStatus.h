// The panel-key status for other processes (the menu-bar agent polls it every 2 s): one
// short query of the scanner under the scanner lock.
#pragma once

#include <cstdint>

#include "DataSourceExport.h"

inline constexpr int kButtonStatusOK = 0;
inline constexpr int kButtonStatusNoScanner = -1;
inline constexpr int kButtonStatusLockUnavailable = -2;  // also while a host holds the source
inline constexpr int kButtonStatusDeviceError = -3;

extern "C" {

// keyStatus: the panel keys (bit 0 start, bit 1 stop, bit 2), plus 0x10000 when a card lies
// in the card path and the feeder is empty. usbLocationId: where the scanner is plugged in
// (0 until it is found). Either may be null.
KD_DS_EXPORT int GetZQButtonStatus(int* keyStatus, int* usbLocationId);

}  // extern "C"
