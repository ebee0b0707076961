// Themed button cells and the button widget.
#include <QApplication>
#include <QButtonGroup>
#include <QMouseEvent>

#include "KdButtonCell.h"
#include "ThemeTestSupport.h"

namespace {

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0);

// Delivers both events straight to the widget, so the tests can click a button that was never
// shown. The release carries NoButton as its held buttons because Qt reports the state after the
// event.
void click(QWidget* w, const QPointF& at) {
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace

// A tag packs the kind into bits 16 to 23 and the icon index into bits 24 to 31; the kind comes
// out multiplied by 256. Here byte 3 gives 3 * 256 = 768 and icon 5, and the low bits 0x1234
// change neither.
TEST(KdButtonCellTag, KindAndIconFromTheTag) {
    KdButtonCell cell;
    cell.loadFromTag((3 << 16) | (5 << 24) | 0x1234);
    EXPECT_EQ(cell.controlKind(), 768);
    EXPECT_EQ(cell.iconIndex(), 5);
    // The top bit makes this tag negative as an int, so the icon byte has to come out as 255 and
    // not sign-extended to -1. Kind byte 0x0B gives 11 * 256 = 2816.
    cell.loadFromTag(int(0xFF0B0000u));
    EXPECT_EQ(cell.controlKind(), 2816);
    EXPECT_EQ(cell.iconIndex(), 255);
    // The constructor takes the kind already multiplied by 256, unlike a tag.
    KdButtonCell coded(kKdKindRoundGreyButton, 7);
    EXPECT_EQ(coded.controlKind(), 1024);
    EXPECT_EQ(coded.iconIndex(), 7);
    EXPECT_FALSE(coded.drawsFocusRing());
}

// The flags are the kind with state bits added. Being on adds kKdDrawItem only when the cell does
// not light by grey. In a matrix the view's selection counts as well: a pressed cell gives 0x3
// when selected and 0x2 when not, and focus shows only on the selected cell.
TEST(KdButtonCellFlags, FromTheCellState) {
    struct Case {
        const char* name;
        int kind;
        bool enabled, highlighted, on, lightsByGray;
        // Brace order in the rows: flipped, part of a matrix, selected in that matrix, showing
        // focus.
        KdCellViewContext view;
        KdDrawFlags expected;
    } cases[] = {
        {"plain push", 768, true, false, false, true, {true, false, false, false}, 768 | kKdDrawFlipped},
        {"unflipped", 768, true, false, false, true, {false, false, false, false}, 768},
        {"disabled", 768, false, false, false, true, {true, false, false, false}, 768 | kKdDrawFlipped | kKdDrawDisabled},
        {"pressed", 768, true, true, false, true, {false, false, false, false}, 768 | kKdDrawSelected},
        {"pressed in matrix, selected", 0, true, true, false, true, {false, true, true, false}, 0x3},
        {"pressed in matrix, not selected", 0, true, true, false, true, {false, true, false, false}, 0x2},
        {"switch on", 0, true, false, true, false, {false, false, false, false}, kKdDrawItem},
        {"push on lights by grey", 0, true, false, true, true, {false, false, false, false}, 0},
        {"focus", 768, true, false, false, true, {false, false, false, true}, 768 | kKdDrawFocus},
        {"matrix focus, off cell", 0, true, false, false, false, {false, true, false, true}, 0},
        {"matrix focus, on cell", 0, true, false, true, false, {false, true, true, true}, kKdDrawItem | kKdDrawFocus},
    };
    for (const auto& c : cases) {
        KdButtonCell cell(c.kind, 0);
        cell.enabled = c.enabled;
        cell.highlighted = c.highlighted;
        cell.on = c.on;
        cell.lightsByGray = c.lightsByGray;
        // The row's name is streamed so that a failure tells which state broke.
        EXPECT_EQ(cell.drawFlags(c.view), c.expected) << c.name;
    }
}

// The same pressed and selected matrix context gives a plain cell 0x3 in the table above. These
// two classes add only the pressed bit to their kind, as if they stood alone.
TEST(KdButtonCellFlags, ToolbarAndThumbnailIgnoreTheMatrix) {
    KdToolbarButtonCell toolbar(kKdKindToolbarZoomIn, 0);
    toolbar.highlighted = true;
    EXPECT_EQ(toolbar.drawFlags({false, true, true, false}), kKdKindToolbarZoomIn | kKdDrawSelected);
    KdThumbnailButtonCell thumb(kKdKindTopBarLeftArrow, 0);
    thumb.highlighted = true;
    EXPECT_EQ(thumb.drawFlags({false, true, true, false}), kKdKindTopBarLeftArrow | kKdDrawSelected);
}

// A title turns white when the cell is pressed, and also when it is on without lighting by grey.
// Each condition is tried with the other switched off, so neither can hide a failure of the other.
TEST_F(ThemeTest, TitleColourAndShadow) {
    KdButtonCell cell(768, 0);
    EXPECT_EQ(cell.titleColor(), KdUI::controlTitleColor());
    EXPECT_EQ(cell.titleShadowWithAlpha(1).color, KdUI::textShaowWithAlpha(1).color);
    cell.highlighted = true;
    EXPECT_EQ(cell.titleColor(), QColor(Qt::white));
    EXPECT_EQ(cell.titleShadowWithAlpha(0.5f).color.red(), 0);
    cell.highlighted = false;
    cell.lightsByGray = false;
    cell.on = true;
    EXPECT_EQ(cell.titleColor(), QColor(Qt::white));
    // This class puts its title beside its image, and the title keeps the static text colour even
    // while pressed.
    KdRoundLabelButtonCell round(1024, 0);
    round.highlighted = true;
    EXPECT_EQ(round.titleColor(), KdUI::staticTextColor(4352));
}

TEST_F(ThemeTest, DisabledTitleAndIconAtPointThree) {
    set("16pix_add", solidImage(16, 16, kBlue));
    reload();
    KdButtonCell cell(kKdKindBlackControl, 1);
    cell.enabled = false;
    cell.title = "Scan";
    const KdTextAttributes attrs = cell.dictForAttributedString();
    EXPECT_NEAR(attrs.color.alphaF(), 0.3, 0.01);
    ASSERT_TRUE(attrs.shadow.has_value());
    EXPECT_NEAR(attrs.shadow->color.alphaF(), 0.3, 0.01);
    EXPECT_TRUE(attrs.font.bold());
    // Without a title the icon has the middle of the frame to itself, so the sampled pixel holds
    // icon colour alone. An opaque blue pixel drawn at 0.3 has alpha 0.3 * 255 = 76.5, hence 77
    // with a tolerance of 2.
    cell.title.clear();
    const QImage c = renderFlipped(40, 30, [&](QPainter& p) { cell.drawWithFrame(p, QRectF(0, 0, 40, 30), {}); });
    EXPECT_NEAR(c.pixelColor(20, 15).alpha(), 77, 2);
    EXPECT_EQ(c.pixelColor(20, 15).blue(), 255);
}

// Icon and title are centred as one group. The 16-point icon therefore pushes the title right by
// half its width, 8 points, and must end no further right than the title's start.
TEST_F(ThemeTest, PushButtonTitleMakesRoomForItsIcon) {
    set("16pix_add", solidImage(16, 16, kBlue));
    reload();
    KdButtonCell plain(768, 0);
    plain.title = "Save";
    KdButtonCell withIcon(768, 1);
    withIcon.title = "Save";
    const QRectF bounds(0, 0, 200, 24);
    const QRectF t0 = plain.titleRectForBounds(bounds);
    const QRectF t1 = withIcon.titleRectForBounds(bounds);
    // The left edge is cut to a whole number: a title 41 points wide would start at int(100 -
    // 20.5) = 79.
    EXPECT_EQ(t0.x(), int(100 - t0.width() * 0.5));
    EXPECT_EQ(t1.x() - t0.x(), 8);
    EXPECT_LE(withIcon.imageRectForBounds(bounds).right(), t1.x());
}

// Titles sit in the middle of the frame's height, where the control's body is drawn.
TEST_F(ThemeTest, TitleRectanglesByCellClass) {
    set("radio_off", solidImage(16, 16, kRed));
    set("button_round_grey", solidImage(30, 30, kRed));
    reload();
    // The offset origin catches rectangles computed from zero instead of from the frame. R covers
    // x 10 to 210 and y 20 to 50, so its vertical centre is 35.
    const QRectF R(10, 20, 200, 30);
    KdButtonCell black(kKdKindBlackControl, 0);
    black.title = "A";
    EXPECT_DOUBLE_EQ(black.titleRectForBounds(R).center().y(), R.center().y());
    KdLabelButtonCell midRight(kKdKindGreyControlMidRight, 0), left(kKdKindGreyControlLeftMid, 0);
    midRight.title = left.title = "Seg";
    KdButtonCell base(kKdKindGreyControl, 0);
    base.title = "Seg";
    // Segment titles are nudged one point against the plain cell of the same title: left for the
    // mid-right segment, right for the left-mid one.
    EXPECT_EQ(midRight.titleRectForBounds(R).x(), base.titleRectForBounds(R).x() - 1);
    EXPECT_EQ(left.titleRectForBounds(R).x(), base.titleRectForBounds(R).x() + 1);
    EXPECT_DOUBLE_EQ(left.titleRectForBounds(R).center().y(), R.center().y());
    KdRoundLabelButtonCell radio(kKdKindRadioButton, 0);
    radio.title = "Option";
    // The 16-point picture sits at the frame's left edge and is centred in its height: 20 + (30 -
    // 16) / 2 = 27. The title follows after a gap of 4.
    EXPECT_EQ(radio.imageRectForBounds(R), QRectF(10, 27, 16, 16));
    EXPECT_EQ(radio.titleRectForBounds(R).x(), 10 + 16 + 4);
    EXPECT_DOUBLE_EQ(radio.titleRectForBounds(R).center().y(), R.center().y());
    KdRoundLabelButtonCell round(kKdKindRoundGreyButton, 0);
    round.title = "Scan";
    round.image = solidImage(20, 10, kBlue);
    // Horizontally 10 + (30 - 20) / 2 = 15 and vertically 20 + (30 - 10) / 2 = 30.
    EXPECT_EQ(round.imageRectForBounds(R), QRectF(15, 30, 20, 10));  // centred on the 30-point round image
    // The gap of 6 counts from the icon's right edge at 15 + 20 = 35. The title starts at 41, just
    // past the round image, which ends at 40.
    EXPECT_EQ(round.titleRectForBounds(R).x(), 35 + 6);
    EXPECT_DOUBLE_EQ(round.titleRectForBounds(R).center().y(), R.center().y());
}

// Icon index 1 does draw in a plain cell, so a transparent centre shows that these kinds suppress
// it. Only the interior is drawn, which keeps the control's body out of the sampled pixel.
TEST_F(ThemeTest, RadioAndToolbarKindsDrawNoIcon) {
    set("16pix_add", solidImage(16, 16, kBlue));
    reload();
    for (int kind : {int(kKdKindRadioButton), int(kKdKindToolbarCancel)}) {
        KdButtonCell cell(kind, 1);
        const QImage c = renderFlipped(40, 40, [&](QPainter& p) { cell.drawInteriorWithFrame(p, QRectF(0, 0, 40, 40), {}); });
        EXPECT_EQ(c.pixelColor(20, 20).alpha(), 0) << kind;
    }
}

// Waking the cell widens its view to fit the title and leaves position and height alone. With no
// title there is nothing to fit, and the width of 10 stays.
TEST_F(ThemeTest, ToolbarButtonWidensToItsTitle) {
    QWidget view;
    view.setGeometry(5, 6, 10, 32);
    KdToolbarButtonCell cell(kKdKindToolbarSaveTo, 0);
    cell.title = "Save to a folder";
    cell.awakeFromNib(&view);
    EXPECT_EQ(view.x(), 5);
    EXPECT_EQ(view.height(), 32);
    EXPECT_GT(view.width(), 60);
    QWidget small;
    small.setGeometry(0, 0, 10, 32);
    KdToolbarButtonCell untitled(kKdKindToolbarSaveTo, 0);
    untitled.awakeFromNib(&small);
    EXPECT_EQ(small.width(), 10);
}

// The template argument chooses the cell class, while the tag supplies kind and icon: byte 11
// becomes 2816, the radio kind, and byte 4 the icon index. The whole tag, low bits included, stays
// readable as a property.
TEST_F(ThemeTest, LayoutButtonsTakeTheirCellClassAndTag) {
    const int tag = (11 << 16) | (4 << 24) | 0x21;
    std::unique_ptr<KdButton> radio(KdButton::withCell<KdRoundLabelButtonCell>(tag));
    ASSERT_NE(dynamic_cast<KdRoundLabelButtonCell*>(radio->cell()), nullptr);
    EXPECT_EQ(radio->cell()->controlKind(), int(kKdKindRadioButton));
    EXPECT_EQ(radio->cell()->iconIndex(), 4);
    EXPECT_EQ(radio->property("tag").toInt(), tag);

    std::unique_ptr<KdButton> save(KdButton::withCell<KdToolbarButtonCell>(29 << 16));
    save->setGeometry(5, 6, 10, 32);
    save->setText(QStringLiteral("Save to a folder"));
    save->awakeFromNib();
    EXPECT_EQ(save->geometry().topLeft(), QPoint(5, 6));
    EXPECT_GT(save->width(), 60) << "a toolbar button widens to its title";
    std::unique_ptr<KdButton> plain(KdButton::withCell<KdLabelButtonCell>(1 << 16));
    plain->setGeometry(0, 0, 10, 20);
    plain->setText(QStringLiteral("A long title"));
    plain->awakeFromNib();
    EXPECT_EQ(plain->width(), 10) << "other cells keep the layout's size";
}

TEST_F(ThemeTest, ButtonDrawsItsControlImages) {
    set("button_grey_left", solidImage(8, 24, kRed));
    set("button_grey__mid", solidImage(4, 24, kGreen));
    set("button_grey_right", solidImage(8, 24, kRed));
    set("button_blue_selected_mid", solidImage(4, 24, kBlue));
    reload();
    KdButton button(3 << 16);
    button.resize(80, 24);
    // The image starts out transparent, so a pixel the button fails to paint cannot pass for one
    // of the solid colours.
    auto grab = [&] {
        QImage img(button.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        button.render(&img);
        return img;
    };
    // The end pictures are 8 points wide, which leaves x 8 to 72 of the 80-point button to the
    // middle picture. Pixel 40 therefore shows which middle picture was chosen.
    EXPECT_EQ(grab().pixelColor(40, 12), kGreen);
    button.setDown(true);
    EXPECT_EQ(grab().pixelColor(40, 12), kBlue);
}

// Membership of an exclusive QButtonGroup, the group's default mode, is what makes the view
// context report a matrix. The checked button is the selected one.
TEST_F(ThemeTest, ButtonsInAnExclusiveGroupActAsAMatrix) {
    QWidget parent;
    QButtonGroup group;
    auto* a = new KdButton(0, &parent);
    auto* b = new KdButton(0, &parent);
    a->setCheckable(true);
    b->setCheckable(true);
    group.addButton(a);
    group.addButton(b);
    a->setChecked(true);
    EXPECT_TRUE(a->viewContext().isMatrix);
    EXPECT_TRUE(a->viewContext().selectedInMatrix);
    EXPECT_FALSE(b->viewContext().selectedInMatrix);
    // The cell is read directly here, so it is first brought in line with the checked button. It
    // must then stop lighting by grey, otherwise being on would not set kKdDrawItem.
    a->syncCell();
    EXPECT_FALSE(a->cell()->lightsByGray);
    EXPECT_TRUE(a->cell()->drawFlags(a->viewContext()) & kKdDrawItem);
}

TEST_F(ThemeTest, ScanButtonIgnoresClicksOnItsTransparentCorners) {
    set("scan_button_blue", discImage(60, kBlue));
    reload();
    // The kind constant is already multiplied by 256, so shifting it by 8 more puts it in the
    // tag's kind byte: 768 << 8 equals 3 << 16.
    KdButton scan(int(kKdKindScanButton) << 8);
    scan.resize(60, 60);
    int clicks = 0;
    QObject::connect(&scan, &QAbstractButton::clicked, [&] { ++clicks; });
    // A disc of radius 30 around (30, 30) does not reach (2, 2), which lies about 39.6 points from
    // the centre.
    click(&scan, QPointF(2, 2));
    EXPECT_EQ(clicks, 0);
    click(&scan, QPointF(30, 30));
    EXPECT_EQ(clicks, 1);
    // A press that leaves the opaque pixels does not fire, even when released back on them.
    const QPointF centre(30, 30), corner(1, 58);
    QMouseEvent press(QEvent::MouseButtonPress, centre, scan.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&scan, &press);
    // Qt's move events name no button of their own; the held left button appears only in the
    // button state, and that is what makes this a drag.
    QMouseEvent away(QEvent::MouseMove, corner, scan.mapToGlobal(corner), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&scan, &away);
    QMouseEvent back(QEvent::MouseMove, centre, scan.mapToGlobal(centre), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&scan, &back);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, scan.mapToGlobal(centre), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&scan, &release);
    // Still the one click from before: coming back onto the disc does not rearm the press.
    EXPECT_EQ(clicks, 1);
    // Other kinds take any press inside their frame.
    KdButton push(3 << 16);
    push.resize(60, 60);
    int pushClicks = 0;
    QObject::connect(&push, &QAbstractButton::clicked, [&] { ++pushClicks; });
    click(&push, QPointF(1, 1));
    EXPECT_EQ(pushClicks, 1);
}

TEST_F(ThemeTest, ThumbnailButtonDrawsOnlyItsImage) {
    set("preview_top_left_arrow", solidImage(30, 46, kYellow));
    reload();
    KdThumbnailButtonCell cell(kKdKindTopBarLeftArrow, 1);
    // Both a title and an icon index are given, so either one being drawn could disturb the yellow
    // at the centre.
    cell.title = "never drawn";
    const QImage c = renderFlipped(30, 20, [&](QPainter& p) { cell.drawWithFrame(p, QRectF(0, 0, 30, 20), {}); });
    EXPECT_EQ(c.pixelColor(15, 10), kYellow);
}
