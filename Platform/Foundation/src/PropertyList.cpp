/*
 * Converts between QVariant trees and property-list bytes through libplist, and loads and saves
 * such trees as files. Incoming bytes go through parse(), which screens them, lets libplist build
 * a node tree and has toVariant() copy that into Qt values. Outgoing values go through
 * fromVariant() and toData(), and for files on to writeFileAtomically(). File reads pass through
 * readChecked(), whose ReadFailure tells readStoredDictionary() whether to move a broken file out
 * of the way. Failure shows as an empty optional, empty bytes or false; the error string just
 * explains it.
 */
#include "Foundation/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <QDebug>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/SafeFile.h"

#include "PlistValidation.h"

namespace kd::PropertyList {

namespace {

// Deeper nesting than any real settings file; bounds the recursion of both directions.
constexpr int kMaxDepth = 256;
// Seconds between the Unix epoch and the property-list epoch (2001-01-01 00:00:00 UTC).
constexpr qint64 kPlistEpochOffset = 978307200;

// Freeing a node frees everything below it, so a PlistPtr may hold a root or a node not yet added
// to a container. Once a container has taken a node, the container frees it.
struct PlistDeleter {
    void operator()(plist_t node) const {
        if (node) plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// `dropped` null: anything unsupported fails the whole read. Otherwise a dictionary entry or
// array item that does not convert is left out and its path ("key/3/key") listed there.
std::optional<QVariant> toVariant(plist_t node, int depth, QString* error, QStringList* dropped = nullptr,
                                  const QString& path = QString()) {
    // The root has depth 0, so levels 0 to 256 convert and a node at 257 fails.
    if (depth > kMaxDepth) {
        setError(error, QStringLiteral("property list nested too deeply"));
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter) return map;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // At the end of the dictionary both key and value are null. A key alone is a broken
            // entry, and treating it as the end would silently lose what follows. The key and the
            // iterator are heap memory owned by this loop, so each way out has to free them.
            if (!value) {
                const bool truncated = key != nullptr;
                free(key);
                if (truncated) {
                    free(iter);
                    setError(error, QStringLiteral("dictionary key without a value"));
                    return std::nullopt;
                }
                break;
            }
            QString name = QString::fromUtf8(key ? key : "");
            free(key);
            const QString at = path.isEmpty() ? name : path + QLatin1Char('/') + name;
            auto converted = toVariant(value, depth + 1, error, dropped, at);
            // The depth test keeps a container at level 256 from dropping its too-deep children
            // one by one. It fails as a whole instead, and its parent at level 255 drops it as a
            // single path. A dropped item may already have set error, so the return value, not
            // error, tells whether the read succeeded.
            if (!converted && dropped && depth < kMaxDepth) {
                dropped->append(at);
                continue;
            }
            if (!converted) {
                free(iter);
                return std::nullopt;
            }
            map.insert(name, *converted);
        }
        free(iter);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(static_cast<qsizetype>(n));
        for (uint32_t i = 0; i < n; ++i) {
            // The path uses the index in the source array. If item 1 of three is dropped, "1" is
            // listed and the former item 2 ends up at index 1 of the result.
            const QString at = path.isEmpty() ? QString::number(i) : path + QLatin1Char('/') + QString::number(i);
            // The item still belongs to the array node, so it is not freed here.
            auto converted = toVariant(plist_array_get_item(node, i), depth + 1, error, dropped, at);
            if (!converted && dropped && depth < kMaxDepth) {
                dropped->append(at);
                continue;
            }
            if (!converted) return std::nullopt;
            list.append(*converted);
        }
        return list;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        // The pointer refers to memory inside the node and must not be freed; fromUtf8 makes the
        // copy that outlives the tree.
        const char* text = plist_get_string_ptr(node, &length);
        return QString::fromUtf8(text ? text : "", static_cast<qsizetype>(text ? length : 0));
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        // The 64 bits are reinterpreted, so 0xFFFFFFFFFFFFFFFF comes back as -1. fromVariant()
        // does the reverse for signed types and refuses unsigned values that would turn negative
        // here.
        plist_get_uint_val(node, &value);
        // Stored as a 64-bit pattern; negative integers are its two's complement.
        return static_cast<qint64>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Widened to 64 bits before the sum, because the offset added to a late 32-bit date would
        // overflow. A stored 0 gives 978307200000 ms, which is 2001-01-01 UTC.
        const qint64 ms = (static_cast<qint64>(sec) + kPlistEpochOffset) * 1000 + usec / 1000;
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return QByteArray(bytes ? bytes : "", static_cast<qsizetype>(bytes ? length : 0));
    }
    default:
        setError(error, QStringLiteral("unsupported property list node"));
        return std::nullopt;
    }
}

// Builds the node tree from the bottom up, handing each finished child to its container. Null
// means failure, and whatever was built so far is freed by the PlistPtr of each level. Some types
// come back different from a later read: a hash returns as a map, a string list as a variant list,
// an int as qint64 and a float as double.
PlistPtr fromVariant(const QVariant& value, int depth, QString* error) {
    if (depth > kMaxDepth) {
        setError(error, QStringLiteral("value nested too deeply"));
        return nullptr;
    }
    const int type = value.metaType().id();
    switch (type) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistPtr dict(plist_new_dict());
        auto add = [&](const QString& key, const QVariant& item) {
            PlistPtr child = fromVariant(item, depth + 1, error);
            if (!child) return false;
            // release() is needed because the dictionary takes ownership of the child; keeping it
            // in the PlistPtr as well would free it twice.
            plist_dict_set_item(dict.get(), key.toUtf8().constData(), child.release());
            return true;
        };
        // A QVariantMap already iterates in key order, so it needs no sorting.
        if (type == QMetaType::QVariantMap) {
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                if (!add(it.key(), it.value())) return nullptr;
        } else {
            // Sorted, so equal hashes always serialize to the same bytes.
            const QVariantHash hash = value.toHash();
            QStringList keys = hash.keys();
            keys.sort();
            for (const QString& key : keys)
                if (!add(key, hash.value(key))) return nullptr;
        }
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistPtr array(plist_new_array());
        for (const QVariant& item : value.toList()) {
            PlistPtr child = fromVariant(item, depth + 1, error);
            if (!child) return nullptr;
            plist_array_append_item(array.get(), child.release());
        }
        return array;
    }
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        // plist_new_string() takes a C string and would stop at the first NUL, storing a shortened
        // text without any error.
        if (utf8.contains('\0')) {
            setError(error, QStringLiteral("string contains a NUL character"));
            return nullptr;
        }
        return PlistPtr(plist_new_string(utf8.constData()));
    }
    case QMetaType::Bool:
        return PlistPtr(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return PlistPtr(plist_new_uint(static_cast<uint64_t>(value.toLongLong())));
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // 9223372036854775808 (2^63) would be read back by toVariant() as -9223372036854775808, so
        // anything above the qint64 maximum is refused.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            setError(error, QStringLiteral("unsigned integer too large for a property list"));
            return nullptr;
        }
        return PlistPtr(plist_new_uint(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return PlistPtr(plist_new_real(value.toDouble()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return PlistPtr(plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size())));
    }
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        if (!when.isValid()) {
            setError(error, QStringLiteral("invalid date"));
            return nullptr;
        }
        const qint64 ms = when.toMSecsSinceEpoch() - kPlistEpochOffset * 1000;
        qint64 sec = ms / 1000;
        qint64 msRest = ms % 1000;
        // Division rounds toward zero, but the microsecond part must not be negative. For -1500 ms
        // it gives sec -1 and rest -500, which become sec -2 and rest 500: the same instant,
        // written as -2 s plus 500000 us.
        if (msRest < 0) {
            msRest += 1000;
            --sec;
        }
        // The node takes 32-bit seconds counted from 2001, which reaches about 68 years to either
        // side.
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max()) {
            setError(error, QStringLiteral("date out of the property list range"));
            return nullptr;
        }
        return PlistPtr(plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(msRest * 1000)));
    }
    default:
        // An invalid QVariant ends up here too, so an empty value inside a map or list fails the
        // whole conversion. Its type may have no name, hence the fallback text.
        setError(error, QStringLiteral("value of type %1 cannot be stored in a property list")
                            .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "invalid")));
        return nullptr;
    }
}

}  // namespace

