/*
 * The task editor window. SetupUi builds pages for timing, keyword and sender/device filters, the
 * send and SQL actions, a hidden GUID page and a log grid, and ConnectHandlers wires them.
 * SetupForm loads or creates the TVCompositeTask held in m_task, copies it into the controls with
 * LoadControls and records EditedValues as the baseline that HasUnsavedEdits compares against. The
 * send-settings, SQL and filter-list windows write straight into m_task, while ButtonSaveClick
 * copies the controls over m_task with StoreControls before SaveTask. The log grid reads a
 * TVTaskLogModel that m_logTimer reopens periodically, and its columns follow whether the task is
 * a timer or an event task.
 */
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
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/message_box.h"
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

// The top of the interval spin box and the limit given to ClampIntervalCount.
constexpr int kIntervalCountMaximum = 65535;
// Intervals are kept in days, and this converts them to milliseconds for the last-cycle time.
constexpr qint64 kMsPerDay = 86400000;
// The log grid is reloaded every 30 seconds.
constexpr std::chrono::milliseconds kLogRefreshPeriod{30000};

// Sets the object name and returns the widget, so a widget can be created and named in one
// expression. Its parent still owns it.
template <class W>
W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Midnight at the start of the current day, in local time.
QDateTime TodayAtMidnight()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

} // namespace

TFormSMSTask::TFormSMSTask(const Args &args) : TForm0(args)
{
    // The handlers connect to widgets that SetupUi creates, so it must run first.
    SetupUi();
    ConnectHandlers();
}

TFormSMSTask::~TFormSMSTask() = default;

