/*
 * Builds the text status message. A server part carries the snapshot id, the engine state code,
 * the masked connection string and an optional problem. One DEVICE block per status entry follows,
 * all inside SMSSTB. Build makes the whole message, and ServerPart and DeviceBlock make its
 * pieces.
 */
#include "service/link/status_message.h"

#include "core/settings/connectionstring.h"
#include "core/status/corvanemonitor.h"
#include "core/link/link_device_fields.h"
#include "core/link/link_text.h"

namespace {

QByteArray number(int value) { return QByteArray::number(value); }

QByteArray raw(const QString &text) { return TVLinkText::Raw(text.toUtf8()); }

}  // namespace

QByteArray TVLinkStatusMessage::ServerPart(const QString &snapshotId, int engineState, const QString &connectionString,
                                           const QString &problem)
{
    // The id goes through TVLinkText::Raw, while the connection string is masked and then
    // form-encoded.
    QByteArray part = QByteArrayLiteral("<SERVERSTATUS>GUID=") + raw(snapshotId) + QByteArrayLiteral(";CODE=")
        + number(engineState) + QByteArrayLiteral(";DBCONNECTIONSTRING=")
        + TVLinkText::FormEncode(TVConnectionString::Masked(connectionString).toUtf8()) + ';';
    // An empty problem leaves the PROBLEM field out entirely.
    if (!problem.isEmpty())
        part += QByteArrayLiteral("PROBLEM=") + TVLinkText::FormEncode(problem.toUtf8()) + ';';
    return part + QByteArrayLiteral("</SERVERSTATUS>");
}

QByteArray TVLinkStatusMessage::DeviceBlock(const TVSMSServiceStatus &status)
{
    return QByteArrayLiteral("<DEVICE>") + TVLinkDeviceFields::Write(status) + QByteArrayLiteral("</DEVICE>");
}

QByteArray TVLinkStatusMessage::Build(const TVCorvaneMonitor &snapshot)
{
    QByteArray text = QByteArrayLiteral("<SMSSTB>")
        + ServerPart(snapshot.GetID(), snapshot.GetServerState(), snapshot.GetDBConnectionString(),
                     snapshot.GetProblem());
    const TVItemList_SMSServiceStatus &statuses = snapshot.GetServiceStatusList();
    for (int i = 0; i < statuses.GetCount(); ++i) {
        // Null entries are skipped, so there can be fewer DEVICE blocks than GetCount.
        if (const TVSMSServiceStatus *status = statuses.GetItem(i))
            text += DeviceBlock(*status);
    }
    return text + QByteArrayLiteral("</SMSSTB>");
}
