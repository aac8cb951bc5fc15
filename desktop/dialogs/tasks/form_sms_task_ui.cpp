// The layout of the task window: its pages, their controls and the log
// grid's pop-up menu. Loading, storing and the handlers are in
// form_sms_task.cpp.

#include "desktop/dialogs/tasks/form_sms_task.h"

#include "desktop/data/form/formutil.h"
#include "desktop/dialogs/tasks/task_log_grid.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Period of the log grid's refresh timer, 30000 ms, which is 30 seconds. It becomes the interval
// of m_logTimer at the end of SetupUi. That code sets the interval but never starts the timer.
constexpr std::chrono::milliseconds kLogRefreshPeriod{30000};

// Sets the Qt object name and hands back the same pointer, typed as W, so a control can be
// created, named and stored in a member in one expression. The name goes through QLatin1String, so
// it must be plain Latin-1 text.
template <class W>
W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// Builds every control of the window, each parented to this window or to one of its children, so
// Qt deletes them with the window. Nothing is loaded or connected to data here. Pages are added in
// a fixed order, so the tab indices are Interval 0, Filter 1, Task 2, GUID 3 and Log 4.
void TFormSMSTask::SetupUi()
{
    setWindowTitle(tr("Task"));
    resize(456, 635);
    auto *layout = new QVBoxLayout(this);

    auto *nameGroup = Named(new QGroupBox(tr("Task Name"), this), "GroupBoxTaskName");
    auto *nameLayout = new QVBoxLayout(nameGroup);
    m_editTaskName = Named(new QLineEdit(nameGroup), "EditTaskName");
    m_editTaskName->setMaxLength(60);
    nameLayout->addWidget(m_editTaskName);
    layout->addWidget(nameGroup);
    // The Enabled check box sits between the name group and the type group, outside any group box.
    m_checkEnabled = Named(new QCheckBox(tr("Enabled Task"), this), "CheckBoxEnabledTask");
    layout->addWidget(m_checkEnabled);

    auto *typeBox = Named(new QGroupBox(tr("Task Type"), this), "RadioGroupTaskType");
    auto *typeLayout = new QHBoxLayout(typeBox);
    m_typeEvent = Named(new QRadioButton(tr("Event Task"), typeBox), "RadioButtonTaskTypeEventTask");
    m_typeInterval = Named(new QRadioButton(tr("Interval Task"), typeBox), "RadioButtonTaskTypeIntervalTask");
    m_typeScheduled =
        Named(new QRadioButton(tr("Scheduled Task"), typeBox), "RadioButtonTaskTypeIntervalTaskRunOnce");
    // The buttons are added without ids, so Qt gives them automatic negative ids, starting at -2,
    // in the order they are added. Code that reads checkedId() must not expect 0..2.
    m_typeGroup = new QButtonGroup(this);
    for (QRadioButton *button : {m_typeEvent, m_typeInterval, m_typeScheduled}) {
        typeLayout->addWidget(button);
        m_typeGroup->addButton(button);
    }
    layout->addWidget(typeBox);
    // Save is created here but added after the tab widget, so it ends up below the pages and
    // aligned right.
    m_buttonSave = Named(new QPushButton(tr("Save"), this), "ButtonSave");

    m_pages = Named(new QTabWidget(this), "PageControlMain");
    // A stretch factor of 1 gives the pages all the extra height when the window grows; the other
    // rows keep their size hints.
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_buttonSave, 0, Qt::AlignRight);

    // Interval / schedule page.
    m_pageInterval = Named(new QWidget(m_pages), "TabSheetIntervalSettings");
    auto *intervalLayout = new QVBoxLayout(m_pageInterval);
    // This group has no title, unlike the other groups in the window.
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
    m_tolerance->setRange(1, 100);
    m_tolerance->setTickInterval(20);
    m_tolerance->setTickPosition(QSlider::TicksBelow);
    // Starts with no text; nothing in this method writes the slider's value into it.
    m_labelTolerance = Named(new QLabel(m_groupTiming), "LabelTimeTolerance");
    timing->addWidget(m_tolerance, 1, 1);
    timing->addWidget(m_labelTolerance, 1, 2);
    m_labelInterval = Named(new QLabel(tr("Interval :"), m_groupTiming), "LabelInterval");
    m_intervalCount = Named(new QSpinBox(m_groupTiming), "SpinEditIntervalTime");
    // The lowest value is 1, so a zero interval cannot be entered; the spin box clamps anything
    // outside 1..kIntervalCountMaximum.
    m_intervalCount->setRange(1, kIntervalCountMaximum);
    m_intervalUnit = Named(new QComboBox(m_groupTiming), "ComboBoxIntervalOrder");
    // The items keep this order, so the current index runs from 0 for seconds to 4 for weeks.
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
    // Each button's id is its position in this array, from 0 for Begin With to 4 for Not Match Any
    // Keyword. Reordering the entries changes which id each type gets; checkedId() is -1 while
    // none is checked.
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
        m_keywordButtons->addButton(button, id++);
    }
    keywordLayout->addWidget(m_keywordOn, 0, 0, 1, 2);
    keywordLayout->addWidget(m_labelKeyword, 1, 0);
    keywordLayout->addWidget(m_keyword, 1, 1);
    keywordLayout->addWidget(m_keywordCase, 2, 1);
    keywordLayout->addWidget(m_keywordTypeGroup, 3, 0, 1, 2);
    filterLayout->addWidget(keywordGroup);

    // Builds one titled group with an Allowed and a Restricted check box, each next to its own
    // Edit button. The four created widgets are written back through the reference parameters into
    // the caller's members. The group is appended to filterLayout, so the groups appear in call
    // order below the keyword group.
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
    // Pushes the three filter groups to the top of the page when it is taller than they need.
    filterLayout->addStretch();
    m_pages->addTab(m_pageFilter, tr("Filter"));

    // Task page: the send and SQL parts.
    m_pageTask = Named(new QWidget(m_pages), "TabSheetTask");
    auto *taskLayout = new QVBoxLayout(m_pageTask);
    // The Send SMS switch is added to the page, not into the settings group it belongs with.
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
    // Both timeouts share the range 5..3600. Until a value is loaded they show 5, because a new
    // spin box's 0 is clamped up to the minimum.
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
    // The GUID tab stays in the widget and keeps index 3; it is only hidden. The Log tab is the
    // fourth tab the user sees but still has index 4.
    m_pages->setTabVisible(m_pages->indexOf(m_pageGuid), false);

    m_pageLog = Named(new QWidget(m_pages), "TabSheetLog");
    auto *logLayout = new QVBoxLayout(m_pageLog);
    m_gridLog = Named(new QTableView(m_pageLog), "DBGridLog");
    // Whole rows are selected, with shift and control extending the selection, and cells can never
    // be edited in place.
    m_gridLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_gridLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    logLayout->addWidget(m_gridLog);
    m_pages->addTab(m_pageLog, tr("Log"));
    // The model is only created here; nothing in this method sets it on m_gridLog.
    m_logModel = new TVTaskLogModel(this);
    // Must run after m_gridLog exists, because the menu is parented to the grid and listens to its
    // context-menu signal.
    BuildLogMenu();
    m_logTimer = Named(new QTimer(this), "ThreadedTimer1");
    m_logTimer->setInterval(kLogRefreshPeriod);
}

