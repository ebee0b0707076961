// Themed background views, HUD windows, scrollers, scroll view, slider, split view, stepper.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardItemModel>

#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "KdBackgroundViews.h"
#include "KdHUDWindow.h"
#include "KdScroller.h"
#include "ThemeTestSupport.h"

namespace {

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0);

// Renders with DrawChildren alone, leaving out the window background. Pixels that neither the
// widget nor its children paint stay transparent.
QImage grab(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The global position is worked out from where the widget is now. The event names the left button
// even for moves, so the held state passed in buttons is what tells a drag from a release.
void sendMouse(QWidget* w, QEvent::Type type, const QPointF& local, Qt::MouseButtons buttons) {
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent e(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// ---- Background views --------------------------------------------------------------------------

TEST_F(ThemeTest, BackgroundViewsPaintTheirModes) {
    set("background", solidImage(8, 8, kRed));
    set("background_left_column", solidImage(8, 8, kGreen));
    set("background_scan", solidImage(8, 8, kBlue));
    reload();
    TopView top;
    ListView list;
    KdBasePreview preview;
    struct Case {
        QWidget* view;
        QColor colour;
    } cases[] = {{&top, kRed}, {&list, kGreen}, {&preview, kBlue}};
    for (auto& c : cases) {
        c.view->resize(20, 20);
        // Pixel (15, 15) lies outside a single 8 by 8 picture, so the view has to cover its whole
        // area and not just draw the picture once at its origin.
        EXPECT_EQ(grab(*c.view).pixelColor(15, 15), c.colour);
    }
}

TEST_F(ThemeTest, SettingBandPlacesItsArrow) {
    set("band_bkd_option_arrow", solidImage(20, 10, kYellow));
    reload();
    BaseSettingView band;
    band.resize(300, 60);
    ASSERT_NE(band.arrowView(), nullptr);
    EXPECT_EQ(band.arrowView()->size(), QSize(20, 10));
    // An origin at zero means that there is no arrow to show; the view is hidden, not moved.
    band.setArrowOrigin(QPointF(0, 0));
    EXPECT_TRUE(band.arrowView()->isHidden());
    band.setArrowOrigin(QPointF(100, 0));
    EXPECT_FALSE(band.arrowView()->isHidden());
    // The x given is the arrow's middle: 100 - 20 / 2 = 90.
    EXPECT_EQ(band.arrowView()->geometry(), QRect(90, 0, 20, 10));  // top edge on the band's top
}

// The two watched views work in opposite ways. The first must be in the window and not hidden for
// the shadow to appear, while the second suppresses it for as long as it is shown. The window
// itself is never shown, so the plan has to follow the children's own hidden flags, not their
// visibility on screen.
TEST_F(ThemeTest, ShadowViewFollowsItsWatchedViews) {
    set("shadow_right", solidImage(6, 8, kBlue));
    reload();
    QWidget window;
    auto* top = new QWidget(&window);
    auto* sub = new QWidget(&window);
    {
        // With nothing to watch, the shadow is always planned.
        ShadowView plain(&window);
        EXPECT_TRUE(plain.drawingPlan().drawShadow);
    }
    ShadowView grip(&window, top, sub);
    // The second watched view in its window: nothing.
    EXPECT_FALSE(grip.drawingPlan().drawShadow);
    sub->hide();
    EXPECT_TRUE(grip.drawingPlan().drawShadow);
    // The first watched view out of its window: nothing.
    top->setParent(nullptr);
    // The second view is still hidden here, so it is the missing first view alone that stops the
    // shadow.
    EXPECT_FALSE(grip.drawingPlan().drawShadow);
    // Having lost its parent, this widget is no longer deleted along with the window.
    delete top;
    ShadowView single(&window, sub);
    EXPECT_FALSE(single.drawingPlan().drawShadow);
    sub->show();
    EXPECT_TRUE(single.drawingPlan().drawShadow);
}

TEST_F(ThemeTest, ShadowViewFillsWithTheScrollerBackgroundWhileItShows) {
    KdScrollView area;
    area.resize(200, 100);
    auto* doc = new QWidget;
    doc->resize(200, 400);
    area.setWidget(doc);
    // The cast relies on the scroll view having installed its own scroller class as the vertical
    // bar.
    auto* scroller = static_cast<KdScroller*>(area.verticalScrollBar());
    scroller->setIsFillBackground(true);
    scroller->setFillType(2);
    area.show();
    // The shadow view gets only the document and finds the scroller through it. While the bar
    // shows, its fill type 2 is taken over; once the bar is switched off, the fill type falls to 0
    // and the shadow goes too.
    ShadowView view(nullptr, doc);
    EXPECT_EQ(view.drawingPlan().scrollerFillType, 2);
    EXPECT_TRUE(view.drawingPlan().drawShadow);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.drawingPlan().scrollerFillType, 0);
    EXPECT_FALSE(view.drawingPlan().drawShadow);
}

// ---- HUD windows -------------------------------------------------------------------------------

TEST_F(ThemeTest, HUDWindowIsABorderlessTransparentKeyWindow) {
    KdHUDWindow hud;
    EXPECT_TRUE(hud.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(hud.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(hud.canBecomeKeyWindow());
    EXPECT_EQ(hud.minimumSize(), QSize(60, 60));
    hud.resize(300, 200);
    hud.show();
    // The content view takes the full window size, since a frameless window has no title bar to
    // subtract.
    EXPECT_EQ(hud.contentView()->geometry(), QRect(0, 0, 300, 200));
}

TEST_F(ThemeTest, HUDContentViewSize) {
    KdHUDWindow hud;
    hud.resize(300, 200);
    auto* content = new QWidget;
    hud.setHUDContentView(content);
    hud.setHUDContentViewSize(QSize(40, 100));
    // The requested width of 40 is raised to 60, while the height of 100 is kept.
    EXPECT_EQ(hud.hudContentViewSize(), QSize(60, 100));
    // (28, 33) from the bottom left of the content view.
    EXPECT_EQ(content->geometry(), QRect(28, 200 - 33 - 100, 60, 100));
    // Content not directly in the HUD's content view: untouched.
    QWidget elsewhere;
    auto* other = new QWidget(&elsewhere);
    other->resize(10, 10);
    hud.setHUDContentView(other);
    // Puts the view back under the unrelated parent, whatever the setter did with it, so that the
    // resize meets content outside the HUD.
    other->setParent(&elsewhere);
    hud.setHUDContentViewSize(QSize(100, 100));
    EXPECT_EQ(other->size(), QSize(10, 10));
}

TEST_F(ThemeTest, HUDTitleAttributesAndWidth) {
    KdHUDWindow hud;
    EXPECT_EQ(hud.titleRectWidth(), 0);
    const KdTextAttributes attrs = hud.dictForAttributedString();
    EXPECT_TRUE(attrs.font.bold());
    EXPECT_EQ(attrs.font.pixelSize(), 24);
    EXPECT_EQ(attrs.color, KdUI::staticTextColor(4096));
    EXPECT_TRUE(attrs.alignment & Qt::AlignHCenter);
    ASSERT_TRUE(attrs.shadow.has_value());
    hud.setWindowTitle("Output Options");
    EXPECT_GT(hud.titleRectWidth(), 50);
}

// Red occurs only in the shadow picture and the popup is green, so counting red pixels over the
// whole view tells whether the title band was drawn.
TEST_F(ThemeTest, HUDWithoutTitleDrawsNoBand) {
    QImage popup = solidImage(117, 117, kGreen);
    set("popup", popup);
    set("pop_up_shadow", solidImage(60, 20, kRed));
    reload();
    KdHUDWindow hud;
    hud.resize(200, 150);
    auto count = [&] {
        const QImage img = grab(*hud.contentView());
        int red = 0;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y) red += img.pixelColor(x, y) == kRed;
        return red;
    };
    EXPECT_EQ(count(), 0);
    hud.setWindowTitle("T");
    EXPECT_GT(count(), 0);
}

TEST_F(ThemeTest, AlertWindowHasAnUntitledHUDContent) {
    KdAlertWindow alert(QRect(10, 20, 300, 180));
    EXPECT_TRUE(alert.windowTitle().isEmpty());
    EXPECT_TRUE(alert.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(alert.contentView()->size(), QSize(300, 180));
    EXPECT_EQ(alert.minimumSize(), QSize(60, 60));
}

TEST(KdHUDGeometry, DragLimits) {
    const QRect visible(0, 30, 1000, 700);
    // The body starts 24 points below the window's top, so the window may rise 24 points above the
    // visible area: 30 - 24 = 6.
    EXPECT_EQ(KdHUDGeometry::highestTop(visible), 6);
    // The visible area ends at 30 + 700 = 730, and 80 points of the window have to stay above
    // that: 650.
    EXPECT_EQ(KdHUDGeometry::lowestTop(visible), 730 - 80);
    // Margins are 28 left, 24 top, 200 - 28 - 143 = 29 right and 150 - 24 - 93 = 33 bottom.
    EXPECT_EQ(KdHUDGeometry::bodyRect(QSize(200, 150)), QRect(28, 24, 143, 93));
}

TEST_F(ThemeTest, DraggingAHUDStopsAtTheTopAndComesBackUpFromTheBottom) {
    KdHUDWindow hud;
    hud.resize(300, 200);
    hud.move(100, 200);
    hud.show();
    QScreen* screen = hud.screen();
    ASSERT_NE(screen, nullptr);
    const QRect visible = screen->availableGeometry();
    QWidget* view = hud.contentView();
    // A press on the transparent margin does not drag.
    sendMouse(view, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton);
    // The press at (5, 5) is outside the body, which begins at (28, 24), so this move of 100
    // points has to leave the window where it was.
    sendMouse(view, QEvent::MouseMove, QPointF(5, 105), Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, QPointF(5, 105), Qt::NoButton);
    EXPECT_EQ(hud.pos(), QPoint(100, 200));
    // Upwards far beyond the top: the body's top stops at the visible area's top.
    const QPointF body(100, 100);
    const QPointF pressGlobal = view->mapToGlobal(body);
    // The window moves under the pointer during the drag, so each local position is worked out
    // afresh from the global one.
    auto moveTo = [&](QEvent::Type type, const QPointF& global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, view->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    moveTo(QEvent::MouseButtonPress, pressGlobal, Qt::LeftButton);
    moveTo(QEvent::MouseMove, pressGlobal + QPointF(10, -5000), Qt::LeftButton);
    // Sideways the window follows the pointer by 10; upwards it is held during the drag itself.
    EXPECT_EQ(hud.pos(), QPoint(110, visible.top() - 24));
    moveTo(QEvent::MouseButtonRelease, pressGlobal + QPointF(10, -5000), Qt::NoButton);
    EXPECT_EQ(hud.pos(), QPoint(110, visible.top() - 24));
    // Released with the title band below the visible area: moved back up.
    const QPointF press2 = view->mapToGlobal(body);
    moveTo(QEvent::MouseButtonPress, press2, Qt::LeftButton);
    moveTo(QEvent::MouseMove, press2 + QPointF(0, 5000), Qt::LeftButton);
    // There is no such hold at the bottom: the window follows the pointer out of sight and is
    // corrected only at the release.
    EXPECT_GT(hud.pos().y(), visible.bottom());
    moveTo(QEvent::MouseButtonRelease, press2 + QPointF(0, 5000), Qt::NoButton);
    // Written with top plus height because QRect::bottom() is one less than that sum.
    EXPECT_EQ(hud.pos().y(), visible.top() + visible.height() - 80);
}

// ---- Scrollers ---------------------------------------------------------------------------------

TEST_F(ThemeTest, ScrollerDefaultsAndKnobOnly) {
    set("background", solidImage(4, 4, kRed));
    set("shadow_right", solidImage(4, 4, kBlue));
    set("vert_slider_top", solidImage(6, 4, kGreen));
    set("vert_slider_mid", solidImage(6, 4, kGreen));
    set("vert_slider_bottom", solidImage(6, 4, kGreen));
    reload();
    KdScroller_V scroller;
    EXPECT_FALSE(scroller.isFillBackground());
    EXPECT_TRUE(scroller.isDrawShadow());
    EXPECT_EQ(scroller.fillType(), 0);
    scroller.resize(12, 200);
    scroller.setRange(0, 100);
    scroller.setPageStep(50);
    // Shadows are on by default and would colour the pixel that must stay transparent below.
    scroller.setIsDrawShadow(false);
    auto render = [&] {
        QImage img(scroller.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        scroller.drawScroller(p);
        return img;
    };
    const QRectF knob = scroller.knobRect();
    ASSERT_FALSE(knob.isEmpty());
    QImage img = render();
    // Only the knob: nothing outside it.
    const int outsideY = knob.bottom() + 10 < 200 ? int(knob.bottom() + 10) : int(knob.top() - 10);
    EXPECT_EQ(img.pixelColor(6, outsideY).alpha(), 0);
    EXPECT_EQ(img.pixelColor(6, int(knob.center().y())), kGreen);
    scroller.setIsFillBackground(true);
    scroller.setFillType(1);
    scroller.setIsDrawShadow(true);
    img = render();
    // The shadow picture is 4 wide and sits at the right edge of the 12-point bar, covering x 8 to
    // 11. Pixel 10 is under it and pixel 1 is not.
    EXPECT_EQ(img.pixelColor(10, outsideY), kBlue);  // shadow over the background
    EXPECT_EQ(img.pixelColor(1, outsideY), kRed);   // the background where the shadow does not reach
    EXPECT_EQ(img.pixelColor(6, int(knob.center().y())), kGreen);
}

TEST_F(ThemeTest, HidingAScrollerPostsOnlyInsideAScrollView) {
    auto& center = kd::NotificationCenter::defaultCenter();
    QList<void*> objects;
    auto token = center.addObserver(this, kScrollerHideDidChange, [&](kd::Notification& n) { objects.append(n.object); });
    KdScroller_V loose;
    loose.setHidden(true);
    EXPECT_TRUE(objects.isEmpty());
    KdScrollView area;
    // Drops anything posted while the area was being built, so the check sees only the explicit
    // hide.
    objects.clear();
    area.verticalScrollBar()->setHidden(true);
    ASSERT_FALSE(objects.isEmpty());
    // The notification carries a plain void pointer, so the area is cast to the type it is
    // compared as before the addresses are matched.
    EXPECT_EQ(objects.last(), static_cast<QAbstractScrollArea*>(&area));
    // The observer captures a local list by reference and the default center outlives the test, so
    // it must be removed before the list goes away.
    center.removeObserver(token);
}

TEST_F(ThemeTest, ScrollerHiddenAndShownByItsScrollAreaPosts) {
    auto& center = kd::NotificationCenter::defaultCenter();
    int posts = 0;
    KdScrollView area;
    auto token = center.addObserver(this, kScrollerHideDidChange, [&](kd::Notification& n) {
        if (n.object == static_cast<QAbstractScrollArea*>(&area)) ++posts;
    });
    area.resize(200, 100);
    auto* doc = new QWidget;
    doc->resize(150, 400);
    area.setWidget(doc);
    area.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(area.verticalScrollBar()->isVisible());
    // Showing the area for the first time may post as well; counting starts from a settled,
    // visible scroller.
    posts = 0;
    // The content fits: the area hides its scroller.
    doc->resize(150, 50);
    // The area reacts to its document's new size through events, so these must run before the bar
    // is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(area.verticalScrollBar()->isVisible());
    EXPECT_EQ(posts, 1);
    // And needs it again.
    doc->resize(150, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.verticalScrollBar()->isVisible());
    EXPECT_EQ(posts, 2);
    // Hiding the whole window is no change of the scroller's own.
    area.hide();
    area.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(posts, 2);
    center.removeObserver(token);
}

// Two scroll areas of the same size and content differ only in class, so the difference in
// viewport width is what the themed one gains by letting its content run under the scroller.
TEST_F(ThemeTest, ScrollViewContentRunsUnderTheScroller) {
    QScrollArea plain;
    KdScrollView themed;
    for (QScrollArea* a : {static_cast<QScrollArea*>(&plain), static_cast<QScrollArea*>(&themed)}) {
        a->resize(200, 100);
        auto* doc = new QWidget;
        doc->resize(150, 400);
        a->setWidget(doc);
        a->show();
    }
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(plain.verticalScrollBar()->isVisible());
    ASSERT_TRUE(themed.verticalScrollBar()->isVisible());
    EXPECT_EQ(themed.viewport()->width(), plain.viewport()->width() + KdScrollView::extraContentWidth());
    EXPECT_GT(KdScrollView::extraContentWidth(), 3);
}

// ---- Slider, split view, stepper ---------------------------------------------------------------

TEST_F(ThemeTest, SliderSizeAndParameters) {
    set("jpeg_settings_slider_button", solidImage(21, 12, kBlue));
    set("jpeg_settings_slider_button_focus", solidImage(21, 12, kRed));
    reload();
    KdSlider slider;
    slider.setGeometry(10, 20, 50, 150);
    slider.awakeFromNib();
    // Waking the slider replaces the layout's width of 50 with its own 29 and keeps the position
    // and height.
    EXPECT_EQ(slider.geometry(), QRect(10, 20, 29, 150));
    slider.setRange(0, 3);
    slider.setNumberOfTickMarks(4);
    const QList<QRectF> param = slider.drawParameters();
    // Four tick rectangles come first and the knob's last, so the loop below compares indexes 0 to
    // 3 only.
    ASSERT_EQ(param.size(), 5);
    EXPECT_EQ(param.last(), slider.knobRect());
    for (int i = 1; i < 4; ++i) EXPECT_NE(param[i].y(), param[i - 1].y());
    EXPECT_TRUE(slider.drawFlags() & kKdDrawFlipped);
    slider.setEnabled(false);
    EXPECT_TRUE(slider.drawFlags() & kKdDrawDisabled);
    EXPECT_FALSE(slider.drawFlags() & kKdDrawFocus);
}

TEST_F(ThemeTest, SplitViewDivider) {
    KdSplitView split;
    EXPECT_EQ(split.handleWidth(), 3);
    split.resize(300, 200);
    auto* left = new QTableView;
    split.addWidget(left);
    split.addWidget(new QWidget);
    split.show();
    const QRectF divider(150, 0, 3, 200);
    auto plan = split.dividerPlan(divider);
    // The background starts at the split view's left edge and ends with the divider: 150 + 3 =
    // 153.
    EXPECT_EQ(plan.background, QRectF(0, 0, 153, 200));
    EXPECT_FALSE(plan.hasTable);
    QStandardItemModel model(5, 2);
    left->setModel(&model);
    // Being a child of the split view is not enough, as the plan above shows; the table has to be
    // named before its selection counts.
    split.setTableView(left);
    plan = split.dividerPlan(divider);
    EXPECT_TRUE(plan.hasTable);
    EXPECT_EQ(plan.highlight.height(), 0);  // no selected row
    left->selectRow(2);
    plan = split.dividerPlan(divider);
    // The highlight carries the selected row on across the divider. It has the row's height and
    // starts where the table's viewport ends.
    EXPECT_EQ(plan.highlight.height(), left->rowHeight(2));
    EXPECT_EQ(plan.highlight.width(), 3);
    EXPECT_EQ(plan.highlight.x(), left->viewport()->width());
    EXPECT_EQ(plan.highlightFlags, kKdDrawSelected);
}

TEST_F(ThemeTest, StepperPressesAndDrawing) {
    set("updown_up", solidImage(13, 11, kRed));
    set("updown_down", solidImage(13, 11, kBlue));
    set("updown_up_blue_selected", solidImage(13, 11, kGreen));
    set("updown_down_blue_selected", solidImage(13, 11, kYellow));
    reload();
    KdStepper stepper;
    stepper.setGeometry(5, 5, 40, 40);
    stepper.awakeFromNib();
    // The layout's 40 by 40 gives way to the pictures' size: 13 wide and two heights of 11, one
    // above the other. So (6, 3) is in the up half and (6, 18) in the down half.
    EXPECT_EQ(stepper.geometry(), QRect(5, 5, 13, 22));
    stepper.setRange(0, 10);
    stepper.setValue(5);
    EXPECT_EQ(stepper.highlightedType(), -1);
    sendMouse(&stepper, QEvent::MouseButtonPress, QPointF(6, 3), Qt::LeftButton);
    // 0 stands for the up half, 1 for the down half and -1 for neither. The value changes at the
    // press, before any release.
    EXPECT_EQ(stepper.highlightedType(), 0);
    EXPECT_TRUE(stepper.isTracking());
    EXPECT_EQ(stepper.value(), 6);
    QImage img = grab(stepper);
    EXPECT_EQ(img.pixelColor(6, 3), kGreen);
    EXPECT_EQ(img.pixelColor(6, 18), kBlue);
    sendMouse(&stepper, QEvent::MouseButtonRelease, QPointF(6, 3), Qt::NoButton);
    EXPECT_EQ(stepper.highlightedType(), -1);
    sendMouse(&stepper, QEvent::MouseButtonPress, QPointF(6, 18), Qt::LeftButton);
    EXPECT_EQ(stepper.highlightedType(), 1);
    EXPECT_EQ(stepper.value(), 5);
    img = grab(stepper);
    EXPECT_EQ(img.pixelColor(6, 3), kRed);
    EXPECT_EQ(img.pixelColor(6, 18), kYellow);
    sendMouse(&stepper, QEvent::MouseButtonRelease, QPointF(6, 18), Qt::NoButton);
    stepper.setEnabled(false);
    EXPECT_TRUE(stepper.drawFlags() & kKdDrawDisabled);
}

TEST_F(ThemeTest, StepperHeldDownKeepsSteppingUntilReleased) {
    KdStepper stepper;
    stepper.resize(13, 22);
    stepper.setRange(0, 100);
    stepper.setValue(50);
    sendMouse(&stepper, QEvent::MouseButtonPress, QPointF(6, 18), Qt::LeftButton);
    EXPECT_EQ(stepper.value(), 49);
    // Held: more steps down follow by themselves.
    EXPECT_TRUE(kd::MainThread::runEventLoopUntil([&] { return stepper.value() <= 47; }, 10.0, 0.02));
    EXPECT_FALSE(stepper.stepperDirection());
    sendMouse(&stepper, QEvent::MouseButtonRelease, QPointF(6, 18), Qt::NoButton);
    // Read after the release, since more steps than the awaited ones may have run by then.
    const double released = stepper.value();
    // Waits longer than the delay before repeating starts, so that a timer left running would show
    // up as a changed value.
    kd::MainThread::runEventLoopFor(KdStepper::kAutorepeatDelayMs / 1000.0 + 0.3);
    EXPECT_EQ(stepper.value(), released) << "no step after the release";
    // Without autorepeat a press steps once.
    stepper.setAutorepeat(false);
    sendMouse(&stepper, QEvent::MouseButtonPress, QPointF(6, 3), Qt::LeftButton);
    kd::MainThread::runEventLoopFor(KdStepper::kAutorepeatDelayMs / 1000.0 + 0.3);
    EXPECT_EQ(stepper.value(), released + 1);
    sendMouse(&stepper, QEvent::MouseButtonRelease, QPointF(6, 3), Qt::NoButton);
}

TEST_F(ThemeTest, StepperKeyboardStepsRecordTheirDirection) {
    KdStepper stepper;
    stepper.setRange(0, 3);
    stepper.setValue(3);
    QList<double> values;
    // The expected list at the end reads 3, 2, 0. Pressing up at the maximum still reports 3,
    // while setting the value from code adds no entry.
    stepper.setOnValueChanged([&](double v) { values.append(v); });
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&stepper, &up);
    EXPECT_TRUE(stepper.stepperDirection());
    EXPECT_EQ(stepper.value(), 3);  // held at the maximum
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&stepper, &down);
    EXPECT_FALSE(stepper.stepperDirection());
    EXPECT_EQ(stepper.value(), 2);
    stepper.setValueWraps(true);
    stepper.setValue(3);
    QApplication::sendEvent(&stepper, &up);
    // With wrapping on, a step up from the maximum of 3 lands on the minimum instead of being
    // held.
    EXPECT_EQ(stepper.value(), 0);
    EXPECT_EQ(values, (QList<double>{3, 2, 0}));
    // Tracking belongs to a mouse press; key steps do not start it.
    EXPECT_FALSE(stepper.isTracking());
}
