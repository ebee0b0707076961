/*
 * Expands printf-style formats with QVariant arguments, checking each argument's type before
 * anything reaches the C formatter. formatChecked walks the text, parses each conversion into a
 * Spec, picks its argument and has render() produce the text. A conversion that fails is copied
 * literally and the walk goes on, so the result is usable even when an error is reported.
 * formatString adds only a logged warning.
 */
#include "Foundation/Format.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QStringList>
#include <limits>

Q_LOGGING_CATEGORY(lcFormat, "kd.foundation.format")

namespace kd {

namespace {

// Wider fields than any message needs are refused rather than allocated.
constexpr int kMaxField = 1024;

// Sorts arguments by which conversions accept them. A QChar counts as an integer, its character
// code; lists, maps and dates are Other, which only %@ accepts.
enum class Kind { Integer, Floating, String, Other, Invalid };

Kind kindOf(const QVariant& v) {
    if (!v.isValid()) return Kind::Invalid;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QChar:
        return Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Floating;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return Kind::String;
    default:
        return Kind::Other;
    }
}

// Keeps large unsigned values out of the signed path, where those of 2^63 and above would turn
// negative.
bool isUnsignedType(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::QChar:
        return true;
    default:
        return false;
    }
}

QString typeName(const QVariant& v) {
    return v.isValid() ? QString::fromLatin1(v.metaType().name()) : QStringLiteral("nothing");
}

// Declared ahead because describe and describeList call each other for nested lists.
QString describe(const QVariant& v);

QString describeList(const QVariantList& list) {
    QStringList parts;
    for (const QVariant& item : list) parts << describe(item);
    return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// The text for %@, which accepts any value. A list of 1 and "a" gives "(1, a)", and a QChar 'A'
// gives its code, "65"; %c would give the letter.
QString describe(const QVariant& v) {
    switch (kindOf(v)) {
    case Kind::Invalid:
        return QStringLiteral("(null)");
    case Kind::Integer:
        if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        if (v.metaType().id() == QMetaType::QChar) return QString::number(v.value<QChar>().unicode());
        return isUnsignedType(v) ? QString::number(v.toULongLong()) : QString::number(v.toLongLong());
    case Kind::Floating:
        // Uses the fewest digits that read back as the same double, so 0.1 stays "0.1".
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case Kind::String:
        return v.metaType().id() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    case Kind::Other:
        break;
    }
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        // Converted to UTC first, which is what makes the fixed "+0000" true.
        return v.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return describeList(v.toList());
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        QStringList parts;
        for (auto it = map.cbegin(); it != map.cend(); ++it) parts << it.key() + QStringLiteral(" = ") + describe(it.value());
        return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
    }
    default:
        if (v.canConvert<QString>()) return v.toString();
        return QStringLiteral("<%1>").arg(typeName(v));
    }
}

// Holds one parsed conversion. A width or precision of -1 means it was not given, which differs
// from 0: "%.0f" rounds to a whole number, while "%f" prints six decimals.
struct Spec {
    int position = 0;  // 1-based when positional
    QString flags;
    int width = -1;
    int precision = -1;
    QString length;
    QChar conversion;
};

// Cuts to the precision before filling to the width: "abcdef" with "%6.3s" becomes three spaces
// and "abc". The "-" flag puts the spaces on the right; the fill is spaces even with the "0" flag.
QString pad(const QString& text, const Spec& spec) {
    QString out = spec.precision >= 0 ? text.left(spec.precision) : text;
    if (spec.width > out.size()) {
        const QString fill(spec.width - out.size(), QLatin1Char(' '));
        out = spec.flags.contains(QLatin1Char('-')) ? out + fill : fill + out;
    }
    return out;
}

// The printf-style spec for QString::asprintf, assembled only from parsed and checked parts.
QByteArray numericSpec(const Spec& spec, const char* lengthAndConversion) {
    QByteArray out("%");
    out += spec.flags.toLatin1();
    if (spec.width >= 0) out += QByteArray::number(spec.width);
    if (spec.precision >= 0) out += '.' + QByteArray::number(spec.precision);
    out += lengthAndConversion;
    return out;
}

// Matters only for negative numbers printed as unsigned, where it selects 64 rather than 32 bits.
bool wide(const Spec& spec) {
    return spec.length == QLatin1String("l") || spec.length == QLatin1String("ll") ||
           spec.length == QLatin1String("q") || spec.length == QLatin1String("z") ||
           spec.length == QLatin1String("j") || spec.length == QLatin1String("t");
}

