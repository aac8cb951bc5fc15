/*
 * Builds the service link's messages as bytes and reads device commands back out of a stream that
 * may hold several blocks or only part of one. The builders join literal tags with values passed
 * through TVLinkText's quoting or form encoding. TakeDeviceCommands finds complete command blocks,
 * parses each with ParseDeviceCommand and trims the buffer, so the caller can append the next read
 * and call it again.
 */
#include "core/link/link_messages.h"

#include "core/link/link_text.h"

namespace {

// The three connect replies differ only in this one character, so a state has a single digit.
QByteArray connectState(char state)
{
    return QByteArrayLiteral("<SMSSTB><CONNECT>STATE=") + state + QByteArrayLiteral("</CONNECT></SMSSTB>");
}

}  // namespace

QByteArray TVLinkMessages::Greeting(const QByteArray &versionText)
{
    // Quoted once and used for both NAME and VERSION.
    const QByteArray version = TVLinkText::Quote(versionText);
    return QByteArrayLiteral("<SERVER>NAME=") + version + QByteArrayLiteral(";DESC='QUELVO PC CORVANE';VERSION=")
        + version + QByteArrayLiteral("</SERVER>");
}

QByteArray TVLinkMessages::PasswordWanted() { return connectState('1'); }

QByteArray TVLinkMessages::LoggedIn() { return connectState('0'); }

QByteArray TVLinkMessages::Refused() { return connectState('2'); }

QByteArray TVLinkMessages::ApplicationProbeAnswer() { return QByteArrayLiteral("{applicationname: \"PC Corvane\"}"); }

QByteArray TVLinkMessages::Login(const QString &password)
{
    return LoginStart() + TVLinkText::Quote(password.toUtf8()) + LoginEnd();
}

QByteArray TVLinkMessages::DeviceCommand(const QString &deviceCode, int command)
{
    return CommandBlockStart() + QByteArrayLiteral("DEVICECODE=") + TVLinkText::Quote(deviceCode.toUtf8())
        + QByteArrayLiteral(";COMMAND=") + QByteArray::number(command) + CommandBlockEnd();
}

QByteArray TVLinkMessages::StatusRequest() { return QByteArrayLiteral("<SMSSTA>SERVERSTATUS</SMSSTA>"); }

QByteArray TVLinkMessages::ApplicationProbe(const QString &password)
{
    return ApplicationProbeStart() + TVLinkText::FormEncode(password.toUtf8());
}

std::optional<TVLinkDeviceCommand> TVLinkMessages::ParseDeviceCommand(const QByteArray &blockContent)
{
    const QList<QByteArray> fields = TVLinkText::SplitFields(blockContent);
    if (fields.size() < 2)
        return std::nullopt;
    TVLinkDeviceCommand command;
    command.deviceCode = QString::fromUtf8(TVLinkText::Unquote(TVLinkText::FieldValue(fields[0])));
    bool isNumber = false;
    // The value is trimmed before and after unquoting, so COMMAND=' 1 ' and COMMAND=1 both give 1.
    command.command = TVLinkText::Unquote(TVLinkText::FieldValue(fields[1]).trimmed()).trimmed().toInt(&isNumber);
    if (command.deviceCode.isEmpty() || !isNumber)
        return std::nullopt;
    return command;
}

QList<TVLinkDeviceCommand> TVLinkMessages::TakeDeviceCommands(QByteArray &buffer, bool *found)
{
    QList<TVLinkDeviceCommand> commands;
    const QByteArray start = CommandBlockStart();
    const QByteArray end = CommandBlockEnd();
    qsizetype consumed = 0;  // everything before this offset has been read
    bool any = false;
    for (;;) {
        // The search resumes after the last closed block; a start tag whose end has not arrived
        // stops the loop and stays for the next call.
        const qsizetype open = buffer.indexOf(start, consumed);
        if (open < 0)
            break;
        const qsizetype content = open + start.size();
        const qsizetype close = buffer.indexOf(end, content);
        if (close < 0)
            break;
        any = true;
        // A malformed block is still consumed and still counts toward found, so it is dropped
        // rather than met again on every call.
        if (auto command = ParseDeviceCommand(buffer.mid(content, close - content)))
            commands.append(*command);
        consumed = close + end.size();
    }
    if (found)
        *found = any;
    if (!any)
        return commands;
    // Whatever lies between or before the blocks is dropped with them; only a
    // block still on its way is worth keeping.
    const qsizetype nextOpen = buffer.indexOf(start, consumed);
    if (nextOpen >= 0)
        buffer = buffer.mid(nextOpen);
    else
        buffer = buffer.right(TVLinkText::PartialMarkerAtEnd(QByteArrayView(buffer).sliced(consumed), start));
    return commands;
}