namespace {

// With dropped null one unsupported node fails the read; with a list given, toVariant() leaves
// such entries out. The screening and the libplist parse are strict in both cases, and so is the
// root, which has no parent to drop it from.
std::optional<QVariant> parse(const QByteArray& data, QString* error, QStringList* dropped) {
    if (data.isEmpty()) {
        setError(error, QStringLiteral("empty property list"));
        return std::nullopt;
    }
    // plist_from_memory() takes a 32-bit length; a larger size would be cut by the cast below and
    // just part of the data parsed.
    if (static_cast<quint64>(data.size()) > std::numeric_limits<uint32_t>::max()) {
        setError(error, QStringLiteral("property list too large"));
        return std::nullopt;
    }
    const bool binary = data.startsWith("bplist00");
    // Data without the binary prefix is held to the XML check, so no input reaches libplist
    // unscreened. The validators fill in error themselves.
    if (binary ? !detail::validateBinary(data, error) : !detail::validateXml(data, error)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    // Frees the tree on return. That is fine for the result, since toVariant() copies strings and
    // bytes out of the nodes.
    PlistPtr owner(root);
    if (!root) {
        setError(error, QStringLiteral("malformed property list"));
        return std::nullopt;
    }
    return toVariant(root, 0, error, dropped);
}

}  // namespace

std::optional<QVariant> fromData(const QByteArray& data, QString* error) { return parse(data, error, nullptr); }

// XML 1.0 has no way to write most control characters (not even escaped) nor U+FFFE and
// U+FFFF; a string holding one would make an XML file nobody can read back.
bool xmlCanCarry(const QString& text) {
    // Tab, line feed and carriage return pass, while an escape character (U+001B) or a NUL does
    // not.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) return false;
    }
    return true;
}

