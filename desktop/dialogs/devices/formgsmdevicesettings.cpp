/*
 * Dialog that edits one GSM device row: its code, serial port, speed, flow control, extra init
 * commands, receive and send options, and the hidden record id. SetupForm either loads the row
 * (EditDevice) or proposes a free code, and SettingsToControls fills the controls. Save reads them
 * back through ControlsToSettings, checks code, owner and port with TVDeviceCodeRules, and stores.
 * The port box opens a TFormComboBox that also runs the modem search. Choosing a port there copies
 * speed and flow control from a configured or found device on that port. Ending the dialog stops
 * any search and keeps what it found.
 */
#include "desktop/dialogs/devices/formgsmdevicesettings.h"

#include "core/settings/smsservicesettings.h"
#include "desktop/dialogs/devices/device_code_rules.h"
#include "desktop/dialogs/devices/port_combobox.h"
#include "desktop/dialogs/devices/port_picker_rows.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/modal/message_box.h"
#include "store/dbitemlist_smsservicesettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kDeviceCodeLength = 60;
// The custom rate box takes at most ten digits. ControlsToSettings ignores a value that does not
// convert to int.
constexpr int kCustomBaudRateDigits = 10;
constexpr int kMemoryListLength = 160;
constexpr int kSignatureLength = 160;
constexpr int kHeight = 508;

// Uses the same translation context as TVDeviceCodeRules' texts.
QString ErrorCaption() { return QCoreApplication::translate("TFormGSMDeviceSettings", "Device Settings Error"); }

// Keeps a memo within its length, as an edit's maximum length would.
void LimitLength(QPlainTextEdit *memo, int length)
{
    // Truncating calls setPlainText, which fires textChanged again. By then the text is within
    // length, so the handler stops there.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, length] {
        const QString text = memo->toPlainText();
        if (text.size() > length)
            memo->setPlainText(text.left(length));
    });
}

