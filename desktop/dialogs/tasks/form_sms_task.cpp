#include "desktop/dialogs/tasks/form_sms_task.h"

#include "desktop/data/form/formutil.h"
#include "desktop/dialogs/common/grid_columns_proxy.h"
#include "desktop/dialogs/messages/formsms.h"
#include "desktop/dialogs/settings/formdbconnection.h"
#include "desktop/dialogs/sql/sqleditor.h"
#include "desktop/dialogs/tasks/formsms_smstask.h"
#include "desktop/dialogs/tasks/task_filter_pickers.h"
#include "desktop/dialogs/tasks/task_log_grid.h"
#include "desktop/dialogs/tasks/task_editor_rules.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/window_interfaces.h"
#include "tasks/composite_task.h"
#include "tasks/db/dbitemlist_compositetask.h"
#include "tasks/db/dbitemlist_tasklog.h"
#include "tasks/task_types.h"

#include <QAction>
#include <QButtonGroup>
#include <QMenu>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace TaskEditorRules;

namespace {

constexpr qint64 kMsPerDay = 86400000;

template <class W>
W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QDateTime TodayAtMidnight()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

} // namespace

TFormSMSTask::TFormSMSTask(const Args &args) : TForm0(args)
{
    SetupUi();
    ConnectHandlers();
}

TFormSMSTask::~TFormSMSTask() = default;

