// Pixel buffer allocation for the image objects. Allocation never throws: a failure gives
// null. Tests can make the next allocations fail to exercise the out-of-memory paths that
// a real machine rarely reaches.
#pragma once

#include <cstddef>

namespace Kdi::Ipvex::ImgAlloc {

// A zero-filled buffer of n bytes (n > 0), or null.
unsigned char* allocZeroed(std::size_t n);
// An uninitialised buffer of n bytes (n > 0), or null.
unsigned char* allocRaw(std::size_t n);
void release(unsigned char* p);

// Test hook: after `skip` successful allocations, the following `count` allocations fail.
void failAllocations(int skip, int count);
// Test hook: clears any pending injected failure.
void resetFailures();

}  // namespace Kdi::Ipvex::ImgAlloc
