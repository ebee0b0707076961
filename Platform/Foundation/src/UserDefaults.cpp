/*
 * Keeps one settings store per identifier, backed by an XML property list under the user's
 * configuration folder. The file is read on first need, and each change rewrites it whole. Reads
 * look at the stored values first and then at the registered defaults, which live in memory only.
 * The typed getters all go through objectForKey(), which returns a copy under the instance's lock,
 * so their conversions run without it. A failed write leaves the change in memory and marks the
 * store dirty, and synchronize() then tries the write again.
 */
#include "Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <map>
#include <mutex>

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"

Q_LOGGING_CATEGORY(lcDefaults, "kd.foundation.defaults")

namespace kd {

namespace {
std::mutex gInstancesMutex;
std::map<QString, UserDefaults*>& instances() {
    // Allocated once and not destroyed at exit, so code running during static destruction can
    // still reach its defaults.
    static auto* map = new std::map<QString, UserDefaults*>;
    return *map;
}

QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, since it would make the location depend on the
    // current directory.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}
}  // namespace

struct UserDefaults::Private {
    mutable std::recursive_mutex mutex;
    QString identifier;
    QString path;
    QVariantMap stored;
    // Fallback values only; they are not written to the file, so they must be registered again in
    // each run.
    QVariantMap registered;
    bool loaded = false;
    // Set when the last write failed, meaning that stored holds changes the file lacks.
    bool dirty = false;

    void load() {
        // A damaged file is kept aside whole (with a warning) before anything can write over it.
        stored = PropertyList::readStoredDictionary(path).value_or(QVariantMap());
        loaded = true;
    }
    void ensureLoaded() {
        if (!loaded) load();
    }
    bool write() {
        QString error;
        if (!PropertyList::writeDictionary(path, stored, PropertyList::Format::Xml, &error)) {
            qCWarning(lcDefaults) << "cannot write defaults" << path << ":" << error;
            dirty = true;
            return false;
        }
        dirty = false;
        return true;
    }
    // The caller must hold the mutex. A stored value hides a registered one even if its type is
    // wrong for the getter, and a key found in neither gives an invalid QVariant.
    QVariant lookup(const QString& key) {
        ensureLoaded();
        auto it = stored.constFind(key);
        if (it != stored.cend()) return *it;
        return registered.value(key);
    }
};

UserDefaults& UserDefaults::standard() {
    // A program without a bundle identifier keeps its defaults under its own name.
    QString identifier = Bundle::main().identifier();
    if (identifier.isEmpty()) identifier = QCoreApplication::applicationName();
    return forIdentifier(identifier);
}

// The lock covers both lookup and creation, so two threads asking for the same identifier get the
// same object. Entries are not removed here, which keeps the returned reference valid for the life
// of the process.
UserDefaults& UserDefaults::forIdentifier(const QString& identifier) {
    std::lock_guard lock(gInstancesMutex);
    auto& map = instances();
    auto it = map.find(identifier);
    if (it == map.end()) it = map.emplace(identifier, new UserDefaults(identifier)).first;
    return *it->second;
}

QString UserDefaults::pathForIdentifier(const QString& identifier) {
    // An identifier is a reverse-domain name; keep it from naming another folder.
    QString name = identifier;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // Examples: "a/b" becomes "a_b.plist", an empty identifier becomes "_.plist" and ".." becomes
    // "_...plist".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_") + name;
    return configHome() + QLatin1Char('/') + name + QStringLiteral(".plist");
}

UserDefaults::UserDefaults(const QString& identifier) : d(new Private) {
    d->identifier = identifier;
    d->path = pathForIdentifier(identifier);
}

UserDefaults::~UserDefaults() { delete d; }

QString UserDefaults::identifier() const { return d->identifier; }
QString UserDefaults::filePath() const { return d->path; }

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard lock(d->mutex);
    return d->lookup(key);
}

