// Every image the application asks its bundle for is drawn there, in both backgrounds where
// the theme asks for both, at the size the windows are laid out for.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include "Foundation/Bundle.h"
#include "Foundation/BundleImage.h"
#include "KdUI.h"
#include "KdWindow.h"
#include "PelPrefsCntlr.h"
#include "PelSettingPopUps.h"

namespace {

// Checks the theme's drawings in two directions. namesInUse() collects image names from the
// program's own tables and the staged Info.plist, expectedSize() finds the size for a name by
// pattern, and the first test loads each name from the staged bundle and compares the two. The
// second test compares a few dark drawings with their light ones, and the third goes from the SVG
// files in the source tree back to the collected names. The bundle has to be staged under
// KD_STAGE_DIR before the tests run.
const QString kBundleDir = QStringLiteral(KD_STAGE_DIR) + QStringLiteral("/share/Pellora");

// A missing bundle is recorded as a failure and the main bundle is returned instead, so callers
// still hold a valid reference. ASSERT_NE cannot be used here because the function returns a
// value.
const kd::Bundle& stagedBundle() {
    const kd::Bundle* bundle = kd::Bundle::withPath(kBundleDir);
    EXPECT_NE(bundle, nullptr) << kBundleDir.toStdString();
    static const kd::Bundle& fallback = kd::Bundle::main();
    return bundle ? *bundle : fallback;
}

// The size in points each image is laid out for: the first rule whose pattern matches the
// name (without the light background's suffix).
struct SizeRule {
    // Searched for anywhere in the name unless anchored: "center_arrow" has no ^ and so matches in
    // the middle of a name too.
    const char* pattern;
    int width;
    int height;
};
// Order matters, since the first match wins and narrow patterns stand before wide ones.
// "preview_page_cross" must meet its 16 x 16 rule before "^preview_page" would give it 72 x 96,
// and "button_grey_mid" must be taken as 4 wide before the 8-wide colour rule.
const SizeRule kSizes[] = {
    {"^background(_scan|_left_column)?$", 32, 32},
    {"^shadow_right$", 6, 32},
    {"^band_bkd_option_(top|bottom)$", 32, 12},
    {"^band_bkd_option_mid$", 32, 8},
    {"^band_bkd_option_arrow$", 20, 10},
    {"^vert_slider_", 8, 4},
    {"^horiz_slider_", 4, 8},
    {"^preview_page_cross", 16, 16},
    {"^preview_page", 72, 96},
    {"center_arrow", 24, 46},
    {"^preview_top_(left|right)_arrow", 30, 46},
    {"^(preview_top|top_selector_innershadow).*_mid$", 4, 46},
    {"^(preview_top|top_selector_innershadow)", 10, 46},
    {"^32pix_", 32, 32},
    {"^(24pix_|ZQV_|RDV_)", 24, 24},
    {"^16pix_", 16, 16},
    {"^tool_bar_mid$", 4, 40},
    {"^tool_bar_", 8, 40},
    {"^preview_tool_bar_separator$", 2, 32},
    {"^(attention|error|success|top)$", 48, 48},
    {"^spinner_", 32, 32},
    {"^popup$", 140, 140},
    {"^pop_up_shadow$", 240, 56},
    {"^updown_", 13, 11},
    {"^jpeg_settings_slider_button", 21, 12},
    {"^jpeg_settings_slider_[14]$", 21, 6},
    {"^jpeg_settings_slider_2$", 21, 4},
    {"^jpeg_settings_slider_3$", 21, 3},
    {"^scan_button_", 120, 44},
    {"^button_round_", 28, 28},
    {"^button_add", 22, 22},
    {"^radio_", 16, 16},
    {"^left_column_", 8, 24},
    {"^textinput_.*mid", 4, 22},
    {"^textinput_", 5, 22},
    {"^button_.*_mid", 4, 24},
    {"^button_(grey|red|blue)", 8, 24},
    {"^control_.*mid", 4, 22},
    {"^control_.*left", 6, 22},
    {"^control_.*right", 24, 22},
    {"^open_menu$", 41, 41},
    {"^(usb|general_16)$", 16, 16},
    {"^general_32$", 32, 32},
    {"^Pellora$", 128, 128},
};

// "background_white" loses its six-character suffix and meets the first rule as "background",
// giving 32 x 32.
QSize expectedSize(QString name) {
    if (name.endsWith(QLatin1String("_white"))) name.chop(6);
    for (const SizeRule& rule : kSizes) {
        if (QRegularExpression(QString::fromLatin1(rule.pattern)).match(name).hasMatch())
            return QSize(rule.width, rule.height);
    }
    // A default QSize is -1 x -1 and counts as empty, which is how the caller notices a name
    // without a rule.
    return {};
}

// Every name the application asks for: the theme's part tables under both backgrounds and
// both item colours, the plug-in icons, the pop-up rows' images, the preferences tool bar's
// images and the icon the Info.plist names.
QStringList namesInUse() {
    QStringList themed;
    for (int i = 0; i < KdUI::kBackgroundPartCount; ++i) themed << QString::fromLatin1(KdUI::themeBackgroundParts()[i].name);
    for (int i = 0; i < KdUI::kItemPartCount; ++i) {
        themed << QString::fromLatin1(KdUI::themeItemParts()[i].name);
        // Parts without a blue drawing have a null blueName, which would otherwise add an empty
        // name to the list.
        if (const char* blue = KdUI::themeItemParts()[i].blueName) themed << QString::fromLatin1(blue);
    }
    QStringList names;
    // "popup" becomes "popup" and "popup_white". Names added after this loop have one drawing for
    // both backgrounds.
    for (const QString& name : themed) names << name << name + QStringLiteral("_white");
    names << QStringLiteral("general_16") << QStringLiteral("general_32");
    using namespace PelPopUpTables;
    // The tables are held as plain pointers that carry no length, so each count must be kept in
    // step with its table: too small skips rows, too large reads past the end.
    const QList<QPair<const PelPopUpRow*, int>> tables{
        {sFuncType, 4},    {sCompress, 2},   {sFileFormat, 3}, {sOCRLang, 12},  {sDateTime, 4},
        {sNumberAdd, 6},   {sFileSave, 5},   {sPageLayout, 2}, {sSendApp, 3},   {sColorName, 4},
        {sPaperSize, 8},   {sReadPage, 3},   {sResolution, 6}, {sThemes, 4}};
    for (const auto& [rows, count] : tables) {
        for (int i = 0; i < count; ++i)
            if (rows[i].image) names << QString::fromLatin1(rows[i].image);
    }
    for (int i = 0; i < PelPrefsCntlr::sToolbarItemTableCnt; ++i)
        names << QString::fromLatin1(PelPrefsCntlr::sToolbarItemTable[i].imageName);
    // Must stay the last name added, because the size test recognises the icon by its place at the
    // end. removeDuplicates() keeps the first occurrence, so the icon must not share its name with
    // an earlier entry.
    names << stagedBundle().objectForInfoDictionaryKey(QStringLiteral("CFBundleIconFile")).toString();
    names.removeDuplicates();
    return names;
}

}  // namespace

