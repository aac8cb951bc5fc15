/*
 * Drives the SMS compose window through its widgets against a real database and checks what it
 * writes. Each test opens a TFormSMS in a FormMode through the fixture's Open, acts through Child,
 * Type, Click and key clicks, and then inspects the OUTBOXMASTER and OUTBOXRECIPIENT rows, the
 * engine's device queue, the outbox notices and the recorded message boxes. Message boxes are
 * scripted: a test queues an answer with setNextAnswer before the action that raises a box, and
 * LastError reads back the last recorded call. StoredMessageWindowTest seeds two devices, a
 * contact and a group, then loads one stored draft or template to edit, save or send. The suite
 * macros at the end instantiate both parameterised fixtures.
 */
#include "message_window_fixture.h"

#include "desktop/main/heartbeat/heartbeat.h"
#include "store/refusing_trigger.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QTimeEdit>

namespace {

class ComposeWindowTest : public MessageWindowTest {
protected:
    // Lists one outbox row's recipients sorted by type and then by recipient, each as "type
    // recipient xcopies", so that whole lists compare as strings. In these tests type 0 is a typed
    // number, 1 a contact ID and 2 a group ID.
    QStringList RecipientRows(const QString &outboxId)
    {
        QSqlQuery query(Db());
        TVDBError error;
        // On failure, the database error text is appended to the assertion message.
        EXPECT_TRUE(RunSQL(query,
                           {QStringLiteral("SELECT RECIPIENTTYPE, RECIPIENT, COPY FROM OUTBOXRECIPIENT WHERE OUTBOXID=? "
                                           "ORDER BY RECIPIENTTYPE, RECIPIENT"),
                            {outboxId}},
                           error))
            << error.text.toStdString();
        QStringList rows;
        while (query.next())
            rows << QStringLiteral("%1 %2 x%3").arg(query.value(0).toInt()).arg(query.value(1).toString()).arg(
                        query.value(2).toInt());
        return rows;
    }

    // Checks that the folder holds exactly one master row and returns its ID. With more rows, the
    // count check fails and the returned ID is whichever row the query yields.
    QString OnlyOutboxId(int folder)
    {
        EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSTYPE=?"), {folder}), 1);
        return Scalar(QStringLiteral("SELECT OUTBOXID FROM OUTBOXMASTER WHERE SMSTYPE=?"), {folder}).toString();
    }

    // The number edit lives on the number source page, so that page is shown first. The edit is
    // cleared so that leftover text is not prefixed, and Return submits the number.
    void AddNumber(TFormSMS *window, const QString &number)
    {
        ShowSourcePage(window, "TabSheetNumber");
        auto *edit = Child<QLineEdit>(window, "EditMobileNumberAdd");
        edit->clear();
        QTest::keyClicks(edit, number);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The last message box: its text, and that it was an error under the
    // window's caption.
    std::string LastError(TFormSMS *window)
    {
        // With no recorded box, a marker string makes the comparison fail with readable output.
        if (MessageBox::calls().isEmpty())
            return "(no message box)";
        const MessageBox::Call call = MessageBox::calls().last();
        // Every error these tests expect is a critical box captioned with the window's title.
        EXPECT_EQ(call.icon, QMessageBox::Critical);
        EXPECT_EQ(call.caption, window->windowTitle());
        return call.text.toStdString();
    }
};

TEST_P(ComposeWindowTest, ComposeToANumberAndSend)
{
    AddDevice(QStringLiteral("GSM1"));
    TFormSMS *window = Open(FormMode::NewSms);
    ASSERT_TRUE(window->IsReady());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("New Outbox SMS"));
    EXPECT_EQ(Child<QComboBox>(window, "ComboBoxDevice")->currentText(), QStringLiteral("GSM1"));

    AddNumber(window, QStringLiteral("+4917012345"));
    // The same number again is the same recipient.
    QTest::keyClick(Child<QLineEdit>(window, "EditMobileNumberAdd"), Qt::Key_Return);
    // The copies field is read when a number is added, so 3 applies only to the second number,
    // while the first keeps 1.
    auto *copies = Child<QLineEdit>(window, "EditRecipientCopy");
    copies->setText(QStringLiteral("3"));
    AddNumber(window, QStringLiteral("01715554444"));
    // The tab caption carries the count. It is 2, because the repeated Return did not add a
    // recipient.
    EXPECT_EQ(Child<QTabWidget>(window, "PageControlRecipientList")->tabText(0), QStringLiteral("Recipient List (2)"));

