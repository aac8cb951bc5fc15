// The task editor's filter pickers, SQL and field-name buttons and log, and
// tasks made through the window running in the engine against a simulated
// modem.
#include "task_editor_fixture.h"
#include "picker_helpers.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/pdu_samples.h"
#include "core/settings/programsettings.h"
#include "core/settings/smsservicesettings.h"
#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/offlinedataset_status.h"
#include "desktop/dialogs/common/background_call.h"
#include "desktop/dialogs/sourcedest/tabsheet_sourcedest.h"
#include "desktop/dialogs/tasks/query_field_lookup.h"
#include "desktop/dialogs/tasks/task_filter_pickers.h"
#include "desktop/dialogs/tasks/task_log_grid.h"
#include "engine/fast_engine_options.h"
#include "engine/polling.h"
#include "store/dbitemlist_smsservicesettings.h"
#include "tools/modemsimulator.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

// Fixture that adds to the journey fixture a simulated modem, a running engine, a temporary folder
// for the engine's log, and helpers for contacts, sent messages and grid columns; tests that use
// neither modem nor engine leave both null.
class TaskEditorPickersTest : public TaskEditorJourneyTest {
protected:
    // Stops the engine and waits for it before stopping the modem, then drains background calls,
    // so nothing a test started is still running when the base fixture tears down; each step is
    // skipped for what the test never made.
    void TearDown() override
    {
        if (m_engine) {
            m_engine->Terminate();
            m_engine->WaitFor();
            m_engine.reset();
        }
        if (m_modem)
            m_modem->Stop();
        WaitForBackgroundCalls();
        TaskEditorJourneyTest::TearDown();
    }

    // Polls up to 20 s for the count of running background calls to reach zero, then runs pending
    // events once. The field-name test relies on this: the combo box is filled and the listing
    // flag is cleared once this returns. A timeout records a failure but does not stop teardown.
    static void WaitForBackgroundCalls()
    {
        EXPECT_TRUE(PollUntil([] { return TVBackgroundCalls::Running() == 0; }, 20000ms));
        QCoreApplication::processEvents();
    }

    // Values are bound as parameters, so names and numbers need no quoting.
    void AddContact(const QString &id, const QString &name, const QString &number)
    {
        Exec(QStringLiteral("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES (?, ?, ?)"),
             {id, name, number});
    }

    // The device row of a simulated modem the engine starts by itself.
    void AddModem(const QString &code)
    {
        // Kept in the member so TearDown stops it. If Start fails, the ASSERT returns from this
        // helper only, and the test goes on without a device row.
        m_modem = std::make_unique<ModemSimulator>();
        QString error;
        ASSERT_TRUE(m_modem->Start(&error)) << error.toStdString();
        TVSMSServiceSettings device;
        device.SetDeviceCode(code);
        // The device's port is the simulator's slave end, so the engine talks to the simulated
        // modem.
        device.GetCommPortSettings().SetPortName(m_modem->SlavePath());
        device.SetAutoConnectMode(1);
        device.SetLoadInbox(true);
        device.SetEnableSMSSend(true);
        TVDBItemList_SMSServiceSettings table;
        table.SetConnection(Db());
        // Saved through the store's own list class with this test's connection, so the engine
        // finds the row when it reads its devices.
        ASSERT_TRUE(table.SaveDevice(&device)) << table.GetLastError().text.toStdString();
    }

    // Builds settings that point the engine at the test database and put its log in the temporary
    // folder, then hands the settings to the engine by move. The folder is checked first because
    // the log path is taken from it.
    void StartEngine()
    {
        ASSERT_TRUE(m_dir.isValid());
        auto settings = std::make_unique<TVProgramSettings_Vantrel20>();
        settings->GetServerSettings().GetDBConnectionSettings().SetConnectionString(ConnectionString());
        settings->GetServerSettings().SetLogFileName(m_dir.filePath(QStringLiteral("engine_LOG.txt")));
        m_engine = std::make_unique<TVCorvaneA>(&m_owner, std::move(settings), FastEngineOptions());
    }