QCheckBox *NamedCheckBox(const QString &name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QComboBox *NamedList(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

// The memo shows lines; the device table keeps them CR LF separated.
QString MemoText(const QString &stored)
{
    QString text = stored;
    // Example: "AT+A\r\nAT+B" is shown as two lines. StoredText turns them back into
    // "AT+A\r\nAT+B".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString StoredText(const QPlainTextEdit *memo)
{
    QString text = memo->toPlainText();
    // Every line break of the memo becomes CR LF, the form the device table keeps.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

} // namespace

TFormGSMDeviceSettings::TFormGSMDeviceSettings(const Args &args, const TVPortPickerOptions &pickerOptions)
    : TForm0(args)
{
    SetupUi();
    // Created after SetupUi because the picker needs m_port to position itself under it.
    m_picker = std::make_unique<TFormComboBox>(this, args.context, pickerOptions);
    m_picker->SetComboBox(m_port);
    connect(m_picker.get(), &TFormComboBox::Closed, this, &TFormGSMDeviceSettings::PickerClosed);
}

TFormGSMDeviceSettings::~TFormGSMDeviceSettings() = default;

// The position in this list is the stored baud rate index, and index 0 is the custom entry.
// Reordering would change what saved indices mean.
QStringList TFormGSMDeviceSettings::BaudRateItems()
{
    // The texts as the box has always shown them, trailing blanks included.
    return {tr("(Custom)"), QStringLiteral("110"),   QStringLiteral("300 "),    QStringLiteral("600"),
            QStringLiteral("1200 "), QStringLiteral("2400 "), QStringLiteral("4800 "),  QStringLiteral("9600 "),
            QStringLiteral("14400"), QStringLiteral("19200 "), QStringLiteral("38400 "), QStringLiteral("56000 "),
            QStringLiteral("57600 "), QStringLiteral("115200 "), QStringLiteral("128000 "), QStringLiteral("256000")};
}

void TFormGSMDeviceSettings::SetupUi()
{
    setObjectName(QStringLiteral("FormGSMDeviceSettings"));
    setWindowTitle(tr("GSM Device Settings"));
    resize(460, kHeight);

    auto *codeGroup = new QGroupBox(tr("Device Code"), this);
    codeGroup->setObjectName(QStringLiteral("GroupBoxDeviceCode"));
    m_deviceCode = new QLineEdit(codeGroup);
    m_deviceCode->setObjectName(QStringLiteral("EditSMSServiceSettings_DeviceCode"));
    m_deviceCode->setMaxLength(kDeviceCodeLength);
    (new QVBoxLayout(codeGroup))->addWidget(m_deviceCode);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControlGSMDeviceSettings"));

    // ---- Device Connection
    auto *connection = new QWidget(m_pages);
    connection->setObjectName(QStringLiteral("TabSheetDeviceConnection"));
    auto *portGroup = new QGroupBox(tr("COM Port Settings"), connection);
    m_port = new TVPortComboBox(portGroup);
    m_port->setObjectName(QStringLiteral("ComboBoxSMSServiceSettings_COMPort"));
    m_search = new QPushButton(tr("Search"), portGroup);
    m_search->setObjectName(QStringLiteral("ButtonSearch"));
    m_search->setToolTip(tr("Search Supported GSM Device Connected to PC"));
    m_autoConnect = NamedCheckBox(QStringLiteral("CheckBoxAutoConnect"), tr("Enabled auto connect"), portGroup);
    auto *portLayout = new QGridLayout(portGroup);
    portLayout->addWidget(new QLabel(tr("COM Port :"), portGroup), 0, 0);
    portLayout->addWidget(m_port, 0, 1);
    portLayout->addWidget(m_search, 0, 2);
    portLayout->addWidget(m_autoConnect, 1, 1, 1, 2);

    auto *speedGroup = new QGroupBox(tr("Port speed"), connection);
    m_baudRate = NamedList(QStringLiteral("ComboBoxSMSServiceSettings_BaudRate"), BaudRateItems(), speedGroup);
    m_customBaudRate = new QLineEdit(speedGroup);
    m_customBaudRate->setObjectName(QStringLiteral("EditSMSServiceSettings_CustomBaudRate"));
    m_customBaudRate->setMaxLength(kCustomBaudRateDigits);
    // Digits only. Together with the maximum length, the box holds up to ten digits or is empty.
    m_customBaudRate->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_customBaudRate));
    auto *speedLayout = new QHBoxLayout(speedGroup);
    speedLayout->addWidget(new QLabel(tr("Speed (bps) :"), speedGroup));
    speedLayout->addWidget(m_baudRate);
    speedLayout->addWidget(m_customBaudRate);

    auto *flowGroup = new QGroupBox(tr("Flow Control"), connection);
    // The preset's index is used directly as a TVFlowControl mode: in FlowControlToControls, in
    // FlowControlEdited and in the ModeCustom test. The items must keep the order of those mode
    // values.
    m_preset = NamedList(QStringLiteral("ComboBoxFlowControlPreset"),
                         {tr("None"), tr("Hardware"), tr("Software"), tr("Custom")}, flowGroup);
    // The RTS and DTR indices are stored as the control values themselves. A stored value outside
    // a list shows as index 0.
    m_rts = NamedList(QStringLiteral("ComboBoxFlowControlRTS"),
                      {tr("Disabled"), tr("Enabled "), tr("Handshake"), tr("Toggle")}, flowGroup);
    m_dtr = NamedList(QStringLiteral("ComboBoxFlowControlDTR"), {tr("Disabled"), tr("Enabled "), tr("Handshake")},
                      flowGroup);
    m_outCtsFlow = NamedCheckBox(QStringLiteral("CheckBoxOutCTSFlow"), tr("Out CTS flow"), flowGroup);
    m_outDsrFlow = NamedCheckBox(QStringLiteral("CheckBoxOutDSRFlow"), tr("Out DSR flow"), flowGroup);
    m_dsrSensitivity = NamedCheckBox(QStringLiteral("CheckBoxDSRSensitivity"), tr("DSR sensitivity"), flowGroup);
    m_txContinueOnXoff =
        NamedCheckBox(QStringLiteral("CheckBoxTxContinueXOnXOff"), tr("TxContinue XOn XOff"), flowGroup);
    m_xonXoffOut = NamedCheckBox(QStringLiteral("CheckBoxXonXoffOut"), tr("Xon/Xoff out"), flowGroup);
    m_xonXoffIn = NamedCheckBox(QStringLiteral("CheckBoxXonXoffIn"), tr("Xon/Xoff in"), flowGroup);
    auto *flowLayout = new QGridLayout(flowGroup);
    flowLayout->addWidget(new QLabel(tr("Preset :"), flowGroup), 0, 0);
    flowLayout->addWidget(m_preset, 0, 1);
    flowLayout->addWidget(new QLabel(tr("RTS :"), flowGroup), 1, 0);
    flowLayout->addWidget(m_rts, 1, 1);
    flowLayout->addWidget(new QLabel(tr("DTR :"), flowGroup), 2, 0);
    flowLayout->addWidget(m_dtr, 2, 1);
    flowLayout->addWidget(m_outCtsFlow, 0, 2);
    flowLayout->addWidget(m_outDsrFlow, 1, 2);
    flowLayout->addWidget(m_dsrSensitivity, 2, 2);
    flowLayout->addWidget(m_txContinueOnXoff, 3, 2);
    flowLayout->addWidget(m_xonXoffOut, 4, 2);
    flowLayout->addWidget(m_xonXoffIn, 5, 2);

    auto *connectionLayout = new QVBoxLayout(connection);
    connectionLayout->addWidget(portGroup);
    connectionLayout->addWidget(speedGroup);
    connectionLayout->addWidget(flowGroup);
    connectionLayout->addStretch();
    m_pages->addTab(connection, tr("Device Connection"));

    // ---- Extra Init Command
    auto *extra = new QWidget(m_pages);
    extra->setObjectName(QStringLiteral("TabSheetExtraInitCommand"));
    auto *extraGroup = new QGroupBox(tr("Extra Settings"), extra);
    m_extraInit = new QPlainTextEdit(extraGroup);
    m_extraInit->setObjectName(QStringLiteral("Memo_ExtraInitializationCommand"));
    auto *extraGroupLayout = new QVBoxLayout(extraGroup);
    extraGroupLayout->addWidget(new QLabel(tr("Extra Initialization Commands :"), extraGroup));
    extraGroupLayout->addWidget(m_extraInit);
    (new QVBoxLayout(extra))->addWidget(extraGroup);
    m_pages->addTab(extra, tr("Extra Init Command"));

    // ---- Receive SMS
    auto *receive = new QWidget(m_pages);
    receive->setObjectName(QStringLiteral("TabSheetReceiveSMS"));
    auto *receiveGroup = new QGroupBox(tr("Receive SMS Options"), receive);
    m_loadInbox = NamedCheckBox(QStringLiteral("CheckBoxEnableReceiveSMS"), tr("Enable Receive SMS"), receiveGroup);
    m_storeInbox = NamedCheckBox(QStringLiteral("CheckBoxSaveToSMSDatabase"), tr("Save to SMS database"), receiveGroup);
    m_usePredefMemory = NamedCheckBox(QStringLiteral("CheckBoxOverrideSMSMemoryType"),
                                      tr("Override SMS memory type (AT+CPMS)"), receiveGroup);
    m_predefMemory = new QLineEdit(receiveGroup);
    m_predefMemory->setObjectName(QStringLiteral("EditSMSMemoryType"));
    m_predefMemory->setToolTip(tr("SMS memory type for example: SM,ME"));
    m_predefMemory->setMaxLength(kMemoryListLength);
    auto *receiveLayout = new QVBoxLayout(receiveGroup);
    receiveLayout->addWidget(m_loadInbox);
    receiveLayout->addWidget(m_storeInbox);
    receiveLayout->addWidget(m_usePredefMemory);
    receiveLayout->addWidget(m_predefMemory);
    auto *receivePage = new QVBoxLayout(receive);
    receivePage->addWidget(receiveGroup);
    receivePage->addStretch();
    m_pages->addTab(receive, tr("Receive SMS"));

    // ---- Send SMS
    auto *send = new QWidget(m_pages);
    send->setObjectName(QStringLiteral("TabSheetSendSMS"));
    auto *sendGroup = new QGroupBox(tr("Send SMS Options"), send);
    m_enableSend = NamedCheckBox(QStringLiteral("CheckBoxEnableSendSMS"), tr("Enable send SMS"), sendGroup);
    (new QVBoxLayout(sendGroup))->addWidget(m_enableSend);
    auto *signatureGroup = new QGroupBox(tr("Message Signature"), send);
    m_signature = new QPlainTextEdit(signatureGroup);
    m_signature->setObjectName(QStringLiteral("MemoMessageSignature"));
    LimitLength(m_signature, kSignatureLength);
    m_clearSignature = new QPushButton(tr("Clear"), signatureGroup);
    m_clearSignature->setObjectName(QStringLiteral("ButtonClearSignature"));
    auto *signatureLayout = new QVBoxLayout(signatureGroup);
    signatureLayout->addWidget(m_signature);
    signatureLayout->addWidget(m_clearSignature, 0, Qt::AlignRight);
    auto *sendLayout = new QVBoxLayout(send);
    sendLayout->addWidget(sendGroup);
    sendLayout->addWidget(signatureGroup);
    m_pages->addTab(send, tr("Send SMS"));

    // ---- Device GUID: the record id, never shown.
    auto *guid = new QWidget(m_pages);
    guid->setObjectName(QStringLiteral("TabSheetDeviceGUID"));
    m_rowId = new QLineEdit(guid);
    m_rowId->setObjectName(QStringLiteral("EditSMSServiceSettings_GUID"));
    (new QVBoxLayout(guid))->addWidget(m_rowId);
    // A tab that is never visible holds the record id, so ControlsToSettings can read it like any
    // other field.
    m_pages->setTabVisible(m_pages->addTab(guid, tr("Device GUID")), false);

    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("ButtonSave"));
    // Enter in any field triggers Save.
    m_save->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(codeGroup);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_save, 0, Qt::AlignRight);

    connect(m_port, &TVPortComboBox::PopupRequested, this, &TFormGSMDeviceSettings::OpenPicker);
    connect(m_search, &QPushButton::clicked, this, &TFormGSMDeviceSettings::SearchClicked);
    connect(m_baudRate, &QComboBox::currentIndexChanged, this, &TFormGSMDeviceSettings::BaudRateChosen);
    // activated fires only on a user choice. The programmatic setCurrentIndex calls in
    // FlowControlToControls and FlowControlEdited therefore never re-apply a preset.
    connect(m_preset, &QComboBox::activated, this, &TFormGSMDeviceSettings::PresetChosen);
    connect(m_rts, &QComboBox::currentIndexChanged, this, &TFormGSMDeviceSettings::FlowControlEdited);
    connect(m_dtr, &QComboBox::currentIndexChanged, this, &TFormGSMDeviceSettings::FlowControlEdited);
    // Every flag and the two lists feed FlowControlEdited, so any hand edit recomputes the preset
    // shown.
    for (QCheckBox *flag : {m_outCtsFlow, m_outDsrFlow, m_dsrSensitivity, m_txContinueOnXoff, m_xonXoffOut, m_xonXoffIn})
        connect(flag, &QCheckBox::toggled, this, &TFormGSMDeviceSettings::FlowControlEdited);
    connect(m_signature, &QPlainTextEdit::textChanged, this, &TFormGSMDeviceSettings::SignatureChanged);
    // Clearing fires textChanged, which disables the Clear button again through SignatureChanged.
    connect(m_clearSignature, &QPushButton::clicked, m_signature, &QPlainTextEdit::clear);
    connect(m_save, &QPushButton::clicked, this, &TFormGSMDeviceSettings::SaveClicked);
    // Sets the Clear button's starting state for an empty memo.
    SignatureChanged();
}