// Renders one conversion; an empty optional with *error on a type mismatch.
std::optional<QString> render(const Spec& spec, const QVariant& arg, QString* error) {
    const Kind kind = kindOf(arg);
    const char c = static_cast<char>(spec.conversion.unicode());
    auto mismatch = [&](const char* wanted) -> std::optional<QString> {
        *error = QStringLiteral("%%%1 expects %2, got %3").arg(spec.conversion).arg(QLatin1String(wanted)).arg(typeName(arg));
        return std::nullopt;
    };
    switch (c) {
    case '@':
        return pad(describe(arg), spec);
    case 'd':
    case 'i': {
        if (kind != Kind::Integer) return mismatch("an integer");
        // The length given in the format is ignored in favour of the argument's real type, so "%d"
        // prints a quint32 of 4294967295 unchanged.
        if (isUnsignedType(arg)) return QString::asprintf(numericSpec(spec, "llu").constData(), arg.toULongLong());
        const qlonglong v = arg.metaType().id() == QMetaType::Bool ? (arg.toBool() ? 1 : 0) : arg.toLongLong();
        return QString::asprintf(numericSpec(spec, "lld").constData(), v);
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        if (kind != Kind::Integer) return mismatch("an integer");
        qulonglong v;
        if (isUnsignedType(arg)) {
            v = arg.metaType().id() == QMetaType::QChar ? arg.value<QChar>().unicode() : arg.toULongLong();
        } else {
            const qlonglong s = arg.metaType().id() == QMetaType::Bool ? (arg.toBool() ? 1 : 0) : arg.toLongLong();
            // Mirrors C, where a plain "%x" takes an int: -1 prints as ffffffff with "%x" and as
            // ffffffffffffffff with "%lx".
            v = wide(spec) ? static_cast<qulonglong>(s) : static_cast<qulonglong>(static_cast<quint32>(s));
        }
        // The value is always a qulonglong here, so the length is always "ll" and must stay in
        // step with the type passed.
        const char conv[4] = {'l', 'l', c, 0};
        return QString::asprintf(numericSpec(spec, conv).constData(), v);
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
        if (kind != Kind::Integer && kind != Kind::Floating) return mismatch("a number");
        const double v = kind == Kind::Floating ? arg.toDouble()
                         : isUnsignedType(arg)  ? static_cast<double>(arg.toULongLong())
                                                : static_cast<double>(arg.toLongLong());
        const char conv[2] = {c, 0};
        return QString::asprintf(numericSpec(spec, conv).constData(), v);
    }
    case 's':
    case 'S':
        if (kind != Kind::String) return mismatch("a string");
        return pad(describe(arg), spec);
    case 'c':
    case 'C': {
        // A string is accepted as a character only if it is exactly one UTF-16 unit long, which
        // leaves out characters stored as surrogate pairs.
        if (kind == Kind::String) {
            const QString s = describe(arg);
            if (s.size() != 1) return mismatch("one character");
            return pad(s, spec);
        }
        if (kind != Kind::Integer) return mismatch("a character");
        const qulonglong code = arg.metaType().id() == QMetaType::QChar ? arg.value<QChar>().unicode() : arg.toULongLong();
        // Refuses codes that cannot stand alone as one QChar. 65 gives "A", while a negative
        // number turns into a huge unsigned value and is rejected.
        if (code == 0 || code > 0xFFFF || QChar::isSurrogate(static_cast<char32_t>(code))) return mismatch("a character code");
        return pad(QString(QChar(static_cast<char16_t>(code))), spec);
    }
    default:
        *error = QStringLiteral("unsupported conversion %%%1").arg(spec.conversion);
        return std::nullopt;
    }
}

}  // namespace

