// The theme engine's tables, theme loading, colours, part selection and control drawing.
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <cmath>
#include <QFile>
#include <set>

#include "Foundation/Bundle.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "ThemeTestSupport.h"

namespace {

// Fully saturated colours, so a pixel read back names the registered image it came from without
// any tolerance. Tests compare them exactly wherever drawing is at full opacity.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0);

}  // namespace

// The multiset keeps duplicates and iterates in ascending order, so comparing it with a running
// counter proves that the two tables together hold 0 to kPartCount - 1 with no gap and no repeat.
// A second 5, for instance, would meet the expected value 6 and fail there.
TEST(KdUITables, LoadEveryPartExactlyOnce) {
    std::multiset<int> parts;
    for (int i = 0; i < KdUI::kBackgroundPartCount; ++i) parts.insert(KdUI::themeBackgroundParts()[i].part);
    for (int i = 0; i < KdUI::kItemPartCount; ++i) parts.insert(KdUI::themeItemParts()[i].part);
    ASSERT_EQ(parts.size(), size_t(KdUI::kPartCount));
    int expected = 0;
    for (int part : parts) EXPECT_EQ(part, expected++);
}

// Parts 204 and 210 are separate slots that load the same image name. Checking n204 against the
// literal first keeps the second check from passing on two empty strings when neither row is
// found.
TEST(KdUITables, Part210LoadsThePart204Image) {
    QString n204, n210;
    for (int i = 0; i < KdUI::kBackgroundPartCount; ++i) {
        const auto& row = KdUI::themeBackgroundParts()[i];
        if (row.part == 204) n204 = row.name;
        if (row.part == 210) n210 = row.name;
    }
    EXPECT_EQ(n204, "32pix_general_selected");
    EXPECT_EQ(n210, n204);
}

