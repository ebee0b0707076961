// The name and halftone records, the area arithmetic and the paper list helpers.
#include <gtest/gtest.h>

#include <QFile>

#include <bit>

#include "CDataSourcePreferences.h"
#include "ui/ZQAreaGeometry.h"
#include "ui/ZQPaperList.h"
#include "ui/ZQPaperRecords.h"

// A name record is a count byte followed by UTF-16 units, low byte first, so unit i sits at bytes
// 1 + 2i and 2 + 2i. The third unit here starts at byte 5.
TEST(NameRecord, GoldenBytes) {
    static_assert(std::endian::native == std::endian::little, "the golden bytes are written for a little-endian host");
    const ZQNameRecord record = ZQPaperMakeNameRecord(QStringLiteral("Ab\u00e9"));
    ZQNameRecord expected{};
    expected[0] = 3;
    expected[1] = 'A';
    expected[3] = 'b';
    expected[5] = 0xE9;
    EXPECT_EQ(record, expected);
    EXPECT_EQ(ZQPaperNameFromRecord(record.data(), record.size()), QStringLiteral("Ab\u00e9"));
}

TEST(NameRecord, EmptyNameIsAllZero) {
    EXPECT_EQ(ZQPaperMakeNameRecord(QString()), ZQNameRecord{});
    const ZQNameRecord zero{};
    EXPECT_TRUE(ZQPaperNameFromRecord(zero.data(), zero.size()).isEmpty());
}

// Forty units go in and 32 stay. The last one, index 31, has its low byte at 1 + 62 = 63 and its
// high byte at 64, so byte 65 lies behind the text and has to remain zero.
TEST(NameRecord, LongNamesAreCutToThirtyTwoUnits) {
    const QString name(40, QLatin1Char('x'));
    const ZQNameRecord record = ZQPaperMakeNameRecord(name);
    EXPECT_EQ(record[0], 32);
    EXPECT_EQ(record[1 + 2 * 31], 'x');
    EXPECT_EQ(record[65], 0);
    EXPECT_EQ(ZQPaperNameFromRecord(record.data(), record.size()), name.left(32));
}

// The count byte alone must not decide how far the reader goes. It stops at 32 units, or earlier
// when the given size holds fewer: 7 bytes less the count byte leave 6, which is 3 units.
TEST(NameRecord, ACountBeyondTheRecordIsBounded) {
    ZQNameRecord record{};
    record[0] = 255;  // the full-automatic marker of the favourite name
    // Odd bytes are low halves and even bytes high halves, so the units read as 'z' and no zero
    // unit ends the name early.
    for (size_t i = 1; i < record.size(); ++i) record[i] = (i % 2 == 1) ? 'z' : 0;
    EXPECT_EQ(ZQPaperNameFromRecord(record.data(), record.size()).size(), 32);
    EXPECT_EQ(ZQPaperNameFromRecord(record.data(), 7).size(), 3);
}

// Unlike a name, this text takes one byte per character: the count at byte 0, the characters at 1
// to 15 and a zero at 16. The comparison insists on that zero, so changing byte 16 breaks the
// match although count and characters still agree.
TEST(HalftoneRecord, ErrorDiffusionIsCountedAndTerminated) {
    const ZQHalftoneRecord record = ZQPaperMakeHalftoneRecord("Error Diffusion");
    EXPECT_EQ(record[0], 15);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 1), 15), "Error Diffusion");
    EXPECT_EQ(record[16], 0);
    EXPECT_TRUE(ZQPaperHalftoneRecordIs(record.data(), record.size(), "Error Diffusion"));
    EXPECT_FALSE(ZQPaperHalftoneRecordIs(record.data(), record.size(), "None"));
    ZQHalftoneRecord unterminated = record;
    unterminated[16] = 'x';
    EXPECT_FALSE(ZQPaperHalftoneRecordIs(unterminated.data(), unterminated.size(), "Error Diffusion"));
}

// ----- orientation -----

