/*
 * ParseBlock cuts a block into its CONNECT, SERVERSTATUS and DEVICE parts with Parts and hands
 * each to its own parser. The server and device parsers split a part into key/value fields with
 * splitFields. A value that cannot be read is appended to badFields, and the rest of the block is
 * still read.
 */
#include "desktop/main/link/link_status_parser.h"

#include "core/util.h"
#include "core/status/corvanemonitor.h"
#include "core/link/link_device_fields.h"
#include "core/link/link_text.h"

namespace {

struct Field {
    QByteArray key;
    QByteArray value;  // unquoted
    QByteArray raw;    // as received, for reports
};

QList<Field> splitFields(const QByteArray &content)
{
    QList<Field> fields;
    for (const QByteArray &field : TVLinkText::SplitFields(content)) {
        // For "A=1;B=2;" the split gives "A=1", "B=2" and an empty field, and the empty one is
        // skipped.
        if (field.trimmed().isEmpty())
            continue;  // the server part ends with ";"
        // The key is trimmed and the value unquoted, while raw keeps the field as received for
        // badFields.
        fields.append({TVLinkText::FieldKey(field).trimmed(), TVLinkText::Unquote(TVLinkText::FieldValue(field)),
                       field});
    }
    return fields;
}

std::optional<int> toInt(const QByteArray &value)
{
    bool ok = false;
    // The value is trimmed first: " 3 " gives 3, while "x" or "" gives nullopt.
    const int number = value.trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

QString text(const QByteArray &value) { return QString::fromUtf8(value); }

}  // namespace

QByteArrayList TVLinkStatusParser::Parts(const QByteArray &text, const QByteArray &tag)
{
    const QByteArray open = '<' + tag + '>';
    const QByteArray close = "</" + tag + '>';
    QByteArrayList parts;
    qsizetype from = 0;
    for (;;) {
        // The search resumes after the previous closing tag, so parts never overlap.
        const qsizetype start = text.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype content = start + open.size();
        const qsizetype end = text.indexOf(close, content);
        // An opening tag without a closing tag ends the search. "<A>1</A><A>2" gives only "1".
        if (end < 0)
            break;
        parts.append(text.mid(content, end - content));
        from = end + close.size();
    }
    return parts;
}

std::optional<LinkClientState> TVLinkStatusParser::ParseConnectPart(const QByteArray &content)
{
    if (TVLinkText::FieldKey(content).trimmed() != "STATE")
        return std::nullopt;
    // The value is trimmed, unquoted and trimmed again, so STATE = "1" gives lcPasswordWanted.
    const QByteArray value = TVLinkText::Unquote(TVLinkText::FieldValue(content).trimmed()).trimmed();
    if (value == "0")
        return lcLoggedIn;
    if (value == "1")
        return lcPasswordWanted;
    if (value == "2")
        return lcRefused;
    // Other values, such as "3", give nullopt, and the session's state is left unchanged.
    return std::nullopt;
}

void TVLinkStatusParser::ParseServerPart(const QByteArray &content, TVCorvaneMonitor &snapshot,
                                         QByteArrayList &badFields)
{
    for (const Field &field : splitFields(content)) {
        if (field.key == "CODE") {
            // EngineState: only the values the engine has; anything else
            // leaves the snapshot's state as it was.
            const std::optional<int> code = toInt(field.value);
            // "CODE=abc" goes to badFields. "CODE=7" reads as a number but is out of range, so it
            // is dropped without a report. "CODE=3" sets the state.
            if (!code)
                badFields.append(field.raw);
            else if (*code >= 0 && *code <= 5)
                snapshot.SetServerState(*code);
        } else if (field.key == "GUID") {
            snapshot.SetID(text(field.value));
        } else if (field.key == "DBCONNECTIONSTRING") {
            // This overrides the false that ParseBlock set, marking that the snapshot names a
            // database.
            snapshot.SetDBConnectionString(text(TVLinkText::FormDecode(field.value)));
            snapshot.SetNamesDatabase(true);
        } else if (field.key == "PROBLEM") {
            snapshot.SetProblem(text(TVLinkText::FormDecode(field.value)));
        }
    }
}

void TVLinkStatusParser::ParseDevicePart(const QByteArray &content, TVSMSServiceStatus &status,
                                         QByteArrayList &badFields)
{
    for (const Field &field : splitFields(content)) {
        // This key is handled before the table, and the continue keeps it from also reaching Read.
        if (field.key == "SERVERCONNECTIONSTRING") {
            status.GetSettings().GetDBConnectionSettings().SetConnectionString(
                text(TVLinkText::FormDecode(field.value)));
            continue;
        }
        // The fields the daemon writes, read with the same table. A value
        // that cannot be read is passed over: the field keeps its unknown
        // value and the device stays in the snapshot. LASTERRORCODE,
        // LASTERRORMESSAGE and keys of later versions: not shown.
        if (!TVLinkDeviceFields::Read(field.key, field.value, status))
            badFields.append(field.raw);
    }
}

TVLinkStatusBlock TVLinkStatusParser::ParseBlock(const QByteArray &content)
{
    TVLinkStatusBlock block;
    block.snapshot = std::make_unique<TVCorvaneMonitor>();
    // Only a server part names the daemon's database; the greeting and the
    // login answer come without one.
    block.snapshot->SetNamesDatabase(false);
    // When there are several CONNECT parts, the last one with a valid state wins.
    for (const QByteArray &part : Parts(content, "CONNECT")) {
        if (const std::optional<LinkClientState> state = ParseConnectPart(part))
            block.state = state;
    }
    for (const QByteArray &part : Parts(content, "SERVERSTATUS"))
        ParseServerPart(part, *block.snapshot, block.badFields);
    for (const QByteArray &part : Parts(content, "DEVICE")) {
        // Each DEVICE part gets a fresh status, so no field carries over from the previous device;
        // devices are added in the order they arrived.
        TVSMSServiceStatus status;
        ParseDevicePart(part, status, block.badFields);
        block.snapshot->AddServiceStatus(status);
    }
    return block;
}
