#pragma once

#include "store/db/db_connection_string.h"
#include "store/dbitemlist.h"

#include <QString>
#include <QVariant>

#include <functional>

// The values of one row of a message view by column name (any case); an
// invalid QVariant for a column the row does not have.
using TVRowValues = std::function<QVariant(const QString &column)>;

// What the message grids show for the raw columns of the folder, search and
// queue views: dates as texts, priorities and folder codes as labels, the
// recipient spread over four columns as one text. Pure functions; the view
// models pick one per column by its name when a view opens.
namespace TVMessageDisplay {

enum class Handler {
    None,        // the value as it is
    Message,     // SMSMESSAGE
    SMSDate,     // SMSDATE
    CreatedDate, // CREATEDDATE
    Priority,    // PRIORITY
    Schedule,    // SCHEDULE
    SMSTypeName, // SMSTYPENAME
    PlainText,   // MOBILENUMBER, CONTACTNAME, CONTACTGROUPNAME, IMSI, SMSSUBJECT
    Recipient,   // RECIPIENTDISPLAY_0
};

// The handler of a column, by its name compared without regard to case.
Handler HandlerFor(const QString &column);
// Handled columns are shown left-aligned (numbers among them included);
// the recipient column keeps the grid's alignment.
bool AlignsLeft(Handler handler);
// The cell text of a column of a row, by the column's handler.
QString Text(Handler handler, const QString &column, const TVRowValues &row, TVDBDriver driver);

// A stored date-time (text, a timestamp, or a day number) as the regional
// short text: the time alone on day zero, the date alone at midnight; empty
// for NULL or a value that is not a date.
QString DateTimeText(const QVariant &value, TVDBDriver driver);
// Empty when there is no schedule: SCHEDULE NULL or 0, or SCHEDULEDSENT 0.
QString ScheduleGetText(const QVariant &schedule, const QVariant &scheduledSent, TVDBDriver driver);
// "Lowest (", "Lower (", "Normal (", "higher (" or "Highest (", the value and
// ")"; empty for NULL.
QString PriorityGetText(const QVariant &priority);
// The folder name of SMSTYPE when it has one, else the SMSTYPENAME text;
// empty when SMSTYPE is NULL.
QString SMSTypeNameGetText(const QVariant &smsType, const QVariant &smsTypeName);
// The text of the value; empty for NULL.
QString PlainTextGetText(const QVariant &value);
// The first of the three recipient texts that is not NULL, with
// "...(+n recipient(s))" when the message has more recipients; empty when
// all three are NULL.
QString RecipientGetText(const QVariant &number, const QVariant &contact, const QVariant &group,
                      const QVariant &recipientCount);

// The message grid's columns for the sent folders and for the received ones.
void SetOutboxColumnsWithDevice(TVGridColumns &grid);
void SetInboxColumnsWithDevice(TVGridColumns &grid);

} // namespace TVMessageDisplay