// A theme type packs two independent choices: background 0 is dark and 1 is light, item 0 is red
// and 1 is blue. The four cases cover each combination once.
TEST(KdUITables, ThemeTypes) {
    struct Case {
        int type, background, item;
    } cases[] = {{kKdThemeRedDark, 0, 0}, {kKdThemeBlueDark, 0, 1}, {kKdThemeRedLight, 1, 0}, {kKdThemeBlueLight, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(kdBackgroundThemeOfType(c.type), c.background) << c.type;
        EXPECT_EQ(kdItemThemeOfType(c.type), c.item) << c.type;
    }
}

// The background theme decides the suffix of the names, and the item theme decides the colour word
// in them. On background 1 the names end in _white, for the item parts too.
TEST_F(ThemeTest, LightBackgroundThenRedItemsLookUpWhiteNames) {
    set("control_grey_left_white", solidImage(6, 22, kRed));
    set("button_red_selected_left_white", solidImage(8, 24, kGreen));
    set("control_grey_left", solidImage(6, 22, kBlue));
    // The background has to be set before the items, because the item names are built from the
    // background in force when setItemTheme runs.
    KdUI::setBackgroundTheme(1, false);
    KdUI::setItemTheme(0, false);
    EXPECT_TRUE(requested.contains("control_grey_left_white"));
    // Part 108 comes from the item table, so its name carries both choices: red from item theme 0
    // and _white from background 1.
    EXPECT_TRUE(requested.contains("button_red_selected_left_white"));
    EXPECT_FALSE(requested.contains("button_blue_selected_left_white"));
    // The plain control_grey_left is registered in blue, so a lookup that dropped the suffix would
    // show up here as a wrong colour and not just as an empty part.
    EXPECT_EQ(KdUI::partImage(114).pixelColor(0, 0), kRed);
    EXPECT_EQ(KdUI::partImage(108).pixelColor(0, 0), kGreen);
    EXPECT_EQ(KdUI::backgroundTheme(), 1);
}

TEST_F(ThemeTest, BackgroundAloneKeepsTheItemPartsOfTheEarlierBackground) {
    set("button_blue_selected_left", solidImage(8, 24, kBlue));
    set("button_blue_selected_left_white", solidImage(8, 24, kYellow));
    reload(0, 1);
    // Changing the background reloads only the background's own parts. Part 108 keeps the blue
    // image loaded under background 0 until setItemTheme runs, even though the item theme number
    // stays at 1.
    KdUI::setBackgroundTheme(1, false);
    EXPECT_EQ(KdUI::partImage(108).pixelColor(0, 0), kBlue);
    KdUI::setItemTheme(1, false);
    EXPECT_EQ(KdUI::partImage(108).pixelColor(0, 0), kYellow);
}

// A name without an image leaves a null image in its slot, and its size reads as 0 x 0. Part
// numbers outside the table, on either side, give a null image as well, so callers can test
// isNull() for both cases.
TEST_F(ThemeTest, MissingImagesLeaveEmptySlotsOfZeroSize) {
    reload();
    EXPECT_TRUE(KdUI::partImage(114).isNull());
    EXPECT_EQ(KdUI::imageSize(KdUI::partImage(114)), QSizeF(0, 0));
    EXPECT_TRUE(KdUI::partImage(-1).isNull());
    EXPECT_TRUE(KdUI::partImage(213).isNull());
}

// The static text colour is chosen by the kind, which sits in the flags from bit 8 up: 4096 is 16
// << 8, 4352 is 17 << 8 and 4608 is 18 << 8. Kinds 17 and 18 get the title and third colours; the
// other values tried here, 0 and 1234, fall back to the plain static colour.
TEST_F(ThemeTest, TextColoursFollowTheBackground) {
    struct Case {
        int background;
        QColor title, staticText, third;
    } cases[] = {
        {0, QColor(255, 255, 255), QColor(160, 160, 160), QColor(230, 230, 230)},
        {1, QColor(0, 0, 0), QColor(100, 100, 100), QColor(30, 30, 30)},
    };
    for (const auto& c : cases) {
        KdUI::setBackgroundTheme(c.background, false);
        EXPECT_EQ(KdUI::controlTitleColor(), c.title);
        EXPECT_EQ(KdUI::staticTextColor(4096), c.staticText);
        EXPECT_EQ(KdUI::staticTextColor(0), c.staticText);
        EXPECT_EQ(KdUI::staticTextColor(4352), c.title);
        EXPECT_EQ(KdUI::staticTextColor(4608), c.third);
        EXPECT_EQ(KdUI::staticTextColor(1234), c.staticText);
        EXPECT_EQ(KdUI::controlTitleColor().alphaF(), 1.0);
    }
}

TEST_F(ThemeTest, TextShadows) {
    const KdTextShadow grey = KdUI::textShaowWithCalibratedWhite(0.5f, 0.25f);
    // QColor stores its channels as integers, so 0.5 and 0.25 do not come back exactly and need a
    // tolerance.
    EXPECT_NEAR(grey.color.redF(), 0.5, 0.01);
    EXPECT_NEAR(grey.color.alphaF(), 0.25, 0.01);
    EXPECT_EQ(grey.offset, QPointF(0, -1));
    EXPECT_EQ(grey.blurRadius, 1.0);
    KdUI::setBackgroundTheme(1, false);
    // The shadow contrasts with the text, not with the background: black titles on the light
    // background get a white shadow, white titles on the dark one a black shadow.
    EXPECT_EQ(KdUI::textShaowWithAlpha(0.7f).color.red(), 255);
    KdUI::setBackgroundTheme(0, false);
    EXPECT_EQ(KdUI::textShaowWithAlpha(0.7f).color.red(), 0);
    EXPECT_NEAR(KdUI::textShaowWithAlpha(0.7f).color.alphaF(), 0.7, 0.01);
}

// The second argument of the setters decides whether observers are told. With false the parts are
// reloaded silently, which lets a caller change both themes before anything redraws.
TEST_F(ThemeTest, RefreshPostsOneColoursChangedNotificationPerCall) {
    auto& center = kd::NotificationCenter::defaultCenter();
    int count = 0;
    void* object = nullptr;
    auto token = center.addObserver(this, kNSSystemColorsDidChangeNotification, [&](kd::Notification& n) {
        ++count;
        object = n.object;
    });
    KdUI::setBackgroundTheme(1, false);
    KdUI::setItemTheme(0, false);
    EXPECT_EQ(count, 0);
    KdUI::setBackgroundTheme(0, true);
    EXPECT_EQ(count, 1);
    // The sender is the application object, not a theme object, so an observer that filters by
    // sender has to use that.
    EXPECT_EQ(object, QCoreApplication::instance());
    KdUI::setItemTheme(1, true);
    EXPECT_EQ(count, 2);
    KdUI::applyThemeType(kKdThemeRedLight);
    // applyThemeType sets the background and the items as two refreshing calls, so one change of
    // type posts twice and the count goes from 2 to 4.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(KdUI::backgroundTheme(), 1);
    EXPECT_TRUE(requested.contains("control_selected_red_left_white"));
    // The observer captures count and object by reference. It must be removed before the test
    // returns, or a later post would write to locals that no longer exist.
    center.removeObserver(token);
}

// ---- Part selection ---------------------------------------------------------------------------

class PartsWithFlag : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        // Every part gets a distinct image so that a selection can be read back by part.
        auto add = [this](const char* name) { set(name, solidImage(4, 4, Qt::gray)); };
        for (int i = 0; i < KdUI::kBackgroundPartCount; ++i) add(KdUI::themeBackgroundParts()[i].name);
        // Item parts are registered under their blue names only, so they load just while item
        // theme 1 is in force.
        for (int i = 0; i < KdUI::kItemPartCount; ++i) add(KdUI::themeItemParts()[i].blueName);
        // The parts are filled from the registered images at load time, so this has to follow the
        // registrations.
        reload();
    }
    // Part numbers per slot, -1 for no entry.
    std::array<int, 3> selected(KdDrawFlags flags) {
        // Turns a selection back into part numbers. Slots 0, 1 and 2 are the left, middle and
        // right pieces; single-image kinds mostly use slot 0.
        const auto parts = KdUI::partsWithFlag(flags);
        std::array<int, 3> result{-1, -1, -1};
        for (int s = 0; s < 3; ++s) {
            // Reading an absent key would yield a default image, which could match an empty part,
            // so missing slots are skipped and stay -1.
            if (!parts.contains(s)) continue;
            // The scan does not stop at a match, so if two parts compare the same the higher
            // number is reported.
            for (int p = 0; p < KdUI::kPartCount; ++p)
                if (same(parts.value(s), p)) result[size_t(s)] = p;
        }
        return result;
    }
};

