#include "task_editor_fixture.h"

TEST_P(TaskEditorJourneyTest, NewIntervalTaskIsStoredWithItsSchedule)
{
    TFormSMSTask &editor = Open(FormMode::NewTask);
    ASSERT_TRUE(editor.IsReady());
    // A new task opens named "TASK-1" as an event task.
    EXPECT_EQ(Find<QLineEdit>("EditTaskName")->text(), QStringLiteral("TASK-1"));
    EXPECT_TRUE(Find<QRadioButton>("RadioButtonTaskTypeEventTask")->isChecked());

    Retype(Find<QLineEdit>("EditTaskName"), QStringLiteral("Morning report"));
    // One click leaves the task enabled when stored, so a new task starts with this box unchecked.
    Click("CheckBoxEnabledTask");
    Click("RadioButtonTaskTypeIntervalTask");
    auto *pages = Find<QTabWidget>("PageControlMain");
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TabSheetIntervalSettings"));
    // Switching to an interval task shows its settings page and hides the filter page, since
    // filters belong to event tasks.
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Find<QWidget>("TabSheetFilter"))));

    // From the default of one day two steps up the list is "Minutes".
    auto *unit = Find<QComboBox>("ComboBoxIntervalOrder");
    EXPECT_EQ(unit->currentText(), QStringLiteral("Days"));
    QTest::keyClick(unit, Qt::Key_Up);
    QTest::keyClick(unit, Qt::Key_Up);
    ASSERT_EQ(unit->currentText(), QStringLiteral("Minutes"));
    // Retype selects all with Ctrl+A and deletes before typing, so the box holds 15 and not the
    // old value with 15 appended.
    Retype(Find<QSpinBox>("SpinEditIntervalTime"), QStringLiteral("15"));
    Find<QDateEdit>("DateTimePickerIntervalNextExecuteDate")->setDate(QDate(2030, 5, 6));
    Find<QTimeEdit>("DateTimePickerIntervalNextExecuteTime")->setTime(QTime(7, 30, 0));
    ShowPage("TabSheetTask");
    Click("CheckBoxSendSMSEnabled");
    Click("ButtonSave");

    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    const QString id = IdOfName(QStringLiteral("Morning report"));
    ASSERT_FALSE(id.isEmpty());
    std::unique_ptr<TVCompositeTask> stored = LoadStoredTask(id);
    EXPECT_EQ(stored->GetTaskMode(), tmInterval);
    EXPECT_TRUE(stored->GetTaskEnabled());
    EXPECT_TRUE(stored->GetEnableSMSTask());
    EXPECT_FALSE(stored->GetEnableDBTask());
    // The interval is stored in days: 15 minutes is 15 / 1440 ≈ 0.0104167 of a day.
    EXPECT_NEAR(stored->GetInterval(), 15.0 / 1440, 1e-9);
    EXPECT_EQ(stored->GetNextExecCycle(), QDateTime(QDate(2030, 5, 6), QTime(7, 30)));
    // The last run is one interval before the next: 07:30 minus 15 minutes is 07:15.
    EXPECT_EQ(stored->GetLastExecCycle(), QDateTime(QDate(2030, 5, 6), QTime(7, 15)));
    EXPECT_EQ(stored->GetKeywordFilterType(), kfBeginWith) << "a new task's filter is on with Begin With";
    // No list was edited, so no member row is written for the task.
    for (const char *table : {"TASKRECIPIENTLIST", "TASKSENDERFILTER", "TASKDEVICEFILTER"})
        EXPECT_EQ(Count(QLatin1String(table), id), 0) << table;
}

