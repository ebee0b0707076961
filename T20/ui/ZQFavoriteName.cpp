/*
 * Converts favourite names to and from the fixed-size record, writing each UTF-16 unit byte by
 * byte so that the layout does not depend on the host's byte order.
 */
#include "ui/ZQFavoriteName.h"

#include <algorithm>

ZQNameRecord EncodeZQNameRecord(const QString& name) {
    ZQNameRecord record{};
    const size_t count = std::min<size_t>(static_cast<size_t>(name.size()), kZQNameRecordMaxChars);
    record[0] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i) {
        const char16_t unit = name.at(static_cast<qsizetype>(i)).unicode();
        // Low byte first: U+3042 is stored as 0x42, 0x30. The last unit, i = 31, fills bytes 63
        // and 64.
        record[1 + 2 * i] = static_cast<uint8_t>(unit & 0xFF);
        record[2 + 2 * i] = static_cast<uint8_t>(unit >> 8);
    }
    return record;
}

ZQNameRecord ZQFullAutoNameRecord() {
    ZQNameRecord record{};
    record[0] = kZQNameRecordFullAuto;
    return record;
}

ZQNameRecordValue DecodeZQNameRecord(const uint8_t* record, size_t size) {
    ZQNameRecordValue value;
    if (record == nullptr || size == 0 || record[0] == 0) return value;
    // Must precede the count below, which would take 255 as a length and cut it to 32.
    if (record[0] == kZQNameRecordFullAuto) {
        value.kind = EZQNameRecordKind::FullAuto;
        return value;
    }
    // Whole units after the count byte: a size of 10 leaves 9 bytes and so 4 units, the odd byte
    // being ignored.
    const size_t fits = (size - 1) / 2;
    const size_t count = std::min<size_t>({record[0], kZQNameRecordMaxChars, fits});
    value.kind = EZQNameRecordKind::Named;
    value.name.reserve(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i) {
        const auto unit = static_cast<char16_t>(record[1 + 2 * i] | (record[2 + 2 * i] << 8));
        value.name.append(QChar(unit));
    }
    return value;
}