// For the grey control each slot owns a run of four parts: normal, focus, selected, selected with
// focus. The left run is 114 to 117, the middle one 118 to 121 and the right one 122 to 125. With
// the item flag the selected flag no longer matters and focus alone picks the second of a pair,
// such as 138 or 139. Kinds for a partial control leave out a slot, and text kinds select no image
// at all.
TEST_F(PartsWithFlag, SelectsByKindAndState) {
    struct Case {
        const char* name;
        KdDrawFlags flags;
        std::array<int, 3> parts;
    } cases[] = {
        {"grey normal", kKdKindGreyControl, {114, 118, 122}},
        {"grey focus", kKdKindGreyControl | kKdDrawFocus, {115, 119, 123}},
        {"grey selected", kKdKindGreyControl | kKdDrawSelected, {116, 120, 124}},
        {"grey selected focus", kKdKindGreyControl | kKdDrawSelected | kKdDrawFocus, {117, 121, 125}},
        {"grey item", kKdKindGreyControl | kKdDrawItem, {138, 140, 142}},
        {"grey item beats selected", kKdKindGreyControl | kKdDrawItem | kKdDrawSelected, {138, 140, 142}},
        {"grey item selected focus", kKdKindGreyControl | 0xB, {139, 141, 143}},
        {"black normal", kKdKindBlackControl, {126, 130, 134}},
        {"left column normal", kKdKindLeftColumnSelection, {-1, -1, -1}},
        {"left column selected", kKdKindLeftColumnSelection | kKdDrawSelected, {-1, 1, -1}},
        {"left column selected focus", kKdKindLeftColumnSelection | kKdDrawSelected | kKdDrawFocus, {-1, 2, -1}},
        {"push selected", kKdKindGreyPushButton | kKdDrawSelected, {108, 110, 112}},
        {"round grey item", kKdKindRoundGreyButton | kKdDrawItem, {152, -1, -1}},
        {"grey left-mid", kKdKindGreyControlLeftMid, {114, 118, -1}},
        {"grey mid-right", kKdKindGreyControlMidRight, {-1, 118, 122}},
        {"black mid-right focus", kKdKindBlackControlMidRight | kKdDrawFocus, {-1, 131, 135}},
        {"scan focus", kKdKindScanButton | kKdDrawFocus, {168, -1, -1}},
        {"scan selected", kKdKindScanButton | kKdDrawSelected, {167, -1, -1}},
        {"radio on", kKdKindRadioButton | kKdDrawItem, {169, -1, -1}},
        {"add selected focus", kKdKindAddButton | kKdDrawSelected | kKdDrawFocus, {175, -1, -1}},
        {"black input left-mid", kKdKindBlackTextInputLeftMid | kKdDrawFocus, {161, 163, -1}},
        {"static text", kKdKindStaticText | kKdDrawSelected, {-1, -1, -1}},
        {"title text", kKdKindStaticTextTitleColor, {-1, -1, -1}},
        {"third text", kKdKindStaticTextThirdColor | kKdDrawItem, {-1, -1, -1}},
        {"top left arrow", kKdKindTopBarLeftArrow, {23, -1, -1}},
        {"top right arrow", kKdKindTopBarRightArrow | kKdDrawSelected, {-1, -1, 30}},
        {"zoom in selected focus", kKdKindToolbarZoomIn | kKdDrawSelected | kKdDrawFocus, {41, -1, -1}},
        {"save to item", kKdKindToolbarSaveTo | kKdDrawItem, {66, -1, -1}},
        {"flags outside the kind ignored", kKdKindGreyControl | kKdDrawFlipped | kKdDrawMenuArrow | kKdDrawDisabled,
         {114, 118, 122}},
    };
    // The case name is printed on failure, and EXPECT lets the remaining rows run, so one wrong
    // entry does not hide others.
    for (const auto& c : cases) EXPECT_EQ(selected(c.flags), c.parts) << c.name;
}

