// What the settings window keeps in the preferences file: its frames by dialog kind, the
// mode, the palettes' places and visibility; and the strings the file holds them in.
#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>

#include "CDataSourcePreferences.h"
#include "CapValueFunctions.h"
#include "StateTestSupport.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQPatternView.h"
#include "ui/ZQStateGeometry.h"

// ----- rectangle and point strings ------------------------------------------------------

TEST(StateGeometry, FramesAreWrittenInTheFlippedPlatformForm) {
    // The stored y is the distance from the screen's bottom to the frame's lower edge: 1000 - (20
    // + 200) = 780. The x and the size are stored unchanged.
    EXPECT_EQ(ZQStringFromRect(QRect(10, 20, 300, 200), 1000), QStringLiteral("{{10, 780}, {300, 200}}"));
    EXPECT_EQ(ZQStringFromOrigin(QRect(10, 20, 300, 200), 1000), QStringLiteral("{10, 780}"));
}

TEST(StateGeometry, StringsReadBackIntoTheSameFrame) {
    // A negative x must survive, as on a screen left of the main one. The y is stored as 900 - (25
    // + 480) = 395 and read back as 900 - 395 - 480 = 25.
    const QRect frame(-40, 25, 640, 480);
    EXPECT_EQ(ZQRectFromString(ZQStringFromRect(frame, 900), 900), frame);
    // The point string holds only the lower left corner, so the reader needs the frame's size to
    // find the top. In the fractional case further down, 1000 - 780.6 - 200 = 19.4 becomes a top
    // of 19.
    EXPECT_EQ(ZQTopLeftFromOriginString(ZQStringFromOrigin(frame, 900), frame.size(), 900), frame.topLeft());
    // Stored by the platform with fractions and without spaces.
    EXPECT_EQ(ZQRectFromString(QStringLiteral("{{10.4,780.6},{300,200}}"), 1000), QRect(10, 19, 300, 200));
}

TEST(StateGeometry, MalformedOrEmptyFramesAreRefused) {
    // In turn: no text, a size with one number, a zero width, a letter for a number, and four
    // numbers without the inner braces. Each must give no value, not a partly filled rectangle.
    for (const char* text : {"", "{{1, 2}, {3}}", "{{1, 2}, {0, 5}}", "{{a, 2}, {3, 4}}", "{1, 2, 3, 4}"})
        EXPECT_FALSE(ZQRectFromString(QString::fromLatin1(text), 1000).has_value()) << text;
    EXPECT_FALSE(ZQTopLeftFromOriginString(QStringLiteral("{1}"), QSize(5, 5), 1000).has_value());
}

// ----- window frame and mode ------------------------------------------------------------

namespace {

class WindowState : public StateTest {};

}  // namespace

TEST_F(WindowState, HidingTheScanningDialogStoresItsWholeFrameAndModeAndKeepsOtherKeys) {
    // Written before the controller exists, so that its save has a foreign key to preserve; the
    // last check reads it back.
    WritePreferences({{QStringLiteral("CapData"), QByteArray("saved caps")}});
    auto controller = MakeController(true);
    controller->showMainWindow();
    ASSERT_NE(controller->previewFrameBox(), nullptr);
    // A precondition: only if the preview area is outside the window now can the growth in width
    // below be put down to the hide.
    ASSERT_NE(controller->previewFrameBox()->parentWidget(), controller->mainWindow())
        << "the simple mode without prescan shows no preview area";
    // The right edge is 50 + 700 - 1 = 749. Hiding adds the preview area on the left, so the width
    // grows past 700 while right edge, top and height stay as set here.
    controller->mainWindow()->setGeometry(QRect(50, 60, 700, 700));
    controller->hideMainWindow();
    const QVariantMap stored = Preferences();
    const std::optional<QRect> frame = ZQRectFromString(stored.value(QStringLiteral("WindowFrame")).toString());
    ASSERT_TRUE(frame.has_value());
    // The frame of the whole window: the preview area counts, on the window's left side.
    EXPECT_EQ(controller->previewFrameBox()->parentWidget(), controller->mainWindow());
    EXPECT_EQ(*frame, controller->mainWindow()->geometry());
    EXPECT_GT(frame->width(), 700);
    EXPECT_EQ(frame->right(), 749);
    EXPECT_EQ(frame->top(), 60);
    EXPECT_EQ(frame->height(), 700);
    // 0 is the simple mode, which a controller without a stored mode starts in.
    EXPECT_EQ(stored.value(QStringLiteral("SettingMode")).toInt(), 0);
    EXPECT_FALSE(stored.contains(QStringLiteral("SetupSequenceWindowFrame")));
    EXPECT_EQ(stored.value(QStringLiteral("CapData")).toByteArray(), QByteArray("saved caps"));
}