FormatResult formatChecked(const QString& format, const QVariantList& args) {
    FormatResult result;
    // Keeps the first problem only; later ones do not overwrite its text.
    auto note = [&result](const QString& problem) {
        if (result.ok) result.error = problem;
        result.ok = false;
    };
    enum class Style { Unknown, Sequential, Positional } style = Style::Unknown;
    int nextArg = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = format.at(i);
        if (ch != u'%') {
            result.text.append(ch);
            ++i;
            continue;
        }
        const qsizetype start = i++;
        if (i < n && format.at(i) == u'%') {
            result.text.append(u'%');
            ++i;
            continue;
        }
        Spec spec;
        bool bad = false;
        QString problem;
        // Reads ASCII digits at `i` and tells whether there were any. Past the limit the value is
        // held at kMaxField + 1, so a long run of digits cannot overflow yet still fails the range
        // checks: 99999 ends as 1025.
        auto readNumber = [&](int& out) {
            qlonglong value = 0;
            bool any = false;
            while (i < n && format.at(i).isDigit() && format.at(i).unicode() < 128) {
                value = value * 10 + (format.at(i).unicode() - u'0');
                if (value > kMaxField) value = kMaxField + 1;
                ++i;
                any = true;
            }
            out = static_cast<int>(value);
            return any;
        };
        // Positional index: digits followed by '$'.
        {
            const qsizetype save = i;
            int pos = 0;
            if (readNumber(pos) && i < n && format.at(i) == u'$') {
                ++i;
                spec.position = pos;
                if (pos == 0 || pos > kMaxField) {
                    bad = true;
                    problem = QStringLiteral("bad argument position");
                }
            } else {
                // The digits were no position, so they are read again as flags and width. In
                // "%05d" the 0 then becomes a flag and the 5 the width.
                i = save;
            }
        }
        while (i < n && QStringLiteral("-+ #0").contains(format.at(i))) spec.flags.append(format.at(i++));
        if (i < n && format.at(i) == u'*') {
            bad = true;
            problem = QStringLiteral("'*' width is not supported");
            ++i;
        }
        int number = 0;
        if (readNumber(number)) spec.width = number;
        if (i < n && format.at(i) == u'.') {
            ++i;
            if (i < n && format.at(i) == u'*') {
                bad = true;
                problem = QStringLiteral("'*' precision is not supported");
                ++i;
            }
            // A dot without digits means precision 0, as in printf.
            spec.precision = readNumber(number) ? number : 0;
        }
        if (spec.width > kMaxField || spec.precision > kMaxField) {
            bad = true;
            problem = QStringLiteral("field too wide");
        }
        // The two-letter forms must come first; otherwise "%lld" would match "l" and take the
        // second "l" as its conversion.
        for (const char* mod : {"hh", "ll", "h", "l", "q", "L", "z", "t", "j"}) {
            const QLatin1String m(mod);
            if (format.mid(i, m.size()) == m) {
                spec.length = m;
                i += m.size();
                break;
            }
        }
        // Reached by a text such as "100%", whose tail is copied as it stands.
        if (i >= n) {
            note(QStringLiteral("incomplete conversion at the end"));
            result.text.append(format.mid(start));
            break;
        }
        spec.conversion = format.at(i++);
        const QString literal = format.mid(start, i - start);
        if (!bad) {
            const Style mine = spec.position ? Style::Positional : Style::Sequential;
            // The first well-formed conversion settles the style for the whole text. After "%1$@",
            // a plain "%@" is an error, since there is no clear next argument.
            if (style == Style::Unknown) style = mine;
            if (style != mine) {
                bad = true;
                problem = QStringLiteral("positional and sequential arguments mixed");
            }
        }
        int argIndex = -1;
        if (!bad) {
            // Positions count from 1, so "%2$@" reads args[1], and one argument may be used
            // repeatedly. The sequential counter also advances when rendering fails, keeping later
            // conversions on their own arguments; one rejected during parsing takes none.
            argIndex = spec.position ? spec.position - 1 : nextArg++;
            if (argIndex >= args.size()) {
                bad = true;
                problem = QStringLiteral("missing argument %1").arg(argIndex + 1);
            }
        }
        if (!bad) {
            QString renderError;
            if (auto text = render(spec, args.at(argIndex), &renderError)) {
                result.text.append(*text);
                continue;
            }
            bad = true;
            problem = QStringLiteral("argument %1: %2").arg(argIndex + 1).arg(renderError);
        }
        // Both values go into a single arg() call, which replaces them at once. Chained calls
        // could take the "%1" inside a literal such as "%1$d" for a placeholder.
        note(QStringLiteral("%1 in \"%2\"").arg(problem, literal));
        result.text.append(literal);
    }
    return result;
}

QString formatString(const QString& format, const QVariantList& args) {
    FormatResult result = formatChecked(format, args);
    // noquote() prints the format without added quotes or escapes.
    if (!result.ok) qCWarning(lcFormat).noquote() << "format" << format << ":" << result.error;
    return result.text;
}

}  // namespace kd