TEST_P(TaskEditorJourneyTest, AutoReplyWithKeywordAndListFiltersStoresItsMembers)
{
    TFormSMSTask &editor = Open(FormMode::NewTask);
    ASSERT_TRUE(editor.IsReady());
    Retype(Find<QLineEdit>("EditTaskName"), QStringLiteral("Price reply"));
    Click("CheckBoxEnabledTask");
    ShowPage("TabSheetFilter");
    auto *keywordOn = Find<QCheckBox>("CheckBoxKeywordFilterMessage");
    // Off and on again: the type falls back to "Begin With" and is then chosen.
    Click("CheckBoxKeywordFilterMessage");
    EXPECT_FALSE(keywordOn->isChecked());
    EXPECT_FALSE(Find<QLineEdit>("EditKeywordFilter")->isEnabled());
    Click("CheckBoxKeywordFilterMessage");
    EXPECT_TRUE(Find<QRadioButton>("RadioButtonKeywordBeginWith")->isChecked());
    QTest::keyClicks(Find<QLineEdit>("EditKeywordFilter"), QStringLiteral("PRICE;INFO"));
    // Case-sensitive together with Match Any is stored as kfMatchAnyCase.
    Click("CheckBoxKewordFilterCaseSensitive");
    Click("RadioButtonKeywordMatchAny");
    // Each list's edit button is enabled only while its list's check box is checked.
    EXPECT_FALSE(Find<QPushButton>("ButtonSenderFilterAllowedList")->isEnabled());
    Click("CheckBoxSenderFilterAllowedList");
    EXPECT_TRUE(Find<QPushButton>("ButtonSenderFilterAllowedList")->isEnabled());
    Click("CheckBoxDeviceFilterRestrictedList");
    ShowPage("TabSheetTask");
    Click("CheckBoxSendSMSEnabled");

    // The lists and the send part are edited on the task object by the
    // list pickers and the send-settings window.
    TVCompositeTask &task = editor.GetTask();
    task.SetReplyToSender(true);
    task.SetSMSMessagePlainText(QStringLiteral("Prices at example.org"));
    // Copy count 2. The check below expects it stored as "0|+4916012345|2", with 0 as the
    // RECIPIENTTYPE this mobile-number recipient gets.
    task.GetRecipients().Add(Recipient(rtMobileNumber, QStringLiteral("+4916012345"), 2));
    TaskTesting::AddSender(task.GetSenderWhiteList(), rtMobileNumber, QStringLiteral("+49170*"));
    TaskTesting::AddSender(task.GetSenderWhiteList(), rtMobileNumber, QStringLiteral("+4917111111"));
    TaskTesting::AddDevice(task.GetDeviceBlackList(), QStringLiteral("GSM2"));
    Click("ButtonSave");

    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    const QString id = IdOfName(QStringLiteral("Price reply"));
    ASSERT_FALSE(id.isEmpty());
    std::unique_ptr<TVCompositeTask> stored = LoadStoredTask(id);
    EXPECT_EQ(stored->GetTaskMode(), tmEvent);
    EXPECT_EQ(stored->GetKeywordFilter(), QStringLiteral("PRICE;INFO"));
    EXPECT_EQ(stored->GetKeywordFilterType(), kfMatchAnyCase);
    EXPECT_TRUE(stored->GetUseSenderWhiteList());
    EXPECT_FALSE(stored->GetUseSenderBlackList());
    EXPECT_FALSE(stored->GetUseDeviceWhiteList());
    EXPECT_TRUE(stored->GetUseDeviceBlackList());
    EXPECT_TRUE(stored->GetReplyToSender());
    EXPECT_EQ(Texts(QStringLiteral("SELECT RECIPIENTTYPE || '|' || RECIPIENT || '|' || COPY FROM TASKRECIPIENTLIST "
                                   "WHERE TASKID='%1'")
                        .arg(id)),
              QStringList{QStringLiteral("0|+4916012345|2")});
    // ORDER BY fixes the order of the two allowed-list rows: "+49170*" comes first because '0'
    // sorts before '1'. FILTERTYPE is 0 for these allowed-sender rows and 1 for the restricted
    // device row.
    EXPECT_EQ(Texts(QStringLiteral("SELECT SENDER || '/' || FILTERTYPE FROM TASKSENDERFILTER WHERE TASKID='%1' "
                                   "ORDER BY SENDER")
                        .arg(id)),
              (QStringList{QStringLiteral("+49170*/0"), QStringLiteral("+4917111111/0")}));
    EXPECT_EQ(Texts(QStringLiteral("SELECT DEVICECODE || '/' || FILTERTYPE FROM TASKDEVICEFILTER WHERE TASKID='%1'")
                        .arg(id)),
              QStringList{QStringLiteral("GSM2/1")});
}