    // "number: text" of every sent message, sorted.
    QStringList SentMessages()
    {
        // Yields one line per recipient of each outbox message of that type.
        QStringList sent = Texts(QStringLiteral("SELECT R.RECIPIENT || ': ' || M.SMSMESSAGE FROM OUTBOXMASTER M "
                                                "JOIN OUTBOXRECIPIENT R ON R.OUTBOXID = M.OUTBOXID WHERE M.SMSTYPE = 2"));
        // Sorted so that comparisons do not depend on the order in which the engine sent.
        sent.sort();
        return sent;
    }

    // The texts a picker grid shows in a column, in order.
    static QStringList Column(QTableView *grid, int column)
    {
        // Reads each cell's display data through the model, so rows a search has filtered out are
        // not included.
        QStringList texts;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            texts << grid->model()->index(row, column).data().toString();
        return texts;
    }

    // Holds the engine log and is removed together with the fixture.
    QTemporaryDir m_dir;
    std::unique_ptr<ModemSimulator> m_modem;
    // Declared before m_engine so that it is destroyed after the engine, which was given its
    // address.
    TVGSMObjectContainer m_owner;
    std::unique_ptr<TVCorvaneA> m_engine;
};

// An auto-reply task that answers one contact on one device and an interval
// task, both made through the window, run in the engine.
TEST_P(TaskEditorPickersTest, TasksMadeInTheWindowRunInTheEngine)
{
    // GSM1 is backed by the simulator. GSM2 is only a row, which is why the device picker shows
    // "GSM Devices (2)".
    AddModem(QStringLiteral("GSM1"));
    AddDevice(QStringLiteral("GSM2"));
    // Two contacts and one group give the source tabs "Contact (2)" and "Group (1)".
    AddContact(QStringLiteral("{C1}"), QStringLiteral("Ann"), QStringLiteral("+491701234567"));
    AddContact(QStringLiteral("{C2}"), QStringLiteral("Bob"), QStringLiteral("+491709999999"));
    Exec(QStringLiteral("INSERT INTO CONTACTGROUP (CONTACTGROUPID, CONTACTNAME) VALUES ('{G1}', 'Club')"));

    // The auto reply: keyword "PRICE", senders: Ann only, devices: GSM1 only.
    Open(FormMode::NewTask);
    ASSERT_TRUE(m_editor->IsReady());
    Retype(Find<QLineEdit>("EditTaskName"), QStringLiteral("Price reply"));
    Click("CheckBoxEnabledTask");
    ShowPage("TabSheetFilter");
    QTest::keyClicks(Find<QLineEdit>("EditKeywordFilter"), QStringLiteral("PRICE"));
    Click("CheckBoxSenderFilterAllowedList");
    // Counts how often a picker callback ran, so the test fails if a button opened no picker.
    int pickers = 0;
    {
        // The callback works on the picker opened by the click below it; the braces limit the
        // runner to that one click.
        PickerRunner runner([&](TFormSourceDest &picker) {
            ++pickers;
            EXPECT_EQ(picker.windowTitle(), QStringLiteral("Sender Filter Allowed List"));
            ASSERT_EQ(picker.GetSourcePages()->count(), 2);
            EXPECT_EQ(picker.GetSourcePages()->tabText(0), QStringLiteral("Contact (2)"));
            EXPECT_EQ(picker.GetSourcePages()->tabText(1), QStringLiteral("Group (1)"));
            EXPECT_EQ(picker.GetDestinationPages()->tabText(0), QStringLiteral("List (0)"));
            SelectShown(picker.GetSourceTab(0)->GetGrid(), {QStringLiteral("Ann")});
            ClickPicker(picker, "ButtonAddSelected");
            // The group goes in and out again.
            picker.GetSourcePages()->setCurrentIndex(1);
            // Ann plus the one group makes "List (2)". Removing Club again leaves only Ann, which
            // is why the saved filter row below is {C1}.
            ClickPicker(picker, "ButtonAddAll");
            EXPECT_EQ(picker.GetDestinationPages()->tabText(0), QStringLiteral("List (2)"));
            SelectShown(picker.GetDestinationTab()->GetGrid(), {QStringLiteral("Club")});
            ClickPicker(picker, "ButtonRemoveSelected");
        });
        Click("ButtonSenderFilterAllowedList");
    }
    Click("CheckBoxDeviceFilterAllowedList");
    {
        PickerRunner runner([&](TFormSourceDest &picker) {
            ++pickers;
            EXPECT_EQ(picker.windowTitle(), QStringLiteral("Device Filter Allowed List"));
            EXPECT_EQ(picker.GetSourcePages()->tabText(0), QStringLiteral("GSM Devices (2)"));
            SelectShown(picker.GetSourceTab(0)->GetGrid(), {QStringLiteral("GSM1")});
            ClickPicker(picker, "ButtonAddSelected");
            EXPECT_EQ(Column(picker.GetDestinationTab()->GetGrid(), 0), QStringList{QStringLiteral("GSM1")});
        });
        Click("ButtonDeviceFilterAllowedList");
    }
    EXPECT_EQ(pickers, 2);
    ShowPage("TabSheetTask");
    Click("CheckBoxSendSMSEnabled");
    // The handler is set up before the click that opens the send settings dialog. It returns
    // Accepted so that the message and the auto-reply recipient are kept.
    RunModalWith([&](TForm0 &dialog) {
        QTest::keyClicks(FindIn<QPlainTextEdit>(dialog, "MemoMessage"), QStringLiteral("Price list: 5 EUR"));
        FindIn<QTabWidget>(dialog, "PageControlMain")->setCurrentWidget(FindIn<QWidget>(dialog, "TabSheetMainRecipientList"));
        ClickIn(dialog, "CheckBoxSMSRecipient_AutoReply");
        return int(QDialog::Accepted);
    });
    Click("ButtonSendSMSSettings");
    Click("ButtonSave");
    const QString replyId = IdOfName(QStringLiteral("Price reply"));
    ASSERT_FALSE(replyId.isEmpty());
    // An allowed-list entry is stored with filter type 0; the restricted list in the next test
    // stores 1.
    EXPECT_EQ(Texts(QStringLiteral("SELECT SENDER || '/' || FILTERTYPE FROM TASKSENDERFILTER WHERE TASKID='%1'")
                        .arg(replyId)),
              QStringList{QStringLiteral("{C1}/0")});
    EXPECT_EQ(Texts(QStringLiteral("SELECT DEVICECODE || '/' || FILTERTYPE FROM TASKDEVICEFILTER WHERE TASKID='%1'")
                        .arg(replyId)),
              QStringList{QStringLiteral("GSM1/0")});

    // The interval task: a report through GSM1 a moment from now.
    Open(FormMode::NewTask);
    ASSERT_TRUE(m_editor->IsReady());
    Retype(Find<QLineEdit>("EditTaskName"), QStringLiteral("Report"));
    Click("CheckBoxEnabledTask");
    Click("RadioButtonTaskTypeIntervalTask");
    // Due two seconds from now, so the interval task fires soon after the engine starts. Date and
    // time are set in their own pickers.
    const QDateTime due = QDateTime::currentDateTime().addSecs(2);
    Find<QDateEdit>("DateTimePickerIntervalNextExecuteDate")->setDate(due.date());
    Find<QTimeEdit>("DateTimePickerIntervalNextExecuteTime")->setTime(due.time());
    ShowPage("TabSheetTask");
    Click("CheckBoxSendSMSEnabled");
    RunModalWith([&](TForm0 &dialog) {
        auto *device = FindIn<QComboBox>(dialog, "ComboBoxDevice");
        device->setCurrentIndex(device->findText(QStringLiteral("GSM1")));
        QTest::keyClicks(FindIn<QPlainTextEdit>(dialog, "MemoMessage"), QStringLiteral("Daily figures"));
        FindIn<QTabWidget>(dialog, "PageControlMain")->setCurrentWidget(FindIn<QWidget>(dialog, "TabSheetMainRecipientList"));
        FindIn<QTabWidget>(dialog, "PageControlContactSource")->setCurrentWidget(FindIn<QWidget>(dialog, "TabSheetNumber"));
        // A number typed directly into the recipient list, not picked from the phonebook.
        QTest::keyClicks(FindIn<QLineEdit>(dialog, "EditMobileNumberAdd"), QStringLiteral("+4917099"));
        ClickIn(dialog, "ButtonMobileNumberAdd");
        return int(QDialog::Accepted);
    });
    Click("ButtonSendSMSSettings");
    Click("ButtonSave");
    ASSERT_FALSE(IdOfName(QStringLiteral("Report")).isEmpty());
    m_editor.reset();

    StartEngine();
    // Messages are delivered only after the engine reports it is running.
    ASSERT_TRUE(PollUntil([&] { return m_engine->GetState() == esRunning; }, 20000ms));
    // Bob is not on the list; Ann is, and her message comes second.
    QByteArray fromBob = PduSamples::Deliver(QStringLiteral("PRICE for Bob?"), 0);
    // Replaces the sample's originator bytes so that this message comes from a sender other than
    // the sample's own.
    fromBob.replace(PduSamples::kOriginator, QByteArray("0C91947190999999"));
    m_modem->DeliverMessage("SM", fromBob);
    // Waits until Bob's message is in the inbox before delivering the next one, so the two arrive
    // in a known order.
    ASSERT_TRUE(PollUntil([&] { return Scalar(QStringLiteral("SELECT COUNT(*) FROM INBOX")).toInt() == 1; }, 20000ms));
    // The unmodified sample. The expectation below shows its reply going to Ann's number, and its
    // lower-case "price" still matches the keyword "PRICE".
    m_modem->DeliverMessage("SM", PduSamples::Deliver(QStringLiteral("price please"), 0));

    const QStringList expected{QStringLiteral("+491701234567: Price list: 5 EUR"),
                               QStringLiteral("+4917099: Daily figures")};
    // Waits up to 30 s; on failure, prints what was sent.
    EXPECT_TRUE(PollUntil([&] { return SentMessages() == expected; }, 30000ms)) << SentMessages().join(u',').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TASKLOG WHERE TASKNAME='Price reply'")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TASKLOG WHERE TASKNAME='Report'")).toInt(), 1);
    // Two submissions: Ann's reply and the report. Bob's message gets no reply.
    EXPECT_EQ(m_modem->WithModem([](SimulatedModem &m) { return m.SubmissionCount(); }), 2);
}

