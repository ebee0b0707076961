// The tone panel's arithmetic: slider indexes of the tone capabilities, gamma tables, the
// gamma a dragged point stands for, the custom gamma name record and the parameter
// dictionary's translation into the driver's record.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QVariantMap>

#include <array>
#include <cmath>

#include "ui/ZQGammaCurveView.h"
#include "ui/ZQToneCustomGamma.h"
#include "ui/ZQToneFilterParam.h"

namespace {

// One step is about 7.874, so 127 steps lie on each side of zero and the slider indexes run from 1
// to 255 with 128 in the middle.
constexpr float kBrightnessStep = 1000.0f / 127.0f;
// About 333.33, three steps on each side of zero, which gives the indexes 1 to 7 with 4 in the
// middle.
constexpr float kContrastStep = 1000.0f / 3.0f;

}  // namespace

TEST(ToneSliderIndex, BrightnessIndexesAndValues) {
    EXPECT_EQ(ZQToneSliderIndex(0.0, kBrightnessStep), 128);
    EXPECT_EQ(ZQToneSliderIndex(-1000.0, kBrightnessStep), 1);
    EXPECT_EQ(ZQToneSliderIndex(1000.0, kBrightnessStep), 255);
    struct Row {
        int index;
        float value;
    };
    // Index 2 lies one step above the bottom: -1000 + 7.874 is -992.126, and the value handed back
    // is the whole number -992. The comparison is exact, so a fraction left in the value would
    // fail here.
    for (const Row& row : {Row{1, -1000}, Row{2, -992}, Row{128, 0}, Row{255, 1000}}) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(ZQToneValueOfIndex(row.index, kBrightnessStep), row.value);
    }
}

TEST(ToneSliderIndex, ContrastIndexesRoundTrip) {
    // Fractions are cut off towards zero, not rounded: two steps down are -666.67 and give -666,
    // where rounding would give -667.
    const float values[7] = {-1000, -666, -333, 0, 333, 666, 1000};
    for (int index = 1; index <= 7; ++index) {
        SCOPED_TRACE(index);
        const float value = ZQToneValueOfIndex(index, kContrastStep);
        EXPECT_EQ(value, values[index - 1]);
        // The way back has to round. -666 divided by 333.33 is -1.998, which must count as two
        // steps below 4 and give index 2; cutting it off would give 3, and the slider would move
        // each time its own value was read back.
        EXPECT_EQ(ZQToneSliderIndex(value, kContrastStep), index);
    }
    EXPECT_EQ(ZQToneSliderIndex(0.0, kContrastStep), 4);
    // The table of raw contrast levels is addressed by the slider index itself, so entry 4, the
    // middle index, holds the middle level 128.
    EXPECT_EQ(kZQToneContrastLevels[4], 128);
}

// A step of zero or less cannot be divided by. The answer is 0, which lies outside the indexes
// that start at 1, so a caller can tell it from a real position.
TEST(ToneSliderIndex, NoStepGivesNoIndex) {
    EXPECT_EQ(ZQToneSliderIndex(0.0, 0.0), 0);
    EXPECT_EQ(ZQToneSliderIndex(0.0, -1.0), 0);
}

// Gamma 1 maps each entry to itself. Gamma 2 takes the square root of the input's share of 255:
// entry 64 is 255 * sqrt(64/255) = 127.75, stored as 127, and entry 128 is 180.66, stored as 180,
// so fractions are dropped. The ends 0 and 255 stay fixed.
TEST(GammaTable, WorkedEntries) {
    std::array<uint8_t, 256> table{};
    ZQGammaMakeTable(1.0f, table.data());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[size_t(i)], i) << i;
    ZQGammaMakeTable(2.0f, table.data());
    EXPECT_EQ(table[64], 127);
    EXPECT_EQ(table[128], 180);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
}

TEST(GammaThroughPoint, EdgesAndWorkedValue) {
    struct Row {
        const char* name;
        int in, out;
        float gamma;
    };
    // On an edge one of the logarithms is zero or has no finite value, so these points get fixed
    // answers: 5.0 at the left or top, 0.2 at the bottom or right, and 1.0 in the two corners that
    // the straight line passes through. The point (300, -4) is treated as (255, 0).
    const Row rows[] = {
        {"left edge", 0, 128, 5.0f},     {"left edge, top", 0, 255, 5.0f},  {"bottom edge", 128, 0, 0.2f},
        {"bottom edge, right", 255, 0, 0.2f}, {"right edge", 255, 100, 0.2f}, {"top edge", 100, 255, 5.0f},
        {"both zero", 0, 0, 1.0f},       {"both full", 255, 255, 1.0f},     {"beyond the ends", 300, -4, 0.2f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ZQGammaThroughPoint(row.in, row.out), row.gamma);
    }
    // Inside the square the gamma is ln(in/255) / ln(out/255): for (64, 128) that is -1.3824 /
    // -0.6892 = 2.0057. Swapping the two coordinates gives the reciprocal.
    EXPECT_NEAR(ZQGammaThroughPoint(64, 128), 2.0057f, 0.0001f);
    EXPECT_NEAR(ZQGammaThroughPoint(128, 64), 1.0f / 2.0057f, 0.0001f);
}