    Type(window, "EditSUbject", QStringLiteral("Greeting"));
    Type(window, "MemoMessage", QStringLiteral("Hello there"));
    Click(window, "ToolButtonMMSend");

    // A successful send finishes the document and hides the window.
    EXPECT_EQ(window->GetDocumentState(), DocumentState::Finished);
    EXPECT_FALSE(window->isVisible());
    const QString id = OnlyOutboxId(1);
    // GSM1, the only device, was preselected. Coding 3 and priority 0 are what ChosenCoding and
    // ChosenPriority give when nothing is checked.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"),
                    QStringLiteral("OUTBOXID=? AND SMSSTATUS=0 AND SMSMESSAGE='Hello there' AND SUBJECT='Greeting' AND "
                                   "DEVICECODE='GSM1' AND CHARENCODING=3 AND MAXRETRY=3 AND VALIDITYPERIOD=169 AND "
                                   "SCHEDULEDSENT=0 AND PRIORITY=0"),
                    {id}),
              1);
    EXPECT_EQ(RecipientRows(id), (QStringList{QStringLiteral("0 +4917012345 x1"), QStringLiteral("0 01715554444 x3")}));
    // One outbox notice is raised per saved message.
    EXPECT_EQ(OutboxNotices(), 1);
    // The engine's queue has both at once.
    EXPECT_EQ(Rows(m_queue.GetDeviceQueueSQL(QStringLiteral("GSM1"), 10)).size(), 2);
}