// A list opened in its picker and closed again keeps every entry, also a
// number prefix no phone number check would let through, and entries a
// search in the picker hides.
TEST_P(TaskEditorPickersTest, AListOpenedAndClosedInItsPickerKeepsItsEntries)
{
    AddContact(QStringLiteral("{C1}"), QStringLiteral("Ann"), QStringLiteral("+491701234567"));
    Exec(QStringLiteral("INSERT INTO CONTACTGROUP (CONTACTGROUPID, CONTACTNAME) VALUES ('{G1}', 'Club')"));
    const QString id = StoreEventTask(QStringLiteral("Stop words"));
    Open(FormMode::EditTask, id);
    ASSERT_TRUE(m_editor->IsReady());
    TVCompositeTask &task = m_editor->GetTask();
    // Entries are put into the task directly, bypassing the pickers: a wildcard prefix, a group,
    // and a device code with no device row.
    TaskTesting::AddSender(task.GetSenderBlackList(), rtMobileNumber, QStringLiteral("+49151*"));
    TaskTesting::AddSender(task.GetSenderBlackList(), rtContactGroup, QStringLiteral("{G1}"));
    TaskTesting::AddDevice(task.GetDeviceWhiteList(), QStringLiteral("GSM7"));
    ShowPage("TabSheetFilter");
    {
        PickerRunner runner([&](TFormSourceDest &picker) {
            // Three entries: the two added above plus +4917000000, which the saved rows below show
            // came with the stored task.
            EXPECT_EQ(picker.GetDestinationPages()->tabText(0), QStringLiteral("List (3)"));
            // The search narrows the list to the one entry matching "+4917", yet all three are
            // saved below.
            QTest::keyClicks(picker.GetDestinationTab()->GetSearchEdit(), QStringLiteral("+4917"));
            EXPECT_EQ(picker.GetDestinationPages()->tabText(0), QStringLiteral("List (1)"));
        });
        Click("ButtonSenderFilterRestrictedList");
    }
    {
        PickerRunner runner([&](TFormSourceDest &picker) {
            EXPECT_EQ(Column(picker.GetDestinationTab()->GetGrid(), 0),
                      (QStringList{QStringLiteral("GSM1"), QStringLiteral("GSM7")}));
            // The search hides GSM1; both codes are still saved.
            QTest::keyClicks(picker.GetDestinationTab()->GetSearchEdit(), QStringLiteral("7"));
        });
        Click("ButtonDeviceFilterAllowedList");
    }
    Click("ButtonSave");
    const QString newId = IdOfName(QStringLiteral("Stop words"));
    ASSERT_FALSE(newId.isEmpty());
    QStringList senders = Texts(
        QStringLiteral("SELECT SENDER || '/' || FILTERTYPE FROM TASKSENDERFILTER WHERE TASKID='%1'").arg(newId));
    senders.sort();
    // Every entry carries filter type 1, the restricted list.
    EXPECT_EQ(senders, (QStringList{QStringLiteral("+49151*/1"), QStringLiteral("+4917000000/1"),
                                    QStringLiteral("{G1}/1")}));
    QStringList devices =
        Texts(QStringLiteral("SELECT DEVICECODE FROM TASKDEVICEFILTER WHERE TASKID='%1'").arg(newId));
    devices.sort();
    EXPECT_EQ(devices, (QStringList{QStringLiteral("GSM1"), QStringLiteral("GSM7")}));
}

