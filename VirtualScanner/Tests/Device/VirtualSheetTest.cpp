// Sheets: generated pages and PNM files, and where they lie on the feed.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <utility>

#include "KdTestEnv.h"
#include "VirtualSheet.h"

using VirtualScanner::VirtualSheet;

namespace {
std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = kdtest::privateHome() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Counts dark and light points over a grid of the sheet's front.
std::pair<int, int> InkAndPaper(const VirtualSheet& s, int side = 0) {
    int ink = 0, paper = 0;
    for (double y = 0; y < s.feedLength(); y += 7)
        for (double x = 0; x < 10208; x += 13) {
            double r = s.atFeed(side, x, y, 1, 10208);
            if (r < 0) continue;
            (r < 0.3 ? ink : paper) += 1;
        }
    return {ink, paper};
}
}  // namespace

TEST(VirtualSheet, GeneratedKindsHaveTheirSizesAndLooks) {
    auto text = VirtualSheet::Parse("gen:text", nullptr);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->width(), 9921u);
    EXPECT_EQ(text->length(), 14031u);
    auto [ink, paper] = InkAndPaper(*text);
    EXPECT_GT(ink, 100);
    EXPECT_GT(paper, ink * 3);

    auto blank = VirtualSheet::Parse("gen:blank", nullptr);
    EXPECT_EQ(InkAndPaper(*blank).first, 0);
    EXPECT_EQ(InkAndPaper(*blank, 1).first, 0);

    auto slant = VirtualSheet::Parse("gen:slant", nullptr);
    EXPECT_GT(slant->feedLength(), slant->length() + 400);
    // The corner of the feed next to the leading edge is backing for a slanted sheet.
    EXPECT_LT(slant->atFeed(0, (10208 - 9921) / 2.0 + 5, 5, 0, 10208), 0);
    EXPECT_GE(text->atFeed(0, (10208 - 9921) / 2.0 + 5, 5, 0, 10208), 0);

    auto card = VirtualSheet::Parse("gen:card", nullptr);
    EXPECT_TRUE(card->isCard());
    EXPECT_EQ(card->length(), 2551u);
    EXPECT_EQ(VirtualSheet::Parse("gen:long", nullptr)->length(), 48000u);

    // Seeds change the text.
    auto a = VirtualSheet::Parse("gen:text:1", nullptr), b = VirtualSheet::Parse("gen:text:2", nullptr);
    int differ = 0;
    for (double y = 1800; y < 4000; y += 11)
        for (double x = 1500; x < 8000; x += 17)
            differ += (a->atFeed(0, x, y, 0, 10208) < 0.3) != (b->atFeed(0, x, y, 0, 10208) < 0.3);
    EXPECT_GT(differ, 50);
}

TEST(VirtualSheet, ReadsPnmFilesForBothSides) {
    // 2 x 2 colour: red, green / blue, white (maxval 255), raw form.
    std::string p6 = "P6\n# comment\n2 2\n255\n";
    p6 += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    const std::string front = WriteFile("front.ppm", p6);
    const std::string back = WriteFile("back.pgm", "P2 2 1 10\n0 10\n");
    std::string error;
    auto sheet = VirtualSheet::Parse(front + "," + back, &error);
    ASSERT_TRUE(sheet) << error;
    EXPECT_EQ(sheet->width(), 8u);  // 300 dpi pixels in 1/1200 inch
    EXPECT_EQ(sheet->length(), 8u);
    const double left = (100 - 8) / 2.0;
    EXPECT_DOUBLE_EQ(sheet->atFeed(0, left + 1, 1, 0, 100), 1.0);   // red pixel, red channel
    EXPECT_DOUBLE_EQ(sheet->atFeed(0, left + 1, 1, 1, 100), 0.0);
    EXPECT_DOUBLE_EQ(sheet->atFeed(0, left + 5, 5, 2, 100), 1.0);   // white
    EXPECT_LT(sheet->atFeed(0, left - 1, 1, 0, 100), 0.0);          // off the sheet

    const std::string p5 = WriteFile("grey.pgm", std::string("P5 3 1 65535\n\x00\x00\x80\x00\xFF\xFF", 19));
    auto grey = VirtualSheet::Parse(p5, &error);
    ASSERT_TRUE(grey) << error;
    EXPECT_NEAR(grey->atFeed(0, (100 - 12) / 2.0 + 5, 1, 0, 100), 32768.0 / 65535, 1e-9);
}