TEST_F(WindowState, TheSettingsOnlyDialogKeepsItsOwnFrameAndNoMode) {
    auto controller = MakeController(false);
    controller->showMainWindow();
    // The right edge to be found in the file is 80 + 700 - 1 = 779.
    controller->mainWindow()->setGeometry(QRect(80, 90, 700, 700));
    controller->hideMainWindow();
    const QVariantMap stored = Preferences();
    const std::optional<QRect> frame =
        ZQRectFromString(stored.value(QStringLiteral("SetupSequenceWindowFrame")).toString());
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*frame, controller->mainWindow()->geometry());
    EXPECT_EQ(frame->right(), 779);
    EXPECT_EQ(frame->top(), 90);
    EXPECT_EQ(frame->height(), 700);
    // The fixture removed the file before the test, so a key found here could only come from this
    // dialog. Writing either one would overwrite what the scanning dialog remembers.
    EXPECT_FALSE(stored.contains(QStringLiteral("WindowFrame")));
    EXPECT_FALSE(stored.contains(QStringLiteral("SettingMode")));
}

struct ReopenCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    bool scanning;
    int customArea;     // CCAP_KDIM_CUSTOM_SCANAREA before the set-up
    bool previewShown;  // the set-up shows the preview area
};

class WindowReopens : public StateTest, public ::testing::WithParamInterface<ReopenCase> {};

// The window is stored whole but opens with or without its preview area: it must come back
// where the user left it, and the stored frame must not grow from one opening to the next.
TEST_P(WindowReopens, WhereItWasLeftAndTheStoredFrameStaysTheSame) {
    const ReopenCase& c = GetParam();
    const QString key = QString::fromLatin1(c.scanning ? "WindowFrame" : "SetupSequenceWindowFrame");
    // Wide enough for the settings beside the preview area.
    const QRect left(40, 50, 1000, 700);
    QString firstStored;
    {
        // Set before the controller is made, because the set-up decides from it whether the
        // preview area is shown. The block ends the first controller's life before the second is
        // made, so only the file and the pool link the two.
        SetCapSIntValue(pool, CCAP_KDIM_CUSTOM_SCANAREA, c.customArea);
        auto first = MakeController(c.scanning);
        first->showMainWindow();
        first->mainWindow()->setGeometry(left);
        first->hideMainWindow();
        firstStored = Preferences().value(key).toString();
        ASSERT_FALSE(firstStored.isEmpty());
    }
    // Set again so that the second opening starts from the same value, whatever the first dialog
    // left in the shared pool.
    SetCapSIntValue(pool, CCAP_KDIM_CUSTOM_SCANAREA, c.customArea);
    auto second = MakeController(c.scanning);
    ASSERT_NE(second->previewFrameBox(), nullptr);
    // The preview area counts as shown when the window is its parent; taken out, it has another
    // parent or none.
    EXPECT_EQ(second->previewFrameBox()->parentWidget() == second->mainWindow(), c.previewShown);
    // Checked before and after the window is shown: the set-up alone must place it, and showing it
    // must not move it.
    EXPECT_EQ(second->mainWindow()->geometry(), left);
    second->showMainWindow();
    EXPECT_EQ(second->mainWindow()->geometry(), left);
    second->hideMainWindow();
    // Comparing the strings catches any drift. Were the preview area's width added on saving but
    // not taken off on opening, each round would store a wider frame.
    EXPECT_EQ(Preferences().value(key).toString(), firstStored);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, WindowReopens,
                         ::testing::Values(ReopenCase{"Scanning", true, 0, false},
                                           ReopenCase{"SettingsOnly", false, 0, false},
                                           ReopenCase{"SettingsOnlyWithCustomArea", false, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowState, SetUpRestoresTheFrameOfItsKindAndTheStoredMode) {
    // The two frames differ in every value compared, so a mix-up of the keys shows: right edges 30
    // + 1040 - 1 = 1069 and 70 + 990 - 1 = 1059, tops 40 and 80, heights 720 and 730.
    const QRect scanningFrame(30, 40, 1040, 720);
    const QRect settingsOnlyFrame(70, 80, 990, 730);
    WritePreferences({{QStringLiteral("WindowFrame"), ZQStringFromRect(scanningFrame)},
                      {QStringLiteral("SetupSequenceWindowFrame"), ZQStringFromRect(settingsOnlyFrame)},
                      {QStringLiteral("SettingMode"), 1}});
    auto scanning = MakeController(true);
    EXPECT_FALSE(scanning->isSimpleMode()) << "the advanced mode was stored";
    auto settingsOnly = MakeController(false);
    // Both open without their preview area: the stored frames less the area on the left.
    for (const auto& [controller, frame] : {std::pair{scanning.get(), scanningFrame}, std::pair{settingsOnly.get(), settingsOnlyFrame}}) {
        // Taking the area off the left side moves only the left edge, so right, top and height
        // must match the stored frame exactly and the width must be smaller.
        const QRect shown = controller->mainWindow()->geometry();
        EXPECT_EQ(shown.right(), frame.right());
        EXPECT_EQ(shown.top(), frame.top());
        EXPECT_EQ(shown.height(), frame.height());
        EXPECT_LT(shown.width(), frame.width());
    }
}

TEST_F(WindowState, WithoutAStoredFrameTheWindowIsCentred) {
    auto controller = MakeController(true);
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The fixture removed the file, so no frame is stored. QRect::center() rounds to whole pixels,
    // hence the tolerance of 1 on each axis.
    const QPoint centre = controller->mainWindow()->frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - screen->availableGeometry().center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - screen->availableGeometry().center().y()), 1);
}