TEST_P(ComposeWindowTest, ComposeToAGroupAndAContact)
{
    for (const char *code : {"GSM1", "GSM2", "GSM3"})
        AddDevice(QString::fromLatin1(code));
    // With several devices, the new-SMS default from the settings chooses which one is
    // preselected.
    m_main->GetSettings().SetNewSMSDefaultDeviceCode(QStringLiteral("GSM2"));
    AddContact(QStringLiteral("{c1}"), QStringLiteral("Anna"), QStringLiteral("+4917011111"));
    AddContact(QStringLiteral("{c2}"), QStringLiteral("Bernd"), QStringLiteral("+4917022222"));
    AddGroup(QStringLiteral("{g1}"), QStringLiteral("Team"), {QStringLiteral("{c1}"), QStringLiteral("{c2}")});
    AddGroup(QStringLiteral("{g2}"), QStringLiteral("Other"), {});

    // A group that no longer exists is passed over.
    TFormSMS *window = Open(FormMode::NewSmsToRecipients, {QStringLiteral("{g1}"), QStringLiteral("{gone}")});
    ASSERT_TRUE(window->IsReady());
    EXPECT_EQ(Child<QComboBox>(window, "ComboBoxDevice")->currentText(), QStringLiteral("GSM2"));
    auto *sources = Child<QTabWidget>(window, "PageControlContactSource");
    // The group count includes the empty group "Other". The recipient list holds only {g1},
    // because {gone} was skipped.
    EXPECT_EQ(sources->tabText(0), QStringLiteral("Contact (2)"));
    EXPECT_EQ(sources->tabText(1), QStringLiteral("Group (2)"));
    EXPECT_EQ(Child<QTabWidget>(window, "PageControlRecipientList")->tabText(0), QStringLiteral("Recipient List (1)"));

    ShowSourcePage(window, "TabSheetContact");
    // A contact added from the grid is stored by its ID with type 1.
    SelectRows(window, "DBGridContact", {QStringLiteral("Bernd")});
    Click(window, "ButtonAddSelected");
    // Searching narrows the contacts; the count follows.
    Type(window, "EditContactSearch", QStringLiteral("ANN"));
    EXPECT_EQ(sources->tabText(0), QStringLiteral("Contact (1)"));
    EXPECT_EQ(Child<QTableView>(window, "DBGridContact")->model()->rowCount(), 1);

    Type(window, "MemoMessage", QStringLiteral("Team meeting"));
    Click(window, "ToolButtonMMSend");
    const QString id = OnlyOutboxId(1);
    // Sorting by type puts the contact, type 1, before the group, type 2.
    EXPECT_EQ(RecipientRows(id), (QStringList{QStringLiteral("1 {c2} x1"), QStringLiteral("2 {g1} x1")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DEVICECODE FROM OUTBOXMASTER WHERE OUTBOXID=?"), {id}).toString(),
              QStringLiteral("GSM2"));
    // Every member of the group is a delivery target, Bernd twice (as
    // himself and as a member).
    EXPECT_EQ(Rows(m_queue.GetDeviceQueueSQL(QStringLiteral("GSM2"), 10)).size(), 3);
}

TEST_P(ComposeWindowTest, AddAllFromEachSourcePage)
{
    AddDevice(QStringLiteral("GSM1"));
    AddContact(QStringLiteral("{c1}"), QStringLiteral("Anna"), QStringLiteral("+4917011111"));
    AddContact(QStringLiteral("{c2}"), QStringLiteral("Bernd"), QStringLiteral("+4917022222"));
    AddGroup(QStringLiteral("{g1}"), QStringLiteral("Team"), {});
    TFormSMS *window = Open(FormMode::NewSms, {QStringLiteral("+4917011111")});
    ASSERT_TRUE(window->IsReady());

    // Anna's number is listed already: only Bernd comes as a contact.
    ShowSourcePage(window, "TabSheetContact");
    Click(window, "ButtonAddAll");
    ShowSourcePage(window, "TabSheetGroup");
    // This adds the one group, so the list holds the number, Bernd and Team.
    Click(window, "ButtonAddAll");
    EXPECT_EQ(Child<QTabWidget>(window, "PageControlRecipientList")->tabText(0), QStringLiteral("Recipient List (3)"));

    // Removing Team by its row leaves the number and Bernd.
    SelectRows(window, "DBGridRecipientList", {QStringLiteral("Team")});
    Click(window, "ButtonRemoveSelected");
    EXPECT_EQ(Child<QTabWidget>(window, "PageControlRecipientList")->tabText(0), QStringLiteral("Recipient List (2)"));

    // Saving as a draft writes folder 6 even though no message was typed.
    Click(window, "Draft1");
    EXPECT_EQ(RecipientRows(OnlyOutboxId(6)),
              (QStringList{QStringLiteral("0 +4917011111 x1"), QStringLiteral("1 {c2} x1")}));
}

TEST_P(ComposeWindowTest, DraftAndTemplateNeedNeitherRecipientsNorDevice)
{
    AddDevice(QStringLiteral("GSM1"));
    AddDevice(QStringLiteral("GSM2"));
    TFormSMS *draft = Open(FormMode::NewSms);
    ASSERT_TRUE(draft->IsReady());
    // With two devices and no default, none is preselected, so the draft has no device.
    EXPECT_EQ(Child<QComboBox>(draft, "ComboBoxDevice")->currentIndex(), -1);
    Type(draft, "MemoMessage", QStringLiteral("later"));
    Click(draft, "Draft1");
    EXPECT_EQ(draft->GetDocumentState(), DocumentState::Finished);
    const QString draftId = OnlyOutboxId(6);
    EXPECT_EQ(RecipientRows(draftId), QStringList());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SMSMESSAGE FROM OUTBOXMASTER WHERE OUTBOXID=?"), {draftId}).toString(),
              QStringLiteral("later"));

    TFormSMS *templ = Open(FormMode::NewSms);
    Type(templ, "MemoMessage", QStringLiteral("Dear <#CONTACTNAME>"));
    // A template goes to folder 3. The notice count is 2, one each for the draft and the template.
    Click(templ, "emplate1");
    OnlyOutboxId(3);
    EXPECT_EQ(OutboxNotices(), 2);
}

TEST_P(ComposeWindowTest, SendSaysWhatIsMissingAndWritesNothing)
{
    AddDevice(QStringLiteral("GSM1"));
    AddDevice(QStringLiteral("GSM2"));
    TFormSMS *window = Open(FormMode::NewSms);
    Type(window, "MemoMessage", QStringLiteral("hi"));

    // The answer is queued before each click that raises a box.
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    Click(window, "ToolButtonMMSend");
    // Recipients are checked before the device, as SaveRefusalText orders it.
    EXPECT_EQ(LastError(window), "Recipient List is empty, please add some Recipients in the Recipient List.");

    AddNumber(window, QStringLiteral("+4917012345"));
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    Click(window, "ToolButtonMMSend");
    EXPECT_EQ(LastError(window), "Device Code is not set, please specify the 'Device Code'");

    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    // An invalid number is refused as it is added, with the quote inside it doubled.
    AddNumber(window, QStringLiteral("0171-O'Neil"));
    EXPECT_EQ(LastError(window), "Invalid Mobile Number: '0171-O''Neil'");

    // Copies that are no number are refused at once, not dropped silently.
    Child<QLineEdit>(window, "EditRecipientCopy")->clear();
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    AddNumber(window, QStringLiteral("+4917099999"));
    // An empty copies field refuses the number itself.
    EXPECT_EQ(LastError(window), "Copy must be a whole number from 1 to 9999.");

    // Only the first valid number ever reached the list.
    EXPECT_EQ(Child<QTabWidget>(window, "PageControlRecipientList")->tabText(0), QStringLiteral("Recipient List (1)"));
    // None of the refusals wrote a row or raised a notice, and the window stays open for
    // correction.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 0);
    EXPECT_EQ(window->GetDocumentState(), DocumentState::Open);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(OutboxNotices(), 0);
}

TEST_P(ComposeWindowTest, WithoutDevicesOrPhonebookTheWindowDoesNotOpen)
{
    // Without any device, the window reports it, finishes at once and never becomes ready.
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    TFormSMS *window = Open(FormMode::NewSms);
    EXPECT_FALSE(window->IsReady());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->GetDocumentState(), DocumentState::Finished);
    EXPECT_EQ(LastError(window), "GSM Devices is not set. Please set the GSM Devices");

    AddDevice(QStringLiteral("GSM1"));
    // Dropping PHONEBOOK makes opening fail with the phonebook message even though a device now
    // exists.
    Exec(QStringLiteral("DROP TABLE PHONEBOOK"));
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    window = Open(FormMode::Reply);
    EXPECT_FALSE(window->IsReady());
    EXPECT_EQ(LastError(window), "Phonebook can not be opened. Please check the database connection & settings.");
}