// The kind is a number above the low eight state bits and can be as large as 255 here. A kind past
// the end of the table must give an empty result and not index beyond it.
TEST_F(PartsWithFlag, KindBeyondTheTableGivesNothing) {
    EXPECT_TRUE(KdUI::partsWithFlag(30u << 8).isEmpty());
    EXPECT_TRUE(KdUI::partsWithFlag(255u << 8).isEmpty());
}

// A slot without an image is left out of the result altogether, not stored as a null image, so
// contains() is enough to tell whether there is a piece to draw.
TEST_F(PartsWithFlag, MissingImageLeavesItsSlotOut) {
    images.remove("control_grey_left");
    reload();
    const auto parts = KdUI::partsWithFlag(kKdKindGreyControl);
    EXPECT_FALSE(parts.contains(0));
    EXPECT_TRUE(parts.contains(1));
    EXPECT_TRUE(parts.contains(2));
}

// Icon indexes start at 1 and map to part 176 + index, so 1 is part 177 and 25 is part 201.
// Neighbouring parts 176 and 202 do have images in this fixture, so the nulls for 0 and 26 come
// from a range check and not from missing art.
TEST_F(PartsWithFlag, IconsAndAccessors) {
    EXPECT_TRUE(same(KdUI::iconImageAtIndex(1), 177));
    EXPECT_TRUE(same(KdUI::iconImageAtIndex(25), 201));
    EXPECT_TRUE(KdUI::iconImageAtIndex(0).isNull());
    EXPECT_TRUE(KdUI::iconImageAtIndex(26).isNull());
    EXPECT_TRUE(KdUI::iconImageAtIndex(-3).isNull());
    EXPECT_TRUE(same(KdUI::topPageOrbitImage(), 211));
    EXPECT_TRUE(same(KdUI::topUsbImage(), 212));
    EXPECT_TRUE(same(KdUI::successImage(), 73));
    EXPECT_TRUE(same(KdUI::errorImage(), 72));
    EXPECT_TRUE(same(KdUI::hudWindowTitleImage(), 87));
    EXPECT_TRUE(same(KdUI::imageWithAlertStyle(1), 71));
    // Style 1 has its own image; styles 0 and 2 share the one errorImage returns.
    EXPECT_TRUE(same(KdUI::imageWithAlertStyle(0), 72));
    EXPECT_TRUE(same(KdUI::imageWithAlertStyle(2), 72));
}

TEST_F(ThemeTest, PrefsPluginIconIsLookedUpByItsOwnName) {
    set("general_16", solidImage(16, 16, kRed));
    set("general_32", solidImage(32, 32, kBlue));
    // No reload comes before these calls: the icon is fetched by name and is not one of the loaded
    // parts. True asks for the 16-pixel image, false for the 32-pixel one.
    EXPECT_EQ(KdUI::prefsPluginIcon(true).size(), QSize(16, 16));
    EXPECT_EQ(KdUI::prefsPluginIcon(false).size(), QSize(32, 32));
}

