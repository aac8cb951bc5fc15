/*
 * Reads and writes SMSSERVICE rows through a TVSMSServiceSettings and its nested GSM-device, port
 * and flow-control parts, and saves a device by replacing its row. One BAUDRATE column carries
 * either a rate index or a custom rate: stored values of kFirstCustomRateValue or more are rates,
 * lower ones are indexes. The settings' row id is kept in the column named by RowIdColumn, which
 * ReadItem and WriteItem both use. SaveDevice switches the key column, first to delete by row id
 * and then to insert by device code, restores it afterwards, and does all of this inside one
 * transaction.
 */
#include "store/dbitemlist_smsservicesettings.h"

#include "core/settings/smsservicesettings.h"
#include "store/db/db_transaction.h"

namespace {
// Baud-rate indexes run 0 (custom) to 15; a stored value above that is a
// custom bit rate itself.
constexpr int kFirstCustomRateValue = 16;
} // namespace

const QString &TVDBItemList_SMSServiceSettings::RowIdColumn()
{
    // A function-local static, so the string is built once and every caller gets the same
    // reference.
    static const QString column = QStringLiteral("PREDEFLISTPHONEBOOKMEMORYTYPE");
    return column;
}

// DEVICECODE is the default key. SaveDevice switches the key to RowIdColumn and back while it
// runs.
TVDBItemList_SMSServiceSettings::TVDBItemList_SMSServiceSettings()
{
    SetTableName(QStringLiteral("SMSSERVICE"));
    SetTableCommandType(TVCommandType::Table);
    SetKeyFieldName(QStringLiteral("DEVICECODE"));
    SetIndexFieldNames(QStringLiteral("DEVICECODE"));
    SetCheckDuplicate(true);
    SetFilterInsertByKey(false);
}

std::unique_ptr<TVBase> TVDBItemList_SMSServiceSettings::NewItem() const
{
    return std::make_unique<TVSMSServiceSettings>();
}

bool TVDBItemList_SMSServiceSettings::ReadItem(TVDBRow &row, TVBase *item)
{
    auto *settings = ItemAs<TVSMSServiceSettings>(item);
    if (!settings)
        return false;
    TVGSMDeviceSettings &device = settings->GetGSMDeviceSettings();
    TVCommPortSettings &port = settings->GetCommPortSettings();
    TVFlowControl &flow = port.GetFlowControl();

    settings->SetDeviceCode(row.Text(QStringLiteral("DEVICECODE"), settings->GetDeviceCode()));
    // The device part gets the same code, and it gets the settings' id as it stands before the row
    // id is read further down, so the device keeps the object's earlier id.
    device.SetDeviceCode(row.Text(QStringLiteral("DEVICECODE"), settings->GetDeviceCode()));
    device.SetID(settings->GetID());

    port.SetPortName(row.Text(QStringLiteral("PORTNAME"), port.GetPortName()));
    settings->SetAutoConnectMode(row.Int(QStringLiteral("AUTOCONNECTMODE"), settings->GetAutoConnectMode()));
    // For example, a stored 9600 is at least 16, so the index becomes 0 and 9600 becomes the
    // custom rate. A stored 5 is taken as index 5.
    const int baud = row.Int(QStringLiteral("BAUDRATE"), port.GetBaudRateIndex());
    if (baud >= kFirstCustomRateValue) {
        port.SetBaudRateIndex(0);
        port.SetCustomBaudRate(baud);
    } else {
        port.SetBaudRateIndex(baud);
    }

    settings->SetLoadInbox(row.Flag(QStringLiteral("LOADINBOX"), settings->GetLoadInbox()));
    settings->SetEnableSMSSend(row.Flag(QStringLiteral("ENABLESMSSEND"), settings->GetEnableSMSSend()));
    port.SetExtraInitializationCommand(
        row.Text(QStringLiteral("EXTRAINITIALIZATIONCOMMAND"), port.GetExtraInitializationCommand()));
    settings->SetStoreLoadedInboxOnDB(
        row.Flag(QStringLiteral("STORELOADEDINBOXONDB"), settings->GetStoreLoadedInboxOnDB()));
    settings->SetMessageSignature(row.Text(QStringLiteral("MESSAGESIGNATURE"), settings->GetMessageSignature()));

    flow.SetControlDtr(row.Int(QStringLiteral("CONTROLDTR"), flow.GetControlDtr()));
    flow.SetControlRts(row.Int(QStringLiteral("CONTROLRTS"), flow.GetControlRts()));
    flow.SetOutCtsFlow(row.Flag(QStringLiteral("OUTCTSFLOW"), flow.GetOutCtsFlow()));
    flow.SetOutDsrFlow(row.Flag(QStringLiteral("OUTDSRFLOW"), flow.GetOutDsrFlow()));
    flow.SetDsrSensitivity(row.Flag(QStringLiteral("DSRSENSITIVITY"), flow.GetDsrSensitivity()));
    flow.SetTxContinueOnXoff(row.Flag(QStringLiteral("TXCONTINUEONOFF"), flow.GetTxContinueOnXoff()));
    flow.SetXonXoffIn(row.Flag(QStringLiteral("XONXOFFIN"), flow.GetXonXoffIn()));
    flow.SetXonXoffOut(row.Flag(QStringLiteral("XONXOFFOUT"), flow.GetXonXoffOut()));

    device.SetUsePredefSMSMemoryType(row.Flag(QStringLiteral("USEPREDEFSMSMEMORYTYPE"), device.GetUsePredefSMSMemoryType()));
    device.SetPredefListSMSMemoryType(
        row.Text(QStringLiteral("PREDEFLISTSMSMEMORYTYPE"), device.GetPredefListSMSMemoryType()));
    device.SetUsePredefPhonebookMemoryType(
        row.Flag(QStringLiteral("USEPREDEFPHONEBOOKMEMORYTYPE"), device.GetUsePredefPhonebookMemoryType()));
    // This one column fills the device's phonebook memory list here and, just below, the settings'
    // row id.
    device.SetPredefListPhonebookMemoryType(row.Text(RowIdColumn(), device.GetPredefListPhonebookMemoryType()));
    // The row id; a row without one leaves the object its own id.
    if (!row.IsNull(RowIdColumn()))
        settings->SetID(row.Text(RowIdColumn(), settings->GetID()));
    return row.Ok();
}

