// Handles: each one is the address of the `master` field of a block record, so *handle is
// the block's address as callers expect. Live records are kept in a set so that a null,
// foreign or already disposed handle is refused instead of corrupting memory.
#include "TWAIN/MemoryHandles.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

struct Block {
  char* master;  // must stay the first field: the handle points at it
  size_t size;
  uint32_t locks;
};

std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}

std::unordered_set<const Block*>& registry() {
  static auto* blocks = new std::unordered_set<const Block*>();  // outlives static teardown
  return *blocks;
}

thread_local int32_t tLastError = kdNoErr;

int32_t setError(int32_t error) {
  tLastError = error;
  return error;
}

Block* blockOf(TW_HANDLE handle) {
  if (handle == nullptr) return nullptr;
  Block* block = reinterpret_cast<Block*>(handle);
  return registry().count(block) != 0 ? block : nullptr;
}

TW_HANDLE newHandle(size_t size, bool clear) {
  Block* block = new (std::nothrow) Block{nullptr, size, 0};
  if (block == nullptr) {
    setError(kdMemFullErr);
    return nullptr;
  }
  // A zero-sized block still gets an address of its own.
  const size_t bytes = size == 0 ? 1 : size;
  block->master = static_cast<char*>(clear ? std::calloc(1, bytes) : std::malloc(bytes));
  if (block->master == nullptr) {
    delete block;
    setError(kdMemFullErr);
    return nullptr;
  }
  try {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().insert(block);
  } catch (const std::bad_alloc&) {
    std::free(block->master);
    delete block;
    setError(kdMemFullErr);
    return nullptr;
  }
  setError(kdNoErr);
  return &block->master;
}

}  // namespace

extern "C" {

TW_HANDLE KdNewHandle(size_t size) { return newHandle(size, false); }

TW_HANDLE KdNewHandleClear(size_t size) { return newHandle(size, true); }

int32_t KdDisposeHandle(TW_HANDLE handle) {
  Block* block = nullptr;
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    block = blockOf(handle);
    if (block == nullptr) return setError(kdNilHandleErr);
    registry().erase(block);
  }
  std::free(block->master);
  delete block;
  return setError(kdNoErr);
}

size_t KdGetHandleSize(TW_HANDLE handle) {
  std::lock_guard<std::mutex> lock(registryMutex());
  const Block* block = blockOf(handle);
  if (block == nullptr) {
    setError(kdNilHandleErr);
    return 0;
  }
  setError(kdNoErr);
  return block->size;
}

int32_t KdSetHandleSize(TW_HANDLE handle, size_t size) {
  std::lock_guard<std::mutex> lock(registryMutex());
  Block* block = blockOf(handle);
  if (block == nullptr) return setError(kdNilHandleErr);
  if (block->locks > 0) return setError(kdMemLockedErr);
  const size_t bytes = size == 0 ? 1 : size;
  char* moved = static_cast<char*>(std::realloc(block->master, bytes));
  if (moved == nullptr) return setError(kdMemFullErr);
  if (size > block->size) std::memset(moved + block->size, 0, size - block->size);
  block->master = moved;
  block->size = size;
  return setError(kdNoErr);
}

char* KdHLock(TW_HANDLE handle) {
  std::lock_guard<std::mutex> lock(registryMutex());
  Block* block = blockOf(handle);
  if (block == nullptr) {
    setError(kdNilHandleErr);
    return nullptr;
  }
  ++block->locks;
  setError(kdNoErr);
  return block->master;
}

int32_t KdHUnlock(TW_HANDLE handle) {
  std::lock_guard<std::mutex> lock(registryMutex());
  Block* block = blockOf(handle);
  if (block == nullptr) return setError(kdNilHandleErr);
  if (block->locks > 0) --block->locks;
  return setError(kdNoErr);
}

int32_t KdMemError(void) { return tLastError; }

}  // extern "C"
