// The favourite list of the data source's preferences file ("FavoriteSettings": an array of
// {"Name", "DataVersion", "Data"}), as the favourite pop-up and panel see it.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>

inline constexpr int kZQFavoriteNameMaxLength = 32;
inline constexpr int kZQFavoriteMaxCount = 50;
// containsFavoriteDataNames' answer for a name the window itself uses.
inline constexpr int kZQFavoriteReservedName = 1000;

// The entries whose "DataVersion" is an integer equal to `version`, in stored order; the
// value of "FavoriteSettings" may be anything (no list gives none).
QVariantList ZQFavoritesOfVersion(const QVariant& favoriteSettings, int32_t version);
// The typed name as it is stored: white space trimmed at both ends, cut to 32 characters.
QString ZQCleanFavoriteName(const QString& typed);
// Index (from 1) of the first entry of the working list after row 0 named `name`; -1 when
// none.
int ZQFavoriteIndexOf(const QVariantList& workingList, const QString& name);
// The first of base, "base-2", "base-3", ... for which `taken` is false.
QString ZQUntitledName(const QString& base, const std::function<bool(const QString&)>& taken);