// Saving an edit gives the task a new ID. The old row and its members are removed, and one member
// row per list is written under the new ID. A rename also removes the log rows of the old name,
// while another task's log row stays.
TEST_P(TaskEditorJourneyTest, EditingATaskReplacesItsRowAndMembersAndARenameClearsItsLog)
{
    const QString oldId = StoreEventTask(QStringLiteral("Stop words"));
    Exec(QStringLiteral("INSERT INTO TASKLOG (TASKLOGID, TASKNAME, TASKMODE) VALUES (?, ?, 3)"),
         {TVBase::NewGuidText(), QStringLiteral("Stop words")});
    Exec(QStringLiteral("INSERT INTO TASKLOG (TASKLOGID, TASKNAME, TASKMODE) VALUES (?, ?, 3)"),
         {TVBase::NewGuidText(), QStringLiteral("Other task")});

    TFormSMSTask &editor = Open(FormMode::EditTask, oldId);
    ASSERT_TRUE(editor.IsReady());
    // The stored filter type kfMatchAllCase comes back as both case-sensitive and match all, and
    // the sender block list comes back as the restricted list with only its own button enabled.
    EXPECT_EQ(Find<QLineEdit>("EditTaskGUID")->text(), oldId);
    EXPECT_EQ(Find<QLineEdit>("EditKeywordFilter")->text(), QStringLiteral("STOP;END"));
    EXPECT_TRUE(Find<QCheckBox>("CheckBoxKewordFilterCaseSensitive")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("RadioButtonKeywordMatchAll")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("CheckBoxSenderFilterRestrictedList")->isChecked());
    EXPECT_TRUE(Find<QPushButton>("ButtonSenderFilterRestrictedList")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("ButtonSenderFilterAllowedList")->isEnabled());

    Retype(Find<QLineEdit>("EditTaskName"), QStringLiteral("Stop list"));
    Click("ButtonSave");

    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TASK")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TASK WHERE TASKID=?"), {oldId}).toInt(), 0);
    const QString newId = IdOfName(QStringLiteral("Stop list"));
    ASSERT_FALSE(newId.isEmpty());
    EXPECT_NE(newId, oldId);
    for (const char *table : {"TASKRECIPIENTLIST", "TASKSENDERFILTER", "TASKDEVICEFILTER"}) {
        EXPECT_EQ(Count(QLatin1String(table), oldId), 0) << table;
        EXPECT_EQ(Count(QLatin1String(table), newId), 1) << table;
    }
    std::unique_ptr<TVCompositeTask> stored = LoadStoredTask(newId);
    EXPECT_EQ(stored->GetKeywordFilterType(), kfMatchAllCase);
    EXPECT_TRUE(stored->GetUseSenderBlackList());
    EXPECT_EQ(Texts(QStringLiteral("SELECT TASKNAME FROM TASKLOG")), QStringList{QStringLiteral("Other task")});
}

TEST_P(TaskEditorJourneyTest, ANameAnotherTaskHasIsRefusedAndNothingChanges)
{
    StoreEventTask(QStringLiteral("Alpha"));
    const QString betaId = StoreEventTask(QStringLiteral("Beta"));

    TFormSMSTask &editor = Open(FormMode::EditTask, betaId);
    ASSERT_TRUE(editor.IsReady());
    // "ALPHA" differs from the stored "Alpha" only in case, and is still refused, so the name
    // check ignores case.
    Retype(Find<QLineEdit>("EditTaskName"), QStringLiteral("ALPHA"));
    // The answer is set in advance, so the message box returns without waiting for a user; calls()
    // records what it was asked to show.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Click("ButtonSave");

    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_EQ(MessageBox::calls().front().text, QStringLiteral("SMS TaskName Name 'ALPHA' is already exists"));
    EXPECT_TRUE(editor.isVisible()) << "the editor stays open for another name";
    EXPECT_EQ(IdOfName(QStringLiteral("Beta")), betaId);
    EXPECT_EQ(Count(QStringLiteral("TASKSENDERFILTER"), betaId), 1);
}

