/*
 * Turns the raw column values of message view rows into cell texts. HandlerFor maps a column name
 * to a Handler, and Text later dispatches on that Handler, reading any other columns a cell needs
 * through the TVRowValues callback. Stored dates pass through ToDateTime, which accepts numeric
 * day numbers as well as the driver's own date values, and then become TVSMSTag texts. The two
 * column setters fill a grid with fixed column names, translated headers and widths.
 */
#include "desktop/data/views/message_display.h"

#include "core/messages/folder_codes.h"
#include "core/messages/sms_tag.h"
#include "core/util.h"
#include "desktop/data/variant_types.h"
#include "store/db/db_datetime.h"

#include <QCoreApplication>

namespace {

// Only integer and floating meta types count, so a numeric string is not a number here and goes to
// TVDBDateTime::FromDb instead.
bool IsNumber(const QVariant &value)
{
    return IsIntegerMetaType(value.typeId()) || IsFloatMetaType(value.typeId());
}

// NULL or invalid input gives a default-constructed QDateTime, which callers test with isValid.
QDateTime ToDateTime(const QVariant &value, TVDBDriver driver)
{
    if (value.isNull() || !value.isValid())
        return {};
    // Another application may have written a day number.
    if (IsNumber(value))
        return TVUtil::DayNumberToDateTime(value.toDouble());
    return TVDBDateTime::FromDb(driver, value);
}

// The context matches the one given to QT_TRANSLATE_NOOP below, so every marked label is found
// when it is translated here.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TVMessageDisplay", text);
}

} // namespace

