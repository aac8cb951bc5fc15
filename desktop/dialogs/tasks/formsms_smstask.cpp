/*
 * Edits the SMS-sending part of a composite task by adding controls to the message window's
 * compose layout. These cover the sending device, the source of the text (typed, a field of an SQL
 * query, or the received message), the query's connection, auto reply, and the recipients. The
 * constructor only builds and connects the controls. SetupForm then adapts the layout to the
 * task's mode and loads the task, and StoreToTask copies the controls back into a task. m_task is
 * a reference to the caller's task: LoadFromTask and EditMessageSQL write into it directly. Field
 * names for the query are looked up in the background, and a run counter drops every answer except
 * the latest.
 */
#include "desktop/dialogs/tasks/formsms_smstask.h"

#include "desktop/dialogs/common/background_call.h"
#include "desktop/dialogs/settings/formdbconnection.h"
#include "desktop/dialogs/sql/sqleditor.h"
#include "desktop/dialogs/tasks/query_field_lookup.h"
#include "store/db/db_connection.h"

#include "desktop/data/grid/offlinedataset_recipient.h"
#include "desktop/dialogs/messages/formsms_ui.h"
#include "desktop/main/coreprop.h"
#include "core/settings/programsettings.h"
#include "tasks/composite_task.h"
#include "tasks/task_types.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, so a control is created, named and stored in
// one expression.
template <class W>
W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// Keeps only a reference to the task, so the task must outlive the window. The constructor adds
// controls but reads nothing from the task; loading happens in SetupForm.
TFormSMS_SMSTask::TFormSMS_SMSTask(const Args &args, TVCompositeTask &task) : TFormSMS(args), m_task(task)
{
    BuildTaskControls();
}

TFormSMS_SMSTask::~TFormSMS_SMSTask() = default;

