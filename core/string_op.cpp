/*
 * Implements the TVStringOp helpers once, as templates over QByteArray and QString, and each
 * public overload forwards to the shared body. Every search goes through Find, so an empty marker,
 * delimiter or quote never matches and no loop can stall on it. Splitting and counting build on
 * CutAtDelimiters and TrimBack. The quoted-list operations read the line through ReadQuoted, then
 * pick from or trim its fields.
 */
#include "core/string_op.h"

namespace {

// The byte and UTF-16 forms share these bodies; QByteArray and QString offer
// the same members for what is used here. An empty needle is never "found",
// which also keeps the loops below from spinning on it.

template <class Text>
qsizetype Find(const Text &haystack, const Text &needle, qsizetype from = 0)
{
    if (needle.isEmpty())
        return -1;
    return haystack.indexOf(needle, from);
}

template <class Text>
bool Extract(Text &source, Text &result, const Text &start, bool cut, const Text &end, int endsToSkip)
{
    // The end marker is searched only from textAt, so it never overlaps the start marker. With
    // start "<a>" and end "</a>" on "x<a>12</a>y": startAt is 1, textAt is 4, endAt is 6 and the
    // result is "12". With cut, the 9 units from index 1 are removed, leaving "xy".
    const qsizetype startAt = Find(source, start);
    if (startAt < 0)
        return false;
    const qsizetype textAt = startAt + start.size();
    qsizetype endAt = Find(source, end, textAt);
    // Each further pass looks just past the end marker last found. With endsToSkip 2, start "a"
    // and end "," on "a1,2,3", endAt goes from 2 to 4 and the result is "1,2"; values below 2 skip
    // nothing.
    for (int skipped = 1; endAt >= 0 && skipped < endsToSkip; ++skipped)
        endAt = Find(source, end, endAt + end.size());
    if (endAt < 0)
        return false;
    result = source.mid(textAt, endAt - textAt);
    if (cut)
        source.remove(startAt, endAt + end.size() - startAt);
    return true;
}

template <class Text>
QList<Text> CutAtDelimiters(const Text &text, const Text &delimiter)
{
    // Always yields at least one field, because the text after the last delimiter is appended
    // after the loop even when it is empty: "a,,b," gives "a", "", "b", "". With an empty
    // delimiter the whole text is the one field.
    QList<Text> fields;
    qsizetype from = 0;
    for (qsizetype at = Find(text, delimiter); at >= 0; at = Find(text, delimiter, from)) {
        fields << text.mid(from, at - from);
        from = at + delimiter.size();
    }
    fields << text.mid(from);
    return fields;
}

template <class Text>
Text FieldAt(const Text &text, const Text &delimiter, int n)
{
    if (Find(text, delimiter) < 0)
        return text;
    const QList<Text> fields = CutAtDelimiters(text, delimiter);
    if (n < 1 || n > fields.size())
        return Text();
    return fields.at(n - 1);
}

template <class Text>
Text TrimFront(const Text &text, const Text &what, int minLength)
{
    if (what.isEmpty())
        return text;
    qsizetype from = 0;
    // The length test runs before each removal, so a what longer than one unit can leave less than
    // minLength: "aaa" with what "aa" and minLength 2 gives "a".
    while (text.size() - from > minLength && text.mid(from, what.size()) == what)
        from += what.size();
    return text.mid(from);
}

template <class Text>
Text TrimBack(const Text &text, const Text &what, int minLength)
{
    if (what.isEmpty())
        return text;
    Text trimmed = text;
    while (trimmed.size() > minLength && trimmed.endsWith(what))
        trimmed.chop(what.size());
    return trimmed;
}

template <class Text>
int FieldCount(const Text &text, const Text &delimiter)
{
    if (text.isEmpty())
        return 0;
    // Trailing delimiters go first so they add no fields. The loop resumes just past each
    // delimiter found, so adjacent ones each count: "a,,b,," trims to "a,,b" and gives 3.
    const Text trimmed = TrimBack(text, delimiter, 0);
    int count = 1;
    for (qsizetype at = Find(trimmed, delimiter); at >= 0; at = Find(trimmed, delimiter, at + delimiter.size()))
        ++count;
    return count;
}

template <class Text>
void SplitInto(const Text &text, const Text &delimiter, QList<Text> &list)
{
    QList<Text> fields = CutAtDelimiters(text, delimiter);
    // CutAtDelimiters never returns an empty list, so last() is valid. Only the final empty field
    // is dropped, so an empty text appends nothing.
    if (fields.last().isEmpty())
        fields.removeLast();
    list.append(fields);
}

template <class Text>
Text Blank()
{
    // The space character is the only blank these helpers strip; tabs stay.
    return Text(" ");
}

// Reads a list whose fields may be enclosed in quotes (see the header).
template <class Text>
QList<Text> ReadQuoted(const Text &line, const Text &delimiter, const Text &open, const Text &close)
{
    QList<Text> fields;
    // Only the blanks at the start of the whole line go here; blanks before later fields are left
    // for the callers to trim.
    Text rest = TrimFront(line, Blank<Text>(), 0);
    // Each pass consumes at least the opening quote, a delimiter or the rest of the line, so the
    // loop ends. A delimiter that ends the line leaves rest empty and starts no field.
    while (!rest.isEmpty()) {
        Text field;
        if (!open.isEmpty() && rest.startsWith(open)) {
            rest.remove(0, open.size());
            // A closing quote followed by neither another closing quote nor the delimiter does not
            // end the field; the next pass appends the text up to the following closing quote as
            // well. With "(", ")" and ",", the line "(1,2)x),3" gives "1,2x", then "3".
            for (qsizetype closeAt = Find(rest, close); closeAt >= 0; closeAt = Find(rest, close)) {
                field += rest.left(closeAt);
                rest.remove(0, closeAt + close.size());
                if (rest.startsWith(close)) { // a doubled quote stands for one
                    field += close;
                    rest.remove(0, close.size());
                } else if (!delimiter.isEmpty() && rest.startsWith(delimiter)) {
                    rest.remove(0, delimiter.size());
                    break;
                }
            }
            // No closing quote left: the field ends with what was read and
            // whatever follows is read as further fields.
        } else {
            // An unquoted field runs to the next delimiter, or to the end of the line when there
            // is none or the delimiter is empty.
            const qsizetype at = Find(rest, delimiter);
            if (at < 0) {
                field = rest;
                rest.clear();
            } else {
                field = rest.left(at);
                rest.remove(0, at + delimiter.size());
            }
        }
        fields << field;
    }
    return fields;
}

template <class Text>
Text QuotedFieldAt(const Text &line, const Text &delimiter, const Text &open, const Text &close, int n)
{
    const QList<Text> fields = ReadQuoted(line, delimiter, open, close);
    if (fields.isEmpty())
        return Text();
    if (n < 1 || n > fields.size())
        return fields.last();
    return TrimFront(fields.at(n - 1), Blank<Text>(), 1);
}

template <class Text>
void SplitQuotedInto(const Text &line, const Text &delimiter, const Text &open, const Text &close,
                     QList<Text> &list)
{
    const QList<Text> fields = ReadQuoted(line, delimiter, open, close);
    for (const Text &field : fields)
        list << TrimFront(field, Blank<Text>(), 1);
}

template <class Text>
void RemoveEvery(Text &text, const Text &what)
{
    // Each search restarts at index 0, so an occurrence formed by joining the text around a
    // deletion is found too. An empty what never matches, so the loop does not run.
    for (qsizetype at = Find(text, what); at >= 0; at = Find(text, what))
        text.remove(at, what.size());
}

} // namespace