TEST_P(TaskEditorPickersTest, TheSQLButtonsEditTheTextInTheBox)
{
    AddDevice(QStringLiteral("GSM1"));
    Open(FormMode::NewTask);
    ASSERT_TRUE(m_editor->IsReady());
    ShowPage("TabSheetTask");
    Click("CheckBoxSQLScript");
    QTest::keyClicks(Find<QLineEdit>("EditSQLScript"), QStringLiteral("UPDATE T SET A=1"));
    // The SQL editor shows what it was given and closes with a new text;
    // the send settings open it for their message query.
    QStringList shown;
    QString next;
    // One handler serves two dialogs. The send settings dialog is recognised by its type; the SQL
    // editor is recognised by its memo. `next` is set before each opening and read by the editor
    // branch. The first SQL editor shows "UPDATE T SET A=1" and gets "DELETE…". Inside the send
    // settings, the nested editor shows "SELECT 1" and gets "SELECT NAME FROM T".
    RunModalWith([&](TForm0 &dialog) {
        if (qobject_cast<TFormSMS_SMSTask *>(&dialog)) {
            ClickIn(dialog, "RadioButtonFieldValueFromSQLQuery");
            QTest::keyClicks(FindIn<QLineEdit>(dialog, "EditTaskSQLQueryMessage"), QStringLiteral("SELECT 1"));
            next = QStringLiteral("SELECT NAME FROM T");
            ClickIn(dialog, "ButtonTaskSQLQueryEdit");
            // The nested editor's new text is already in the box before the send settings dialog
            // closes.
            EXPECT_EQ(FindIn<QLineEdit>(dialog, "EditTaskSQLQueryMessage")->text(), next);
            return int(QDialog::Accepted);
        }
        auto *memo = FindIn<QPlainTextEdit>(dialog, "MemoSQL");
        if (memo) {
            shown << memo->toPlainText();
            memo->setPlainText(next);
        }
        return int(QDialog::Rejected); // closed any way: the text is kept
    });
    next = QStringLiteral("DELETE FROM T WHERE A=0");
    Click("ButtonSQLScript");
    EXPECT_EQ(Find<QLineEdit>("EditSQLScript")->text(), QStringLiteral("DELETE FROM T WHERE A=0"));

    Click("CheckBoxSendSMSEnabled");
    Click("ButtonSendSMSSettings");
    EXPECT_EQ(shown, (QStringList{QStringLiteral("UPDATE T SET A=1"), QStringLiteral("SELECT 1")}))
        << "each editor starts from its box";
    // After the send settings are accepted, the task holds the text the nested editor returned.
    EXPECT_EQ(m_editor->GetTask().GetSMSMessageSQLScript(), QStringLiteral("SELECT NAME FROM T"));
}

