// Return codes, band states and sides shared by every step, chain and entry point.
#pragma once

#include <cstdint>

namespace Kdi::Ipvex {

enum : int {
    RTN_OK = 0,
    RTN_NOT_SUPPORTED = 1,  // image kind not handled, or operation not in this chain
    RTN_PAR = 2,            // missing or wrongly sized record, required sub-record missing
    RTN_MEMORY = 3,         // a step object, band or result could not be allocated
    RTN_STATE = 4,          // band state not 0 to 3
    RTN_COMBINATION = 5,    // settings that cannot be combined, detection results missing
};

// Band state of a call: a page is one WHOLE call, or FIRST, any MIDDLEs and LAST.
enum tagIMAGESTATE : int32_t {
    IMAGESTATE_WHOLE = 0,
    IMAGESTATE_FIRST = 1,
    IMAGESTATE_MIDDLE = 2,
    IMAGESTATE_LAST = 3,
};

enum tagSIDE : int32_t {
    SIDE_FRONT = 0,
    SIDE_BACK = 1,
};

// Controller modes: how a step takes a page.
enum : int32_t {
    IPMODE_STREAM = 0,              // band by band; empty last bands skip the step
    IPMODE_STREAM_FLUSH = 2,        // band by band; called for an empty last band too
    IPMODE_STREAM_FLUSH_ALT = 3,    // treated as IPMODE_STREAM_FLUSH
    IPMODE_WHOLE_PAGE = 4,          // bands are queued and the step sees the joined page
};

}  // namespace Kdi::Ipvex
