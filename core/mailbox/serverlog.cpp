/*
 * Each subclass constructor sets its kind; both SetEvent and the change notice stamp the record
 * with WallClock::Now().
 */
#include "core/mailbox/serverlog.h"

#include "core/util.h"
#include "core/wall_clock.h"

#include <QDateTime>

void TVGSMServerLog::SetEvent(const QString &source, int code, const QString &message, const QString &portName)
{
    m_source = source;
    m_code = code;
    m_message = message;
    SetPortName(portName);
    SetTimeStamp(WallClock::Now());
}

// Looked up on every call, not stored with the record.
QString TVGSMServerLog::GetCodeText() const { return TVUtil::GetEventText(m_code); }

TVGSMServerLogEvent::TVGSMServerLogEvent() { SetKind(gokLogEvent); }

TVGSMServerLogATCommand::TVGSMServerLogATCommand() { SetKind(gokLogATCommand); }

// The base constructor sets gokLogEvent first; this kind then replaces it, and the notice is
// stamped when built.
TVGSMServerLogEventDB::TVGSMServerLogEventDB(int table) : m_table(table)
{
    SetKind(gokLogEventDB);
    SetTimeStamp(WallClock::Now());
}
