// The data source's preferences file: one property-list dictionary, shared with the
// settings window, at the place user defaults keep the data source's bundle identifier
// ($XDG_CONFIG_HOME/com.kestoElectronics.t20.plist). Every writer reads the whole file,
// changes its own keys and writes the whole dictionary back atomically (mode 0600).
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

#include "CapExport.h"

class KD_CAP_EXPORT CDataSourcePreferences {
public:
    static inline const QString kBundleIdentifier = QStringLiteral("com.kestoElectronics.t20");

    // Keys the data source reads or writes.
    static inline const QString kCapData = QStringLiteral("CapData");
    static inline const QString kCapDataVersion = QStringLiteral("CapDataVersion");
    static inline const QString kFavoriteSettings = QStringLiteral("FavoriteSettings");
    static inline const QString kCustomPapers = QStringLiteral("CustomPapers");
    static inline const QString kUserGammaDatas = QStringLiteral("UserGammaDatas");
    static inline const QString kExchangeRollerCount = QStringLiteral("ExchangeRollerCount");
    static inline const QString kExchangePadCount = QStringLiteral("ExchangePadCount");
    static inline const QString kCheckErrorMessage = QStringLiteral("CheckErrorMessage");
    // Keys of one favourite inside "FavoriteSettings".
    static inline const QString kFavoriteName = QStringLiteral("Name");
    static inline const QString kFavoriteDataVersion = QStringLiteral("DataVersion");
    static inline const QString kFavoriteData = QStringLiteral("Data");

    static QString FilePath();
    // The whole dictionary; none when the file is missing or unreadable. A damaged file is
    // moved aside as "<file>.damaged" first, so the next write cannot destroy it.
    static std::optional<QVariantMap> Read();
    // Replaces the file atomically; false (old file kept) when the write fails.
    static bool Write(const QVariantMap& preferences);
};
