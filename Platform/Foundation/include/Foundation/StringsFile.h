// Reader of ".strings" tables: `"key" = "value";` entries in UTF-8 (optional BOM) or UTF-16
// with a BOM (either byte order). Understands /* */ and // comments, the escapes \" \\ \' \n
// \t \r \a \b \f \v, \Uxxxx and \uxxxx (1 to 4 hex digits, surrogate pairs combine), octal
// \NNN, unquoted keys and values made of letters, digits and _$+/:.-, and the short form
// `"key";` (the value is the key). A later entry replaces an earlier one with the same key.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

#include "Foundation/Export.h"

namespace kd::StringsFile {

using Table = QHash<QString, QString>;

// Nothing (and *error names the line) when the text is malformed or badly encoded.
KD_FOUNDATION_EXPORT std::optional<Table> parse(const QByteArray& bytes, QString* error = nullptr);
KD_FOUNDATION_EXPORT std::optional<Table> parseText(const QString& text, QString* error = nullptr);
KD_FOUNDATION_EXPORT std::optional<Table> read(const QString& path, QString* error = nullptr);

}  // namespace kd::StringsFile