TEST(VirtualSheet, RefusesWhatItCannotRead) {
    std::string error;
    EXPECT_FALSE(VirtualSheet::Parse("gen:paper", &error));
    EXPECT_NE(error.find("unknown"), std::string::npos);
    EXPECT_FALSE(VirtualSheet::Parse("gen:text:x", &error));
    EXPECT_FALSE(VirtualSheet::Parse(kdtest::privateHome() + "/missing.pgm", &error));
    EXPECT_FALSE(VirtualSheet::Parse(WriteFile("bad.pgm", "P7 1 1 255\n"), &error));
    EXPECT_FALSE(VirtualSheet::Parse(WriteFile("short.pgm", "P5 4 4 255\nab"), &error));
    EXPECT_NE(error.find("truncated"), std::string::npos);
    EXPECT_FALSE(VirtualSheet::Parse(WriteFile("huge.pgm", "P5 100000 100000 255\n"), &error));
    EXPECT_FALSE(VirtualSheet::Parse(WriteFile("range.pgm", "P2 1 1 10\n11\n"), &error));
    EXPECT_FALSE(VirtualSheet::Parse(WriteFile("zero.pgm", "P2 0 1 10\n"), &error));
}

TEST(VirtualSheet, EdgesCastAThinShadowOnTheBacking) {
    constexpr double kFeed = 10208, kBacking = 0.1;
    const double shadow = kBacking * VirtualSheet::kShadowShare;
    auto text = VirtualSheet::Parse("gen:text", nullptr);
    const double mid = kFeed / 2, len = text->feedLength();
    const double d = VirtualSheet::kShadowWidth;
    // Just before the leading edge and just after the trailing edge: the shadow line.
    EXPECT_DOUBLE_EQ(text->seenAt(0, mid, -1, 0, kFeed, kBacking), shadow);
    EXPECT_DOUBLE_EQ(text->seenAt(0, mid, -(d - 1), 0, kFeed, kBacking), shadow);
    EXPECT_DOUBLE_EQ(text->seenAt(0, mid, len + 1, 0, kFeed, kBacking), shadow);
    EXPECT_DOUBLE_EQ(text->seenAt(1, mid, -1, 2, kFeed, kBacking), shadow);
    // Farther out, and beside the sheet: the plain backing.
    EXPECT_DOUBLE_EQ(text->seenAt(0, mid, -(d + 1), 0, kFeed, kBacking), kBacking);
    EXPECT_DOUBLE_EQ(text->seenAt(0, mid, len + d + 1, 0, kFeed, kBacking), kBacking);
    EXPECT_DOUBLE_EQ(text->seenAt(0, 5, -1, 0, kFeed, kBacking), kBacking);
    EXPECT_DOUBLE_EQ(text->seenAt(0, 5, len / 2, 0, kFeed, kBacking), kBacking);
    // With both faces lit each sensor sees one edge's shadow only.
    using Shadows = VirtualSheet::Shadows;
    EXPECT_DOUBLE_EQ(text->seenAt(0, mid, -1, 0, kFeed, kBacking, Shadows::Trailing), kBacking);
    EXPECT_DOUBLE_EQ(text->seenAt(0, mid, len + 1, 0, kFeed, kBacking, Shadows::Trailing), shadow);
    EXPECT_DOUBLE_EQ(text->seenAt(1, mid, -1, 0, kFeed, kBacking, Shadows::Leading), shadow);
    EXPECT_DOUBLE_EQ(text->seenAt(1, mid, len + 1, 0, kFeed, kBacking, Shadows::Leading), kBacking);
    // On the sheet: what the sheet shows.
    EXPECT_DOUBLE_EQ(text->seenAt(0, mid, 1, 0, kFeed, kBacking), text->atFeed(0, mid, 1, 0, kFeed));

    // A slanted sheet's shadow follows its leading edge down across the feed.
    auto slant = VirtualSheet::Parse("gen:slant", nullptr);
    const double t = slant->slantDegrees() * M_PI / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    auto onFeed = [&](double u, double v) {
        const double du = u - slant->width() / 2.0, dv = v - slant->length() / 2.0;
        return std::pair{c * du - s * dv + kFeed / 2, s * du + c * dv + slant->feedLength() / 2.0};
    };
    for (double u : {200.0, slant->width() / 2.0, slant->width() - 200.0}) {
        const auto [x, y] = onFeed(u, -d / 2);
        EXPECT_DOUBLE_EQ(slant->seenAt(0, x, y, 1, kFeed, kBacking), shadow) << u;
        const auto [ox, oy] = onFeed(u, -d - 8);
        EXPECT_DOUBLE_EQ(slant->seenAt(0, ox, oy, 1, kFeed, kBacking), kBacking) << u;
    }
}