TEST_F(ThemeTest, ControlImageSizeByKind) {
    set("control_black_left", solidImage(7, 21, kRed));
    set("button_round_grey", solidImage(30, 31, kRed));
    set("button_round_black", solidImage(28, 29, kRed));
    set("radio_off", solidImage(16, 17, kRed));
    set("button_grey_left", solidImage(9, 24, kRed));
    reload();
    // The kind selects which single image stands for the control's size: 256 is kind 1, 1024 kind
    // 4, 1280 kind 5 and 2816 kind 11. Each image has different dimensions, so measuring the wrong
    // one cannot pass.
    EXPECT_EQ(KdUI::controlImageSizeWithKind(256), QSizeF(7, 21));
    EXPECT_EQ(KdUI::controlImageSizeWithKind(1024), QSizeF(30, 31));
    EXPECT_EQ(KdUI::controlImageSizeWithKind(1280), QSizeF(28, 29));
    EXPECT_EQ(KdUI::controlImageSizeWithKind(2816), QSizeF(16, 17));
    // Kind 3 reports zero even though button_grey_left is loaded at 9 x 24. Callers have to expect
    // a zero size.
    EXPECT_EQ(KdUI::controlImageSizeWithKind(768), QSizeF(0, 0));
    EXPECT_EQ(KdUI::controlImageSizeWithKind(0), QSizeF(0, 0));
}

TEST_F(ThemeTest, PartsImageCropsAtTheGivenOpacity) {
    // Crops are y-up: (0, 0, 4, 2) is the image's bottom half.
    const QImage image = twoToneImage(4, 4, kRed, kBlue);
    const QImage bottom = KdUI::partsImageWithImage(image, QRectF(0, 0, 4, 2), 1.0f);
    ASSERT_EQ(bottom.size(), QSize(4, 2));
    EXPECT_EQ(bottom.pixelColor(1, 1), kBlue);
    // An empty rectangle stands for the whole image, not for an empty crop. Opacity 0.3 gives an
    // alpha of 0.3 x 255 = 76.5, hence 77 with some room for rounding.
    const QImage faded = KdUI::partsImageWithImage(image, {}, 0.3f);
    ASSERT_EQ(faded.size(), QSize(4, 4));
    EXPECT_NEAR(faded.pixelColor(0, 0).alpha(), 77, 2);
    EXPECT_TRUE(KdUI::partsImageWithImage(QImage(), {}, 1.0f).isNull());
}

// ---- Three-slice drawing -----------------------------------------------------------------------

class ControlDrawing : public ThemeTest {
protected:
    // Ends 6 wide, a middle tile 4 wide, all 10 high, and a 5 x 4 arrow. The pixel positions in
    // the tests below are worked out from these sizes.
    void SetUp() override {
        ThemeTest::SetUp();
        set("control_grey_left", solidImage(6, 10, kRed));
        set("control_grey_mid", solidImage(4, 10, kGreen));
        set("control_grey_right", solidImage(6, 10, kBlue));
        set("16pix_open_menu", solidImage(5, 4, kYellow));
        reload();
    }
};

// A frame taller than the pieces: the ends are centred, and the middle takes their height and
// place, so that its borders continue theirs (no lid above or below the ends).
TEST_F(ControlDrawing, EndsCentredAndTheMiddleAtTheirHeight) {
    // The pieces are 10 high in a frame of 20, so they start at (20 - 10) / 2 = 5 and fill rows 5
    // to 14. Across, the left end covers columns 0 to 5, the middle 6 to 33 and the right end 34
    // to 39.
    const QImage c = render(40, 20, [](QPainter& p) { KdUI::drawControlWithFrame(p, QRectF(0, 0, 40, 20), 0); });
    EXPECT_EQ(at(c, 2, 2).alpha(), 0);
    EXPECT_EQ(at(c, 2, 5), kRed);
    EXPECT_EQ(at(c, 2, 14), kRed);
    EXPECT_EQ(at(c, 2, 15).alpha(), 0);
    EXPECT_EQ(at(c, 6, 4).alpha(), 0);
    EXPECT_EQ(at(c, 6, 5), kGreen);
    EXPECT_EQ(at(c, 33, 14), kGreen);
    EXPECT_EQ(at(c, 33, 15).alpha(), 0);
    EXPECT_EQ(at(c, 34, 7), kBlue);
    EXPECT_EQ(at(c, 39, 17).alpha(), 0);
}