TEST_F(WindowState, AnUnreadableFileCountsAsEmpty) {
    QFile file(CDataSourcePreferences::FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a property list");
    // Closing flushes the text to disk; the controller reads the file through its own handle and
    // could otherwise find it empty.
    file.close();
    auto controller = MakeController(true);
    EXPECT_TRUE(controller->isSimpleMode());
    // Saving must replace the unreadable content with a valid file, or the value read next would
    // be missing. As toInt() also gives 0 for a missing key, the check shows the mode only
    // together with a readable file.
    controller->saveMainUISettings();
    EXPECT_EQ(Preferences().value(QStringLiteral("SettingMode")).toInt(), 0) << "written anew";
}

// ----- palettes -------------------------------------------------------------------------

namespace {

class Palettes : public StateTest {
protected:
    // Palettes as the panels make them, named as they are looked up.
    void AddPalettes(StateController& controller) {
        // The heights 100, 120 and 140 keep the palettes apart in size, so positions that depend
        // on the height cannot agree by chance.
        int height = 100;
        for (const char* name : {"mImagePalette", "mGammaPalette", "mPreferencePalette"}) {
            auto* window = new QWidget;
            window->setObjectName(QString::fromLatin1(name));
            window->resize(200, height);
            height += 20;
            controller.adoptTopLevelWindow(window);
        }
    }
};

}  // namespace

TEST_F(Palettes, SavedPositionsAndVisibilityComeBack) {
    auto controller = MakeController(true);
    AddPalettes(*controller);
    controller->palette(kZQImagePalette)->move(100, 120);
    controller->palette(kZQGammaPalette)->move(300, 320);
    controller->palette(kZQPreferencePalette)->move(500, 520);
    // Only this palette is visible at the save, so the stored flags must differ from one palette
    // to another.
    controller->palette(kZQGammaPalette)->show();
    controller->savePalettes();
    const QVariantMap stored = Preferences();
    EXPECT_TRUE(stored.value(QStringLiteral("ShowGammaPalette")).toBool());
    EXPECT_FALSE(stored.value(QStringLiteral("ShowImagePalette")).toBool());
    EXPECT_TRUE(stored.contains(QStringLiteral("PreferencePalettePosition")));

    // Hidden and moved away first; otherwise the checks after restorePalettes() would hold even if
    // it did nothing.
    controller->hidePalettes();
    controller->palette(kZQImagePalette)->move(0, 0);
    controller->palette(kZQGammaPalette)->move(0, 0);
    controller->restorePalettes();
    EXPECT_EQ(controller->palette(kZQImagePalette)->frameGeometry().topLeft(), QPoint(100, 120));
    EXPECT_EQ(controller->palette(kZQGammaPalette)->frameGeometry().topLeft(), QPoint(300, 320));
    EXPECT_TRUE(controller->palette(kZQGammaPalette)->isVisible());
    EXPECT_FALSE(controller->palette(kZQImagePalette)->isVisible());
    EXPECT_FALSE(controller->palette(kZQPreferencePalette)->isVisible());
}

TEST_F(Palettes, WithOnlyTwoPositionsStoredAllThreeArePlacedAfreshDownTheWindowsRightEdge) {
    auto controller = MakeController(true);
    AddPalettes(*controller);
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    controller->mainWindow()->setGeometry(QRect(visible.left() + 100, visible.top() + 80, 700, 500));
    // The position of the preference palette is left out on purpose. One missing position makes
    // the other two void as well, so neither (10, 10) nor (20, 20) may be used.
    WritePreferences({{QStringLiteral("ImagePalettePosition"), QStringLiteral("{10, 10}")},
                      {QStringLiteral("GammaPalettePosition"), QStringLiteral("{20, 20}")},
                      {QStringLiteral("ShowGammaPalette"), false}});
    controller->restorePalettes();
    const QRect window = controller->mainWindow()->frameGeometry();
    QWidget* image = controller->palette(kZQImagePalette);
    QWidget* preference = controller->palette(kZQPreferencePalette);
    QWidget* gamma = controller->palette(kZQGammaPalette);
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. With a window from
    // 100 to 800 the palette's edge lies at 798, and a palette 200 wide starts at 598.
    EXPECT_EQ(image->frameGeometry().right() + 1, window.left() + window.width() - 2);
    EXPECT_EQ(image->frameGeometry().top(), window.top() + 2);
    // Below it the preference and gamma palettes, 2 points apart where the screen has room,
    // and never pushed off the screen.
    for (QWidget* below : {preference, gamma}) {
        const QRect frame = below->frameGeometry();
        EXPECT_EQ(frame.right() + 1, window.left() + window.width() - 2);
        EXPECT_TRUE(visible.contains(frame)) << below->objectName().toStdString();
    }
    // The gap is checked only where the preference palette fits below; otherwise it is moved up to
    // stay on the screen. An image palette whose last row is 181 puts the next top at 181 + 1 + 2
    // = 184.
    if (image->frameGeometry().bottom() + 3 + preference->height() <= visible.bottom()) {
        EXPECT_EQ(preference->frameGeometry().top(), image->frameGeometry().bottom() + 1 + 2);
    }
    // A new placement must not change visibility: the stored flag is false.
    EXPECT_FALSE(gamma->isVisible());
}

TEST_F(Palettes, TheImagePaletteOpensOverItsWindowNotInTheScreensCorner) {
    // The button pressed below belongs to the advanced mode's view, so that mode must be stored
    // before the controller is made.
    WritePreferences({{QStringLiteral("SettingMode"), 1}});
    auto controller = MakeController(true);
    ASSERT_FALSE(controller->isSimpleMode());
    QWidget* image = controller->palette(kZQImagePalette);
    ASSERT_NE(image, nullptr) << "the image palette of the loaded window";
    controller->showMainWindow();
    const QRect window = controller->mainWindow()->frameGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Without this distance a palette left in the screen's corner could lie inside the window too,
    // and the test would prove nothing.
    ASSERT_GT(window.top(), screen.top() + 2) << "the centred window leaves room above it";
    // Opened with the window's own button.
    auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(controller->advanceModeView(), 607));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(image->isVisible());
    const QRect palette = image->frameGeometry();
    // Only the two upper corners must be inside the window; the palette may reach below its lower
    // edge.
    EXPECT_TRUE(window.contains(palette.topLeft()) && window.contains(palette.topRight()))
        << "palette at " << palette.x() << "," << palette.y() << " window at " << window.x() << "," << window.y()
        << " " << window.width() << "x" << window.height();
}