// Each host panel taken from GetControls() must already have a layout, because the new groups are
// appended with layout()->addWidget.
void TFormSMS_SMSTask::BuildTaskControls()
{
    TFormSMSControls &ui = GetControls();

    auto *deviceGroup = Named(new QGroupBox(tr("Device for Sending SMS"), ui.PanelTask_SendByDevice),
                              "RadioGroupTaskSendByDevice");
    auto *deviceLayout = new QHBoxLayout(deviceGroup);
    m_replySameDevice = Named(new QRadioButton(tr("Reply using same Device"), deviceGroup),
                              "RadioButtonReplyUsingSameDeviceCode");
    m_specifyDevice = Named(new QRadioButton(tr("Specify device code"), deviceGroup), "RadioButtonSpecifyDeviceCode");
    deviceLayout->addWidget(m_replySameDevice);
    deviceLayout->addWidget(m_specifyDevice);
    ui.PanelTask_SendByDevice->layout()->addWidget(deviceGroup);

    auto *messageGroup = Named(new QGroupBox(tr("SMS Message"), ui.CoolBarTaskMessage), "RadioGroupTaskMessage");
    auto *messageLayout = new QHBoxLayout(messageGroup);
    m_specifyMessage = Named(new QRadioButton(tr("Specify Message"), messageGroup), "RadioButtonSpecifyMessage");
    m_fieldFromQuery = Named(new QRadioButton(tr("Field value from SQL Query"), messageGroup),
                             "RadioButtonFieldValueFromSQLQuery");
    m_incomingMessage = Named(new QRadioButton(tr("Incoming Message"), messageGroup), "RadioButtonIncomingMessage");
    // These three buttons are in no QButtonGroup. They are kept mutually exclusive only because
    // they share the parent messageGroup and radio buttons are auto-exclusive.
    for (QRadioButton *button : {m_specifyMessage, m_fieldFromQuery, m_incomingMessage})
        messageLayout->addWidget(button);
    ui.CoolBarTaskMessage->layout()->addWidget(messageGroup);

    QWidget *sqlGroup = ui.GroupBoxTaskSQFieldValueMessage;
    // Created without a parent. It is handed to the group's existing box layout below, which takes
    // ownership of it.
    auto *sqlGrid = new QGridLayout;
    m_messageSQL = Named(new QLineEdit(sqlGroup), "EditTaskSQLQueryMessage");
    m_messageSQLEdit = Named(new QPushButton(QStringLiteral("..."), sqlGroup), "ButtonTaskSQLQueryEdit");
    auto *fieldName = Named(new TVDropDownComboBox(sqlGroup), "ComboBoxTaskSQLQueryFieldName");
    // The field list is refilled each time the drop-down is opened, from the query text at that
    // moment.
    fieldName->SetOnDropDown([this] { FillFieldNames(); });
    m_fieldName = fieldName;
    // Editable, so a field name can be typed even when no lookup has answered.
    m_fieldName->setEditable(true);
    sqlGrid->addWidget(new QLabel(tr("SQL Query :"), sqlGroup), 0, 0);
    sqlGrid->addWidget(m_messageSQL, 0, 1);
    sqlGrid->addWidget(m_messageSQLEdit, 0, 2);
    sqlGrid->addWidget(new QLabel(tr("Field Name :"), sqlGroup), 1, 0);
    sqlGrid->addWidget(m_fieldName, 1, 1, 1, 2);
    auto *connectionGroup = Named(new QGroupBox(tr("Database Connection"), sqlGroup), "RadioGroupTaskSQLQueryConnection");
    auto *connectionLayout = new QVBoxLayout(connectionGroup);
    m_useServerConnection = Named(new QRadioButton(tr("Use Server Database Connection"), connectionGroup),
                                  "RadioButtonTaskSQLQueryUseServerDBConnection");
    m_useCustomConnection = Named(new QRadioButton(tr("Custom Database Connection"), connectionGroup),
                                  "RadioButtonTaskSQLQueryCustomDBConnection");
    connectionLayout->addWidget(m_useServerConnection);
    connectionLayout->addWidget(m_useCustomConnection);
    sqlGrid->addWidget(connectionGroup, 2, 0, 1, 3);
    auto *settingsGroup = Named(new QGroupBox(tr("Database Settings"), sqlGroup), "GroupBoxTaskSQLQueryDatabaseSettings");
    auto *settingsLayout = new QHBoxLayout(settingsGroup);
    m_customConnectionString = Named(new QLineEdit(settingsGroup), "EditTaskSQLQueryCustomConnectionString");
    m_customConnectionStringEdit =
        Named(new QPushButton(QStringLiteral("..."), settingsGroup), "ButtonTaskSQLQueryCustomConnectionString");
    settingsLayout->addWidget(new QLabel(tr("Connection string :"), settingsGroup));
    settingsLayout->addWidget(m_customConnectionString);
    settingsLayout->addWidget(m_customConnectionStringEdit);
    sqlGrid->addWidget(settingsGroup, 3, 0, 1, 3);
    // The cast assumes the group's existing layout is a QBoxLayout; the grid goes below whatever
    // that layout already holds.
    qobject_cast<QBoxLayout *>(sqlGroup->layout())->addLayout(sqlGrid);

    m_autoReply = Named(new QCheckBox(tr("Send to SMS Sender (auto reply)"), ui.CoolBarTaskRecipient),
                        "CheckBoxSMSRecipient_AutoReply");
    ui.CoolBarTaskRecipient->layout()->addWidget(m_autoReply);

    // These handlers use clicked, which only a user's click emits; setChecked does not. That is
    // why LoadFromTask calls ShowTaskMessageSource and EnableDeviceChoice itself.
    connect(m_specifyMessage, &QRadioButton::clicked, this, [this] { ShowTaskMessageSource(mtPlainText); });
    connect(m_fieldFromQuery, &QRadioButton::clicked, this, [this] { ShowTaskMessageSource(mtSQLField); });
    connect(m_incomingMessage, &QRadioButton::clicked, this, [this] { ShowTaskMessageSource(mtReceivedText); });
    connect(m_replySameDevice, &QRadioButton::clicked, this, [this] { EnableDeviceChoice(drmReceivingDevice); });
    connect(m_specifyDevice, &QRadioButton::clicked, this, [this] { EnableDeviceChoice(drmTaskDevice); });
    connect(m_messageSQLEdit, &QPushButton::clicked, this, &TFormSMS_SMSTask::EditMessageSQL);
    connect(m_customConnectionStringEdit, &QPushButton::clicked, this, &TFormSMS_SMSTask::EditConnectionString);
}

// Order matters: the base class sets up first, then this window hides or shows its parts and fits
// its size to them, and only then are the task's values loaded into the controls.
void TFormSMS_SMSTask::SetupForm()
{
    TFormSMS::SetupForm();
    SetupTaskLayout();
    FitSize();
    LoadFromTask(m_task);
}

