// Themed drawing of views and special controls.
#include <QPainterPath>
#include <cmath>

#include "ThemeTestSupport.h"

namespace {

// Checks where the KdUI drawing calls put theme images, by painting into small transparent
// canvases and sampling single pixels. A test puts images of known colour and size into the
// fixture's map with set, calls reload so that the theme is loaded from that map, then draws and
// compares. The order matters: a change to the map has to come before the reload, and the reload
// before the drawing. Canvases from render are y-up and are read through at, while those from
// renderFlipped are y-down and are read with pixelColor, so the two must not be mixed. The
// fixtures for the HUD, menu, stepper and top bar load a shared set of images first, which single
// tests then extend or reduce.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0), kMagenta(255, 0, 255),
    kCyan(0, 255, 255);

// An image whose column x has red value 10 * x, to read which column landed where.
QImage columnsImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Red may not pass 255, so w can be 26 at most (column 25 gives 250). Column 0 has red 0, the
    // same as an empty canvas, and only its alpha tells the two apart.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) image.setPixelColor(x, y, QColor(10 * x, 0, 0));
    return image;
}

}  // namespace

// ---- Backgrounds -------------------------------------------------------------------------------

TEST_F(ThemeTest, TiledBackgroundCoversTheViewFromTheOrigin) {
    QImage tileImage = solidImage(10, 10, kGreen);
    tileImage.setPixelColor(0, 9, kRed);  // bottom-left pixel marks each tile's origin
    set("background", tileImage);
    reload();
    const QImage c = render(25, 25, [](QPainter& p) { KdUI::drawRectForView(p, QRectF(0, 0, 25, 25), kKdViewModeTop); });
    // Tiles 10 wide start at 0, 10 and 20 on both axes. The last row and column are cut off at 25,
    // but their origins are still inside the view.
    for (int x : {0, 10, 20})
        for (int y : {0, 10, 20}) EXPECT_EQ(at(c, x, y), kRed) << x << "," << y;
    // 24 is 4 points into the third tile, away from its marker pixel, so the plain tile colour
    // must show.
    EXPECT_EQ(at(c, 24, 24), kGreen);
    EXPECT_EQ(at(c, 5, 5), kGreen);
}

TEST_F(ThemeTest, BackgroundModesTakeTheirParts) {
    struct Case {
        int mode;
        const char* name;
    } cases[] = {{kKdViewModeTop, "background"},
                 {kKdViewModeList, "background_left_column"},
                 {kKdViewModeArrow, "band_bkd_option_arrow"},
                 {kKdViewModePreview, "background_scan"}};
    for (const auto& c : cases) {
        // With one image in the map at a time, a mode that took another mode's part would find
        // nothing and leave the canvas empty.
        images.clear();
        set(c.name, solidImage(8, 8, kCyan));
        reload();
        const QImage img = render(16, 16, [&](QPainter& p) { KdUI::drawRectForView(p, QRectF(0, 0, 16, 16), c.mode); });
        // Point 12 lies beyond a single 8 x 8 image placed at the origin, so the fill must go on
        // past the first tile.
        EXPECT_EQ(at(img, 12, 12), kCyan) << c.name;
    }
    set("background", solidImage(8, 8, kCyan));
    reload();
    // The background image is loaded here, so an empty canvas is due to mode 3 itself and not to
    // an absent image.
    const QImage none = render(16, 16, [](QPainter& p) { KdUI::drawRectForView(p, QRectF(0, 0, 16, 16), 3); });
    EXPECT_EQ(at(none, 4, 4).alpha(), 0);
}

TEST_F(ThemeTest, ShadowNarrowerThanItsImageMeetsTheRightEdge) {
    set("shadow_right", columnsImage(6, 8));
    reload();
    const QImage c = render(4, 8, [](QPainter& p) { KdUI::drawRectForView(p, QRectF(0, 0, 4, 8), kKdViewModeShadow); });
    // The view shows the last 4 of 6 columns: x 3 gets column 5 (red 50) and x 0 gets column 2
    // (red 20).
    EXPECT_EQ(at(c, 3, 4).red(), 50);
    EXPECT_EQ(at(c, 0, 4).red(), 20);
    // Wider than the image: the tiles still end at the right edge.
    const QImage wide = render(9, 8, [](QPainter& p) { KdUI::drawRectForView(p, QRectF(0, 0, 9, 8), kKdViewModeShadow); });
    // Counting back from the right edge, x 8 is column 5 and x 4 is column 1, so a whole image
    // covers x 3 to 8.
    EXPECT_EQ(at(wide, 8, 4).red(), 50);
    EXPECT_EQ(at(wide, 4, 4).red(), 10);
    // Here x 3 is column 0, whose red is 0. Alpha is tested instead, to tell black paint from an
    // untouched pixel.
    EXPECT_EQ(at(wide, 3, 4).alpha(), 255);
}

