// A capability whose value lies between a minimum and a maximum (TWON_RANGE). Only the
// data source's floats use it.
#pragma once

#include "CCapOneValue.h"

class KD_CAP_EXPORT CCapRange : public CCapOneValue {
public:
    // values: five items in the order current, default, maximum, minimum, step.
    CCapRange(uint16_t itemType, bool readOnly, const void* values);

    uint16_t GetContainerType() const override { return TWON_RANGE; }
    std::unique_ptr<CCapability> Duplicate() const override;
    void GetValue(void* out, ECapProperty property) const override;
    // Stores the value as a one-value does, only when minimum <= value <= maximum (the
    // step is not tested); maximum, minimum and step never change.
    bool SetValue(const void* in, ECapProperty property) override;
    // {ItemType, MinValue, MaxValue, StepSize, DefaultValue, CurrentValue}, 24 bytes.
    TW_HANDLE CreateNativeContainer() const override;

private:
    // An item of this range as a float, for the limit test.
    float ItemAsFloat(const uint8_t* item) const;

    std::vector<uint8_t> mMaximum;
    std::vector<uint8_t> mMinimum;
    std::vector<uint8_t> mStep;
};
