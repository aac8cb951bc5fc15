/*
 * Turns the text of a successful answer into typed values. Most parsers take the body between the
 * answer prefix and the command's success text with Between, strip it with Cleaned or
 * WithoutChars, and pick fields by 1-based position. Identity, Imsi and Imei instead delete the
 * success text from the whole reply. Fail and Ok build Parsed so that either a value or a non-None
 * error is set; BatteryState alone may return a value together with an error.
 */
#include "engine/modem/atvalues.h"

#include "engine/modem/bytetext.h"

namespace AtValues {

using ByteText::Cleaned;
using ByteText::CountFields;
using ByteText::Field;

const char *ErrorName(Error error)
{
    switch (error) {
    case Error::None:
        return "None";
    case Error::MissingAnswer:
        return "MissingAnswer";
    case Error::NotANumber:
        return "NotANumber";
    case Error::MissingField:
        return "MissingField";
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to Error.
    return "?";
}

namespace {

template <class T>
Parsed<T> Fail(Error error)
{
    Parsed<T> p;
    p.error = error;
    return p;
}

template <class T>
Parsed<T> Ok(T value)
{
    Parsed<T> p;
    p.value = std::move(value);
    return p;
}

Parsed<int> Number(const QByteArray &text)
{
    if (const auto n = ByteText::ToInt(text))
        return Ok(*n);
    // An empty field, for example one that Field returned for a missing position, is MissingField;
    // any other text that is not a decimal, such as "x", is NotANumber.
    return Fail<int>(text.isEmpty() ? Error::MissingField : Error::NotANumber);
}

// The storage list of a "+CPMS:"/"+CPBS:" test answer, already cleaned: the
// first parenthesised group, or the whole text when the modem sends none.
QByteArray FirstGroup(QByteArray text, bool trustClosingParen)
{
    // For a doubled outer parenthesis, the first "(" is always dropped; the last character is
    // dropped only when it is ")" or when trustClosingParen is false. Example: "((SM,ME),(SM))"
    // becomes "(SM,ME),(SM)", and the split below yields "SM,ME".
    if (text.startsWith("((")) {
        text.remove(0, 1);
        if (!trustClosingParen || text.endsWith(')'))
            text.chop(1);
    }
    // SplitQuoted strips only the outermost parentheses of each group, so the commas inside the
    // first group remain and the group comes back as one field.
    if (text.startsWith('('))
        return ByteText::SplitQuoted(text, ',', '(', ')').value(0);
    return text;
}

}  // namespace

Parsed<int> Registration(const QByteArray &reply, const QByteArray &successText)
{
    // The success text must follow the prefix; an answer cut before it counts as MissingAnswer,
    // just like an absent "+CREG:".
    const auto body = ByteText::Between(reply, "+CREG:", successText);
    if (!body)
        return Fail<int>(Error::MissingAnswer);
    const QByteArray text = Cleaned(*body);
    // Read form "+CREG: <n>,<stat>[,<lac>,<ci>[,<AcT>]]" has the status second
    // whatever follows it; only the unsolicited form "+CREG: <stat>" has one field.
    return Number(Field(text, ',', CountFields(text, ',') >= 2 ? 2 : 1));
}

Parsed<QByteArray> OperatorName(const QByteArray &reply, const QByteArray &successText)
{
    const auto body = ByteText::Between(reply, "+COPS:", successText);
    if (!body)
        return Fail<QByteArray>(Error::MissingAnswer);
    // Only CR and LF are removed, so that quotes still mark the name field and blanks inside the
    // name are kept.
    const QByteArray text = ByteText::WithoutChars(*body, "\r\n");
    const int count = CountFields(text, ',');
    for (int i = 1; i <= count; ++i) {
        const QByteArray field = Field(text, ',', i);
        if (field.contains('"'))
            return Ok(ByteText::WithoutChars(field, "\""));
    }
    // "+COPS: 0" (no operator selected) has no name at all.
    if (count < 3)
        return Fail<QByteArray>(Error::MissingField);
    // Numeric format without quotes: " 0,2,24491" gives "24491" as it stands, untrimmed.
    return Ok(Field(text, ',', 3));
}

Parsed<QByteArray> MessageStorages(const QByteArray &reply, const QByteArray &successText)
{
    const auto body = ByteText::Between(reply, "+CPMS:", successText);
    if (!body)
        return Fail<QByteArray>(Error::MissingAnswer);
    return Ok(FirstGroup(Cleaned(*body), true));
}

Parsed<QByteArray> PhonebookStorages(const QByteArray &reply, const QByteArray &successText)
{
    const auto body = ByteText::Between(reply, "+CPBS:", successText);
    if (!body)
        return Fail<QByteArray>(Error::MissingAnswer);
    QByteArray text = Cleaned(*body);
    // Any further "+CPBS:" inside the body is deleted. With the parenthesis check off, a text
    // starting with "((" always loses its last character as well.
    text.replace("+CPBS:", "");
    return Ok(FirstGroup(text, false));
}

Parsed<QByteArray> Identity(const QByteArray &reply, const QByteArray &successText)
{
    // The success text is removed wherever it occurs in the reply, not only at the end, and no
    // prefix is searched for.
    QByteArray text = reply;
    if (!successText.isEmpty())
        text.replace(successText, "");
    text = ByteText::WithoutChars(text, "\r\n\"").trimmed();
    if (text.isEmpty())
        return Fail<QByteArray>(Error::MissingAnswer);
    return Ok(text);
}

Parsed<QByteArray> Imsi(const QByteArray &reply, const QByteArray &successText)
{
    QByteArray text = reply;
    if (!successText.isEmpty())
        text.replace(successText, "");
    text = Cleaned(text);
    if (text.isEmpty())
        return Fail<QByteArray>(Error::MissingAnswer);
    return Ok(text);
}

Parsed<QByteArray> Imei(const QByteArray &reply, const QByteArray &successText)
{
    // Reuses the IMSI cleanup, which also removes blanks, and keeps its error. A text without a
    // comma is returned whole as field 1.
    Parsed<QByteArray> all = Imsi(reply, successText);
    if (all.value)
        all.value = Field(*all.value, ',', 1);
    return all;
}

Parsed<QByteArray> ServiceCentre(const QByteArray &reply, const QByteArray &successText)
{
    const auto body = ByteText::Between(reply, "+CSCA:", successText);
    if (!body)
        return Fail<QByteArray>(Error::MissingAnswer);
    return Ok(Field(Cleaned(*body), ',', 1));
}

Parsed<Battery> BatteryState(const QByteArray &reply, const QByteArray &successText)
{
    const auto body = ByteText::Between(reply, "+CBC:", successText);
    if (!body)
        return Fail<Battery>(Error::MissingAnswer);
    const QByteArray text = Cleaned(*body);
    Battery battery;
    // Both fields are converted independently, and value is always set, so a valid status survives
    // a bad charge. "0" gives status 0 and MissingField; "0,x" gives NotANumber.
    battery.status = ByteText::ToInt(Field(text, ',', 1));
    battery.charge = CountFields(text, ',') >= 2 ? ByteText::ToInt(Field(text, ',', 2)) : std::nullopt;
    Parsed<Battery> p;
    p.value = battery;
    if (!battery.status || !battery.charge)
        p.error = CountFields(text, ',') < 2 ? Error::MissingField : Error::NotANumber;
    return p;
}

Parsed<int> Signal(const QByteArray &reply, const QByteArray &successText)
{
    const auto body = ByteText::Between(reply, "+CSQ:", successText);
    if (!body)
        return Fail<int>(Error::MissingAnswer);
    return Number(Field(Cleaned(*body), ',', 1));
}

Parsed<QByteArray> MessageReference(const QByteArray &reply, const QByteArray &successText)
{
    const auto body = ByteText::Between(reply, "+CMGS:", successText);
    if (!body)
        return Fail<QByteArray>(Error::MissingAnswer);
    // Some modems add ",<scts>" after the reference in text mode.
    const Parsed<int> n = Number(Field(Cleaned(*body), ',', 1));
    if (!n.value)
        return Fail<QByteArray>(n.error);
    // 12 becomes "c", then "C", then "0C". rightJustified does not truncate, so 300 gives "12C".
    return Ok(QByteArray::number(*n.value, 16).toUpper().rightJustified(2, '0'));
}

Parsed<QByteArray> PhonebookRange(const QByteArray &reply, const QByteArray &successText)
{
    const auto body = ByteText::Between(reply, "+CPBR:", successText);
    if (!body)
        return Fail<QByteArray>(Error::MissingAnswer);
    // "(1-250),40,14" gives field "(1-250)" and then "1-250". A field without a dash, such as
    // "(1)", is MissingField.
    const QByteArray range = ByteText::WithoutChars(Field(Cleaned(*body), ',', 1), "()");
    if (!range.contains('-'))
        return Fail<QByteArray>(Error::MissingField);
    return Ok(Field(range, '-', 1) + "," + Field(range, '-', 2));
}

}  // namespace AtValues