void TFormSMSTask::SetupUi()
{
    setWindowTitle(tr("Task"));
    // This is only the starting size; the window can still be resized.
    resize(456, 635);
    auto *layout = new QVBoxLayout(this);

    auto *nameGroup = Named(new QGroupBox(tr("Task Name"), this), "GroupBoxTaskName");
    auto *nameLayout = new QVBoxLayout(nameGroup);
    m_editTaskName = Named(new QLineEdit(nameGroup), "EditTaskName");
    m_editTaskName->setMaxLength(60);
    nameLayout->addWidget(m_editTaskName);
    layout->addWidget(nameGroup);
    m_checkEnabled = Named(new QCheckBox(tr("Enabled Task"), this), "CheckBoxEnabledTask");
    layout->addWidget(m_checkEnabled);

    auto *typeBox = Named(new QGroupBox(tr("Task Type"), this), "RadioGroupTaskType");
    auto *typeLayout = new QHBoxLayout(typeBox);
    m_typeEvent = Named(new QRadioButton(tr("Event Task"), typeBox), "RadioButtonTaskTypeEventTask");
    m_typeInterval = Named(new QRadioButton(tr("Interval Task"), typeBox), "RadioButtonTaskTypeIntervalTask");
    m_typeScheduled =
        Named(new QRadioButton(tr("Scheduled Task"), typeBox), "RadioButtonTaskTypeIntervalTaskRunOnce");
    // The button group makes the three type buttons exclusive.
    m_typeGroup = new QButtonGroup(this);
    for (QRadioButton *button : {m_typeEvent, m_typeInterval, m_typeScheduled}) {
        typeLayout->addWidget(button);
        m_typeGroup->addButton(button);
    }
    layout->addWidget(typeBox);
    // The Save button is created here but added to the layout after the pages, so it sits below
    // them, aligned right.
    m_buttonSave = Named(new QPushButton(tr("Save"), this), "ButtonSave");

    m_pages = Named(new QTabWidget(this), "PageControlMain");
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_buttonSave, 0, Qt::AlignRight);

    // Interval / schedule page.
    m_pageInterval = Named(new QWidget(m_pages), "TabSheetIntervalSettings");
    auto *intervalLayout = new QVBoxLayout(m_pageInterval);
    m_groupTiming = Named(new QGroupBox(m_pageInterval), "GroupBoxIntervalTimingSetings");
    auto *timing = new QGridLayout(m_groupTiming);
    m_labelNextExecute = Named(new QLabel(tr("Next Execute on :"), m_groupTiming), "LabelNextExecute");
    m_nextDate = Named(new QDateEdit(m_groupTiming), "DateTimePickerIntervalNextExecuteDate");
    m_nextDate->setCalendarPopup(true);
    m_nextTime = Named(new QTimeEdit(m_groupTiming), "DateTimePickerIntervalNextExecuteTime");
    m_nextTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    timing->addWidget(m_labelNextExecute, 0, 0);
    timing->addWidget(m_nextDate, 0, 1);
    timing->addWidget(m_nextTime, 0, 2);
    timing->addWidget(new QLabel(tr("Timeout Tolerance (%) :"), m_groupTiming), 1, 0);
    m_tolerance = Named(new QSlider(Qt::Horizontal, m_groupTiming), "TrackBarTimeTolerance");
    // Tolerance runs from 1 to 100 percent. The label beside the slider shows the value followed
    // by '%'.
    m_tolerance->setRange(1, 100);
    m_tolerance->setTickInterval(20);
    m_tolerance->setTickPosition(QSlider::TicksBelow);
    m_labelTolerance = Named(new QLabel(m_groupTiming), "LabelTimeTolerance");
    timing->addWidget(m_tolerance, 1, 1);
    timing->addWidget(m_labelTolerance, 1, 2);
    m_labelInterval = Named(new QLabel(tr("Interval :"), m_groupTiming), "LabelInterval");
    m_intervalCount = Named(new QSpinBox(m_groupTiming), "SpinEditIntervalTime");
    // The minimum is replaced for each unit by SetIntervalUnitLimits.
    m_intervalCount->setRange(1, kIntervalCountMaximum);
    m_intervalUnit = Named(new QComboBox(m_groupTiming), "ComboBoxIntervalOrder");
    // Indices 0 to 4 follow this order. They are the unit numbers that ChooseIntervalUnit,
    // IntervalUnitMinimum and UnitLengthInDays deal in.
    m_intervalUnit->addItems({tr("Seconds"), tr("Minutes"), tr("Hours"), tr("Days"), tr("Weeks")});
    timing->addWidget(m_labelInterval, 2, 0);
    timing->addWidget(m_intervalCount, 2, 1);
    timing->addWidget(m_intervalUnit, 2, 2);
    intervalLayout->addWidget(m_groupTiming);
    intervalLayout->addStretch();
    m_pages->addTab(m_pageInterval, tr("Interval"));

    // Filter page.
    m_pageFilter = Named(new QWidget(m_pages), "TabSheetFilter");
    auto *filterLayout = new QVBoxLayout(m_pageFilter);
    auto *keywordGroup = Named(new QGroupBox(tr("Message Keyword Filter"), m_pageFilter), "GroupBoxKeywordFilter");
    auto *keywordLayout = new QGridLayout(keywordGroup);
    m_keywordOn = Named(new QCheckBox(tr("Use Filter by Keyword Message"), keywordGroup), "CheckBoxKeywordFilterMessage");
    m_labelKeyword = Named(new QLabel(tr("Keyword :"), keywordGroup), "LabelKeyword");
    m_keyword = Named(new QLineEdit(keywordGroup), "EditKeywordFilter");
    m_keyword->setMaxLength(1000);
    m_keywordCase = Named(new QCheckBox(tr("Case Sensitive"), keywordGroup), "CheckBoxKewordFilterCaseSensitive");
    m_keywordTypeGroup = Named(new QGroupBox(tr("Keyword Type"), keywordGroup), "RadioGroupKeywordType");
    auto *typeButtons = new QVBoxLayout(m_keywordTypeGroup);
    m_keywordButtons = new QButtonGroup(this);
    // The buttons get ids 0 to 4 in this order. CheckedKeywordButton returns those ids, and
    // KeywordTypeForControls reads them.
    const std::pair<const char *, QString> keywordTypes[] = {
        {"RadioButtonKeywordBeginWith", tr("Begin With")},
        {"RadioButtonKeywordExactPhrase", tr("Exact Phrase")},
        {"RadioButtonKeywordMatchAny", tr("Match Any Keywords")},
        {"RadioButtonKeywordMatchAll", tr("Match All Keywords")},
        {"RadioButtonKeywordNotMatchAny", tr("Not Match Any Keyword")},
    };
    int id = 0;
    for (const auto &[name, caption] : keywordTypes) {
        auto *button = Named(new QRadioButton(caption, m_keywordTypeGroup), name);
        typeButtons->addWidget(button);
        // Explicit ids are set so checkedId returns the position in keywordTypes, or -1 when no
        // button is checked.
        m_keywordButtons->addButton(button, id++);
    }
    keywordLayout->addWidget(m_keywordOn, 0, 0, 1, 2);
    keywordLayout->addWidget(m_labelKeyword, 1, 0);
    keywordLayout->addWidget(m_keyword, 1, 1);
    keywordLayout->addWidget(m_keywordCase, 2, 1);
    keywordLayout->addWidget(m_keywordTypeGroup, 3, 0, 1, 2);
    filterLayout->addWidget(keywordGroup);

    // Builds one sender or device group. It hands the new widgets back through the reference
    // parameters and appends the group to filterLayout, which it captures.
    const auto listGroup = [&](const QString &title, const char *groupName, const char *allowedName,
                               const char *allowedEdit, const char *restrictedName, const char *restrictedEdit,
                               QCheckBox *&allowed, QPushButton *&allowedButton, QCheckBox *&restricted,
                               QPushButton *&restrictedButton) {
        auto *group = Named(new QGroupBox(title, m_pageFilter), groupName);
        auto *grid = new QGridLayout(group);
        allowed = Named(new QCheckBox(tr("Allowed List"), group), allowedName);
        allowedButton = Named(new QPushButton(tr("Edit..."), group), allowedEdit);
        restricted = Named(new QCheckBox(tr("Restricted List"), group), restrictedName);
        restrictedButton = Named(new QPushButton(tr("Edit..."), group), restrictedEdit);
        grid->addWidget(allowed, 0, 0);
        grid->addWidget(allowedButton, 0, 1);
        grid->addWidget(restricted, 1, 0);
        grid->addWidget(restrictedButton, 1, 1);
        filterLayout->addWidget(group);
    };
    listGroup(tr("Sender Filter"), "GroupBoxSenderFilter", "CheckBoxSenderFilterAllowedList",
              "ButtonSenderFilterAllowedList", "CheckBoxSenderFilterRestrictedList", "ButtonSenderFilterRestrictedList",
              m_senderAllowed, m_senderAllowedEdit, m_senderRestricted, m_senderRestrictedEdit);
    listGroup(tr("Device Filter"), "GroupBoxDeviceFilter", "CheckBoxDeviceFilterAllowedList",
              "ButtonDeviceFilterAllowedList", "CheckBoxDeviceFilterRestrictedList", "ButtonDeviceFilterRestrictedList",
              m_deviceAllowed, m_deviceAllowedEdit, m_deviceRestricted, m_deviceRestrictedEdit);
    filterLayout->addStretch();
    m_pages->addTab(m_pageFilter, tr("Filter"));

    // Task page: the send and SQL parts.
    m_pageTask = Named(new QWidget(m_pages), "TabSheetTask");
    auto *taskLayout = new QVBoxLayout(m_pageTask);
    m_sendSMS = Named(new QCheckBox(tr("Send SMS"), m_pageTask), "CheckBoxSendSMSEnabled");
    m_groupSendSMS = Named(new QGroupBox(tr("Send SMS Settings"), m_pageTask), "GroupBoxSendSMSSettings");
    auto *sendLayout = new QHBoxLayout(m_groupSendSMS);
    m_buttonSendSettings = Named(new QPushButton(tr("SMS Settings..."), m_groupSendSMS), "ButtonSendSMSSettings");
    sendLayout->addWidget(m_buttonSendSettings);
    sendLayout->addStretch();
    taskLayout->addWidget(m_sendSMS);
    taskLayout->addWidget(m_groupSendSMS);

    m_sqlScriptOn = Named(new QCheckBox(tr("Execute SQL Script"), m_pageTask), "CheckBoxSQLScript");
    m_groupSQL = Named(new QGroupBox(tr("Execute SQL"), m_pageTask), "GroupBoxSQLSctript");
    auto *sqlLayout = new QGridLayout(m_groupSQL);
    m_labelSQLScript = Named(new QLabel(tr("SQL Script :"), m_groupSQL), "LabelSQLScript");
    m_sqlScript = Named(new QLineEdit(m_groupSQL), "EditSQLScript");
    m_buttonSQLScript = Named(new QPushButton(QStringLiteral("..."), m_groupSQL), "ButtonSQLScript");
    sqlLayout->addWidget(m_labelSQLScript, 0, 0);
    sqlLayout->addWidget(m_sqlScript, 0, 1);
    sqlLayout->addWidget(m_buttonSQLScript, 0, 2);
    auto *connectionGroup = Named(new QGroupBox(tr("Database Connection"), m_groupSQL), "RadioGroupSQLScriptConnection");
    auto *connectionLayout = new QVBoxLayout(connectionGroup);
    m_useServerConnection = Named(new QRadioButton(tr("Use Server Database Connection"), connectionGroup),
                                  "RadioButtonSLScriptUseServerConnection");
    m_useCustomConnection = Named(new QRadioButton(tr("Custom Database Connection"), connectionGroup),
                                  "RadioButtonSQLScriptUseCustomConnection");
    connectionLayout->addWidget(m_useServerConnection);
    connectionLayout->addWidget(m_useCustomConnection);
    sqlLayout->addWidget(connectionGroup, 1, 0, 1, 3);
    auto *settingsGroup = Named(new QGroupBox(tr("Database Settings"), m_groupSQL), "GroupBoxSQLScriptDatabaseSettings");
    auto *settingsLayout = new QGridLayout(settingsGroup);
    m_labelConnectionString = Named(new QLabel(tr("Connection string :"), settingsGroup), "LabelConnectionString");
    m_connectionString = Named(new QLineEdit(settingsGroup), "EditServerSQLScriptCustomConnectionString");
    m_connectionString->setMaxLength(1000);
    m_buttonConnectionString =
        Named(new QPushButton(QStringLiteral("..."), settingsGroup), "ButtonSQLSsriptCustomConnectionString");
    m_labelConnectionTimeout = Named(new QLabel(tr("Connection Timeout :"), settingsGroup), "LabelConnectionTimeOut");
    m_connectionTimeout = Named(new QSpinBox(settingsGroup), "SpinEditConnectionTimeOut");
    m_labelCommandTimeout = Named(new QLabel(tr("Command Timeout"), settingsGroup), "LabelCommandTimeOut");
    m_commandTimeout = Named(new QSpinBox(settingsGroup), "SpinEditCommandTimeOut");
    // Both timeouts are limited to 5 to 3600.
    for (QSpinBox *box : {m_connectionTimeout, m_commandTimeout})
        box->setRange(5, 3600);
    settingsLayout->addWidget(m_labelConnectionString, 0, 0);
    settingsLayout->addWidget(m_connectionString, 0, 1);
    settingsLayout->addWidget(m_buttonConnectionString, 0, 2);
    settingsLayout->addWidget(m_labelConnectionTimeout, 1, 0);
    settingsLayout->addWidget(m_connectionTimeout, 1, 1);
    settingsLayout->addWidget(m_labelCommandTimeout, 2, 0);
    settingsLayout->addWidget(m_commandTimeout, 2, 1);
    sqlLayout->addWidget(settingsGroup, 2, 0, 1, 3);
    taskLayout->addWidget(m_sqlScriptOn);
    taskLayout->addWidget(m_groupSQL);
    taskLayout->addStretch();
    m_pages->addTab(m_pageTask, tr("Task"));

    m_pageGuid = Named(new QWidget(m_pages), "TabSheetGUID");
    auto *guidLayout = new QVBoxLayout(m_pageGuid);
    m_editGuid = Named(new QLineEdit(m_pageGuid), "EditTaskGUID");
    m_editGuid->setReadOnly(true);
    guidLayout->addWidget(m_editGuid);
    guidLayout->addStretch();
    m_pages->addTab(m_pageGuid, tr("GUID"));
    // The GUID tab is hidden, but its read-only edit is still filled on load and after a save.
    m_pages->setTabVisible(m_pages->indexOf(m_pageGuid), false);

    m_pageLog = Named(new QWidget(m_pages), "TabSheetLog");
    auto *logLayout = new QVBoxLayout(m_pageLog);
    m_gridLog = Named(new QTableView(m_pageLog), "DBGridLog");
    // The log is read-only and selected by whole rows; extended selection lets Delete remove
    // several entries at once.
    m_gridLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_gridLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    logLayout->addWidget(m_gridLog);
    m_pages->addTab(m_pageLog, tr("Log"));
    // The model is attached to the grid only later, through ShowLogColumns.
    m_logModel = new TVTaskLogModel(this);
    BuildLogMenu();
    // The timer is created stopped. SetupForm starts it only after a successful load.
    m_logTimer = Named(new QTimer(this), "ThreadedTimer1");
    m_logTimer->setInterval(kLogRefreshPeriod);
}

