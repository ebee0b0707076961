// Settings dictionaries stored inside other settings (the job list, the backup file's
// entries) are archived: a binary property list kept as data.
#pragma once

#include <QByteArray>
#include <QVariantMap>

#include <optional>

namespace PelArchive {

QByteArray encodeDictToData(const QVariantMap& dict);
// Nothing for empty, malformed or non-dictionary data.
std::optional<QVariantMap> decodeDataToDict(const QByteArray& data);

}  // namespace PelArchive