TEST(VirtualSheet, SlantIsChosenPerSheet) {
    const std::string file = WriteFile("slant.pgm", "P2 4 2 10\n0 10 0 10\n10 0 10 0\n");
    struct Case {
        std::string source;
        double degrees;
        uint32_t seed;   // of the generated text; 0 for files
    };
    const Case cases[] = {
        {"gen:slant", 3.0, 1},          {"gen:slant:-7.5", -7.5, 1},   {"gen:slant:10:4", 10.0, 4},
        {"gen:slant:0", 0.0, 1},        {"gen:text@-7.5", -7.5, 1},    {"gen:text:2@3", 3.0, 2},
        {"gen:slant@+4", 4.0, 1},       {"gen:card@45", 45.0, 1},      {file + "@3", 3.0, 0},
        {file + "," + file + "@-2.25", -2.25, 0},                      {file, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string error;
        auto sheet = VirtualSheet::Parse(c.source, &error);
        ASSERT_TRUE(sheet) << error;
        EXPECT_DOUBLE_EQ(sheet->slantDegrees(), c.degrees);
        EXPECT_EQ(sheet->name(), c.source);
        const double t = c.degrees * M_PI / 180.0;
        EXPECT_NEAR(sheet->feedLength(), sheet->width() * std::fabs(std::sin(t)) + sheet->length() * std::cos(t), 1.0);
        if (c.seed) {
            // The same text as the straight sheet of that seed, where the sheet's centre lies.
            auto straight = VirtualSheet::Generate(sheet->kind(), c.seed);
            EXPECT_DOUBLE_EQ(sheet->atFeed(0, 10208 / 2.0, sheet->feedLength() / 2.0, 1, 10208),
                             straight->atFeed(0, 10208 / 2.0, straight->feedLength() / 2.0, 1, 10208));
        }
    }
    // Positive degrees turn the sheet clockwise as its front is seen: its top-right corner
    // reaches the sensor later than its top-left one. The back is the same sheet at the same
    // place on the feed.
    auto turned = VirtualSheet::Parse("gen:blank@5", nullptr);
    const double mid = 10208 / 2.0, half = 3000;
    auto firstLine = [&](int side, double x) {
        double y = 0;
        while (y < turned->feedLength() && turned->atFeed(side, x, y, 1, 10208) < 0) y += 1;
        return y;
    };
    EXPECT_GT(firstLine(0, mid + half), firstLine(0, mid - half) + 400);
    for (double x : {mid - half, mid, mid + half}) EXPECT_EQ(firstLine(1, x), firstLine(0, x)) << x;

    for (const char* bad : {"gen:slant:x", "gen:slant:46", "gen:slant:1e1", "gen:text@", "gen:text@3.x",
                            "gen:slant:3@3", "gen:slant:3:1:2", "gen:text:1:2", "gen:text@-90", "gen:slant:nan"}) {
        std::string error;
        EXPECT_FALSE(VirtualSheet::Parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // An '@' that is not a slant belongs to the file's name.
    std::string error;
    EXPECT_FALSE(VirtualSheet::Parse(file + "@x", &error));
    EXPECT_NE(error.find("@x"), std::string::npos) << error;
}