void TFormSMSTask::BuildLogMenu()
{
    m_logMenu = Named(new QMenu(m_gridLog), "PopupMenuGridLog");
    m_actionViewInbox = Named(m_logMenu->addAction(tr("View SMS Input (Inbox)...")), "ViewSMSInputInbox1");
    m_actionViewOutbox = Named(m_logMenu->addAction(tr("View SMS Output(Outbox)...")), "Open1");
    m_actionViewSQL = Named(m_logMenu->addAction(tr("View Executed Task SQL...")), "ViewExecutedTaskSQL1");
    m_logMenu->addSeparator();
    QAction *refresh = Named(m_logMenu->addAction(tr("Refresh...")), "Refresh1");
    m_logMenu->addSeparator();
    QAction *selectAll = Named(m_logMenu->addAction(tr("Select All")), "SelectAll1");
    QAction *remove = Named(m_logMenu->addAction(tr("Delete")), "Delete1");
    // Both view actions open the message whose id is stored in the named column of the current log
    // row.
    connect(m_actionViewInbox, &QAction::triggered, this,
            [this] { OpenLogMessage(QStringLiteral("INPUTINBOXID"), FormMode::ViewInboxSms); });
    connect(m_actionViewOutbox, &QAction::triggered, this,
            [this] { OpenLogMessage(QStringLiteral("OUTPUTOUTBOXID"), FormMode::OpenOutboxSms); });
    // Refresh runs the same handler as the timer.
    connect(refresh, &QAction::triggered, this, &TFormSMSTask::ThreadedTimer1Timer);
    // Selects every row through the grid's selection model, when there is one.
    connect(selectAll, &QAction::triggered, this, [this] {
        if (QItemSelectionModel *selection = m_gridLog->selectionModel())
            TVFormUtil::SelectAllRows(*selection);
    });
    connect(remove, &QAction::triggered, this, &TFormSMSTask::DeleteLogRows);
    m_gridLog->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions are enabled for the current row before the menu shows. The request position is
    // in viewport coordinates, hence the viewport's mapToGlobal.
    connect(m_gridLog, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenuGridLogPopup();
        m_logMenu->popup(m_gridLog->viewport()->mapToGlobal(at));
    });
}

