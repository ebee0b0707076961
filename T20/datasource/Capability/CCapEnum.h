// A capability whose value is one of a list (TWON_ENUMERATION): the list with a current
// and a default index.
#pragma once

#include "CCapArray.h"

class KD_CAP_EXPORT CCapEnum : public CCapArray {
public:
    CCapEnum(uint16_t itemType, bool readOnly, const void* values, uint32_t count, uint32_t currentIndex,
             uint32_t defaultIndex);

    uint16_t GetContainerType() const override { return TWON_ENUMERATION; }
    std::unique_ptr<CCapability> Duplicate() const override;
    // The element at the default index for kCapDefault, at the current index otherwise.
    void GetValue(void* out, ECapProperty property) const override;
    // Finds the element equal to in and makes it the default (kCapDefault) or current
    // choice; false when the list does not hold it. Strings compare by their length byte
    // (which must fit the item) and their characters up to that length.
    bool SetValue(const void* in, ECapProperty property) override;
    void Reset() override { mCurrentIndex = mDefaultIndex; }
    // {ItemType, NumItems, CurrentIndex, DefaultIndex, items from 16}; count x item size
    // + 19 bytes.
    TW_HANDLE CreateNativeContainer() const override;

    uint32_t GetCurrentIndex() const { return mCurrentIndex; }
    bool SetCurrentIndex(uint32_t index);
    uint32_t GetDefaultIndex() const { return mDefaultIndex; }

private:
    uint32_t mCurrentIndex;
    uint32_t mDefaultIndex;
};
