#pragma once

#include "core/base.h"
#include "core/time_stamp.h"

#include <QDateTime>
#include <QString>

// One TASKLOG row: when a task ran, which task and mode, which parts were
// enabled and which of them did their work, when the SQL part started and
// finished, on which connection (password masked) with which script, and
// for a message-triggered run which received message caused it and which
// outbox message it stored. Its id is the TASKLOGID.
class TVTaskLog : public TVBase {
public:
    // TASKTIMESTAMP is the clock's now.
    explicit TVTaskLog(const TVClock &clock = TVClock::System());

    const QString &GetTaskLogID() const { return GetID(); }
    void SetTaskLogID(const QString &id) { SetID(id); }
    const QString &GetTaskName() const { return m_taskName; }
    void SetTaskName(const QString &value) { m_taskName = value; }
    bool GetEnabledExecSendSMS() const { return m_enabledExecSendSMS; }
    void SetEnabledExecSendSMS(bool value) { m_enabledExecSendSMS = value; }
    bool GetEnabledExecSQLScript() const { return m_enabledExecSQLScript; }
    void SetEnabledExecSQLScript(bool value) { m_enabledExecSQLScript = value; }
    // Null while unset.
    QDateTime GetExecSQLStart() const { return m_execSQLStart; }
    void SetExecSQLStart(const QDateTime &value) { m_execSQLStart = value; }
    QDateTime GetExecSQLFinish() const { return m_execSQLFinish; }
    void SetExecSQLFinish(const QDateTime &value) { m_execSQLFinish = value; }
    int GetTaskMode() const { return m_taskMode; }
    void SetTaskMode(int value) { m_taskMode = value; }
    const QString &GetInputInboxID() const { return m_inputInboxID; }
    void SetInputInboxID(const QString &value) { m_inputInboxID = value; }
    const QString &GetOutputOutboxID() const { return m_outputOutboxID; }
    void SetOutputOutboxID(const QString &value) { m_outputOutboxID = value; }
    const QString &GetExecSQLConnectionString() const { return m_execSQLConnectionString; }
    // Takes the string as it is: callers pass it masked.
    void SetExecSQLConnectionString(const QString &value) { m_execSQLConnectionString = value; }
    const QString &GetExecSQLScript() const { return m_execSQLScript; }
    void SetExecSQLScript(const QString &value) { m_execSQLScript = value; }
    QDateTime GetTaskTimestamp() const { return m_taskTimestamp; }
    void SetTaskTimestamp(const QDateTime &value) { m_taskTimestamp = value; }
    // The send or reply part stored a message.
    bool GetIsExecSendSMSExecuted() const { return m_isExecSendSMSExecuted; }
    void SetIsExecSendSMSExecuted(bool value) { m_isExecSendSMSExecuted = value; }
    // The SQL part ran and its transaction was committed.
    bool GetIsExecSQLScriptExecuted() const { return m_isExecSQLScriptExecuted; }
    void SetIsExecSQLScriptExecuted(bool value) { m_isExecSQLScriptExecuted = value; }
    // A timer cycle ran (off for a missed cycle and for message runs).
    bool GetIsTaskIntervalExecuted() const { return m_isTaskIntervalExecuted; }
    void SetIsTaskIntervalExecuted(bool value) { m_isTaskIntervalExecuted = value; }

private:
    QString m_taskName;
    bool m_enabledExecSendSMS = false;
    bool m_enabledExecSQLScript = false;
    QDateTime m_execSQLStart;
    QDateTime m_execSQLFinish;
    int m_taskMode = 0;
    QString m_inputInboxID;
    QString m_outputOutboxID;
    QString m_execSQLConnectionString;
    QString m_execSQLScript;
    QDateTime m_taskTimestamp;
    bool m_isExecSendSMSExecuted = false;
    bool m_isExecSQLScriptExecuted = false;
    bool m_isTaskIntervalExecuted = false;
};
