// The alert a host program lends to the data source it loads. The maker's own application
// exports a C function under kHostAlertSymbol; the data source finds it by name and hands it
// the request, so its alerts look like the application's own.
#pragma once

#include <cstdint>

extern "C" {
// UTF-8 texts, valid during the call.
struct KdHostAlertRequest {
    uint32_t size;  // sizeof(KdHostAlertRequest)
    const char* messageText;
    const char* informativeText;
    const char* buttons[3];
    int32_t buttonCount;
    int32_t style;  // 0 warning, 1 informational, 2 critical
};
// Answers 1 for the first button, 0 for the second, -1 for the third; any other value
// means the alert could not be shown.
typedef int32_t (*KdHostAlertProc)(const KdHostAlertRequest* request);
// Answers non-zero when the host runs without a window and answers every alert at once
// (its alert function then shows nothing and takes the first button): the data source's
// own panels, which wait for a user, are not shown either.
typedef int32_t (*KdHostWindowlessProc)(void);
}

inline constexpr const char* kHostAlertSymbol = "KdAlert_runModal";
inline constexpr const char* kHostWindowlessSymbol = "KdAlert_isWindowless";
