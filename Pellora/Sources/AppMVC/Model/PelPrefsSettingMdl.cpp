/*
 * Loads, bounds and stores the preferences through the user defaults of the environment in force.
 * Construction gathers the stored values into a map and hands it to overlay;
 * initWithPrefsSttingDict then runs overlay a second time, so fitting dictionary entries win over
 * stored ones. Setters change only the model, and nothing reaches the user defaults until
 * savePrefsSttingToFile writes out what prefsSttingToDict encodes. One theme table serves both the
 * check on loading and the pop-up conversions.
 */
#include "PelPrefsSettingMdl.h"

#include "PelModelEnv.h"
#include "PelStoredValue.h"

#include <algorithm>

namespace {

const QString kResidingKey = QStringLiteral("PrefsIsPELResidingKey");
const QString kPlugInScanKey = QStringLiteral("PrefsIsShowPlugInScanKey");
const QString kMailLimitKey = QStringLiteral("PrefsMailAttachLimitKey");
const QString kMsgLimitOverKey = QStringLiteral("PrefsIsShowMsgLimitOverKey");
const QString kThemeTypeKey = QStringLiteral("PrefsThemeTypeKey");

// Drives both the constructor's read and the save loop. A new preference must be listed here as
// well as in overlay and prefsSttingToDict, or it is neither loaded from the user defaults nor
// written to them.
const QString* const kKeys[] = {&kResidingKey, &kPlugInScanKey, &kMailLimitKey, &kMsgLimitOverKey,
                                &kThemeTypeKey};

// Pairs a pop-up row with its combination of theme bits; row 3, for example, is red 1 plus light
// 8, giving type 9.
struct ThemeRow {
    int index;
    uint32_t type;
};

// The theme pop-up: row 2 is a separator.
constexpr ThemeRow sThemeRows[] = {
    {0, PelPrefsSettingMdl::ThemeRedDark},
    {1, PelPrefsSettingMdl::ThemeBlueDark},
    {3, PelPrefsSettingMdl::ThemeRedLight},
    {4, PelPrefsSettingMdl::ThemeBlueLight},
};

// Accepts just the combinations in the table, 5, 6, 9 and 10. A value such as 3, red and blue
// together, is refused although both bits exist.
bool isThemeType(uint32_t type)
{
    return std::any_of(std::begin(sThemeRows), std::end(sThemeRows),
                       [type](const ThemeRow& row) { return row.type == type; });
}

}  // namespace

PelPrefsSettingMdl::PelPrefsSettingMdl()
{
    const auto& defaults = pelModelEnv().userDefaults;
    QVariantMap stored;
    for (const QString* key : kKeys) {
        const QVariant value = defaults->objectForKey(*key);
        // An invalid variant means nothing is stored. Leaving the key out of the map lets the
        // member's initial value stand.
        if (value.isValid())
            stored.insert(*key, value);
    }
    overlay(stored);
}

// Works key by key, and an entry that is missing or does not fit leaves its field as it was. The
// fallback is therefore the built-in default on the constructor's pass and the stored preference
// on the dictionary's pass.
void PelPrefsSettingMdl::overlay(const QVariantMap& values)
{
    using namespace PelStoredValue;
    if (auto v = readBool(values, kResidingKey))
        setIsPELResiding(*v);
    if (auto v = readBool(values, kPlugInScanKey))
        setIsShowPlugInScan(*v);
    // Any integer counts: the setter brings it into range.
    if (values.contains(kMailLimitKey)) {
        // The value is narrowed to 0 to 100 while still 64 bits wide, because a direct cast could
        // wrap: 4294967301 would turn into 5. Here it becomes 100, which the setter lowers to 99,
        // and -7 becomes 0, which the setter raises to 1.
        if (auto v = integer(values.value(kMailLimitKey)))
            setMailAttachLimit(static_cast<int32_t>(
                std::clamp<int64_t>(*v, kMinMailAttachLimit - 1, kMaxMailAttachLimit + 1)));
    }
    if (auto v = readBool(values, kMsgLimitOverKey))
        setIsShowMsgLimitOver(*v);
    // The table check belongs here because setThemeType stores whatever it is given.
    if (auto v = readUInt32(values, kThemeTypeKey); v && isThemeType(*v))
        setThemeType(*v);
}

std::unique_ptr<PelPrefsSettingMdl> PelPrefsSettingMdl::initWithPrefsSttingDict(const QVariantMap* dict)
{
    // The constructor has already read the user defaults, so a null dictionary yields the same
    // model as plain construction. The caller owns the result.
    auto model = std::make_unique<PelPrefsSettingMdl>();
    if (dict)
        model->overlay(*dict);
    return model;
}

void PelPrefsSettingMdl::setMailAttachLimit(int32_t limit)
{
    mMailAttachLimit = std::clamp(limit, kMinMailAttachLimit, kMaxMailAttachLimit);
}

QVariantMap PelPrefsSettingMdl::prefsSttingToDict() const
{
    using namespace PelStoredValue;
    // Needs an entry for each key in kKeys, since the save loop looks them up by key and would
    // write an invalid variant for one it did not find.
    return {
        {kResidingKey, boolValue(mIsPELResiding)},
        {kPlugInScanKey, boolValue(mIsShowPlugInScan)},
        {kMailLimitKey, intValue(mMailAttachLimit)},
        {kMsgLimitOverKey, boolValue(mIsShowMsgLimitOver)},
        {kThemeTypeKey, uintValue(mThemeType)},
    };
}

void PelPrefsSettingMdl::savePrefsSttingToFile() const
{
    // Fetched anew rather than remembered from construction, so the values go to the environment
    // in force at the time of saving.
    const auto& defaults = pelModelEnv().userDefaults;
    const QVariantMap values = prefsSttingToDict();
    for (const QString* key : kKeys)
        defaults->setObject(*key, values.value(*key));
}

int PelPrefsSettingMdl::themeIndexFromType(int type)
{
    // Type 9 gives row 3. A type that matches no row falls through to row 0, the red dark theme.
    for (const auto& row : sThemeRows) {
        if (static_cast<int>(row.type) == type)
            return row.index;
    }
    return 0;
}

int PelPrefsSettingMdl::themeTypeFromIndex(int index)
{
    // The separator row 2 and any index outside the table fall through to red dark. This differs
    // from a new model's own default, which is blue dark.
    for (const auto& row : sThemeRows) {
        if (row.index == index)
            return static_cast<int>(row.type);
    }
    return ThemeRedDark;
}
