#include "Image/IpLastError.h"

#include "Calibration/SSE2Feature.h"

int32_t nIpLastError = 0;

int32_t IpGetLastError() { return nIpLastError; }

int32_t IpSetLastError(int32_t code) {
    nIpLastError = code;
    return code;
}

// The processor's answer never changes during a run; asking the pipeline's query each time
// keeps its test override working for both the pipeline and this layer.
bool IsSSE2FeatureAvailable() { return Kdi::IsSSE2FeatureAvailable(); }

bool IsMMXFeatureAvailable() { return Kdi::IsSSE2FeatureAvailable(); }