bool TVStringOp::ExtractBetween(QByteArray &source, QByteArray &result, const QByteArray &start, bool cut,
                                const QByteArray &end)
{
    return Extract(source, result, start, cut, end, 1);
}

bool TVStringOp::ExtractBetweenW(QString &source, QString &result, const QString &start, bool cut,
                                 const QString &end)
{
    return Extract(source, result, start, cut, end, 1);
}

bool TVStringOp::ExtractBetweenSecondEnd(QByteArray &source, QByteArray &result, const QByteArray &start,
                                         bool cut, const QByteArray &end)
{
    return Extract(source, result, start, cut, end, 2);
}

bool TVStringOp::ExtractBetweenSecondEnd(QString &source, QString &result, const QString &start, bool cut,
                                         const QString &end)
{
    return Extract(source, result, start, cut, end, 2);
}

QString TVStringOp::GetField(const QString &text, const QString &delimiter, int n)
{
    return FieldAt(text, delimiter, n);
}

QByteArray TVStringOp::GetField(const QByteArray &text, const QByteArray &delimiter, int n)
{
    return FieldAt(text, delimiter, n);
}

int TVStringOp::CountFields(const QString &text, const QString &delimiter) { return FieldCount(text, delimiter); }

int TVStringOp::CountFields(const QByteArray &text, const QByteArray &delimiter)
{
    return FieldCount(text, delimiter);
}

