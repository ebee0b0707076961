// Typed access to a capability pool for the settings window and the rest of the data
// source, plus the number and table helpers that go with it. These are the module's plain
// C exports; "pool" is the data source's CCapPool, "capId" a 16-bit capability id.
//
// Getters answer 0 (or leave the caller's buffer as it was) when the pool has no such
// capability; setters answer 0 and change nothing. Values are converted between the
// capability's item type and the caller's number type as CCapability::WriteValue and
// ReadValue describe: integer items widen, so an INT16 holding -1 reads as 4294967295
// unsigned; float and FIX32 items truncate toward zero and saturate.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "CapTwain.h"
#include "CapTypes.h"

class CCapPool;

extern "C" {

KD_CAP_EXPORT uint32_t GetCapUIntValue(CCapPool* pool, uint16_t capId);
KD_CAP_EXPORT int32_t GetCapSIntValue(CCapPool* pool, uint16_t capId);
KD_CAP_EXPORT float GetCapFloatValue(CCapPool* pool, uint16_t capId);
// The step of a range; other kinds answer what their GetValue gives for the step property.
KD_CAP_EXPORT float GetCapStepSize(CCapPool* pool, uint16_t capId);
// Copies the whole current item of a string capability (34, 66, 130 or 256 bytes) into
// buffer, which must hold at least that many bytes, and returns buffer. Code of this
// project calls GetCapStrValueBounded instead.
KD_CAP_EXPORT char* GetCapStrValue(CCapPool* pool, uint16_t capId, char* buffer);

KD_CAP_EXPORT int32_t SetCapUIntValue(CCapPool* pool, uint16_t capId, uint32_t value);
KD_CAP_EXPORT int32_t SetCapSIntValue(CCapPool* pool, uint16_t capId, int32_t value);
KD_CAP_EXPORT int32_t SetCapFloatValue(CCapPool* pool, uint16_t capId, float value);
// Copies a whole item (the capability's item size) from item into the current value of a
// string capability; an enumeration accepts only one of its own strings.
KD_CAP_EXPORT int32_t SetCapStrValue(CCapPool* pool, uint16_t capId, const char* item);
KD_CAP_EXPORT void ResetCapValue(CCapPool* pool, uint16_t capId);

// The pool's flattened record (its flattening operation) and the version it was written
// in; an empty array when the pool has none. The array owns its bytes.
KD_CAP_EXPORT QByteArray FlatteningCaps(CCapPool* pool, int32_t* version);
// Loads a flattened record into the pool; nothing without an unflattening operation.
KD_CAP_EXPORT void UnflatteningCaps(CCapPool* pool, const QByteArray* data, int32_t version);

KD_CAP_EXPORT float Fix32ToFloat(TW_FIX32 value);
// Rounds half up in 1/65536 steps (the constant is added before truncation toward zero,
// so -1.5 gives Whole -2, Frac 0x8001).
KD_CAP_EXPORT TW_FIX32 FloatToFix32(float value);
KD_CAP_EXPORT void MakeGammaTable(float gamma, uint8_t table[256]);
KD_CAP_EXPORT void MakeLinearTable(uint8_t table[256]);
KD_CAP_EXPORT uint32_t InchToPixel(TW_FIX32 inches, uint32_t resolution);
KD_CAP_EXPORT uint32_t CmToPixel(TW_FIX32 centimetres, uint32_t resolution);
KD_CAP_EXPORT TW_FIX32 PixelToInch(uint32_t pixels, uint32_t resolution);
KD_CAP_EXPORT TW_FIX32 PixelToCm(uint32_t pixels, uint32_t resolution);

}  // extern "C"

// Bounded forms for this project's own code. GetCapStrValueBounded copies the whole item
// only when bufferSize holds it and answers the bytes copied (0 otherwise, buffer
// untouched). SetCapStrValueBounded takes up to bufferSize bytes, the rest of the item
// zero, and answers non-zero when stored.
KD_CAP_EXPORT size_t GetCapStrValueBounded(CCapPool* pool, uint16_t capId, void* buffer, size_t bufferSize);
KD_CAP_EXPORT int32_t SetCapStrValueBounded(CCapPool* pool, uint16_t capId, const void* item, size_t itemSize);
// The item size of a capability, 0 when the pool has none.
KD_CAP_EXPORT uint32_t GetCapItemSize(CCapPool* pool, uint16_t capId);
