// User defaults: one property-list file per bundle identifier,
// $XDG_CONFIG_HOME/<identifier>.plist (~/.config when the variable is unset or not absolute).
//
// Every change is written at once, the whole file atomically with mode 0600, so nothing is
// lost when the process ends abruptly. A missing file reads as empty; a damaged one (corrupt,
// not a dictionary, not a regular file, too large) is moved aside as "<file>.damaged" with a
// warning and reads as empty (PropertyList::readStoredDictionary).
// synchronize() reloads the file (picking up other processes' changes) unless a change
// could not be written yet, in which case it retries the write.
//
// Lookups fall back to the registration domain (registerDefaults), which is never written.
// One shared instance per identifier per process; all members are thread-safe.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "Foundation/Export.h"

namespace kd {

class KD_FOUNDATION_EXPORT UserDefaults {
public:
    // Defaults of the main bundle's identifier (Bundle::main()); a program without one uses
    // its application name.
    static UserDefaults& standard();
    // Defaults of any identifier, e.g. a loaded module's own bundle identifier.
    static UserDefaults& forIdentifier(const QString& identifier);
    // The file that holds an identifier's defaults.
    static QString pathForIdentifier(const QString& identifier);

    QString identifier() const;
    QString filePath() const;

    // Invalid QVariant when the key is absent from both the file and the registration.
    QVariant objectForKey(const QString& key) const;
    // Stores and writes at once; an invalid QVariant removes the key. Returns false when the
    // value cannot be stored in a property list or the write failed (the value is still
    // kept in memory and written by the next successful write).
    bool setObject(const QString& key, const QVariant& value);
    bool removeObject(const QString& key);

    QString stringForKey(const QString& key) const;            // empty unless a string
    QStringList stringArrayForKey(const QString& key) const;   // empty unless all strings
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;            // 0 unless a number or numeric string
    double doubleForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;                 // numbers: != 0; "YES"/"true"/"1"

    bool setInteger(const QString& key, qint64 value) { return setObject(key, value); }
    bool setDouble(const QString& key, double value) { return setObject(key, value); }
    bool setBool(const QString& key, bool value) { return setObject(key, value); }

    // Adds values to the in-memory registration domain (merged over earlier registrations).
    void registerDefaults(const QVariantMap& defaults);
    // The stored values over the registered ones.
    QVariantMap dictionaryRepresentation() const;
    // Only what is stored in the file.
    QVariantMap persistentDomain() const;
    // Replaces the stored values wholesale and writes them.
    bool setPersistentDomain(const QVariantMap& values);

    bool synchronize();

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    explicit UserDefaults(const QString& identifier);
    ~UserDefaults();
    struct Private;
    Private* d;
};

}  // namespace kd
