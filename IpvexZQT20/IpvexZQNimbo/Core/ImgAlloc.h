// Pixel buffer allocation for the image objects. Allocation never throws: a failure gives
// null. Tests can make the next allocations fail to exercise the out-of-memory paths that
// a real machine rarely reaches.
//
// Page-sized buffers (kPooledMin bytes and more) are kept in a small pool when released and
// handed out again for the next page, so that a page does not pay for fresh memory from the
// kernel (page faults and the kernel's own zero-fill) for every buffer of every page. A pooled
// buffer holds the bytes of its last user: callers that do not write every byte before they
// read it ask for allocZeroed.
#pragma once

#include <cstddef>

namespace Kdi::Ipvex::ImgAlloc {

// Buffers from this size on go through the pool.
inline constexpr std::size_t kPooledMin = std::size_t(1) << 20;

// A zero-filled buffer of n bytes (n > 0), or null.
unsigned char* allocZeroed(std::size_t n);
// An uninitialised buffer of n bytes (n > 0), or null.
unsigned char* allocRaw(std::size_t n);
// Gives a buffer from allocZeroed or allocRaw back (null is allowed).
void release(unsigned char* p);

// False in sanitizer builds, where every buffer comes from the ordinary allocator.
bool pooling();
// Frees the buffers the pool holds (they are otherwise kept for the next page).
void releasePooled();
// Bytes the pool holds now.
std::size_t pooledBytes();
// Page-sized buffers taken from the system (not from the pool) since the process started.
std::size_t freshBuffers();

// Test hook: writes `value` over every buffer the pool holds, so that a caller reading bytes
// it never wrote shows in its result.
void fillPooled(unsigned char value);
// Test hook: after `skip` successful allocations, the following `count` allocations fail.
void failAllocations(int skip, int count);
// Test hook: clears any pending injected failure.
void resetFailures();

}  // namespace Kdi::Ipvex::ImgAlloc
