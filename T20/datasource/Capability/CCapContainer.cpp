/*
 * Holds a memory handle locked for the lifetime of the object and gives bounded access to its
 * bytes. The field reads and writes all pass through At, which does the range check. The
 * destructor unlocks but does not free, so a handle outlives its wrapper and has to be disposed of
 * separately, after the wrapper is gone.
 */
#include "CCapContainer.h"

#include <cstring>
#include <limits>

CCapContainer::CCapContainer(TW_HANDLE handle) : mHandle(handle) {
    if (mHandle == nullptr) return;
    const size_t size = KdGetHandleSize(mHandle);
    char* bytes = KdHLock(mHandle);
    if (bytes == nullptr) return;
    mBytes = reinterpret_cast<uint8_t*>(bytes);
    // Clamped rather than cut off: a size of 0x100000010 would otherwise turn into 16.
    mSize = size > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(size);
}

CCapContainer::~CCapContainer() {
    if (mBytes != nullptr) KdHUnlock(mHandle);
}

TW_HANDLE CCapContainer::Allocate(uint32_t size) { return KdNewHandleClear(size); }

void CCapContainer::Dispose(TW_HANDLE handle) {
    if (handle != nullptr) KdDisposeHandle(handle);
}

uint32_t CCapContainer::SizeOf(TW_HANDLE handle) {
    const size_t size = handle == nullptr ? 0 : KdGetHandleSize(handle);
    return size > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                       : static_cast<uint32_t>(size);
}

uint8_t* CCapContainer::At(uint32_t offset, uint32_t length) const {
    // Subtracting avoids overflow. With size 20, offset 16 and length 0xFFFFFFF8, the sum would
    // wrap to 8 and pass, but the length exceeds the 4 bytes left. The offset test must come
    // first, or the subtraction itself could wrap.
    if (mBytes == nullptr || offset > mSize || length > mSize - offset) return nullptr;
    return mBytes + offset;
}

bool CCapContainer::ReadU16(uint32_t offset, uint16_t* out) const {
    const uint8_t* at = At(offset, 2);
    if (at == nullptr) return false;
    // Copied bytewise because the offset need not be aligned for the type.
    std::memcpy(out, at, 2);
    return true;
}

bool CCapContainer::ReadU32(uint32_t offset, uint32_t* out) const {
    const uint8_t* at = At(offset, 4);
    if (at == nullptr) return false;
    std::memcpy(out, at, 4);
    return true;
}

bool CCapContainer::WriteU16(uint32_t offset, uint16_t value) { return WriteBytes(offset, &value, 2); }

bool CCapContainer::WriteU32(uint32_t offset, uint32_t value) { return WriteBytes(offset, &value, 4); }

bool CCapContainer::WriteBytes(uint32_t offset, const void* bytes, uint32_t length) {
    uint8_t* at = At(offset, length);
    if (at == nullptr) return false;
    std::memcpy(at, bytes, length);
    return true;
}