// Whichever source of the message is chosen, the groups of the send settings
// keep their own height; the room below them stays empty.
TEST_P(TaskEditorPickersTest, TheSendSettingsGroupsKeepTheirHeightWhateverTheMessageSource)
{
    AddDevice(QStringLiteral("GSM1"));
    Open(FormMode::NewTask);
    ASSERT_TRUE(m_editor->IsReady());
    ShowPage("TabSheetTask");
    Click("CheckBoxSendSMSEnabled");
    QStringList seen;
    RunModalWith([&](TForm0 &dialog) {
        // Any other dialog is closed unchanged.
        if (!qobject_cast<TFormSMS_SMSTask *>(&dialog))
            return int(QDialog::Rejected);
        // Each source is tried in turn. Events are processed after each click so the layout has
        // settled before heights are read.
        for (const char *source : {"RadioButtonFieldValueFromSQLQuery", "RadioButtonSpecifyMessage"}) {
            ClickIn(dialog, source);
            QApplication::processEvents();
            seen << QString::fromLatin1(source);
            for (const char *name : {"RadioGroupTaskMessage", "GroupBoxTaskSQFieldValueMessage"}) {
                auto *group = FindIn<QGroupBox>(dialog, name);
                // Allows 2 px over the size hint; groups hidden for the current source are
                // skipped.
                if (group && group->isVisible())
                    EXPECT_LE(group->height(), group->sizeHint().height() + 2) << source << ": " << name;
            }
        }
        return int(QDialog::Accepted);
    });
    Click("ButtonSendSMSSettings");
    // Confirms that the handler reached the send settings dialog and tried both sources.
    EXPECT_EQ(seen.size(), 2);
}