TEST_F(ThemeTest, SettingBandRows) {
    set("band_bkd_option_top", solidImage(8, 10, kRed));
    set("band_bkd_option_mid", solidImage(8, 6, kGreen));
    set("band_bkd_option_bottom", solidImage(8, 10, kBlue));
    reload();
    // No taller than top and bottom together: no middle rows; the bottom row stays out of the
    // top 16 points.
    const QImage shortBand = render(16, 20, [](QPainter& p) {
        KdUI::drawRectForView(p, QRectF(0, 0, 16, 20), kKdViewModeSettingBand);
    });
    // The top 16 points of a 20-point band begin at y 4, so the bottom row shows only at y 0 to 3.
    // That makes y 2 blue and leaves y 5 empty.
    EXPECT_EQ(at(shortBand, 4, 2), kBlue);
    EXPECT_EQ(at(shortBand, 4, 5).alpha(), 0);
    // The top row is 10 high and ends at the band's top, so it covers y 10 to 19.
    EXPECT_EQ(at(shortBand, 4, 12), kRed);
    for (int y = 0; y < 20; ++y) EXPECT_NE(at(shortBand, 4, y), kGreen) << y;
    const QImage tall = render(16, 50, [](QPainter& p) {
        KdUI::drawRectForView(p, QRectF(0, 0, 16, 50), kKdViewModeSettingBand);
    });
    // In a 50-point band the top 16 points begin at 34, so the 10-point bottom row is shown in
    // full and y 5 is now blue.
    EXPECT_EQ(at(tall, 4, 5), kBlue);
    EXPECT_EQ(at(tall, 4, 25), kGreen);
    // x 15 is past the 8-point width of the image, so this also checks that the row repeats to the
    // band's right end.
    EXPECT_EQ(at(tall, 15, 45), kRed);
    // One missing piece suppresses the whole band.
    images.remove("band_bkd_option_mid");
    reload();
    const QImage none = render(16, 50, [](QPainter& p) {
        KdUI::drawRectForView(p, QRectF(0, 0, 16, 50), kKdViewModeSettingBand);
    });
    // y 45 lies in the top row's place, whose own image is still in the map, so an empty pixel
    // shows that the other two pieces were held back as well.
    EXPECT_EQ(at(none, 4, 45).alpha(), 0);
}

TEST_F(ThemeTest, PreviewToolbarKeepsTheMiddleFromUnderItsEnds) {
    set("tool_bar_left", solidImage(6, 10, QColor(255, 0, 0, 128)));
    set("tool_bar_mid", solidImage(4, 10, kGreen));
    set("tool_bar_right", solidImage(6, 10, QColor(0, 0, 255, 128)));
    reload();
    const QImage c = render(30, 10, [](QPainter& p) {
        KdUI::drawRectForView(p, QRectF(0, 0, 30, 10), kKdViewModePreviewToolbar);
    });
    // The ends are half transparent on purpose. Had the green middle run under them, the result
    // would be opaque and mixed with green instead of keeping alpha 128.
    EXPECT_TRUE(colorNear(at(c, 2, 5), QColor(255, 0, 0, 128)));
    EXPECT_EQ(at(c, 15, 5), kGreen);
    EXPECT_TRUE(colorNear(at(c, 27, 5), QColor(0, 0, 255, 128)));
}

TEST_F(ThemeTest, ViewSizeForDrawIsTheArrowOnly) {
    set("band_bkd_option_arrow", solidImage(20, 10, kRed));
    set("background", solidImage(32, 32, kRed));
    reload();
    EXPECT_EQ(KdUI::viewSizeForDraw(kKdViewModeArrow), QSizeF(20, 10));
    // A background of 32 x 32 is loaded, so the zero size is the answer for this mode and not the
    // result of an absent image.
    EXPECT_EQ(KdUI::viewSizeForDraw(kKdViewModeTop), QSizeF(0, 0));
}

// ---- HUD ---------------------------------------------------------------------------------------

class HUDDrawing : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        // 117 x 117 HUD image: corners red, edges green, a 20 x 20 centre blue.
        QImage hud = solidImage(117, 117, kGreen);
        QPainter p(&hud);
        // The uneven cuts are 48 + 20 + 49 across and 44 + 20 + 53 down, both 117. Since left
        // differs from right and top from bottom, a swapped or upside-down slice gives a wrong
        // rectangle.
        p.fillRect(48, 44, 20, 20, kBlue);  // Qt rows: 44 from the top
        p.fillRect(0, 0, 48, 44, kRed);
        p.fillRect(68, 0, 49, 44, kRed);
        p.fillRect(0, 64, 48, 53, kRed);
        p.fillRect(68, 64, 49, 53, kRed);
        // Painting ends before the image is handed to the map and loaded.
        p.end();
        set("popup", hud);
        set("pop_up_shadow", solidImage(60, 20, kMagenta));
        reload();
    }
};

TEST_F(HUDDrawing, SlicesComeFromThePopupImage) {
    // Slices run left to right, from the top row down, in y-up coordinates. The top row starts at
    // 117 - 44 = 73, the middle one at 73 - 20 = 53 and the bottom one at 0.
    const QRectF expected[9] = {{0, 73, 48, 44}, {48, 73, 20, 44}, {68, 73, 49, 44}, {0, 53, 48, 20}, {48, 53, 20, 20},
                                {68, 53, 49, 20}, {0, 0, 48, 53},  {48, 0, 20, 53},  {68, 0, 49, 53}};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(KdUI::hudViewSliceRect(i), expected[i]) << i;
}

