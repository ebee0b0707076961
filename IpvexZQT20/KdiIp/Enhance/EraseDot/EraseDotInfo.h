// The dot-erasure record.
#pragma once

#include <cstddef>
#include <cstdint>

class CEraseDot;

struct tagERASEDOTINFO {
    uint32_t dwSize;       // at least ERASEDOTINFO_SIZE
    uint32_t dwVariant;    // ERASEDOT_ZERO_EQ_WHITE (set bits are dots) or ERASEDOT_ZERO_EQ_BLACK
    CEraseDot* hHandle;    // the strip state, or null
};

inline constexpr uint32_t ERASEDOTINFO_SIZE = static_cast<uint32_t>(sizeof(tagERASEDOTINFO));

enum : uint32_t {
    ERASEDOT_ZERO_EQ_BLACK = 0,  // a clear bit is black: clear-bit specks are set
    ERASEDOT_ZERO_EQ_WHITE = 1,  // (any nonzero) a clear bit is white: set-bit specks are cleared
};
