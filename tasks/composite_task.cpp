#include "tasks/composite_task.h"

#include "tasks/task_auto_reply.h"
#include "tasks/task_exec_sql.h"
#include "tasks/task_send_sms.h"
#include "tasks/timer_task_properties.h"

#include <cmath>

namespace {

void FillConnection(TVDBConnectionSettings &target, const QString &connectionString, int connectionTimeout,
                    int commandTimeout)
{
    // Fills the three fields of a per-task connection from the stored values. Both the SQL part
    // and the SMS part use it for their own connection.
    target.SetConnectionString(connectionString);
    target.SetConnectionTimeout(connectionTimeout);
    target.SetCommandTimeout(commandTimeout);
}

} // namespace

// Builds the five owned lists and the server connection settings, which the const getters hand out
// as mutable references.
TVCompositeTask::TVCompositeTask()
    : m_recipients(std::make_unique<TVItemList_OutboxRecipient>())
    , m_senderBlackList(std::make_unique<TVItemList_TaskMemberContactFilter_BlackList>())
    , m_senderWhiteList(std::make_unique<TVItemList_TaskMemberContactFilter_WhiteList>())
    , m_deviceBlackList(std::make_unique<TVItemList_TaskMemberDeviceFilter_BlackList>())
    , m_deviceWhiteList(std::make_unique<TVItemList_TaskMemberDeviceFilter_WhiteList>())
    , m_serverConnectionSettings(std::make_unique<TVDBConnectionSettings>())
{
    // Pushes the id held after TVBase construction into the five new lists. From the first moment,
    // the lists carry the same id as the task.
    SetID(GetID());
}

TVCompositeTask::~TVCompositeTask() = default;

void TVCompositeTask::SetID(const QString &id)
{
    // Every id change reaches all five lists, so member rows stored later carry this task's id.
    TVBase::SetID(id);
    m_recipients->SetID(id);
    m_senderBlackList->SetID(id);
    m_senderWhiteList->SetID(id);
    m_deviceBlackList->SetID(id);
    m_deviceWhiteList->SetID(id);
}

void TVCompositeTask::SetSMSSendCopy(int copies)
{
    // A value of 0 or below leaves the previous count. For example, a stored 0 keeps the default
    // of 1.
    if (copies >= 1)
        m_smsSendCopy = copies;
}

bool TVCompositeTask::HasRunnableInterval() const
{
    // NaN and infinities fail std::isfinite, and 0 or a negative interval fails the second test.
    // For example, 0.5 passes and 0.0 does not.
    return std::isfinite(m_interval) && m_interval > 0.0;
}

void TVCompositeTask::CopyToSchedule(TVTimerTaskProperties &schedule) const
{
    // The schedule carries the task id, which UpdateRunState later uses as the TASKID of its WHERE
    // clause.
    schedule.SetID(GetID());
    schedule.SetCycleToleranceMode(m_cycleToleranceMode);
    schedule.SetMode(m_taskMode);
    schedule.SetEnabled(m_taskEnabled);
    schedule.SetInterval(m_interval);
    schedule.SetIsLastExecMissed(m_isLastExecMissed);
    schedule.SetLastExecCycle(m_lastExecCycle);
    schedule.SetLastExec(m_lastExec);
    schedule.SetNextExecCycle(m_nextExecCycle);
    schedule.SetCycleTolerance(m_cycleTolerance);
}

bool TVCompositeTask::CopyToExecSQL(TVTask_ExecSQL &action) const
{
    action.SetID(GetID());
    action.SetName(m_taskName);
    action.SetScript(m_dbTaskSQLScript);
    // Both the server settings and the task's own settings are filled whatever this flag says. The
    // flag is passed separately.
    action.SetUseServerDBConnection(m_dbTaskUseServerDBConnection);
    action.GetServerConnectionSettings().Assign(*m_serverConnectionSettings);
    FillConnection(action.GetOwnConnectionSettings(), m_dbTaskConnectionString, m_dbTaskConnectionTimeout,
                   m_dbTaskCommandTimeout);
    return true;
}

bool TVCompositeTask::CopyToSendSMS(TVTask_SendSMS &action) const
{
    action.SetName(m_taskName);
    TVItemList_OutboxRecipient &recipients = action.GetRecipients();
    // Recipients are appended to whatever the action already holds, each as a new
    // TGOutboxRecipient filled by Assign. A null entry returns false, and the recipients copied
    // before it stay in the action.
    for (int i = 0; i < m_recipients->GetCount(); ++i) {
        const TGOutboxRecipient *source = m_recipients->GetItem(i);
        if (!source)
            return false;
        auto copy = std::make_unique<TGOutboxRecipient>();
        copy->Assign(*source);
        recipients.Add(std::move(copy));
    }
    action.SetDeviceCode(m_smsDeviceCode);
    action.SetMessageSQLScript(m_smsMessageSQLScript);
    action.SetMessageFieldName(m_smsMessageTableFieldName);
    action.SetCopies(m_smsSendCopy);
    action.SetMessageType(m_smsMessageType);
    action.SetPlainText(m_smsMessagePlainText);
    action.SetProfileID(m_smsProfileID);
    action.SetUseDefaultProfile(m_smsUseDefaultProfile);
    action.SetUseDefaultDBConnection(m_smsUseDefaultDBConnection);
    action.GetServerConnectionSettings().Assign(*m_serverConnectionSettings);
    FillConnection(action.GetQueryConnectionSettings(), m_smsConnectionString, m_smsConnectionTimeout,
                   m_smsCommandTimeout);
    return true;
}

bool TVCompositeTask::CopyToAutoReply(TVTask_AutoReply &action) const
{
    // The auto-reply action is filled as a send-SMS action first: recipients, message and
    // connections. A failure there returns before any filter list is copied.
    if (!CopyToSendSMS(action))
        return false;
    action.SetUseRecipientList(GetUseRecipientList());
    // The || short-circuits, so the first list that fails to copy stops the rest. Lists later in
    // the chain stay as they were.
    if (!action.GetDeviceBlackList().CopyFrom(*m_deviceBlackList) ||
        !action.GetDeviceWhiteList().CopyFrom(*m_deviceWhiteList) ||
        !action.GetSenderBlackList().CopyFrom(*m_senderBlackList) ||
        !action.GetSenderWhiteList().CopyFrom(*m_senderWhiteList))
        return false;
    action.SetReplyToSender(m_replyToSender);
    action.SetUseDeviceBlackList(m_useDeviceBlackList);
    action.SetUseDeviceWhiteList(m_useDeviceWhiteList);
    action.SetUseSenderBlackList(m_useSenderBlackList);
    action.SetUseSenderWhiteList(m_useSenderWhiteList);
    // The keyword text and mode go into the action's TVAutoReplyFilter, whose Match applies them
    // to each received text.
    action.GetKeywordFilter().SetKeywords(m_keywordFilter);
    action.GetKeywordFilter().SetFilterType(m_keywordFilterType);
    action.SetDeviceReplyMode(m_smsDeviceReplyMode);
    return true;
}