TEST_F(Palettes, ASecondSaveOverwritesOnlyThePaletteKeys) {
    auto controller = MakeController(true);
    AddPalettes(*controller);
    controller->savePalettes();
    // The other keys are added to what the first save wrote, so the second save meets a file with
    // both its own keys and foreign ones.
    QVariantMap stored = Preferences();
    stored.insert(QStringLiteral("FavoriteSettings"), QVariantList{QVariantMap{{QStringLiteral("Name"), QStringLiteral("Mine")}}});
    stored.insert(QStringLiteral("ResetMessageNotDisplayed"), true);
    WritePreferences(stored);
    controller->palette(kZQImagePalette)->move(222, 333);
    controller->savePalettes();
    const QVariantMap again = Preferences();
    EXPECT_EQ(again.value(QStringLiteral("FavoriteSettings")), stored.value(QStringLiteral("FavoriteSettings")));
    EXPECT_TRUE(again.value(QStringLiteral("ResetMessageNotDisplayed")).toBool());
    // The string holds the lower left corner, so the palette's frame height is needed to get back
    // to the top left point it was moved to.
    EXPECT_EQ(ZQTopLeftFromOriginString(again.value(QStringLiteral("ImagePalettePosition")).toString(),
                                        controller->palette(kZQImagePalette)->frameGeometry().size()),
              QPoint(222, 333));
}