// The "..." beside a connection string opens the connection dialog on the
// box's text; OK puts the string it makes back, Cancel leaves the box.
TEST_P(TaskEditorPickersTest, TheConnectionButtonBuildsTheStringInItsBox)
{
    Open(FormMode::NewTask);
    ASSERT_TRUE(m_editor->IsReady());
    ShowPage("TabSheetTask");
    Click("CheckBoxSQLScript");
    Click("RadioButtonSQLScriptUseCustomConnection");
    auto *box = Find<QLineEdit>("EditServerSQLScriptCustomConnectionString");
    ASSERT_TRUE(box->isEnabled());
    QTest::keyClicks(box, QStringLiteral("Driver=QSQLITE;Database=/tmp/first.db"));
    // Cancel must leave the box as typed; OK must write the string built from the changed file
    // name.
    const struct {
        const char *name;
        int answer;
        const char *boxAfter;
    } rounds[] = {
        {"Cancelled", QDialog::Rejected, "Driver=QSQLITE;Database=/tmp/first.db"},
        {"Accepted", QDialog::Accepted, "Driver=QSQLITE;Database=/tmp/second.db"},
    };
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.name);
        QString shownFile;
        // Dialogs without a SQLite file field are rejected untouched.
        RunModalWith([&](TForm0 &dialog) {
            auto *file = FindIn<QLineEdit>(dialog, "EditSQLiteFile");
            if (!file)
                return int(QDialog::Rejected);
            shownFile = file->text();
            // The file is changed in both rounds; only the answer decides whether the change
            // reaches the box.
            file->setText(QStringLiteral("/tmp/second.db"));
            return round.answer;
        });
        Click("ButtonSQLSsriptCustomConnectionString");
        // In the second round the dialog still shows first.db, because the cancelled first round
        // left the box as typed.
        EXPECT_EQ(shownFile, QStringLiteral("/tmp/first.db"));
        EXPECT_EQ(box->text(), QLatin1String(round.boxAfter));
    }
}

// One lookup case: a name for the trace, the query, whether field names should be listed, and the
// expected names in upper case.
struct FieldLookupCase {
    const char *name;
    const char *sql;
    bool listed;
    QStringList fields;
};

