// Export macro of the image library. The library builds with hidden visibility, so only
// declarations carrying IPVEX_EXPORT are seen by the data source and other clients.
#pragma once

#define IPVEX_EXPORT __attribute__((visibility("default")))

// Plain C names (no C++ mangling) for the functions that are looked up by name.
#ifdef __cplusplus
#define IPVEX_EXTERN_C extern "C"
#else
#define IPVEX_EXTERN_C
#endif