TEST_F(HUDDrawing, NineSliceBackground) {
    const QImage c = render(200, 150, [](QPainter& p) { KdUI::drawHUDContentView(p, QRectF(0, 0, 200, 150), {}, nullptr); });
    // Corners keep their size, so in a 200 x 150 panel the centre spans x 48 to 150 and y 53 to
    // 105. The points below fall in two opposite corners, the centre, the top edge and the left
    // edge.
    EXPECT_EQ(at(c, 5, 5), kRed);
    EXPECT_EQ(at(c, 195, 145), kRed);
    EXPECT_EQ(at(c, 100, 75), kBlue);
    EXPECT_EQ(at(c, 100, 5), kGreen);
    EXPECT_EQ(at(c, 5, 75), kGreen);
    // Magenta occurs only in the title band's image, so finding none means that no band is drawn
    // without a title.
    for (int x = 0; x < 200; x += 7)
        for (int y = 0; y < 150; y += 7) EXPECT_NE(at(c, x, y), kMagenta);
}

TEST_F(HUDDrawing, SmallestPanelHasNoEdges) {
    // 97 is 48 + 49 across and 53 + 44 up, so the four corners just meet and leave no room for an
    // edge or the centre.
    const QImage c = render(97, 97, [](QPainter& p) { KdUI::drawHUDContentView(p, QRectF(0, 0, 97, 97), {}, nullptr); });
    for (int x = 0; x < 97; ++x)
        for (int y = 0; y < 97; ++y) ASSERT_EQ(at(c, x, y), kRed) << x << "," << y;
}

