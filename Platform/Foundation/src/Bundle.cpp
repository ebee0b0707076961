/*
 * Opens folders as bundles and answers questions about their Info.plist, resource files and
 * translated strings. A process-wide registry holds one Bundle per canonical path and deletes
 * none, so the pointers it returns stay usable until exit. Each bundle reads its property list,
 * localization folders and string tables on first request and keeps them, guarded by its own
 * mutex. Lookups run from the user's languages to the matching .lproj folders and then to the
 * plain Resources folder. Neither mutex is recursive, so a method must call other locking methods
 * before it takes the lock itself.
 */
#include "Foundation/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <dlfcn.h>
#include <map>
#include <mutex>

#include "Foundation/PropertyList.h"
#include "Foundation/StringsFile.h"

Q_LOGGING_CATEGORY(lcBundle, "kd.foundation.bundle")

namespace kd {

namespace {

// The older language names that localization folders may carry, and their ISO codes.
struct LanguageName {
    const char* code;
    const char* name;
};
constexpr LanguageName kLanguageNames[] = {
    {"en", "English"}, {"ja", "Japanese"}, {"fr", "French"},  {"de", "German"},
    {"es", "Spanish"}, {"it", "Italian"},  {"nl", "Dutch"},   {"pt", "Portuguese"},
    {"sv", "Swedish"}, {"da", "Danish"},   {"fi", "Finnish"}, {"no", "Norwegian"},
    {"ko", "Korean"},  {"ru", "Russian"},  {"pl", "Polish"},
};

// Compares exactly, so the code must already be lower case; an unknown code gives an empty string,
// which spellingsOf drops.
QString nameForCode(const QString& code) {
    for (const auto& entry : kLanguageNames)
        if (code == QLatin1String(entry.code)) return QString::fromLatin1(entry.name);
    return {};
}

QString codeForName(const QString& name) {
    for (const auto& entry : kLanguageNames)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return QString::fromLatin1(entry.code);
    return {};
}

// Every spelling a localization folder for `language` might carry, most specific first.
QStringList spellingsOf(const QString& language) {
    // "pt_BR" gives pt_BR, pt-BR, pt, Portuguese, and "English" gives English, en. Callers take
    // the first spelling that exists, so the order matters.
    QStringList out;
    auto add = [&out](const QString& s) {
        if (!s.isEmpty() && !out.contains(s, Qt::CaseInsensitive)) out.append(s);
    };
    QString lang = language;
    lang.replace(QLatin1Char('-'), QLatin1Char('_'));
    add(lang);
    add(QString(lang).replace(QLatin1Char('_'), QLatin1Char('-')));
    const QString base = lang.section(QLatin1Char('_'), 0, 0);
    // Chinese folders may be named by region or by script, so both forms are tried. "zh-Hant"
    // gives zh_Hant, zh-Hant, zh_TW, zh; a bare "zh" has no region and counts as simplified.
    if (base.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0) {
        const QString region = lang.section(QLatin1Char('_'), 1).toUpper();
        const bool traditional = region == QLatin1String("TW") || region == QLatin1String("HK") ||
                                 region == QLatin1String("HANT");
        add(traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN"));
        add(traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans"));
    }
    add(base);
    add(nameForCode(base.toLower()));
    const QString code = codeForName(base);
    add(code);
    return out;
}

}  // namespace

// The methods ending in Locked expect the caller to hold `mutex`. The mutable members are caches
// filled from const methods; `path` is set once while the bundle is created and is read without
// the lock.
struct Bundle::Private {
    QString path;
    mutable std::mutex mutex;
    mutable bool infoLoaded = false;
    mutable QVariantMap info;
    // An empty optional records a table that is absent or malformed, so the disk is not searched
    // again for it.
    mutable std::map<QString, std::optional<StringsFile::Table>> tables;  // "<loc>/<table>"
    mutable std::optional<QStringList> localizations;  // listed once; lookups are frequent

    const QVariantMap& infoLocked() const {
        if (!infoLoaded) {
            // Set before the read, so a failure is not retried and warns only once; the dictionary
            // then stays empty. A missing file gives no warning.
            infoLoaded = true;
            const QString file = path + QStringLiteral("/Info.plist");
            QString error;
            if (auto dict = PropertyList::readDictionary(file, &error))
                info = *dict;
            else if (QFileInfo::exists(file))
                qCWarning(lcBundle) << "unreadable" << file << ":" << error;
        }
        return info;
    }

    // The table for a localization folder ("" for the unlocalized Resources/ folder).
    const StringsFile::Table* tableLocked(const QString& localization, const QString& table) const {
        const QString cacheKey = localization + QLatin1Char('/') + table;
        auto it = tables.find(cacheKey);
        if (it == tables.end()) {
            QString file = path + QStringLiteral("/Resources/");
            if (!localization.isEmpty()) file += localization + QStringLiteral(".lproj/");
            file += table + QStringLiteral(".strings");
            std::optional<StringsFile::Table> parsed;
            if (QFileInfo::exists(file)) {
                QString error;
                parsed = StringsFile::read(file, &error);
                if (!parsed) qCWarning(lcBundle) << "ignoring malformed" << file << ":" << error;
            }
            it = tables.emplace(cacheKey, std::move(parsed)).first;
        }
        // The pointer survives later lookups, because std::map does not move its elements and
        // nothing here erases one.
        return it->second ? &*it->second : nullptr;
    }
};

struct BundleRegistry {
    std::mutex mutex;
    std::map<QString, Bundle*> byPath;
    QString mainOverride;
    Bundle* mainBundle = nullptr;

    static BundleRegistry& instance() {
        // Never deleted, so code that runs during static destruction can still reach the registry
        // and its bundles.
        static auto* registry = new BundleRegistry;
        return *registry;
    }

    Bundle* open(const QString& path) {
        const QFileInfo info(path);
        if (!info.isDir()) return nullptr;
        // Resolving symbolic links first makes two routes to the same folder share one Bundle and
        // its caches. The folder need not contain an Info.plist.
        const QString key = info.canonicalFilePath();
        std::lock_guard lock(mutex);
        auto it = byPath.find(key);
        if (it == byPath.end()) it = byPath.emplace(key, new Bundle(key)).first;
        return it->second;
    }

    // Stands in when no main bundle is found, so main() can always return a reference. It is not
    // in byPath, so withIdentifier does not find it.
    static Bundle* empty() {
        static Bundle* bundle = new Bundle(QString());
        return bundle;
    }

    static QString defaultMainPath() {
        return Bundle::bundlePathForProgram(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    }
};

// For /usr/bin/foo this tries /usr/share/foo first and then /usr/bin itself, accepting a folder
// only if it holds an Info.plist. Empty when neither does.
QString Bundle::bundlePathForProgram(const QString& program) {
    if (program.isEmpty()) return {};
    const QFileInfo programInfo(program);
    const QDir binDir = programInfo.absoluteDir();
    const QString shared = QDir::cleanPath(binDir.absoluteFilePath(QStringLiteral("../share/") + programInfo.fileName()));
    if (QFileInfo(shared + QStringLiteral("/Info.plist")).isFile()) return shared;
    if (QFileInfo(binDir.absoluteFilePath(QStringLiteral("Info.plist"))).isFile()) return binDir.absolutePath();
    return {};
}

Bundle::Bundle(const QString& path) : d(new Private) { d->path = path; }
Bundle::~Bundle() { delete d; }

Bundle* Bundle::withPath(const QString& path) { return BundleRegistry::instance().open(path); }

// Chosen on the first call and kept until setMainBundlePath resets it. An override that is not a
// folder leads to the empty bundle, not to the default path.
Bundle& Bundle::main() {
    auto& registry = BundleRegistry::instance();
    QString path;
    {
        std::lock_guard lock(registry.mutex);
        if (registry.mainBundle) return *registry.mainBundle;
        path = registry.mainOverride;
    }
    // The lock is released by now because open() takes the same mutex.
    if (path.isEmpty()) path = BundleRegistry::defaultMainPath();
    Bundle* bundle = path.isEmpty() ? nullptr : registry.open(path);
    if (!bundle) bundle = BundleRegistry::empty();
    std::lock_guard lock(registry.mutex);
    // Another thread may have chosen a main bundle while the lock was free; the first one stored
    // wins, and both callers get it.
    if (!registry.mainBundle) registry.mainBundle = bundle;
    return *registry.mainBundle;
}

// Takes effect at the next main() call; an empty path brings back the default search. References
// obtained earlier stay valid but still name the old bundle.
void Bundle::setMainBundlePath(const QString& path) {
    auto& registry = BundleRegistry::instance();
    std::lock_guard lock(registry.mutex);
    registry.mainOverride = path;
    registry.mainBundle = nullptr;
}

Bundle* Bundle::withIdentifier(const QString& identifier) {
    if (identifier.isEmpty()) return nullptr;
    main();  // the main bundle counts as opened
    auto& registry = BundleRegistry::instance();
    std::vector<Bundle*> bundles;
    {
        std::lock_guard lock(registry.mutex);
        // Copied out so that identifier(), which may read a property list from disk, runs without
        // the registry lock. If two bundles share an identifier, the one whose path sorts first is
        // returned.
        for (const auto& [path, bundle] : registry.byPath) bundles.push_back(bundle);
    }
    for (Bundle* bundle : bundles)
        if (bundle->identifier() == identifier) return bundle;
    return nullptr;
}

Bundle* Bundle::containingAddress(const void* address) {
    Dl_info info{};
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname) return nullptr;
    QString object = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
    // For the main program dladdr may report the name it was started with, which need not resolve
    // from the current folder; the /proc link still leads to the binary.
    if (object.isEmpty()) object = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (object.isEmpty()) return nullptr;
    // The binary sits in the bundle folder itself or a few levels below it.
    QDir dir = QFileInfo(object).absoluteDir();
    // Looks in the binary's own folder and at most two above it: for /a/b/c/x.so these are /a/b/c,
    // /a/b and /a. The nearest Info.plist wins.
    for (int level = 0; level < 3; ++level) {
        if (QFileInfo(dir.absoluteFilePath(QStringLiteral("Info.plist"))).isFile()) return withPath(dir.absolutePath());
        if (!dir.cdUp()) break;
    }
    return nullptr;
}

// Variables are read in falling priority. LANGUAGE=de_AT:fr with LANG=en_US.UTF-8 gives de_AT, de,
// fr, en_US, en.
QStringList Bundle::preferredLanguages() {
    QStringList raw;
    const QString language = qEnvironmentVariable("LANGUAGE");
    for (const QString& item : language.split(QLatin1Char(':'), Qt::SkipEmptyParts)) raw.append(item);
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty()) raw.append(value);
    }
    QStringList out;
    for (QString item : raw) {
        // Drops the encoding and modifier, so "C.UTF-8" becomes "C" and is skipped like a plain
        // "C", which names no language.
        item = item.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (item.isEmpty() || item == QLatin1String("C") || item == QLatin1String("POSIX")) continue;
        const QString base = item.section(QLatin1Char('_'), 0, 0);
        for (const QString& s : {item, base})
            if (!out.contains(s)) out.append(s);
    }
    return out;
}

QString Bundle::bundlePath() const { return d->path; }

QString Bundle::resourcePath() const {
    return d->path.isEmpty() ? QString() : d->path + QStringLiteral("/Resources");
}

// Built from the property list alone; the result is not checked for existence.
QString Bundle::executablePath() const {
    const QString name = objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")).toString();
    if (name.isEmpty() || d->path.isEmpty()) return {};
    return d->path + QLatin1Char('/') + name;
}

QVariantMap Bundle::infoDictionary() const {
    if (d->path.isEmpty()) return {};
    std::lock_guard lock(d->mutex);
    // Returned by value, so the caller's copy is independent of the lock, which ends here.
    return d->infoLocked();
}

QString Bundle::identifier() const {
    return objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")).toString();
}

QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const { return infoDictionary().value(key); }

QStringList Bundle::localizations() const {
    if (d->path.isEmpty()) return {};
    std::lock_guard lock(d->mutex);
    if (!d->localizations) {
        QStringList out;
        const QDir resources(resourcePath());
        // The list is sorted by name, which settles the fallback in preferredLocalizations.
        // Removing the 6 characters of ".lproj" turns "en.lproj" into "en".
        for (const QString& entry : resources.entryList({QStringLiteral("*.lproj")}, QDir::Dirs, QDir::Name))
            out.append(entry.chopped(6));
        d->localizations = out;
    }
    return *d->localizations;
}

QStringList Bundle::preferredLocalizations() const {
    const QStringList available = localizations();
    QStringList out;
    // Adds at most one folder per language, the one matching its most specific spelling. With
    // folders English and pt-BR, "pt_BR" adds pt-BR, and the later "en" adds English.
    auto addMatching = [&](const QString& language) {
        for (const QString& spelling : spellingsOf(language)) {
            for (const QString& loc : available) {
                if (loc.compare(spelling, Qt::CaseInsensitive) == 0) {
                    if (!out.contains(loc)) out.append(loc);
                    return;
                }
            }
        }
    };
    for (const QString& language : preferredLanguages()) addMatching(language);
    const QString development = objectForInfoDictionaryKey(QStringLiteral("CFBundleDevelopmentRegion")).toString();
    if (!development.isEmpty()) addMatching(development);
    addMatching(QStringLiteral("en"));
    // A bundle with only unrelated languages still offers one of them rather than none.
    if (out.isEmpty() && !available.isEmpty()) out.append(available.first());
    return out;
}

QString Bundle::pathForResource(const QString& name, const QString& type, const QString& subdir) const {
    if (d->path.isEmpty() || name.isEmpty()) return {};
    QString file = name;
    // The type may come with or without its dot: "svg" and ".svg" find the same file.
    if (!type.isEmpty()) file += type.startsWith(QLatin1Char('.')) ? type : QLatin1Char('.') + type;
    const QString sub = subdir.isEmpty() ? QString() : subdir + QLatin1Char('/');
    // A localized file hides the unlocalized one of the same name. Existence is checked on disk at
    // every call, unlike the cached folder list.
    for (const QString& loc : preferredLocalizations()) {
        const QString candidate = resourcePath() + QLatin1Char('/') + loc + QStringLiteral(".lproj/") + sub + file;
        if (QFileInfo::exists(candidate)) return candidate;
    }
    const QString candidate = resourcePath() + QLatin1Char('/') + sub + file;
    return QFileInfo::exists(candidate) ? candidate : QString();
}

QString Bundle::localizedString(const QString& key, const QString& value, const QString& table) const {
    if (!d->path.isEmpty()) {
        const QString tableName = table.isEmpty() ? QStringLiteral("Localizable") : table;
        // Must come before the lock below, since it locks the same mutex to read the folder list
        // and the property list.
        QStringList searchOrder = preferredLocalizations();
        searchOrder.append(QString());  // the unlocalized Resources/ folder last
        std::lock_guard lock(d->mutex);
        for (const QString& loc : searchOrder) {
            // A table that lacks the key does not end the search, so a partly translated language
            // falls through to the next one.
            if (const StringsFile::Table* t = d->tableLocked(loc, tableName)) {
                auto it = t->constFind(key);
                if (it != t->cend()) return *it;
            }
        }
    }
    // With no translation the caller's default text is shown, or the key itself when that is
    // empty.
    return value.isEmpty() ? key : value;
}

}  // namespace kd
