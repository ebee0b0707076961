// Answers like the data source's key query: a connected scanner, key 2 pressed with a
// document loaded, location 7.
extern "C" __attribute__((visibility("default"))) int GetZQButtonStatus(int* keyStatus, int* usbLocationId) {
    if (keyStatus) *keyStatus = 0x10002;
    if (usbLocationId) *usbLocationId = 7;
    return 0;
}
