// A TWAIN container in a platform memory handle, seen as bytes: allocation (cleared),
// bounded reads and writes of the little fields containers are made of, and disposal.
// Every read is checked against the handle's size, so a short or damaged host container
// reads as a failure instead of past its end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CapTwain.h"

class CCapContainer {
public:
    // Locks an existing handle (none is allowed: every access then fails).
    explicit CCapContainer(TW_HANDLE handle);
    ~CCapContainer();

    CCapContainer(const CCapContainer&) = delete;
    CCapContainer& operator=(const CCapContainer&) = delete;

    // A new cleared handle of size bytes, or none when out of memory.
    static TW_HANDLE Allocate(uint32_t size);
    static void Dispose(TW_HANDLE handle);
    static uint32_t SizeOf(TW_HANDLE handle);

    bool IsValid() const { return mBytes != nullptr; }
    uint32_t Size() const { return mSize; }
    // The bytes of [offset, offset + length), or null when that lies outside the handle.
    uint8_t* At(uint32_t offset, uint32_t length) const;

    bool ReadU16(uint32_t offset, uint16_t* out) const;
    bool ReadU32(uint32_t offset, uint32_t* out) const;
    bool WriteU16(uint32_t offset, uint16_t value);
    bool WriteU32(uint32_t offset, uint32_t value);
    bool WriteBytes(uint32_t offset, const void* bytes, uint32_t length);

private:
    TW_HANDLE mHandle;
    uint8_t* mBytes = nullptr;
    uint32_t mSize = 0;
};