void TFormGSMDeviceSettings::SetupForm()
{
    // Sorts the port box's entries by their text.
    m_port->model()->sort(0);
    m_pages->setCurrentIndex(0);
    TVSMSServiceSettings settings;
    // A new device starts with the hardware preset. A loaded row overwrites this.
    settings.GetCommPortSettings().GetFlowControl().SetFlowControlMode(TVFlowControl::ModeHardware);
    const QSqlDatabase db = GetCoreProp() ? GetCoreProp()->Database() : QSqlDatabase();
    TVDBItemList_SMSServiceSettings devices;
    if (db.isValid())
        devices.SetConnection(db);

    if (GetMode() == FormMode::EditDevice) {
        // In edit mode, no database or a row that fails to load returns before SetReady, and the
        // controls stay unfilled.
        if (!db.isValid())
            return;
        settings.SetID(GetKey());
        if (!devices.Load(&settings))
            return;
    } else {
        QStringList codes;
        // If the keys cannot be read, the code box of a new device stays empty.
        if (db.isValid() && devices.GetKeys(codes))
            settings.SetDeviceCode(TVDeviceCodeRules::ProposeCode(codes));
    }
    SettingsToControls(settings);
    SetReady();
}

void TFormGSMDeviceSettings::SettingsToControls(const TVSMSServiceSettings &settings)
{
    const TVGSMDeviceSettings &device = settings.GetGSMDeviceSettings();
    m_deviceCode->setText(settings.GetDeviceCode());
    m_port->setEditText(settings.GetCommPortSettings().GetPortName());
    // The stored mode is kept aside so that a value above 1 survives a save while the box stays
    // checked.
    m_autoConnectMode = settings.GetAutoConnectMode();
    m_autoConnect->setChecked(m_autoConnectMode > 0);
    PortSettingsToControls(settings);
    m_extraInit->setPlainText(MemoText(settings.GetCommPortSettings().GetExtraInitializationCommand()));
    m_loadInbox->setChecked(settings.GetLoadInbox());
    m_storeInbox->setChecked(settings.GetStoreLoadedInboxOnDB());
    m_usePredefMemory->setChecked(device.GetUsePredefSMSMemoryType());
    m_predefMemory->setText(device.GetPredefListSMSMemoryType());
    m_enableSend->setChecked(settings.GetEnableSMSSend());
    m_signature->setPlainText(settings.GetMessageSignature());
    m_rowId->setText(settings.GetID());
}

