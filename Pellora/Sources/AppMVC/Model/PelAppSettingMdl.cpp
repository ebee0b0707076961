/*
 * Keeps three remembered window values in step with the user defaults and with a dictionary form.
 * Both sources pass through one overlay step that takes over only the entries it can read, so a
 * later source wins entry by entry. Saving goes through the same dictionary, so both forms share
 * their keys and encoding.
 */
#include "PelAppSettingMdl.h"

#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PelStoredValue.h"

namespace {

const QString kSelJobIndexKey = QStringLiteral("AppSelJobIndexKey");
const QString kOutputSettingKey = QStringLiteral("AppSelectedOutputSettingKey");
const QString kScanSettingKey = QStringLiteral("AppSelectedScanSettingKey");

}  // namespace

PelAppSettingMdl::PelAppSettingMdl()
{
    const auto& defaults = pelModelEnv().userDefaults;
    QVariantMap stored;
    for (const QString& key : {kSelJobIndexKey, kOutputSettingKey, kScanSettingKey}) {
        const QVariant value = defaults->objectForKey(key);
        if (value.isValid())
            stored.insert(key, value);
    }
    overlay(stored);
}

// A missing or rejected entry leaves the member as it was: the header's initial value during
// construction, the user-defaults value when a dictionary is laid on top.
void PelAppSettingMdl::overlay(const QVariantMap& values)
{
    using namespace PelStoredValue;
    // -1 is "nothing selected"; a slot beyond the list keeps the default.
    if (auto v = readInt32(values, kSelJobIndexKey, -1, PelJobListSettingMdl::kMaxSlot))
        setSelJobIndex(*v);
    if (auto v = readBool(values, kOutputSettingKey))
        setIsSelectedOutputSetting(*v);
    if (auto v = readBool(values, kScanSettingKey))
        setIsSelectedScanSetting(*v);
}

std::unique_ptr<PelAppSettingMdl> PelAppSettingMdl::initWithAppSttingDict(const QVariantMap* dict)
{
    // The constructor has already read the user defaults, so a null dictionary yields just those.
    auto model = std::make_unique<PelAppSettingMdl>();
    if (dict)
        model->overlay(*dict);
    return model;
}

QVariantMap PelAppSettingMdl::appSttingToDict() const
{
    using namespace PelStoredValue;
    return {
        {kSelJobIndexKey, intValue(mSelJobIndex)},
        {kOutputSettingKey, boolValue(mIsSelectedOutputSetting)},
        {kScanSettingKey, boolValue(mIsSelectedScanSetting)},
    };
}

void PelAppSettingMdl::saveAppSttingToFile() const
{
    const auto& defaults = pelModelEnv().userDefaults;
    const QVariantMap values = appSttingToDict();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        defaults->setObject(it.key(), it.value());
}
