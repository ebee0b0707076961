#include "PlistValidation.h"

#include <QXmlStreamReader>
#include <cstdint>
#include <vector>

namespace kd::PropertyList::detail {

namespace {

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

bool isValueElement(QStringView name) {
    static const char* const kNames[] = {"dict", "array", "string", "integer", "real", "true",
                                         "false", "date", "data"};
    for (const char* n : kNames)
        if (name == QLatin1String(n)) return true;
    return false;
}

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
        bool keyPending = false;
    };
    std::vector<Frame> stack;
    bool sawRootValue = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.name();
            if (stack.empty() && name == QLatin1String("plist")) {
                stack.push_back({QStringLiteral("plist")});
                break;
            }
            const bool isKey = name == QLatin1String("key");
            if (!isKey && !isValueElement(name)) return fail(error, QStringLiteral("unknown element <%1>").arg(name));
            if (!stack.empty()) {
                Frame& parent = stack.back();
                if (parent.name == QLatin1String("dict")) {
                    if (parent.expectKey != isKey)
                        return fail(error, isKey ? QStringLiteral("dictionary key without a value")
                                                 : QStringLiteral("dictionary value without a key"));
                    parent.expectKey = !isKey;
                    parent.keyPending = isKey;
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
            stack.push_back({name.toString()});
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (stack.empty()) return fail(error, QStringLiteral("unbalanced element"));
            const Frame frame = stack.back();
            stack.pop_back();
            if (frame.name == QLatin1String("dict") && !frame.expectKey)
                return fail(error, QStringLiteral("dictionary key without a value"));
            break;
        }
        default:
            break;
        }
    }
    if (xml.hasError()) return fail(error, QStringLiteral("XML: %1 at line %2").arg(xml.errorString()).arg(xml.lineNumber()));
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
    const uint64_t objectCount = readBigEndian(trailer + 8, 8);
    const uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || trailer[7] < 1 || trailer[7] > 8)
        return fail(error, QStringLiteral("bad binary property list trailer"));
    const uint64_t tableEnd = size - kTrailer;
    if (tableOffset < kHeader || tableOffset > tableEnd || objectCount > (tableEnd - tableOffset) / offsetSize)
        return fail(error, QStringLiteral("binary property list offset table out of bounds"));
    for (uint64_t i = 0; i < objectCount; ++i) {
        const uint64_t offset = readBigEndian(p + tableOffset + i * offsetSize, offsetSize);
        if (offset < kHeader || offset >= tableOffset)
            return fail(error, QStringLiteral("binary property list object out of bounds"));
        const unsigned kind = p[offset] >> 4;
        if (kind != 0x5 && kind != 0x6) continue;  // only strings can smuggle a NUL
        uint64_t count = p[offset] & 0x0F;
        uint64_t start = offset + 1;
        if (count == 0x0F) {
            if (start >= tableOffset || (p[start] >> 4) != 0x1)
                return fail(error, QStringLiteral("bad string length in binary property list"));
            const int lengthBytes = 1 << (p[start] & 0x0F);
            if (lengthBytes > 8 || start + 1 + lengthBytes > tableOffset)
                return fail(error, QStringLiteral("bad string length in binary property list"));
            count = readBigEndian(p + start + 1, lengthBytes);
            start += 1 + lengthBytes;
        }
        const uint64_t unit = kind == 0x6 ? 2 : 1;
        if (count > (tableOffset - start) / unit)
            return fail(error, QStringLiteral("string out of bounds in binary property list"));
        for (uint64_t c = 0; c < count; ++c) {
            const bool zero = unit == 1 ? p[start + c] == 0 : (p[start + 2 * c] == 0 && p[start + 2 * c + 1] == 0);
            if (zero) return fail(error, QStringLiteral("string with a NUL character in binary property list"));
        }
    }
    return true;
}

}  // namespace kd::PropertyList::detail