int TFormSMSTask::CurrentLogRow() const
{
    const QModelIndex current = m_gridLog->currentIndex();
    // -1 when no cell is current. Callers pass this value to RawValue unchanged.
    return current.isValid() ? current.row() : -1;
}

void TFormSMSTask::PopupMenuGridLogPopup()
{
    const int row = CurrentLogRow();
    // Outbox and inbox views are enabled only when the row holds a valid id. The SQL view is
    // enabled only when ISEXECSQLSCRIPTEXECUTED is 1.
    m_actionViewOutbox->setEnabled(m_logModel->RawValue(row, QStringLiteral("OUTPUTOUTBOXID")).isValid());
    m_actionViewInbox->setEnabled(m_logModel->RawValue(row, QStringLiteral("INPUTINBOXID")).isValid());
    m_actionViewSQL->setEnabled(m_logModel->RawValue(row, QStringLiteral("ISEXECSQLSCRIPTEXECUTED")).toInt() == 1);
}

void TFormSMSTask::OpenLogMessage(const QString &field, FormMode mode)
{
    const QVariant id = m_logModel->RawValue(CurrentLogRow(), field);
    // Nothing opens when the row has no id in that column.
    if (!id.isValid())
        return;
    // The message window is keyed by the id's text, shown in the given mode, and freed when this
    // returns.
    std::unique_ptr<TFormSMS> message = TForm0::Create<TFormSMS>(this, {}, id.toString(), mode, GetCoreProp());
    ExecWhenReady(*message);
}

