// Fixed-size string records of the capabilities the basic settings panel writes.
//
// Name record (the custom paper name, and the other 64-character names of the window): 66
// bytes, byte 0 the number of UTF-16 code units, the code units in host byte order from
// byte 1 on, the rest zero. At most 32 code units fit; longer names are cut.
//
// Halftone record (the pixel-type halftone names): 34 bytes, byte 0 the number of
// characters, the Latin-1 characters, a terminating zero, the rest zero.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kZQNameRecordSize = 66;
inline constexpr size_t kZQNameRecordMaxUnits = 32;
inline constexpr size_t kZQHalftoneRecordSize = 34;

using ZQNameRecord = std::array<uint8_t, kZQNameRecordSize>;
using ZQHalftoneRecord = std::array<uint8_t, kZQHalftoneRecordSize>;

// The record of a name; an empty name gives an all-zero record.
ZQNameRecord ZQPaperMakeNameRecord(const QString& name);
// The name a record holds: as many code units as byte 0 says, never more than fit.
QString ZQPaperNameFromRecord(const uint8_t* record, size_t size);

ZQHalftoneRecord ZQPaperMakeHalftoneRecord(const char* latin1);
// True when the record holds exactly that name followed by a zero byte.
bool ZQPaperHalftoneRecordIs(const uint8_t* record, size_t size, const char* latin1);
