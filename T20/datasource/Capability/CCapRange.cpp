/*
 * Extends the single value with a maximum, a minimum and a step, each kept as raw item bytes. The
 * constructor and Duplicate share one packed layout of five items, so its order must change in
 * both together. New values are converted to float for the limit check and then stored unconverted
 * by the base class, which also serves current and default reads.
 */
#include "CCapRange.h"

#include <cstring>

#include "CCapContainer.h"
#include "CapValueFunctions.h"

namespace {

// Null stays null, so the base class falls back to zero items.
const uint8_t* NthItem(const void* values, uint32_t itemSize, uint32_t n) {
    return values == nullptr ? nullptr : static_cast<const uint8_t*>(values) + static_cast<size_t>(itemSize) * n;
}

}  // namespace

// The five items are current, default, maximum, minimum and step; with 2-byte items the maximum
// sits at 4 and the minimum at 6. The base arguments use the GetItemSize form that takes the type,
// because the object's own size is not available before the base is built.
CCapRange::CCapRange(uint16_t itemType, bool readOnly, const void* values)
    : CCapOneValue(itemType, readOnly, NthItem(values, GetItemSize(itemType), 0),
                   NthItem(values, GetItemSize(itemType), 1)),
      mMaximum(GetItemSize(), 0),
      mMinimum(GetItemSize(), 0),
      mStep(GetItemSize(), 0) {
    const uint32_t size = GetItemSize();
    if (values != nullptr && size != 0) {
        std::memcpy(mMaximum.data(), NthItem(values, size, 2), size);
        std::memcpy(mMinimum.data(), NthItem(values, size, 3), size);
        std::memcpy(mStep.data(), NthItem(values, size, 4), size);
    }
}

std::unique_ptr<CCapability> CCapRange::Duplicate() const {
    try {
        const uint32_t size = GetItemSize();
        // Packs the five values in the constructor's order: with 4-byte items this is 20 bytes,
        // with the minimum at 12.
        std::vector<uint8_t> values(static_cast<size_t>(size) * 5);
        if (size != 0) {
            GetValue(values.data(), kCapCurrent);
            GetValue(values.data() + size, kCapDefault);
            GetValue(values.data() + 2 * size, kCapMaximum);
            GetValue(values.data() + 3 * size, kCapMinimum);
            GetValue(values.data() + 4 * size, kCapStep);
        }
        return std::make_unique<CCapRange>(GetItemType(), IsReadOnly(), values.data());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CCapRange::GetValue(void* out, ECapProperty property) const {
    const std::vector<uint8_t>* value = nullptr;
    switch (property) {
    case kCapMaximum:
        value = &mMaximum;
        break;
    case kCapMinimum:
        value = &mMinimum;
        break;
    case kCapStep:
        value = &mStep;
        break;
    default:
        CCapOneValue::GetValue(out, property);
        return;
    }
    if (out != nullptr && !value->empty()) std::memcpy(out, value->data(), value->size());
}

// Gives limits and candidates of different item types one comparable form. Wider items are copied
// out with memcpy because the bytes may be unaligned.
float CCapRange::ItemAsFloat(const uint8_t* item) const {
    switch (GetItemType()) {
    case KDTY_FLOAT: {
        float f;
        std::memcpy(&f, item, 4);
        return f;
    }
    case TWTY_FIX32: {
        TW_FIX32 fix;
        std::memcpy(&fix, item, 4);
        return Fix32ToFloat(fix);
    }
    case TWTY_INT8:
        // The signed cast matters: byte 0xFF is -1 here but 255 as TWTY_UINT8.
        return static_cast<float>(static_cast<int8_t>(item[0]));
    case TWTY_UINT8:
        return item[0];
    case TWTY_INT16: {
        int16_t v;
        std::memcpy(&v, item, 2);
        return v;
    }
    case TWTY_UINT16:
    case TWTY_BOOL: {
        uint16_t v;
        std::memcpy(&v, item, 2);
        return v;
    }
    case TWTY_INT32: {
        int32_t v;
        std::memcpy(&v, item, 4);
        return static_cast<float>(v);
    }
    case TWTY_UINT32: {
        uint32_t v;
        std::memcpy(&v, item, 4);
        return static_cast<float>(v);
    }
    default:
        return 0.0f;
    }
}

bool CCapRange::SetValue(const void* in, ECapProperty property) {
    const uint32_t size = GetItemSize();
    // ItemAsFloat reads at most four bytes and the container fields hold 32 bits, so longer items
    // are refused.
    if (in == nullptr || size == 0 || size > 4) return false;
    const float candidate = ItemAsFloat(static_cast<const uint8_t*>(in));
    // Both limits are included: for -1000 to 1000, 1000 passes and 1001 fails. The negated form
    // also rejects a NaN candidate, since its comparisons are false.
    if (!(ItemAsFloat(mMinimum.data()) <= candidate && candidate <= ItemAsFloat(mMaximum.data()))) return false;
    return CCapOneValue::SetValue(in, property);
}

TW_HANDLE CCapRange::CreateNativeContainer() const {
    TW_HANDLE handle = CCapContainer::Allocate(sizeof(TW_RANGE));
    if (handle == nullptr) return nullptr;
    CCapContainer container(handle);
    container.WriteU16(offsetof(TW_RANGE, ItemType), GetHostItemType());
    // Each value is widened to a 32-bit word, so the container has the same size for every item
    // type. Fields are placed by name, as their order differs from the constructor's.
    container.WriteU32(offsetof(TW_RANGE, MinValue), ContainerWord(mMinimum.data()));
    container.WriteU32(offsetof(TW_RANGE, MaxValue), ContainerWord(mMaximum.data()));
    container.WriteU32(offsetof(TW_RANGE, StepSize), ContainerWord(mStep.data()));
    container.WriteU32(offsetof(TW_RANGE, DefaultValue), ContainerWord(mDefault.data()));
    container.WriteU32(offsetof(TW_RANGE, CurrentValue), ContainerWord(mCurrent.data()));
    return handle;
}
