// The preference and application setting models: user defaults, limits, theme mapping and
// the dictionary forms of the settings backup.
#include <gtest/gtest.h>

#include "ModelTestEnv.h"
#include "PelAppSettingMdl.h"
#include "PelPrefsSettingMdl.h"
#include "PelUtilsMethod.h"

namespace {

// Covers two models that read their values from user defaults when constructed and can also be
// built from a dictionary laid over those defaults. Values of the wrong type or outside the known
// choices are ignored, while a mail limit that is merely too small or large is clamped. Tests put
// entries into the in-memory defaults before creating a model, then compare single values or whole
// dictionaries.
class PrefsSettingMdlTest : public ModelEnvTest {};

TEST_F(PrefsSettingMdlTest, EmptyUserDefaultsGiveTheDefaults)
{
    PelPrefsSettingMdl prefs;
    EXPECT_TRUE(prefs.isPELResiding());
    EXPECT_FALSE(prefs.isShowPlugInScan());
    EXPECT_EQ(prefs.mailAttachLimit(), 5);
    EXPECT_TRUE(prefs.isShowMsgLimitOver());
    EXPECT_EQ(prefs.themeType(), 6u);
    PelAppSettingMdl app;
    EXPECT_EQ(app.selJobIndex(), 0);
    EXPECT_FALSE(app.isSelectedScanSetting());
    EXPECT_FALSE(app.isSelectedOutputSetting());
}

struct LimitCase {
    // Kept as a QVariant because the stored type matters as well as the value: the int 42 is
    // accepted, the text "42" is not.
    QVariant stored;
    int expected;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.stored.typeName() << " " << c.stored.toString().toStdString();
}

class MailLimitTest : public PrefsSettingMdlTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(MailLimitTest, StoredLimitIsBroughtIntoRange)
{
    // Has to be stored before the model is constructed, since that is when it is read.
    env.defaults->setObject(QStringLiteral("PrefsMailAttachLimitKey"), GetParam().stored);
    EXPECT_EQ(PelPrefsSettingMdl().mailAttachLimit(), GetParam().expected);
}

// Integers are clamped to 1 to 99, while text, a bool or a double gives the default 5. The 64-bit
// case catches narrowing before clamping: the low 32 bits of 1 << 40 are zero, which would end up
// as 1 instead of 99.
INSTANTIATE_TEST_SUITE_P(Clamp, MailLimitTest,
                         ::testing::Values(LimitCase{0, 1}, LimitCase{150, 99}, LimitCase{42, 42},
                                           LimitCase{1, 1}, LimitCase{99, 99}, LimitCase{-3, 1},
                                           LimitCase{qint64(1) << 40, 99},
                                           LimitCase{QStringLiteral("42"), 5},
                                           LimitCase{true, 5}, LimitCase{2.5, 5}));

// The setter applies the same limits as loading, so 0 becomes 1 and 100 becomes 99.
TEST_F(PrefsSettingMdlTest, SetterClampsTheLimit)
{
    PelPrefsSettingMdl prefs;
    for (const auto& [given, stored] : {std::pair{0, 1}, {-1, 1}, {1, 1}, {50, 50}, {99, 99}, {100, 99}}) {
        prefs.setMailAttachLimit(given);
        EXPECT_EQ(prefs.mailAttachLimit(), stored) << given;
    }
}

// Types and indexes do not match one to one. Type 9 maps to index 3 and back, but index 2 has no
// type of its own and gives 5, as do -1 and 5. Unknown types give index 0. This fallback pair, 5
// and 0, differs from the model's default type 6.
TEST_F(PrefsSettingMdlTest, ThemeMapping)
{
    const std::pair<int, int> typeToIndex[] = {{5, 0}, {6, 1}, {9, 3}, {10, 4}, {7, 0}, {0, 0}};
    for (const auto& [type, index] : typeToIndex)
        EXPECT_EQ(PelPrefsSettingMdl::themeIndexFromType(type), index) << type;
    const std::pair<int, int> indexToType[] = {{0, 5}, {1, 6}, {2, 5}, {3, 9}, {4, 10}, {-1, 5}, {5, 5}};
    for (const auto& [index, type] : indexToType)
        EXPECT_EQ(PelPrefsSettingMdl::themeTypeFromIndex(index), type) << index;
}

TEST_F(PrefsSettingMdlTest, SavedValuesAreReadBack)
{
    PelPrefsSettingMdl prefs;
    // Each value set here differs from its default, so a setting that was not saved would be
    // noticed on rereading.
    prefs.setIsPELResiding(false);
    prefs.setIsShowPlugInScan(true);
    prefs.setMailAttachLimit(20);
    prefs.setIsShowMsgLimitOver(false);
    prefs.setThemeType(9);
    prefs.savePrefsSttingToFile();
    EXPECT_EQ(env.defaults->values().size(), 5);

    PelPrefsSettingMdl reread;
    EXPECT_EQ(reread.prefsSttingToDict(), prefs.prefsSttingToDict());
    EXPECT_FALSE(reread.isPELResiding());
    EXPECT_EQ(reread.themeType(), 9u);
}

// Three layers are visible: the theme comes from the dictionary, the limit 12 and the residing
// flag from user defaults, and the two remaining flags from the built-in defaults. A null
// dictionary leaves the lower two layers.
TEST_F(PrefsSettingMdlTest, DictionaryOverlaysTheUserDefaults)
{
    env.defaults->setObject(QStringLiteral("PrefsMailAttachLimitKey"), 12);
    env.defaults->setObject(QStringLiteral("PrefsIsPELResidingKey"), false);
    const QVariantMap only{{QStringLiteral("PrefsThemeTypeKey"), 9u}};
    const auto prefs = PelPrefsSettingMdl::initWithPrefsSttingDict(&only);
    EXPECT_EQ(prefs->themeType(), 9u);
    EXPECT_EQ(prefs->mailAttachLimit(), 12);
    EXPECT_FALSE(prefs->isPELResiding());
    EXPECT_TRUE(prefs->isShowMsgLimitOver());
    EXPECT_FALSE(prefs->isShowPlugInScan());

    EXPECT_EQ(PelPrefsSettingMdl::initWithPrefsSttingDict(nullptr)->mailAttachLimit(), 12);
}

TEST_F(PrefsSettingMdlTest, ArchivedDictionaryRoundTrips)
{
    PelPrefsSettingMdl prefs;
    prefs.setIsShowPlugInScan(true);
    prefs.setMailAttachLimit(77);
    prefs.setThemeType(10);
    // Loading rejects wrong types, so the archive has to bring back bools as bools and integers as
    // integers; otherwise the loaded model would quietly hold defaults.
    const auto dict = PelUtilsMethod::decodeDataToDict(PelUtilsMethod::encodeDictToData(prefs.prefsSttingToDict()));
    ASSERT_TRUE(dict);
    const auto loaded = PelPrefsSettingMdl::initWithPrefsSttingDict(&*dict);
    EXPECT_EQ(loaded->prefsSttingToDict(), prefs.prefsSttingToDict());
}

// An int 0 does not count as false, "YES" does not count as true, and an invalid variant is
// skipped. Theme 7 is a number but not one of the known types.
TEST_F(PrefsSettingMdlTest, WrongTypedOrUnknownValuesKeepDefaults)
{
    const QVariantMap bad{{QStringLiteral("PrefsIsPELResidingKey"), 0},
                          {QStringLiteral("PrefsIsShowPlugInScanKey"), QStringLiteral("YES")},
                          {QStringLiteral("PrefsIsShowMsgLimitOverKey"), QVariant()},
                          {QStringLiteral("PrefsThemeTypeKey"), 7}};
    const auto prefs = PelPrefsSettingMdl::initWithPrefsSttingDict(&bad);
    EXPECT_EQ(prefs->prefsSttingToDict(), PelPrefsSettingMdl().prefsSttingToDict());
    // The theme check applies to user defaults as well: -6 is not accepted and the default 6
    // remains.
    env.defaults->setObject(QStringLiteral("PrefsThemeTypeKey"), -6);
    EXPECT_EQ(PelPrefsSettingMdl().themeType(), 6u);
}

class AppSettingMdlTest : public ModelEnvTest {};

// The output flag is left untouched, which shows that saving and rereading keeps an unset value at
// false.
TEST_F(AppSettingMdlTest, SavedValuesAreReadBack)
{
    PelAppSettingMdl app;
    app.setSelJobIndex(7);
    app.setIsSelectedScanSetting(true);
    app.saveAppSttingToFile();
    PelAppSettingMdl reread;
    EXPECT_EQ(reread.selJobIndex(), 7);
    EXPECT_TRUE(reread.isSelectedScanSetting());
    EXPECT_FALSE(reread.isSelectedOutputSetting());
    EXPECT_EQ(reread.appSttingToDict(), app.appSttingToDict());
}

// Index 3 comes from user defaults because the dictionary does not mention it; the flag comes from
// the dictionary.
TEST_F(AppSettingMdlTest, DictionaryOverlaysTheUserDefaults)
{
    env.defaults->setObject(QStringLiteral("AppSelJobIndexKey"), 3);
    const QVariantMap d{{QStringLiteral("AppSelectedOutputSettingKey"), true}};
    const auto app = PelAppSettingMdl::initWithAppSttingDict(&d);
    EXPECT_EQ(app->selJobIndex(), 3);
    EXPECT_TRUE(app->isSelectedOutputSetting());
    EXPECT_EQ(PelAppSettingMdl::initWithAppSttingDict(nullptr)->selJobIndex(), 3);
}

// Accepted indexes run from -1 to 11, both ends included. Others are not clamped but dropped: 12
// gives the default 0, not 11, and the text "4" gives 0 as well.
TEST_F(AppSettingMdlTest, SelectedJobOutsideTheListKeepsTheDefault)
{
    for (const auto& [stored, expected] :
         {std::pair{QVariant(-1), -1}, {QVariant(11), 11}, {QVariant(12), 0}, {QVariant(-2), 0},
          {QVariant(QStringLiteral("4")), 0}}) {
        const QVariantMap d{{QStringLiteral("AppSelJobIndexKey"), stored}};
        EXPECT_EQ(PelAppSettingMdl::initWithAppSttingDict(&d)->selJobIndex(), expected)
            << stored.toString().toStdString();
    }
}

}  // namespace
