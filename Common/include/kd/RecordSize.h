// Record-size conventions.
//
// A record without pointers keeps its published size and field offsets exactly; pin them
// with KD_RECORD_SIZE and KD_FIELD_OFFSET next to the record. A record that holds pointers
// or handles keeps its fields and their order in natural 64-bit layout: its size word holds
// kd::recordSize<T> (never a 32-bit literal), and the shorter sizes of an older version of
// a versioned record are KD_SIZE_THROUGH(T, lastFieldOfThatVersion).
#pragma once

#include <cstddef>
#include <cstdint>

#define KD_RECORD_SIZE(Type, bytes) \
  static_assert(sizeof(Type) == (bytes), #Type " must be " #bytes " bytes")

#define KD_FIELD_OFFSET(Type, field, offset) \
  static_assert(offsetof(Type, field) == (offset), #Type "::" #field " must lie at " #offset)

// Bytes from the start of Type up to and including field.
#define KD_SIZE_THROUGH(Type, field) \
  static_cast<std::uint32_t>(offsetof(Type, field) + sizeof(static_cast<Type*>(nullptr)->field))

namespace kd {

// The size word of a record, as the 32-bit value records carry.
template <class T>
inline constexpr std::uint32_t recordSize = static_cast<std::uint32_t>(sizeof(T));

}  // namespace kd