TEST_P(TaskEditorJourneyTest, ACopyIsStoredBesideItsOriginalWithItsOwnMembers)
{
    const QString originalId = StoreEventTask(QStringLiteral("Original"));
    TFormSMSTask &editor = Open(FormMode::NewTaskCopy, originalId);
    ASSERT_TRUE(editor.IsReady());
    // A copy gets the default name and an ID of its own; here no stored task is named "TASK-1", so
    // that name is free.
    EXPECT_EQ(Find<QLineEdit>("EditTaskName")->text(), QStringLiteral("TASK-1"));
    EXPECT_NE(Find<QLineEdit>("EditTaskGUID")->text(), originalId);
    Click("ButtonSave");

    const QString copyId = IdOfName(QStringLiteral("TASK-1"));
    ASSERT_FALSE(copyId.isEmpty());
    // The copy has its own member rows: the original keeps one per list and the copy gets one per
    // list.
    for (const QString &id : {originalId, copyId})
        for (const char *table : {"TASKRECIPIENTLIST", "TASKSENDERFILTER", "TASKDEVICEFILTER"})
            EXPECT_EQ(Count(QLatin1String(table), id), 1) << table;
}

TEST_P(TaskEditorJourneyTest, ATaskThatIsNotStoredLeavesTheEditorNotReady)
{
    // An unknown key leaves the editor not ready, and no test goes on with it.
    EXPECT_FALSE(Open(FormMode::EditTask, QStringLiteral("no-such-task")).IsReady());
}

