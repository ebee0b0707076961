/*
 * Checks the structure of a property list, in XML or binary form, without building any values from
 * it. Both validators stop at the first problem and return false with a message. The XML one
 * streams through the elements and keeps a stack of open containers. The binary one works in
 * stages that rely on each other: the trailer bounds the offset table, a pass over all objects
 * bounds their offsets and checks strings, and only then are container references followed from
 * the top object.
 */
#include "PlistValidation.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cstdint>
#include <vector>

namespace kd::PropertyList::detail {

namespace {

// Returns false in every case, so a check can report and leave in one statement; a null error just
// discards the text.
bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Neither key nor plist is listed, because validateXml gives them rules of their own. The
// comparison is case-sensitive, so "Dict" is unknown.
bool isValueElement(QStringView name) {
    static const char* const kNames[] = {"dict", "array", "string", "integer", "real", "true",
                                         "false", "date", "data"};
    for (const char* n : kNames)
        if (name == QLatin1String(n)) return true;
    return false;
}

// Shared by both formats but counted differently: the XML stack holds open containers and the
// plist wrapper, while the binary path also counts the leaf object being visited.
constexpr int kMaxDepth = 256;

bool isLeaf(QStringView name) { return name != QLatin1String("dict") && name != QLatin1String("array"); }

// The text of a leaf element must be what the element promises; the parser itself reads
// "abc" as the integer 0 and a broken date as the epoch.
bool leafTextValid(QStringView name, const QString& text) {
    const QString t = text.trimmed();
    if (name == QLatin1String("integer")) {
        // Accepts "-12" and "0x1F"; rejects "12abc" and an empty element.
        static const QRegularExpression re(QStringLiteral("^[+-]?(0[xX][0-9a-fA-F]+|[0-9]+)$"));
        return re.match(t).hasMatch();
    }
    if (name == QLatin1String("real")) {
        // Digits are needed on at least one side of the point: "1." and ".5" pass, "." does not.
        static const QRegularExpression re(
            QStringLiteral("^([+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?|[+-]?(nan|inf|infinity))$"),
            QRegularExpression::CaseInsensitiveOption);
        return re.match(t).hasMatch();
    }
    if (name == QLatin1String("date")) {
        static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
        // The pattern fixes the layout and the conversion rejects impossible values: month 13 fits
        // the pattern but gives no valid date.
        return re.match(t).hasMatch() && QDateTime::fromString(t, Qt::ISODate).isValid();
    }
    if (name == QLatin1String("data")) {
        static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9+/=\\s]*$"));
        // Matches the untrimmed text, since the pattern allows whitespace anywhere. Only the
        // alphabet is checked, and empty data passes.
        return re.match(text).hasMatch();
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) return t.isEmpty();
    return true;  // string and key: any text
}

// Bytes 01 02 give 258. The caller must keep size within 8, or high bytes are shifted out, and
// must have checked that the bytes are in bounds.
uint64_t readBigEndian(const unsigned char* p, int size) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

bool validateXml(const QByteArray& data, QString* error) {
    QXmlStreamReader xml(data);
    // Per open element: for dicts, whether the next child must be a key.
    struct Frame {
        QString name;
        bool expectKey = true;
    };
    std::vector<Frame> stack;
    bool sawRootValue = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.name();
            // The wrapper is optional: a bare value may be the root. A plist element deeper down
            // falls through and is reported as unknown.
            if (stack.empty() && name == QLatin1String("plist")) {
                stack.push_back({QStringLiteral("plist")});
                break;
            }
            const bool isKey = name == QLatin1String("key");
            if (!isKey && !isValueElement(name)) return fail(error, QStringLiteral("unknown element <%1>").arg(name));
            if (!stack.empty()) {
                Frame& parent = stack.back();
                if (parent.name == QLatin1String("dict")) {
                    // Keys and values must alternate. For a key followed by a string, expectKey
                    // goes true, false, true; a second key in a row arrives while it is false and
                    // fails.
                    if (parent.expectKey != isKey)
                        return fail(error, isKey ? QStringLiteral("dictionary key without a value")
                                                 : QStringLiteral("dictionary value without a key"));
                    parent.expectKey = !isKey;
                } else if (parent.name == QLatin1String("plist")) {
                    if (isKey || sawRootValue) return fail(error, QStringLiteral("unexpected element in <plist>"));
                    sawRootValue = true;
                } else if (parent.name == QLatin1String("array")) {
                    if (isKey) return fail(error, QStringLiteral("key inside an array"));
                } else {
                    return fail(error, QStringLiteral("element inside <%1>").arg(parent.name));
                }
            } else {
                if (isKey || sawRootValue) return fail(error, QStringLiteral("unexpected root element"));
                sawRootValue = true;
            }
            if (isLeaf(name)) {
                // Reads up to and including the end tag; nested elements are an error.
                const QString element = name.toString();
                // Because the end tag is consumed here, leaves never get a frame and the
                // EndElement case sees only plist, dict and array.
                const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                // Leaves only the switch; the error ends the loop through atEnd() and is reported
                // after it.
                if (xml.hasError()) break;
                if (!leafTextValid(element, text))
                    return fail(error, QStringLiteral("bad <%1> value at line %2").arg(element).arg(xml.lineNumber()));
                break;
            }
            if (stack.size() > kMaxDepth) return fail(error, QStringLiteral("property list nested too deeply"));
            stack.push_back({name.toString()});
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (stack.empty()) return fail(error, QStringLiteral("unbalanced element"));
            const Frame frame = stack.back();
            stack.pop_back();
            // Catches a dictionary that closes right after a key, which no following sibling would
            // reveal.
            if (frame.name == QLatin1String("dict") && !frame.expectKey)
                return fail(error, QStringLiteral("dictionary key without a value"));
            break;
        }
        default:
            break;
        }
    }
    if (xml.hasError()) return fail(error, QStringLiteral("XML: %1 at line %2").arg(xml.errorString()).arg(xml.lineNumber()));
    // Reached by well-formed input such as an empty plist element.
    if (!sawRootValue) return fail(error, QStringLiteral("no value in the property list"));
    return true;
}

