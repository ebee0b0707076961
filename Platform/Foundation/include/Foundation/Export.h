// Export macro of KdFoundation. The library builds with hidden visibility; only classes and
// functions marked KD_FOUNDATION_EXPORT are reachable from the programs and modules that
// link it (on ELF the same attribute serves for both sides).
#pragma once

#define KD_FOUNDATION_EXPORT __attribute__((visibility("default")))
