/*
 * Keeps a capability's items as separate byte vectors, each one item long. They are copied from a
 * packed table, extended by SetValue and packed again behind a TW_ARRAY header for the host. The
 * enumeration class builds on the same list and on FindValue. Two kinds of equality are in use:
 * SetValue compares whole items, while FindValue compares strings by length and characters.
 */
#include "CCapArray.h"

#include <cstring>

#include "CCapContainer.h"

// Null values give an empty list whatever count says. Otherwise values must hold count packed
// items: with 2-byte items, element 3 is taken from bytes 6 and 7.
CCapArray::CCapArray(uint16_t itemType, bool readOnly, const void* values, uint32_t count)
    : CCapability(itemType, readOnly) {
    const uint32_t size = GetItemSize();
    if (values == nullptr || size == 0) return;
    mValues.reserve(count);
    const uint8_t* bytes = static_cast<const uint8_t*>(values);
    for (uint32_t i = 0; i < count; ++i)
        mValues.emplace_back(bytes + static_cast<size_t>(i) * size, bytes + static_cast<size_t>(i + 1) * size);
}

// Builds an empty object and then copies the list into it. Running out of memory becomes a null
// result, which callers must expect.
std::unique_ptr<CCapability> CCapArray::Duplicate() const {
    try {
        auto copy = std::make_unique<CCapArray>(GetItemType(), IsReadOnly(), nullptr, 0);
        copy->mValues = mValues;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CCapArray::GetValue(void*, ECapProperty) const {}

int64_t CCapArray::FindValue(const void* in) const {
    const uint32_t size = GetItemSize();
    const uint8_t* wanted = static_cast<const uint8_t*>(in);
    for (size_t i = 0; i < mValues.size(); ++i) {
        const std::vector<uint8_t>& value = mValues[i];
        if (IsStringType(GetItemType())) {
            const uint8_t length = wanted[0];
            // Strings start with a length byte. The length must fit behind it, at most 33 in a
            // 34-byte item, or the comparison would run past the stored bytes. Bytes after the
            // text are ignored.
            if (value[0] != length || length > size - 1) continue;
            if (std::strncmp(reinterpret_cast<const char*>(value.data()) + 1,
                             reinterpret_cast<const char*>(wanted) + 1, length) == 0)
                return static_cast<int64_t>(i);
        } else if (std::memcmp(value.data(), wanted, size) == 0) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

bool CCapArray::SetValue(const void* in, ECapProperty) {
    const uint32_t size = GetItemSize();
    if (in == nullptr || size == 0) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(in);
    for (const std::vector<uint8_t>& value : mValues)
        if (std::memcmp(value.data(), bytes, size) == 0) return true;
    mValues.emplace_back(bytes, bytes + size);
    return true;
}

bool CCapArray::GetValueAtIndex(uint32_t index, void* out) const {
    if (index >= mValues.size() || out == nullptr) return false;
    const std::vector<uint8_t>& value = mValues[index];
    if (value.size() != GetItemSize()) return false;
    std::memcpy(out, value.data(), value.size());
    return true;
}

TW_HANDLE CCapArray::CreateNativeContainer() const {
    const uint32_t size = GetItemSize();
    const uint32_t count = GetValueCount();
    // The items start at 8 and three spare bytes follow them: three 2-byte items take 8 to 13 of
    // 17 bytes. Cleared memory keeps the spare bytes zero, so equal lists give equal containers.
    TW_HANDLE handle = CCapContainer::Allocate(count * size + 11);
    if (handle == nullptr) return nullptr;
    CCapContainer container(handle);
    container.WriteU16(offsetof(TW_ARRAY, ItemType), GetHostItemType());
    container.WriteU32(offsetof(TW_ARRAY, NumItems), count);
    for (uint32_t i = 0; i < count; ++i)
        CopyItemToContainer(container.At(kTW_ARRAY_ItemListOffset + i * size, size), mValues[i].data());
    return handle;
}
