// Custom gamma sets: named tone settings of all eight gamma channels, kept as a list under
// "UserGammaDatas" in the data source's preferences file, and the name record that the
// custom-gamma-name capability holds.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace ZQCustomGammaKey {
inline const QString UserGammaDatas = QStringLiteral("UserGammaDatas");
inline const QString Name = QStringLiteral("Name");
inline const QString GammaMethod = QStringLiteral("GammaMethod");
// Grey, red, green, blue of each side.
inline const QString FrontGamma[4] = {QStringLiteral("FrontGrayGamma"), QStringLiteral("FrontRedGamma"),
                                      QStringLiteral("FrontGreenGamma"), QStringLiteral("FrontBlueGamma")};
inline const QString BackGamma[4] = {QStringLiteral("BackGrayGamma"), QStringLiteral("BackRedGamma"),
                                     QStringLiteral("BackGreenGamma"), QStringLiteral("BackBlueGamma")};
inline const QString FrontCurve[4] = {QStringLiteral("FrontGrayCurve"), QStringLiteral("FrontRedCurve"),
                                      QStringLiteral("FrontGreenCurve"), QStringLiteral("FrontBlueCurve")};
inline const QString BackCurve[4] = {QStringLiteral("BackGrayCurve"), QStringLiteral("BackRedCurve"),
                                     QStringLiteral("BackGreenCurve"), QStringLiteral("BackBlueCurve")};
}  // namespace ZQCustomGammaKey

// The list holds fewer sets than this.
inline constexpr int kZQCustomGammaMaxSets = 50;
// A set's name is cut to this many characters.
inline constexpr int kZQCustomGammaNameLength = 32;

// The capability's string item and the part of it the window writes: a count byte and up
// to 31 UTF-16 code units in host byte order.
inline constexpr size_t ZQCustomGammaNameRecordSize = 66;
inline constexpr size_t kZQCustomGammaNameWritten = 64;
inline constexpr int kZQCustomGammaNameUnits = 31;

// The 64-byte record of a name (longer names are cut to 31 code units).
QByteArray ZQCustomGammaNameRecord(const QString& name);
// The name a record holds; *present is false when its count is 0. A count beyond the
// record's size is cut to what the record holds.
QString ZQCustomGammaNameFromRecord(const uint8_t* record, size_t size, bool* present);
