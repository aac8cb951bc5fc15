/*
 * Implements TVUtil's stateless helpers: lengths of time units, number text, signal-level
 * conversion, checks and cleaning of phone numbers and device codes, file extensions, apostrophe
 * doubling and the SQL NULL fallback. Each function works on its arguments alone. The ASCII tests
 * below accept only A-Z, a-z and 0-9, so digits and letters of other scripts fail.
 * kSignificantDigits serves FloatToText both for rounding and for choosing the notation.
 */
#include "core/util.h"

#include <cmath>
#include <cstdlib>

namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Largest value printed in fixed notation: 11 significant digits.
constexpr int kSignificantDigits = 11;

} // namespace

double TVUtil::GetTimeUnitInDays(int unit)
{
    switch (unit) {
    case 0:
        return 1.0 / 86400.0;
    case 1:
        return 1.0 / 1440.0;
    case 2:
        return 1.0 / 24.0;
    case 3:
        return 1.0;
    case 4:
        return 7.0;
    default:
        return 0.0;
    }
}

QString TVUtil::FloatToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0)
        return QStringLiteral("0");

    // Round to the significant digits first; the exponent of the rounded
    // value decides the notation (99999999999.7 rounds to 1E11).
    const QString scientific = QString::number(value, 'e', kSignificantDigits - 1); // "-d.dddddddddde+XX"
    const qsizetype ePos = scientific.indexOf(QLatin1Char('e'));
    const int exponent = scientific.mid(ePos + 1).toInt();
    QString mantissa = scientific.left(ePos);
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    QString digits = mantissa.remove(QLatin1Char('.'));
    // The fixed ten decimals leave trailing zeros; the loop drops them but always keeps at least
    // one digit.
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString text;
    // Exponent form: 0.0000015 gives digits "15" and exponent -6, so "1.5E-6". The smallness test
    // looks at the unrounded value.
    if (exponent >= kSignificantDigits || std::fabs(value) < 0.00001) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += QLatin1Char('.') + digits.mid(1);
        text += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        // Exponent -3 with digits "123" gives "0." plus two zeros plus "123", that is "0.00123".
        text = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else {
        // 1234.5 gives digits "12345" and exponent 3, so four integer digits and "1234.5"; 1200
        // gives digits "12", padded to "1200".
        const int integerDigits = exponent + 1;
        if (digits.size() <= integerDigits) {
            text = digits + QString(integerDigits - digits.size(), QLatin1Char('0'));
        } else {
            text = digits.left(integerDigits) + QLatin1Char('.') + digits.mid(integerDigits);
        }
    }
    if (negative)
        text.prepend(QLatin1Char('-'));
    // Whatever the locale: SQL and the service link read "." only.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

int TVUtil::MergeFlags(int a, int b) { return a | (b & 0x3FFFF); }

int TVUtil::CsqToDbm(int rssi)
{
    if (rssi == 0)
        return 113;
    if (rssi == 1)
        return 111;
    if (rssi >= 2 && rssi <= 31)
        return (10900 - 187 * rssi) / 100; // 109 - 1.87 * rssi, truncated; exact in integers
    return 0;
}

QString TVUtil::CleanPhoneNumber(const QString &number)
{
    QString cleaned;
    cleaned.reserve(number.size());
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        // The "+" must be at index 0 of the input, not of the result: "(+1) 555" gives "1555".
        if (IsAsciiDigit(c) || (i == 0 && c == QLatin1Char('+')))
            cleaned += c;
    }
    return cleaned;
}

bool TVUtil::IsPhoneNumber(const QString &number)
{
    if (number.isEmpty())
        return false;
    // A lone "+" is not a number; "+123" passes, while "12-3" fails at the "-".
    if (number.size() == 1)
        return IsAsciiDigit(number.at(0));
    if (!IsAsciiDigit(number.at(0)) && number.at(0) != QLatin1Char('+'))
        return false;
    for (qsizetype i = 1; i < number.size(); ++i) {
        if (!IsAsciiDigit(number.at(i)))
            return false;
    }
    return true;
}

bool TVUtil::IsValidCode(const QString &code)
{
    if (code.isEmpty())
        return false;
    for (const QChar c : code) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

QString TVUtil::GetFileExtension(const QString &fileName, int maxLength)
{
    // Only the last dot counts: "a.tar.gz" gives "gz", and a name that ends in "." gives an empty
    // extension.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? fileName : fileName.mid(dot + 1);
    if (extension.size() > maxLength)
        return QStringLiteral("0");
    return extension;
}

QString TVUtil::DoubleQuotes(const QString &text)
{
    QString doubled = text;
    // "it's" becomes "it''s".
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return doubled;
}

QVariant TVUtil::Coalesce(const QVariant &value, const QVariant &fallback)
{
    // An invalid QVariant is "no value at all" (not read), kept as it is; a
    // valid but null one is a NULL column.
    if (value.isValid() && value.isNull())
        return fallback;
    return value;
}