TEST_F(HUDDrawing, TitleBandAndTitle) {
    KdTextAttributes attrs;
    // Yellow occurs in neither HUD image, so the yellow pixels searched for below can only come
    // from the title.
    attrs.color = kYellow;
    attrs.font.setPixelSize(14);
    const QImage c = render(200, 150, [&](QPainter& p) {
        KdUI::drawHUDContentView(p, QRectF(0, 0, 200, 150), "Title", &attrs);
    });
    // Band 60 x 20 at (70, 150 - 44) = (70, 106), clipped at the top to y + 24 + h - 57 = 117.
    EXPECT_EQ(at(c, 71, 107), kMagenta);
    // The last column and row of the clipped band: 70 + 60 - 1 = 129, and 116 just below the cut
    // at 117.
    EXPECT_EQ(at(c, 129, 116), kMagenta);
    // Without the clip the 20-point image would reach up to y 126 and cover this point.
    EXPECT_NE(at(c, 100, 118), kMagenta);
    EXPECT_NE(at(c, 69, 107), kMagenta);
    EXPECT_NE(at(c, 131, 107), kMagenta);
    // The title's pixels lie centred in the 56-point band below the top 24 points.
    int minX = 200, maxX = -1, minY = 150, maxY = -1;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 150; ++y) {
            const QColor px = at(c, x, y);
            // The limits are loose enough to accept glyph edges slightly blended with what lies
            // below them.
            if (px.red() > 200 && px.green() > 200 && px.blue() < 60) {
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    ASSERT_GE(maxX, 0);
    // The panel's middle is x 100; the 4-point tolerance allows for glyphs that do not fill their
    // advance evenly.
    EXPECT_NEAR((minX + maxX) / 2.0, 100, 4);
    // The title's band runs from 150 - 24 - 56 = 70 up to 150 - 24 = 126.
    EXPECT_GT(minY, 150 - 24 - 56);
    EXPECT_LT(maxY, 150 - 24);
}

TEST_F(HUDDrawing, MissingPopupDrawsNothing) {
    // The shadow image stays in the map and a title is passed, yet without the popup image neither
    // may appear.
    images.remove("popup");
    reload();
    const QImage c = render(200, 150, [](QPainter& p) { KdUI::drawHUDContentView(p, QRectF(0, 0, 200, 150), "T", nullptr); });
    for (int x = 0; x < 200; x += 5)
        for (int y = 0; y < 150; y += 5) ASSERT_EQ(at(c, x, y).alpha(), 0);
}

TEST(KdUIImageRect, DirtyRectangleCoveringTheDestinationGivesTheDestination) {
    const QRectF dest(48, 53, 100, 40);
    EXPECT_EQ(KdUI::imageRectForDirtyRect(QRectF(0, 0, 300, 300), dest), dest);
    // The boundary case: a dirty rectangle exactly as large as the destination counts as covering
    // it.
    EXPECT_EQ(KdUI::imageRectForDirtyRect(dest, dest), dest);
    // Destination at the origin: no division by a zero origin.
    const QRectF atOrigin(0, 0, 48, 53);
    const QRectF r = KdUI::imageRectForDirtyRect(QRectF(0, 0, 200, 150), atOrigin);
    EXPECT_EQ(r, atOrigin);
    // A floating-point 0 / 0 raises no error but yields NaN, which then spreads into the
    // rectangle.
    EXPECT_FALSE(std::isnan(r.x()));
}

TEST_F(HUDDrawing, MidImageStretchesTheCentre) {
    // A zero width or a zero height is enough to give a null image.
    EXPECT_TRUE(KdUI::partsHUDMidImage(QSizeF(0, 10)).isNull());
    EXPECT_TRUE(KdUI::partsHUDMidImage(QSizeF(10, 0)).isNull());
    const QImage mid = KdUI::partsHUDMidImage(QSizeF(30, 12));
    ASSERT_EQ(mid.size(), QSize(30, 12));
    // Opposite corners of the stretched image are sampled, since a slice cut one pixel too wide
    // would bring in the neighbouring green there.
    EXPECT_EQ(mid.pixelColor(0, 0), kBlue);
    EXPECT_EQ(mid.pixelColor(29, 11), kBlue);
}

TEST_F(HUDDrawing, SpinnerIsBuiltOnceOverTheHUDCentre) {
    for (int i = 0; i < 12; ++i) {
        QImage frame(8, 8, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        // A single yellow pixel marks the frame by its column; the rest stays transparent so that
        // the HUD centre can show through. Columns repeat from frame 8 on, as the frame is only 8
        // wide.
        frame.setPixelColor(i % 8, 0, kYellow);
        set(QString("spinner_%1").arg(i), frame);
    }
    reload();
    const QList<QImage> frames = KdUI::spinnerImage();
    ASSERT_EQ(frames.size(), 12);
    EXPECT_EQ(frames[0].pixelColor(0, 0), kYellow);
    EXPECT_EQ(frames[3].pixelColor(3, 0), kYellow);
    // Frame 3 has its mark in column 3, so column 0 shows the blue HUD centre below it.
    EXPECT_EQ(frames[3].pixelColor(0, 0), kBlue);
    EXPECT_EQ(frames[5].pixelColor(4, 4), kBlue);
    const QList<QImage> again = KdUI::spinnerImage();
    ASSERT_EQ(again.size(), 12);
    // Copies of a QImage that share their data have the same cacheKey, so equal keys mean that the
    // second call returned the stored frames and built nothing.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(again[i].cacheKey(), frames[i].cacheKey());
    // Part 74 holds the first finished frame, not the raw spinner image.
    EXPECT_EQ(KdUI::partImage(74).cacheKey(), frames[0].cacheKey());
    // A theme load replaces part 74; the next call builds again.
    reload();
    // The list from before the reload is still held, so a different key means a newly built image.
    EXPECT_NE(KdUI::spinnerImage()[0].cacheKey(), frames[0].cacheKey());
}

// The fixture starts with an empty image map, so there are no frames to build from, and the result
// is an empty list, not a list of null images.
TEST_F(ThemeTest, SpinnerWithoutItsImageIsEmpty) { EXPECT_TRUE(KdUI::spinnerImage().isEmpty()); }

// ---- Menus and rows ----------------------------------------------------------------------------

class MenuDrawing : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        // 41 x 41 menu image: corners red, bottom edge green, top edge yellow, left and right
        // edges cyan, centre blue (Qt rows: the top edge is rows 0-9).
        QImage menu = solidImage(41, 41, kBlue);
        QPainter p(&menu);
        p.fillRect(0, 0, 41, 10, kYellow);
        p.fillRect(0, 31, 41, 10, kGreen);
        p.fillRect(0, 10, 10, 21, kCyan);
        p.fillRect(31, 10, 10, 21, kCyan);
        // The corners are painted last because the yellow and green strips run the full width and
        // would otherwise cover them.
        for (QPoint c : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)}) p.fillRect(QRect(c, QSize(10, 10)), kRed);
        p.end();
        set("open_menu", menu);
        reload();
    }
};

TEST_F(MenuDrawing, OpenMenuCornersEdgesAndCentre) {
    const QImage c = render(100, 60, [](QPainter& p) { KdUI::drawOpenMenuWithFrame(p, QRectF(0, 0, 100, 60)); });
    EXPECT_EQ(at(c, 2, 2), kRed);
    EXPECT_EQ(at(c, 97, 57), kRed);
    // Green is at the bottom of the image and yellow at its top, so this pair of checks would
    // catch a menu drawn upside down.
    EXPECT_EQ(at(c, 50, 2), kGreen);
    EXPECT_EQ(at(c, 50, 57), kYellow);
    EXPECT_EQ(at(c, 2, 30), kCyan);
    EXPECT_EQ(at(c, 97, 30), kCyan);
    EXPECT_EQ(at(c, 50, 30), kBlue);
}

