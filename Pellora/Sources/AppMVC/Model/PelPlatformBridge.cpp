/*
 * Connects the models to the kd foundation layer. String lookups and user defaults pass straight
 * through to the main bundle and the standard defaults. The locale path does more:
 * pelSystemLocaleStr chooses a source string, and pelLocaleStrFromLanguage turns it into a table
 * name, first by matching older folder names and then by parsing it as a QLocale. The one object
 * kept between calls is the defaults adapter, created on first request and shared by its callers.
 */
#include "PelPlatformBridge.h"

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "PelUtilsMethod.h"

#include <QLocale>

namespace {

// Holds no state and looks up the standard defaults on each call, so sharing one instance between
// models is enough.
class StandardUserDefaults : public PelUserDefaults {
public:
    QVariant objectForKey(const QString& key) const override
    {
        return kd::UserDefaults::standard().objectForKey(key);
    }
    void setObject(const QString& key, const QVariant& value) override
    {
        kd::UserDefaults::standard().setObject(key, value);
    }
};

// One lookup row: name is matched without regard to case, and localeStr is what the caller gets,
// so "Portuguese" gives "pt".
struct OlderName {
    const char* name;
    const char* localeStr;
};

// Localization folder names of the older style, as the tables want them.
constexpr OlderName sOlderNames[] = {
    {"Japanese", "Japanese"}, {"English", "English"}, {"Spanish", "Spanish"},
    {"French", "French"},     {"German", "German"},   {"Italian", "Italian"},
    {"Dutch", "Dutch"},       {"Korean", "Korean"},   {"Portuguese", "pt"},
    {"Russian", "ru"},        {"Turkish", "tr"},
};

}  // namespace

QString pelSystemLocalizedString(const QString& key)
{
    return kd::Bundle::main().localizedString(key);
}

std::shared_ptr<PelUserDefaults> pelSystemUserDefaults()
{
    // The local static is initialized once, even when several threads make the first call
    // together, and later calls return the same object.
    static const std::shared_ptr<PelUserDefaults> defaults = std::make_shared<StandardUserDefaults>();
    return defaults;
}

QString pelLocaleStrFromLanguage(const QString& tag)
{
    if (tag.isEmpty())
        return QString();
    // The older names must be tried before QLocale, which expects language codes rather than these
    // words. Without this pass "Portuguese" would reach the C case below and come back unchanged
    // instead of as "pt".
    for (const auto& row : sOlderNames) {
        if (tag.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return QLatin1String(row.localeStr);
    }
    // Cuts an encoding suffix and settles on underscores, so "ja_JP.UTF-8" becomes "ja_JP" and
    // "zh-TW" becomes "zh_TW". The suffix tests for Chinese below depend on the underscore form.
    QString normalized = tag.section(u'.', 0, 0);
    normalized.replace(u'-', u'_');
    const QLocale locale(normalized);
    switch (locale.language()) {
    case QLocale::Japanese: return QStringLiteral("Japanese");
    case QLocale::English: return QStringLiteral("English");
    case QLocale::Spanish: return QStringLiteral("Spanish");
    case QLocale::French: return QStringLiteral("French");
    case QLocale::German: return QStringLiteral("German");
    case QLocale::Italian: return QStringLiteral("Italian");
    case QLocale::Dutch: return QStringLiteral("Dutch");
    case QLocale::Korean: return QStringLiteral("Korean");
    case QLocale::Portuguese: return QStringLiteral("pt");
    case QLocale::Russian: return QStringLiteral("ru");
    case QLocale::Turkish: return QStringLiteral("tr");
    case QLocale::Chinese: {
        // One matching test is enough to choose the traditional table. "zh-HK" has become "zh_HK"
        // by now and gives "zh_TW", while plain "zh_CN" matches none of them and gives "zh_CN".
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript ||
                                 normalized.contains(QLatin1String("Hant"), Qt::CaseInsensitive) ||
                                 normalized.endsWith(QLatin1String("_TW"), Qt::CaseInsensitive) ||
                                 normalized.endsWith(QLatin1String("_HK"), Qt::CaseInsensitive);
        return traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
    }
    // QLocale falls back to the C locale for text it cannot interpret, so the caller gets the
    // normalized text back rather than a wrong language.
    case QLocale::C:
    case QLocale::AnyLanguage:
        return normalized;
    default:
        // A language without a case of its own is reduced to its code: "sv-SE" was normalized to
        // "sv_SE" and returns "sv".
        return normalized.section(u'_', 0, 0);
    }
}

QString pelSystemLocaleStr()
{
    // A program without localized resources follows the user's own language.
    QString current = PelUtilsMethod::currentLocaleStr();
    // With no localizations in the bundle, the value fetched above is replaced even when it is not
    // empty. An empty language list gives an empty string, which the conversion passes on as
    // empty.
    if (kd::Bundle::main().localizations().isEmpty()) {
        const QStringList languages = kd::Bundle::preferredLanguages();
        current = languages.isEmpty() ? QString() : languages.first();
    }
    return pelLocaleStrFromLanguage(current);
}