// The field names come from the query on a connection of the lookup's own;
// a query that changes data is refused and changes nothing.
TEST_P(TaskEditorPickersTest, FieldNamesAreLookedUpOnAConnectionOfTheirOwn)
{
    Exec(QStringLiteral("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES ('{C1}', 'Ann', '0811')"));
    const FieldLookupCase cases[] = {
        {"Select", "SELECT CONTACTNAME AS NAME, MOBILENUMBER FROM PHONEBOOK", true,
         {QStringLiteral("NAME"), QStringLiteral("MOBILENUMBER")}},
        {"Update", "UPDATE PHONEBOOK SET CONTACTNAME='X'", false, {}},
        {"TwoStatements", "SELECT 1; DELETE FROM PHONEBOOK", false, {}},
        {"NoSuchTable", "SELECT A FROM NOSUCHTABLE", false, {}},
    };
    for (const FieldLookupCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A static lookup given only a connection string and a query.
        const TVQueryFieldList found = TVQueryFieldList::Look(ConnectionString(), QString::fromLatin1(c.sql));
        EXPECT_EQ(found.listed, c.listed);
        // A list and an error never come together: a case is listed exactly when its error is
        // empty.
        EXPECT_EQ(found.listed, found.error.isEmpty()) << found.error.toStdString();
        QStringList fields = found.fields;
        // Upper-cased so that letter case does not matter in the comparison.
        for (QString &field : fields)
            field = field.toUpper();
        EXPECT_EQ(fields, c.fields);
    }
    // Ann's row is unchanged, so neither the UPDATE case nor the DELETE in the two-statement case
    // changed data.
    EXPECT_EQ(Texts(QStringLiteral("SELECT CONTACTNAME FROM PHONEBOOK")), QStringList{QStringLiteral("Ann")});
    // With an empty connection string, nothing is listed.
    EXPECT_FALSE(TVQueryFieldList::Look(QString(), QStringLiteral("SELECT 1")).listed);

    AddDevice(QStringLiteral("GSM1"));
    // In the window: the drop-down starts the lookup, the list fills when
    // it answers and the typed field name stays.
    TVCompositeTask task;
    task.SetTaskMode(tmEvent);
    task.SetSMSMessageType(mtSQLField);
    task.SetSMSUseDefaultDBConnection(false);
    task.SetSMSConnectionString(ConnectionString());
    task.SetSMSMessageSQLScript(QStringLiteral("SELECT CONTACTNAME AS NAME FROM PHONEBOOK"));
    task.SetSMSMessageTableFieldName(QStringLiteral("typed"));
    std::unique_ptr<TFormSMS_SMSTask> window =
        TForm0::Create<TFormSMS_SMSTask>(nullptr, {}, {}, FormMode::TaskSendProperties, &m_context, task);
    window->show();
    auto *combo = FindIn<QComboBox>(*window, "ComboBoxTaskSQLQueryFieldName");
    // Opening the drop-down starts the lookup; the flag stays true until the background call has
    // answered.
    combo->showPopup();
    EXPECT_TRUE(window->IsListingFieldNames());
    WaitForBackgroundCalls();
    EXPECT_FALSE(window->IsListingFieldNames());
    combo->hidePopup();
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0).toUpper(), QStringLiteral("NAME"));
    // The list holds only NAME, but the typed name "typed" remains the current text.
    EXPECT_EQ(combo->currentText(), QStringLiteral("typed"));

    // A query that fails leaves the list as it was.
    Retype(FindIn<QLineEdit>(*window, "EditTaskSQLQueryMessage"), QStringLiteral("SELECT NOPE FROM NOWHERE"));
    combo->showPopup();
    WaitForBackgroundCalls();
    combo->hidePopup();
    EXPECT_EQ(combo->count(), 1);
}

