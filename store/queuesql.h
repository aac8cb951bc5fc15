#pragma once

#include "store/db/db_statement.h"
#include "store/dbitemlist.h"

#include <QDateTime>
#include <QString>

// What a send-queue text lists.
enum QueueSQLMode : int {
    QueueMessageLog = 0,       // every recipient of one message with its log
    QueueDevice = 1,           // due recipients of one device, ordered, limited
    QueuePending = 2,          // pending recipients of one message
    QueueFolderRecipients = 3, // every recipient of every message of a folder
    QueueAllDevices = 4,       // due recipients of every device, ordered, limited
};

// The send-queue SELECT. Every recipient row (a number, a phonebook contact
// or a contact group) is expanded to one row per destination number, joined
// with its message and with its OUTBOXLOG state, in 33 output columns:
// SMSSTATUS ... REQUESTREPLY, OUTBOXRECIPIENTID, RECIPIENTTYPE, COPY,
// MOBILENUMBER, SENT, RETRY, MODIFIEDDATE, SENTSMSMESSAGE, DELIVERYREPORT,
// MESSAGEREF, CONTACTID, CONTACTNAME, CONTACTGROUPNAME.
//
// A recipient is due while it has no log row, or fewer copies sent than COPY
// and fewer passes used than MAXRETRY x COPY; a message is due in folder 1
// once its schedule (if any) has passed. Modes 1 and 4 come highest PRIORITY
// first, scheduled before unscheduled, earliest SCHEDULE, oldest CREATEDDATE,
// then CONTACTID.
class TVQueueSQL {
public:
    // Arguments a mode does not use are ignored. now is the moment against
    // which schedules are compared.
    static TVBoundSQL Build(int mode, const QString &outboxId, int rowLimit, SQLDialect dialect,
                            const QString &deviceCode, int folderCode, const QDateTime &now);

    // The 33 output column names, in order.
    static const QStringList &OutputColumns();
};