void TFormGSMDeviceSettings::PortSettingsToControls(const TVSMSServiceSettings &settings)
{
    const TVCommPortSettings &port = settings.GetCommPortSettings();
    const int index = port.GetBaudRateIndex();
    // An index outside the list falls back to TVCommPortSettings::DefaultBaudRateIndex.
    m_baudRate->setCurrentIndex(index >= 0 && index < m_baudRate->count() ? index : TVCommPortSettings::DefaultBaudRateIndex);
    m_customBaudRate->setText(QString::number(port.GetCustomBaudRate()));
    // Called directly because setCurrentIndex emits currentIndexChanged only when the index
    // changes. Without this call, the custom box's visibility could stay stale.
    BaudRateChosen(m_baudRate->currentIndex());
    FlowControlToControls(port.GetFlowControl());
}

void TFormGSMDeviceSettings::FlowControlToControls(const TVFlowControl &flow)
{
    // Suppresses FlowControlEdited while the controls are set one by one, so intermediate states
    // do not rewrite the preset.
    m_updatingFlow = true;
    const auto choose = [](QComboBox *box, int value) { box->setCurrentIndex(value >= 0 && value < box->count() ? value : 0); };
    choose(m_rts, flow.GetControlRts());
    choose(m_dtr, flow.GetControlDtr());
    m_outCtsFlow->setChecked(flow.GetOutCtsFlow());
    m_outDsrFlow->setChecked(flow.GetOutDsrFlow());
    m_dsrSensitivity->setChecked(flow.GetDsrSensitivity());
    m_txContinueOnXoff->setChecked(flow.GetTxContinueOnXoff());
    m_xonXoffOut->setChecked(flow.GetXonXoffOut());
    m_xonXoffIn->setChecked(flow.GetXonXoffIn());
    // The preset is set last, to the mode of the given flow, and not derived from the controls.
    m_preset->setCurrentIndex(flow.GetFlowControlMode());
    m_updatingFlow = false;
}

