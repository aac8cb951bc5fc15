/*
 * Holds the fixed catalogue of backup sections, built once on first use and returned by reference,
 * plus a lookup of one section and a test for date-time columns. Each section pairs a root member
 * with its tables in fill order, parents first, and a clear order that runs the other way so
 * children go before the rows they point to.
 */
#include "desktop/data/backup/backup_catalogue.h"

#include <QSet>

// The list is a function-local static, so it is built on the first call and the references handed
// out stay valid for the rest of the program.
const QList<TVBackupSectionInfo> &BackupSections()
{
    // OUTBOXLOG is the only table named by two key columns, so its summary lines read like
    // "OUTBOXRECIPIENTID=7,CONTACTID=3". GSM devices alone sets tableIsMember: its root member
    // "gsmdevices" is the SMSSERVICE array itself, not an object of tables.
    static const QList<TVBackupSectionInfo> sections = {
        {BackupSection::SMSFolders,
         QStringLiteral("smsfolder"),
         false,
         {{QStringLiteral("inbox"), QStringLiteral("INBOX"), {QStringLiteral("INBOXID")}},
          {QStringLiteral("outboxmaster"), QStringLiteral("OUTBOXMASTER"), {QStringLiteral("OUTBOXID")}},
          {QStringLiteral("outboxrecipient"), QStringLiteral("OUTBOXRECIPIENT"), {QStringLiteral("OUTBOXRECIPIENTID")}},
          {QStringLiteral("outboxlog"), QStringLiteral("OUTBOXLOG"),
           {QStringLiteral("OUTBOXRECIPIENTID"), QStringLiteral("CONTACTID")}}},
         {QStringLiteral("INBOX"), QStringLiteral("OUTBOXLOG"), QStringLiteral("OUTBOXRECIPIENT"),
          QStringLiteral("OUTBOXMASTER")}},
        {BackupSection::Phonebook,
         QStringLiteral("phonebook"),
         false,
         {{QStringLiteral("contact"), QStringLiteral("PHONEBOOK"), {QStringLiteral("CONTACTID")}},
          {QStringLiteral("contactgroup"), QStringLiteral("CONTACTGROUP"), {QStringLiteral("CONTACTGROUPID")}},
          {QStringLiteral("contactgroupmember"), QStringLiteral("CONTACTGROUPMEMBER"),
           {QStringLiteral("CONTACTGROUPID"), QStringLiteral("CONTACTID")}}},
         {QStringLiteral("CONTACTGROUPMEMBER"), QStringLiteral("CONTACTGROUP"), QStringLiteral("PHONEBOOK")}},
        {BackupSection::GSMDevices,
         QStringLiteral("gsmdevices"),
         true,
         {{QStringLiteral("gsmdevices"), QStringLiteral("SMSSERVICE"), {QStringLiteral("DEVICECODE")}}},
         {QStringLiteral("SMSSERVICE")}},
        {BackupSection::Tasks,
         QStringLiteral("smstask"),
         false,
         {{QStringLiteral("task"), QStringLiteral("TASK"), {QStringLiteral("TASKID")}},
          {QStringLiteral("taskdevicefilter"), QStringLiteral("TASKDEVICEFILTER"), {QStringLiteral("TASKDEVICEFILTERID")}},
          {QStringLiteral("taskrecipientlist"), QStringLiteral("TASKRECIPIENTLIST"), {QStringLiteral("TASKRECIPIENTLISTID")}},
          {QStringLiteral("tasksenderfilter"), QStringLiteral("TASKSENDERFILTER"), {QStringLiteral("TASKSENDERFILTERID")}},
          {QStringLiteral("tasklog"), QStringLiteral("TASKLOG"), {QStringLiteral("TASKLOGID")}}},
         {QStringLiteral("TASKDEVICEFILTER"), QStringLiteral("TASKRECIPIENTLIST"), QStringLiteral("TASKSENDERFILTER"),
          QStringLiteral("TASKLOG"), QStringLiteral("TASK")}},
    };
    return sections;
}

// Walks the four sections in order; a value matching none of them yields the first entry, SMS
// folders, rather than failing.
const TVBackupSectionInfo &BackupSectionInfo(BackupSection section)
{
    for (const TVBackupSectionInfo &info : BackupSections()) {
        if (info.section == section)
            return info;
    }
    return BackupSections().first();
}

bool IsDateTimeColumn(const QString &table, const QString &column)
{
    // "TABLE.COLUMN" of every date-time column of the schema.
    static const QSet<QString> columns = {
        QStringLiteral("INBOX.RECEIVEDDATE"),
        QStringLiteral("INBOX.SMSCTIMESTAMP"),
        QStringLiteral("OUTBOXMASTER.CREATEDDATE"),
        QStringLiteral("OUTBOXMASTER.SCHEDULE"),
        QStringLiteral("OUTBOXMASTER.LASTSENTDATE"),
        QStringLiteral("OUTBOXLOG.CREATEDDATE"),
        QStringLiteral("OUTBOXLOG.MODIFIEDDATE"),
        QStringLiteral("TASK.LASTEXEC"),
        QStringLiteral("TASK.LASTEXECCYCLE"),
        QStringLiteral("TASK.NEXTEXECCYCLE"),
        QStringLiteral("TASKLOG.TASKEXECSQLSTARTDATETIME"),
        QStringLiteral("TASKLOG.TASKEXECSQLFINISHDATETIME"),
        QStringLiteral("TASKLOG.TASKTIMESTAMP"),
    };
    // Both names are upper-cased before the lookup, so ("inbox", "ReceivedDate") matches
    // INBOX.RECEIVEDDATE; any column not listed, on any table, counts as not a date-time.
    return columns.contains(table.toUpper() + u'.' + column.toUpper());
}
