/*
 * Filters the stored favourites by data version and offers the name handling around them:
 * cleaning, looking up and numbering.
 */
#include "ui/ZQFavoriteList.h"

#include <QMetaType>
#include <QVariantMap>

#include "Foundation/Format.h"

namespace {

// Keeps out doubles, strings and booleans, which toLongLong would convert: a "DataVersion" stored
// as the text "3" does not match version 3.
bool IsIntegerNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

}  // namespace

QVariantList ZQFavoritesOfVersion(const QVariant& favoriteSettings, int32_t version) {
    QVariantList result;
    if (favoriteSettings.typeId() != QMetaType::QVariantList) return result;
    for (const QVariant& entry : favoriteSettings.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap) continue;
        const QVariant entryVersion = entry.toMap().value(QStringLiteral("DataVersion"));
        if (IsIntegerNumber(entryVersion) && entryVersion.toLongLong() == version) result << entry;
    }
    return result;
}

// Trimming comes before the cut, so leading white space uses up none of the 32 characters.
QString ZQCleanFavoriteName(const QString& typed) { return typed.trimmed().left(kZQFavoriteNameMaxLength); }

int ZQFavoriteIndexOf(const QVariantList& workingList, const QString& name) {
    // Starts at 1 because row 0 is not a stored favourite; the comparison is case-sensitive.
    for (qsizetype i = 1; i < workingList.size(); ++i) {
        if (workingList[i].toMap().value(QStringLiteral("Name")).toString() == name) return static_cast<int>(i);
    }
    return -1;
}

QString ZQUntitledName(const QString& base, const std::function<bool(const QString&)>& taken) {
    if (!taken(base)) return base;
    // Ends only once taken answers false: with "A" and "A-2" taken, the result is "A-3".
    for (int n = 2;; ++n) {
        const QString candidate = kd::format(QStringLiteral("%@-%d"), base, n);
        if (!taken(candidate)) return candidate;
    }
}