int TFormSMSTask::CurrentLogRow() const
{
    const QModelIndex current = m_gridLog->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TFormSMSTask::PopupMenuGridLogPopup()
{
    const int row = CurrentLogRow();
    m_actionViewOutbox->setEnabled(m_logModel->RawValue(row, QStringLiteral("OUTPUTOUTBOXID")).isValid());
    m_actionViewInbox->setEnabled(m_logModel->RawValue(row, QStringLiteral("INPUTINBOXID")).isValid());
    m_actionViewSQL->setEnabled(m_logModel->RawValue(row, QStringLiteral("ISEXECSQLSCRIPTEXECUTED")).toInt() == 1);
}

void TFormSMSTask::OpenLogMessage(const QString &field, FormMode mode)
{
    const QVariant id = m_logModel->RawValue(CurrentLogRow(), field);
    if (!id.isValid())
        return;
    std::unique_ptr<TFormSMS> message = TForm0::Create<TFormSMS>(this, {}, id.toString(), mode, GetCoreProp());
    ExecWhenReady(*message);
}

void TFormSMSTask::DeleteLogRows()
{
    const QItemSelectionModel *selection = m_gridLog->selectionModel();
    if (!selection)
        return;
    QString error;
    if (!m_logModel->DeleteRows(GetCoreProp()->Database(), TVFormUtil::SelectedRows(*selection), error))
        MessageBox::error(this, tr("The log entries could not be deleted: %1").arg(error));
    ShowLogColumns(m_logTimerColumns);
}

void TFormSMSTask::ThreadedTimer1Timer()
{
    if (m_logModel->IsActive()) {
        m_logModel->Reopen(GetCoreProp()->Database());
        ShowLogColumns(m_logTimerColumns);
    }
}

void TFormSMSTask::ShowLogColumns(bool timerTask)
{
    m_logTimerColumns = timerTask;
    TVGridColumns columns;
    if (timerTask)
        TVDBItemList_TaskLog::SetTimerGridColumns(columns);
    else
        TVDBItemList_TaskLog::SetEventGridColumns(columns);
    TVGridColumnsProxy *previous = m_logColumns;
    m_logColumns = TVGridColumnsProxy::Show(*m_gridLog, *m_logModel, columns);
    if (previous)
        previous->deleteLater();
}

void TFormSMSTask::FilterLog()
{
    int mode = tmNotSet;
    if (m_typeInterval->isChecked())
        mode = tmInterval;
    else if (m_typeEvent->isChecked())
        mode = tmEvent;
    else if (m_typeScheduled->isChecked())
        mode = tmScheduled;
    if (m_logBrowsing)
        m_logModel->Open(GetCoreProp()->Database(), m_task->GetTaskName(), mode);
    ShowLogColumns(m_logTimerColumns);
}

void TFormSMSTask::ConnectHandlers()
{
    connect(m_buttonSave, &QPushButton::clicked, this, &TFormSMSTask::ButtonSaveClick);
    connect(m_typeEvent, &QRadioButton::clicked, this, [this] { SetTaskType(tmEvent); });
    connect(m_typeInterval, &QRadioButton::clicked, this, [this] { SetTaskType(tmInterval); });
    connect(m_typeScheduled, &QRadioButton::clicked, this, [this] { SetTaskType(tmScheduled); });
    connect(m_intervalUnit, &QComboBox::activated, this, &TFormSMSTask::SetIntervalUnitLimits);
    connect(m_tolerance, &QSlider::valueChanged, this,
            [this](int value) { m_labelTolerance->setText(QString::number(value) + QLatin1Char('%')); });
    connect(m_keywordOn, &QCheckBox::clicked, this, &TFormSMSTask::EnableKeywordFilter);
    const std::pair<QCheckBox *, QPushButton *> lists[] = {{m_senderAllowed, m_senderAllowedEdit},
                                                           {m_senderRestricted, m_senderRestrictedEdit},
                                                           {m_deviceAllowed, m_deviceAllowedEdit},
                                                           {m_deviceRestricted, m_deviceRestrictedEdit}};
    for (const auto &[box, button] : lists)
        connect(box, &QCheckBox::toggled, button, &QPushButton::setEnabled);
    connect(m_sendSMS, &QCheckBox::clicked, this, &TFormSMSTask::EnableSendSMS);
    connect(m_buttonSendSettings, &QPushButton::clicked, this, &TFormSMSTask::ButtonSendSMSSettingsClick);
    connect(m_sqlScriptOn, &QCheckBox::clicked, this, &TFormSMSTask::EnableSQLScript);
    connect(m_useServerConnection, &QRadioButton::clicked, this, [this] { EnableCustomConnection(false); });
    connect(m_useCustomConnection, &QRadioButton::clicked, this, [this] { EnableCustomConnection(true); });
    connect(m_editTaskName, &QLineEdit::textChanged, this, &TFormSMSTask::UpdateSaveButton);
    connect(m_buttonSQLScript, &QPushButton::clicked, this, &TFormSMSTask::ButtonSQLScriptClick);
    connect(m_buttonConnectionString, &QPushButton::clicked, this,
            &TFormSMSTask::ButtonSQLSsriptCustomConnectionStringClick);
    connect(m_senderAllowedEdit, &QPushButton::clicked, this, [this] {
        TaskFilterLists::EditSenderFilter(this, GetCoreProp()->Database(), m_task->GetSenderWhiteList(),
                                          tr("Sender Filter Allowed List"));
    });
    connect(m_senderRestrictedEdit, &QPushButton::clicked, this, [this] {
        TaskFilterLists::EditSenderFilter(this, GetCoreProp()->Database(), m_task->GetSenderBlackList(),
                                          tr("Sender Filter Restricted List"));
    });
    connect(m_deviceAllowedEdit, &QPushButton::clicked, this, [this] {
        TaskFilterLists::EditDeviceFilter(this, GetCoreProp()->Database(), m_task->GetDeviceWhiteList(),
                                          tr("Device Filter Allowed List"));
    });
    connect(m_deviceRestrictedEdit, &QPushButton::clicked, this, [this] {
        TaskFilterLists::EditDeviceFilter(this, GetCoreProp()->Database(), m_task->GetDeviceBlackList(),
                                          tr("Device Filter Restricted List"));
    });
    connect(m_logTimer, &QTimer::timeout, this, &TFormSMSTask::ThreadedTimer1Timer);
}

void TFormSMSTask::UpdateSaveButton()
{
    m_buttonSave->setEnabled(!m_editTaskName->text().isEmpty());
}

void TFormSMSTask::ButtonSQLScriptClick()
{
    // The editor starts from the text in the box and lists the tables of
    // the connection the radio buttons choose now.
    m_task->SetDBTaskSQLScript(m_sqlScript->text());
    m_task->SetDBTaskConnectionString(m_connectionString->text());
    m_task->SetDBTaskUseServerDBConnection(m_useServerConnection->isChecked());
    TFormSQLEditor::EditDBTaskScript(this, GetCoreProp(), *m_task);
    m_sqlScript->setText(m_task->GetDBTaskSQLScript());
}

void TFormSMSTask::ButtonSQLSsriptCustomConnectionStringClick()
{
    TFormDBConnection::EditInBox(this, GetCoreProp(), *m_connectionString);
}

void TFormSMSTask::SetupForm()
{
    m_tasks = std::make_unique<TVDBItemList_CompositeTask>();
    m_tasks->SetConnection(GetCoreProp()->Database());
    m_task = std::make_unique<TVCompositeTask>();
    m_task->SetID(TVBase::NewGuidText());

    const FormMode mode = GetMode();
    if (mode == FormMode::EditTask || mode == FormMode::NewTaskCopy) {
        m_task->SetID(GetKey());
        if (!m_tasks->Load(m_task.get()))
            return;
        if (mode == FormMode::NewTaskCopy) {
            m_task->SetID(TVBase::NewGuidText());
            m_task->SetTaskName(NewTaskName());
        } else {
            m_logBrowsing = true;
        }
        if (IsEventTaskMode(m_task->GetTaskMode()))
            m_task->SetNextExecCycle(TodayAtMidnight());
    } else if (mode == FormMode::NewTask) {
        m_task->SetTaskName(NewTaskName());
        m_task->SetNextExecCycle(TodayAtMidnight());
    } else {
        return;
    }
    LoadControls(*m_task);
    m_openedValues = EditedValues();
    m_logTimer->start();
    SetReady();
}

QVariantList TFormSMSTask::EditedValues() const
{
    // The controls as Save writes them over the task, and the task itself,
    // whose send settings and member lists the other windows edit directly.
    TVCompositeTask controls;
    StoreControls(controls);
    return m_tasks->EditableValues(controls) + m_tasks->EditableValues(*m_task);
}

bool TFormSMSTask::HasUnsavedEdits() const
{
    return IsReady() && EditedValues() != m_openedValues;
}

void TFormSMSTask::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel) && HasUnsavedEdits()) {
        event->accept();
        return;
    }
    TForm0::keyPressEvent(event);
}