bool validateBinary(const QByteArray& data, QString* error) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const uint64_t size = static_cast<uint64_t>(data.size());
    constexpr uint64_t kHeader = 8, kTrailer = 32;
    if (size < kHeader + kTrailer) return fail(error, QStringLiteral("binary property list too short"));
    const unsigned char* trailer = p + size - kTrailer;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const uint64_t objectCount = readBigEndian(trailer + 8, 8);
    const uint64_t topObject = readBigEndian(trailer + 16, 8);
    const uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    // Sizes of 1 to 8 fit readBigEndian and keep the divisions below from dividing by zero.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
        return fail(error, QStringLiteral("bad binary property list trailer"));
    const uint64_t tableEnd = size - kTrailer;
    // Dividing the space avoids an overflow that multiplying a huge count could cause: with 18
    // bytes of table and 2-byte offsets, at most 9 objects fit. The last test also rejects an
    // object count of zero.
    if (tableOffset < kHeader || tableOffset > tableEnd || objectCount > (tableEnd - tableOffset) / offsetSize ||
        topObject >= objectCount)
        return fail(error, QStringLiteral("binary property list offset table out of bounds"));

    auto objectOffset = [&](uint64_t index) { return readBigEndian(p + tableOffset + index * offsetSize, offsetSize); };

    // Reads an object's element count (the low nibble, or a following integer object);
    // false when it runs out of bounds.
    auto readCount = [&](uint64_t offset, uint64_t& count, uint64_t& start) {
        // A marker D3 means 3 elements starting at the next byte. For AF 10 14 the low nibble is
        // F, so the count comes from the integer that follows: one byte, 0x14, giving 20 elements
        // starting at offset + 3.
        count = p[offset] & 0x0F;
        start = offset + 1;
        if (count != 0x0F) return true;
        if (start >= tableOffset || (p[start] >> 4) != 0x1) return false;
        const int lengthBytes = 1 << (p[start] & 0x0F);
        if (lengthBytes > 8 || start + 1 + lengthBytes > tableOffset) return false;
        count = readBigEndian(p + start + 1, lengthBytes);
        start += 1 + lengthBytes;
        return true;
    };

    // Strings: in bounds and free of NUL characters.
    for (uint64_t i = 0; i < objectCount; ++i) {
        const uint64_t offset = objectOffset(i);
        // Runs for every object before non-strings are skipped, because enter() later reads
        // markers without checking offsets again.
        if (offset < kHeader || offset >= tableOffset)
            return fail(error, QStringLiteral("binary property list object out of bounds"));
        const unsigned kind = p[offset] >> 4;
        if (kind != 0x5 && kind != 0x6) continue;
        uint64_t count = 0, start = 0;
        if (!readCount(offset, count, start)) return fail(error, QStringLiteral("bad string length in binary property list"));
        // Kind 6 counts two-byte units, so 10 bytes of room hold at most 5 of them.
        const uint64_t unit = kind == 0x6 ? 2 : 1;
        if (count > (tableOffset - start) / unit)
            return fail(error, QStringLiteral("string out of bounds in binary property list"));
        for (uint64_t c = 0; c < count; ++c) {
            // A two-byte unit is NUL only when both bytes are zero; 00 41 is an ordinary
            // character.
            const bool zero = unit == 1 ? p[start + c] == 0 : (p[start + 2 * c] == 0 && p[start + 2 * c + 1] == 0);
            if (zero) return fail(error, QStringLiteral("string with a NUL character in binary property list"));
        }
    }

    // Containers: references in range, no cycles, bounded depth. Depth-first from the top
    // object with an explicit stack; each object is expanded once.
    enum : unsigned char { Unseen, Open, Closed };
    std::vector<unsigned char> state(static_cast<size_t>(objectCount), Unseen);
    struct Visit {
        uint64_t index;
        uint64_t next;   // next reference to follow
        uint64_t refs;   // number of references
        uint64_t start;  // where the references begin
    };
    std::vector<Visit> path;
    auto enter = [&](uint64_t index) -> bool {
        const uint64_t offset = objectOffset(index);
        const unsigned kind = p[offset] >> 4;
        uint64_t refs = 0, start = offset + 1;
        // Other kinds keep zero references and are closed on the next turn of the loop.
        if (kind == 0xA || kind == 0xC || kind == 0xD) {
            uint64_t count = 0;
            if (!readCount(offset, count, start)) return fail(error, QStringLiteral("bad container size in binary property list"));
            // A dictionary has a key and a value reference per entry. The product is used only
            // once the count has passed the next test: with 12 bytes left and 2-byte references,
            // at most 3 entries fit.
            refs = kind == 0xD ? count * 2 : count;
            if (count > (tableOffset - start) / refSize / (kind == 0xD ? 2 : 1))
                return fail(error, QStringLiteral("container out of bounds in binary property list"));
        }
        if (path.size() >= static_cast<size_t>(kMaxDepth)) return fail(error, QStringLiteral("property list nested too deeply"));
        state[index] = Open;
        path.push_back({index, 0, refs, start});
        return true;
    };
    if (!enter(topObject)) return false;
    while (!path.empty()) {
        Visit& v = path.back();
        if (v.next == v.refs) {
            state[v.index] = Closed;
            path.pop_back();
            continue;
        }
        const uint64_t ref = readBigEndian(p + v.start + v.next * refSize, refSize);
        // Must come before enter(), whose push_back may reallocate path and leave v dangling.
        ++v.next;
        if (ref >= objectCount) return fail(error, QStringLiteral("reference out of range in binary property list"));
        // Open means the object is still on the current path, so it contains itself. A Closed one
        // is merely shared between containers, which is allowed, and is not expanded again.
        if (state[ref] == Open) return fail(error, QStringLiteral("reference cycle in binary property list"));
        if (state[ref] == Unseen && !enter(ref)) return false;
    }
    return true;
}

}  // namespace kd::PropertyList::detail
