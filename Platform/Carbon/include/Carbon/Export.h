// Export macro of KdCarbon. The library builds with hidden visibility; only what carries
// KD_CARBON_EXPORT is reachable from the programs that link it.
#pragma once

#define KD_CARBON_EXPORT __attribute__((visibility("default")))
