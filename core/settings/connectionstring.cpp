/*
 * Splits a connection string into key/value items, and the other functions build on that split.
 * Value looks up one key, HasMaskedSecret spots a mask in a secret, and Masked rebuilds the string
 * with secrets hidden. Parse walks the text one segment at a time. For the value after each "=" it
 * calls readValue, which handles double-quoted values and leaves pos on the separating ";" or at
 * the end of the text.
 */
#include "core/settings/connectionstring.h"

namespace {

// Reads one value starting at pos (after "="), up to the next unquoted ";".
QString readValue(const QString &text, qsizetype &pos)
{
    // Blanks must be skipped before the opening quote is looked for. In the unquoted case they
    // would be trimmed anyway.
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    QString value;
    if (pos < text.size() && text[pos] == u'"') {
        ++pos;
        while (pos < text.size()) {
            if (text[pos] == u'"') {
                // This check comes before the quote is taken as closing, so a doubled quote inside
                // a quoted value does not end the value.
                if (pos + 1 < text.size() && text[pos + 1] == u'"') {
                    value += u'"';
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            value += text[pos++];
        }
        // Anything between the closing quote and the separator is dropped.
        while (pos < text.size() && text[pos] != u';')
            ++pos;
        return value;
    }
    // An unquoted value runs to the next ";" or to the end, and is trimmed. pos stops on the ";"
    // (or at the end), so the caller's ++pos steps past it.
    const qsizetype end = text.indexOf(u';', pos);
    const qsizetype stop = end < 0 ? text.size() : end;
    value = text.mid(pos, stop - pos).trimmed();
    pos = stop;
    return value;
}

} // namespace

QList<TVConnectionStringItem> TVConnectionString::Parse(const QString &text)
{
    QList<TVConnectionStringItem> items;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype eq = text.indexOf(u'=', pos);
        const qsizetype semi = text.indexOf(u';', pos);
        // Either there is no "=" at all, or the next ";" comes before it. Example: in "abc;Key=v"
        // the first segment "abc" is taken as bare.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A segment without "=": a bare key.
            const qsizetype stop = semi < 0 ? text.size() : semi;
            const QString key = text.mid(pos, stop - pos).trimmed();
            if (!key.isEmpty())
                items.append({key, QString(), true});
            // At the end of the text, stop equals size, so pos becomes size+1 and the loop ends.
            pos = stop + 1;
            continue;
        }
        const QString key = text.mid(pos, eq - pos).trimmed();
        pos = eq + 1;
        const QString value = readValue(text, pos);
        // An empty key drops the item, but its value has already been consumed, so parsing goes on
        // at the next segment.
        if (!key.isEmpty())
            items.append({key, value, false});
        // If readValue stopped at the end of the text, this moves pos past size and ends the loop.
        // Example: "A=1;;Pwd=x" gives A=1 and Pwd=x, and the blank middle segment is dropped as an
        // empty bare key.
        ++pos; // past the ";"
    }
    return items;
}

QString TVConnectionString::Value(const QString &text, const QString &key)
{
    // The string is parsed again on each call. The first matching key wins, so a repeated key
    // keeps its first value.
    for (const TVConnectionStringItem &item : Parse(text)) {
        if (item.key.compare(key, Qt::CaseInsensitive) == 0)
            return item.value;
    }
    return QString();
}

bool TVConnectionString::IsSecretKey(const QString &key)
{
    // The key is trimmed first, so " pwd " still counts as a secret key.
    const QString k = key.trimmed();
    return k.compare(u"Password", Qt::CaseInsensitive) == 0 || k.compare(u"Pwd", Qt::CaseInsensitive) == 0
        || k.compare(u"PassWd", Qt::CaseInsensitive) == 0;
}

bool TVConnectionString::HasMaskedSecret(const QString &text)
{
    // Only a value of exactly four asterisks counts. A quoted "****" parses to the same value and
    // counts too.
    for (const TVConnectionStringItem &item : Parse(text))
        if (!item.bare && IsSecretKey(item.key) && item.value == QStringLiteral("****"))
            return true;
    return false;
}

QString TVConnectionString::Masked(const QString &text)
{
    QStringList parts;
    for (const TVConnectionStringItem &item : Parse(text)) {
        // The bare segment's own text never reaches the output; one mask takes its place.
        if (item.bare) {
            parts.append(QStringLiteral("****"));
            continue;
        }
        if (IsSecretKey(item.key)) {
            parts.append(item.key + QStringLiteral("=****"));
            continue;
        }
        QString value = item.value;
        // A value is quoted again only if it holds ";" or a quote, with inner quotes doubled, so
        // parsing the result gives back the same value. Example: a;b is written as "a;b".
        if (value.contains(u';') || value.contains(u'"'))
            value = QStringLiteral("\"") + value.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QStringLiteral("\"");
        parts.append(item.key + QStringLiteral("=") + value);
    }
    // Blank segments of the input do not appear in the output. Spaces around keys and around
    // unquoted values are trimmed away.
    return parts.join(u';');
}