bool TVDBItemList_SMSServiceSettings::WriteItem(TVDBRow &row, TVBase *item)
{
    auto *settings = ItemAs<TVSMSServiceSettings>(item);
    if (!settings)
        return false;
    const TVGSMDeviceSettings &device = settings->GetGSMDeviceSettings();
    const TVCommPortSettings &port = settings->GetCommPortSettings();
    const TVFlowControl &flow = port.GetFlowControl();

    row.SetText(QStringLiteral("DEVICECODE"), settings->GetDeviceCode());
    row.SetText(QStringLiteral("PORTNAME"), port.GetPortName());
    row.SetInt(QStringLiteral("AUTOCONNECTMODE"), settings->GetAutoConnectMode());
    // Index 0 marks a custom rate, so the custom rate itself is stored in that case. ReadItem
    // turns any value of 16 or more back into index 0 plus that rate.
    row.SetInt(QStringLiteral("BAUDRATE"), port.GetBaudRateIndex() != 0 ? port.GetBaudRateIndex() : port.GetCustomBaudRate());
    row.SetInt(QStringLiteral("CONTROLDTR"), flow.GetControlDtr());
    row.SetInt(QStringLiteral("CONTROLRTS"), flow.GetControlRts());
    row.SetFlag(QStringLiteral("OUTCTSFLOW"), flow.GetOutCtsFlow());
    row.SetFlag(QStringLiteral("OUTDSRFLOW"), flow.GetOutDsrFlow());
    row.SetFlag(QStringLiteral("DSRSENSITIVITY"), flow.GetDsrSensitivity());
    row.SetFlag(QStringLiteral("TXCONTINUEONOFF"), flow.GetTxContinueOnXoff());
    row.SetFlag(QStringLiteral("XONXOFFIN"), flow.GetXonXoffIn());
    row.SetFlag(QStringLiteral("XONXOFFOUT"), flow.GetXonXoffOut());
    row.SetFlag(QStringLiteral("LOADINBOX"), settings->GetLoadInbox());
    row.SetFlag(QStringLiteral("ENABLESMSSEND"), settings->GetEnableSMSSend());
    row.SetText(QStringLiteral("EXTRAINITIALIZATIONCOMMAND"), port.GetExtraInitializationCommand());
    row.SetFlag(QStringLiteral("STORELOADEDINBOXONDB"), settings->GetStoreLoadedInboxOnDB());
    row.SetFlag(QStringLiteral("USEPREDEFSMSMEMORYTYPE"), device.GetUsePredefSMSMemoryType());
    row.SetText(QStringLiteral("PREDEFLISTSMSMEMORYTYPE"), device.GetPredefListSMSMemoryType());
    row.SetFlag(QStringLiteral("USEPREDEFPHONEBOOKMEMORYTYPE"), device.GetUsePredefPhonebookMemoryType());
    // The column holds the settings' id, which is the value ReadItem reads back as the row id.
    row.SetText(RowIdColumn(), settings->GetID());
    row.SetText(QStringLiteral("MESSAGESIGNATURE"), settings->GetMessageSignature());
    return true;
}

bool TVDBItemList_SMSServiceSettings::SaveDevice(TVSMSServiceSettings *settings)
{
    // Clearing first means that after a false return, the error comes from this call and not from
    // an earlier one.
    ClearError();
    if (!settings) {
        SetError(TVDBErrorKind::Item, QStringLiteral("no device settings"));
        return false;
    }
    if (!RequireConnection())
        return false;
    // Kept so that the settings' id can be put back if any later step fails.
    const QString oldId = settings->GetID();
    // The key column in use when the call started. It is restored once the delete and the insert
    // are done.
    const QString key = GetKeyFieldName();
    // Delete and Insert both run inside this transaction, which is committed only when both
    // succeeded.
    TVDBTransaction transaction(Database());
    if (!transaction.IsActive()) {
        SetError(transaction.GetError());
        return false;
    }
    // Deleting by row id finds the old row even when the dialog changed the device code.
    SetKeyFieldName(RowIdColumn());
    bool ok = Delete(settings);
    if (ok) {
        // The fresh GUID reaches the new row through WriteItem, which writes the id into
        // RowIdColumn.
        settings->SetID(TVBase::NewGuidText());
        // The insert is keyed by DEVICECODE, the table's own key.
        SetKeyFieldName(QStringLiteral("DEVICECODE"));
        ok = Insert(settings);
    }
    // Restored whether the delete and insert succeeded or not. Earlier returns never changed the
    // key column.
    SetKeyFieldName(key);
    if (ok && !transaction.Commit()) {
        SetError(transaction.GetError());
        ok = false;
    }
    // The settings keep the new GUID only when the commit went through.
    if (!ok)
        settings->SetID(oldId);
    return ok;
}