// Walks the same containers as fromVariant() and checks dictionary keys as well as string values.
// A container type added there has to be added here too, or its strings go unchecked.
bool xmlCanCarry(const QVariant& value, int depth = 0) {
    if (depth > kMaxDepth) return true;  // refused later for its depth
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!xmlCanCarry(it.key()) || !xmlCanCarry(it.value(), depth + 1)) return false;
        return true;
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            if (!xmlCanCarry(it.key()) || !xmlCanCarry(it.value(), depth + 1)) return false;
        return true;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        for (const QVariant& item : value.toList())
            if (!xmlCanCarry(item, depth + 1)) return false;
        return true;
    case QMetaType::QString:
        return xmlCanCarry(value.toString());
    // Numbers, booleans and dates are written as plain text, and byte arrays as base64, so their
    // content cannot break the XML.
    default:
        return true;
    }
}

// Empty bytes mean failure; even an empty dictionary serializes to something. XML is checked
// before any node is built, so here an unfit string is an error, whereas writeFile() switches to
// binary.
QByteArray toData(const QVariant& value, Format format, QString* error) {
    if (format == Format::Xml && !xmlCanCarry(value)) {
        setError(error, QStringLiteral("a string holds characters an XML property list cannot carry"));
        return {};
    }
    PlistPtr root = fromVariant(value, 0, error);
    if (!root) return {};
    char* out = nullptr;
    uint32_t length = 0;
    QByteArray result;
    if (format == Format::Xml) {
        plist_to_xml(root.get(), &out, &length);
        // QByteArray copies the buffer, which has to happen before libplist gets it back on the
        // next line.
        if (out) result = QByteArray(out, static_cast<qsizetype>(length));
        plist_to_xml_free(out);
    } else {
        plist_to_bin(root.get(), &out, &length);
        if (out) result = QByteArray(out, static_cast<qsizetype>(length));
        plist_to_bin_free(out);
    }
    if (result.isEmpty()) setError(error, QStringLiteral("property list serialization failed"));
    return result;
}