TEST_F(MenuDrawing, ComboBoxRowFillsWithTheMenuCentreAndDrawsTheSelectedControl) {
    set("control_grey_selected_left", solidImage(6, 10, kRed));
    set("control_gray_selected_mid", solidImage(4, 10, kMagenta));
    // The two names above differ in spelling, grey and gray. The map is searched by exact text, so
    // making them alike would change which look-up finds an image.
    reload();
    const QImage plain = render(40, 10, [](QPainter& p) { KdUI::drawComboBoxItemWithFrame(p, QRectF(0, 0, 40, 10), 0); });
    // Blue is the colour of the menu's centre only, so neither its edges nor its corners may reach
    // into the row.
    EXPECT_EQ(at(plain, 20, 5), kBlue);
    const QImage selected = render(40, 10, [](QPainter& p) {
        KdUI::drawComboBoxItemWithFrame(p, QRectF(0, 0, 40, 10), kKdDrawSelected);
    });
    EXPECT_EQ(at(selected, 20, 5), kMagenta);
}

TEST_F(ThemeTest, TableCellDrawsOnlyWhenSelected) {
    set("left_column_blue_selected", solidImage(8, 10, kBlue));
    set("left_column_blue_selected_focus", solidImage(8, 10, kRed));
    reload();
    auto draw = [](KdDrawFlags flags) {
        return renderFlipped(30, 10, [flags](QPainter& p) { KdUI::drawTableCellWithFrame(p, QRectF(0, 0, 30, 10), flags); });
    };
    // Both images are loaded, so the empty pixel comes from the missing selected flag.
    EXPECT_EQ(draw(0).pixelColor(15, 5).alpha(), 0);
    const QImage selected = draw(kKdDrawSelected);
    EXPECT_EQ(selected.pixelColor(0, 5), kBlue);
    // The image is 8 wide, so blue at x 29 shows that the fill runs on to the cell's right end.
    EXPECT_EQ(selected.pixelColor(29, 5), kBlue);
    EXPECT_EQ(draw(kKdDrawSelected | kKdDrawFocus).pixelColor(15, 5), kRed);
}

// ---- Scrollers ---------------------------------------------------------------------------------

TEST_F(ThemeTest, ScrollerBackgroundFillTypes) {
    set("background", solidImage(4, 4, kRed));
    set("background_scan", solidImage(4, 4, kGreen));
    set("open_menu", solidImage(41, 41, kBlue));
    reload();
    struct Case {
        int type;
        QColor expected;
    } cases[] = {{1, kRed}, {2, kGreen}, {3, kBlue}, {0, Qt::transparent}, {4, Qt::transparent}};
    for (const auto& c : cases) {
        const QImage img = render(10, 10, [&](QPainter& p) {
            KdUI::drawScrollerBackgroundWithFrame(p, QRectF(0, 0, 10, 10), c.type);
        });
        // rgba includes alpha, so for the transparent cases this checks that nothing was painted
        // at all.
        EXPECT_EQ(at(img, 5, 5).rgba(), c.expected.rgba()) << c.type;
    }
}

TEST_F(ThemeTest, ScrollerKnobEndsAndStretchedMiddle) {
    set("vert_slider_top", solidImage(8, 4, kRed));
    set("vert_slider_mid", solidImage(8, 4, kGreen));
    set("vert_slider_bottom", solidImage(8, 4, kBlue));
    set("horiz_slider_left", solidImage(4, 8, kRed));
    set("horiz_slider_mid", solidImage(4, 8, kGreen));
    set("horiz_slider_right", solidImage(4, 8, kBlue));
    reload();
    // The bool picks the direction: false draws the vertical images and true the horizontal ones.
    // The ends take 4 points each, and the middle is stretched over the 32 between them.
    const QImage v = renderFlipped(12, 40, [](QPainter& p) { KdUI::drawScrollerWithFrame(p, QRectF(0, 0, 12, 40), false, 0); });
    EXPECT_EQ(v.pixelColor(5, 1), kRed);
    EXPECT_EQ(v.pixelColor(5, 20), kGreen);
    EXPECT_EQ(v.pixelColor(5, 38), kBlue);
    EXPECT_EQ(v.pixelColor(1, 20).alpha(), 0);  // centred: x' = int(6 - 4) = 2
    const QImage h = renderFlipped(40, 12, [](QPainter& p) { KdUI::drawScrollerWithFrame(p, QRectF(0, 0, 40, 12), true, 0); });
    EXPECT_EQ(h.pixelColor(1, 5), kRed);
    EXPECT_EQ(h.pixelColor(20, 5), kGreen);
    EXPECT_EQ(h.pixelColor(38, 5), kBlue);
    // The images are 8 high in a 12-point frame, and the knob is not stretched across its
    // thickness, so the last row stays empty.
    EXPECT_EQ(h.pixelColor(20, 11).alpha(), 0);
}

// ---- Stepper and slider ------------------------------------------------------------------------