void TFormSMS_SMSTask::SetupTaskLayout()
{
    TFormSMSControls &ui = GetControls();
    // Timer tasks have no received message, so the recipient bar and the inbox tag menu are hidden
    // and the incoming-message choice is disabled.
    const bool timerTask = IsTimerTaskMode(m_task.GetTaskMode());
    if (timerTask) {
        resize(width(), 439);
        ui.CoolBarTaskRecipient->hide();
        setWindowTitle(tr("Send SMS Properties (Interval Task)"));
        ui.PMenuVariableTagInbox->menuAction()->setVisible(false);
        m_incomingMessage->setEnabled(false);
    } else {
        ui.PMenuVariableTagInbox->menuAction()->setVisible(true);
        ui.PanelTask_SendByDevice->show();
        resize(width(), 554);
        ui.CoolBarTaskRecipient->show();
        setWindowTitle(tr("Send SMS Properties (Event Task)"));
    }
    ui.CoolBarTaskMessage->show();
    // The window only edits the task: none of its own commands apply.
    for (QWidget *widget : std::initializer_list<QWidget *>{ui.ToolBarMainMenu, ui.ToolButtonSendPriority,
                                                            ui.ToolButtonOptions, ui.ToolButtonSeparator,
                                                            ui.PanelScheduled, ui.PanelSubject})
        widget->hide();
}

// Besides filling the controls, this writes into the given task: a timer task's reply mode and
// message type are overwritten there.
void TFormSMS_SMSTask::LoadFromTask(TVCompositeTask &task)
{
    TFormSMSControls &ui = GetControls();
    ShowTaskMessageSource(task.GetSMSMessageType());
    // The device is chosen in this order: the task's saved code, the only entry in the list, the
    // settings' default for new messages, and otherwise no selection. Example: with the list A, B,
    // a saved code C and a default of B, the index becomes 1. If the default is not in the list
    // either, findText gives -1 and nothing is selected.
    const int found = ui.ComboBoxDevice->findText(task.GetSMSDeviceCode());
    if (found >= 0) {
        ui.ComboBoxDevice->setCurrentIndex(found);
    } else if (ui.ComboBoxDevice->count() == 1) {
        ui.ComboBoxDevice->setCurrentIndex(0);
    } else {
        const TVProgramSettings_Vantrel20 *settings = GetCoreProp() ? GetCoreProp()->GetSettings() : nullptr;
        ui.ComboBoxDevice->setCurrentIndex(
            settings ? ui.ComboBoxDevice->findText(settings->GetNewSMSDefaultDeviceCode()) : -1);
    }
    m_messageSQL->setText(task.GetSMSMessageSQLScript());
    m_customConnectionString->setText(task.GetSMSConnectionString());
    m_fieldName->setEditText(task.GetSMSMessageTableFieldName());
    ui.MemoMessage->setPlainText(task.GetSMSMessagePlainText());
    (task.GetSMSUseDefaultDBConnection() ? m_useServerConnection : m_useCustomConnection)->setChecked(true);

    // Timer tasks always send through the chosen device, and have no
    // received message to take the text from.
    if (IsTimerTaskMode(task.GetTaskMode())) {
        task.SetSMSDeviceReplyMode(drmTaskDevice);
        task.SetSMSMessageType(mtPlainText);
    }
    const int replyMode = task.GetSMSDeviceReplyMode();
    // A reply mode other than these two leaves both buttons unchecked, but it is still passed to
    // EnableDeviceChoice.
    if (replyMode == drmReceivingDevice)
        m_replySameDevice->setChecked(true);
    else if (replyMode == drmTaskDevice)
        m_specifyDevice->setChecked(true);
    EnableDeviceChoice(replyMode);

    const int type = task.GetSMSMessageType();
    QRadioButton *const typeButtons[] = {m_specifyMessage, m_fieldFromQuery, m_incomingMessage};
    // The array is indexed by the stored type value, so its order must follow the type values. A
    // value outside 0..2 checks no button.
    if (type >= 0 && type < 3)
        typeButtons[type]->setChecked(true);
    ShowTaskMessageSource(type);

    m_autoReply->setChecked(task.GetReplyToSender());
    GetRecipientDataSet().AddItems(task.GetRecipients(), false);
}