// The task variant's layout says what is missing but opens all the same:
// the task editor stores whatever it holds.
TEST_P(ComposeWindowTest, TheTaskLayoutOpensEvenWithoutDevices)
{
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    // In this mode the same message is shown, but the window is ready and stays open.
    TFormSMS *window = Open(FormMode::TaskSendProperties);
    EXPECT_TRUE(window->IsReady());
    EXPECT_EQ(window->GetDocumentState(), DocumentState::Open);
    EXPECT_EQ(LastError(window), "GSM Devices is not set. Please set the GSM Devices");
}

TEST_P(ComposeWindowTest, TheDeviceListHoldsTheFirst64Devices)
{
    // The names are zero-padded to two digits, D00 to D69, so that they sort in creation order.
    for (int i = 0; i < 70; ++i)
        AddDevice(QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')));
    TFormSMS *window = Open(FormMode::NewSms);
    auto *devices = Child<QComboBox>(window, "ComboBoxDevice");
    // Only 64 of the 70 devices are offered, D00 through D63.
    ASSERT_EQ(devices->count(), 64);
    EXPECT_EQ(devices->itemText(0), QStringLiteral("D00"));
    EXPECT_EQ(devices->itemText(63), QStringLiteral("D63"));
}

TEST_P(ComposeWindowTest, AScheduledMessageGoesAtTheChosenDayAndTime)
{
    AddDevice(QStringLiteral("GSM1"));
    TFormSMS *window = Open(FormMode::NewSms, {QStringLiteral("+4917012345")});
    // The date and time pickers stay hidden until the scheduled box is checked.
    auto *date = Child<QDateEdit>(window, "DateTimePickerScheduledDate");
    auto *time = Child<QTimeEdit>(window, "DateTimePickerScheduledTime");
    EXPECT_TRUE(date->isHidden());
    Click(window, "CheckBoxScheduled");
    EXPECT_FALSE(date->isHidden());
    EXPECT_FALSE(time->isHidden());
    // The date is taken relative to today, three days ahead, so the test does not rest on a fixed
    // day.
    const QDate day = QDate::currentDate().addDays(3);
    date->setDate(day);
    time->setTime(QTime(6, 45));
    Type(window, "MemoMessage", QStringLiteral("wake up"));
    Click(window, "ToolButtonMMSend");

    // The stored master is loaded through the item list so that its combined schedule date and
    // time can be compared directly.
    TVDBItemList_SMSOutboxMaster masters;
    masters.SetConnection(Db());
    TGSMSOutboxMaster stored;
    stored.SetID(OnlyOutboxId(1));
    ASSERT_TRUE(masters.Load(&stored));
    EXPECT_TRUE(stored.GetScheduled());
    EXPECT_EQ(stored.GetScheduleTime(), QDateTime(day, QTime(6, 45)));
}

TEST_P(ComposeWindowTest, ProfileOptionsReachTheMessage)
{
    AddDevice(QStringLiteral("GSM1"));
    // The profile sets flash 1, long 0, retry 9, priority 2, coding 2, reply and status request 1,
    // custom service centre 1, variables 0 and validity 11.
    Exec(QStringLiteral("INSERT INTO SMSPROFILE(SMSPROFILEID,SMSPROFILENAME,FLASHSMS,LONGSMS,MAXRETRY,PRIORITY,"
                        "CHARENCODING,REQUESTREPLY,STATUSREQUEST,USECUSTOMSMSC,USEVARIABLE,VALIDITYPERIOD,"
                        "CUSTOMSMSCNUMBER) VALUES('{p1}','Urgent',1,0,9,2,2,1,1,1,0,11,'+49170000')"));
    // The profile is chosen through the settings before the window opens.
    m_main->GetSettings().SetUseCustomSMSProfile(true);
    m_main->GetSettings().SetSMSProfileID(QStringLiteral("{p1}"));
    TFormSMS *window = Open(FormMode::NewSms, {QStringLiteral("+4917012345")});
    // The checked menu items match the profile's flash 1, priority 2 and coding 2.
    EXPECT_TRUE(Child<QAction>(window, "FlashSMS1")->isChecked());
    EXPECT_TRUE(Child<QAction>(window, "Highest1")->isChecked());
    EXPECT_TRUE(Child<QAction>(window, "UCS216bit1")->isChecked());
    Type(window, "MemoMessage", QStringLiteral("now"));
    Click(window, "ToolButtonMMSend");
    // Only the window's options come from the profile; retries, validity and
    // service centre stay those of a new message.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"),
                    QStringLiteral("FLASHSMS=1 AND LONGSMS=0 AND PRIORITY=2 AND CHARENCODING=2 AND REQUESTREPLY=1 AND "
                                   "STATUSREQUEST=1 AND USEVARIABLE=0 AND MAXRETRY=3 AND VALIDITYPERIOD=169 AND "
                                   "USECUSTOMSMSC=0")),
              1);
}