void TFormGSMDeviceSettings::ControlsToFlowControl(TVFlowControl &flow) const
{
    // No mode is written here. FlowControlEdited takes the mode from the filled TVFlowControl.
    flow.SetControlRts(m_rts->currentIndex());
    flow.SetControlDtr(m_dtr->currentIndex());
    flow.SetOutCtsFlow(m_outCtsFlow->isChecked());
    flow.SetOutDsrFlow(m_outDsrFlow->isChecked());
    flow.SetDsrSensitivity(m_dsrSensitivity->isChecked());
    flow.SetTxContinueOnXoff(m_txContinueOnXoff->isChecked());
    flow.SetXonXoffOut(m_xonXoffOut->isChecked());
    flow.SetXonXoffIn(m_xonXoffIn->isChecked());
}

void TFormGSMDeviceSettings::ControlsToSettings(TVSMSServiceSettings &settings) const
{
    TVGSMDeviceSettings &device = settings.GetGSMDeviceSettings();
    TVCommPortSettings &port = settings.GetCommPortSettings();
    settings.SetDeviceCode(m_deviceCode->text());
    // The code goes into both the top-level settings and the GSM device settings.
    device.SetDeviceCode(m_deviceCode->text());
    // Trimmed, so the stored port name and the port check in TVDeviceCodeRules::Problems see the
    // same text.
    port.SetPortName(m_port->currentText().trimmed());
    // Checked keeps a stored mode above 0, otherwise 1; unchecked stores 0. Examples: stored 2 and
    // checked gives 2, stored 0 and checked gives 1, unchecked gives 0.
    settings.SetAutoConnectMode(m_autoConnect->isChecked() ? (m_autoConnectMode > 0 ? m_autoConnectMode : 1) : 0);
    port.SetBaudRateIndex(m_baudRate->currentIndex());
    // An empty box or a non-numeric value leaves the custom rate that the settings object already
    // holds.
    if (!m_customBaudRate->text().isEmpty()) {
        bool ok = false;
        const int rate = m_customBaudRate->text().toInt(&ok);
        if (ok)
            port.SetCustomBaudRate(rate);
    }
    ControlsToFlowControl(port.GetFlowControl());
    port.SetExtraInitializationCommand(StoredText(m_extraInit));
    settings.SetLoadInbox(m_loadInbox->isChecked());
    settings.SetStoreLoadedInboxOnDB(m_storeInbox->isChecked());
    device.SetUsePredefSMSMemoryType(m_usePredefMemory->isChecked());
    device.SetPredefListSMSMemoryType(m_predefMemory->text());
    settings.SetEnableSMSSend(m_enableSend->isChecked());
    settings.SetMessageSignature(m_signature->toPlainText());
    settings.SetID(m_rowId->text());
}

