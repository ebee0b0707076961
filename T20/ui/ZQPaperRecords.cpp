/*
 * Packs names into fixed-size, zero-filled byte arrays and reads them back, with a leading count,
 * not a terminator, deciding how much of a name is read.
 */
#include "ui/ZQPaperRecords.h"

#include <algorithm>
#include <cstring>

ZQNameRecord ZQPaperMakeNameRecord(const QString& name) {
    ZQNameRecord record{};
    const size_t units = std::min<size_t>(static_cast<size_t>(name.size()), kZQNameRecordMaxUnits);
    record[0] = static_cast<uint8_t>(units);
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = name.at(static_cast<qsizetype>(i)).unicode();
        std::memcpy(record.data() + 1 + 2 * i, &unit, sizeof unit);  // host order
    }
    return record;
}

QString ZQPaperNameFromRecord(const uint8_t* record, size_t size) {
    if (record == nullptr || size < 1) return {};
    // The smallest of the three wins: a size of 5 has room for (5 - 1) / 2 = 2 units, so a count
    // of 10 still reads 2.
    const size_t units = std::min<size_t>({record[0], kZQNameRecordMaxUnits, (size - 1) / 2});
    QString name;
    name.reserve(static_cast<qsizetype>(units));
    for (size_t i = 0; i < units; ++i) {
        char16_t unit = 0;
        std::memcpy(&unit, record + 1 + 2 * i, sizeof unit);
        name.append(QChar(unit));
    }
    return name;
}

ZQHalftoneRecord ZQPaperMakeHalftoneRecord(const char* latin1) {
    ZQHalftoneRecord record{};
    // Subtracting 2 keeps byte 0 for the count and the last byte for the zero, so at most 32
    // characters are copied.
    const size_t length = std::min(std::strlen(latin1), kZQHalftoneRecordSize - 2);
    record[0] = static_cast<uint8_t>(length);
    std::memcpy(record.data() + 1, latin1, length);
    return record;
}

bool ZQPaperHalftoneRecordIs(const uint8_t* record, size_t size, const char* latin1) {
    const size_t length = std::strlen(latin1);
    if (record == nullptr || size < length + 2 || record[0] != length) return false;
    return std::memcmp(record + 1, latin1, length) == 0 && record[1 + length] == 0;
}