void TFormSMSTask::DeleteLogRows()
{
    const QItemSelectionModel *selection = m_gridLog->selectionModel();
    if (!selection)
        return;
    QString error;
    // The selected rows are deleted from the core database. A failure is reported, and the grid is
    // redrawn either way.
    if (!m_logModel->DeleteRows(GetCoreProp()->Database(), TVFormUtil::SelectedRows(*selection), error))
        MessageBox::error(this, tr("The log entries could not be deleted: %1").arg(error));
    ShowLogColumns(m_logTimerColumns);
}

void TFormSMSTask::ThreadedTimer1Timer()
{
    // The model is active only after FilterLog opened it for an existing task, so for new tasks
    // and copies both the timer and Refresh do nothing.
    if (m_logModel->IsActive()) {
        m_logModel->Reopen(GetCoreProp()->Database());
        ShowLogColumns(m_logTimerColumns);
    }
}

void TFormSMSTask::ShowLogColumns(bool timerTask)
{
    // The column kind is kept so that timer refreshes and deletions redraw with the same columns.
    m_logTimerColumns = timerTask;
    TVGridColumns columns;
    if (timerTask)
        TVDBItemList_TaskLog::SetTimerGridColumns(columns);
    else
        TVDBItemList_TaskLog::SetEventGridColumns(columns);
    TVGridColumnsProxy *previous = m_logColumns;
    // The new proxy is shown before the old one goes. deleteLater defers its deletion until
    // control returns to the event loop.
    m_logColumns = TVGridColumnsProxy::Show(*m_gridLog, *m_logModel, columns);
    if (previous)
        previous->deleteLater();
}

void TFormSMSTask::FilterLog()
{
    // The log mode comes from the checked type button, or tmNotSet when none is checked.
    int mode = tmNotSet;
    if (m_typeInterval->isChecked())
        mode = tmInterval;
    else if (m_typeEvent->isChecked())
        mode = tmEvent;
    else if (m_typeScheduled->isChecked())
        mode = tmScheduled;
    // Only a task edited in EditTask mode has its log opened, by task name. The columns are
    // rebuilt either way.
    if (m_logBrowsing)
        m_logModel->Open(GetCoreProp()->Database(), m_task->GetTaskName(), mode);
    ShowLogColumns(m_logTimerColumns);
}

