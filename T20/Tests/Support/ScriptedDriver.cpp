/*
 * Answers status queries from the shared Script(), so a change to it shows at the next call.
 */
#include "ScriptedDriver.h"

#include <cstring>
#include <string>

#include "DataSourceTestSupport.h"

uint32_t ScriptedDriver::GetStatus(const char* key, void* value) {
    if (Script().statusError != 0) return Script().statusError;
    const std::string k = key;
    if (k == kStatusPanelKey) std::memcpy(value, &Script().keys, 4);
    if (k == kStatusDocumentReady) std::memcpy(value, &Script().documents, 4);
    if (k == kStatusMaxScanLength) std::memcpy(value, &Script().maxLength, 4);
    if (k == kStatusMaxScanWidth) std::memcpy(value, &Script().maxWidth, 4);
    // Needs 16 bytes at value, the other keys 4; an unmatched key writes nothing yet returns 0.
    if (k == kStatusServiceData) std::memcpy(value, Script().serviceData, 16);
    return 0;
}
