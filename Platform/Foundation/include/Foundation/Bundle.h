// Bundles: a folder holding Info.plist, a Resources/ folder and the bundle's binary.
//
//   <bundle>/Info.plist                 the information dictionary (XML or binary)
//   <bundle>/Resources/<name>.<type>    resources shared by every language
//   <bundle>/Resources/<lang>.lproj/    localized resources, Localizable.strings among them
//
// Where bundles are found in the installed tree:
//   - a program installed as <prefix>/bin/<Name> has its main bundle in <prefix>/share/<Name>/;
//   - a loaded module is found from any address inside it (Bundle::containingAddress), its
//     bundle being the nearest folder above the shared object that holds an Info.plist,
//     e.g. <prefix>/lib/twain/T20.ds/.
// Bundle objects live until the process ends; pointers to them stay valid. All members are
// thread-safe.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "Foundation/Export.h"
#include "Foundation/Format.h"

namespace kd {

class KD_FOUNDATION_EXPORT Bundle {
public:
    // The bundle in that folder (the same object for the same folder); null when the folder
    // does not exist.
    static Bundle* withPath(const QString& path);
    // The program's bundle. Never null: a program without a bundle folder gets an empty
    // bundle (no identifier, no resources; localized strings are their keys).
    static Bundle& main();
    // Makes the bundle at `path` the main bundle (tests, programs run from unusual places);
    // an empty path goes back to the default search.
    static void setMainBundlePath(const QString& path);
    // A bundle already opened in this process (by withPath, main or containingAddress) with
    // that CFBundleIdentifier; null when none.
    static Bundle* withIdentifier(const QString& identifier);
    // The bundle of the shared object or program that contains `address`; null when the
    // object lies in no bundle folder.
    static Bundle* containingAddress(const void* address);

    // Where the bundle of an installed program lies: for <prefix>/bin/<Name>, the folder
    // <prefix>/share/<Name> when it holds an Info.plist, else the program's own folder when
    // that holds one; empty otherwise.
    static QString bundlePathForProgram(const QString& programPath);

    // Languages the user asked for, most wanted first, from LANGUAGE, LC_ALL, LC_MESSAGES
    // and LANG, e.g. "ja_JP.UTF-8" gives "ja_JP", "ja". Empty for the C locale.
    static QStringList preferredLanguages();

    QString bundlePath() const;
    QString resourcePath() const;
    // The binary named by CFBundleExecutable inside the bundle (empty when not set).
    QString executablePath() const;

    QVariantMap infoDictionary() const;
    QString identifier() const;  // CFBundleIdentifier
    QVariant objectForInfoDictionaryKey(const QString& key) const;

    // The names of the bundle's <lang>.lproj folders.
    QStringList localizations() const;
    // The bundle's localizations in the order they are used: the user's languages that the
    // bundle has (both ISO codes such as "ja" and the older names such as "Japanese" match),
    // then the development region (CFBundleDevelopmentRegion), then "en" or "English".
    QStringList preferredLocalizations() const;

    // Path of Resources/[subdir/]<name>.<type>, looked for first in the preferred
    // localizations and then unlocalized; empty when absent. `type` may be empty or start
    // with a dot.
    QString pathForResource(const QString& name, const QString& type, const QString& subdir = {}) const;

    // The text of `key` from <table>.strings ("Localizable" when empty) in the first
    // preferred localization that has it. When no table has the key: `value` when given,
    // else the key itself.
    QString localizedString(const QString& key, const QString& value = {}, const QString& table = {}) const;

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

private:
    explicit Bundle(const QString& path);
    ~Bundle();
    struct Private;
    Private* d;
    friend struct BundleRegistry;
};

// Shorthand for the main bundle's localized string with the default table.
inline QString localizedString(const QString& key) { return Bundle::main().localizedString(key); }

// A localized format filled with type-checked arguments (see Format.h):
// localizedFormat(bundle, "Unknown Error Message", code).
template <typename... Args>
QString localizedFormat(const Bundle& bundle, const QString& key, const Args&... args) {
    return format(bundle.localizedString(key), args...);
}

}  // namespace kd
