// Property lists (XML and binary) as QVariant values.
//
// Mapping, both ways:
//   dict    <-> QVariantMap (QVariantHash is accepted on writing)
//   array   <-> QVariantList (QStringList is accepted on writing)
//   string  <-> QString
//   integer <-> qint64 (values above the qint64 range read as quint64; every integer
//               QVariant type, signed or unsigned, is accepted on writing)
//   real    <-> double (float is accepted on writing)
//   true/false <-> bool
//   date    <-> QDateTime (UTC; microsecond resolution, seconds since 2001 must fit 32 bits)
//   data    <-> QByteArray
// Anything else (an invalid QVariant, a QObject, a uid...) cannot be written and makes the
// whole write fail with an error; unknown nodes met on reading make the read fail.
// Malformed input is reported as an error, never a crash.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "Foundation/Export.h"

namespace kd {

namespace PropertyList {

enum class Format { Xml, Binary };

// Parses XML or binary (detected from the data). Returns nothing and sets *error on
// malformed input or unsupported nodes.
KD_FOUNDATION_EXPORT std::optional<QVariant> fromData(const QByteArray& data, QString* error = nullptr);
// Serializes; an empty QByteArray with *error set when the value cannot be represented
// (for XML also: a string or key holding a control character other than tab, line feed and
// carriage return, or U+FFFE/U+FFFF, which XML cannot carry).
KD_FOUNDATION_EXPORT QByteArray toData(const QVariant& value, Format format, QString* error = nullptr);

// The largest file read: far above any settings file, far below what would hurt to hold.
inline constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// Whole files. Only a regular file (or a link to one) of at most kMaxFileSize bytes is
// read; anything else (a pipe, a device, a folder, a larger file) is an error at once,
// without waiting or reading it. Writing is atomic (a temporary file renamed over the old one) and the file
// gets mode 0600; a failed write leaves the old file as it was. A value that XML cannot
// carry is written in the binary form instead (readers detect the form).
KD_FOUNDATION_EXPORT std::optional<QVariant> readFile(const QString& path, QString* error = nullptr);
KD_FOUNDATION_EXPORT bool writeFile(const QString& path, const QVariant& value, Format format = Format::Xml,
                                    QString* error = nullptr);

// Dictionary-shaped convenience for preference files: reading anything that is not a
// dictionary at the top fails.
KD_FOUNDATION_EXPORT std::optional<QVariantMap> readDictionary(const QString& path, QString* error = nullptr);
KD_FOUNDATION_EXPORT bool writeDictionary(const QString& path, const QVariantMap& dict,
                                          Format format = Format::Xml, QString* error = nullptr);

// A stored settings dictionary. When something is at `path` that does not read as one (not
// a regular file, too large, malformed, not a dictionary, a link to nothing), it is moved
// aside whole as "<path>.damaged" (setAsideDamaged) and a warning names both paths; the
// caller starts from fresh settings and its next write makes a new file. A missing file
// gives nothing quietly; one that cannot be opened (no right to) is left where it is.
// `keptAs`: where a damaged file went (empty when nothing was moved).
KD_FOUNDATION_EXPORT std::optional<QVariantMap> readStoredDictionary(const QString& path, QString* keptAs = nullptr);

// An archived dictionary is a binary property list stored as data (how settings
// dictionaries are kept inside other settings). unarchive() returns nothing for empty,
// malformed or non-dictionary data.
KD_FOUNDATION_EXPORT QByteArray archive(const QVariantMap& dict);
KD_FOUNDATION_EXPORT std::optional<QVariantMap> unarchive(const QByteArray& data);
// The same, for stored data whose parts may be damaged one by one: a dictionary entry or an
// array item that cannot be read (an unsupported node somewhere inside it) is left out and
// its path ("key/index/key") listed in *dropped, instead of failing the whole. Data that
// does not parse at all, or whose top is no dictionary, still gives nothing (and *error).
KD_FOUNDATION_EXPORT std::optional<QVariantMap> unarchiveTolerant(const QByteArray& data, QStringList* dropped,
                                                                  QString* error = nullptr);
// The same for any property-list value (arrays, strings...); an empty QByteArray when the
// value cannot be stored, nothing for empty or malformed data.
KD_FOUNDATION_EXPORT QByteArray archiveObject(const QVariant& value);
KD_FOUNDATION_EXPORT std::optional<QVariant> unarchiveObject(const QByteArray& data);

// Writes bytes to a file atomically with mode 0600 (used by the functions above; usable for
// any private file written whole).
KD_FOUNDATION_EXPORT bool writeFileAtomically(const QString& path, const QByteArray& bytes,
                                              QString* error = nullptr);

}  // namespace PropertyList

}  // namespace kd
