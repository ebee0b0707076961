// Relocatable memory blocks reached through handles, as TWAIN containers travel between a
// host and its data source. A handle is a pointer to the block's master pointer, so *h is
// the block's current address. Blocks are allocated by one side and freed by the other;
// both sides use these functions from the one KdTwainDsm object in the process.
//
// Every function accepts a null or unknown handle without crashing: it does nothing and
// sets the error that KdMemError reports (kdNilHandleErr). Disposing of a handle twice is
// caught the same way.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "TWAIN/TwainExport.h"
#include "kd/Twain.h"

enum : int32_t {
  kdNoErr = 0,
  kdMemFullErr = -108,    // the block could not be allocated
  kdNilHandleErr = -109,  // null handle, or one these functions did not make
  kdMemLockedErr = -117,  // the block is locked and cannot move
};

extern "C" {

// A new block of `size` bytes with unspecified contents; null when out of memory.
KD_TWAIN_EXPORT TW_HANDLE KdNewHandle(size_t size);

// A new block of `size` bytes, all zero; null when out of memory.
KD_TWAIN_EXPORT TW_HANDLE KdNewHandleClear(size_t size);

// Frees the block and the handle. Returns kdNoErr or kdNilHandleErr.
KD_TWAIN_EXPORT int32_t KdDisposeHandle(TW_HANDLE handle);

// The block's size in bytes; 0 for a null or unknown handle.
KD_TWAIN_EXPORT size_t KdGetHandleSize(TW_HANDLE handle);

// Grows or shrinks the block, keeping its first bytes; new bytes are zero. A locked block
// cannot be resized (kdMemLockedErr); on kdMemFullErr the block is unchanged.
KD_TWAIN_EXPORT int32_t KdSetHandleSize(TW_HANDLE handle, size_t size);

// Locks the block in place and returns its address (null for a bad handle). Locks nest:
// the block may move again after as many KdHUnlock calls.
KD_TWAIN_EXPORT char* KdHLock(TW_HANDLE handle);
KD_TWAIN_EXPORT int32_t KdHUnlock(TW_HANDLE handle);

// The result of the calling thread's last handle function.
KD_TWAIN_EXPORT int32_t KdMemError(void);

}  // extern "C"