// The custom rate box is shown only for index 0, the "(Custom)" entry.
void TFormGSMDeviceSettings::BaudRateChosen(int index) { m_customBaudRate->setVisible(index == 0); }

void TFormGSMDeviceSettings::PresetChosen(int preset)
{
    // Choosing Custom keeps the controls as they are.
    if (preset == TVFlowControl::ModeCustom)
        return;
    // A fresh flow given only this mode supplies the flags shown for the preset.
    TVFlowControl flow;
    flow.SetFlowControlMode(preset);
    FlowControlToControls(flow);
}

void TFormGSMDeviceSettings::FlowControlEdited()
{
    if (m_updatingFlow)
        return;
    TVFlowControl flow;
    ControlsToFlowControl(flow);
    // The preset box follows the mode that the edited flags produce.
    m_preset->setCurrentIndex(flow.GetFlowControlMode());
}

void TFormGSMDeviceSettings::SignatureChanged() { m_clearSignature->setEnabled(!m_signature->toPlainText().isEmpty()); }

void TFormGSMDeviceSettings::OpenPicker()
{
    // The picker selects this port's row when it opens.
    m_picker->SetCurrentPort(m_port->currentText());
    m_picker->show();
}

void TFormGSMDeviceSettings::SearchClicked()
{
    // The search itself begins at the picker's next tick. Opening the picker now shows the rows
    // with the previous finds cleared.
    m_picker->StartSearch();
    OpenPicker();
}

