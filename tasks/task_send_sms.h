#pragma once

#include "core/messages/outbox_recipient.h"
#include "core/settings/dbconnectionsettings.h"
#include "store/db/db_error.h"
#include "store/db/db_statement.h"
#include "tasks/task.h"
#include "tasks/task_types.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

class TGSMSOutboxMaster;

// The send part of a task: one outbox message (an OUTBOXMASTER row with
// its OUTBOXRECIPIENT rows) for the task's recipients, stored in the
// gateway's database, where the send queue picks it up. Its text is the
// task's fixed text or one column of the first row of the task's query;
// its sending options come from an SMS profile.
class TVTask_SendSMS : public TVTask {
public:
    TVTask_SendSMS();
    ~TVTask_SendSMS() override;

    // Stores one message. Afterwards GetOutboxID names it (empty when
    // nothing was stored) and GetFailed tells whether the gateway's
    // database could not be used (no recipients counts as that too).
    void Execute() override;

    // The text by message type: the fixed text, the query's value, or empty
    // for type 2 (a send task has no received message). Nothing when the
    // text cannot be made (the query failed): then nothing is sent.
    virtual std::optional<QString> GetMessageText();
    // The message field of the first row the query gives, on the gateway's
    // database or the task's query database; empty when no row or a NULL
    // value; nothing when the query or its connection failed or the row has
    // no such column.
    std::optional<QString> QueryMessageText(const TVBoundSQL &sql);

    // Gives message the sending options of the task's profile (loaded
    // through db), or of the built-in default profile when the task uses it
    // or its profile cannot be loaded.
    void ApplyProfile(TGSMSOutboxMaster &message, const QSqlDatabase &db) const;

    // Writes the recipient rows of every list (each recipient with a new
    // id, under the message's OUTBOXID) and then the message row, all in one
    // transaction on db. False, with nothing stored, when any write failed
    // or there is no recipient at all.
    static bool StoreMessage(const QSqlDatabase &db, TGSMSOutboxMaster &message,
                             const QList<TVItemList_OutboxRecipient *> &recipients, TVDBError &error);
    // The two steps of StoreMessage, each its own unit (a savepoint inside
    // the caller's transaction).
    static bool StoreRecipients(const QSqlDatabase &db, TVItemList_OutboxRecipient &list, TVDBError &error);
    static bool StoreMaster(const QSqlDatabase &db, TGSMSOutboxMaster &message, TVDBError &error);

    // The message stored by the last Execute; empty when none was.
    const QString &GetOutboxID() const { return m_outboxID; }
    bool GetFailed() const { return m_failed; }
    void SetFailed(bool value) { m_failed = value; }
    // Why the last Execute stored nothing.
    const TVDBError &GetLastError() const { return m_lastError; }

    TVItemList_OutboxRecipient &GetRecipients() { return m_recipients; }
    const TVItemList_OutboxRecipient &GetRecipients() const { return m_recipients; }
    TVDBConnectionSettings &GetServerConnectionSettings() { return m_serverConnectionSettings; }
    const TVDBConnectionSettings &GetServerConnectionSettings() const { return m_serverConnectionSettings; }
    TVDBConnectionSettings &GetQueryConnectionSettings() { return m_queryConnectionSettings; }
    const TVDBConnectionSettings &GetQueryConnectionSettings() const { return m_queryConnectionSettings; }

    const QString &GetDeviceCode() const { return m_deviceCode; }
    void SetDeviceCode(const QString &value) { m_deviceCode = value; }
    const QString &GetProfileID() const { return m_profileID; }
    void SetProfileID(const QString &value) { m_profileID = value; }
    const QString &GetMessageFieldName() const { return m_messageFieldName; }
    void SetMessageFieldName(const QString &value) { m_messageFieldName = value; }
    const QString &GetPlainText() const { return m_plainText; }
    void SetPlainText(const QString &value) { m_plainText = value; }
    const QString &GetMessageSQLScript() const { return m_messageSQLScript; }
    void SetMessageSQLScript(const QString &value) { m_messageSQLScript = value; }
    int GetMessageType() const { return m_messageType; }
    void SetMessageType(int value) { m_messageType = value; }
    bool GetUseDefaultDBConnection() const { return m_useDefaultDBConnection; }
    void SetUseDefaultDBConnection(bool value) { m_useDefaultDBConnection = value; }
    // Copies for a reply's sender; each task recipient carries its own.
    int GetCopies() const { return m_copies; }
    void SetCopies(int value) { m_copies = value; }
    bool GetUseDefaultProfile() const { return m_useDefaultProfile; }
    void SetUseDefaultProfile(bool value) { m_useDefaultProfile = value; }

protected:
    // A new message for the Outbox folder, unread, with the subject, the
    // profile's options and the task's device.
    std::unique_ptr<TGSMSOutboxMaster> NewOutboxMessage(const QString &subject, const QSqlDatabase &db) const;
    void SetLastError(const TVDBError &error) { m_lastError = error; }
    void SetOutboxID(const QString &id) { m_outboxID = id; }

private:
    TVItemList_OutboxRecipient m_recipients;
    TVDBConnectionSettings m_serverConnectionSettings;
    TVDBConnectionSettings m_queryConnectionSettings;
    QString m_deviceCode;
    QString m_profileID;
    QString m_messageFieldName;
    QString m_plainText;
    QString m_messageSQLScript;
    QString m_outboxID;
    int m_messageType = mtPlainText;
    bool m_useDefaultDBConnection = false;
    int m_copies = 1;
    bool m_useDefaultProfile = false;
    bool m_failed = false;
    TVDBError m_lastError;
};
