// A capability with one current and one default value (TWON_ONEVALUE).
#pragma once

#include <vector>

#include "CCapability.h"

class KD_CAP_EXPORT CCapOneValue : public CCapability {
public:
    // current and defaultValue point at one item each; either may be null (zero item).
    CCapOneValue(uint16_t itemType, bool readOnly, const void* current, const void* defaultValue);

    uint16_t GetContainerType() const override { return TWON_ONEVALUE; }
    std::unique_ptr<CCapability> Duplicate() const override;
    // The default for kCapDefault, the current value for every other property.
    void GetValue(void* out, ECapProperty property) const override;
    // Writes the default for kCapDefault, else the current value; always succeeds.
    bool SetValue(const void* in, ECapProperty property) override;
    void Reset() override;
    // {ItemType, Item at 4}: items of four bytes or less as a 32-bit word, longer ones byte
    // for byte; the handle is 8 + item size bytes, plus the item size again for items
    // longer than four bytes.
    TW_HANDLE CreateNativeContainer() const override;

protected:
    std::vector<uint8_t> mCurrent;
    std::vector<uint8_t> mDefault;
};