// At any pixel ratio the slices meet on whole device pixels: every column of the middle shows
// the middle piece, with no gap or overlap where it meets an end.
TEST_F(ControlDrawing, SlicesMeetWithoutSeamsAtEveryPixelRatio) {
    QImage middle = solidImage(4, 10, kGreen);
    // The border makes the top row of the tile differ from its body, so a middle drawn at a wrong
    // height could put red into the sampled row.
    for (int x = 0; x < 4; ++x) middle.setPixelColor(x, 0, kRed);  // a top border
    set("control_grey_mid", middle);
    reload();
    for (qreal ratio : {1.0, 1.5, 2.0}) {
        for (qreal x0 : {0.0, 0.5, 1.25}) {
            QImage c(QSize(int(60 * ratio), int(20 * ratio)), QImage::Format_ARGB32_Premultiplied);
            c.setDevicePixelRatio(ratio);
            // A new QImage holds uninitialised memory, so it has to be cleared before anything is
            // blended onto it.
            c.fill(Qt::transparent);
            {
                // The painter lives in its own block so that it has finished before the pixels are
                // read.
                QPainter p(&c);
                KdUI::drawControlWithFrame(p, QRectF(x0, 3, 50, 12), kKdDrawFlipped);
            }
            // The frame starts at y 3 and is 12 high, so the 10-high pieces sit 1 lower, at 4.
            // Adding 5 lands in the middle of them, well away from the border row.
            const int row = int(std::round((3 + 1 + 5) * ratio));  // inside the body
            // The joints lie 6 points in from each end of the 50-point frame, each rounded to a
            // device pixel. With ratio 1.5 and x0 0.5 they are 6.5 x 1.5 = 9.75, so 10, and 44.5 x
            // 1.5 = 66.75, so 67. The middle then owns columns 10 to 66, with red at 9 and blue at
            // 67.
            const int from = int(std::round((x0 + 6) * ratio)), to = int(std::round((x0 + 44) * ratio)) - 1;
            for (int x = from; x <= to; ++x)
                ASSERT_EQ(c.pixelColor(x, row), kGreen) << "ratio " << ratio << " x0 " << x0 << " column " << x;
            ASSERT_EQ(c.pixelColor(from - 1, row), kRed) << ratio << " " << x0;
            ASSERT_EQ(c.pixelColor(to + 1, row), kBlue) << ratio << " " << x0;
        }
    }
}

TEST_F(ControlDrawing, DisabledDrawsEverythingAtPointThree) {
    const QImage c = render(40, 10, [](QPainter& p) {
        KdUI::drawControlWithFrame(p, QRectF(0, 0, 40, 10), kKdDrawDisabled);
    });
    // One sample in each of the three pieces. An overlap or a second blend would raise the alpha
    // above 0.3 x 255.
    for (int x : {2, 20, 37}) EXPECT_NEAR(at(c, x, 5).alpha(), 77, 2) << x;
}

TEST_F(ControlDrawing, FlippedViewStillShowsImagesUpright) {
    set("control_grey_left", twoToneImage(6, 10, kRed, kYellow));
    reload();
    // The flag has to match the painter: 0 for a y-up canvas, kKdDrawFlipped for a y-down one. The
    // two-tone end reveals a mirrored image, which a solid colour would not.
    const QImage yUp = render(20, 10, [](QPainter& p) { KdUI::drawControlWithFrame(p, QRectF(0, 0, 20, 10), 0); });
    const QImage yDown = renderFlipped(20, 10, [](QPainter& p) {
        KdUI::drawControlWithFrame(p, QRectF(0, 0, 20, 10), kKdDrawFlipped);
    });
    // Top row of the canvas in Qt's terms.
    EXPECT_EQ(yUp.pixelColor(2, 1), kRed);
    EXPECT_EQ(yUp.pixelColor(2, 8), kYellow);
    EXPECT_EQ(yDown.pixelColor(2, 1), kRed);
    EXPECT_EQ(yDown.pixelColor(2, 8), kYellow);
}

TEST_F(ControlDrawing, FlippedFrameAwayFromTheOriginStaysInPlace) {
    set("control_grey_left", twoToneImage(6, 10, kRed, kYellow));
    reload();
    // With y 30 the frame no longer coincides with its own mirror image. Flipped about the whole
    // 60-row canvas it would land on rows 20 to 29, which is why row 20 must stay empty while rows
    // 30 to 39 are filled.
    const QImage c = renderFlipped(20, 60, [](QPainter& p) {
        KdUI::drawControlWithFrame(p, QRectF(0, 30, 20, 10), kKdDrawFlipped);
    });
    EXPECT_EQ(c.pixelColor(2, 29).alpha(), 0);
    EXPECT_EQ(c.pixelColor(2, 31), kRed);
    EXPECT_EQ(c.pixelColor(2, 38), kYellow);
    EXPECT_EQ(c.pixelColor(10, 35), kGreen);
    EXPECT_EQ(c.pixelColor(10, 41).alpha(), 0);
    EXPECT_EQ(c.pixelColor(10, 20).alpha(), 0);
}