void TFormSMSTask::ConnectHandlers()
{
    connect(m_buttonSave, &QPushButton::clicked, this, &TFormSMSTask::ButtonSaveClick);
    // These connect to clicked, not toggled, so setChecked calls inside SetTaskType do not call it
    // again.
    connect(m_typeEvent, &QRadioButton::clicked, this, [this] { SetTaskType(tmEvent); });
    connect(m_typeInterval, &QRadioButton::clicked, this, [this] { SetTaskType(tmInterval); });
    connect(m_typeScheduled, &QRadioButton::clicked, this, [this] { SetTaskType(tmScheduled); });
    // activated fires only on a choice the user makes, not on setCurrentIndex in LoadControls.
    connect(m_intervalUnit, &QComboBox::activated, this, &TFormSMSTask::SetIntervalUnitLimits);
    connect(m_tolerance, &QSlider::valueChanged, this,
            [this](int value) { m_labelTolerance->setText(QString::number(value) + QLatin1Char('%')); });
    // clicked is not emitted by setChecked, so LoadControls calls EnableKeywordFilter itself.
    connect(m_keywordOn, &QCheckBox::clicked, this, &TFormSMSTask::EnableKeywordFilter);
    const std::pair<QCheckBox *, QPushButton *> lists[] = {{m_senderAllowed, m_senderAllowedEdit},
                                                           {m_senderRestricted, m_senderRestrictedEdit},
                                                           {m_deviceAllowed, m_deviceAllowedEdit},
                                                           {m_deviceRestricted, m_deviceRestrictedEdit}};
    // toggled fires only on a real change. LoadControls therefore also sets each Edit button
    // directly, covering lists that stay unchecked.
    for (const auto &[box, button] : lists)
        connect(box, &QCheckBox::toggled, button, &QPushButton::setEnabled);
    connect(m_sendSMS, &QCheckBox::clicked, this, &TFormSMSTask::EnableSendSMS);
    connect(m_buttonSendSettings, &QPushButton::clicked, this, &TFormSMSTask::ButtonSendSMSSettingsClick);
    connect(m_sqlScriptOn, &QCheckBox::clicked, this, &TFormSMSTask::EnableSQLScript);
    connect(m_useServerConnection, &QRadioButton::clicked, this, [this] { EnableCustomConnection(false); });
    connect(m_useCustomConnection, &QRadioButton::clicked, this, [this] { EnableCustomConnection(true); });
    // Save is enabled only while the name is not empty.
    connect(m_editTaskName, &QLineEdit::textChanged, this, &TFormSMSTask::UpdateSaveButton);
    connect(m_buttonSQLScript, &QPushButton::clicked, this, &TFormSMSTask::ButtonSQLScriptClick);
    connect(m_buttonConnectionString, &QPushButton::clicked, this,
            &TFormSMSTask::ButtonSQLSsriptCustomConnectionStringClick);
    // The list editors change m_task's lists directly. Those changes reach the database on Save
    // and count in EditedValues through the m_task half.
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
    // Each tick reloads the log the same way Refresh does.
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
    // The connection choice is copied as well, so the editor lists the tables of the database
    // currently selected in the controls.
    m_task->SetDBTaskConnectionString(m_connectionString->text());
    m_task->SetDBTaskUseServerDBConnection(m_useServerConnection->isChecked());
    // This blocks until the editor closes. The script it saved into m_task is then copied back
    // into the box.
    TFormSQLEditor::EditDBTaskScript(this, GetCoreProp(), *m_task);
    m_sqlScript->setText(m_task->GetDBTaskSQLScript());
}

void TFormSMSTask::ButtonSQLSsriptCustomConnectionStringClick()
{
    // The connection window edits the text of the box in place.
    TFormDBConnection::EditInBox(this, GetCoreProp(), *m_connectionString);
}

void TFormSMSTask::SetupForm()
{
    // The task list, on the core database, serves loading, name suggestions and EditableValues.
    m_tasks = std::make_unique<TVDBItemList_CompositeTask>();
    m_tasks->SetConnection(GetCoreProp()->Database());
    m_task = std::make_unique<TVCompositeTask>();
    // A new task gets a fresh id. The edit modes replace it with the key below.
    m_task->SetID(TVBase::NewGuidText());

    const FormMode mode = GetMode();
    if (mode == FormMode::EditTask || mode == FormMode::NewTaskCopy) {
        m_task->SetID(GetKey());
        // If loading fails the form returns before SetReady.
        if (!m_tasks->Load(m_task.get()))
            return;
        if (mode == FormMode::NewTaskCopy) {
            // A copy gets a new id and a new name, and leaves log browsing off, since the log
            // belongs to the source task.
            m_task->SetID(TVBase::NewGuidText());
            m_task->SetTaskName(NewTaskName());
        } else {
            m_logBrowsing = true;
        }
        // For event tasks the next cycle is reset to today's midnight.
        if (IsEventTaskMode(m_task->GetTaskMode()))
            m_task->SetNextExecCycle(TodayAtMidnight());
    } else if (mode == FormMode::NewTask) {
        m_task->SetTaskName(NewTaskName());
        m_task->SetNextExecCycle(TodayAtMidnight());
    } else {
        // Any other mode loads nothing and the form is not marked ready.
        return;
    }
    LoadControls(*m_task);
    // The baseline is taken after LoadControls, which itself changes m_task through SetTaskType.
    m_openedValues = EditedValues();
    // The log refresh starts only once a task is loaded.
    m_logTimer->start();
    SetReady();
}

QVariantList TFormSMSTask::EditedValues() const
{
    // The controls as Save writes them over the task, and the task itself,
    // whose send settings and member lists the other windows edit directly.
    TVCompositeTask controls;
    // A scratch task takes the control values, so m_task is left untouched.
    StoreControls(controls);
    // Both halves count: a change in either the controls or m_task makes the lists differ.
    return m_tasks->EditableValues(controls) + m_tasks->EditableValues(*m_task);
}

bool TFormSMSTask::HasUnsavedEdits() const
{
    // A form that is not ready never reports unsaved edits.
    return IsReady() && EditedValues() != m_openedValues;
}

void TFormSMSTask::keyPressEvent(QKeyEvent *event)
{
    // With unsaved edits, the cancel key (Escape) is swallowed so the window stays open. Otherwise
    // TForm0 handles the key.
    if (event->matches(QKeySequence::Cancel) && HasUnsavedEdits()) {
        event->accept();
        return;
    }
    TForm0::keyPressEvent(event);
}

