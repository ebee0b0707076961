// The algorithm layer's library-wide last-error word and its processor-feature queries.
//
// The functions that use the word set it to 0 when they are entered and store the cause of a
// failure in it; the word keeps that code until the next such call. It is process-wide and
// unguarded: the pipeline calls the layer from one thread at a time.
#pragma once

#include <cstdint>

#include "IpvexExport.h"

// Codes the layer stores or returns. Each function's header names the ones it uses.
inline constexpr int32_t IP_ERR_OK = 0;
inline constexpr int32_t IP_ERR_MEMORY = 8;              // memory could not be obtained
inline constexpr int32_t IP_ERR_BAD_DATA = 13;           // bad data or calling order
inline constexpr int32_t IP_ERR_ALGORITHM_FAILED = 14;   // adaptive or edge binariser failed
inline constexpr int32_t IP_ERR_BAD_PARAMETER = 87;
inline constexpr int32_t IP_ERR_NOT_SUPPORTED = 120;
inline constexpr int32_t IP_ERR_80000001 = static_cast<int32_t>(0x80000001u);
inline constexpr int32_t IP_ERR_NO_MEMORY = static_cast<int32_t>(0x80000002u);   // doubled binarisers
inline constexpr int32_t IP_ERR_BAD_IMAGE = static_cast<int32_t>(0x80000003u);   // image kind not taken

// The word itself.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t nIpLastError;

// Returns the last-error word.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t IpGetLastError();
// Stores code in the last-error word and returns it.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t IpSetLastError(int32_t code);

// True when the processor offers SSE2; the vector paths of the layer compute exactly what the
// plain paths compute, so this only chooses speed. Shares the answer of the pipeline's query.
IPVEX_EXTERN_C IPVEX_EXPORT bool IsSSE2FeatureAvailable();
// Asks the same question as IsSSE2FeatureAvailable and always agrees with it.
IPVEX_EXTERN_C IPVEX_EXPORT bool IsMMXFeatureAvailable();