QString TFormSMSTask::NewTaskName()
{
    QStringList names;
    m_tasks->GetColumnValues(QStringLiteral("TASKNAME"), names);
    return TaskEditorRules::NewTaskName(names);
}

void TFormSMSTask::LoadControls(const TVCompositeTask &task)
{
    m_editTaskName->setText(task.GetTaskName());
    m_editGuid->setText(task.GetID());
    m_checkEnabled->setChecked(task.GetTaskEnabled());
    SetTaskType(task.GetTaskMode());

    const int unit = ChooseIntervalUnit(task.GetInterval());
    SetIntervalUnitLimits(unit);
    m_intervalUnit->setCurrentIndex(unit);
    m_intervalCount->setValue(ClampIntervalCount(unit, IntervalToCount(unit, task.GetInterval()), kIntervalCountMaximum));

    const QDateTime next = task.GetNextExecCycle().isValid() ? task.GetNextExecCycle() : TodayAtMidnight();
    m_nextDate->setDate(next.date());
    m_nextTime->setTime(next.time());
    m_tolerance->setValue(task.GetCycleTolerance());
    m_labelTolerance->setText(QString::number(m_tolerance->value()) + QLatin1Char('%'));

    m_keyword->setText(task.GetKeywordFilter());
    const KeywordFilterControls keyword = KeywordControlsForType(task.GetKeywordFilterType());
    m_keywordOn->setChecked(keyword.filterOn);
    m_keywordCase->setChecked(keyword.caseSensitive);
    SetKeywordButton(keyword.button);
    m_senderAllowed->setChecked(task.GetUseSenderWhiteList());
    m_senderRestricted->setChecked(task.GetUseSenderBlackList());
    m_deviceAllowed->setChecked(task.GetUseDeviceWhiteList());
    m_deviceRestricted->setChecked(task.GetUseDeviceBlackList());
    EnableKeywordFilter(keyword.filterOn);
    const std::pair<QCheckBox *, QPushButton *> lists[] = {{m_senderAllowed, m_senderAllowedEdit},
                                                           {m_senderRestricted, m_senderRestrictedEdit},
                                                           {m_deviceAllowed, m_deviceAllowedEdit},
                                                           {m_deviceRestricted, m_deviceRestrictedEdit}};
    for (const auto &[box, button] : lists)
        button->setEnabled(box->isChecked());

    m_sendSMS->setChecked(task.GetEnableSMSTask());
    EnableSendSMS(task.GetEnableSMSTask());
    m_sqlScriptOn->setChecked(task.GetEnableDBTask());
    m_sqlScript->setText(task.GetDBTaskSQLScript());
    m_useServerConnection->setChecked(task.GetDBTaskUseServerDBConnection());
    m_useCustomConnection->setChecked(!task.GetDBTaskUseServerDBConnection());
    m_connectionString->setText(task.GetDBTaskConnectionString());
    m_commandTimeout->setValue(task.GetDBTaskCommandTimeout());
    m_connectionTimeout->setValue(task.GetDBTaskConnectionTimeout());
    EnableSQLScript(task.GetEnableDBTask());
    UpdateSaveButton();
}

