// The toolkit's palette in the theme's colours, from the bundle's own theme pictures: its text
// reads on every surface it names in both themes, and a theme change reaches widgets that were
// built before it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "KdThemePalette.h"
#include "KdUI.h"
#include "StagedThemeArt.h"

namespace {

// Draws on the staged artwork for each test. The theme settings and the image lookup are reached
// through static KdUI calls and outlive the fixture, so teardown sets the theme, clears the lookup
// and then sets both theme parts again for whatever runs next.
class ThemePalette : public ::testing::Test {
protected:
    void SetUp() override { useStagedThemeArt(); }
    void TearDown() override
    {
        KdUI::applyThemeType(kKdThemeBlueDark);
        KdUI::setImageLookup({});
        KdUI::setBackgroundTheme(0, false);
        KdUI::setItemTheme(1, false);
    }
};

// Checks each text role against the surface it is drawn on, in one dark and one light theme, so a
// colour that suits only one of them fails.
TEST_F(ThemePalette, TextReadsOnEverySurfaceInBothThemes)
{
    struct Pair {
        const char* name;
        QPalette::ColorRole text;
        QPalette::ColorRole surface;
    };
    const Pair pairs[] = {{"window", QPalette::WindowText, QPalette::Window},
                          {"list", QPalette::Text, QPalette::Base},
                          {"control", QPalette::ButtonText, QPalette::Button},
                          {"selection", QPalette::HighlightedText, QPalette::Highlight},
                          {"placeholder", QPalette::PlaceholderText, QPalette::Base}};
    for (int theme : {kKdThemeBlueDark, kKdThemeRedLight}) {
        KdUI::applyThemeType(theme);
        const QPalette palette = KdThemePalette::paletteOfLoadedTheme();
        // The surfaces are the theme's own: the window is the colour its background picture shows.
        EXPECT_EQ(palette.color(QPalette::Window), KdThemePalette::centreColour(3)) << theme;
        for (const Pair& pair : pairs) {
            // Contrast ratios run from 1 for equal colours to 21 for black on white. Placeholder
            // text is meant to look fainter and gets the lower bar.
            const double bar = pair.text == QPalette::PlaceholderText ? 3.0 : 4.5;
            EXPECT_GE(KdThemePalette::contrastRatio(palette.color(pair.text), palette.color(pair.surface)), bar)
                << "theme " << theme << ": " << pair.name << " " << palette.color(pair.text).name().toStdString()
                << " on " << palette.color(pair.surface).name().toStdString();
        }
    }
}

TEST_F(ThemePalette, AThemeChangeReachesWindowsBuiltBefore)
{
    KdThemePalette::install();
    KdUI::applyThemeType(kKdThemeBlueDark);
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Colour mode:"), &window);
    auto* field = new QLineEdit(QStringLiteral("Invoices"), &window);
    // Copied before the change, because the label's palette is replaced later.
    const QColor darkText = label->palette().color(QPalette::WindowText);
    EXPECT_EQ(darkText, KdUI::controlTitleColor());
    KdUI::applyThemeType(kKdThemeBlueLight);
    // Lets the pending events run, so that the new palette has reached the existing widgets before
    // they are read.
    QApplication::processEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), KdUI::controlTitleColor());
    // Guards against an empty pass: the comparison above would also hold if both themes had the
    // same title colour.
    EXPECT_NE(label->palette().color(QPalette::WindowText), darkText);
    EXPECT_EQ(window.palette().color(QPalette::Window), KdThemePalette::centreColour(3));
    EXPECT_EQ(field->palette().color(QPalette::Text), KdUI::controlTitleColor());
}

}  // namespace