QString TFormSMSTask::NewTaskName()
{
    QStringList names;
    // The new name is chosen from the names already in the task list.
    m_tasks->GetColumnValues(QStringLiteral("TASKNAME"), names);
    return TaskEditorRules::NewTaskName(names);
}

void TFormSMSTask::LoadControls(const TVCompositeTask &task)
{
    m_editTaskName->setText(task.GetTaskName());
    m_editGuid->setText(task.GetID());
    m_checkEnabled->setChecked(task.GetTaskEnabled());
    // Sets the pages, writes the mode into m_task and reopens the log.
    SetTaskType(task.GetTaskMode());

    const int unit = ChooseIntervalUnit(task.GetInterval());
    // The unit's minimum is set before the value, so the old minimum cannot clamp it. The count is
    // also clamped to 65535.
    SetIntervalUnitLimits(unit);
    m_intervalUnit->setCurrentIndex(unit);
    m_intervalCount->setValue(ClampIntervalCount(unit, IntervalToCount(unit, task.GetInterval()), kIntervalCountMaximum));

    // A missing next-cycle time shows as today's midnight.
    const QDateTime next = task.GetNextExecCycle().isValid() ? task.GetNextExecCycle() : TodayAtMidnight();
    m_nextDate->setDate(next.date());
    m_nextTime->setTime(next.time());
    m_tolerance->setValue(task.GetCycleTolerance());
    // Set directly, since valueChanged is not emitted when the value does not change.
    m_labelTolerance->setText(QString::number(m_tolerance->value()) + QLatin1Char('%'));

    m_keyword->setText(task.GetKeywordFilter());
    // The stored type is split into three controls: filter on, case sensitive and the chosen
    // button.
    const KeywordFilterControls keyword = KeywordControlsForType(task.GetKeywordFilterType());
    m_keywordOn->setChecked(keyword.filterOn);
    m_keywordCase->setChecked(keyword.caseSensitive);
    SetKeywordButton(keyword.button);
    m_senderAllowed->setChecked(task.GetUseSenderWhiteList());
    m_senderRestricted->setChecked(task.GetUseSenderBlackList());
    m_deviceAllowed->setChecked(task.GetUseDeviceWhiteList());
    m_deviceRestricted->setChecked(task.GetUseDeviceBlackList());
    // Turning on with no button checked picks Begin With; turning off clears the button and the
    // case box.
    EnableKeywordFilter(keyword.filterOn);
    const std::pair<QCheckBox *, QPushButton *> lists[] = {{m_senderAllowed, m_senderAllowedEdit},
                                                           {m_senderRestricted, m_senderRestrictedEdit},
                                                           {m_deviceAllowed, m_deviceAllowedEdit},
                                                           {m_deviceRestricted, m_deviceRestrictedEdit}};
    for (const auto &[box, button] : lists)
        button->setEnabled(box->isChecked());

    m_sendSMS->setChecked(task.GetEnableSMSTask());
    // setChecked does not emit clicked, so the enabling is done explicitly.
    EnableSendSMS(task.GetEnableSMSTask());
    m_sqlScriptOn->setChecked(task.GetEnableDBTask());
    m_sqlScript->setText(task.GetDBTaskSQLScript());
    m_useServerConnection->setChecked(task.GetDBTaskUseServerDBConnection());
    m_useCustomConnection->setChecked(!task.GetDBTaskUseServerDBConnection());
    m_connectionString->setText(task.GetDBTaskConnectionString());
    m_commandTimeout->setValue(task.GetDBTaskCommandTimeout());
    m_connectionTimeout->setValue(task.GetDBTaskConnectionTimeout());
    // Runs after the radio buttons are set, because it reads m_useCustomConnection.
    EnableSQLScript(task.GetEnableDBTask());
    // textChanged does not fire when the name is unchanged, so the Save state is set here.
    UpdateSaveButton();
}

void TFormSMSTask::SetTaskType(int mode)
{
    // The send-settings window reads the mode from the task at once.
    m_task->SetTaskMode(mode);
    const int intervalIndex = m_pages->indexOf(m_pageInterval);
    const int filterIndex = m_pages->indexOf(m_pageFilter);
    // With no type set, every page is disabled, the interval and filter tabs are hidden, and the
    // Task page is shown.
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
        // Interval and scheduled tasks share one page; only interval tasks show the count and
        // unit.
        m_labelInterval->setVisible(interval);
        m_intervalUnit->setVisible(interval);
        m_intervalCount->setVisible(interval);
        m_pages->setTabText(intervalIndex, interval ? tr("Interval") : tr("Schedule"));
        m_labelNextExecute->setText(interval ? tr("Next Execute on:") : tr("Execute on:"));
        m_groupTiming->setTitle(interval ? tr("Interval settings:") : tr("Schedule settings:"));
        // Timer modes use the timer log columns and hide the inbox view; event tasks use the event
        // columns and show it.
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
    // Reopens the log and redraws it with the column kind chosen above.
    FilterLog();
}

