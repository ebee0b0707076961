// What the setting models take from their surroundings: the user's language, standard
// folders, the default printer, localized strings, the clock, the user defaults, and how
// applications and icons are found. One process-wide set serves the application; tests
// replace it with PelModelEnvScope to run the models against a fixed language, clock or
// set of installed applications.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The user defaults of the application's preferences domain, as the models see them.
class PelUserDefaults {
public:
    virtual ~PelUserDefaults() = default;
    // The stored object, or an invalid variant when the key holds nothing.
    virtual QVariant objectForKey(const QString& key) const = 0;
    virtual void setObject(const QString& key, const QVariant& value) = 0;
};

// User defaults kept in memory only; for tests and for runs without a settings file.
class PelMemoryUserDefaults : public PelUserDefaults {
public:
    QVariant objectForKey(const QString& key) const override { return mValues.value(key); }
    void setObject(const QString& key, const QVariant& value) override { mValues[key] = value; }
    const QVariantMap& values() const { return mValues; }

private:
    QVariantMap mValues;
};

struct PelModelEnv {
    // The current localization in the form the locale tables use ("Japanese", "English",
    // "Korean", "zh_CN", "zh_TW", "pt", "ru", "tr", ...); empty when there is none.
    std::function<QString()> currentLocaleStr;
    std::function<QString()> defaultPictureFolder;
    // Empty when the system has no default printer.
    std::function<QString()> defaultPrinterName;
    // The shared print information as a dictionary; none when it has no dictionary.
    std::function<std::optional<QVariantMap>()> sharedPrintInfoDict;
    // A missing key gives the key itself.
    std::function<QString(const QString& key)> localizedString;
    std::function<QDateTime()> now;
    // Full path of an installed application found by its name; empty when absent.
    std::function<QString(const QString& name)> applicationPath;
    // Path of the application that handles "mailto:"; empty when none.
    std::function<QString()> defaultMailAppPath;
    std::function<QImage()> folderIcon;
    // Icon of an existing file; a null image when the file is missing.
    std::function<QImage(const QString& path)> fileIcon;
    // Icon of the colour theme by index; a null image when the theme has none.
    std::function<QImage(int index)> themeIcon;
    std::shared_ptr<PelUserDefaults> userDefaults;

    // The platform's implementations.
    static PelModelEnv system();
};

// The environment in force. Hooks left empty in an installed environment fall back to the
// system's.
const PelModelEnv& pelModelEnv();

// Installs an environment for the lifetime of the scope and restores the previous one.
class PelModelEnvScope {
public:
    explicit PelModelEnvScope(PelModelEnv env);
    ~PelModelEnvScope();
    PelModelEnvScope(const PelModelEnvScope&) = delete;
    PelModelEnvScope& operator=(const PelModelEnvScope&) = delete;

private:
    std::unique_ptr<PelModelEnv> mPrevious;
};

// The shared print information of the running application: printing sets it, and new
// output models copy its dictionary.
void pelSetSharedPrintInfoDict(const std::optional<QVariantMap>& dict);
