/*
 * Reads text made of "key = value;" and "key;" entries, with comments between the parts, into a
 * Table. read() loads the file, parse() picks the encoding from the leading bytes and decodes, and
 * parseText() runs a Parser over the result. The Parser makes one forward pass, and the first
 * error ends it with the line number and no partial table.
 */
#include "Foundation/StringsFile.h"

#include <QFile>
#include <QStringDecoder>

namespace kd::StringsFile {

namespace {

// Every helper works at pos_ and leaves it behind what it consumed. A helper that returns false
// has set message_ first, since fail() reports that text.
class Parser {
public:
    explicit Parser(const QString& text) : s_(text) {}

    std::optional<Table> run(QString* error) {
        Table table;
        for (;;) {
            if (!skipSpace()) return fail(error);
            // The end of the text is accepted here alone, between entries. After a key or value
            // peek() yields a null character, which matches neither '=' nor ';', so a missing last
            // semicolon is an error.
            if (atEnd()) return table;
            QString key;
            if (!readString(key)) return fail(error);
            if (!skipSpace()) return fail(error);
            if (peek() == u';') {
                ++pos_;
                // A key without a value stands for itself.
                table.insert(key, key);
                continue;
            }
            if (peek() != u'=') {
                message_ = QStringLiteral("expected '=' or ';'");
                return fail(error);
            }
            ++pos_;
            if (!skipSpace()) return fail(error);
            QString value;
            if (!readString(value)) return fail(error);
            if (!skipSpace()) return fail(error);
            if (peek() != u';') {
                message_ = QStringLiteral("expected ';'");
                return fail(error);
            }
            ++pos_;
            table.insert(key, value);
        }
    }

private:
    // A reference, so the text must outlive the parser; parseText() builds and runs it within one
    // expression.
    const QString& s_;
    qsizetype pos_ = 0;
    QString message_;

    bool atEnd() const { return pos_ >= s_.size(); }
    // Returns a null character past the end, so callers can compare without checking bounds first.
    QChar peek(qsizetype ahead = 0) const {
        return pos_ + ahead < s_.size() ? s_.at(pos_ + ahead) : QChar(0);
    }

    std::optional<Table> fail(QString* error) const {
        if (error) {
            const qsizetype upto = pos_ < s_.size() ? pos_ : s_.size();
            const qsizetype line = s_.left(upto).count(u'\n') + 1;
            *error = QStringLiteral("line %1: %2").arg(line).arg(message_);
        }
        return std::nullopt;
    }

    // Skips white space and comments; false on an unterminated block comment.
    bool skipSpace() {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++pos_;
            } else if (c == u'/' && peek(1) == u'*') {
                const qsizetype end = s_.indexOf(QStringLiteral("*/"), pos_ + 2);
                if (end < 0) {
                    message_ = QStringLiteral("unterminated comment");
                    return false;
                }
                pos_ = end + 2;
            } else if (c == u'/' && peek(1) == u'/') {
                while (!atEnd() && peek() != u'\n') ++pos_;
            } else {
                // A single slash also stops here, as it may begin an unquoted string.
                break;
            }
        }
        return true;
    }

    // ASCII letters and digits plus a few signs. Since the slash is among them, a//b is read as
    // one word, and a comment after an unquoted word needs a space before it.
    static bool isUnquoted(QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'$' || c == u'+' ||
               c == u'/' || c == u':' || c == u'.' || c == u'-';
    }

    static int hexValue(QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') return u - u'0';
        if (u >= u'a' && u <= u'f') return u - u'a' + 10;
        if (u >= u'A' && u <= u'F') return u - u'A' + 10;
        return -1;
    }

    bool readString(QString& out) {
        out.clear();
        if (atEnd()) {
            message_ = QStringLiteral("unexpected end of text");
            return false;
        }
        if (peek() != u'"') {
            while (!atEnd() && isUnquoted(peek())) out.append(s_.at(pos_++));
            // An unquoted string needs at least one character, whereas a quoted one may be empty.
            if (out.isEmpty()) {
                message_ = QStringLiteral("unexpected character '%1'").arg(peek());
                return false;
            }
            return true;
        }
        ++pos_;
        for (;;) {
            if (atEnd()) {
                message_ = QStringLiteral("unterminated string");
                return false;
            }
            const QChar c = s_.at(pos_++);
            if (c == u'"') return true;
            // Line breaks inside quotes are kept as they are.
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (atEnd()) {
                message_ = QStringLiteral("unterminated string");
                return false;
            }
            const QChar e = s_.at(pos_++);
            switch (e.unicode()) {
            case u'n': out.append(u'\n'); break;
            case u't': out.append(u'\t'); break;
            case u'r': out.append(u'\r'); break;
            case u'a': out.append(u'\a'); break;
            case u'b': out.append(u'\b'); break;
            case u'f': out.append(u'\f'); break;
            case u'v': out.append(u'\v'); break;
            case u'U':
            case u'u': {
                int value = 0, digits = 0;
                // Takes one to four digits and leaves the rest as text: \U00e9 gives 14 * 16 + 9 =
                // 233, and \U00410 gives "A0".
                while (digits < 4 && !atEnd() && hexValue(peek()) >= 0) {
                    value = value * 16 + hexValue(s_.at(pos_++));
                    ++digits;
                }
                if (digits == 0) {
                    message_ = QStringLiteral("\\U without hex digits");
                    return false;
                }
                // Code units: a \U pair of surrogates forms one character in the result.
                out.append(QChar(static_cast<char16_t>(value)));
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    int value = e.unicode() - u'0', digits = 1;
                    // Up to three octal digits, the first already taken: \101 goes 1, 8, 65, which
                    // is "A". The largest, \777, is 511 and fits a code unit.
                    while (digits < 3 && !atEnd() && peek() >= u'0' && peek() <= u'7') {
                        value = value * 8 + (s_.at(pos_++).unicode() - u'0');
                        ++digits;
                    }
                    out.append(QChar(static_cast<char16_t>(value)));
                } else {
                    out.append(e);  // \" \\ \' and any other character stand for themselves
                }
            }
        }
    }
};

}  // namespace

std::optional<Table> parseText(const QString& text, QString* error) { return Parser(text).run(error); }

// Without a byte order mark the text is taken as UTF-8. Empty input is valid and gives an empty
// table.
std::optional<Table> parse(const QByteArray& bytes, QString* error) {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    } else if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        skip = 3;
    }
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    // The decoder does its work when the result is converted to QString, so hasError() is
    // meaningful only after this line.
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(skip));
    // UTF-16 needs whole pairs of bytes: FF FE 41 00 42 leaves three after the mark and is
    // refused.
    if (decoder.hasError() || (encoding != QStringConverter::Utf8 && (bytes.size() - skip) % 2 != 0)) {
        if (error) *error = QStringLiteral("text is not valid %1").arg(encoding == QStringConverter::Utf8 ? "UTF-8" : "UTF-16");
        return std::nullopt;
    }
    return parseText(text, error);
}

std::optional<Table> read(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    return parse(file.readAll(), error);
}

}  // namespace kd::StringsFile
