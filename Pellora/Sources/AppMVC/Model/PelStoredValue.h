// Typed readers and writers for the values of the settings dictionaries that the models
// store. A stored dictionary may come from an older version, from a settings backup file
// or from another process, so every reader checks the value's type and range and reports
// "no value" for anything else; the caller then keeps its default.
//
// Number kinds: property lists keep no width, so a value written as a 16-bit or unsigned
// number comes back as a plain integer. The readers accept any integer kind whose value
// fits the field, and never a boolean, a real or a string where an integer is expected.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <limits>
#include <optional>

namespace PelStoredValue {

// The integer held by an integer-typed variant (any width, signed or unsigned).
std::optional<int64_t> integer(const QVariant& v);

std::optional<bool> readBool(const QVariantMap& d, const QString& key);
std::optional<int32_t> readInt32(const QVariantMap& d, const QString& key,
                                 int64_t min = std::numeric_limits<int32_t>::min(),
                                 int64_t max = std::numeric_limits<int32_t>::max());
std::optional<int16_t> readInt16(const QVariantMap& d, const QString& key);
std::optional<uint16_t> readUInt16(const QVariantMap& d, const QString& key);
std::optional<uint32_t> readUInt32(const QVariantMap& d, const QString& key);
// Reals and integers; finite values within the range of a 32-bit float.
std::optional<float> readFloat(const QVariantMap& d, const QString& key);
// Data no longer than maxLen (and exactly maxLen when exact is set).
std::optional<QByteArray> readData(const QVariantMap& d, const QString& key, int maxLen,
                                   bool exact = false);
std::optional<QString> readString(const QVariantMap& d, const QString& key);
std::optional<QVariantMap> readDict(const QVariantMap& d, const QString& key);

// A value that is there but does not fit its field: its key and the value as words.
struct Refusal {
    QString key;
    QString value;
};

// Collects, while it lives, every value the readers on this thread refuse (a missing key is
// no refusal). Logs nest: the innermost one gets them.
class RefusalLog {
public:
    RefusalLog();
    ~RefusalLog();
    RefusalLog(const RefusalLog&) = delete;
    RefusalLog& operator=(const RefusalLog&) = delete;
    const QList<Refusal>& refusals() const { return mRefusals; }

private:
    friend void noteRefused(const QString& key, const QVariant& value);
    QList<Refusal> mRefusals;
    RefusalLog* mOuter = nullptr;
};

// A stored value in words for a message: numbers and truth values as they are, text quoted
// (cut when long), anything else by its kind.
QString describe(const QVariant& value);

// Writers, in the forms the property-list adapter keeps.
inline QVariant boolValue(bool b) { return QVariant(b); }
inline QVariant intValue(int32_t i) { return QVariant(int(i)); }
inline QVariant uintValue(uint32_t u) { return QVariant(uint(u)); }
inline QVariant floatValue(float f) { return QVariant(double(f)); }

}  // namespace PelStoredValue
