// The 66-byte name record of the favourite-name capability (and of the custom paper and
// custom gamma names, which share the form).
//
//   byte 0        number of characters (0 none; 255 with nothing after it marks the
//                 full-automatic settings)
//   bytes 1..64   the characters as UTF-16 code units, little-endian (the host order of the
//                 data source on x86-64), two bytes each
//   byte 65       always zero
//
// At most 32 code units fit; a longer name is cut to its first 32.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kZQNameRecordSize = 66;
inline constexpr size_t kZQNameRecordMaxChars = 32;
inline constexpr uint8_t kZQNameRecordFullAuto = 255;

using ZQNameRecord = std::array<uint8_t, kZQNameRecordSize>;

enum class EZQNameRecordKind { None, FullAuto, Named };

struct ZQNameRecordValue {
    EZQNameRecordKind kind = EZQNameRecordKind::None;
    QString name;  // only for Named
};

// The record of a name; an empty name gives the all-zero record.
ZQNameRecord EncodeZQNameRecord(const QString& name);
// The full-automatic marker: count 255, the rest zero.
ZQNameRecord ZQFullAutoNameRecord();
// Reads a record. A count above 32 other than 255 reads as at most 32 characters.
ZQNameRecordValue DecodeZQNameRecord(const uint8_t* record, size_t size);
inline ZQNameRecordValue DecodeZQNameRecord(const ZQNameRecord& record) {
    return DecodeZQNameRecord(record.data(), record.size());
}