struct OrientationCase {
    const char* name;
    int orientation;
    ZQAreaRect crop;
    // Size of the frame the crop is measured in. For the quarter turns that is the turned page, so
    // its sides are swapped against the area's frame.
    double baseWidth, baseHeight;
    ZQAreaRect area;
};

class AreaOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(AreaOrientation, CropToAreaAndBack) {
    const OrientationCase& c = GetParam();
    ZQAreaRect area;
    ASSERT_TRUE(ZQAreaFromCrop(c.orientation, c.crop, c.baseWidth, c.baseHeight, &area));
    EXPECT_EQ(area, c.area);
    EXPECT_EQ(ZQAreaCropFromArea(c.orientation, area, c.baseWidth, c.baseHeight), c.crop);
}

// Rectangles are x, y, width, height. A half turn mirrors both axes: 10208 - 1000 - 3000 = 6208
// and 16800 - 2000 - 4000 = 10800. Orientation 2 swaps the axes and mirrors the crop's x: y =
// 16800 - 1000 - 3000 = 12800. Orientation 4 swaps them and mirrors the crop's y: x = 10208 - 2000
// - 4000 = 4208.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaOrientation,
    ::testing::Values(OrientationCase{"Upright", 1, {1000, 2000, 3000, 4000}, 10208, 16800, {1000, 2000, 3000, 4000}},
                      // a 10208 x 16800 page shown turned a quarter
                      OrientationCase{"QuarterTurn", 2, {1000, 2000, 3000, 4000}, 16800, 10208, {2000, 12800, 4000, 3000}},
                      OrientationCase{"HalfTurn", 3, {1000, 2000, 3000, 4000}, 10208, 16800, {6208, 10800, 3000, 4000}},
                      OrientationCase{"QuarterBack", 4, {1000, 2000, 3000, 4000}, 16800, 10208, {4208, 1000, 4000, 3000}}),
    [](const auto& info) { return std::string(info.param.name); });

// With orientation 0 the forward call reports failure and leaves the caller's rectangle as it was.
// The way back has no failure result, so with 7 it returns its input unchanged.
TEST(AreaOrientationOther, UnknownOrientationWritesNothingAndShowsUpright) {
    ZQAreaRect area{1, 2, 3, 4};
    EXPECT_FALSE(ZQAreaFromCrop(0, {5, 6, 7, 8}, 100, 100, &area));
    EXPECT_EQ(area, (ZQAreaRect{1, 2, 3, 4}));
    EXPECT_EQ(ZQAreaCropFromArea(7, {5, 6, 7, 8}, 100, 100), (ZQAreaRect{5, 6, 7, 8}));
}

// The limit is 64 * 1200 / dpi in 1/1200 inch, so 200 dpi gives 384. A resolution of zero yields 0
// instead of a division by it.
TEST(AreaUnits, MinimumCropIsSixtyFourPixels) {
    EXPECT_EQ(ZQAreaMinCropSize(200), 384);
    EXPECT_EQ(ZQAreaMinCropSize(300), 256);
    EXPECT_EQ(ZQAreaMinCropSize(600), 128);
    EXPECT_EQ(ZQAreaMinCropSize(0), 0);
}

struct UnitTextCase {
    const char* name;
    int unit;
    double value;
    double dpi;
    const char* area;
    const char* paper;
};

class UnitText : public ::testing::TestWithParam<UnitTextCase> {};

TEST_P(UnitText, AreaAndPaperTexts) {
    const UnitTextCase& c = GetParam();
    EXPECT_EQ(ZQAreaSizeText(c.unit, c.value, c.dpi), QString::fromLatin1(c.area));
    EXPECT_EQ(ZQPaperSizeText(c.unit, static_cast<float>(c.value), static_cast<float>(c.dpi)), QString::fromLatin1(c.paper));
}