TEST_F(Palettes, TheAdvancedModeShowsThemWithTheWindowAndTheSimpleModeNever) {
    // All three positions are stored, so the palettes are not placed afresh, and the flag asks for
    // the preference palette in both halves of the test.
    WritePreferences({{QStringLiteral("ImagePalettePosition"), QStringLiteral("{10, 10}")},
                      {QStringLiteral("GammaPalettePosition"), QStringLiteral("{20, 20}")},
                      {QStringLiteral("PreferencePalettePosition"), QStringLiteral("{30, 30}")},
                      {QStringLiteral("ShowPreferencePalette"), true}});
    auto simple = MakeController(true);
    AddPalettes(*simple);
    simple->showMainWindow();
    EXPECT_FALSE(simple->palette(kZQPreferencePalette)->isVisible());
    simple->hideMainWindow();

    // Read back after the first window was hidden, with only the mode changed. The advanced window
    // can show the palette only if the simple one left its flag true.
    QVariantMap stored = Preferences();
    stored.insert(QStringLiteral("SettingMode"), 1);
    WritePreferences(stored);
    auto advanced = MakeController(true);
    AddPalettes(*advanced);
    advanced->showMainWindow();
    EXPECT_TRUE(advanced->palette(kZQPreferencePalette)->isVisible());
    advanced->hideMainWindow();
    EXPECT_FALSE(advanced->palette(kZQPreferencePalette)->isVisible()) << "the palettes go out with the window";
    // The flag must be saved before the palettes are hidden; in the other order it would be stored
    // as false and the palette would not return next time.
    EXPECT_TRUE(Preferences().value(QStringLiteral("ShowPreferencePalette")).toBool()) << "saved while visible";
}

// ----- the mode views -------------------------------------------------------------------

TEST_F(WindowState, PanelsStackInOrderAboveTheModeViewsScanButtons) {
    // Made without the set-up, so the views hold no panels from it and the two added here can be
    // compared directly.
    auto controller = MakeController(true, false);
    // Changing the tab can raise this alert, and no click is scheduled here, so it is answered at
    // once and no modal loop is run.
    controller->answerAlert = [](QWidget*) { return 1; };  // the mode switch's reset alert
    for (QWidget* view : {controller->simpleModeView(), controller->advanceModeView()}) {
        auto* first = new QWidget;
        first->setMinimumHeight(60);
        auto* second = new QWidget;
        second->setMinimumHeight(60);
        controller->insertPanel(view, first);
        controller->insertPanel(view, second);
        controller->mainWindow()->resize(640, 700);
        controller->mainWindow()->show();
        controller->settingModeTab()->setCurrentWidget(view);
        // Runs the layout now; the geometries compared below would otherwise be stale until the
        // event loop delivers the layout request.
        view->layout()->activate();
        // The scan button has its own tag in each view: 610 in the simple mode, 600 in the
        // advanced one.
        QWidget* scan = ViewWithTag(view, view == controller->simpleModeView() ? 610 : 600);
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(first->parentWidget(), view);
        EXPECT_LT(first->geometry().bottom(), second->geometry().top()) << "the later panel below the earlier";
        EXPECT_LT(second->geometry().bottom(), scan->geometry().top()) << "the buttons stay at the bottom";
    }
}

TEST_F(WindowState, TheScanAreaStripSitsOnTheColourOfAnInactiveSelection) {
    auto controller = MakeController(true);
    QWidget* strip = controller->scanAreaSettingView();
    ASSERT_NE(strip, nullptr);
    const QColor expected = strip->palette().color(QPalette::Inactive, QPalette::Highlight);
    ASSERT_NE(expected, QColor(Qt::white)) << "the unset fill would pass unnoticed";
    QImage drawn(strip->size(), QImage::Format_ARGB32);
    // A new QImage has undefined content. Cleared to transparent, a pixel the drawing misses reads
    // as black and not as a leftover colour.
    drawn.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixel is read, so the drawing is complete by
        // then.
        QPainter painter(&drawn);
        ZQPatternViewDrawRect(strip, painter);
    }
    // One pixel from the middle stands for the fill, away from anything drawn at the edges.
    // QColor::rgb() leaves out the alpha, so only the colour is compared.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).rgb(), expected.rgb());
}