void TVStringOp::Split(const QByteArray &text, const QByteArray &delimiter, QList<QByteArray> &list)
{
    SplitInto(text, delimiter, list);
}

void TVStringOp::SplitW(const QString &text, const QString &delimiter, QStringList &list)
{
    SplitInto(text, delimiter, list);
}

int TVStringOp::CountQuotedFields(const QString &line, const QString &delimiter, const QString &open,
                                  const QString &close)
{
    return static_cast<int>(ReadQuoted(line, delimiter, open, close).size());
}

int TVStringOp::CountQuotedFields(const QByteArray &line, const QByteArray &delimiter, const QByteArray &open,
                                  const QByteArray &close)
{
    return static_cast<int>(ReadQuoted(line, delimiter, open, close).size());
}

QString TVStringOp::GetQuotedField(const QString &line, const QString &delimiter, const QString &open,
                                   const QString &close, int n)
{
    return QuotedFieldAt(line, delimiter, open, close, n);
}

QByteArray TVStringOp::GetQuotedField(const QByteArray &line, const QByteArray &delimiter, const QByteArray &open,
                                      const QByteArray &close, int n)
{
    return QuotedFieldAt(line, delimiter, open, close, n);
}

void TVStringOp::SplitQuoted(const QString &line, const QString &delimiter, const QString &open,
                             const QString &close, QStringList &list)
{
    SplitQuotedInto(line, delimiter, open, close, list);
}

void TVStringOp::SplitQuoted(const QByteArray &line, const QByteArray &delimiter, const QByteArray &open,
                             const QByteArray &close, QList<QByteArray> &list)
{
    SplitQuotedInto(line, delimiter, open, close, list);
}

QString TVStringOp::Trim(const QString &text, const QString &what, int minLength)
{
    // The front is trimmed first, so the minLength test at the end sees the already shortened
    // text.
    return TrimBack(TrimFront(text, what, minLength), what, minLength);
}

QByteArray TVStringOp::Trim(const QByteArray &text, const QByteArray &what, int minLength)
{
    return TrimBack(TrimFront(text, what, minLength), what, minLength);
}

QString TVStringOp::TrimLeading(const QString &text, const QString &what, int minLength)
{
    return TrimFront(text, what, minLength);
}

QByteArray TVStringOp::TrimLeading(const QByteArray &text, const QByteArray &what, int minLength)
{
    return TrimFront(text, what, minLength);
}

QString TVStringOp::TrimTrailing(const QString &text, const QString &what, int minLength)
{
    return TrimBack(text, what, minLength);
}

QByteArray TVStringOp::TrimTrailing(const QByteArray &text, const QByteArray &what, int minLength)
{
    return TrimBack(text, what, minLength);
}

void TVStringOp::RemoveAll(QByteArray &text, const QByteArray &what) { RemoveEvery(text, what); }

void TVStringOp::RemoveAllW(QString &text, const QString &what) { RemoveEvery(text, what); }
