/*
 * Packs a set's name into a fixed-size record and unpacks it again, with the unit count in byte 0
 * and the UTF-16 units from byte 1 on.
 */
#include "ui/ZQToneCustomGamma.h"

#include <algorithm>
#include <cstring>

QByteArray ZQCustomGammaNameRecord(const QString& name) {
    QByteArray record(int(kZQCustomGammaNameWritten), '\0');
    const int units = std::min<int>(int(name.size()), kZQCustomGammaNameUnits);
    record[0] = char(units);
    for (int i = 0; i < units; ++i) {
        const char16_t unit = name.at(i).unicode();
        // The units lie at odd offsets, so they are copied as bytes; 31 of them end at byte 62 and
        // byte 63 stays zero.
        std::memcpy(record.data() + 1 + 2 * i, &unit, 2);
    }
    return record;
}

QString ZQCustomGammaNameFromRecord(const uint8_t* record, size_t size, bool* present) {
    if (present != nullptr) *present = false;
    if (record == nullptr || size == 0 || record[0] == 0) return {};
    const size_t units = std::min<size_t>(record[0], (size - 1) / 2);
    QString name;
    name.reserve(qsizetype(units));
    for (size_t i = 0; i < units; ++i) {
        char16_t unit = 0;
        std::memcpy(&unit, record + 1 + 2 * i, 2);
        name.append(QChar(unit));
    }
    if (present != nullptr) *present = true;
    return name;
}