// The bytes go to a temporary file that commit() renames over the path, so a failure at any step
// leaves the previous file as it was. The mode is set before the first byte is written, so the
// content is at no time open to other users.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        setError(error, QStringLiteral("cannot create folder %1").arg(info.absolutePath()));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    // The temporary file is what gets renamed into place, so it carries the final mode.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        setError(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

namespace {

// Damaged is the one outcome that makes readStoredDictionary() move the file. Unreadable means the
// content could not be examined, for example for lack of permission, so nothing is known to be
// wrong with it.
enum class ReadFailure { None, Missing, Unreadable, Damaged };

// Only a regular file of a sane size is read: a pipe or a device (or a link to one) would
// block the reader or never end, and a huge file would take the memory of the process.
// Opening never waits (O_NONBLOCK), so a pipe is refused at once instead of waiting for a
// writer.
std::optional<QVariant> readChecked(const QString& path, QString* error, ReadFailure* failure) {
    *failure = ReadFailure::None;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because the lstat() below may overwrite errno.
        const int saved = errno;
        struct stat st {};
        // A link that leads nowhere is something at the name that is not a property list.
        const bool there = saved == ENOENT && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        *failure = there ? ReadFailure::Damaged : saved == ENOENT ? ReadFailure::Missing : ReadFailure::Unreadable;
        setError(error, there ? QStringLiteral("a link to nothing") : QString::fromLocal8Bit(std::strerror(saved)));
        return std::nullopt;
    }
    // Closes the descriptor on every return from here on.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks the open descriptor rather than the path, so the checks hold for the very file that is
    // read, even if the name is pointed elsewhere meanwhile.
    if (::fstat(fd, &st) != 0) {
        *failure = ReadFailure::Unreadable;
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        *failure = ReadFailure::Damaged;
        setError(error, S_ISDIR(st.st_mode) ? QStringLiteral("a folder, not a file") : QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    if (st.st_size > kMaxFileSize) {
        *failure = ReadFailure::Damaged;
        setError(error, QStringLiteral("%1 bytes, more than a property list file may hold (%2)").arg(st.st_size).arg(kMaxFileSize));
        return std::nullopt;
    }
    // The file may grow while it is read: never more than the limit and one byte.
    QByteArray bytes(static_cast<qsizetype>(st.st_size) + 1, Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        // The spare byte lets a file of unchanged size finish without growing the buffer: for 10
        // bytes the buffer holds 11, the first read can fill 10 and the next returns 0. A growing
        // file doubles the buffer up to the limit plus one byte; once that is full the loop stops
        // and the check below refuses the file.
        if (have == bytes.size()) {
            if (bytes.size() > kMaxFileSize) break;
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, kMaxFileSize + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + have, static_cast<size_t>(bytes.size() - have));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *failure = ReadFailure::Unreadable;
            setError(error, QString::fromLocal8Bit(std::strerror(errno)));
            return std::nullopt;
        }
        if (n == 0) break;
        have += n;
    }
    if (have > kMaxFileSize) {
        *failure = ReadFailure::Damaged;
        setError(error, QStringLiteral("grew past what a property list file may hold while it was read"));
        return std::nullopt;
    }
    // Cuts off the unused, uninitialized end of the buffer before parsing.
    bytes.truncate(have);
    auto value = fromData(bytes, error);
    // This covers an empty file as well, which parse() refuses.
    if (!value) *failure = ReadFailure::Damaged;
    return value;
}

}  // namespace

