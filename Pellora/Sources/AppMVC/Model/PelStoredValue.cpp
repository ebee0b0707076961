/*
 * Reads typed values out of a settings dictionary without QVariant's silent conversions. A reader
 * looks the key up, checks the stored type and then the range or size, and returns nothing when a
 * check fails. A missing key ends quietly, while an unfit value also goes to noteRefused, which
 * adds it to the current thread's innermost RefusalLog. The integer readers share readRange, which
 * compares in 64 bits before the value is narrowed.
 */
#include "PelStoredValue.h"

#include <QLocale>

#include <cmath>

namespace PelStoredValue {

namespace {
// Null while no log lives on this thread; refusals are then dropped and the readers work as
// before.
thread_local RefusalLog* tRefusalLog = nullptr;
}

RefusalLog::RefusalLog() : mOuter(tRefusalLog)
{
    tRefusalLog = this;
}

RefusalLog::~RefusalLog()
{
    // Logs form a stack through mOuter, so they must end in the reverse order of their creation
    // and on the same thread, as local variables do. Otherwise the pointer could be left on a dead
    // log.
    tRefusalLog = mOuter;
}

void noteRefused(const QString& key, const QVariant& value)
{
    if (tRefusalLog)
        tRefusalLog->mRefusals.append({key, describe(value)});
}

QString describe(const QVariant& value)
{
    constexpr int kMaxText = 40;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // Gives the fewest digits that read back as the same double, so 0.1 stays "0.1", while a
        // float 0.1 shows as 0.10000000149011612.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QString: {
        const QString text = value.toString();
        return QLatin1Char('"') + (text.size() > kMaxText ? text.left(kMaxText) + QStringLiteral("...") : text) +
               QLatin1Char('"');
    }
    case QMetaType::QByteArray:
        return QStringLiteral("data of %1 bytes").arg(value.toByteArray().size());
    case QMetaType::QVariantMap:
        return QStringLiteral("a dictionary");
    case QMetaType::QVariantList:
        return QStringLiteral("a list");
    case QMetaType::QDateTime:
        return QStringLiteral("a date");
    default:
        // The unsigned 64-bit kind is named on its own because integer() gives nothing for its
        // values above the int64_t maximum, yet they can still be printed.
        if (integer(value) || value.metaType().id() == QMetaType::ULongLong)
            return value.toString();
        return QStringLiteral("a value of kind %1").arg(QString::fromLatin1(value.metaType().name()));
    }
}

std::optional<int64_t> integer(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar: {
        return static_cast<int64_t>(v.toULongLong());
    }
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Above 9223372036854775807 the cast would wrap to a negative number that could pass a
        // range check.
        if (u > static_cast<qulonglong>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return static_cast<int64_t>(u);
    }
    // Booleans, reals and strings end here, even where QVariant could convert them.
    default:
        return std::nullopt;
    }
}

static std::optional<int64_t> readRange(const QVariantMap& d, const QString& key, int64_t min,
                                        int64_t max)
{
    const auto it = d.constFind(key);
    if (it == d.constEnd())
        return std::nullopt;
    const auto i = integer(*it);
    // Both bounds are inclusive: for a uint16_t field 65535 passes, while 65536 and -1 are
    // refused.
    if (!i || *i < min || *i > max) {
        noteRefused(key, *it);
        return std::nullopt;
    }
    return i;
}

std::optional<bool> readBool(const QVariantMap& d, const QString& key)
{
    const auto it = d.constFind(key);
    if (it == d.constEnd())
        return std::nullopt;
    // An integer 1 is refused too, although toBool would turn it into true.
    if (it->metaType().id() != QMetaType::Bool) {
        noteRefused(key, *it);
        return std::nullopt;
    }
    return it->toBool();
}

std::optional<int32_t> readInt32(const QVariantMap& d, const QString& key, int64_t min,
                                 int64_t max)
{
    const auto i = readRange(d, key, min, max);
    if (!i)
        return std::nullopt;
    // Keeps the value only if the caller's min and max lie within int32_t, as the default bounds
    // do.
    return static_cast<int32_t>(*i);
}

std::optional<int16_t> readInt16(const QVariantMap& d, const QString& key)
{
    const auto i = readRange(d, key, std::numeric_limits<int16_t>::min(),
                             std::numeric_limits<int16_t>::max());
    if (!i)
        return std::nullopt;
    return static_cast<int16_t>(*i);
}

std::optional<uint16_t> readUInt16(const QVariantMap& d, const QString& key)
{
    const auto i = readRange(d, key, 0, std::numeric_limits<uint16_t>::max());
    if (!i)
        return std::nullopt;
    return static_cast<uint16_t>(*i);
}

std::optional<uint32_t> readUInt32(const QVariantMap& d, const QString& key)
{
    const auto i = readRange(d, key, 0, std::numeric_limits<uint32_t>::max());
    if (!i)
        return std::nullopt;
    return static_cast<uint32_t>(*i);
}

std::optional<float> readFloat(const QVariantMap& d, const QString& key)
{
    const auto it = d.constFind(key);
    if (it == d.constEnd())
        return std::nullopt;
    double value = 0.0;
    const int type = it->metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        // A real such as 0.1 is rounded to the nearest float by the cast at the end; only the
        // range is checked, not the precision.
        value = it->toDouble();
    } else if (const auto i = integer(*it)) {
        value = static_cast<double>(*i);
    } else {
        noteRefused(key, *it);
        return std::nullopt;
    }
    // The finite test catches NaN, which the comparison alone would let through. The range test
    // must come before the cast: 1e39 is a valid double but lies beyond the float maximum of about
    // 3.4e38.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        noteRefused(key, *it);
        return std::nullopt;
    }
    return static_cast<float>(value);
}

std::optional<QByteArray> readData(const QVariantMap& d, const QString& key, int maxLen,
                                   bool exact)
{
    const auto it = d.constFind(key);
    if (it == d.constEnd())
        return std::nullopt;
    if (it->metaType().id() != QMetaType::QByteArray) {
        noteRefused(key, *it);
        return std::nullopt;
    }
    QByteArray data = it->toByteArray();
    // Data that is too long is refused whole and not cut. Without exact an empty array passes;
    // with exact and maxLen 256, both 255 and 257 bytes fail.
    if (data.size() > maxLen || (exact && data.size() != maxLen)) {
        noteRefused(key, *it);
        return std::nullopt;
    }
    return data;
}

std::optional<QString> readString(const QVariantMap& d, const QString& key)
{
    const auto it = d.constFind(key);
    if (it == d.constEnd())
        return std::nullopt;
    if (it->metaType().id() != QMetaType::QString) {
        noteRefused(key, *it);
        return std::nullopt;
    }
    return it->toString();
}

std::optional<QVariantMap> readDict(const QVariantMap& d, const QString& key)
{
    const auto it = d.constFind(key);
    if (it == d.constEnd())
        return std::nullopt;
    // Only the outer type is checked; the entries inside still have to go through the readers.
    if (it->metaType().id() != QMetaType::QVariantMap) {
        noteRefused(key, *it);
        return std::nullopt;
    }
    return it->toMap();
}

}  // namespace PelStoredValue