TEST(CustomGammaNameRecord, GoldenBytes) {
    const QByteArray record = ZQCustomGammaNameRecord(QStringLiteral("Ab\u00e9"));
    ASSERT_EQ(record.size(), 64);
    const uint16_t a = u'A', b = u'b', e = 0x00E9;
    QByteArray expected(64, '\0');
    // The first byte counts UTF-16 units, not bytes. The units follow from offset 1, which is not
    // aligned for a 16-bit access, hence the memcpy calls; the unused rest of the record must be
    // zero.
    expected[0] = 3;
    std::memcpy(expected.data() + 1, &a, 2);
    std::memcpy(expected.data() + 3, &b, 2);
    std::memcpy(expected.data() + 5, &e, 2);
    EXPECT_EQ(record, expected);

    bool present = false;
    EXPECT_EQ(ZQCustomGammaNameFromRecord(reinterpret_cast<const uint8_t*>(record.constData()), 64, &present),
              QStringLiteral("Ab\u00e9"));
    EXPECT_TRUE(present);
}

// The count byte and 31 units of two bytes fill 63 of the 64 bytes, so a 32nd unit has no room and
// is dropped.
TEST(CustomGammaNameRecord, LongNamesKeep31UnitsAndEmptyRecordsNoName) {
    const QString name(32, QLatin1Char('x'));
    const QByteArray record = ZQCustomGammaNameRecord(name);
    EXPECT_EQ(uint8_t(record[0]), 31);
    bool present = true;
    EXPECT_EQ(ZQCustomGammaNameFromRecord(reinterpret_cast<const uint8_t*>(record.constData()), 64, &present),
              name.left(31));

    const uint8_t empty[66] = {};
    // A count of zero means that no name is stored. The flag has to be written as false too, not
    // just left as the caller had it.
    EXPECT_TRUE(ZQCustomGammaNameFromRecord(empty, sizeof empty, &present).isEmpty());
    EXPECT_FALSE(present);

    // A count past the record's end reads only what the record holds.
    uint8_t bad[9] = {200, 'a', 0, 'b', 0, 'c', 0, 'd', 0};
    // 200 units would take 401 bytes, but the 8 bytes after the count hold four, so the size
    // passed in limits the read.
    EXPECT_EQ(ZQCustomGammaNameFromRecord(bad, sizeof bad, &present), QStringLiteral("abcd"));
}

// Not all defaults are zero: GrayToBin starts at -1 and Orientation at 1, so a record that is
// merely zero-filled would fail.
TEST(ImageFilterDictionary, AbsentKeysKeepTheDriversDefaults) {
    const SImageFilterParam f = ZQToneImageFilterParam({});
    EXPECT_EQ(f.Brightness, 0);
    EXPECT_EQ(f.Contrast, 0);
    EXPECT_EQ(f.GrayToBin, -1);
    EXPECT_EQ(f.Orientation, 1);
    EXPECT_EQ(f.EmphasisEdge, 0u);
    EXPECT_FALSE(f.HasGammaTable());
}

TEST(ImageFilterDictionary, NumbersAndTablesReachTheRecord) {
    QByteArray red(256, '\0');
    // A falling table shows at its two ends that the order is kept and that bytes above 127
    // survive the signed char.
    for (int i = 0; i < 256; ++i) red[i] = char(255 - i);
    const QVariantMap d{{ZQToneKey::Brightness, 200},
                        {ZQToneKey::Contrast, 6},
                        {ZQToneKey::GrayToBin, 8},
                        {ZQToneKey::Inverse, 1},
                        {ZQToneKey::RedGammaTable, red},
                        {ZQToneKey::GreenGammaTable, QByteArray(255, '\x7f')},  // not a whole table
                        {ZQToneKey::EmphasisEdge, int32_t((3u << 16) | 1u)},
                        {ZQToneKey::Orientation, 3},
                        {ZQToneKey::ColorSaturation, 1},
                        {ZQToneKey::TextImageDirection, 1},
                        {ZQToneKey::AutoResolution, 1},
                        {ZQToneKey::EPubFilter, 2},
                        {ZQToneKey::CheckBlankPage, qint64(0x1234'0001)}};
    const SImageFilterParam f = ZQToneImageFilterParam(d);
    EXPECT_EQ(f.Brightness, 200);
    EXPECT_EQ(f.Contrast, 6);
    EXPECT_EQ(f.GrayToBin, 8);
    EXPECT_EQ(f.Inverse, 1);
    ASSERT_TRUE(f.hasRedGammaTable);
    EXPECT_EQ(f.RedGammaTable[0], 255);
    EXPECT_EQ(f.RedGammaTable[255], 0);
    // The green table is one byte short of 256 and is left out as a whole; its flag stays false
    // just like that of the grey table, which was never given.
    EXPECT_FALSE(f.hasGreenGammaTable);
    EXPECT_FALSE(f.hasGrayGammaTable);
    // Two 16-bit halves travel in one number: 3 in the upper half and 1 in the lower make 0x30001.
    EXPECT_EQ(f.EmphasisEdge, 0x30001u);
    EXPECT_EQ(f.Orientation, 3);
    EXPECT_EQ(f.ColorSaturation, 1);
    EXPECT_EQ(f.TextImageDirection, 1);
    EXPECT_EQ(f.AutoResolution, 1);
    EXPECT_EQ(f.EPubFilter, 2);
    EXPECT_EQ(f.CheckBlankPage, 0x12340001u);
}
