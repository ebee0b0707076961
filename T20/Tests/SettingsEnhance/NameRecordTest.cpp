// The 66-byte name record of the favourite-name capability, byte by byte.
#include <gtest/gtest.h>

#include <QString>

#include "ui/ZQFavoriteName.h"

namespace {

// Byte 0 counts UTF-16 units, not bytes or UTF-8 characters. Each unit follows with its low byte
// first, so U+20AC becomes AC 20.
TEST(NameRecord, NameIsCountThenLittleEndianUtf16Units) {
    // "Aé€" : U+0041, U+00E9, U+20AC
    const ZQNameRecord record = EncodeZQNameRecord(QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC"));
    // Starts as all zeros, so the comparison also demands that every byte after the last unit is
    // zero.
    ZQNameRecord golden{};
    golden[0] = 3;
    golden[1] = 0x41; golden[2] = 0x00;
    golden[3] = 0xE9; golden[4] = 0x00;
    golden[5] = 0xAC; golden[6] = 0x20;
    EXPECT_EQ(record, golden);
}

TEST(NameRecord, EmptyNameIsAllZero) { EXPECT_EQ(EncodeZQNameRecord(QString()), ZQNameRecord{}); }

// A real count ends at 32, so 255 can never be mistaken for the length of a name.
TEST(NameRecord, FullAutoMarkerIsCount255AndNothingElse) {
    ZQNameRecord golden{};
    golden[0] = 255;
    EXPECT_EQ(ZQFullAutoNameRecord(), golden);
    EXPECT_EQ(DecodeZQNameRecord(golden).kind, EZQNameRecordKind::FullAuto);
}

TEST(NameRecord, ThirtyTwoUnitsFillTheRecordAndTheLastByteStaysZero) {
    const QString name(40, QChar(0x3042));  // longer than fits
    const ZQNameRecord record = EncodeZQNameRecord(name);
    // Unit n starts at byte 1 + 2n. The last one, n = 31, fills bytes 63 and 64, which leaves byte
    // 65 over: 1 + 64 + 1 = 66.
    EXPECT_EQ(record[0], 32);
    EXPECT_EQ(record[63], 0x42);
    EXPECT_EQ(record[64], 0x30);
    EXPECT_EQ(record[65], 0);
    const ZQNameRecordValue value = DecodeZQNameRecord(record);
    EXPECT_EQ(value.kind, EZQNameRecordKind::Named);
    EXPECT_EQ(value.name, QString(32, QChar(0x3042)));
}

TEST(NameRecord, DecodingReadsWhatEncodingWrote) {
    struct Row {
        const char* what;
        QString name;
    };
    // The surrogate pair takes two units for one character, so that name counts 7 units: 2 for the
    // pair and 5 for " scan".
    const Row rows[] = {{"ascii", QStringLiteral("Office")},
                        {"spaces", QStringLiteral(" a b ")},
                        {"surrogate pair", QString::fromUtf8("\xF0\x9F\x93\x84 scan")}};
    for (const Row& row : rows) {
        const ZQNameRecordValue value = DecodeZQNameRecord(EncodeZQNameRecord(row.name));
        EXPECT_EQ(value.kind, EZQNameRecordKind::Named) << row.what;
        EXPECT_EQ(value.name, row.name) << row.what;
    }
}

TEST(NameRecord, ACountBeyondTheRecordReadsNoFurtherThanItsBytes) {
    ZQNameRecord record{};
    record[0] = 200;  // corrupt: not the marker, more than fits
    // Byte 65 is filled as well, so nothing but the size limit can stop the decoder at 32 units.
    for (size_t i = 1; i < record.size(); ++i) record[i] = 0x41;
    const ZQNameRecordValue value = DecodeZQNameRecord(record);
    EXPECT_EQ(value.kind, EZQNameRecordKind::Named);
    EXPECT_EQ(value.name.size(), 32);
    // Seven bytes leave (7 - 1) / 2 = 3 whole units, whatever the count says.
    EXPECT_EQ(DecodeZQNameRecord(record.data(), 7).name.size(), 3);  // a short buffer
}

}  // namespace
