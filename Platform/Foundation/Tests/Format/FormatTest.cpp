/*
 * Runs tables of format strings and arguments through formatChecked. Rows in the first table must
 * succeed with the exact text; rows in the second must report an error and keep the failing
 * conversion as written. Separate tests cover the variadic helper, independence from the locale,
 * and a format that mixes failing and working conversions.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <clocale>

#include "Foundation/Format.h"

using namespace kd;

namespace {

// One row; its name becomes part of the test name, so it must be unique within the table and use
// letters, digits or underscores.
struct Good {
    const char* name;
    QString format;
    QVariantList args;
    QString expected;
};

class FormatGood : public testing::TestWithParam<Good> {};

TEST_P(FormatGood, FillsAsThePlatformFormatterWould) {
    const Good& c = GetParam();
    const FormatResult r = formatChecked(c.format, c.args);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.text, c.expected);
}

// Negative values given to unsigned conversions wrap at the conversion's width: -1 is 4294967295
// for %u and 18446744073709551615 for %lu. With %05.1f, 2.31 becomes "2.3" and is zero-padded to
// five characters, "002.3". The last row splits its literal before the "2", since a hex escape
// would otherwise swallow that digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatGood,
    testing::Values(
        Good{"object", "Saved %@ files", {QString("3")}, "Saved 3 files"},
        Good{"object_number", "%@/%@", {7, 2.5}, "7/2.5"},
        Good{"object_null", "[%@]", {QVariant()}, "[(null)]"},
        Good{"object_bool", "%@", {true}, "1"},
        Good{"int", "Error %d", {-5}, "Error -5"},
        Good{"int_i_long", "%i %ld %lld", {1, qint64(2), qint64(-3)}, "1 2 -3"},
        Good{"bool_as_int", "%d", {true}, "1"},
        Good{"unsigned_wraps_32", "%u", {-1}, "4294967295"},
        Good{"unsigned_wraps_64", "%lu", {qint64(-1)}, "18446744073709551615"},
        Good{"hex", "0x%08X %x %#x", {0x20000, 255, 16}, "0x00020000 ff 0x10"},
        Good{"octal", "%o", {8}, "10"},
        Good{"float_precision", "%.1f%%", {12.345}, "12.3%"},
        Good{"float_from_int", "%.2f", {3}, "3.00"},
        Good{"float_g_e", "%g %e", {0.5, 1500.0}, "0.5 1.500000e+03"},
        Good{"width_flags", "[%5d][%-5d][%+d][%05.1f]", {42, 42, 7, 2.31}, "[   42][42   ][+7][002.3]"},
        Good{"string", "%s and %S", {QString("a"), QByteArray("b")}, "a and b"},
        Good{"string_width_precision", "[%-4s][%.2@]", {QString("ab"), QString("xyz")}, "[ab  ][xy]"},
        Good{"char", "%c%C%c", {65, QChar(0x3042), QString("z")}, QString::fromUtf8("A\xe3\x81\x82z")},
        Good{"positional", "%2$@ of %1$@", {QString("10"), QString("3")}, "3 of 10"},
        Good{"positional_reuse", "%1$d-%1$d", {4}, "4-4"},
        Good{"percent_only", "100%% done", {}, "100% done"},
        Good{"extra_args_ignored", "%d", {1, 2}, "1"},
        Good{"non_ascii_text", QString::fromUtf8("\xe7\xac\xac%d\xe9\xa0\x81"), {2},
             QString::fromUtf8("\xe7\xac\xac" "2\xe9\xa0\x81")}),
    [](const auto& info) { return std::string(info.param.name); });

struct Bad {
    const char* name;
    QString format;
    QVariantList args;
    QString expected;  // the safe text
};

class FormatBad : public testing::TestWithParam<Bad> {};

TEST_P(FormatBad, ReportsAndLeavesTheConversionAsWritten) {
    const Bad& c = GetParam();
    const FormatResult r = formatChecked(c.format, c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.text, c.expected);
}

// Values are not coerced to fit: 2.5 is refused for %d, not truncated. A conversion that was
// already filled stays filled, so "%d of %d" with one argument gives "1 of %d".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatBad,
    testing::Values(
        Bad{"string_for_int", "Error %d here", {QString("x")}, "Error %d here"},
        Bad{"double_for_int", "%d", {2.5}, "%d"},
        Bad{"int_for_string", "%s", {5}, "%s"},
        Bad{"map_for_float", "%f", {QVariantMap{}}, "%f"},
        Bad{"missing_argument", "%d of %d", {1}, "1 of %d"},
        Bad{"missing_positional", "%3$@", {1, 2}, "%3$@"},
        Bad{"mixed_styles", "%1$d %d", {1, 2}, "1 %d"},
        Bad{"star_width", "%*d", {3, 4}, "%*d"},
        Bad{"pointer", "%p", {1}, "%p"},
        Bad{"unknown", "%k", {1}, "%k"},
        Bad{"dangling_percent", "50%", {}, "50%"},
        Bad{"huge_width", "%99999d", {1}, "%99999d"},
        Bad{"zero_char", "%c", {0}, "%c"},
        Bad{"long_string_for_char", "%c", {QString("ab")}, "%c"},
        Bad{"position_zero", "%0$d", {1}, "%0$d"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Format, VariadicHelperConvertsArguments) {
    EXPECT_EQ(format("%@ scanned %d pages at %.1f", "T20", 12, 0.5), "T20 scanned 12 pages at 0.5");
    EXPECT_EQ(format("%lu", qulonglong(7)), "7");
}

TEST(Format, DecimalPointIgnoresTheProcessLocale) {
    // A default-constructed QLocale copies the current default, which is put back at the end.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string keep = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be unavailable; then this stays C
    EXPECT_EQ(format("%.2f %@", 1.5, 0.25), "1.50 0.25");
    std::setlocale(LC_NUMERIC, keep.c_str());
    QLocale::setDefault(saved);
}

TEST(Format, FirstErrorIsReportedAndLaterConversionsStillFill) {
    const FormatResult r = formatChecked("%s %d %d", {1, 2});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("%s")) << r.error.toStdString();
    // The failing %s still uses up the 1, so the first %d gets 2 and the last finds no argument.
    EXPECT_EQ(r.text, "%s 2 %d");
}

}  // namespace
