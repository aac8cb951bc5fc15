#pragma once

#include "core/base.h"
#include "core/itemlist.h"
#include "core/messages/outbox_recipient.h"
#include "core/settings/dbconnectionsettings.h"
#include "tasks/task_member_lists.h"
#include "tasks/task_types.h"

#include <QDateTime>
#include <QString>

#include <memory>

class TVTimerTaskProperties;
class TVTask_ExecSQL;
class TVTask_SendSMS;
class TVTask_AutoReply;

// One stored SMS task: the columns of a TASK row with its recipients and
// its four filter lists. It only holds data; the runner builds the runnable
// actions from it through the CopyTo operations. Its id is the TASKID and
// is also the id of each of its five lists, which the member tables take as
// the TASKID of the rows they write.
class TVCompositeTask : public TVBase {
public:
    TVCompositeTask();
    TVCompositeTask(const TVCompositeTask &) = delete;
    TVCompositeTask &operator=(const TVCompositeTask &) = delete;
    ~TVCompositeTask() override;

    // Also gives the id to the five lists.
    void SetID(const QString &id) override;

    // Fill a runnable object that the caller owns. The copies that can fail
    // (a list entry missing or of the wrong class) return false, and the
    // caller must not run a half-filled action.
    void CopyToSchedule(TVTimerTaskProperties &schedule) const;
    bool CopyToExecSQL(TVTask_ExecSQL &action) const;
    bool CopyToSendSMS(TVTask_SendSMS &action) const;
    bool CopyToAutoReply(TVTask_AutoReply &action) const;

    // ---- Trigger and switches
    const QString &GetTaskName() const { return m_taskName; }
    void SetTaskName(const QString &value) { m_taskName = value; }
    int GetTaskMode() const { return m_taskMode; }
    void SetTaskMode(int value) { m_taskMode = value; }
    bool GetTaskEnabled() const { return m_taskEnabled; }
    void SetTaskEnabled(bool value) { m_taskEnabled = value; }
    bool GetEnableDBTask() const { return m_enableDBTask; }
    void SetEnableDBTask(bool value) { m_enableDBTask = value; }
    bool GetEnableSMSTask() const { return m_enableSMSTask; }
    void SetEnableSMSTask(bool value) { m_enableSMSTask = value; }

    // ---- Schedule of timer tasks (days; null date-times are "never")
    double GetInterval() const { return m_interval; }
    void SetInterval(double days) { m_interval = days; }
    int GetCycleTolerance() const { return m_cycleTolerance; }
    void SetCycleTolerance(int percent) { m_cycleTolerance = percent; }
    int GetCycleToleranceMode() const { return m_cycleToleranceMode; }
    void SetCycleToleranceMode(int value) { m_cycleToleranceMode = value; }
    QDateTime GetLastExec() const { return m_lastExec; }
    void SetLastExec(const QDateTime &value) { m_lastExec = value; }
    QDateTime GetLastExecCycle() const { return m_lastExecCycle; }
    void SetLastExecCycle(const QDateTime &value) { m_lastExecCycle = value; }
    QDateTime GetNextExecCycle() const { return m_nextExecCycle; }
    void SetNextExecCycle(const QDateTime &value) { m_nextExecCycle = value; }
    bool GetIsLastExecMissed() const { return m_isLastExecMissed; }
    void SetIsLastExecMissed(bool value) { m_isLastExecMissed = value; }
    // A timer task needs an interval above zero: it could never advance.
    bool HasRunnableInterval() const;

    // ---- Keyword filter and filters of message tasks
    const QString &GetKeywordFilter() const { return m_keywordFilter; }
    void SetKeywordFilter(const QString &value) { m_keywordFilter = value; }
    int GetKeywordFilterType() const { return m_keywordFilterType; }
    void SetKeywordFilterType(int value) { m_keywordFilterType = value; }
    bool GetUseSenderWhiteList() const { return m_useSenderWhiteList; }
    void SetUseSenderWhiteList(bool value) { m_useSenderWhiteList = value; }
    bool GetUseSenderBlackList() const { return m_useSenderBlackList; }
    void SetUseSenderBlackList(bool value) { m_useSenderBlackList = value; }
    bool GetUseDeviceWhiteList() const { return m_useDeviceWhiteList; }
    void SetUseDeviceWhiteList(bool value) { m_useDeviceWhiteList = value; }
    bool GetUseDeviceBlackList() const { return m_useDeviceBlackList; }
    void SetUseDeviceBlackList(bool value) { m_useDeviceBlackList = value; }
    bool GetReplyToSender() const { return m_replyToSender; }
    void SetReplyToSender(bool value) { m_replyToSender = value; }
    // A reply always also goes to the task's recipients.
    bool GetUseRecipientList() const { return true; }

    // ---- SQL part
    bool GetDBTaskUseServerDBConnection() const { return m_dbTaskUseServerDBConnection; }
    void SetDBTaskUseServerDBConnection(bool value) { m_dbTaskUseServerDBConnection = value; }
    const QString &GetDBTaskConnectionString() const { return m_dbTaskConnectionString; }
    void SetDBTaskConnectionString(const QString &value) { m_dbTaskConnectionString = value; }
    int GetDBTaskConnectionTimeout() const { return m_dbTaskConnectionTimeout; }
    void SetDBTaskConnectionTimeout(int seconds) { m_dbTaskConnectionTimeout = seconds; }
    int GetDBTaskCommandTimeout() const { return m_dbTaskCommandTimeout; }
    void SetDBTaskCommandTimeout(int seconds) { m_dbTaskCommandTimeout = seconds; }
    const QString &GetDBTaskSQLScript() const { return m_dbTaskSQLScript; }
    void SetDBTaskSQLScript(const QString &value) { m_dbTaskSQLScript = value; }

