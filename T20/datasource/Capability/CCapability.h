// One TWAIN capability of the data source: an item type, a read-only flag and the typed
// values its container kind keeps. Subclasses hold one-values, ranges, arrays and
// enumerations; this base converts between the item type and the caller's number types
// and reads a host's container on MSG_SET.
//
// Value buffers are one item long each and live as long as the object. A failed
// allocation while building throws std::bad_alloc; Duplicate and the pool catch it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "CapTwain.h"
#include "CapTypes.h"

class KD_CAP_EXPORT CCapability {
public:
    CCapability(uint16_t itemType, bool readOnly);
    virtual ~CCapability();

    CCapability(const CCapability&) = delete;
    CCapability& operator=(const CCapability&) = delete;

    // TWON_ONEVALUE, TWON_RANGE, TWON_ARRAY or TWON_ENUMERATION.
    virtual uint16_t GetContainerType() const = 0;
    // A new object of the same kind and values, or none when out of memory.
    virtual std::unique_ptr<CCapability> Duplicate() const = 0;
    // Copies one item of the property into out (GetItemSize bytes). Arrays copy nothing.
    virtual void GetValue(void* out, ECapProperty property) const = 0;
    // Stores one item from in as the property; false when the kind refuses the value.
    virtual bool SetValue(const void* in, ECapProperty property) = 0;
    // The current value becomes the default one.
    virtual void Reset() = 0;
    // The TWAIN container that answers a host's query, or none when out of memory. The
    // caller owns the handle (a host frees it once handed over).
    virtual TW_HANDLE CreateNativeContainer() const = 0;
    // Stores the value of a host's MSG_SET container. Returns a TWAIN condition code:
    // TWCC_SUCCESS, TWCC_BADVALUE or TWCC_CAPBADOPERATION (read-only).
    virtual uint16_t AcceptsNativeContainer(uint16_t conType, TW_HANDLE handle);

    uint16_t GetItemType() const { return mItemType; }
    bool IsReadOnly() const { return mReadOnly; }
    uint32_t GetItemSize() const { return GetItemSize(mItemType); }
    // Bytes of one item of a TWAIN item type or of the private float; 0 for unknown types.
    static uint32_t GetItemSize(uint16_t itemType);
    // The item type hosts see: FIX32 for the private float, the type itself otherwise.
    uint16_t GetHostItemType() const;
    static bool IsStringType(uint16_t itemType) { return itemType >= TWTY_STR32 && itemType <= TWTY_STR255; }

    // Convert a number into the item type and store it (SetValue). Integer items take the
    // low bits of an integer, or a float truncated toward zero (an unsigned 32-bit item
    // saturates to 0 .. 0xFFFFFFFF, a signed 32-bit one to its range); FIX32 items take
    // FloatToFix32 of the value; float items the value itself. Frames and strings refuse.
    bool WriteValue(int8_t value, ECapProperty property);
    bool WriteValue(uint8_t value, ECapProperty property);
    bool WriteValue(int16_t value, ECapProperty property);
    bool WriteValue(uint16_t value, ECapProperty property);
    bool WriteValue(int32_t value, ECapProperty property);
    bool WriteValue(uint32_t value, ECapProperty property);
    bool WriteValue(float value, ECapProperty property);

    // Read a property converted to a number; only items of four bytes or less and the
    // private float can be read. Integer items widen (signed ones sign-extended, so -1
    // reads as 0xFFFFFFFF unsigned); FIX32 and float items truncate toward zero and
    // saturate to the target's range (negative to 0 for unsigned).
    bool ReadValue(float* out, ECapProperty property) const;
    bool ReadValue(uint32_t* out, ECapProperty property) const;
    bool ReadValue(int32_t* out, ECapProperty property) const;

protected:
    // The property's item encoded as a 32-bit container word: integers sign- or
    // zero-extended, the private float as FIX32.
    uint32_t ContainerWord(const uint8_t* item) const;
    // Writes one item into a container the way arrays and enumerations carry it: byte for
    // byte, the private float as FIX32.
    void CopyItemToContainer(uint8_t* dst, const uint8_t* item) const;

private:
    bool WriteInteger(int64_t value, ECapProperty property);
    bool ReadNumber(double* out, bool* isInteger, int64_t* integer, ECapProperty property) const;

    uint16_t mItemType;
    bool mReadOnly;
};
