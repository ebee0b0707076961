// Small helpers shared by the capability tests: host containers made and read the way a
// TWAIN host does, and UTF-16 name items.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CapTwain.h"

namespace captest {

// The bytes of a handle, for comparing containers byte for byte.
inline std::vector<uint8_t> Bytes(TW_HANDLE handle) {
    std::vector<uint8_t> bytes(KdGetHandleSize(handle));
    char* p = KdHLock(handle);
    if (p != nullptr && !bytes.empty()) std::memcpy(bytes.data(), p, bytes.size());
    KdHUnlock(handle);
    return bytes;
}

// A handle holding exactly these bytes.
inline TW_HANDLE Handle(const std::vector<uint8_t>& bytes) {
    TW_HANDLE handle = KdNewHandleClear(bytes.size());
    char* p = KdHLock(handle);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    KdHUnlock(handle);
    return handle;
}

inline void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
inline uint16_t GetU16(const std::vector<uint8_t>& bytes, size_t at) {
    uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}
inline uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A one-value container as a host sends it: {ItemType, 32-bit Item}.
inline TW_HANDLE OneValue(uint16_t itemType, uint32_t word) {
    std::vector<uint8_t> bytes(8, 0);
    PutU16(bytes, 0, itemType);
    PutU32(bytes, 4, word);
    return Handle(bytes);
}

inline uint32_t Fix32Word(int16_t whole, uint16_t frac) {
    return static_cast<uint32_t>(static_cast<uint16_t>(whole)) | (static_cast<uint32_t>(frac) << 16);
}

// A FIX32 one-value holding a whole number.
inline TW_HANDLE Fix32OneValue(int16_t whole) { return OneValue(TWTY_FIX32, Fix32Word(whole, 0)); }

// A 66-byte name item: count of characters, then UTF-16 characters in host order.
inline std::vector<uint8_t> NameItem(const std::u16string& name) {
    std::vector<uint8_t> item(sizeof(TW_STR64), 0);
    item[0] = static_cast<uint8_t>(name.size());
    std::memcpy(item.data() + 1, name.data(), name.size() * 2);
    return item;
}

// A length-prefixed string item of `size` bytes.
inline std::vector<uint8_t> PString(const std::string& text, size_t size) {
    std::vector<uint8_t> item(size, 0);
    item[0] = static_cast<uint8_t>(text.size());
    std::memcpy(item.data() + 1, text.data(), text.size());
    return item;
}

}  // namespace captest
