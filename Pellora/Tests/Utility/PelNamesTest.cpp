// File-name checks, string helpers, size fitting and the 1-bit line rotation.
#include <gtest/gtest.h>

#include <vector>

#include "PelUtilsMethod.h"

namespace {

// Feeds literal values to PelUtilsMethod helpers and compares the results, with no fixture and no
// files. Several string helpers return an optional, so the tests tell "no result" apart from an
// empty string. The rotation tests fill one destination line per call from a packed 1-bit image,
// and the bits helper unpacks that line so that the expected values read as pixels from left to
// right.
TEST(PelNames, ValidNameRejectsEachForbiddenCharacter) {
    struct Case {
        const char* name;
        QString text;
        bool valid;
    };
    // An empty name counts as valid, so a caller that needs a non-empty name has to test for that
    // itself.
    const Case cases[] = {
        {"colon", QStringLiteral("a:b"), false},
        {"asterisk", QStringLiteral("a*b"), false},
        {"bar", QStringLiteral("a|b"), false},
        {"yen", QStringLiteral("price\u00A5"), false},
        {"slash", QStringLiteral("a/b"), false},
        {"question", QStringLiteral("a?"), false},
        {"angles", QStringLiteral("<a>"), false},
        {"quote", QStringLiteral("say \"hi\""), false},
        {"empty", QString(), true},
        {"space", QStringLiteral("my scan"), true},
        {"accents", QStringLiteral("r\u00E9sum\u00E9 \u00FCber"), true},
    };
    // The row's name is streamed into the message, because a failure inside the loop would
    // otherwise not tell which case broke.
    for (const Case& c : cases) EXPECT_EQ(PelUtilsMethod::isValidNameInString(c.text), c.valid) << c.name;
}

TEST(PelNames, HeadCharDot) {
    EXPECT_TRUE(PelUtilsMethod::isHeadCharDotInString(QStringLiteral(".hidden")));
    EXPECT_FALSE(PelUtilsMethod::isHeadCharDotInString(QStringLiteral("scan.pdf")));
    EXPECT_FALSE(PelUtilsMethod::isHeadCharDotInString(QString()));
}

TEST(PelNames, DeleteSpaceHeadAndTail) {
    EXPECT_EQ(PelUtilsMethod::deleteSpaceHeadAndTail(QStringLiteral("  word  ")), QStringLiteral("word"));
    EXPECT_EQ(PelUtilsMethod::deleteSpaceHeadAndTail(QStringLiteral("\t a b \t")), QStringLiteral("a b"));
    // Line breaks are not white space here.
    EXPECT_EQ(PelUtilsMethod::deleteSpaceHeadAndTail(QStringLiteral(" a\n ")), QStringLiteral("a\n"));
    // Four spaces trim to a string that is present but empty, while a null input gives no value.
    // The ASSERT below stops the test before an empty optional would be dereferenced.
    const auto onlySpaces = PelUtilsMethod::deleteSpaceHeadAndTail(QStringLiteral("    "));
    ASSERT_TRUE(onlySpaces.has_value());
    EXPECT_TRUE(onlySpaces->isEmpty());
    EXPECT_FALSE(PelUtilsMethod::deleteSpaceHeadAndTail(QString()).has_value());
}

TEST(PelNames, DeleteStringRemovesFirstOccurrenceOnly) {
    // The first argument is the text to remove. Taking "bc" at index 1 out of "abcabc" leaves "a"
    // + "abc"; removing both occurrences would give "aa".
    EXPECT_EQ(PelUtilsMethod::deleteString(QStringLiteral("bc"), QStringLiteral("abcabc")), QStringLiteral("aabc"));
    // Without a match the result is no value rather than the unchanged text, so a caller has to
    // keep its own copy.
    EXPECT_FALSE(PelUtilsMethod::deleteString(QStringLiteral("xy"), QStringLiteral("abcabc")).has_value());
    EXPECT_FALSE(PelUtilsMethod::deleteString(QString(), QStringLiteral("abc")).has_value());
}

TEST(PelNames, RangeOfCharacters) {
    using R = PelRange;
    const QString chars = QStringLiteral("/:");
    // A range is location, then length. In "a/b:c" the slash is at 1 and the colon at 3, so the
    // forward search gives {1, 1} and the backward search {3, 1}; one character matches, hence the
    // length 1.
    EXPECT_EQ(PelUtilsMethod::rangeOfCharInStrByOption(chars, QStringLiteral("a/b:c"), 0), (R{1, 1}));
    EXPECT_EQ(PelUtilsMethod::rangeOfCharInStrByOption(chars, QStringLiteral("a/b:c"), PelUtilsMethod::BackwardsSearch),
              (R{3, 1}));
    EXPECT_EQ(PelUtilsMethod::rangeOfCharInStrByOption(chars, QStringLiteral("abc"), 0), (R{R::kNotFound, 0}));
    // An empty set or an empty text gives {0, 0}, not kNotFound. Location 0 therefore means a
    // match only when the length is not 0.
    EXPECT_EQ(PelUtilsMethod::rangeOfCharInStrByOption(QString(), QStringLiteral("abc"), 0), (R{0, 0}));
    EXPECT_EQ(PelUtilsMethod::rangeOfCharInStrByOption(chars, QString(), 0), (R{0, 0}));
    EXPECT_EQ(PelUtilsMethod::rangeOfCharInStrByOption(QStringLiteral("B"), QStringLiteral("abc"),
                                                       PelUtilsMethod::CaseInsensitiveSearch),
              (R{1, 1}));
}

TEST(PelSizes, ResizeKeepRatio) {
    // The smaller ratio decides: 200 / 2000 = 0.1 against 200 / 1000 = 0.2, so 0.1 is used and the
    // size becomes 200 x 100.
    EXPECT_EQ(PelUtilsMethod::resizeKeepRatio({2000, 1000}, {200, 200}), QSizeF(200, 100));
    // Small sizes are enlarged too: the ratios are 10 and 5, and 5 gives 50 x 50.
    EXPECT_EQ(PelUtilsMethod::resizeKeepRatio({10, 10}, {100, 50}), QSizeF(50, 50));
    // A zero width, in the size or in the limit, gives the size back unchanged.
    EXPECT_EQ(PelUtilsMethod::resizeKeepRatio({0, 10}, {100, 50}), QSizeF(0, 10));
    EXPECT_EQ(PelUtilsMethod::resizeKeepRatio({10, 10}, {0, 50}), QSizeF(10, 10));
    // A very thin page keeps at least one pixel on its short side.
    EXPECT_EQ(PelUtilsMethod::resizeKeepRatio({10000, 10}, {50, 50}), QSizeF(50, 1));
}

// The highest bit of a byte is its leftmost pixel: pixel 9 lies in byte 9 / 8 = 1, shifted right
// by 7 - 1 = 6. The line must hold at least count bits.
std::vector<int> bits(const std::vector<std::uint8_t>& line, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back((line[i / 8] >> (7 - i % 8)) & 1);
    return out;
}

TEST(PelRotate, HalfTurnReversesTheRow) {
    // Ten pixels, first two set: 1100000000.
    const std::uint8_t row[2] = {0xC0, 0x00};
    std::vector<std::uint8_t> line(2, 0xFF);  // stale bits must be cleared
    // The second argument picks the destination line. After the image come its width and height in
    // pixels, then the direction: 2 is the half turn, and the quarter turns below use 0 and 1.
    PelUtilsMethod::rotate_Image1Bpp(line.data(), 0, row, 10, 1, 2);
    EXPECT_EQ(bits(line, 10), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    // Ten pixels take two bits of the second byte, so 0x3F covers the six unused ones. They
    // started as ones and pass only if the call cleared them.
    EXPECT_EQ(line[1] & 0x3F, 0) << "bits past the line's end stay clear";

    const std::uint8_t ends[2] = {0x80, 0x40};  // 1000000001
    // The buffer still holds the previous result, in which pixel 8 was set. It has to be cleared
    // now, since this symmetrical row comes back as it was.
    PelUtilsMethod::rotate_Image1Bpp(line.data(), 0, ends, 10, 1, 2);
    EXPECT_EQ(bits(line, 10), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(PelRotate, QuarterTurns) {
    // A 3 x 2 image (width 3, height 2):
    //   row 0: 1 0 0
    //   row 1: 0 1 1
    const std::uint8_t image[2] = {0x80, 0x60};
    // After a quarter turn a line is as long as the image is high, here 2 pixels, so one byte is
    // enough.
    std::vector<std::uint8_t> line(1, 0xFF);
    // Clockwise: destination line a holds column a read from the bottom row up.
    PelUtilsMethod::rotate_Image1Bpp(line.data(), 0, image, 3, 2, 0);
    // Column 0 is 1 over 0, and read from the bottom up it gives 0, 1.
    EXPECT_EQ(bits(line, 2), (std::vector<int>{0, 1}));
    PelUtilsMethod::rotate_Image1Bpp(line.data(), 1, image, 3, 2, 0);
    EXPECT_EQ(bits(line, 2), (std::vector<int>{1, 0}));
    // Counter-clockwise: line a holds column (width - 1 - a) read from the top down.
    PelUtilsMethod::rotate_Image1Bpp(line.data(), 0, image, 3, 2, 1);
    EXPECT_EQ(bits(line, 2), (std::vector<int>{0, 1}));
    PelUtilsMethod::rotate_Image1Bpp(line.data(), 2, image, 3, 2, 1);
    EXPECT_EQ(bits(line, 2), (std::vector<int>{1, 0}));
}

TEST(PelRotate, UnknownDirectionWritesNothing) {
    const std::uint8_t row[1] = {0xFF};
    // The mixed bit pattern would show both a cleared and a filled byte.
    std::uint8_t line[1] = {0x5A};
    PelUtilsMethod::rotate_Image1Bpp(line, 0, row, 8, 1, 3);
    EXPECT_EQ(line[0], 0x5A);
}

}  // namespace
