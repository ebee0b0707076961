// Fills a printf-style format that comes from outside the program (a localized string)
// with integers only. Accepted conversions: %d and %i with an optional 0 flag and width,
// an optional "l" length, positional forms such as %1$d, and %%. Anything else, or a
// format that asks for more values than given, is refused, so a damaged translation can
// never read past the arguments.
#pragma once

#include <QString>

#include <initializer_list>
#include <optional>

namespace PelIntFormat {

std::optional<QString> format(const QString& fmt, std::initializer_list<long long> values);

}  // namespace PelIntFormat