void TFormGSMDeviceSettings::PickerClosed()
{
    const std::optional<QString> port = m_picker->GetChosenPort();
    // Nothing changes unless a row was clicked since the picker opened and that row had a port.
    if (!m_picker->IsPortChosen() || !port)
        return;
    m_port->setEditText(*port);
    // When a configured or found device sits on the chosen port, its speed and flow control
    // replace the controls. The code and the other fields stay as they were.
    if (const TVSMSServiceStatus *source =
            TVPortPickerRows::PortSettingsSource(*port, m_picker->GetConfiguredDevices(), m_picker->GetFoundDevices()))
        PortSettingsToControls(source->GetSettings());
}

void TFormGSMDeviceSettings::SetConfiguredDevices(const TVItemList_SMSServiceStatus &devices)
{
    // A non-empty list set here also stops the picker from loading the configured devices itself.
    m_picker->GetConfiguredDevices().Clear();
    m_picker->GetConfiguredDevices().CopyFrom(devices);
}

void TFormGSMDeviceSettings::SetFoundDevices(const TVItemList_SMSServiceStatus &devices)
{
    m_picker->GetFoundDevices().Clear();
    m_picker->GetFoundDevices().CopyFrom(devices);
}

bool TFormGSMDeviceSettings::IsSearchDone() const { return m_picker->IsSearchDone(); }

void TFormGSMDeviceSettings::GetFoundDevices(TVItemList_SMSServiceStatus &devices) const
{
    // The caller's list is not cleared first.
    devices.CopyFrom(m_picker->GetFoundDevices());
}

void TFormGSMDeviceSettings::done(int result)
{
    // The search holds serial ports open: it ends with the dialog, and what
    // it found so far is kept for the caller.
    m_picker->StopSearch();
    // Hiding the picker emits Closed, so PickerClosed runs before the dialog ends.
    m_picker->hide();
    TForm0::done(result);
}

void TFormGSMDeviceSettings::SaveClicked()
{
    if (Save()) {
        // The document is marked finished before accept ends the dialog.
        SetDocumentState(DocumentState::Finished);
        accept();
    }
}

bool TFormGSMDeviceSettings::Save()
{
    TVSMSServiceSettings settings;
    ControlsToSettings(settings);
    const QSqlDatabase db = GetCoreProp() ? GetCoreProp()->Database() : QSqlDatabase();
    // With no database there is nothing to compare the code with, so the save stops before any
    // checks.
    if (!db.isValid()) {
        MessageBox::error(this, tr("The device cannot be saved: there is no connection to the SMS database."),
                          QMessageBox::Ok, QMessageBox::NoButton, ErrorCaption());
        return false;
    }
    TVDBItemList_SMSServiceSettings devices;
    devices.SetConnection(db);

    // Who already carries the code, if anyone.
    std::optional<QString> ownerRowId;
    if (!settings.GetDeviceCode().isEmpty()) {
        TVSMSServiceSettings owner;
        // The device is looked up under its code. After a successful load, GetID gives the record
        // id of the row that carries the code.
        owner.SetID(settings.GetDeviceCode());
        if (devices.Load(&owner)) {
            ownerRowId = owner.GetID();
        } else if (devices.GetLastError().kind != TVDBErrorKind::NotFound) {
            MessageBox::error(this, tr("The device table cannot be read: %1").arg(devices.GetLastError().text),
                              QMessageBox::Ok, QMessageBox::NoButton, ErrorCaption());
            return false;
        }
    }
    // settings.GetID() is the hidden box's record id, so re-saving the device that owns the code
    // is not a clash.
    const QString problems =
        TVDeviceCodeRules::Problems(settings.GetDeviceCode(), settings.GetCommPortSettings().GetPortName(),
                                    settings.GetID(), ownerRowId);
    if (!problems.isEmpty()) {
        MessageBox::error(this, problems, QMessageBox::Ok, QMessageBox::NoButton, ErrorCaption());
        return false;
    }
    if (!devices.SaveDevice(&settings)) {
        MessageBox::error(this, tr("The device could not be saved: %1").arg(devices.GetLastError().text),
                          QMessageBox::Ok, QMessageBox::NoButton, ErrorCaption());
        return false;
    }
    // Shows the record id that SaveDevice leaves in the settings, so later reads of the controls
    // carry it.
    m_rowId->setText(settings.GetID());
    return true;
}
