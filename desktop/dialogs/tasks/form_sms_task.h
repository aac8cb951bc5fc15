#pragma once

#include "desktop/main/form0.h"

#include <QPointer>
#include <QVariantList>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimeEdit;
class QAction;
class QMenu;
class QTimer;
class QWidget;
class TVGridColumnsProxy;
class TVTaskLogModel;
class TVCompositeTask;
class TVDBItemList_CompositeTask;

// The task editor: one stored task with its schedule, keyword, sender and
// device filters, the switches of its send and SQL parts, stored as a whole
// (row and member lists) by "Save". FormModes: EditTask (the key is the
// TASKID), NewTask, NewTaskCopy (a copy of the task with the key, stored
// under a new id and name).
class TFormSMSTask : public TForm0 {
    Q_OBJECT
public:
    explicit TFormSMSTask(const Args &args);
    ~TFormSMSTask() override;

    TVCompositeTask &GetTask() const { return *m_task; }

    // Writes the controls into the task (no database access).
    void StoreControls(TVCompositeTask &task) const;
    // Stores the task; false (with the reason shown) when it was not stored.
    bool StoreTask(TVCompositeTask &task);

    // The log's rows and its pop-up menu (as it stands after the last
    // pop-up); the menu's actions are named for tests.
    TVTaskLogModel &GetLogModel() const { return *m_logModel; }
    QMenu *GetLogMenu() const { return m_logMenu; }
    // What the pop-up does before it shows: enables its commands for the
    // current log row.
    void PopupMenuGridLogPopup();
    // The 30-second refresh of the log.
    void ThreadedTimer1Timer();

    // Whether Save would store anything else than what the editor opened
    // with: a control changed, or the send settings, a filter list or the
    // SQL script edited in their windows.
    bool HasUnsavedEdits() const;

protected:
    void SetupForm() override;
    // Escape closes the editor only when no edit would be lost: it has no
    // question to ask about unsaved edits, so with any it stays open (Save
    // stores them; the close box leaves without storing).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SetupUi();
    void ConnectHandlers();
    void LoadControls(const TVCompositeTask &task);
    void SetTaskType(int mode);
    void SetIntervalUnitLimits(int unit);
    void EnableKeywordFilter(bool on);
    void EnableSendSMS(bool on);
    void EnableSQLScript(bool on);
    void EnableCustomConnection(bool on);
    void SetKeywordButton(int button);
    int CheckedKeywordButton() const;
    QString NewTaskName();
    void ButtonSaveClick();
    void ButtonSendSMSSettingsClick();
    void ButtonSQLScriptClick();
    void ButtonSQLSsriptCustomConnectionStringClick();
    void UpdateSaveButton();
    void BuildLogMenu();
    void FilterLog();
    void ShowLogColumns(bool timerTask);
    void OpenLogMessage(const QString &field, FormMode mode);
    void DeleteLogRows();
    int CurrentLogRow() const;

    // What Save would store now, in the form that compares (see
    // TVDBItemList_CompositeTask::EditableValues).
    QVariantList EditedValues() const;

    std::unique_ptr<TVDBItemList_CompositeTask> m_tasks;
    std::unique_ptr<TVCompositeTask> m_task;
    // EditedValues as the editor opened.
    QVariantList m_openedValues;

    QLineEdit *m_editTaskName = nullptr;
    QCheckBox *m_checkEnabled = nullptr;
    QRadioButton *m_typeEvent = nullptr;
    QRadioButton *m_typeInterval = nullptr;
    QRadioButton *m_typeScheduled = nullptr;
    QButtonGroup *m_typeGroup = nullptr;
    QPushButton *m_buttonSave = nullptr;
    QTabWidget *m_pages = nullptr;
    QWidget *m_pageInterval = nullptr;
    QWidget *m_pageFilter = nullptr;
    QWidget *m_pageTask = nullptr;
    QWidget *m_pageGuid = nullptr;
    QWidget *m_pageLog = nullptr;

    QGroupBox *m_groupTiming = nullptr;
    QLabel *m_labelNextExecute = nullptr;
    QDateEdit *m_nextDate = nullptr;
    QTimeEdit *m_nextTime = nullptr;
    QSlider *m_tolerance = nullptr;
    QLabel *m_labelTolerance = nullptr;
    QLabel *m_labelInterval = nullptr;
    QSpinBox *m_intervalCount = nullptr;
    QComboBox *m_intervalUnit = nullptr;

    QCheckBox *m_keywordOn = nullptr;
    QLabel *m_labelKeyword = nullptr;
    QLineEdit *m_keyword = nullptr;
    QCheckBox *m_keywordCase = nullptr;
    QGroupBox *m_keywordTypeGroup = nullptr;
    QButtonGroup *m_keywordButtons = nullptr;
    QCheckBox *m_senderAllowed = nullptr;
    QCheckBox *m_senderRestricted = nullptr;
    QCheckBox *m_deviceAllowed = nullptr;
    QCheckBox *m_deviceRestricted = nullptr;
    QPushButton *m_senderAllowedEdit = nullptr;
    QPushButton *m_senderRestrictedEdit = nullptr;
    QPushButton *m_deviceAllowedEdit = nullptr;
    QPushButton *m_deviceRestrictedEdit = nullptr;

    QCheckBox *m_sendSMS = nullptr;
    QGroupBox *m_groupSendSMS = nullptr;
    QPushButton *m_buttonSendSettings = nullptr;
    QCheckBox *m_sqlScriptOn = nullptr;
    QGroupBox *m_groupSQL = nullptr;
    QLabel *m_labelSQLScript = nullptr;
    QLineEdit *m_sqlScript = nullptr;
    QPushButton *m_buttonSQLScript = nullptr;
    QRadioButton *m_useServerConnection = nullptr;
    QRadioButton *m_useCustomConnection = nullptr;
    QLabel *m_labelConnectionString = nullptr;
    QLineEdit *m_connectionString = nullptr;
    QPushButton *m_buttonConnectionString = nullptr;
    QLabel *m_labelConnectionTimeout = nullptr;
    QSpinBox *m_connectionTimeout = nullptr;
    QLabel *m_labelCommandTimeout = nullptr;
    QSpinBox *m_commandTimeout = nullptr;

    QLineEdit *m_editGuid = nullptr;
    QTableView *m_gridLog = nullptr;
    TVTaskLogModel *m_logModel = nullptr;
    TVGridColumnsProxy *m_logColumns = nullptr;
    bool m_logTimerColumns = false;
    // The log is read only for a stored task (FormMode EditTask).
    bool m_logBrowsing = false;
    QMenu *m_logMenu = nullptr;
    QAction *m_actionViewInbox = nullptr;
    QAction *m_actionViewOutbox = nullptr;
    QAction *m_actionViewSQL = nullptr;
    QTimer *m_logTimer = nullptr;
};
