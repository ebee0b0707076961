/*
 * Turns the inherited item list into a choice by keeping two indices into it, one current and one
 * default. Setting a value moves an index and does not add an item, unlike in the base class, and
 * Reset copies the default index over the current one.
 */
#include "CCapEnum.h"

#include <cstring>

#include "CCapContainer.h"

// The indices are stored as given. If one lies past the end of the list, GetValue leaves the
// output unchanged, because GetValueAtIndex refuses it.
CCapEnum::CCapEnum(uint16_t itemType, bool readOnly, const void* values, uint32_t count, uint32_t currentIndex,
                   uint32_t defaultIndex)
    : CCapArray(itemType, readOnly, values, count), mCurrentIndex(currentIndex), mDefaultIndex(defaultIndex) {}

std::unique_ptr<CCapability> CCapEnum::Duplicate() const {
    try {
        auto copy = std::make_unique<CCapEnum>(GetItemType(), IsReadOnly(), nullptr, 0, mCurrentIndex, mDefaultIndex);
        copy->mValues = mValues;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CCapEnum::GetValue(void* out, ECapProperty property) const {
    GetValueAtIndex(property == kCapDefault ? mDefaultIndex : mCurrentIndex, out);
}

bool CCapEnum::SetValue(const void* in, ECapProperty property) {
    if (in == nullptr || GetItemSize() == 0) return false;
    const int64_t index = FindValue(in);
    // A value that is not listed changes neither index.
    if (index < 0) return false;
    if (property == kCapDefault)
        mDefaultIndex = static_cast<uint32_t>(index);
    else
        mCurrentIndex = static_cast<uint32_t>(index);
    return true;
}

bool CCapEnum::SetCurrentIndex(uint32_t index) {
    if (index >= GetValueCount()) return false;
    mCurrentIndex = index;
    return true;
}

TW_HANDLE CCapEnum::CreateNativeContainer() const {
    const uint32_t size = GetItemSize();
    const uint32_t count = GetValueCount();
    // The items start at 16, with three spare bytes after them: four 2-byte items fill 16 to 23 of
    // 27 bytes.
    TW_HANDLE handle = CCapContainer::Allocate(count * size + 19);
    if (handle == nullptr) return nullptr;
    CCapContainer container(handle);
    container.WriteU16(offsetof(TW_ENUMERATION, ItemType), GetHostItemType());
    container.WriteU32(offsetof(TW_ENUMERATION, NumItems), count);
    container.WriteU32(offsetof(TW_ENUMERATION, CurrentIndex), mCurrentIndex);
    container.WriteU32(offsetof(TW_ENUMERATION, DefaultIndex), mDefaultIndex);
    for (uint32_t i = 0; i < count; ++i)
        CopyItemToContainer(container.At(kTW_ENUMERATION_ItemListOffset + i * size, size), mValues[i].data());
    return handle;
}