void TFormSMSTask::SetIntervalUnitLimits(int unit)
{
    // The count is clamped for the new unit before the minimum changes, then written back.
    const int count = ClampIntervalCount(unit, m_intervalCount->value(), kIntervalCountMaximum);
    m_intervalCount->setMinimum(IntervalUnitMinimum(unit));
    m_intervalCount->setValue(count);
}

void TFormSMSTask::SetKeywordButton(int button)
{
    // A valid id checks that button. kbNone, or any id without a button, unchecks them all.
    if (QAbstractButton *chosen = m_keywordButtons->button(button)) {
        chosen->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none is wanted here.
    m_keywordButtons->setExclusive(false);
    for (QAbstractButton *each : m_keywordButtons->buttons())
        each->setChecked(false);
    // Exclusivity is restored so the user's clicks still leave one button checked.
    m_keywordButtons->setExclusive(true);
}

int TFormSMSTask::CheckedKeywordButton() const
{
    return m_keywordButtons->checkedId();
}

void TFormSMSTask::EnableKeywordFilter(bool on)
{
    // Turning the filter on with nothing chosen picks Begin With; turning it off clears the choice
    // and the case box.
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
    // The custom connection fields are enabled only while the SQL script is on and the custom
    // connection is chosen.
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
    // The send-settings window is opened on m_task in TaskSendProperties mode.
    std::unique_ptr<TFormSMS_SMSTask> settings = TForm0::Create<TFormSMS_SMSTask>(
        this, {}, {}, FormMode::TaskSendProperties, GetCoreProp(), *m_task);
    // It is ready even without devices (it says so itself); closing it is the
    // only way out, so whatever it holds reaches the task.
    ExecWhenReady(*settings);
    // Whatever the window holds is written into m_task, which Save later stores.
    settings->StoreToTask(*m_task);
}

void TFormSMSTask::StoreControls(TVCompositeTask &task) const
{
    task.SetTaskName(m_editTaskName->text());
    task.SetTaskEnabled(m_checkEnabled->isChecked());
    // The type buttons are exclusive, so at most one matches.
    int mode = tmNotSet;
    if (m_typeScheduled->isChecked())
        mode = tmScheduled;
    else if (m_typeInterval->isChecked())
        mode = tmInterval;
    else if (m_typeEvent->isChecked())
        mode = tmEvent;
    task.SetTaskMode(mode);

    const int unit = m_intervalUnit->currentIndex();
    // The interval is kept in days. With no unit selected, the count is taken as days.
    const double interval = m_intervalCount->value() * (unit < 0 ? 1.0 : UnitLengthInDays(unit));
    task.SetInterval(interval);
    const QDateTime next(m_nextDate->date(), m_nextTime->time());
    task.SetNextExecCycle(next);
    // The last cycle is one interval before the next. For example, an interval of 0.5 days is
    // 43200000 ms, so the last cycle is 12 hours before the next.
    task.SetLastExecCycle(next.addMSecs(-qint64(std::llround(interval * double(kMsPerDay)))));
    task.SetCycleTolerance(m_tolerance->value());

    task.SetKeywordFilter(m_keyword->text());
    // The three keyword controls are combined into one stored type.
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
        // The id is shown on the hidden GUID page after a successful save.
        m_editGuid->setText(task.GetID());
        return true;
    case SaveOutcome::NameTaken:
        // A duplicate name gets its own message and the window stays open.
        MessageBox::error(this, DuplicateNameText(task.GetTaskName()));
        return false;
    case SaveOutcome::Failed:
        break;
    }
    // A failure falls through to a general message with the error text.
    MessageBox::error(this, tr("The task could not be saved: %1").arg(error));
    return false;
}

void TFormSMSTask::ButtonSaveClick()
{
    // The name is read before StoreControls replaces it, for the log check below.
    const QString previousName = m_task->GetTaskName();
    // The controls are copied over m_task, keeping the send settings and lists that other windows
    // already wrote into it.
    StoreControls(*m_task);
    if (!StoreTask(*m_task))
        return;
    // The main window is asked to refresh its list, with the form mode passed along.
    if (TForm1 *main = GetCoreProp()->GetMainForm())
        main->RequestListRefresh(int(GetMode()));

    // A task whose name changed starts with an empty log: the log refers to
    // tasks by name.
    QStringList names;
    // Log rows are deleted only when the names could be read and the previous name is no longer
    // among them, compared without regard to case.
    if (m_tasks->GetColumnValues(QStringLiteral("TASKNAME"), names) &&
        !names.contains(previousName, Qt::CaseInsensitive)) {
        TVDBItemList_TaskLog log;
        log.SetConnection(GetCoreProp()->Database());
        log.DeleteByTaskName(previousName);
    }
    // The document is marked finished and the window closes as accepted.
    SetDocumentState(DocumentState::Finished);
    accept();
}