void TFormSMS_SMSTask::StoreToTask(TVCompositeTask &task)
{
    TFormSMSControls &ui = GetControls();
    // Any state other than "same device" is stored as the task device, including the case where
    // neither button is checked.
    task.SetSMSDeviceReplyMode(m_replySameDevice->isChecked() ? drmReceivingDevice : drmTaskDevice);
    task.SetSMSDeviceCode(ui.ComboBoxDevice->currentText());
    // Incoming message wins over the SQL field, which wins over plain text. With no button checked
    // the type is plain text.
    task.SetSMSMessageType(m_incomingMessage->isChecked() ? mtReceivedText
                           : m_fieldFromQuery->isChecked() ? mtSQLField
                                                           : mtPlainText);
    task.SetSMSMessagePlainText(GetMessageText());
    task.SetSMSMessageSQLScript(m_messageSQL->text());
    task.SetSMSMessageTableFieldName(m_fieldName->currentText());
    task.SetSMSConnectionString(m_customConnectionString->text());
    // With neither connection button checked, this stores the default connection.
    task.SetSMSUseDefaultDBConnection(!m_useCustomConnection->isChecked());
    // Emptied first, so afterwards the task holds only the recipients the grid saves now.
    task.GetRecipients().Clear();
    task.SetReplyToSender(m_autoReply->isChecked());
    GetRecipientDataSet().SaveToList(task.GetRecipients());
}

// Writes the box's script and connection into m_task before the editor opens, so those values
// change in the task even if the window is later left without StoreToTask. The edited script is
// then copied back into the box.
void TFormSMS_SMSTask::EditMessageSQL()
{
    // The editor starts from the text as it stands in the box, on the
    // connection the radio buttons choose now.
    m_task.SetSMSMessageSQLScript(m_messageSQL->text());
    m_task.SetSMSConnectionString(m_customConnectionString->text());
    m_task.SetSMSUseDefaultDBConnection(m_useServerConnection->isChecked());
    TFormSQLEditor::EditSMSMessageScript(this, GetCoreProp(), m_task);
    m_messageSQL->setText(m_task.GetSMSMessageSQLScript());
}

void TFormSMS_SMSTask::EditConnectionString()
{
    // The connection dialog reads and rewrites the line edit in place; nothing is stored in the
    // task here.
    TFormDBConnection::EditInBox(this, GetCoreProp(), *m_customConnectionString);
}

QString TFormSMS_SMSTask::QueryConnectionString() const
{
    if (!m_useServerConnection->isChecked())
        return m_customConnectionString->text();
    // The server's database: as the settings name it, else the one this
    // window works on (the settings' empty string is the default file the
    // window opened).
    const TVCoreProp *context = GetCoreProp();
    if (!context)
        return {};
    if (const TVProgramSettings_Vantrel20 *settings = context->GetSettings()) {
        const QString text = settings->GetServerSettings().GetDBConnectionSettings().GetConnectionString();
        // A setting that holds only blanks counts as unset, so the current connection's string is
        // used instead.
        if (!text.trimmed().isEmpty())
            return text;
    }
    const TVDBConnection *connection = context->GetConnection();
    return connection ? connection->GetConnectionString() : QString();
}

// Does nothing, and leaves the pending flag as it was, when the chosen connection string is blank.
void TFormSMS_SMSTask::FillFieldNames()
{
    const QString connectionString = QueryConnectionString();
    if (connectionString.trimmed().isEmpty())
        return;
    const QString sql = m_messageSQL->text();
    // Only the latest lookup's answer counts.
    const int run = ++m_fieldLookupRun;
    m_fieldLookupPending = true;
    TVBackgroundCalls::Run<TVQueryFieldList>(
        this, [connectionString, sql] { return TVQueryFieldList::Look(connectionString, sql); },
        [this, run](const TVQueryFieldList &found) {
            if (run != m_fieldLookupRun)
                return;
            m_fieldLookupPending = false;
            // A failed lookup still clears the pending flag but leaves the list as it was.
            if (!found.listed)
                return;
            // Saved first because clear() empties the editable text too; the typed name is put
            // back after the new items are added.
            const QString text = m_fieldName->currentText();
            m_fieldName->clear();
            m_fieldName->addItems(found.fields);
            m_fieldName->setEditText(text);
        });
}
