// Setting Pellora up as a person does at the desktop: a new job added and named in the job
// list, and a theme chosen in the preferences window. Each journey ends in what the person
// sees: the text typed, the job listed, every part of the window in the chosen theme, and the
// windows on screen over their parents.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>

#include "DesktopJourney.h"

using namespace desktop;

namespace {

constexpr int kTagAddJob = 1001;
constexpr int kTagTheme = 222;

// The mean brightness (0 black .. 255 white) of a part of the screen.
double Brightness(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return image.isNull() ? 0.0 : sum / (double(image.width()) * image.height());
}

// Pixels that stand out from the part's most common grey: the strokes of text on a field.
int MarkedPixels(const QImage& image)
{
    int counts[256] = {};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[qGray(image.pixel(x, y))];
    const int background = int(std::max_element(counts, counts + 256) - counts);
    int marked = 0;
    for (int grey = 0; grey < 256; ++grey)
        if (std::abs(grey - background) > 80)
            marked += counts[grey];
    return marked;
}

using SettingsJourney = DesktopJourney;

TEST_F(SettingsJourney, AJobAddedAndNamedShowsItsNameAsItIsTypedAndIsListed)
{
    ForgetPelloraSettings();
    PelloraAtDesk pel(*desk);
    ASSERT_TRUE(pel.plugScanner({}, &error)) << error.toStdString();
    ASSERT_TRUE(pel.start(&error)) << error.toStdString();
    ASSERT_TRUE(pel.clickTag(kTagAddJob));

    // The editor of the new row takes the keys.
    std::optional<QJsonObject> editor;
    ASSERT_TRUE(pel.waitForMap(
        [&](const WidgetMap& map) {
            const auto main = map.window();
            if (!main || !main->contains(QStringLiteral("focus")))
                return false;
            editor = main->value(QStringLiteral("focus")).toObject();
            return editor->value(QStringLiteral("class")).toString().contains(QLatin1String("TextField")) ||
                   editor->value(QStringLiteral("class")).toString().contains(QLatin1String("LineEdit"));
        },
        30.0))
        << pel.describe();
    pel.desk().key(QStringLiteral("ctrl+a"));
    pel.desk().type(QStringLiteral("Receipts"));
    ASSERT_TRUE(pel.waitForMap(
        [&](const WidgetMap& map) {
            const auto main = map.window();
            return main && main->value(QStringLiteral("focus")).toObject().value(QStringLiteral("text")) ==
                               QLatin1String("Receipts");
        },
        30.0))
        << pel.describe();
    // What the person sees in the field: the typed letters stand out from it.
    EXPECT_GE(MarkedPixels(pel.desk().screenshot(RectOf(*editor))), 40) << "the typed name cannot be seen";
    EXPECT_EQ(pel.windowFaults(), QStringList{});

    pel.desk().key(QStringLiteral("Return"));
    EXPECT_TRUE(pel.waitForMap(
        [](const WidgetMap& map) {
            const auto table = map.tagged(kTagJobTable);
            if (!table)
                return false;
            for (const QJsonValue& cell : table->value(QStringLiteral("rows")).toArray())
                if (cell.toObject().value(QStringLiteral("text")) == QLatin1String("Receipts"))
                    return true;
            return false;
        },
        30.0))
        << pel.describe();
    EXPECT_EQ(pel.windowFaults(), QStringList{});
}

TEST_F(SettingsJourney, AThemeChosenInThePreferencesTurnsTheWholeWindowAtOnce)
{
    ForgetPelloraSettings();
    PelloraAtDesk pel(*desk);
    ASSERT_TRUE(pel.plugScanner({}, &error)) << error.toStdString();
    ASSERT_TRUE(pel.start(&error)) << error.toStdString();
    const std::optional<TopWindow> main = pel.window(QString());
    ASSERT_TRUE(main);
    // The window in quarters: each part holds the list, the top view or the job panel.
    std::vector<QRect> parts;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            parts.emplace_back(main->rect.x() + column * main->rect.width() / 2, main->rect.y() + row * main->rect.height() / 2,
                               main->rect.width() / 2, main->rect.height() / 2);
    std::vector<double> before;
    for (const QRect& part : parts)
        before.push_back(Brightness(pel.desk().screenshot(part)));

    ASSERT_TRUE(pel.chooseMenu(QStringLiteral("Pellora"), QStringLiteral("Preferences…")));
    ASSERT_TRUE(pel.waitForWindow(QStringLiteral("Preferences"), 30.0)) << pel.describe();
    EXPECT_EQ(pel.windowFaults(), QStringList{});
    ASSERT_TRUE(pel.clickText(QStringLiteral("Themes")));
    std::optional<QJsonObject> theme;
    ASSERT_TRUE(pel.waitForMap([&](const WidgetMap& map) { return (theme = map.tagged(kTagTheme)).has_value(); }, 30.0))
        << pel.describe();
    // From a dark theme to the light one of the same colour, or back.
    const QString current = theme->value(QStringLiteral("text")).toString();
    const bool wasDark = current.endsWith(QLatin1String("Dark"));
    QString wanted = current;
    wanted.replace(wasDark ? QLatin1String("Dark") : QLatin1String("Light"),
                   wasDark ? QLatin1String("Light") : QLatin1String("Dark"));
    // The pop-up chosen from the keyboard: focused by a click, then stepped through.
    pel.desk().click(CentreOf(*theme));
    pel.desk().key(QStringLiteral("Escape"));
    // Each step waits for the pop-up to show its new row (none comes at either end of the list),
    // so a slow machine never takes two steps for one.
    QString shown = current;
    for (int step = 0; step < 8 && shown != wanted; ++step) {
        pel.desk().key(step < 4 ? QStringLiteral("Down") : QStringLiteral("Up"));
        pel.waitForMap(
            [&](const WidgetMap& map) {
                const auto now = map.tagged(kTagTheme);
                if (!now || now->value(QStringLiteral("text")).toString() == shown)
                    return false;
                shown = now->value(QStringLiteral("text")).toString();
                return true;
            },
            10.0);
    }
    const std::optional<QJsonObject> chosen = pel.control(kTagTheme);
    ASSERT_TRUE(chosen) << pel.describe();
    ASSERT_EQ(chosen->value(QStringLiteral("text")).toString(), wanted) << pel.describe();
    pel.desk().key(QStringLiteral("Escape"));

    // Every part of the main window turned: lighter from a dark theme, darker from a light one.
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE("part " + std::to_string(i));
        const bool turned = WaitFor(
            [&] {
                const double after = Brightness(pel.desk().screenshot(parts[i]));
                return wasDark ? after > before[i] + 40 : after < before[i] - 40;
            },
            30.0);
        EXPECT_TRUE(turned) << "brightness " << before[i] << " -> " << Brightness(pel.desk().screenshot(parts[i]));
    }
    EXPECT_EQ(pel.windowFaults(), QStringList{});
}

}  // namespace