bool UserDefaults::setObject(const QString& key, const QVariant& value) {
    // An invalid QVariant stands for no value, so storing one removes the key.
    if (!value.isValid()) return removeObject(key);
    QString error;
    // A trial serialization of this pair alone. A value that a property list cannot hold is
    // refused before it enters stored, where it would make every later write of the whole map
    // fail.
    if (PropertyList::toData(QVariantMap{{key, value}}, PropertyList::Format::Binary, &error).isEmpty()) {
        qCWarning(lcDefaults) << "cannot store" << key << ":" << error;
        return false;
    }
    std::lock_guard lock(d->mutex);
    d->ensureLoaded();
    d->stored.insert(key, value);
    return d->write();
}

bool UserDefaults::removeObject(const QString& key) {
    std::lock_guard lock(d->mutex);
    d->ensureLoaded();
    // Nothing to remove counts as success and causes no write. A registered default for the key
    // stays visible, here and after a real removal.
    if (!d->stored.contains(key)) return true;
    d->stored.remove(key);
    return d->write();
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    // No conversion is made: a stored number gives a null string, not its digits.
    return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.metaType().id() != QMetaType::QVariantList && v.metaType().id() != QMetaType::QStringList) return {};
    QStringList out;
    for (const QVariant& item : v.toList()) {
        // One element that is not a string empties the whole result, so callers do not get a
        // shortened list.
        if (item.metaType().id() != QMetaType::QString) return {};
        out.append(item.toString());
    }
    return out;
}

QVariantList UserDefaults::arrayForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    const int t = v.metaType().id();
    return t == QMetaType::QVariantList || t == QMetaType::QStringList ? v.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // The cast drops the fraction, 2.7 giving 2, where QVariant's own conversion would round
        // to 3.
        return static_cast<qint64>(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        // Only a whole decimal integer is accepted: " 42 " gives 42, while "3.5" and "12px" fail
        // to parse and give 0.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    case QMetaType::QByteArray:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QDateTime:
        return 0;
    default:
        // Integers and booleans convert directly; a missing key arrives here as an invalid
        // QVariant and gives 0.
        return v.toLongLong();
    }
}

double UserDefaults::doubleForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    switch (v.metaType().id()) {
    case QMetaType::QString: {
        bool ok = false;
        const double x = v.toString().trimmed().toDouble(&ok);
        return ok ? x : 0.0;
    }
    case QMetaType::QByteArray:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QDateTime:
        return 0.0;
    default:
        return v.toDouble();
    }
}

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        // Other text counts as true only if it parses as a nonzero integer: "1" is true, while
        // "no", "0" and "0.5" are false.
        return s.toLongLong() != 0;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Tested as a double so that 0.5 is true; going through an integer could lose the
        // fraction.
        return v.toDouble() != 0.0;
    case QMetaType::QByteArray:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QDateTime:
        return false;
    default:
        return v.toLongLong() != 0;
    }
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    std::lock_guard lock(d->mutex);
    // Merges into earlier registrations: a repeated key takes the new value, and keys not named
    // here keep theirs.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) d->registered.insert(it.key(), it.value());
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(d->mutex);
    d->ensureLoaded();
    // Starts from the defaults and lays the stored values over them, giving the same precedence as
    // lookup().
    QVariantMap merged = d->registered;
    for (auto it = d->stored.cbegin(); it != d->stored.cend(); ++it) merged.insert(it.key(), it.value());
    return merged;
}

QVariantMap UserDefaults::persistentDomain() const {
    std::lock_guard lock(d->mutex);
    d->ensureLoaded();
    return d->stored;
}

bool UserDefaults::setPersistentDomain(const QVariantMap& values) {
    QString error;
    if (PropertyList::toData(values, PropertyList::Format::Binary, &error).isEmpty()) {
        qCWarning(lcDefaults) << "cannot store domain" << d->identifier << ":" << error;
        return false;
    }
    std::lock_guard lock(d->mutex);
    d->stored = values;
    // The old file content is being replaced outright, so it need not be read. Without this flag
    // the next access would load the file and, after a failed write, discard the new values.
    d->loaded = true;
    return d->write();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(d->mutex);
    // Pending changes win over the file: reloading first would throw them away. With nothing
    // pending, the file is read again and picks up changes made by other processes.
    if (d->dirty) return d->write();
    d->load();
    return true;
}

}  // namespace kd