TEST_F(ControlDrawing, MenuArrowIgnoresTheFrameOrigin) {
    const QImage c = render(80, 20, [](QPainter& p) {
        KdUI::drawControlWithFrame(p, QRectF(30, 5, 40, 10), kKdDrawMenuArrow);
    });
    // w - (5 + 6) = 29, int((10 - 4) / 2) = 3: relative to (0, 0), not to the frame.
    EXPECT_EQ(at(c, 29, 3), kYellow);
    // The arrow is 5 x 4, so from (29, 3) it reaches to (33, 6), its far corner.
    EXPECT_EQ(at(c, 33, 6), kYellow);
    // This is where the arrow would be if the frame's origin were added: 30 + 29 and 5 + 3.
    EXPECT_NE(at(c, 59, 8), kYellow);
}

TEST_F(ControlDrawing, MiddlePatternStartsAtThePatternPhase) {
    QImage striped = solidImage(4, 10, kGreen);
    // Only the tile's first column is red, so each red column on the canvas marks the start of a
    // tile.
    for (int y = 0; y < 10; ++y) striped.setPixelColor(0, y, kRed);
    set("control_grey_mid", striped);
    // Without the ends the middle fills the whole frame, so the pattern can be checked from column
    // 0.
    images.remove("control_grey_left");
    images.remove("control_grey_right");
    reload();
    for (int phase : {0, 1, 3}) {
        const QImage c = render(20, 10, [phase](QPainter& p) {
            // The tiles are anchored to the painter's brush origin and not to the frame, which
            // lets neighbouring controls share one continuous pattern.
            p.setBrushOrigin(QPointF(phase, 0));
            KdUI::drawControlWithFrame(p, QRectF(0, 0, 20, 10), 0);
        });
        // The remainder of a negative number is negative in C++, so 4 is added before the second
        // modulo. With phase 3, x 0 gives -3, then 1, which is green; x 3 gives 0, which is red.
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(at(c, x, 5), ((x - phase) % 4 + 4) % 4 == 0 ? kRed : kGreen) << "phase " << phase << " x " << x;
    }
}

// A missing end takes up no width: the middle starts at column 0, and the right end still covers
// columns 24 to 29.
TEST_F(ControlDrawing, MissingEndDrawsMiddleOnly) {
    images.remove("control_grey_left");
    reload();
    const QImage c = render(30, 10, [](QPainter& p) { KdUI::drawControlWithFrame(p, QRectF(0, 0, 30, 10), 0); });
    EXPECT_EQ(at(c, 0, 5), kGreen);
    EXPECT_EQ(at(c, 25, 5), kBlue);
}

// A point counts only where the drawn image is opaque, so the corners of a round button do not
// react although they lie inside the frame.
TEST_F(ControlDrawing, HitTestFollowsOpaquePixels) {
    set("scan_button_blue", discImage(20, kBlue));
    reload();
    const KdDrawFlags scan = kKdKindScanButton;
    EXPECT_TRUE(KdUI::hitTest(QPointF(10, 10), QRectF(0, 0, 20, 20), scan));
    EXPECT_FALSE(KdUI::hitTest(QPointF(1, 1), QRectF(0, 0, 20, 20), scan));
    EXPECT_FALSE(KdUI::hitTest(QPointF(19, 19), QRectF(0, 0, 20, 20), scan));
    EXPECT_FALSE(KdUI::hitTest(QPointF(25, 10), QRectF(0, 0, 20, 20), scan));
    // A frame taller than the image: the image is centred, so is its opaque area.
    EXPECT_TRUE(KdUI::hitTest(QPointF(10, 20), QRectF(0, 0, 20, 40), scan));
    // The 20-high disc starts at (40 - 20) / 2 = 10 in this frame, so y 3 is above it.
    EXPECT_FALSE(KdUI::hitTest(QPointF(10, 3), QRectF(0, 0, 20, 40), scan));
    // The point is in the same coordinates as the frame: (110, 60) less the origin (100, 50) is
    // the disc's centre.
    EXPECT_TRUE(KdUI::hitTest(QPointF(110, 60), QRectF(100, 50, 20, 20), scan));
}

TEST_F(ControlDrawing, HitTestCountsTheMiddleRectangle) {
    // The middle is hit over the full height of the frame, even at y 1 where nothing is drawn. The
    // ends follow their pixels, in rows 5 to 14, so (3, 8) hits and (3, 1) does not.
    EXPECT_TRUE(KdUI::hitTest(QPointF(20, 1), QRectF(0, 0, 40, 20), 0));
    EXPECT_TRUE(KdUI::hitTest(QPointF(3, 8), QRectF(0, 0, 40, 20), 0));
    EXPECT_FALSE(KdUI::hitTest(QPointF(3, 1), QRectF(0, 0, 40, 20), 0));
    EXPECT_FALSE(KdUI::hitTest(QPointF(20, 25), QRectF(0, 0, 40, 20), 0));
}

