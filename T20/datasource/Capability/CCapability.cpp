/*
 * Converts between callers' number types, the raw bytes of one item and the containers a host
 * sends. Writes build an item in the capability's own type and end in the virtual SetValue, so the
 * subclass has the last word on whether a value is stored. Reads fetch the item with GetValue, and
 * ReadNumber turns it into a number that the ReadValue overloads cast to their target.
 * AcceptsNativeContainer checks a host's container, picks out its current value and sends it down
 * the same write path as kCapCurrent.
 */
#include "CCapability.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "CCapContainer.h"
#include "CapValueFunctions.h"

namespace {

// A double truncated toward zero, clamped into [lo, hi]; NaN gives 0.
int64_t TruncateClamped(double value, int64_t lo, int64_t hi) {
    if (std::isnan(value)) return 0;
    double t = std::trunc(value);
    // The limits are tested before the cast because converting a double outside the target's range
    // to an integer is undefined. With limits 0 and 4294967295, 5e9 returns 4294967295 and -3.2
    // returns 0.
    if (t <= static_cast<double>(lo)) return lo;
    if (t >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(t);
}

}  // namespace

CCapability::CCapability(uint16_t itemType, bool readOnly) : mItemType(itemType), mReadOnly(readOnly) {}

CCapability::~CCapability() = default;

uint32_t CCapability::GetItemSize(uint16_t itemType) {
    return kd::twain::itemSizeWithPrivate(itemType);
}

uint16_t CCapability::GetHostItemType() const {
    return mItemType == KDTY_FLOAT ? TWTY_FIX32 : mItemType;
}

uint32_t CCapability::ContainerWord(const uint8_t* item) const {
    switch (mItemType) {
    case TWTY_INT8: {
        int8_t v;
        std::memcpy(&v, item, 1);
        // The step through int32_t extends the sign: an INT8 of -1 (0xFF) becomes 0xFFFFFFFF,
        // while a UINT8 of 0xFF stays 0x000000FF.
        return static_cast<uint32_t>(static_cast<int32_t>(v));
    }
    case TWTY_UINT8:
        return item[0];
    case TWTY_INT16: {
        int16_t v;
        std::memcpy(&v, item, 2);
        return static_cast<uint32_t>(static_cast<int32_t>(v));
    }
    case TWTY_UINT16:
    case TWTY_BOOL: {
        uint16_t v;
        std::memcpy(&v, item, 2);
        return v;
    }
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32: {
        uint32_t v;
        std::memcpy(&v, item, 4);
        return v;
    }
    case KDTY_FLOAT: {
        float f;
        std::memcpy(&f, item, 4);
        return kd::twain::fix32ToWord(FloatToFix32(f));
    }
    // Frames and strings do not fit in a word and give 0, which a caller cannot tell from a real
    // zero.
    default:
        return 0;
    }
}

void CCapability::CopyItemToContainer(uint8_t* dst, const uint8_t* item) const {
    if (mItemType == KDTY_FLOAT) {
        float f;
        std::memcpy(&f, item, 4);
        TW_FIX32 fix = FloatToFix32(f);
        std::memcpy(dst, &fix, 4);
    } else {
        std::memcpy(dst, item, GetItemSize());
    }
}

// An int64_t holds every int32_t and uint32_t exactly, so one routine serves all the integer
// overloads. Signed and unsigned items of one width share a case because the stored bits are the
// same: 70000 written to a 16-bit item leaves 4464, and -1 leaves 0xFFFF.
bool CCapability::WriteInteger(int64_t value, ECapProperty property) {
    uint8_t item[4] = {};
    switch (mItemType) {
    case TWTY_INT8:
    case TWTY_UINT8: {
        uint8_t v = static_cast<uint8_t>(value);
        std::memcpy(item, &v, 1);
        break;
    }
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL: {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(item, &v, 2);
        break;
    }
    case TWTY_INT32:
    case TWTY_UINT32: {
        uint32_t v = static_cast<uint32_t>(value);
        std::memcpy(item, &v, 4);
        break;
    }
    case TWTY_FIX32: {
        TW_FIX32 fix = FloatToFix32(static_cast<float>(value));
        std::memcpy(item, &fix, 4);
        break;
    }
    case KDTY_FLOAT: {
        float f = static_cast<float>(value);
        std::memcpy(item, &f, 4);
        break;
    }
    default:
        // Returns before SetValue is reached, so the stored value is untouched.
        return false;
    }
    return SetValue(item, property);
}

bool CCapability::WriteValue(int8_t value, ECapProperty property) { return WriteInteger(value, property); }
bool CCapability::WriteValue(uint8_t value, ECapProperty property) { return WriteInteger(value, property); }
bool CCapability::WriteValue(int16_t value, ECapProperty property) { return WriteInteger(value, property); }
bool CCapability::WriteValue(uint16_t value, ECapProperty property) { return WriteInteger(value, property); }
bool CCapability::WriteValue(int32_t value, ECapProperty property) { return WriteInteger(value, property); }
bool CCapability::WriteValue(uint32_t value, ECapProperty property) { return WriteInteger(value, property); }

bool CCapability::WriteValue(float value, ECapProperty property) {
    uint8_t item[4] = {};
    switch (mItemType) {
    case TWTY_INT8:
    case TWTY_UINT8:
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
        // Narrow items keep the low bits of the truncated value, as from an integer.
        return WriteInteger(TruncateClamped(value, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<uint32_t>::max()),
                            property);
    // The 32-bit items are clamped to their own range instead of keeping low bits: 3e9 is stored
    // as 2147483647 here, and -5 as 0 in the unsigned case below.
    case TWTY_INT32: {
        int32_t v = static_cast<int32_t>(TruncateClamped(value, std::numeric_limits<int32_t>::min(),
                                                         std::numeric_limits<int32_t>::max()));
        std::memcpy(item, &v, 4);
        break;
    }
    case TWTY_UINT32: {
        uint32_t v = static_cast<uint32_t>(TruncateClamped(value, 0, std::numeric_limits<uint32_t>::max()));
        std::memcpy(item, &v, 4);
        break;
    }
    case TWTY_FIX32: {
        TW_FIX32 fix = FloatToFix32(value);
        std::memcpy(item, &fix, 4);
        break;
    }
    case KDTY_FLOAT:
        std::memcpy(item, &value, 4);
        break;
    default:
        return false;
    }
    return SetValue(item, property);
}

// Integer items fill both out and integer; FIX32 and float items fill only out and clear
// isInteger, leaving integer as the caller set it. The outputs mean something only when the result
// is true.
bool CCapability::ReadNumber(double* out, bool* isInteger, int64_t* integer, ECapProperty property) const {
    uint32_t size = GetItemSize();
    // GetValue writes a whole item, so anything longer than the four-byte buffer below has to be
    // turned away first.
    if (size == 0 || size > 4) return false;
    // Zeroed because a kind whose GetValue copies nothing, such as an array, would otherwise yield
    // indeterminate bytes; it reads as 0 instead.
    uint8_t item[4] = {};
    GetValue(item, property);
    *isInteger = true;
    switch (mItemType) {
    case TWTY_INT8: {
        int8_t v;
        std::memcpy(&v, item, 1);
        *integer = v;
        break;
    }
    case TWTY_UINT8:
        *integer = item[0];
        break;
    case TWTY_INT16: {
        int16_t v;
        std::memcpy(&v, item, 2);
        *integer = v;
        break;
    }
    case TWTY_UINT16:
    case TWTY_BOOL: {
        uint16_t v;
        std::memcpy(&v, item, 2);
        *integer = v;
        break;
    }
    case TWTY_INT32: {
        int32_t v;
        std::memcpy(&v, item, 4);
        *integer = v;
        break;
    }
    case TWTY_UINT32: {
        uint32_t v;
        std::memcpy(&v, item, 4);
        *integer = v;
        break;
    }
    case TWTY_FIX32: {
        TW_FIX32 fix;
        std::memcpy(&fix, item, 4);
        *isInteger = false;
        *out = static_cast<double>(Fix32ToFloat(fix));
        return true;
    }
    case KDTY_FLOAT: {
        float f;
        std::memcpy(&f, item, 4);
        *isInteger = false;
        *out = f;
        return true;
    }
    default:
        return false;
    }
    *out = static_cast<double>(*integer);
    return true;
}

// Integers beyond 24 significant bits are rounded to the nearest float: 16777217 reads as
// 16777216. As in the other overloads, out is left alone when the read fails.
bool CCapability::ReadValue(float* out, ECapProperty property) const {
    double value = 0;
    bool isInteger = false;
    int64_t integer = 0;
    if (!ReadNumber(&value, &isInteger, &integer, property)) return false;
    *out = static_cast<float>(value);
    return true;
}

bool CCapability::ReadValue(uint32_t* out, ECapProperty property) const {
    double value = 0;
    bool isInteger = false;
    int64_t integer = 0;
    if (!ReadNumber(&value, &isInteger, &integer, property)) return false;
    if (isInteger)
        *out = static_cast<uint32_t>(integer);
    else
        *out = static_cast<uint32_t>(TruncateClamped(value, 0, std::numeric_limits<uint32_t>::max()));
    return true;
}

bool CCapability::ReadValue(int32_t* out, ECapProperty property) const {
    double value = 0;
    bool isInteger = false;
    int64_t integer = 0;
    if (!ReadNumber(&value, &isInteger, &integer, property)) return false;
    // Integers keep their 32 bits instead of saturating, so a UINT32 item of 4000000000 reads as
    // -294967296; a FIX32 or float item is clamped.
    if (isInteger)
        *out = static_cast<int32_t>(static_cast<uint32_t>(integer));
    else
        *out = static_cast<int32_t>(TruncateClamped(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
    return true;
}

uint16_t CCapability::AcceptsNativeContainer(uint16_t conType, TW_HANDLE handle) {
    // Tested first, so a read-only capability answers TWCC_CAPBADOPERATION even for a null handle
    // or a malformed container.
    if (mReadOnly) return TWCC_CAPBADOPERATION;
    if (handle == nullptr) return TWCC_BADVALUE;
    CCapContainer container(handle);
    uint16_t itemType = 0;
    // Each TWAIN container handled here begins with its ItemType, so the type can be read before
    // conType is looked at.
    if (!container.ReadU16(0, &itemType)) return TWCC_BADVALUE;
    const bool floatCap = mItemType == KDTY_FLOAT;
    // No conversion between integer types is offered: an INT32 container is refused by an INT16
    // capability. FIX32 is let through for the private float because that is the type hosts are
    // shown.
    if (itemType != mItemType && !(floatCap && itemType == TWTY_FIX32)) return TWCC_BADVALUE;

    // A 32-bit container word (one-value item, range current value) stored by its type.
    auto storeWord = [&](uint32_t offset) -> bool {
        if (itemType == TWTY_FIX32 || itemType >= TWTY_FRAME) {
            if (itemType == TWTY_FIX32 && floatCap) {
                uint32_t word = 0;
                if (!container.ReadU32(offset, &word)) return false;
                // The word is decoded to a float first; passing it on as an integer would store
                // its bit pattern as a number.
                return WriteValue(Fix32ToFloat(kd::twain::fix32FromWord(word)), kCapCurrent);
            }
            if (itemType > TWTY_STR255) {
                uint32_t word = 0;
                return container.ReadU32(offset, &word) && WriteValue(word, kCapCurrent);
            }
            // Reached by frames, strings and FIX32 capabilities. The types are equal here, so the
            // capability's own item size is also the container's, and the bytes need no
            // conversion.
            const uint8_t* bytes = container.At(offset, GetItemSize());
            return bytes != nullptr && SetValue(bytes, kCapCurrent);
        }
        // Integers occupy a full word whatever their width, and WriteValue keeps the low bits: an
        // INT16 of -5 arrives as 0xFFFFFFFB and is stored as 0xFFFB.
        uint32_t word = 0;
        return container.ReadU32(offset, &word) && WriteValue(word, kCapCurrent);
    };

    bool stored = false;
    switch (conType) {
    case TWON_ONEVALUE:
        stored = storeWord(offsetof(TW_ONEVALUE, Item));
        break;
    case TWON_RANGE:
        // CurrentValue is a single 32-bit field, so frames and strings would read past it. The
        // host's limits and step are ignored; only the current value is taken.
        if (GetItemSize(itemType) > 4) return TWCC_BADVALUE;
        stored = storeWord(offsetof(TW_RANGE, CurrentValue));
        break;
    case TWON_ENUMERATION: {
        if (itemType > TWTY_STR255) return TWCC_BADVALUE;
        uint32_t count = 0;
        uint32_t index = 0;
        // The index counts from zero, so an empty list is refused too. Only the selected item is
        // used; the host's list does not replace the capability's own.
        if (!container.ReadU32(offsetof(TW_ENUMERATION, NumItems), &count) ||
            !container.ReadU32(offsetof(TW_ENUMERATION, CurrentIndex), &index) || index >= count)
            return TWCC_BADVALUE;
        const uint32_t size = GetItemSize(itemType);
        // Computed in 64 bits so that a large index cannot wrap: 0x40000000 times 4 bytes would
        // become 0 in 32 bits and select the first item.
        const uint64_t offset = kTW_ENUMERATION_ItemListOffset + static_cast<uint64_t>(index) * size;
        if (offset > UINT32_MAX) return TWCC_BADVALUE;
        const uint8_t* item = container.At(static_cast<uint32_t>(offset), size);
        if (item == nullptr) return TWCC_BADVALUE;
        // List items are packed at their own width, unlike the widened word of a one-value, so
        // each type is read with its exact size.
        switch (itemType) {
        case TWTY_INT8: {
            int8_t v;
            std::memcpy(&v, item, 1);
            stored = WriteValue(v, kCapCurrent);
            break;
        }
        case TWTY_UINT8:
            stored = WriteValue(item[0], kCapCurrent);
            break;
        case TWTY_INT16: {
            int16_t v;
            std::memcpy(&v, item, 2);
            stored = WriteValue(v, kCapCurrent);
            break;
        }
        case TWTY_UINT16:
        case TWTY_BOOL: {
            uint16_t v;
            std::memcpy(&v, item, 2);
            stored = WriteValue(v, kCapCurrent);
            break;
        }
        case TWTY_INT32: {
            int32_t v;
            std::memcpy(&v, item, 4);
            stored = WriteValue(v, kCapCurrent);
            break;
        }
        case TWTY_UINT32: {
            uint32_t v;
            std::memcpy(&v, item, 4);
            stored = WriteValue(v, kCapCurrent);
            break;
        }
        case TWTY_FIX32:
            if (floatCap) {
                TW_FIX32 fix;
                std::memcpy(&fix, item, 4);
                stored = WriteValue(Fix32ToFloat(fix), kCapCurrent);
            } else {
                stored = SetValue(item, kCapCurrent);
            }
            break;
        default:
            stored = SetValue(item, kCapCurrent);
            break;
        }
        break;
    }
    // Arrays end up here as well; a kind that takes them has to override this method.
    default:
        return TWCC_BADVALUE;
    }
    // A value the subclass refuses gives the host the same code as a malformed container.
    return stored ? TWCC_SUCCESS : TWCC_BADVALUE;
}
