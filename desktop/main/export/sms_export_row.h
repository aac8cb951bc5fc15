#pragma once

#include "store/db/db_connection_string.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

// One found message as the exported sheet shows it.
struct TVSMSExportRow {
    QDateTime date;  // null: the cell stays empty
    QString subject;
    QString message;
    QString mobileNumber;
    QString contactName;
    QString groupName;
    QString folder;  // the folder's name, empty for a code without one
    QString deviceCode;
    QString imsi;
};

// Turns rows of the message search into rows of the exported sheet.
class TVSMSExportRows {
public:
    // Excel keeps no longer text in a cell.
    static constexpr qsizetype MaxCellText = 32767;

    // The sheet's header row: DATE, SUBJECT, MESSAGE, MOBILENUMBER,
    // CONTACTNAME, GROUPNAME, SMSTYPE, DEVICECODE, IMSI.
    static const QStringList &Header();

    // The name written for a folder code: "Inbox" ... "Recipient Deleted
    // Outbox"; empty for codes without a name (17, blocked senders).
    static QString FolderName(int code);

    // The text as it goes into a cell. Spreadsheet programs read "_xHHHH_"
    // as the character HHHH (that is how control characters are stored), so
    // a message that holds such text literally gets its underscore written
    // as "_x005F_".
    static QString CellText(const QString &text);

    // A value of the search row by its column name (SMSDATE, SMSSUBJECT,
    // SMSMESSAGE, MOBILENUMBER, CONTACTNAME, CONTACTGROUPNAME, SMSTYPE,
    // DEVICECODE, IMSI).
    using ValueOf = std::function<QVariant(const QString &column)>;

    // The exported row; nullopt with the reason when the row cannot be
    // exported: a date that is not one, a folder code that is no number, a
    // text longer than a cell holds. A NULL date gives an empty cell.
    static std::optional<TVSMSExportRow> Make(const ValueOf &value, TVDBDriver driver, QString &reason);
};