void TFormSMSTask::SetTaskType(int mode)
{
    // The send-settings window reads the mode from the task at once.
    m_task->SetTaskMode(mode);
    const int intervalIndex = m_pages->indexOf(m_pageInterval);
    const int filterIndex = m_pages->indexOf(m_pageFilter);
    if (mode == tmNotSet) {
        m_pages->setEnabled(false);
        m_pages->setTabVisible(filterIndex, false);
        m_pages->setTabVisible(intervalIndex, false);
        m_pages->setCurrentWidget(m_pageTask);
    } else if (IsTimerTaskMode(mode)) {
        m_pages->setEnabled(true);
        const bool interval = mode == tmInterval;
        (interval ? m_typeInterval : m_typeScheduled)->setChecked(true);
        m_pages->setTabVisible(filterIndex, false);
        m_pages->setTabVisible(intervalIndex, true);
        m_pages->setCurrentWidget(m_pageInterval);
        m_labelInterval->setVisible(interval);
        m_intervalUnit->setVisible(interval);
        m_intervalCount->setVisible(interval);
        m_pages->setTabText(intervalIndex, interval ? tr("Interval") : tr("Schedule"));
        m_labelNextExecute->setText(interval ? tr("Next Execute on:") : tr("Execute on:"));
        m_groupTiming->setTitle(interval ? tr("Interval settings:") : tr("Schedule settings:"));
        m_logTimerColumns = true;
        m_actionViewInbox->setVisible(false);
    } else {
        m_pages->setEnabled(true);
        m_typeEvent->setChecked(true);
        m_pages->setTabVisible(filterIndex, true);
        m_pages->setCurrentWidget(m_pageFilter);
        m_pages->setTabVisible(intervalIndex, false);
        m_logTimerColumns = false;
        m_actionViewInbox->setVisible(true);
    }
    FilterLog();
}

void TFormSMSTask::SetIntervalUnitLimits(int unit)
{
    const int count = ClampIntervalCount(unit, m_intervalCount->value(), kIntervalCountMaximum);
    m_intervalCount->setMinimum(IntervalUnitMinimum(unit));
    m_intervalCount->setValue(count);
}

void TFormSMSTask::SetKeywordButton(int button)
{
    if (QAbstractButton *chosen = m_keywordButtons->button(button)) {
        chosen->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none is wanted here.
    m_keywordButtons->setExclusive(false);
    for (QAbstractButton *each : m_keywordButtons->buttons())
        each->setChecked(false);
    m_keywordButtons->setExclusive(true);
}

int TFormSMSTask::CheckedKeywordButton() const
{
    return m_keywordButtons->checkedId();
}

void TFormSMSTask::EnableKeywordFilter(bool on)
{
    if (on && CheckedKeywordButton() == kbNone)
        SetKeywordButton(kbBeginWith);
    if (!on) {
        SetKeywordButton(kbNone);
        m_keywordCase->setChecked(false);
    }
    for (QWidget *widget : std::initializer_list<QWidget *>{m_labelKeyword, m_keyword, m_keywordCase, m_keywordTypeGroup})
        widget->setEnabled(on);
}

void TFormSMSTask::EnableSendSMS(bool on)
{
    m_groupSendSMS->setEnabled(on);
    m_buttonSendSettings->setEnabled(on);
}

void TFormSMSTask::EnableSQLScript(bool on)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{m_groupSQL, m_labelSQLScript, m_sqlScript,
                                                            m_buttonSQLScript, m_useServerConnection,
                                                            m_useCustomConnection})
        widget->setEnabled(on);
    EnableCustomConnection(on && m_useCustomConnection->isChecked());
}

