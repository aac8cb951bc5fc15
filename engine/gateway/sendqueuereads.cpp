#include "engine/gateway/sendqueuereads.h"

#include <utility>

namespace {

// The database's own code of the error where it gives one: the wording of
// one cause varies (a kept statement fails to run, then to be prepared
// again), its code does not.
QString CauseOf(const TVDBError &error)
{
    return error.nativeCode.isEmpty() ? error.text : QStringLiteral("code ") + error.nativeCode;
}

}  // namespace

TVSendQueueReads::TVSendQueueReads(TVCauseLog::Post post, std::function<bool()> answers)
    : m_log(std::move(post)), m_answers(std::move(answers))
{
}

void TVSendQueueReads::Failed(const TVDBError &error)
{
    if (m_answers && !m_answers())
        return;
    m_log.Fail(kEventSendingQueryFailed, QStringLiteral("Queued messages wait: ") + error.text, CauseOf(error));
}

bool TVSendQueueReads::IsReadFailure(const TVDBError &error)
{
    return error.kind == TVDBErrorKind::Statement || error.kind == TVDBErrorKind::NoConnection;
}

void TVSendQueueReads::Looked(const TVDBError &error)
{
    if (IsReadFailure(error)) {
        m_lookFailed = true;
        Failed(error);
    } else if (m_lookFailed) {
        m_lookFailed = false;
        m_log.Clear(QStringLiteral("The Outbox is read again; queued messages are sent"));
    }
}

void TVSendQueueReads::Loaded(const TVDBError &error)
{
    if (IsReadFailure(error)) {
        m_lookFailed = false;
        Failed(error);
        return;
    }
    m_lookFailed = false;
    m_log.Clear(QStringLiteral("The send queue is read again; queued messages are sent"));
}

QString TVSendQueueReads::GetProblem() const
{
    return m_log.GetLastFailure();
}
