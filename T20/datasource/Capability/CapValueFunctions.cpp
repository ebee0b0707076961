/*
 * Reads and writes single capability values by pool and capability id through free functions, most
 * with C linkage, so callers need not handle a CCapability themselves. The accessors look the
 * object up through one shared helper and turn a missing pool, a missing capability or a refused
 * access into 0 or no action. Setters touch just the current value and run none of the negotiation
 * handlers. Beside them stand the conversion of a whole pool to and from bytes, tone curve
 * builders, and pixel conversions between TW_FIX32 lengths and resolutions.
 */
#include "CapValueFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "CCapPool.h"

namespace {

CCapability* Find(CCapPool* pool, uint16_t capId) { return pool == nullptr ? nullptr : pool->GetCapability(capId); }

// The integer part of a non-negative value as an unsigned 32-bit number; negative and NaN
// give 0, values beyond the range 0xFFFFFFFF.
uint32_t NonNegativeIntegerPart(double value) {
    // Written as a negated comparison so that NaN, for which every ordering is false, also leaves
    // here.
    if (!(value > 0.0)) return 0;
    // Must come before the cast, because converting a double outside the target's range is
    // undefined behaviour.
    if (value >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

}  // namespace

extern "C" {

uint32_t GetCapUIntValue(CCapPool* pool, uint16_t capId) {
    uint32_t value = 0;
    CCapability* capability = Find(pool, capId);
    // A 0 result is ambiguous: the capability may be absent, the read may have failed, or the
    // stored value may be 0.
    if (capability == nullptr || !capability->ReadValue(&value, kCapCurrent)) return 0;
    return value;
}

int32_t GetCapSIntValue(CCapPool* pool, uint16_t capId) {
    int32_t value = 0;
    CCapability* capability = Find(pool, capId);
    if (capability == nullptr || !capability->ReadValue(&value, kCapCurrent)) return 0;
    return value;
}

float GetCapFloatValue(CCapPool* pool, uint16_t capId) {
    float value = 0;
    CCapability* capability = Find(pool, capId);
    if (capability == nullptr || !capability->ReadValue(&value, kCapCurrent)) return 0;
    return value;
}

float GetCapStepSize(CCapPool* pool, uint16_t capId) {
    float value = 0;
    CCapability* capability = Find(pool, capId);
    // Reads the step property, not the current value; 0 means that no step could be read.
    if (capability == nullptr || !capability->ReadValue(&value, kCapStep)) return 0;
    return value;
}

// Returns the caller's buffer even when nothing was written to it, so initialise it first. No
// length is passed: the buffer must hold a whole item, whose size GetCapItemSize gives.
char* GetCapStrValue(CCapPool* pool, uint16_t capId, char* buffer) {
    CCapability* capability = Find(pool, capId);
    if (capability != nullptr && buffer != nullptr && CCapability::IsStringType(capability->GetItemType()))
        capability->GetValue(buffer, kCapCurrent);
    return buffer;
}

int32_t SetCapUIntValue(CCapPool* pool, uint16_t capId, uint32_t value) {
    CCapability* capability = Find(pool, capId);
    return capability != nullptr && capability->WriteValue(value, kCapCurrent) ? 1 : 0;
}

int32_t SetCapSIntValue(CCapPool* pool, uint16_t capId, int32_t value) {
    CCapability* capability = Find(pool, capId);
    return capability != nullptr && capability->WriteValue(value, kCapCurrent) ? 1 : 0;
}

int32_t SetCapFloatValue(CCapPool* pool, uint16_t capId, float value) {
    CCapability* capability = Find(pool, capId);
    return capability != nullptr && capability->WriteValue(value, kCapCurrent) ? 1 : 0;
}

int32_t SetCapStrValue(CCapPool* pool, uint16_t capId, const char* item) {
    CCapability* capability = Find(pool, capId);
    if (capability == nullptr || item == nullptr || !CCapability::IsStringType(capability->GetItemType())) return 0;
    return capability->SetValue(item, kCapCurrent) ? 1 : 0;
}

void ResetCapValue(CCapPool* pool, uint16_t capId) {
    if (CCapability* capability = Find(pool, capId)) capability->Reset();
}

QByteArray FlatteningCaps(CCapPool* pool, int32_t* version) {
    if (pool == nullptr) return QByteArray();
    int32_t written = 0;
    std::vector<uint8_t> record = pool->Flatten(&written);
    if (record.empty()) return QByteArray();
    // Set only on success; after an empty result the caller's variable keeps its old value. Store
    // the number with the bytes, since UnflatteningCaps needs both.
    if (version != nullptr) *version = written;
    return QByteArray(reinterpret_cast<const char*>(record.data()), static_cast<qsizetype>(record.size()));
}

void UnflatteningCaps(CCapPool* pool, const QByteArray* data, int32_t version) {
    if (pool == nullptr || data == nullptr) return;
    pool->Unflatten(reinterpret_cast<const uint8_t*>(data->constData()), static_cast<size_t>(data->size()), version);
}

float Fix32ToFloat(TW_FIX32 value) { return kd::twain::fix32ToFloat(value); }

TW_FIX32 FloatToFix32(float value) { return kd::twain::floatToFix32(value); }

void MakeGammaTable(float gamma, uint8_t table[256]) {
    if (table == nullptr) return;
    // Gamma above 1 brightens the midtones. With gamma 2, entry 64 is sqrt(64/255) * 255, about
    // 127.7, and truncates to 127; entries 0 and 255 keep their values.
    const float exponent = 1.0f / gamma;
    for (int i = 0; i < 256; ++i) {
        const float v = std::pow(static_cast<float>(i) / 255.0f, exponent) * 255.0f;
        // A degenerate gamma (zero, negative, NaN) must not turn into an undefined
        // conversion; such curves end up clamped to the byte range.
        table[i] = static_cast<uint8_t>(v >= 255.0f ? 255 : (v > 0.0f ? static_cast<int>(v) : 0));
    }
}

void MakeLinearTable(uint8_t table[256]) {
    if (table == nullptr) return;
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
}

uint32_t InchToPixel(TW_FIX32 inches, uint32_t resolution) {
    // The fraction of a pixel is dropped, not rounded: 8.5 inches at 300 gives 2550.
    const float pixels = Fix32ToFloat(inches) * static_cast<float>(resolution);
    return NonNegativeIntegerPart(pixels);
}

uint32_t CmToPixel(TW_FIX32 centimetres, uint32_t resolution) {
    // Divides in double before scaling: 21 cm at 300 is about 2480.3, so 2480 pixels.
    const float pixels = static_cast<float>(static_cast<double>(Fix32ToFloat(centimetres)) / 2.54 * resolution);
    return NonNegativeIntegerPart(pixels);
}

TW_FIX32 PixelToInch(uint32_t pixels, uint32_t resolution) {
    // A zero resolution answers length 0 instead of dividing by zero.
    if (resolution == 0) return FloatToFix32(0.0f);
    return FloatToFix32(static_cast<float>(pixels) / static_cast<float>(resolution));
}

TW_FIX32 PixelToCm(uint32_t pixels, uint32_t resolution) {
    if (resolution == 0) return FloatToFix32(0.0f);
    const float inches = static_cast<float>(pixels) / static_cast<float>(resolution);
    return FloatToFix32(static_cast<float>(static_cast<double>(inches) * 2.54));
}

}  // extern "C"

size_t GetCapStrValueBounded(CCapPool* pool, uint16_t capId, void* buffer, size_t bufferSize) {
    CCapability* capability = Find(pool, capId);
    if (capability == nullptr || buffer == nullptr || !CCapability::IsStringType(capability->GetItemType()))
        return 0;
    const uint32_t size = capability->GetItemSize();
    // A buffer that is too small is left untouched rather than given a cut string. On success the
    // result is the full item size, not the text length.
    if (bufferSize < size) return 0;
    capability->GetValue(buffer, kCapCurrent);
    return size;
}

int32_t SetCapStrValueBounded(CCapPool* pool, uint16_t capId, const void* item, size_t itemSize) {
    CCapability* capability = Find(pool, capId);
    if (capability == nullptr || item == nullptr || !CCapability::IsStringType(capability->GetItemType())) return 0;
    // The zero-filled buffer gives SetValue a complete item whatever the input's length: 5 bytes
    // for a 34-byte item are followed by 29 zeros. Longer input is cut at the item size, and no
    // terminator is added then.
    std::vector<uint8_t> whole(capability->GetItemSize(), 0);
    std::memcpy(whole.data(), item, std::min(itemSize, whole.size()));
    return capability->SetValue(whole.data(), kCapCurrent) ? 1 : 0;
}

uint32_t GetCapItemSize(CCapPool* pool, uint16_t capId) {
    CCapability* capability = Find(pool, capId);
    return capability == nullptr ? 0 : capability->GetItemSize();
}