// A save that fails after the old row went must not lose the task: the
// replacement is one transaction.
TEST_P(TaskEditorJourneyTest, AFailedSaveKeepsTheStoredTaskAndItsMembers)
{
    const QString id = StoreEventTask(QStringLiteral("Keep me"));
    std::unique_ptr<TVCompositeTask> task = LoadStoredTask(id);
    task->SetTaskMode(tmInterval);
    task->SetInterval(0); // refused by the table's rules, after the delete
    QString error;
    // SaveTask is called without the window. Failed comes with error text, the ID is left as it
    // was, and the stored task and its members are all still there.
    EXPECT_EQ(TaskEditorRules::SaveTask(Db(), *task, error), TaskEditorRules::SaveOutcome::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(task->GetID(), id);
    EXPECT_EQ(IdOfName(QStringLiteral("Keep me")), id);
    for (const char *table : {"TASKRECIPIENTLIST", "TASKSENDERFILTER", "TASKDEVICEFILTER"})
        EXPECT_EQ(Count(QLatin1String(table), id), 1) << table;

    // The same task saves once the fault is mended.
    task->SetInterval(1.0);
    EXPECT_EQ(TaskEditorRules::SaveTask(Db(), *task, error), TaskEditorRules::SaveOutcome::Saved) << error.toStdString();
    // The row is found through task->GetID() because a successful save can give the task a new ID.
    // The count of 1 shows the save replaced the old row rather than adding a second.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TASKMODE FROM TASK WHERE TASKID=?"), {task->GetID()}).toInt(), tmInterval);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TASK")).toInt(), 1);
}

TEST_P(TaskEditorJourneyTest, SendSettingsEditedFromTheEditorAreStoredWithTheTask)
{
    AddDevice(QStringLiteral("GSM1"));
    AddDevice(QStringLiteral("GSM2"));
    TFormSMSTask &editor = Open(FormMode::NewTask);
    ASSERT_TRUE(editor.IsReady());
    Retype(Find<QLineEdit>("EditTaskName"), QStringLiteral("Auto answer"));
    ShowPage("TabSheetTask");
    // The settings button is enabled only once sending SMS is enabled.
    EXPECT_FALSE(Find<QPushButton>("ButtonSendSMSSettings")->isEnabled());
    Click("CheckBoxSendSMSEnabled");

    bool shown = false;
    // The next modal window runs through this lambda in place of a user; the shown flag proves
    // that clicking the settings button opened it.
    RunModalWith([&](TForm0 &dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Send SMS Properties (Event Task)"));
        // An event task opens replying through the same device, with the device box disabled until
        // a device is to be specified.
        EXPECT_TRUE(FindIn<QRadioButton>(dialog, "RadioButtonReplyUsingSameDeviceCode")->isChecked());
        EXPECT_FALSE(FindIn<QComboBox>(dialog, "ComboBoxDevice")->isEnabled());
        ClickIn(dialog, "RadioButtonSpecifyDeviceCode");
        EXPECT_TRUE(FindIn<QComboBox>(dialog, "ComboBoxDevice")->isEnabled());
        auto *device = FindIn<QComboBox>(dialog, "ComboBoxDevice");
        device->setCurrentIndex(device->findText(QStringLiteral("GSM2")));
        QTest::keyClicks(FindIn<QPlainTextEdit>(dialog, "MemoMessage"), QStringLiteral("Thanks, we call back"));
        FindIn<QTabWidget>(dialog, "PageControlMain")->setCurrentWidget(FindIn<QWidget>(dialog, "TabSheetMainRecipientList"));
        // Checking auto-reply is what makes the stored task reply to the sender.
        ClickIn(dialog, "CheckBoxSMSRecipient_AutoReply");
        FindIn<QTabWidget>(dialog, "PageControlContactSource")->setCurrentWidget(FindIn<QWidget>(dialog, "TabSheetNumber"));
        QTest::keyClicks(FindIn<QLineEdit>(dialog, "EditMobileNumberAdd"), QStringLiteral("+4915199887766"));
        ClickIn(dialog, "ButtonMobileNumberAdd");
        return int(QDialog::Rejected); // the window has no cancel: it is stored all the same
    });
    Click("ButtonSendSMSSettings");
    ASSERT_TRUE(shown);
    Click("ButtonSave");

    const QString id = IdOfName(QStringLiteral("Auto answer"));
    ASSERT_FALSE(id.isEmpty());
    std::unique_ptr<TVCompositeTask> stored = LoadStoredTask(id);
    EXPECT_TRUE(stored->GetEnableSMSTask());
    EXPECT_TRUE(stored->GetReplyToSender());
    // Choosing to specify a device is stored as drmTaskDevice with the chosen code, GSM2.
    EXPECT_EQ(stored->GetSMSDeviceReplyMode(), drmTaskDevice);
    EXPECT_EQ(stored->GetSMSDeviceCode(), QStringLiteral("GSM2"));
    EXPECT_EQ(stored->GetSMSMessageType(), mtPlainText);
    EXPECT_EQ(stored->GetSMSMessagePlainText(), QStringLiteral("Thanks, we call back"));
    EXPECT_EQ(Texts(QStringLiteral("SELECT RECIPIENT FROM TASKRECIPIENTLIST WHERE TASKID='%1'").arg(id)),
              QStringList{QStringLiteral("+4915199887766")});
}

// Escape in the modal send-properties window closes that window only: the
// task editor behind it stays open with the task not yet saved, and Save
// then stores the task with what the window held.
TEST_P(TaskEditorJourneyTest, EscapeInTheSendPropertiesClosesOnlyThatWindow)
{
    AddDevice(QStringLiteral("GSM1"));
    TFormSMSTask &editor = Open(FormMode::NewTask);
    ASSERT_TRUE(editor.IsReady());
    Retype(Find<QLineEdit>("EditTaskName"), QStringLiteral("Not yet saved"));
    ShowPage("TabSheetTask");
    Click("CheckBoxSendSMSEnabled");

    bool escapeClosedIt = false;
    RunModalWith([&](TForm0 &dialog) {
        QPlainTextEdit *memo = FindIn<QPlainTextEdit>(dialog, "MemoMessage");
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("Typed before Escape"));
        // Escape is sent to the dialog; its hidden state is read at once, and its own result is
        // returned as the modal result.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        escapeClosedIt = dialog.isHidden();
        return dialog.result();
    });
    Click("ButtonSendSMSSettings");
    EXPECT_TRUE(escapeClosedIt) << "Escape closes the modal window";
    // Lets events queued by the window's close run before the editor's visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.isVisible()) << "the task editor stays open";
    // An Escape that reaches the editor next (a key held down, a second
    // press) drops nothing either: the task has edits not saved yet.
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_TRUE(editor.isVisible()) << "Escape does not drop unsaved edits";
    EXPECT_EQ(Find<QLineEdit>("EditTaskName")->text(), QStringLiteral("Not yet saved"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TASK")).toInt(), 0) << "nothing is stored before Save";

    Click("ButtonSave");
    const QString id = IdOfName(QStringLiteral("Not yet saved"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(LoadStoredTask(id)->GetSMSMessagePlainText(), QStringLiteral("Typed before Escape"))
        << "the window has no cancel: what it held reached the task";
}

// One Escape case: whether the task name is edited first, and whether the editor is then expected
// to stay open.
struct EditorEscapeCase {
    const char *name;
    bool edited;
    bool staysOpen;
};

// Escape in the task editor itself never drops edits that were not saved:
// with any, the editor stays open; without, it closes as its close box does.
TEST_P(TaskEditorJourneyTest, EscapeInTheEditorNeverDropsUnsavedEdits)
{
    const EditorEscapeCase cases[] = {
        {"NothingChangedCloses", false, false},
        {"ARenamedTaskStaysOpen", true, true},
    };
    // Open replaces m_editor on each pass, so each case gets a fresh editor and the previous one
    // is destroyed.
    for (const EditorEscapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        TFormSMSTask &editor = Open(FormMode::NewTask);
        ASSERT_TRUE(editor.IsReady());
        if (c.edited)
            Retype(Find<QLineEdit>("EditTaskName"), QStringLiteral("Renamed"));
        QTest::keyClick(&editor, Qt::Key_Escape);
        EXPECT_EQ(editor.isVisible(), c.staysOpen);
        if (c.edited) {
            EXPECT_EQ(Find<QLineEdit>("EditTaskName")->text(), QStringLiteral("Renamed"));
        }
    }
}

// One send-properties case: the task mode and settings given to the window, what it is expected to
// show, and the message type and reply mode expected back after closing.
struct SendPropertiesCase {
    const char *name;
    int taskMode;
    int storedType;
    int storedReplyMode;
    const char *title;
    const char *checkedType;
    bool deviceBoxEnabled;
    bool recipientBarShown;
    int typeAfterClose;
    int replyModeAfterClose;
};
// Lets gtest print a case by its name.
void PrintTo(const SendPropertiesCase &c, std::ostream *os) { *os << c.name; }

// The send settings of one task opened and closed without a change: what
// the window shows, and what reaches the task.
class SendPropertiesTest : public TaskEditorJourneyTest {
protected:
    // Builds a task with a custom connection, a query and two recipients, one with copy count 3
    // and one without a count. It opens the send window on that task, checks what it shows, closes
    // it, and checks what StoreToTask writes back. The "x1" expected for the second recipient is
    // the copy count it gets when none is given.
    void Check(const SendPropertiesCase &c)
    {
        TVCompositeTask task;
        task.SetTaskMode(c.taskMode);
        task.SetSMSMessageType(c.storedType);
        task.SetSMSDeviceReplyMode(c.storedReplyMode);
        task.SetSMSDeviceCode(QStringLiteral("GSM2"));
        task.SetSMSMessageSQLScript(QStringLiteral("SELECT TXT FROM NEWS"));
        task.SetSMSMessageTableFieldName(QStringLiteral("TXT"));
        task.SetSMSUseDefaultDBConnection(false);
        task.SetSMSConnectionString(QStringLiteral("Driver=QSQLITE;Database=/tmp/news.db"));
        task.GetRecipients().Add(Recipient(rtMobileNumber, QStringLiteral("+4916011111"), 3));
        task.GetRecipients().Add(Recipient(rtMobileNumber, QStringLiteral("+4916022222")));

        std::unique_ptr<TFormSMS_SMSTask> window =
            TForm0::Create<TFormSMS_SMSTask>(nullptr, {}, {}, FormMode::TaskSendProperties, &m_context, task);
        ASSERT_TRUE(window->IsReady());
        window->show();
        EXPECT_EQ(window->windowTitle(), QLatin1String(c.title));
        EXPECT_TRUE(FindIn<QRadioButton>(*window, c.checkedType)->isChecked());
        EXPECT_EQ(FindIn<QComboBox>(*window, "ComboBoxDevice")->isEnabled(), c.deviceBoxEnabled);
        EXPECT_EQ(FindIn<QComboBox>(*window, "ComboBoxDevice")->currentText(), QStringLiteral("GSM2"));
        // isHidden tests the bar's own hidden flag, so the check does not depend on its parents.
        EXPECT_EQ(!FindIn<QWidget>(*window, "CoolBarTaskRecipient")->isHidden(), c.recipientBarShown);
        EXPECT_TRUE(FindIn<QWidget>(*window, "ToolBarMainMenu")->isHidden());
        EXPECT_TRUE(FindIn<QRadioButton>(*window, "RadioButtonTaskSQLQueryCustomDBConnection")->isChecked());

        window->close();
        // StoreToTask after close writes the window's state into the task: only the message type
        // and reply mode may change, and everything else must come back as it went in.
        window->StoreToTask(task);
        EXPECT_EQ(task.GetSMSMessageType(), c.typeAfterClose);
        EXPECT_EQ(task.GetSMSDeviceReplyMode(), c.replyModeAfterClose);
        EXPECT_EQ(task.GetSMSDeviceCode(), QStringLiteral("GSM2"));
        EXPECT_EQ(task.GetSMSMessageSQLScript(), QStringLiteral("SELECT TXT FROM NEWS"));
        EXPECT_EQ(task.GetSMSMessageTableFieldName(), QStringLiteral("TXT"));
        EXPECT_FALSE(task.GetSMSUseDefaultDBConnection());
        EXPECT_EQ(task.GetSMSConnectionString(), QStringLiteral("Driver=QSQLITE;Database=/tmp/news.db"));
        QStringList recipients;
        for (int i = 0; i < task.GetRecipients().GetCount(); ++i) {
            const TGOutboxRecipient *r = task.GetRecipients().GetItem(i);
            recipients << QStringLiteral("%1x%2").arg(r->GetRecipient()).arg(r->GetCopy());
        }
        recipients.sort();
        EXPECT_EQ(recipients, (QStringList{QStringLiteral("+4916011111x3"), QStringLiteral("+4916022222x1")}));
    }
};

TEST_P(SendPropertiesTest, OpeningAndClosingKeepsTheSettings)
{
    // Interval and scheduled tasks share the "Interval Task" title. Their stored received-text or
    // query-field message and receiving-device reply come back as plain text through the task
    // device, and their recipient bar is shown only for event tasks. Event tasks keep the stored
    // type and reply mode, and their device box is enabled only when replying through the task
    // device.
    const SendPropertiesCase cases[] = {
        {"IntervalTaskOpensWithSpecifyMessage", tmInterval, mtSQLField, drmReceivingDevice,
         "Send SMS Properties (Interval Task)", "RadioButtonSpecifyMessage", true, false, mtPlainText, drmTaskDevice},
        {"ScheduledTaskLikewise", tmScheduled, mtReceivedText, drmReceivingDevice, "Send SMS Properties (Interval Task)",
         "RadioButtonSpecifyMessage", true, false, mtPlainText, drmTaskDevice},
        {"EventTaskReplyingThroughTheReceivingDevice", tmEvent, mtReceivedText, drmReceivingDevice,
         "Send SMS Properties (Event Task)", "RadioButtonIncomingMessage", false, true, mtReceivedText,
         drmReceivingDevice},
        {"EventTaskWithQueryText", tmEvent, mtSQLField, drmTaskDevice, "Send SMS Properties (Event Task)",
         "RadioButtonFieldValueFromSQLQuery", true, true, mtSQLField, drmTaskDevice},
    };
    // Both devices are added once, before the loop, so GSM2 can be found in the device box for
    // every case.
    AddDevice(QStringLiteral("GSM1"));
    AddDevice(QStringLiteral("GSM2"));
    for (const SendPropertiesCase &c : cases) {
        SCOPED_TRACE(c.name);
        Check(c);
    }
}

// Both suites run on each database; SendPropertiesTest reuses the journey fixture's helpers.
QUELVO_DATABASE_SUITE(TaskEditorJourneyTest);
QUELVO_DATABASE_SUITE(SendPropertiesTest);