class StepperDrawing : public ThemeTest {
protected:
    // The eight images have eight different colours, so one sampled pixel tells both the button
    // and its state.
    void SetUp() override {
        ThemeTest::SetUp();
        set("updown_up", solidImage(10, 8, kRed));
        set("updown_up_focus", solidImage(10, 8, kYellow));
        set("updown_down", solidImage(10, 8, kBlue));
        set("updown_down_focus", solidImage(10, 8, kCyan));
        set("updown_up_blue_selected", solidImage(10, 8, kGreen));
        set("updown_up_blue_selected_focus", solidImage(10, 8, QColor(10, 20, 30)));
        set("updown_down_blue_selected", solidImage(10, 8, kMagenta));
        set("updown_down_blue_selected_focus", solidImage(10, 8, QColor(40, 50, 60)));
        reload();
    }
    // Colours of the (up, down) buttons.
    std::pair<QColor, QColor> draw(int type, KdDrawFlags flags) {
        const QImage c = render(10, 16, [&](QPainter& p) { KdUI::drawStepperWithFrame(p, QRectF(0, 0, 10, 16), type, flags); });
        // The buttons are 8 high and stacked, with up on top: y 12 is inside the upper one (8 to
        // 15) and y 3 inside the lower one (0 to 7).
        return {at(c, 5, 12), at(c, 5, 3)};
    }
};

TEST_F(StepperDrawing, ButtonsByPressAndFocus) {
    struct Case {
        const char* name;
        // The pressed button: -1 for none, 0 for up, 1 for down.
        int type;
        KdDrawFlags flags;
        QColor up, down;
    } cases[] = {
        {"idle", -1, 0, kRed, kBlue},
        {"idle focus", -1, kKdDrawFocus, kYellow, kCyan},
        {"up pressed", 0, 0, kGreen, kBlue},
        {"up pressed focus", 0, kKdDrawFocus, QColor(10, 20, 30), kCyan},
        {"down pressed", 1, 0, kRed, kMagenta},
        {"down pressed focus", 1, kKdDrawFocus, kYellow, QColor(40, 50, 60)},
    };
    for (const auto& c : cases) {
        const auto [up, down] = draw(c.type, c.flags);
        EXPECT_EQ(up, c.up) << c.name;
        EXPECT_EQ(down, c.down) << c.name;
    }
}

TEST_F(StepperDrawing, DisabledAndUnknownTypes) {
    const auto [up, down] = draw(-1, kKdDrawDisabled | kKdDrawFocus);
    // 77 is about 0.3 of 255; the tolerance of 2 allows for rounding.
    EXPECT_NEAR(up.alpha(), 77, 2);
    EXPECT_NEAR(down.alpha(), 77, 2);
    // The colour is rebuilt without its alpha, because comparing the faded pixel with the opaque
    // red directly would fail.
    EXPECT_EQ(QColor(up.red(), up.green(), up.blue()), kRed);  // the normal image, not the focus one
    const auto [up2, down2] = draw(2, 0);
    // Type 2 names no button, and then neither is drawn, not even in its idle state.
    EXPECT_EQ(up2.alpha(), 0);
    EXPECT_EQ(down2.alpha(), 0);
    // One image's width, and the heights of both buttons added up: 8 + 8 = 16.
    EXPECT_EQ(KdUI::stepperBtnSizeForBounds(), QSizeF(10, 16));
}

TEST_F(ThemeTest, SliderTicksTrackAndKnob) {
    set("jpeg_settings_slider_4", solidImage(21, 10, kYellow));
    set("jpeg_settings_slider_3", solidImage(21, 2, kRed));
    set("jpeg_settings_slider_2", solidImage(21, 4, kGreen));
    set("jpeg_settings_slider_1", solidImage(21, 6, kCyan));
    set("jpeg_settings_slider_button", solidImage(10, 6, kBlue));
    set("jpeg_settings_slider_button_focus", solidImage(10, 6, kMagenta));
    reload();
    EXPECT_EQ(KdUI::sliderKnobImageSize(), QSizeF(10, 6));
    // Sliders are flipped views: drawn in Qt's coordinates with the flipped flag.
    const QList<QRectF> param{QRectF(0, 20, 21, 2), QRectF(0, 50, 21, 2), QRectF(0, 70, 21, 10)};
    auto draw = [&](KdDrawFlags flags) {
        return renderFlipped(30, 100, [&](QPainter& p) {
            KdUI::drawSliderWithFrame(p, QRectF(0, 0, 30, 100), param, flags | kKdDrawFlipped);
        });
    };
    const QImage c = draw(0);
    EXPECT_EQ(c.pixelColor(4, 20), kRed);
    EXPECT_EQ(c.pixelColor(4, 51), kRed);
    EXPECT_EQ(c.pixelColor(4, 35), kGreen);
    EXPECT_EQ(c.pixelColor(4, 97), kCyan);   // bottom cap at y + h - 5
    // At y - 6 the 10-point cap covers rows -6 to 3, so row 2 is still yellow and row 5 already
    // shows the track.
    EXPECT_EQ(c.pixelColor(4, 2), kYellow);  // top cap at y - 6, 10 high: 4 rows inside
    EXPECT_EQ(c.pixelColor(4, 5), kGreen);
    // The knob: x 8, centred on the knob rectangle's middle (75).
    EXPECT_EQ(c.pixelColor(9, 73), kBlue);
    EXPECT_EQ(c.pixelColor(7, 73), kGreen);
    EXPECT_EQ(draw(kKdDrawFocus).pixelColor(9, 73), kMagenta);
    // No parameters: no ticks, knob at the zero rectangle.
    const QImage empty = renderFlipped(30, 100, [](QPainter& p) {
        KdUI::drawSliderWithFrame(p, QRectF(0, 0, 30, 100), {}, kKdDrawFlipped);
    });
    // Row 20 was red with a tick there; without parameters the plain track shows.
    EXPECT_EQ(empty.pixelColor(4, 20), kGreen);
}