// Values are in 1/1200 inch. Pixels are cut, not rounded: 2362 * 200 / 1200 = 393.67 shows as 393.
// Inches and millimetres are rounded to two decimals: 10208 / 1200 = 8.5067 gives 8.51, and 2362 /
// 1200 * 25.4 = 49.996 gives 50.00.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitText,
    ::testing::Values(UnitTextCase{"PixelsAt200", 0, 2362, 200, "393", "393"},
                      // the area never shows fewer than 64 pixels; the paper panel has no such floor
                      UnitTextCase{"SmallAreaAt300", 0, 200, 300, "64", "50"},
                      UnitTextCase{"InchOfPhysicalWidth", 1, 10208, 200, "8.51", "8.51"},
                      UnitTextCase{"MillimetresOfPhysicalWidth", 2, 10208, 200, "216.07", "216.07"},
                      UnitTextCase{"SmallestPaperInMillimetres", 2, 2362, 200, "50.00", "50.00"},
                      UnitTextCase{"SmallestPaperInInch", 1, 2362, 200, "1.97", "1.97"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten millimetres are 10 * 1200 / 25.4 = 472.44. Pixels do not survive a round trip, because the
// fraction is cut on display: 2362 shows as 393 at 200 dpi, and 393 converts back to 2358.
TEST(AreaUnits, TypedValuesConvertToTwelveHundredths) {
    EXPECT_NEAR(ZQAreaFromUnit(kZQUnitMillimetre, 10, 200), 472.4409, 1e-3);
    EXPECT_DOUBLE_EQ(ZQAreaFromUnit(kZQUnitInch, 1.5, 200), 1800);
    EXPECT_DOUBLE_EQ(ZQAreaFromUnit(kZQUnitPixels, 300, 300), 1200);
    EXPECT_FLOAT_EQ(ZQPaperFromUnit(kZQUnitMillimetre, 10, 200), 472.44095f);
    EXPECT_FLOAT_EQ(ZQPaperFromUnit(kZQUnitPixels, 393, 200), 2358.0f);
}

TEST(AreaUnits, MarginTexts) {
    EXPECT_EQ(ZQAreaMarginText(kZQUnitPixels, 10, 300), QStringLiteral("118"));
    EXPECT_EQ(ZQAreaMarginText(kZQUnitInch, 10, 300), QStringLiteral("0.39\""));
    EXPECT_EQ(ZQAreaMarginText(kZQUnitMillimetre, 10, 300), QStringLiteral("10mm"));
    EXPECT_EQ(ZQAreaUnitLabel(kZQUnitInch), QStringLiteral("\""));
    EXPECT_EQ(ZQAreaUnitLabel(kZQUnitMillimetre), QStringLiteral("mm"));
    EXPECT_TRUE(ZQAreaUnitLabel(kZQUnitPixels).isEmpty());
    EXPECT_EQ(ZQAreaMaxLength(kZQUnitMillimetre), 7);
    EXPECT_EQ(ZQAreaAllowedCharacters(kZQUnitPixels), QStringLiteral("0123456789"));
}

TEST(AreaUnits, UnparsableTextFallsBackToItsLeadingNumber) {
    EXPECT_DOUBLE_EQ(ZQAreaParseNumber(QStringLiteral("12.5")), 12.5);
    EXPECT_DOUBLE_EQ(ZQAreaParseNumber(QStringLiteral("7.25mm")), 7.25);
    EXPECT_DOUBLE_EQ(ZQAreaParseNumber(QStringLiteral("abc")), 0.0);
}

TEST(AreaUnits, TypedNumbersAreReadAsTheLocaleWritesThem) {
    struct Row {
        const char* name;
        const char* locale;
        const char* text;
        double value;
    };
    // Reading stops at the first character that cannot continue a number in the row's locale:
    // "1,234" gives 1 in en_US and "2.5" gives 2 in de_DE. Where the locale finds no number, the C
    // form is tried, which turns ".5" into 0.5.
    const Row rows[] = {
        {"english point", "en_US", "2.5", 2.5},
        {"english comma is no grouping", "en_US", "1,234", 1.0},
        {"german comma", "de_DE", "2,5", 2.5},
        {"german point ends the number", "de_DE", "2.5", 2.0},
        {"unit after the number", "de_DE", "12,75mm", 12.75},
        {"leading spaces and a sign", "en_US", "  -3.5", -3.5},
        {"a separator alone is no number", "de_DE", ",", 0.0},
        {"no digits falls back to a C number", "de_DE", ".5", 0.5},
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(ZQAreaParseNumber(QString::fromLatin1(row.text), QLocale(QString::fromLatin1(row.locale))),
                         row.value)
            << row.name;
}

// ----- paper lists -----

namespace {
QVariantMap Paper(const QString& name, double width, double height) {
    return {{kZQPaperNameKey, name}, {kZQPaperWidthKey, width}, {kZQPaperHeightKey, height}};
}
}  // namespace

// The bare name counts as the first, so numbering starts at -2 and the next free name here is
// "Untitled-3".
TEST(PaperList, UntitledNameSkipsTakenNumbers) {
    const QVariantList papers{Paper("Untitled", 3000, 3000), Paper("Untitled-2", 3000, 3000)};
    EXPECT_EQ(ZQPaperUntitledName({}, QStringLiteral("Untitled")), QStringLiteral("Untitled"));
    EXPECT_EQ(ZQPaperUntitledName(papers, QStringLiteral("Untitled")), QStringLiteral("Untitled-3"));
}

TEST(PaperList, LimitsApplyMaximumThenMinimum) {
    EXPECT_FLOAT_EQ(ZQPaperLimitWidth(472.44f, 10208), kZQPaperMinWidth);
    EXPECT_FLOAT_EQ(ZQPaperLimitWidth(20000, 10208), 10208);
    EXPECT_FLOAT_EQ(ZQPaperLimitHeight(100, 16800), kZQPaperMinHeight);
    EXPECT_FLOAT_EQ(ZQPaperLimitHeight(5000, 16800), 5000);
}

TEST(PaperList, NameIsTrimmedAndCut) {
    EXPECT_EQ(ZQPaperCleanName(QStringLiteral("  A4  ")), QStringLiteral("A4"));
    EXPECT_EQ(ZQPaperCleanName(QString(40, QLatin1Char('n'))).size(), 32);
}

TEST(PaperList, SizeLookupsByNameAndID) {
    // Both entries share ID and name, so the flag decides which one counts: false takes the first
    // match (100 x 200), true the last (300 x 400). A failed lookup leaves the outputs untouched.
    const QVariantList papers{QVariantMap{{"ID", 5}, {"Name", "B5"}, {"Width", 100}, {"Height", 200}},
                              QVariantMap{{"ID", 5}, {"Name", "B5"}, {"Width", 300}, {"Height", 400}}};
    float w = 0, h = 0;
    ASSERT_TRUE(ZQPaperSizeByID(papers, 5, false, &w, &h));
    EXPECT_EQ(w, 100);
    ASSERT_TRUE(ZQPaperSizeByID(papers, 5, true, &w, &h));
    EXPECT_EQ(h, 400);
    ASSERT_TRUE(ZQPaperSizeByName(papers, "B5", false, &w, &h));
    EXPECT_EQ(w, 100);
    w = -1;
    EXPECT_FALSE(ZQPaperSizeByID(papers, 6, false, &w, &h));
    EXPECT_EQ(w, -1);
}

TEST(PaperList, StoringKeepsTheFilesOtherKeys) {
    // The preferences file outlives a single test, so it is removed first. A missing file reads as
    // an empty list, and storing papers later must merge into the existing keys, not replace the
    // file.
    QFile::remove(CDataSourcePreferences::FilePath());
    EXPECT_TRUE(ZQPaperReadStoredPapers().isEmpty());
    ASSERT_TRUE(CDataSourcePreferences::Write({{"CapDataVersion", 1}, {"FavoriteSettings", QVariantList{1, 2}}}));
    const QVariantList papers{Paper("Card", 4200, 2600)};
    ASSERT_TRUE(ZQPaperStorePapers(papers));
    const auto stored = CDataSourcePreferences::Read();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value("CapDataVersion").toInt(), 1);
    EXPECT_EQ(stored->value("FavoriteSettings").toList().size(), 2);
    EXPECT_EQ(ZQPaperReadStoredPapers().size(), 1);
    EXPECT_EQ(ZQPaperReadStoredPapers().first().toMap().value("Name").toString(), QStringLiteral("Card"));
}
