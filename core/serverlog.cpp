/*
 * Fills in server log records. SetEvent stores the source, code, message and port, and stamps the
 * current time. GetCodeText turns the stored code into text through the local lookup. Each log
 * kind sets its kind tag when constructed, and the database entry also keeps its table and stamps
 * its time.
 */
#include "core/serverlog.h"

#include <QDateTime>

namespace {
// TEMP until the helpers land: TVUtil::GetEventText.
QString EventText(int code)
{
    switch (code) {
    case 201: return QStringLiteral("Corvane Starting");
    case 404: return QStringLiteral("Device Disconnected device not responding");
    // Only codes 201 and 404 have text; any other code gives an empty string.
    default: return QString();
    }
}
} // namespace

void TVGSMServerLog::SetEvent(const QString &source, int code, const QString &message, const QString &portName)
{
    m_source = source;
    m_code = code;
    m_message = message;
    SetPortName(portName);
    SetTimeStamp(QDateTime::currentDateTime());
}

QString TVGSMServerLog::GetCodeText() const { return EventText(m_code); }

TVGSMServerLogEvent::TVGSMServerLogEvent() { SetKind(gokLogEvent); }

TVGSMServerLogATCommand::TVGSMServerLogATCommand() { SetKind(gokLogATCommand); }

TVGSMServerLogEventDB::TVGSMServerLogEventDB(int table) : m_table(table)
{
    SetKind(gokLogEventDB);
    SetTimeStamp(QDateTime::currentDateTime());
}