// ---- Toolbar, top bar, thumbnails --------------------------------------------------------------

TEST_F(ThemeTest, ToolbarButtonCentredAtTheTop) {
    set("32pix_zoom_in", solidImage(10, 10, kRed));
    set("32pix_zoom_in_focus", solidImage(10, 10, kGreen));
    reload();
    auto draw = [](KdDrawFlags flags) {
        // The kind of button and its state travel in the same flags value, which is why the calls
        // below combine them with a bitwise or.
        return render(30, 20, [flags](QPainter& p) { KdUI::drawToolbarButtonWithFrame(p, QRectF(0, 0, 30, 20), flags); });
    };
    const QImage c = draw(kKdKindToolbarZoomIn);
    // The 10 x 10 image starts at x (30 - 10) / 2 = 10 and y 20 - 10 = 10, so this point and the
    // next are its opposite corners. The two after them lie one pixel outside.
    EXPECT_EQ(at(c, 10, 10), kRed);
    EXPECT_EQ(at(c, 19, 19), kRed);
    EXPECT_EQ(at(c, 9, 15).alpha(), 0);
    EXPECT_EQ(at(c, 15, 9).alpha(), 0);
    EXPECT_EQ(at(draw(kKdKindToolbarZoomIn | kKdDrawFocus), 15, 15), kGreen);
    EXPECT_NEAR(at(draw(kKdKindToolbarZoomIn | kKdDrawDisabled), 15, 15).alpha(), 77, 2);
}

TEST_F(ThemeTest, ThumbnailArrowButtonsDrawTheirImagesRightPart) {
    set("preview_top_left_arrow", columnsImage(20, 30));
    reload();
    // Frame 8 x 10: source x = 20 - 8 = 12.
    const QImage c = render(8, 10, [](QPainter& p) {
        KdUI::drawThumbnailButtonWithFrame(p, QRectF(0, 0, 8, 10), kKdKindTopBarLeftArrow);
    });
    // x 0 shows source column 12 (red 120) and x 7 shows column 19 (red 190), the image's last.
    EXPECT_EQ(at(c, 0, 5).red(), 120);
    EXPECT_EQ(at(c, 7, 5).red(), 190);
}

class TopBar : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        set("preview_top_left", solidImage(6, 46, kRed));
        set("preview_top_mid", solidImage(4, 46, kGreen));
        set("preview_top_right", solidImage(6, 46, kRed));
        set("preview_top_selector_left", solidImage(5, 46, kYellow));
        set("preview_top_selector_mid", solidImage(4, 46, kCyan));
        set("preview_top_selector_right", solidImage(5, 46, kYellow));
        // Arrow 20 x 46: a solid triangle in the lowest 28 points, transparent elsewhere.
        QImage arrow(20, 46, QImage::Format_ARGB32_Premultiplied);
        arrow.fill(Qt::transparent);
        QPainter p(&arrow);
        // An outline would widen the triangle and move the limit between opaque and transparent
        // pixels that the hit test depends on.
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // Qt row 18 is 28 points above the bottom, so the triangle's wide side is at the top and
        // its tip touches the bottom edge at x 10.
        p.drawPolygon(QPolygonF({QPointF(0, 18), QPointF(20, 18), QPointF(10, 46)}));
        p.end();
        set("preview_top_blue_selector_center_arrow", arrow);
        set("preview_top_blue_selector_center_arrow_focus", solidImage(20, 46, kMagenta));
        set("preview_top_blue_selector_center_arrow_selected", solidImage(20, 46, QColor(1, 2, 3)));
        reload();
    }
    const QRectF bar{0, 0, 200, 46};
    const QRectF selector{60, 0, 80, 46};  // arrow x = ceil(100 - 10) = 90
};

TEST_F(TopBar, Drawing) {
    const QImage c = render(200, 46, [&](QPainter& p) { KdUI::drawPreviewTopbarWithFrame(p, bar, selector, 0); });
    EXPECT_EQ(at(c, 2, 40), kRed);
    EXPECT_EQ(at(c, 30, 40), kGreen);
    EXPECT_EQ(at(c, 197, 40), kRed);
    // The selector covers x 60 to 139, with ends 5 wide: 62 and 137 fall in the ends and 75 in the
    // middle.
    EXPECT_EQ(at(c, 62, 40), kYellow);
    EXPECT_EQ(at(c, 75, 40), kCyan);
    EXPECT_EQ(at(c, 137, 40), kYellow);
    // Inside the arrow's column: the arrow below 28 points, the selector pattern above it.
    EXPECT_EQ(at(c, 100, 5), kBlue);
    EXPECT_EQ(at(c, 100, 40), kCyan);
    const QImage focus = render(200, 46, [&](QPainter& p) { KdUI::drawPreviewTopbarWithFrame(p, bar, selector, kKdDrawFocus); });
    // The focus and selected arrows are solid, so x 91 shows them, although the triangle is
    // transparent at that point.
    EXPECT_EQ(at(focus, 91, 5), kMagenta);
    const QImage sel = render(200, 46, [&](QPainter& p) {
        KdUI::drawPreviewTopbarWithFrame(p, bar, selector, kKdDrawSelected | kKdDrawFocus);
    });
    // With both flags set, selected wins over focus.
    EXPECT_EQ(at(sel, 91, 5), QColor(1, 2, 3));
}

