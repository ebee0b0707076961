// Type-checked filling of localized format strings.
//
// Format strings come from translation tables, which are outside text: they are never
// handed to printf. Each conversion is parsed here and checked against the type of the
// QVariant it consumes; a mismatch or a missing argument cannot go wrong the way printf
// would. Accepted conversions:
//   %@                 any value: its description (strings as they are, numbers in decimal,
//                      booleans as 1/0, an invalid QVariant as "(null)")
//   %d %i              integers (any integer or bool QVariant)
//   %u %x %X %o        integers; negative values wrap to the modifier's width (32 bits
//                      without a modifier, 64 bits with l, ll, q, z, j or t)
//   %f %F %e %E %g %G  floating-point or integer values
//   %s %S              strings (QString or QByteArray as UTF-8)
//   %c %C              an integer character code or a one-character string
//   %%                 a percent sign
// with the flags - + space # 0, a width and a precision (as numbers, not *), the length
// modifiers hh h l ll q L z t j, and positional arguments %1$@, %2$d, ... (a format uses
// either positions everywhere or nowhere). Numbers always use '.' as decimal point.
//
// On an error the conversion that failed is copied into the text as it stands (so the
// result stays readable and shows where the table is wrong), `ok` is false and `error`
// says what went wrong; formatString() also logs it under "kd.foundation.format".
// Arguments left over are not an error.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <type_traits>

#include "Foundation/Export.h"

namespace kd {

struct FormatResult {
    QString text;
    bool ok = true;
    QString error;  // the first problem met; empty when ok
};

KD_FOUNDATION_EXPORT FormatResult formatChecked(const QString& format, const QVariantList& args);
KD_FOUNDATION_EXPORT QString formatString(const QString& format, const QVariantList& args);

namespace detail {
inline QVariant formatArgument(const char* text) { return QString::fromUtf8(text); }
inline QVariant formatArgument(const QString& text) { return text; }
inline QVariant formatArgument(const QVariant& value) { return value; }
template <typename T>
QVariant formatArgument(const T& value) {
    if constexpr (std::is_enum_v<T>)
        return QVariant::fromValue(static_cast<std::underlying_type_t<T>>(value));
    else
        return QVariant::fromValue(value);
}
}  // namespace detail

// format("%d pages in %@", count, name)
template <typename... Args>
QString format(const QString& fmt, const Args&... args) {
    return formatString(fmt, QVariantList{detail::formatArgument(args)...});
}

}  // namespace kd
