/*
 * Stores a current and a default item as two byte vectors whose length is fixed by the item type
 * at construction. The property argument picks the vector for reads and writes, and Reset copies
 * the default over the current value. The range class adds its limits on top of this storage.
 */
#include "CCapOneValue.h"

#include <cstring>

#include "CCapContainer.h"

CCapOneValue::CCapOneValue(uint16_t itemType, bool readOnly, const void* current, const void* defaultValue)
    : CCapability(itemType, readOnly), mCurrent(GetItemSize(), 0), mDefault(GetItemSize(), 0) {
    // The vectors start zeroed, so a null pointer simply leaves a zero item.
    if (current != nullptr && !mCurrent.empty()) std::memcpy(mCurrent.data(), current, mCurrent.size());
    if (defaultValue != nullptr && !mDefault.empty()) std::memcpy(mDefault.data(), defaultValue, mDefault.size());
}

std::unique_ptr<CCapability> CCapOneValue::Duplicate() const {
    try {
        return std::make_unique<CCapOneValue>(GetItemType(), IsReadOnly(), mCurrent.data(), mDefault.data());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CCapOneValue::GetValue(void* out, ECapProperty property) const {
    const std::vector<uint8_t>& value = property == kCapDefault ? mDefault : mCurrent;
    if (out != nullptr && !value.empty()) std::memcpy(out, value.data(), value.size());
}

bool CCapOneValue::SetValue(const void* in, ECapProperty property) {
    std::vector<uint8_t>& value = property == kCapDefault ? mDefault : mCurrent;
    if (in != nullptr && !value.empty()) std::memcpy(value.data(), in, value.size());
    return true;
}

void CCapOneValue::Reset() { mCurrent = mDefault; }

TW_HANDLE CCapOneValue::CreateNativeContainer() const {
    const uint32_t itemSize = GetItemSize();
    // A 2-byte item gives 8 + 2 = 10 bytes, a 34-byte item 8 + 34 + 34 = 76.
    const uint32_t size = static_cast<uint32_t>(sizeof(TW_ONEVALUE)) + itemSize + (itemSize > 4 ? itemSize : 0);
    TW_HANDLE handle = CCapContainer::Allocate(size);
    if (handle == nullptr) return nullptr;
    CCapContainer container(handle);
    container.WriteU16(offsetof(TW_ONEVALUE, ItemType), GetHostItemType());
    // Short items are widened to fill the whole 32-bit field; longer ones run on past it into the
    // extra space.
    if (itemSize <= 4)
        container.WriteU32(offsetof(TW_ONEVALUE, Item), ContainerWord(mCurrent.data()));
    else
        container.WriteBytes(offsetof(TW_ONEVALUE, Item), mCurrent.data(), itemSize);
    return handle;
}