// The parts are drawn for a bar of their own height with paint in their lowest 28 points; the
// bar that holds the thumbnails is taller. Each piece's painted band reaches the bar's top, with
// no stripes where a middle would repeat and no gap above the ends.
TEST_F(TopBar, ATallerBarShowsEachPiecesBandFromBottomToTop) {
    const auto band = [](int w, const QColor& colour) {
        QImage image(w, 46, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The temporary painter is destroyed at the end of this statement, so it is no longer
        // active when the image is returned. Rows 18 to 45 are the lowest 28 points.
        QPainter(&image).fillRect(QRect(0, 18, w, 28), colour);
        return image;
    };
    set("preview_top_left", band(6, kRed));
    set("preview_top_mid", band(4, kGreen));
    set("preview_top_right", band(6, kRed));
    set("preview_top_selector_left", band(5, kYellow));
    set("preview_top_selector_mid", band(4, kCyan));
    set("preview_top_selector_right", band(5, kYellow));
    reload();
    const QRectF tall{0, 0, 200, 110};
    const QRectF wideSelector{60, 0, 80, 110};
    const QImage c = render(200, 110, [&](QPainter& p) { KdUI::drawPreviewTopbarWithFrame(p, tall, wideSelector, 0); });
    const struct {
        int x;
        QColor colour;
    } columns[] = {{2, kRed}, {30, kGreen}, {62, kYellow}, {75, kCyan}, {137, kYellow}, {170, kGreen}, {197, kRed}};
    for (const auto& column : columns)
        for (int y : {1, 20, 45, 46, 60, 91, 108})
            EXPECT_EQ(at(c, column.x, y), column.colour) << "column " << column.x << " at " << y;
    // The arrow keeps its place at the bottom; above it the selector shows.
    EXPECT_EQ(at(c, 100, 5), kBlue);
    EXPECT_EQ(at(c, 100, 40), kCyan);
    EXPECT_EQ(at(c, 100, 100), kCyan);
}

TEST_F(TopBar, HitTest) {
    struct Case {
        const char* name;
        QPointF point;
        // 2 means the arrow, 1 the bar and 0 nothing. An opaque arrow pixel counts even below y
        // 18; a transparent one falls back to the bar's rule, which needs a height above 18.
        int expected;
    } cases[] = {
        {"arrow tip area, opaque", {100, 5}, 2},
        {"arrow corner, transparent, below 18", {91, 1}, 0},
        {"arrow corner, transparent, above 18", {90.5, 25}, 1},
        {"bar above 18", {30, 30}, 1},
        {"bar below 18", {30, 10}, 0},
        {"above the arrow's 28 points", {100, 35}, 1},
        {"outside the bar", {250, 30}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(KdUI::hitTest(c.point, bar, selector), c.expected) << c.name;
}

TEST_F(ThemeTest, PreviewPageIcon) {
    set("preview_page", solidImage(30, 40, kGreen));
    set("preview_page_blue_selected", solidImage(30, 40, kBlue));
    QImage border(30, 40, QImage::Format_ARGB32_Premultiplied);
    border.fill(Qt::transparent);
    border.setPixelColor(0, 0, kRed);
    set("preview_page_border", border);
    set("preview_page_cross", solidImage(4, 4, kYellow));
    set("preview_page_cross_focus", solidImage(4, 4, kMagenta));
    reload();
    auto draw = [](KdDrawFlags flags, bool del) {
        return render(50, 50, [=](QPainter& p) { KdUI::drawPreviewPageIconWithFrame(p, QRectF(10, 5, 30, 40), flags, del); });
    };
    const QImage plain = draw(0, false);
    EXPECT_EQ(at(plain, 20, 20), kGreen);
    // The frame starts at y 5 and is 40 high, so its top row is 5 + 40 - 1 = 44.
    EXPECT_EQ(at(plain, 10, 44), kRed);  // the border's top-left pixel
    // This point lies left of the frame, which starts at x 10, and is empty as long as no cross is
    // asked for.
    EXPECT_EQ(at(plain, 7, 5).alpha(), 0);
    EXPECT_EQ(at(draw(kKdDrawItem, false), 20, 20), kBlue);
    // The delete cross sits at the fixed point (6, 4), not relative to the frame.
    EXPECT_EQ(at(draw(0, true), 7, 5), kYellow);
    // For the cross it is the selected flag, not the focus flag, that brings up the focus image
    // here.
    EXPECT_EQ(at(draw(kKdDrawSelected, true), 7, 5), kMagenta);
}