TEST_F(ControlDrawing, ComboBoxTakesTextInputBodyAndControlButton) {
    set("textinput_gray_selected_left", solidImage(5, 10, kYellow));
    set("textinput_gray_selected_mid", solidImage(4, 10, kGreen));
    set("control_grey_right", twoToneImage(30, 10, kBlue, kBlue));
    QImage button = solidImage(30, 10, kBlue);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 10; ++y) button.setPixelColor(x, y, kRed);
    set("control_grey_right", button);
    reload();
    // The button takes the columns from 60 - 22 = 38 onwards, and the text input's middle fills up
    // to 37.
    const QImage c = render(60, 10, [](QPainter& p) { KdUI::drawComboBoxWithFrame(p, QRectF(0, 0, 60, 10), 22, 0); });
    EXPECT_EQ(at(c, 2, 5), kYellow);
    EXPECT_EQ(at(c, 20, 5), kGreen);
    // The rightmost 22 points of the 30-point button: its red left 8 points are cut off.
    EXPECT_EQ(at(c, 38, 5), kBlue);
    EXPECT_EQ(at(c, 59, 5), kBlue);
    EXPECT_EQ(at(c, 37, 5), kGreen);
    // A width of -1 means the button image's own width, so it starts at 60 - 30 = 30 and its red
    // columns are visible.
    const QImage whole = render(60, 10, [](QPainter& p) { KdUI::drawComboBoxWithFrame(p, QRectF(0, 0, 60, 10), -1, 0); });
    EXPECT_EQ(at(whole, 30, 5), kRed);
    EXPECT_EQ(at(whole, 29, 5), kGreen);
}

TEST_F(ControlDrawing, DisabledComboBoxKeepsItsLeftEndOpaque) {
    set("textinput_gray_selected_left", solidImage(5, 10, kYellow));
    set("textinput_gray_selected_mid", solidImage(4, 10, kGreen));
    reload();
    const QImage c = render(60, 10, [](QPainter& p) {
        KdUI::drawComboBoxWithFrame(p, QRectF(0, 0, 60, 10), 22, kKdDrawDisabled);
    });
    // Disabling fades the middle and the button to 0.3, but the left end is expected at full
    // opacity, unlike the plain control, whose three pieces all fade.
    EXPECT_EQ(at(c, 2, 5).alpha(), 255);
    EXPECT_NEAR(at(c, 20, 5).alpha(), 77, 2);
    EXPECT_NEAR(at(c, 58, 5).alpha(), 77, 2);
}

TEST(KdUIDefaultLookup, ImagesAreTheDrawingsInTheMainBundlesThemeFolder) {
    // Builds a minimal bundle on disk, since the default lookup resolves a bare name to an .svg in
    // the main bundle's Resources/Theme folder. The ASSERT checks all come before the main bundle
    // path is changed, so an early return cannot leave it set.
    const QString bundle = QDir::tempPath() + "/ThemeBundle";
    ASSERT_TRUE(QDir().mkpath(bundle + "/Resources/Theme"));
    ASSERT_TRUE(kd::PropertyList::writeDictionary(bundle + "/Info.plist", {{"CFBundleIdentifier", "test.theme"}}));
    QFile drawing(bundle + "/Resources/Theme/background.svg");
    ASSERT_TRUE(drawing.open(QIODevice::WriteOnly));
    drawing.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"5\">"
                  "<rect width=\"3\" height=\"5\" fill=\"#ffff00\"/></svg>");
    // Closing flushes the buffered text, so the lookup reads a complete file.
    drawing.close();
    kd::Bundle::setMainBundlePath(bundle);
    const QImage fromBundle = KdUI::defaultImageLookup("background");
    const QImage absent = KdUI::defaultImageLookup("background_scan");
    // The main bundle path is global state, so it is reset once both lookups are done and later
    // tests do not resolve against the temporary folder.
    kd::Bundle::setMainBundlePath({});
    // The size is compared in device-independent units because a drawing may be rasterised at a
    // higher pixel ratio. The unequal sides would reveal swapped dimensions.
    EXPECT_EQ(fromBundle.deviceIndependentSize().toSize(), QSize(3, 5));
    EXPECT_EQ(fromBundle.pixelColor(1, 1), kYellow);
    EXPECT_TRUE(absent.isNull()) << "no art of its own: a name the bundle lacks leaves its part empty";
}
