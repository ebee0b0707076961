// Types shared by the capability objects, the pool, the description tables and the
// negotiation: the value properties, the private float item type, one row of a
// description table with its descriptions, and the size record of papers and scans.
#pragma once

#include <cstdint>

#include "CapExport.h"

// Which value of a capability an access means.
enum ECapProperty : int32_t {
    kCapCurrent = 0,
    kCapDefault = 1,
    kCapMaximum = 2,
    kCapMinimum = 3,
    kCapStep = 4,
};

// Description of an enumeration row: the values (count items of the row's item type),
// the default index and the current index.
struct SCapEnumDesc {
    uint32_t count;
    const void* values;
    uint32_t defaultIndex;
    uint32_t currentIndex;
};

// Description of an array row: count items of the row's item type.
struct SCapArrayDesc {
    uint32_t count;
    const void* values;
};

// One row of a capability description table. The description depends on the container:
// one-value, the value itself (current and default start equal); range, five values in
// the order current, default, maximum, minimum, step; enumeration, an SCapEnumDesc;
// array, an SCapArrayDesc.
struct SMakeCapDesc {
    uint16_t capId;
    uint16_t conType;
    uint16_t itemType;
    const void* desc;
    uint8_t readOnly;
};

// A size in 1/1200 inch.
struct tagKSize {
    float width;
    float height;
};