void TFormSMSTask::EnableCustomConnection(bool on)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{m_labelConnectionString, m_labelConnectionTimeout,
                                                            m_connectionTimeout, m_labelCommandTimeout,
                                                            m_commandTimeout, m_connectionString,
                                                            m_buttonConnectionString})
        widget->setEnabled(on);
}

void TFormSMSTask::ButtonSendSMSSettingsClick()
{
    std::unique_ptr<TFormSMS_SMSTask> settings = TForm0::Create<TFormSMS_SMSTask>(
        this, {}, {}, FormMode::TaskSendProperties, GetCoreProp(), *m_task);
    // It is ready even without devices (it says so itself); closing it is the
    // only way out, so whatever it holds reaches the task.
    ExecWhenReady(*settings);
    settings->StoreToTask(*m_task);
}

void TFormSMSTask::StoreControls(TVCompositeTask &task) const
{
    task.SetTaskName(m_editTaskName->text());
    task.SetTaskEnabled(m_checkEnabled->isChecked());
    int mode = tmNotSet;
    if (m_typeScheduled->isChecked())
        mode = tmScheduled;
    else if (m_typeInterval->isChecked())
        mode = tmInterval;
    else if (m_typeEvent->isChecked())
        mode = tmEvent;
    task.SetTaskMode(mode);

    const int unit = m_intervalUnit->currentIndex();
    const double interval = m_intervalCount->value() * (unit < 0 ? 1.0 : UnitLengthInDays(unit));
    task.SetInterval(interval);
    const QDateTime next(m_nextDate->date(), m_nextTime->time());
    task.SetNextExecCycle(next);
    task.SetLastExecCycle(next.addMSecs(-qint64(std::llround(interval * double(kMsPerDay)))));
    task.SetCycleTolerance(m_tolerance->value());

    task.SetKeywordFilter(m_keyword->text());
    task.SetKeywordFilterType(
        KeywordTypeForControls({m_keywordOn->isChecked(), m_keywordCase->isChecked(), CheckedKeywordButton()}));
    task.SetUseSenderWhiteList(m_senderAllowed->isChecked());
    task.SetUseSenderBlackList(m_senderRestricted->isChecked());
    task.SetUseDeviceWhiteList(m_deviceAllowed->isChecked());
    task.SetUseDeviceBlackList(m_deviceRestricted->isChecked());

    task.SetEnableSMSTask(m_sendSMS->isChecked());
    task.SetEnableDBTask(m_sqlScriptOn->isChecked());
    task.SetDBTaskSQLScript(m_sqlScript->text());
    task.SetDBTaskUseServerDBConnection(m_useServerConnection->isChecked());
    task.SetDBTaskConnectionString(m_connectionString->text());
    task.SetDBTaskCommandTimeout(m_commandTimeout->value());
    task.SetDBTaskConnectionTimeout(m_connectionTimeout->value());
}

bool TFormSMSTask::StoreTask(TVCompositeTask &task)
{
    QString error;
    switch (SaveTask(GetCoreProp()->Database(), task, error)) {
    case SaveOutcome::Saved:
        m_editGuid->setText(task.GetID());
        return true;
    case SaveOutcome::NameTaken:
        MessageBox::error(this, DuplicateNameText(task.GetTaskName()));
        return false;
    case SaveOutcome::Failed:
        break;
    }
    MessageBox::error(this, tr("The task could not be saved: %1").arg(error));
    return false;
}

void TFormSMSTask::ButtonSaveClick()
{
    const QString previousName = m_task->GetTaskName();
    StoreControls(*m_task);
    if (!StoreTask(*m_task))
        return;
    if (TVMainWindowCalls *main = GetCoreProp()->GetMainForm())
        main->RequestListRefresh(int(GetMode()));

    // A task whose name changed starts with an empty log: the log refers to
    // tasks by name.
    QStringList names;
    if (m_tasks->GetColumnValues(QStringLiteral("TASKNAME"), names) &&
        !names.contains(previousName, Qt::CaseInsensitive)) {
        TVDBItemList_TaskLog log;
        log.SetConnection(GetCoreProp()->Database());
        log.DeleteByTaskName(previousName);
    }
    SetDocumentState(DocumentState::Finished);
    accept();
}
