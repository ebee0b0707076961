// A capability holding a list of items (TWON_ARRAY), such as CAP_SUPPORTEDCAPS.
#pragma once

#include <vector>

#include "CCapability.h"

class KD_CAP_EXPORT CCapArray : public CCapability {
public:
    // values: count items of the item type (null with count 0 for an empty list).
    CCapArray(uint16_t itemType, bool readOnly, const void* values, uint32_t count);

    uint16_t GetContainerType() const override { return TWON_ARRAY; }
    std::unique_ptr<CCapability> Duplicate() const override;
    // An array has no single value: out stays as it was.
    void GetValue(void* out, ECapProperty property) const override;
    // Appends the item unless an element with the same bytes is already listed.
    bool SetValue(const void* in, ECapProperty property) override;
    void Reset() override {}
    // {ItemType, NumItems, items from 8}; count x item size + 11 bytes.
    TW_HANDLE CreateNativeContainer() const override;

    uint32_t GetValueCount() const { return static_cast<uint32_t>(mValues.size()); }
    // Copies element index into out; false when there is no such element.
    bool GetValueAtIndex(uint32_t index, void* out) const;

protected:
    // Index of the first element equal to in (strings compare by their length and
    // characters), or -1.
    int64_t FindValue(const void* in) const;

    std::vector<std::vector<uint8_t>> mValues;
};
