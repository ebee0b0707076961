/*
 * Expands an integer template in one left-to-right pass: plain characters are copied, and a
 * conversion is parsed as position, zero flag, width, length and type before its value is
 * appended. One bad conversion makes the whole result nullopt, so no half-filled text is returned.
 * Plain conversions draw on a running counter that positional ones leave alone, so "%2$d %d"
 * prints the second value and then the first.
 */
#include "PelIntFormat.h"

#include <vector>

namespace PelIntFormat {

std::optional<QString> format(const QString& fmt, std::initializer_list<long long> values)
{
    const std::vector<long long> args(values);
    QString out;
    size_t next = 0;
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fmt.at(i);
        if (c != u'%') {
            out.append(c);
            continue;
        }
        if (++i >= n)
            return std::nullopt;
        if (fmt.at(i) == u'%') {
            out.append(u'%');
            continue;
        }
        // Optional position "N$".
        qsizetype j = i;
        long long number = 0;
        // The cap keeps number from overflowing: "12345$" stops at 1234, finds '5' instead of '$',
        // and is then refused as a width above 64.
        while (j < n && fmt.at(j).isDigit() && number < 1000)
            number = number * 10 + fmt.at(j++).digitValue();
        size_t argIndex = next;
        if (j < n && j > i && fmt.at(j) == u'$') {
            if (number < 1)
                return std::nullopt;
            argIndex = static_cast<size_t>(number - 1);
            i = j + 1;
        } else {
            // Here i has not moved, so digits that were not a position are read again below as
            // zero flag and width.
            ++next;
        }
        bool zeroPad = false;
        while (i < n && fmt.at(i) == u'0') {
            zeroPad = true;
            ++i;
        }
        int width = 0;
        while (i < n && fmt.at(i).isDigit()) {
            width = width * 10 + fmt.at(i++).digitValue();
            if (width > 64)
                return std::nullopt;
        }
        while (i < n && (fmt.at(i) == u'l' || fmt.at(i) == u'h'))
            ++i;
        if (i >= n || (fmt.at(i) != u'd' && fmt.at(i) != u'i'))
            return std::nullopt;
        if (argIndex >= args.size())
            return std::nullopt;
        const long long v = args[argIndex];
        // Adding one before negating keeps the smallest long long in range; -5 becomes 4 + 1 = 5.
        QString digits = QString::number(v < 0 ? -(v + 1) + 1ULL : static_cast<unsigned long long>(v));
        const QString sign = v < 0 ? QStringLiteral("-") : QString();
        // Zeros go between sign and digits, so "%05d" with -42 pads "42" to 4 and gives "-0042";
        // spaces go before the sign, so "%5d" gives "  -42".
        const int padTo = width - static_cast<int>(sign.size());
        if (zeroPad)
            digits = digits.rightJustified(padTo, u'0');
        QString field = sign + digits;
        if (!zeroPad)
            field = field.rightJustified(width, u' ');
        out.append(field);
    }
    return out;
}

}  // namespace PelIntFormat