    // ---- Send-SMS part
    const QString &GetSMSDeviceCode() const { return m_smsDeviceCode; }
    void SetSMSDeviceCode(const QString &value) { m_smsDeviceCode = value; }
    int GetSMSDeviceReplyMode() const { return m_smsDeviceReplyMode; }
    void SetSMSDeviceReplyMode(int value) { m_smsDeviceReplyMode = value; }
    int GetSMSMessageType() const { return m_smsMessageType; }
    void SetSMSMessageType(int value) { m_smsMessageType = value; }
    const QString &GetSMSMessagePlainText() const { return m_smsMessagePlainText; }
    void SetSMSMessagePlainText(const QString &value) { m_smsMessagePlainText = value; }
    const QString &GetSMSMessageSQLScript() const { return m_smsMessageSQLScript; }
    void SetSMSMessageSQLScript(const QString &value) { m_smsMessageSQLScript = value; }
    const QString &GetSMSMessageTableFieldName() const { return m_smsMessageTableFieldName; }
    void SetSMSMessageTableFieldName(const QString &value) { m_smsMessageTableFieldName = value; }
    bool GetSMSUseDefaultDBConnection() const { return m_smsUseDefaultDBConnection; }
    void SetSMSUseDefaultDBConnection(bool value) { m_smsUseDefaultDBConnection = value; }
    const QString &GetSMSConnectionString() const { return m_smsConnectionString; }
    void SetSMSConnectionString(const QString &value) { m_smsConnectionString = value; }
    int GetSMSConnectionTimeout() const { return m_smsConnectionTimeout; }
    void SetSMSConnectionTimeout(int seconds) { m_smsConnectionTimeout = seconds; }
    int GetSMSCommandTimeout() const { return m_smsCommandTimeout; }
    void SetSMSCommandTimeout(int seconds) { m_smsCommandTimeout = seconds; }
    bool GetSMSUseDefaultProfile() const { return m_smsUseDefaultProfile; }
    void SetSMSUseDefaultProfile(bool value) { m_smsUseDefaultProfile = value; }
    const QString &GetSMSProfileID() const { return m_smsProfileID; }
    void SetSMSProfileID(const QString &value) { m_smsProfileID = value; }
    int GetSMSSendCopy() const { return m_smsSendCopy; }
    // Values below 1 are ignored.
    void SetSMSSendCopy(int copies);

    // ---- Owned lists and the server database
    TVItemList_OutboxRecipient &GetRecipients() const { return *m_recipients; }
    TVItemList_TaskMemberContactFilter_BlackList &GetSenderBlackList() const { return *m_senderBlackList; }
    TVItemList_TaskMemberContactFilter_WhiteList &GetSenderWhiteList() const { return *m_senderWhiteList; }
    TVItemList_TaskMemberDeviceFilter_BlackList &GetDeviceBlackList() const { return *m_deviceBlackList; }
    TVItemList_TaskMemberDeviceFilter_WhiteList &GetDeviceWhiteList() const { return *m_deviceWhiteList; }
    // The gateway's database; the caller copies it in before a run.
    TVDBConnectionSettings &GetServerConnectionSettings() const { return *m_serverConnectionSettings; }

private:
    QString m_taskName;
    int m_taskMode = tmEvent;
    bool m_taskEnabled = false;
    bool m_enableDBTask = false;
    bool m_enableSMSTask = false;

    double m_interval = 1.0;
    int m_cycleTolerance = 10;
    int m_cycleToleranceMode = 1;
    QDateTime m_lastExec;
    QDateTime m_lastExecCycle;
    QDateTime m_nextExecCycle;
    bool m_isLastExecMissed = false;

    QString m_keywordFilter;
    int m_keywordFilterType = kfBeginWith;
    bool m_useSenderWhiteList = false;
    bool m_useSenderBlackList = false;
    bool m_useDeviceWhiteList = false;
    bool m_useDeviceBlackList = false;
    bool m_replyToSender = false;

    bool m_dbTaskUseServerDBConnection = true;
    QString m_dbTaskConnectionString;
    int m_dbTaskConnectionTimeout = 30;
    int m_dbTaskCommandTimeout = 60;
    QString m_dbTaskSQLScript;

    QString m_smsDeviceCode;
    int m_smsDeviceReplyMode = drmReceivingDevice;
    int m_smsMessageType = mtPlainText;
    QString m_smsMessagePlainText;
    QString m_smsMessageSQLScript;
    QString m_smsMessageTableFieldName;
    bool m_smsUseDefaultDBConnection = true;
    QString m_smsConnectionString;
    int m_smsConnectionTimeout = 30;
    int m_smsCommandTimeout = 30;
    bool m_smsUseDefaultProfile = true;
    QString m_smsProfileID;
    int m_smsSendCopy = 1;

    std::unique_ptr<TVItemList_OutboxRecipient> m_recipients;
    std::unique_ptr<TVItemList_TaskMemberContactFilter_BlackList> m_senderBlackList;
    std::unique_ptr<TVItemList_TaskMemberContactFilter_WhiteList> m_senderWhiteList;
    std::unique_ptr<TVItemList_TaskMemberDeviceFilter_BlackList> m_deviceBlackList;
    std::unique_ptr<TVItemList_TaskMemberDeviceFilter_WhiteList> m_deviceWhiteList;
    std::unique_ptr<TVDBConnectionSettings> m_serverConnectionSettings;
};

// The enabled event tasks the event-task thread loads for one batch.
using TVItemList_CompositeTask = TVTypedItemList<TVCompositeTask>;
