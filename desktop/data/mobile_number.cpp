/*
 * Turns mobile numbers typed in a field, taken from a table cell, or pasted one per line into
 * checked numbers. Pasted lines become an ordered list without duplicates plus the refused lines,
 * with a short error text for those.
 */
#include "desktop/data/mobile_number.h"

#include "core/util.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// Shares the translation context of the plural text in RefusedText.
QString tr(const char *text) { return QCoreApplication::translate("TVMobileNumber", text); }

// What an error line shows of a refused text at most.
constexpr int kShownCharacters = 40;
// Refused lines listed one by one; the rest are counted.
constexpr int kListedLines = 10;

bool IsSeparator(QChar c)
{
    return c.isSpace() || c == u'(' || c == u')' || c == u'-' || c == u'.' || c == u'/';
}

std::optional<QString> Checked(const QString &number)
{
    // A leading "+" does not count toward the digit limit.
    const qsizetype digits = number.size() - (number.startsWith(u'+') ? 1 : 0);
    if (digits > TVMobileNumber::kMaxDigits || !TVUtil::IsPhoneNumber(number))
        return std::nullopt;
    return number;
}

} // namespace

std::optional<QString> TVMobileNumber::FromTyped(const QString &text)
{
    return Checked(text.trimmed());
}

std::optional<QString> TVMobileNumber::FromCell(const QString &text)
{
    // Separators anywhere are dropped before the check: "(030) 123-45" becomes "03012345".
    QString number;
    number.reserve(text.size());
    for (const QChar c : text) {
        if (!IsSeparator(c))
            number += c;
    }
    return Checked(number);
}

QString TVMobileNumber::InvalidText(const QString &text)
{
    return tr("Invalid Mobile Number: ") + u'\'' + TVUtil::DoubleQuotes(Shown(text)) + u'\'';
}

QString TVMobileNumber::Shown(const QString &text)
{
    // Longer texts are cut to 40 characters followed by "...".
    return text.size() > kShownCharacters ? text.left(kShownCharacters) + QStringLiteral("...") : text;
}

TVMobileNumberLines TVMobileNumberLines::FromText(const QString &text)
{
    TVMobileNumberLines lines;
    QSet<QString> seen;
    for (const QString &line : text.split(u'\n')) {
        const QString typed = line.trimmed();
        // Blank lines are skipped, not refused.
        if (typed.isEmpty())
            continue;
        const std::optional<QString> number = TVMobileNumber::FromTyped(typed);
        if (!number) {
            lines.refused << typed;
            continue;
        }
        // A repeated number keeps its first place only.
        if (!seen.contains(*number)) {
            seen.insert(*number);
            lines.numbers << *number;
        }
    }
    return lines;
}

QString TVMobileNumberLines::RefusedText() const
{
    if (refused.isEmpty())
        return QString();
    QStringList text{
        QCoreApplication::translate("TVMobileNumber", "%n line(s) skipped:", nullptr, int(refused.size()))};
    // At most 10 lines are listed: 13 refused gives 10 lines and "... and 3 more".
    for (qsizetype i = 0; i < refused.size() && i < kListedLines; ++i)
        text << TVMobileNumber::InvalidText(refused.at(i));
    if (refused.size() > kListedLines)
        text << tr("... and %1 more").arg(refused.size() - kListedLines);
    return text.join(u'\n');
}