// Builds the log grid's pop-up menu and connects each action. The three view actions are kept in
// members; Refresh, Select All and Delete are only wired here.
void TFormSMSTask::BuildLogMenu()
{
    // Parented to the grid, so the menu is deleted together with it.
    m_logMenu = Named(new QMenu(m_gridLog), "PopupMenuGridLog");
    m_actionViewInbox = Named(m_logMenu->addAction(tr("View SMS Input (Inbox)...")), "ViewSMSInputInbox1");
    m_actionViewOutbox = Named(m_logMenu->addAction(tr("View SMS Output(Outbox)...")), "Open1");
    m_actionViewSQL = Named(m_logMenu->addAction(tr("View Executed Task SQL...")), "ViewExecutedTaskSQL1");
    m_logMenu->addSeparator();
    QAction *refresh = Named(m_logMenu->addAction(tr("Refresh...")), "Refresh1");
    m_logMenu->addSeparator();
    QAction *selectAll = Named(m_logMenu->addAction(tr("Select All")), "SelectAll1");
    QAction *remove = Named(m_logMenu->addAction(tr("Delete")), "Delete1");
    // Each view action passes the log column that holds the message id, together with the form
    // mode in which to open that message.
    connect(m_actionViewInbox, &QAction::triggered, this,
            [this] { OpenLogMessage(QStringLiteral("INPUTINBOXID"), FormMode::ViewInboxSms); });
    connect(m_actionViewOutbox, &QAction::triggered, this,
            [this] { OpenLogMessage(QStringLiteral("OUTPUTOUTBOXID"), FormMode::OpenOutboxSms); });
    // Runs ThreadedTimer1Timer at once, without waiting for the next timer period.
    connect(refresh, &QAction::triggered, this, &TFormSMSTask::ThreadedTimer1Timer);
    connect(selectAll, &QAction::triggered, this, [this] {
        // selectionModel() is null while the view has no model, so Select All then does nothing.
        if (QItemSelectionModel *selection = m_gridLog->selectionModel())
            TVFormUtil::SelectAllRows(*selection);
    });
    connect(remove, &QAction::triggered, this, &TFormSMSTask::DeleteLogRows);
    // With CustomContextMenu the grid emits customContextMenuRequested instead of showing a menu
    // of its own. The position it sends is in viewport coordinates.
    m_gridLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_gridLog, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Runs before the menu appears, so anything it changes in the actions is already visible
        // when the menu opens.
        PopupMenuGridLogPopup();
        // The position is mapped from the viewport, not from the grid, because that is where the
        // signal's point comes from. popup() returns at once and does not block.
        m_logMenu->popup(m_gridLog->viewport()->mapToGlobal(at));
    });
}