// The log of an interval task: its rows only, the pop-up's commands for the
// current row, deleting selected rows, and "Save" only with a name.
TEST_P(TaskEditorPickersTest, TheLogShowsTheTasksRowsAndDeletesTheSelectedOnes)
{
    TVCompositeTask stored;
    stored.SetID(TVBase::NewGuidText());
    stored.SetTaskName(QStringLiteral("Report"));
    stored.SetTaskMode(tmInterval);
    stored.SetInterval(1.0);
    StoreTask(stored);
    const auto addLog = [&](const QString &name, int mode, const QVariant &outbox, const QString &stamp) {
        Exec(QStringLiteral("INSERT INTO TASKLOG (TASKLOGID, TASKNAME, TASKMODE, OUTPUTOUTBOXID, TASKTIMESTAMP) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {TVBase::NewGuidText(), name, mode, outbox, stamp});
    };
    // Five rows: three of Report in interval mode, one of Report in event mode, one of Other. Only
    // the first three belong in the grid.
    addLog(QStringLiteral("Report"), tmInterval, QVariant(), QStringLiteral("2030-01-01 10:00:00.000"));
    addLog(QStringLiteral("Report"), tmInterval, QStringLiteral("{O1}"), QStringLiteral("2030-01-02 10:00:00.000"));
    addLog(QStringLiteral("Report"), tmInterval, QVariant(), QStringLiteral("2030-01-03 10:00:00.000"));
    addLog(QStringLiteral("Report"), tmEvent, QVariant(), QStringLiteral("2030-01-04 10:00:00.000"));
    addLog(QStringLiteral("Other"), tmInterval, QVariant(), QStringLiteral("2030-01-05 10:00:00.000"));

    Open(FormMode::EditTask, stored.GetID());
    ASSERT_TRUE(m_editor->IsReady());
    auto *grid = Find<QTableView>("DBGridLog");
    ASSERT_EQ(grid->model()->rowCount(), 3) << "the rows of the task's name and its type's mode";
    QStringList titles;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        titles << grid->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Task Executed"))) << titles.join(u',').toStdString();
    QMenu *menu = m_editor->GetLogMenu();
    QAction *inbox = menu->findChild<QAction *>(QStringLiteral("ViewSMSInputInbox1"));
    QAction *outbox = menu->findChild<QAction *>(QStringLiteral("Open1"));
    ASSERT_TRUE(inbox && outbox);
    EXPECT_FALSE(inbox->isVisible()) << "a timer task has no received message";

    // Newest first: the row with an outbox message is the second.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    m_editor->PopupMenuGridLogPopup();
    EXPECT_FALSE(outbox->isEnabled());
    // Row 1, of 2 January, has outbox {O1}, so Open is enabled.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    m_editor->PopupMenuGridLogPopup();
    EXPECT_TRUE(outbox->isEnabled());

    // Selects rows 0 and 2 of the newest-first grid, that is 3 and 1 January, leaving the 2
    // January row.
    grid->clearSelection();
    grid->selectionModel()->select(grid->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    menu->findChild<QAction *>(QStringLiteral("Delete1"))->trigger();
    EXPECT_EQ(grid->model()->rowCount(), 1);
    QStringList left = Texts(QStringLiteral("SELECT TASKNAME || '/' || TASKMODE FROM TASKLOG"));
    left.sort();
    // What remains is the kept interval row, Report's event row and Other's row, none of which the
    // grid showed except the first.
    EXPECT_EQ(left, (QStringList{QStringLiteral("Other/1"), QStringLiteral("Report/1"), QStringLiteral("Report/3")}));

    // A row written by the engine meanwhile shows on the next refresh.
    addLog(QStringLiteral("Report"), tmInterval, QVariant(), QStringLiteral("2030-01-06 10:00:00.000"));
    // Called directly to refresh without waiting for the timer. The grid then shows the 2 and 6
    // January rows.
    m_editor->ThreadedTimer1Timer();
    EXPECT_EQ(grid->model()->rowCount(), 2);

    // With an empty name, Save is disabled; one letter enables it again.
    Retype(Find<QLineEdit>("EditTaskName"), QString());
    EXPECT_FALSE(Find<QPushButton>("ButtonSave")->isEnabled());
    QTest::keyClicks(Find<QLineEdit>("EditTaskName"), QStringLiteral("R"));
    EXPECT_TRUE(Find<QPushButton>("ButtonSave")->isEnabled());
}

// The TEST_P tests above run only for the parameters given by an instantiation of the suite,
// supplied here through this macro.
QUELVO_DATABASE_SUITE(TaskEditorPickersTest);

} // namespace