// ---- Stored drafts and templates -------------------------------------------------------

class StoredMessageWindowTest : public ComposeWindowTest {
protected:
    // If the base SetUp skipped the test or failed fatally, nothing is seeded.
    void SetUp() override
    {
        ComposeWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddDevice(QStringLiteral("GSM1"));
        AddDevice(QStringLiteral("GSM2"));
        AddContact(QStringLiteral("{c1}"), QStringLiteral("Anna"), QStringLiteral("+4917011111"));
        AddGroup(QStringLiteral("{g1}"), QStringLiteral("Team"), {QStringLiteral("{c1}")});
    }

    // Seeds a GSM2 message with four recipients: a number with 2 copies, contact {c1}, group {g1},
    // and a contact ID that the phonebook does not hold.
    void AddStored(const QString &id, int folder)
    {
        QueuedMessage message = Msg(id);
        message.folder = folder;
        message.device = QStringLiteral("GSM2");
        message.text = QStringLiteral("stored text");
        AddMessage(message);
        AddRecipient(id + QStringLiteral("-n"), id, QStringLiteral("+4917099999"), 0, 2);
        AddRecipient(id + QStringLiteral("-c"), id, QStringLiteral("{c1}"), 1);
        AddRecipient(id + QStringLiteral("-g"), id, QStringLiteral("{g1}"), 2);
        AddRecipient(id + QStringLiteral("-x"), id, QStringLiteral("{deleted contact}"), 1);
    }

    // A fresh outbox holding only the stored message {stored} of folder, opened
    // in mode.
    TFormSMS *OpenOnlyStored(int folder, FormMode mode)
    {
        // Both tables are emptied so that OnlyOutboxId sees only this case's rows, which lets loop
        // cases reuse the key {stored}.
        Exec(QStringLiteral("DELETE FROM OUTBOXRECIPIENT"));
        Exec(QStringLiteral("DELETE FROM OUTBOXMASTER"));
        AddStored(QStringLiteral("{stored}"), folder);
        return Open(mode, {}, QStringLiteral("{stored}"));
    }