TEST(PelloraArtwork, EveryImageTheApplicationAsksForIsDrawnAtItsSize) {
    const QStringList names = namesInUse();
    EXPECT_GT(names.size(), 400);  // both backgrounds of some two hundred parts
    for (const QString& name : names) {
        // The icon lies outside the Theme folder, so it is looked up with an empty subdirectory.
        const QString subdir = name == names.last() ? QString() : QStringLiteral("Theme");
        const QImage image = kd::imageNamed(stagedBundle(), name, subdir);
        const QSize expected = expectedSize(name);
        // A name without a rule ends the test, while the checks below carry on, so one run lists
        // each wrong image.
        ASSERT_FALSE(expected.isEmpty()) << "no size stated for " << name.toStdString();
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        // Pixels are divided by the device pixel ratio: 64 x 64 pixels at ratio 2 count as 32 x 32
        // points.
        EXPECT_EQ(image.deviceIndependentSize().toSize(), expected) << name.toStdString();
    }
}

TEST(PelloraArtwork, TheDarkAndTheLightDrawingOfAPartDiffer) {
    // The two backgrounds are drawn apart, not one drawing under two names.
    for (const char* name : {"background", "control_grey_mid", "32pix_zoom_in", "tool_bar_mid", "popup"}) {
        const QImage dark = kd::imageNamed(stagedBundle(), QString::fromLatin1(name), QStringLiteral("Theme"));
        const QImage light =
            kd::imageNamed(stagedBundle(), QString::fromLatin1(name) + QStringLiteral("_white"), QStringLiteral("Theme"));
        ASSERT_FALSE(dark.isNull()) << name;
        ASSERT_FALSE(light.isNull()) << name;
        // QImage compares size and pixel content, so the same drawing stored under both names
        // fails here.
        EXPECT_NE(dark, light) << name;
    }
}

TEST(PelloraArtwork, NoDrawingLiesInTheBundleThatNothingAsksFor) {
    QSet<QString> asked;
    for (const QString& name : namesInUse()) asked.insert(name);
    // Lists the source folder, not the staged one, so the names come from the SVG files
    // themselves.
    const QDir theme(QStringLiteral(KD_SOURCE_DIR) + QStringLiteral("/Pellora/Resources/Theme"));
    const QStringList files = theme.entryList({QStringLiteral("*.svg")}, QDir::Files);
    // A wrong path gives an empty list, and the loop below would then pass without checking a
    // file.
    ASSERT_FALSE(files.isEmpty());
    // Cuts ".svg": "popup_white.svg" is looked up as "popup_white", which namesInUse() has added
    // beside "popup".
    for (const QString& file : files) EXPECT_TRUE(asked.contains(file.chopped(4))) << file.toStdString();
}
