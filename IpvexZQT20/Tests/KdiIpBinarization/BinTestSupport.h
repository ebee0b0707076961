// Records and pictures for the binariser tests.
#pragma once

#include "../KdiIpImage/KdiTestImage.h"
#include "Binarization/Binalize.h"

namespace kditest {

inline tagBINFUNCINFO handleRecord(uint32_t method, int32_t slice, int32_t second = 0) {
    tagBINFUNCINFO r{};
    r.dwSize = BINFUNCINFO_SIZE;
    r.dwMethod = method;
    r.lSliceLevel = slice;
    r.lSliceLevelInUse = second;
    return r;
}

inline tagBINFUNCINFO tableRecord(uint32_t method, int32_t slice) {
    tagBINFUNCINFO r = handleRecord(method, slice);
    r.dwSize = BINFUNCINFO_SIZE_NOHANDLE;
    return r;
}

// Releases the record's binariser at the end of a test.
struct HandleGuard {
    tagBINFUNCINFO& r;
    ~HandleGuard() { ReleaseBinalizeHandle(&r); }
};

}  // namespace kditest