    // These are the recipients that survive a load and save: the unknown contact is dropped and
    // the others keep their copies.
    const QStringList m_keptRecipients{QStringLiteral("0 +4917099999 x2"), QStringLiteral("1 {c1} x1"),
                                       QStringLiteral("2 {g1} x1")};
};

// Save writes the edited message into its own folder under a new key and
// takes the old one away, in the same transaction.
TEST_P(StoredMessageWindowTest, SavingReplacesTheStoredMessageUnderANewKey)
{
    const struct {
        const char *name;
        int folder;
        FormMode mode;
    } cases[] = {{"draft", 6, FormMode::EditDraft}, {"template", 3, FormMode::EditTemplate}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFormSMS *window = OpenOnlyStored(c.folder, c.mode);
        ASSERT_TRUE(window->IsReady());
        // The device is taken from the stored message, not from any default.
        EXPECT_EQ(Child<QComboBox>(window, "ComboBoxDevice")->currentText(), QStringLiteral("GSM2"));
        // The deleted contact is no recipient any more.
        EXPECT_EQ(Child<QTabWidget>(window, "PageControlRecipientList")->tabText(0),
                  QStringLiteral("Recipient List (3)"));
        auto *memo = Child<QPlainTextEdit>(window, "MemoMessage");
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("stored text"));
        EXPECT_FALSE(memo->isReadOnly());
        // The cursor is moved to the end so that the typed words are appended, giving "stored text
        // edited".
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, QStringLiteral(" edited"));
        Click(window, "ToolButtonMMSave");

        EXPECT_EQ(window->GetDocumentState(), DocumentState::Finished);
        // The old key is gone and one row exists in the same folder. Three recipient rows in total
        // means the old key's four were removed too.
        EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID='{stored}'")), 0);
        const QString id = OnlyOutboxId(c.folder);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT SMSMESSAGE FROM OUTBOXMASTER WHERE OUTBOXID=?"), {id}).toString(),
                  QStringLiteral("stored text edited"));
        EXPECT_EQ(RecipientRows(id), m_keptRecipients);
        EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), 3);
    }
}

// A draft that goes out is no draft any more; a template stays for the next
// time.
TEST_P(StoredMessageWindowTest, SendingAStoredMessageQueuesACopy)
{
    const struct {
        const char *name;
        int folder;
        FormMode mode;
        // left is how many rows under the old key remain in their folder after sending: 0 for a
        // draft, 1 for a template.
        int left;
    } cases[] = {{"draft", 6, FormMode::EditDraft, 0}, {"template", 3, FormMode::EditTemplate, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFormSMS *window = OpenOnlyStored(c.folder, c.mode);
        ASSERT_TRUE(window->IsReady());
        Click(window, "ToolButtonMMSend");
        EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID='{stored}' AND SMSTYPE=?"), {c.folder}),
                  c.left);
        // The queued copy in folder 1 gets the same recipients the stored message kept.
        EXPECT_EQ(RecipientRows(OnlyOutboxId(1)), m_keptRecipients);
    }
}

TEST_P(StoredMessageWindowTest, AFailedSaveKeepsTheDraftAndTheWindow)
{
    AddStored(QStringLiteral("{d1}"), 6);
    TFormSMS *window = Open(FormMode::EditDraft, {}, QStringLiteral("{d1}"));
    // From here on, inserts into OUTBOXRECIPIENT fail, so the save breaks after its first steps.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("INSERT"));
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    Click(window, "ToolButtonMMSave");
    // rfind with position 0 checks that the text starts with this message; more detail may follow
    // it.
    EXPECT_EQ(LastError(window).rfind(
                  "New SMS can not be saved to database, please check database connection and settings.", 0),
              0u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->GetDocumentState(), DocumentState::Open);
    // The master row and all four original recipients, including the unknown contact, are still
    // there, so nothing of the failed save remains.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("OUTBOXID='{d1}'")), 4);
    EXPECT_EQ(OutboxNotices(), 0);

    // Once the database takes it again, the same window saves.
    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("INSERT"));
    // The same window retries, and the save now replaces the draft with the kept recipients.
    Click(window, "ToolButtonMMSave");
    EXPECT_EQ(RecipientRows(OnlyOutboxId(6)), m_keptRecipients);
}

// Each macro instantiates one parameterised fixture.
QUELVO_DATABASE_SUITE(ComposeWindowTest);
QUELVO_DATABASE_SUITE(StoredMessageWindowTest);

} // namespace