std::optional<QVariant> readFile(const QString& path, QString* error) {
    ReadFailure failure;
    return readChecked(path, error, &failure);
}

// The format is a preference. A string with an escape character turns an XML request into a binary
// file, while one with a NUL also switches but is then refused by fromVariant(). The file is not
// touched unless serialization succeeded.
bool writeFile(const QString& path, const QVariant& value, Format format, QString* error) {
    // Readers take either form, so what XML cannot carry is kept in the binary one.
    if (format == Format::Xml && !xmlCanCarry(value)) format = Format::Binary;
    const QByteArray bytes = toData(value, format, error);
    if (bytes.isEmpty()) return false;
    return writeFileAtomically(path, bytes, error);
}

std::optional<QVariantMap> readDictionary(const QString& path, QString* error) {
    auto value = readFile(path, error);
    if (!value) return std::nullopt;
    if (value->metaType().id() != QMetaType::QVariantMap) {
        setError(error, QStringLiteral("property list is not a dictionary"));
        return std::nullopt;
    }
    return value->toMap();
}

bool writeDictionary(const QString& path, const QVariantMap& dict, Format format, QString* error) {
    return writeFile(path, dict, format, error);
}

// Loads settings for a caller that starts afresh when it gets nothing. A missing file is silent,
// an unreadable one is logged and left in place, and a damaged one is renamed so that the next
// save does not overwrite it. keptAs receives the new name and is empty in every other case.
std::optional<QVariantMap> readStoredDictionary(const QString& path, QString* keptAs) {
    if (keptAs) keptAs->clear();
    QString error;
    ReadFailure failure;
    auto value = readChecked(path, &error, &failure);
    if (value && value->metaType().id() == QMetaType::QVariantMap) return value->toMap();
    // A readable property list whose root is not a dictionary is of no use as settings and is
    // treated as damaged.
    if (value) {
        failure = ReadFailure::Damaged;
        error = QStringLiteral("not a dictionary");
    }
    if (failure == ReadFailure::Unreadable)
        qWarning().noquote() << QStringLiteral("cannot read the settings %1: %2").arg(path, error);
    if (failure != ReadFailure::Damaged) return std::nullopt;
    const QString aside = setAsideDamaged(path);
    if (keptAs) *keptAs = aside;
    if (aside.isEmpty())
        qWarning().noquote() << QStringLiteral("the settings %1 are damaged (%2) and could not be kept aside; starting from fresh settings")
                                    .arg(path, error);
    else
        qWarning().noquote() << QStringLiteral("the settings %1 are damaged (%2): kept as %3; starting from fresh settings")
                                    .arg(path, error, aside);
    return std::nullopt;
}

// Empty bytes mean that some value in dict could not be stored.
QByteArray archive(const QVariantMap& dict) { return toData(dict, Format::Binary); }

// Always passes its own list to parse(), so entries are left out even when the caller does not ask
// which. The caller's list is written on success alone. A path such as "a/2/b" names key b in item
// 2 of the array under a.
std::optional<QVariantMap> unarchiveTolerant(const QByteArray& data, QStringList* dropped, QString* error) {
    QStringList left;
    auto value = parse(data, error, &left);
    if (!value) return std::nullopt;
    if (value->metaType().id() != QMetaType::QVariantMap) {
        setError(error, QStringLiteral("not a dictionary"));
        return std::nullopt;
    }
    if (dropped) *dropped = left;
    return value->toMap();
}

// The strict counterpart: a single unsupported entry fails the whole dictionary.
std::optional<QVariantMap> unarchive(const QByteArray& data) {
    auto value = fromData(data);
    if (!value || value->metaType().id() != QMetaType::QVariantMap) return std::nullopt;
    return value->toMap();
}

QByteArray archiveObject(const QVariant& value) { return toData(value, Format::Binary); }

std::optional<QVariant> unarchiveObject(const QByteArray& data) { return fromData(data); }

}  // namespace kd::PropertyList