TVMessageDisplay::Handler TVMessageDisplay::HandlerFor(const QString &column)
{
    // The table is built once. It is searched linearly and the first match wins, so any column not
    // listed, such as DEVICECODE, gets Handler::None.
    static const struct {
        const char *name;
        Handler handler;
    } kHandlers[] = {
        {"SMSMESSAGE", Handler::Message},         {"SMSDATE", Handler::SMSDate},
        {"CREATEDDATE", Handler::CreatedDate},    {"PRIORITY", Handler::Priority},
        {"SCHEDULE", Handler::Schedule},          {"SMSTYPENAME", Handler::SMSTypeName},
        {"MOBILENUMBER", Handler::PlainText},     {"CONTACTNAME", Handler::PlainText},
        {"CONTACTGROUPNAME", Handler::PlainText}, {"IMSI", Handler::PlainText},
        {"SMSSUBJECT", Handler::PlainText},       {"RECIPIENTDISPLAY_0", Handler::Recipient},
    };
    for (const auto &entry : kHandlers) {
        if (column.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.handler;
    }
    return Handler::None;
}

bool TVMessageDisplay::AlignsLeft(Handler handler)
{
    // None, Message and Recipient return false, so those columns keep the grid's own alignment.
    return handler != Handler::None && handler != Handler::Message && handler != Handler::Recipient;
}

QString TVMessageDisplay::Text(Handler handler, const QString &column, const TVRowValues &row, TVDBDriver driver)
{
    // Some handlers read columns other than their own. Schedule also reads SCHEDULEDSENT,
    // SMSTypeName reads SMSTYPE first, and Recipient reads three display columns plus
    // RECIPIENTCOUNT.
    switch (handler) {
    case Handler::SMSDate:
        return DateTimeText(row(QStringLiteral("SMSDATE")), driver);
    case Handler::CreatedDate:
        return DateTimeText(row(QStringLiteral("CREATEDDATE")), driver);
    case Handler::Schedule:
        return ScheduleGetText(row(QStringLiteral("SCHEDULE")), row(QStringLiteral("SCHEDULEDSENT")), driver);
    case Handler::Priority:
        return PriorityGetText(row(QStringLiteral("PRIORITY")));
    case Handler::SMSTypeName:
        return SMSTypeNameGetText(row(QStringLiteral("SMSTYPE")), row(QStringLiteral("SMSTYPENAME")));
    case Handler::Recipient:
        return RecipientGetText(row(QStringLiteral("RECIPIENTDISPLAY_0")), row(QStringLiteral("RECIPIENTDISPLAY_1")),
                             row(QStringLiteral("RECIPIENTDISPLAY_2")), row(QStringLiteral("RECIPIENTCOUNT")));
    case Handler::Message:
    case Handler::PlainText:
    case Handler::None:
        break;
    }
    // Message, PlainText and None reach this line, and only here is the column argument itself
    // used.
    return PlainTextGetText(row(column));
}

QString TVMessageDisplay::DateTimeText(const QVariant &value, TVDBDriver driver)
{
    return TVSMSTag::DateTimeText(ToDateTime(value, driver));
}

QString TVMessageDisplay::ScheduleGetText(const QVariant &schedule, const QVariant &scheduledSent, TVDBDriver driver)
{
    if (schedule.isNull() || !schedule.isValid())
        return QString();
    // A numeric zero means no schedule. A non-numeric value goes on to be parsed as a date.
    if (IsNumber(schedule) && schedule.toDouble() == 0)
        return QString();
    bool ok = false;
    // Only a SCHEDULEDSENT that converts to integer 0 hides the schedule. NULL or non-integer text
    // leaves ok false or skips the test.
    if (!scheduledSent.isNull() && scheduledSent.toInt(&ok) == 0 && ok)
        return QString();
    const QDateTime when = ToDateTime(schedule, driver);
    // A date that lands on day number 0 is also treated as no schedule.
    if (!when.isValid() || TVUtil::DateTimeToDayNumber(when) == 0)
        return QString();
    return TVSMSTag::DateTimeText(when);
}

QString TVMessageDisplay::PriorityGetText(const QVariant &priority)
{
    if (priority.isNull() || !priority.isValid())
        return QString();
    bool ok = false;
    const int value = priority.toInt(&ok);
    if (!ok)
        return QString();
    // Worked values: -5 gives "Lowest (-5)", 0 gives "Normal (0)", 1 gives "higher (1)" and 7
    // gives "Highest (7)". Only the label is translated, and the number is appended as is.
    const char *label = value <= -2  ? QT_TRANSLATE_NOOP("TVMessageDisplay", "Lowest (")
                        : value == -1 ? QT_TRANSLATE_NOOP("TVMessageDisplay", "Lower (")
                        : value == 0  ? QT_TRANSLATE_NOOP("TVMessageDisplay", "Normal (")
                        : value == 1  ? QT_TRANSLATE_NOOP("TVMessageDisplay", "higher (")
                                      : QT_TRANSLATE_NOOP("TVMessageDisplay", "Highest (");
    return Tr(label) + QString::number(value) + u')';
}

QString TVMessageDisplay::SMSTypeNameGetText(const QVariant &smsType, const QVariant &smsTypeName)
{
    if (smsType.isNull() || !smsType.isValid())
        return QString();
    bool ok = false;
    const int code = smsType.toInt(&ok);
    // A code that fails to convert, or has no folder name, falls back to the SMSTYPENAME column's
    // text.
    if (ok && TVFolderCodes::HasName(code))
        return TVFolderCodes::Name(code);
    return PlainTextGetText(smsTypeName);
}

QString TVMessageDisplay::PlainTextGetText(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QString() : value.toString();
}

QString TVMessageDisplay::RecipientGetText(const QVariant &number, const QVariant &contact, const QVariant &group,
                                        const QVariant &recipientCount)
{
    QString suffix;
    bool ok = false;
    // A NULL count leaves ok false, so no suffix is added. Worked values: a count of 2 gives
    // "...(+1 recipient)", 3 gives "...(+2 recipients)", and 1 or 0 gives none.
    const qlonglong count = recipientCount.isNull() ? 0 : recipientCount.toLongLong(&ok);
    if (ok && count == 2)
        suffix = QStringLiteral("...(+") + QString::number(count - 1) + Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", " recipient)"));
    else if (ok && count > 2)
        suffix = QStringLiteral("...(+") + QString::number(count - 1) + Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", " recipients)"));
    // The number is tried first, then the contact, then the group. The suffix is added only when
    // one of them is present, so all three NULL gives an empty text without it.
    for (const QVariant *value : {&number, &contact, &group}) {
        if (value->isValid() && !value->isNull())
            return value->toString() + suffix;
    }
    return QString();
}

void TVMessageDisplay::SetOutboxColumnsWithDevice(TVGridColumns &grid)
{
    // Assignment replaces any earlier columns. Each entry holds the column name, a translated
    // header and a width.
    grid = {
        {QStringLiteral("SMSDATE"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Date")), 120},
        {QStringLiteral("RECIPIENTDISPLAY_0"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Recipient")), 200},
        {QStringLiteral("SMSSUBJECT"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Subject")), 110},
        {QStringLiteral("SMSMESSAGE"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Message")), 200},
        {QStringLiteral("DEVICECODE"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Device Code")), 90},
        {QStringLiteral("SCHEDULE"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Send Schedule Date")), 120},
    };
}

void TVMessageDisplay::SetInboxColumnsWithDevice(TVGridColumns &grid)
{
    // Unlike the outbox grid, this one has no recipient, subject or schedule columns and shows the
    // contact, mobile number and IMSI instead.
    grid = {
        {QStringLiteral("SMSDATE"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Date")), 120},
        {QStringLiteral("SMSMESSAGE"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Message")), 200},
        {QStringLiteral("CONTACTNAME"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Contact Name")), 110},
        {QStringLiteral("MOBILENUMBER"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Mobile Number")), 110},
        {QStringLiteral("DEVICECODE"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "Device Code")), 90},
        {QStringLiteral("IMSI"), Tr(QT_TRANSLATE_NOOP("TVMessageDisplay", "IMSI")), 120},
    };
}
