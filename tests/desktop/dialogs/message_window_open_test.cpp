/*
 * Drives the message window as it opens a stored or received message, or starts a reply, forward
 * or new message. Each test stores rows through the fixture's helpers, opens the window in a
 * FormMode with parameters and a key, then checks controls found by object name and the rows the
 * window wrote. Received messages come from PDU samples, optionally with another sender's address
 * put in. Stored outbox messages come with recipients and log rows. Answers for file dialogs and
 * message boxes are queued before the click that asks for them.
 */
#include "message_window_fixture.h"

#include "core/pdu/sms_deliver.h"
#include "desktop/data/grid/model_fields.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "store/db/db_transaction.h"
#include "store/sqlite_statement_counter.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QSet>
#include <QTableView>
#include <QTimer>

namespace {

const QByteArray kOtherSender = "0C91947110325477"; // +491701234577

// Replaces the sample's originator bytes with the given encoded address, so the same sample
// arrives from another number. The PDU is taken by value, so the caller's sample stays as it was.
QByteArray FromSender(QByteArray pdu, const QByteArray &originator)
{
    return pdu.replace(PduSamples::kOriginator, originator);
}

class OpenMessageWindowTest : public MessageWindowTest {
protected:
    void SetUp() override
    {
        MessageWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The manual clock moves on a minute before any window opens in these tests.
        m_clock.Advance(std::chrono::seconds(60));
    }

    // Writes the bytes into a directory the test owns and returns the path. The path is returned
    // even when the open failed, which the refusal cases rely on for nothing but the name.
    static QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // True once the window has pinned the main window's heartbeat stopwatch for that list.
    bool RefreshRequested(RefreshStopwatch list)
    {
        return m_main->GetHeartbeat().GetStopwatches().Get(list).IsPinned();
    }

    // A stored outbox message with a number, a contact and a group member,
    // the number tried three times in vain.
    void AddSentMessage(const QString &id, int folder)
    {
        // The first contact is a recipient by reference. The second contact's number is a plain
        // recipient, so it is known to the phonebook without being sent to as a contact.
        AddContact(QStringLiteral("{c1}"), QStringLiteral("Anna"), QStringLiteral("+4917011111"));
        AddContact(QStringLiteral("{c2}"), QStringLiteral("Bernd"), QStringLiteral("+4917022222"));
        QueuedMessage message = Msg(id);
        message.folder = folder;
        message.text = QStringLiteral("Parcel arrived");
        AddMessage(message);
        AddRecipient(QStringLiteral("{r1}"), id, QStringLiteral("+4917099999"));
        // Recipient type 1 with the contact's key as recipient; the other two are type-0 numbers.
        AddRecipient(QStringLiteral("{r2}"), id, QStringLiteral("{c1}"), 1);
        AddRecipient(QStringLiteral("{r3}"), id, QStringLiteral("+4917022222"));
        // Log rows exist only for {r1} and {r2}, two in all. {r1} carries the three tries, later
        // read back as RETRY 3.
        AddLog(QStringLiteral("{r1}"), QString(), 0, 3);
        AddLog(QStringLiteral("{r2}"), QStringLiteral("{c1}"), 1, 1);
    }

    // Makes the log row with that number the current one and opens the
    // log's pop-up menu.
    void PopUpLogMenuOn(TFormSMS *window, const QString &number)
    {
        // Searches every cell, so the number may sit in any column. Emitting aboutToShow runs the
        // menu's enabling code for the current row without showing the menu.
        auto *grid = Child<QTableView>(window, "DBGridSMSOutboxLog");
        QAbstractItemModel *model = grid->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                if (model->index(row, column).data().toString() == number) {
                    grid->setCurrentIndex(model->index(row, column));
                    emit Child<QMenu>(window, "PopupMenuOutboxLog")->aboutToShow();
                    return;
                }
            }
        }
        // Reached only when no cell of any row holds the number.
        ADD_FAILURE() << "no log row for " << number.toStdString();
    }
};

TEST_P(OpenMessageWindowTest, AReceivedMessageShowsItsPartsAndIsMarkedRead)
{
    AddDevice(QStringLiteral("GSM1"));
    // The key is the second part's id, yet the window gathers all three parts.
    const QString second = AddThreePartMessage();

    TFormSMS *window = Open(FormMode::ViewInboxSms, {}, second);
    ASSERT_TRUE(window->IsReady());
    EXPECT_EQ(window->GetDocumentState(), DocumentState::Open);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Inbox -"))) << window->windowTitle().toStdString();
    // All three parts are marked read, not only the part whose key was given.
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSSTATUS=1")), 3);
    EXPECT_TRUE(RefreshRequested(RefreshStopwatch::Inbox));

    auto *segments = Child<QComboBox>(window, "ComboBoxInboxPDUSegment");
    ASSERT_EQ(segments->count(), 3);
    EXPECT_EQ(segments->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(segments->itemText(2), QStringLiteral("3"));
    auto *memo = Child<QPlainTextEdit>(window, "MemoMessage");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Hello big world"));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(Child<QLineEdit>(window, "EditFrom")->text(), QStringLiteral("+491701234567"));
    EXPECT_EQ(Child<QLineEdit>(window, "EditDevice")->text(), QStringLiteral("GSM1"));
    EXPECT_EQ(Child<QPlainTextEdit>(window, "MemoInboxMessage")->toPlainText(), QStringLiteral("Hello "));
    EXPECT_EQ(Child<QLineEdit>(window, "EditInboxTextEncoding")->text(), QStringLiteral("0"));
    // Three stored parts are three SMS, whatever the length of the text.
    EXPECT_EQ(Panel(window, 2), QStringLiteral("GSM character"));
    // The 15 characters are 6 + 4 + 5 from the three parts.
    EXPECT_EQ(Panel(window, 3), QStringLiteral("15 character (3 SMS)"));

    segments->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it to make the window show that part.
    emit segments->activated(2);
    EXPECT_EQ(Child<QPlainTextEdit>(window, "MemoInboxMessage")->toPlainText(), QStringLiteral("world"));
    // The part was stored with header 0500032A03 followed by 03, so its UDHI field ends in total
    // 03 and part 03.
    EXPECT_TRUE(Child<QLineEdit>(window, "EditInboxUDHI")->text().endsWith(QStringLiteral("0303")));

    // An unknown sender can be added; a known one shows his name.
    EXPECT_FALSE(Child<QToolButton>(window, "ToolButtonMMAddContact")->isHidden());
    EXPECT_TRUE(Child<QToolButton>(window, "ToolButtonMMViewContact")->isHidden());
    // The contact is added after the first window opened. A second window on the same key is
    // opened to see the name, while the first stays in m_windows.
    AddContact(QStringLiteral("{c1}"), QStringLiteral("Anna"), QStringLiteral("+491701234567"));
    window = Open(FormMode::ViewInboxSms, {}, second);
    EXPECT_TRUE(Child<QToolButton>(window, "ToolButtonMMAddContact")->isHidden());
    EXPECT_FALSE(Child<QToolButton>(window, "ToolButtonMMViewContact")->isHidden());
    EXPECT_EQ(Child<QLineEdit>(window, "EditContactName")->text(), QStringLiteral("Anna"));
}

TEST_P(OpenMessageWindowTest, AMessageThatIsGoneOpensNothing)
{
    // For both modes, an unknown key leaves the window not ready, hidden and Finished. Open still
    // keeps it, so the pointer stays valid.
    for (FormMode mode : {FormMode::ViewInboxSms, FormMode::OpenOutboxSms}) {
        TFormSMS *window = Open(mode, {}, QStringLiteral("{missing}"));
        EXPECT_FALSE(window->IsReady());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->GetDocumentState(), DocumentState::Finished);
    }
}

TEST_P(OpenMessageWindowTest, HistoryRunsASearchOfTheSendersInbox)
{
    const QString id = AddReceived(PduSamples::Deliver(QStringLiteral("hi"), 0));
    TFormSMS *window = Open(FormMode::ViewInboxSms, {}, id);
    ASSERT_TRUE(window->IsReady());
    // The History button switches the main window's explorer to its SMS search view.
    Click(window, "ToolButtonMMHistory");
    EXPECT_EQ(m_main->GetCurrentView(), ExplorerView::SmsSearch);
}

TEST_P(OpenMessageWindowTest, ReplyAnswersEverySenderThroughTheirDevice)
{
    for (const char *code : {"GSM1", "GSM2", "GSM3"})
        AddDevice(QString::fromLatin1(code));
    // GSM3 is set as the default device, so it is visible when the window falls back to it.
    m_main->GetSettings().SetNewSMSDefaultDeviceCode(QStringLiteral("GSM3"));
    const QString first = AddReceived(PduSamples::Deliver(QStringLiteral("one"), 0), QStringLiteral("GSM1"));
    const QString second =
        AddReceived(FromSender(PduSamples::Deliver(QStringLiteral("two"), 0), kOtherSender), QStringLiteral("GSM2"));

    // Messages of two devices: the default device for new messages.
    TFormSMS *both = Open(FormMode::Reply, {first, second});
    ASSERT_TRUE(both->IsReady());
    // The two messages came in on GSM1 and GSM2, so no single device fits and the default GSM3 is
    // taken. Two senders give two recipients.
    EXPECT_EQ(Child<QComboBox>(both, "ComboBoxDevice")->currentText(), QStringLiteral("GSM3"));
    EXPECT_EQ(Child<QTabWidget>(both, "PageControlRecipientList")->tabText(0), QStringLiteral("Recipient List (2)"));

    // What the Reply button passes: the message and the sender's number,
    // which names no message and is passed over.
    TFormSMS *one = Open(FormMode::Reply, {second, QStringLiteral("+491701234577")});
    // The one message came in on GSM2, so the reply goes through GSM2, not the default.
    EXPECT_EQ(Child<QComboBox>(one, "ComboBoxDevice")->currentText(), QStringLiteral("GSM2"));
    Type(one, "MemoMessage", QStringLiteral("Thanks"));
    Click(one, "ToolButtonMMSend");
    // The sent reply is a type-1 master row on GSM2, with the sender as a type-0 number recipient.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("DEVICECODE='GSM2' AND SMSTYPE=1")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("RECIPIENT='+491701234577' AND RECIPIENTTYPE=0")),
              1);
}

// A reply to hundreds of selected messages, as Select All and Reply give it:
// their messages are read in a few statements, not one each on the
// window's thread, and each sender is listed once; all from one device,
// the reply goes through it.
TEST_P(OpenMessageWindowTest, ReplyToManyMessagesReadsThemInAFewStatementsAndListsEachSenderOnce)
{
    AddDevice(QStringLiteral("GSM2"));
    // Message i comes from sender i % 250, so each of the 250 senders has two or three of the 600
    // messages.
    constexpr int kMessages = 600;
    constexpr int kSenders = 250;
    QStringList ids;
    QSet<QString> numbers;
    {
        // One transaction holds the 600 inserts so they commit together. A failed commit stops the
        // test before any window opens.
        TVDBTransaction batch(Db());
        for (int i = 0; i < kMessages; ++i) {
            // +49170100xxxx: twelve digits, semi-octets swapped.
            const QByteArray digits = QByteArray::number(491701000000LL + i % kSenders);
            QByteArray swapped;
            for (int d = 0; d + 1 < digits.size(); d += 2)
                swapped += QByteArray(1, digits.at(d + 1)) + digits.at(d);
            ids << AddReceived(FromSender(PduSamples::Deliver(QStringLiteral("m%1").arg(i), 0), "0C91" + swapped),
                               QStringLiteral("GSM2"));
            // The expected number is '+' and the digits, for example +491701000007.
            numbers.insert(u'+' + QString::fromLatin1(digits));
        }
        ASSERT_TRUE(batch.Commit()) << batch.GetError().text.toStdString();
    }

    // Counts statements on INBOX while the window opens. When IsCounting is false, the bound is
    // skipped and only the list is checked.
    const SQLiteStatementCounter statements(Db(), "INBOX");
    TFormSMS *window = Open(FormMode::Reply, ids);
    ASSERT_TRUE(window->IsReady());
    if (statements.IsCounting()) {
        EXPECT_LE(statements.Count(), 5) << "the messages are read a few hundred at a time";
    }
    auto *list = Child<QTableView>(window, "DBGridRecipientList");
    // 250 rows for 600 messages: each sender is listed once.
    ASSERT_EQ(list->model()->rowCount(), kSenders);
    QSet<QString> listed;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        listed.insert(FieldValue(*list->model(), row, QStringLiteral("MOBILENUMBER")).toString());
    EXPECT_EQ(listed, numbers);
    EXPECT_EQ(Child<QTabWidget>(window, "PageControlRecipientList")->tabText(0),
              QStringLiteral("Recipient List (%1)").arg(kSenders));
    EXPECT_EQ(Child<QComboBox>(window, "ComboBoxDevice")->currentText(), QStringLiteral("GSM2"));
}

// Senders that cannot be read are said to be so: an empty recipient list
// alone would look like a reply to messages that have no sender.
TEST_P(OpenMessageWindowTest, ReplyWhoseSendersCannotBeReadSaysSo)
{
    AddDevice(QStringLiteral("GSM1"));
    const QString id = AddReceived(PduSamples::Deliver(QStringLiteral("one"), 0), QStringLiteral("GSM1"));
    // With INBOX renamed, reading the senders fails. Ok is queued for the error box, and the table
    // gets its name back right after Open, so later queries and TearDown find it.
    Exec(QStringLiteral("ALTER TABLE INBOX RENAME TO INBOX_AWAY"));
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    TFormSMS *window = Open(FormMode::Reply, {id});
    Exec(QStringLiteral("ALTER TABLE INBOX_AWAY RENAME TO INBOX"));
    ASSERT_FALSE(MessageBox::calls().isEmpty());
    const MessageBox::Call call = MessageBox::calls().last();
    EXPECT_EQ(call.icon, QMessageBox::Critical);
    EXPECT_TRUE(call.text.startsWith(QStringLiteral("The senders of the selected messages could not be read")))
        << call.text.toStdString();
    // Besides the box, the list stays empty and its tab counts 0.
    EXPECT_EQ(Child<QTabWidget>(window, "PageControlRecipientList")->tabText(0), QStringLiteral("Recipient List (0)"));
}

TEST_P(OpenMessageWindowTest, ForwardCarriesTheTextOfAReceivedOrAStoredMessage)
{
    AddDevice(QStringLiteral("GSM1"));
    const QString part = AddThreePartMessage();
    // Forwarding a received part carries the joined text of all its parts and starts with no
    // recipients.
    TFormSMS *received = Open(FormMode::Forward, {}, part);
    ASSERT_TRUE(received->IsReady());
    EXPECT_EQ(Child<QPlainTextEdit>(received, "MemoMessage")->toPlainText(), QStringLiteral("Hello big world"));
    EXPECT_EQ(Child<QTabWidget>(received, "PageControlRecipientList")->tabText(0), QStringLiteral("Recipient List (0)"));

    AddMessage(Msg(QStringLiteral("{o1}")));
    // The parameter is a number and becomes the only recipient of the forwarded copy.
    TFormSMS *stored = Open(FormMode::Forward, {QStringLiteral("+4917055555")}, QStringLiteral("{o1}"));
    EXPECT_EQ(Child<QPlainTextEdit>(stored, "MemoMessage")->toPlainText(), QStringLiteral("hello"));
    Click(stored, "ToolButtonMMSend");
    // Two masters now hold "hello": {o1} itself and the forwarded copy.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSMESSAGE='hello'")), 2);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("RECIPIENT='+4917055555'")), 1);
}

TEST_P(OpenMessageWindowTest, AStoredMessageShowsItsLogAndIsMarkedRead)
{
    // Folder 2 is stored as SMSTYPE 2 and gives the "Archive - " title. Opening marks the message
    // read and pins the outbox stopwatch.
    AddSentMessage(QStringLiteral("{o1}"), 2);
    TFormSMS *window = Open(FormMode::OpenOutboxSms, {}, QStringLiteral("{o1}"));
    ASSERT_TRUE(window->IsReady());
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Archive - "))) << window->windowTitle().toStdString();
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID='{o1}' AND SMSSTATUS=1 AND SMSTYPE=2")), 1);
    EXPECT_TRUE(RefreshRequested(RefreshStopwatch::Outbox));
    auto *memo = Child<QPlainTextEdit>(window, "MemoMessage");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Parcel arrived"));
    EXPECT_TRUE(memo->isReadOnly());
    auto *pages = Child<QTabWidget>(window, "PageControlMain");
    EXPECT_EQ(pages->tabText(pages->indexOf(Child<QWidget>(window, "TabSheetLog"))),
              QStringLiteral("Recipient List (3 mobile number)"));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Child<QWidget>(window, "TabSheetMainRecipientList"))));
    // The stored options only show.
    EXPECT_FALSE(Child<QAction>(window, "FlashSMS1")->isEnabled());
}

// The log grid follows the engine's sends while the window is open, and its
// titles sort it.
TEST_P(OpenMessageWindowTest, TheLogRefreshesAndSortsByItsTitles)
{
    AddSentMessage(QStringLiteral("{o1}"), 1);
    TFormSMS *window = Open(FormMode::OpenOutboxSms, {}, QStringLiteral("{o1}"));
    ASSERT_TRUE(window->IsReady());
    auto *grid = Child<QTableView>(window, "DBGridSMSOutboxLog");
    // Finds a visible column by its header title; -1 when none has it.
    const auto column = [grid](const QString &title) {
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (!grid->isColumnHidden(c) && grid->model()->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        }
        return -1;
    };
    const int numbers = column(QStringLiteral("Mobile Number"));
    const int sent = column(QStringLiteral("Sent"));
    ASSERT_GE(numbers, 0);
    ASSERT_GE(sent, 0);
    const auto numberColumn = [&] {
        QStringList texts;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            texts << grid->model()->index(row, numbers).data().toString();
        return texts;
    };

    // sectionClicked is emitted as a click would emit it. The first click sorts the numbers
    // descending, the second ascending.
    grid->horizontalHeader()->sectionClicked(numbers);
    EXPECT_EQ(numberColumn(), (QStringList{QStringLiteral("+4917099999"), QStringLiteral("+4917022222"),
                                           QStringLiteral("+4917011111")}));
    grid->horizontalHeader()->sectionClicked(numbers);
    EXPECT_EQ(numberColumn(), (QStringList{QStringLiteral("+4917011111"), QStringLiteral("+4917022222"),
                                           QStringLiteral("+4917099999")}));

    // Row 2 is made current before the refresh, so the test can see that the refresh keeps it.
    grid->setCurrentIndex(grid->model()->index(2, numbers));
    Exec(QStringLiteral("UPDATE OUTBOXLOG SET SENT=1 WHERE OUTBOXRECIPIENTID='{r1}'"));
    // The window's first QTimer child is its refresh timer. timeout takes a private tag, given
    // here as {}, and emitting it runs one refresh at once.
    QTimer *refresh = window->findChild<QTimer *>();
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(refresh->isActive());
    emit refresh->timeout({});
    // After the ascending sort, row 2 is +4917099999, the recipient {r1}, so its Sent cell now
    // reads 1 and it is still current.
    EXPECT_EQ(grid->model()->index(2, sent).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(grid->currentIndex().row(), 2);
}

TEST_P(OpenMessageWindowTest, SaveAsTemplateCopiesTheShownMessage)
{
    AddSentMessage(QStringLiteral("{o1}"), 1);
    TFormSMS *window = Open(FormMode::OpenOutboxSms, {}, QStringLiteral("{o1}"));
    ASSERT_TRUE(window->IsReady());
    // "emplate1" is the action's object name as it stands. Saving as a template finishes the
    // window.
    Click(window, "emplate1");
    EXPECT_EQ(window->GetDocumentState(), DocumentState::Finished);
    const QString copy =
        Scalar(QStringLiteral("SELECT OUTBOXID FROM OUTBOXMASTER WHERE SMSTYPE=3 AND SMSMESSAGE='Parcel arrived'"))
            .toString();
    ASSERT_FALSE(copy.isEmpty());
    // The copy is type 3 with the same text and all three recipients, but no device.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("OUTBOXID=?"), {copy}), 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DEVICECODE FROM OUTBOXMASTER WHERE OUTBOXID=?"), {copy}).toString(),
              QString());
    // The shown message is untouched.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID='{o1}' AND SMSTYPE=1")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("OUTBOXID='{o1}'")), 3);
}

TEST_P(OpenMessageWindowTest, OpeningFromDeletedOutboxKeepsTheMessagesKey)
{
    // Folder 5 is stored as SMSTYPE 5. Opening it marks it read and keeps its recipients and both
    // log rows.
    AddSentMessage(QStringLiteral("{o1}"), 5);
    TFormSMS *window = Open(FormMode::OpenOutboxSms, {}, QStringLiteral("{o1}"));
    ASSERT_TRUE(window->IsReady());
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID='{o1}' AND SMSTYPE=5 AND SMSSTATUS=1")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("OUTBOXID='{o1}'")), 3);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), 2);

    // The window goes on working with its key.
    Click(window, "PMenuResensAll1");
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("RETRY=0")), 2);
}

TEST_P(OpenMessageWindowTest, ResendFailedBringsAnArchivedMessageBack)
{
    AddSentMessage(QStringLiteral("{o1}"), 2);
    // {r2} is marked sent, so the two resend actions have one row each to act on.
    Exec(QStringLiteral("UPDATE OUTBOXLOG SET SENT=1 WHERE OUTBOXRECIPIENTID='{r2}'"));
    TFormSMS *window = Open(FormMode::OpenOutboxSms, {}, QStringLiteral("{o1}"));
    ASSERT_TRUE(window->IsReady());

    // Resending the sent ones resets only {r2}'s SENT and leaves {r1}'s three tries.
    Click(window, "PMenuResendSentOnly1");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SENT FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID='{r2}'")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT RETRY FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID='{r1}'")).toInt(), 3);

    // Resending the failed ones resets {r1}'s tries, moves the message to folder 1 and makes {r1}
    // due.
    Click(window, "PMenuResendFailedOnly1");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT RETRY FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID='{r1}'")).toInt(), 0);
    EXPECT_EQ(Folder(QStringLiteral("{o1}")), 1);
    EXPECT_TRUE(Due(QStringLiteral("{r1}")));
}

TEST_P(OpenMessageWindowTest, LogPopUpOffersAddContactOnlyForUnknownNumbers)
{
    AddSentMessage(QStringLiteral("{o1}"), 2);
    TFormSMS *window = Open(FormMode::OpenOutboxSms, {}, QStringLiteral("{o1}"));
    ASSERT_TRUE(window->IsReady());
    auto *copy = Child<QAction>(window, "CopyMobilenumbertoclipboard1");
    auto *add = Child<QAction>(window, "AddContact1");

    // +4917099999 is in no contact, so Add Contact is enabled. Copying puts the number on the
    // system clipboard.
    PopUpLogMenuOn(window, QStringLiteral("+4917099999"));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(add->isEnabled());
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("+4917099999"));

    // A number in the phonebook, sent to as a number; then a contact.
    PopUpLogMenuOn(window, QStringLiteral("+4917022222"));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(add->isEnabled());
    // +4917011111 is the number of contact {c1}, which was sent to by reference.
    PopUpLogMenuOn(window, QStringLiteral("+4917011111"));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(add->isEnabled());
}

// ---- Text, counter and binary content ----------------------------------------------------

TEST_P(OpenMessageWindowTest, CounterFollowsTextAndOptions)
{
    AddDevice(QStringLiteral("GSM1"));
    TFormSMS *window = Open(FormMode::NewSms);
    ASSERT_TRUE(window->IsReady());
    auto *useVariable = Child<QAction>(window, "UseVariable1");
    // The built-in profile fills tags: no part count until that is off.
    ASSERT_TRUE(useVariable->isChecked());
    // 161 letters 'a'. With tags on, the panel gives the length but no part count.
    Type(window, "MemoMessage", QString(161, u'a'));
    EXPECT_EQ(Panel(window, 3), QStringLiteral("161 character"));
    useVariable->trigger();
    EXPECT_EQ(Panel(window, 2), QStringLiteral("GSM character"));
    // Traced through the panels: 161 GSM characters make 2 SMS, one long SMS makes 1, and UCS2
    // makes 3.
    EXPECT_EQ(Panel(window, 3), QStringLiteral("161 character (2 SMS)"));
    Child<QAction>(window, "LongSMS1")->trigger();
    EXPECT_EQ(Panel(window, 3), QStringLiteral("161 character (1 SMS)"));
    // The second trigger turns long SMS off again before the coding is changed.
    Child<QAction>(window, "LongSMS1")->trigger();

    QAction *ucs2 = Child<QAction>(window, "UCS216bit1");
    ucs2->trigger();
    EXPECT_EQ(Panel(window, 2), QStringLiteral("Unicode Character Set (UCS2)"));
    EXPECT_EQ(Panel(window, 3), QStringLiteral("161 character (3 SMS)"));
    // Clicking the checked coding again leaves "Auto".
    ucs2->trigger();
    EXPECT_FALSE(ucs2->isChecked());
    EXPECT_TRUE(Child<QAction>(window, "Auto1")->isChecked());
    EXPECT_EQ(Panel(window, 2), QStringLiteral("GSM character"));
    QAction *normal = Child<QAction>(window, "Normal1");
    normal->trigger();
    EXPECT_TRUE(normal->isChecked());

    // Return and the alpha add two characters, 161 + 2 = 163. The alpha makes the Auto coding
    // switch to UCS2.
    QTest::keyClick(Child<QPlainTextEdit>(window, "MemoMessage"), Qt::Key_Return);
    // (QTest types ASCII only.)
    Child<QPlainTextEdit>(window, "MemoMessage")->insertPlainText(QStringLiteral("\u03B1"));
    EXPECT_EQ(Panel(window, 2), QStringLiteral("Unicode Character Set (UCS2)"));
    EXPECT_EQ(Panel(window, 3), QStringLiteral("163 character (3 SMS)"));
}

TEST_P(OpenMessageWindowTest, MenusInsertTagsAndSignsAtTheCaret)
{
    AddDevice(QStringLiteral("GSM1"));
    TFormSMS *window = Open(FormMode::NewSms);
    auto *memo = Child<QPlainTextEdit>(window, "MemoMessage");
    memo->setPlainText(QStringLiteral("Dear !"));
    QTextCursor cursor = memo->textCursor();
    // Positions 5 to 6 select the "!". Each insertion goes in at the caret before it and keeps the
    // "!".
    cursor.setPosition(5);
    cursor.setPosition(6, QTextCursor::KeepAnchor); // a selection is not replaced
    memo->setTextCursor(cursor);
    Click(window, "CONTACTNAME1");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Dear <#CONTACTNAME>!"));
    Click(window, "SYSTEMDATE1");
    // The second tag goes right after the first, so the caret moves past each inserted text.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Dear <#CONTACTNAME><#SYSTEMDATE>!"));

    QMenu *signs = Child<QMenu>(window, "PMenuSymbolSign");
    // Triggers each action of the signs menu whose text is the euro sign.
    for (QAction *sign : signs->actions()) {
        if (sign->text() == QStringLiteral("\u20AC"))
            sign->trigger();
    }
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Dear <#CONTACTNAME><#SYSTEMDATE>\u20AC!"));

    memo->clear();
    // "CharacterCheclGSM7Bit2" is the object name as it stands. Into the cleared memo it inserts
    // 127 characters, which count as GSM text in one SMS once tags are off.
    Click(window, "CharacterCheclGSM7Bit2");
    Child<QAction>(window, "UseVariable1")->trigger();
    EXPECT_EQ(Panel(window, 2), QStringLiteral("GSM character"));
    EXPECT_EQ(Panel(window, 3), QStringLiteral("127 character (1 SMS)"));
}

TEST_P(OpenMessageWindowTest, ABinaryFileIsSentWithItsBytesUnchanged)
{
    AddDevice(QStringLiteral("GSM1"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // PostgreSQL keeps no zero byte in a text: there the file is one without.
    QByteArray bytes;
    // 256 bytes from 0 to 255, or 255 bytes from 1 on PostgreSQL.
    for (int value = IsPostgreSQL() ? 1 : 0; value < 256; ++value)
        bytes.append(static_cast<char>(value));
    const QString path = WriteFile(dir, QStringLiteral("ringtone.bin"), bytes);

    TFormSMS *window = Open(FormMode::NewSms, {QStringLiteral("+4917012345")});
    FileDialog::setNextFileName(path);
    // Ok is queued for the box that reports the size, for example "256 Bytes".
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    Click(window, "ToolButtonBinarySMS");
    EXPECT_EQ(MessageBox::calls().last().text, QStringLiteral("%1 Bytes").arg(bytes.size()));
    auto *memo = Child<QPlainTextEdit>(window, "MemoMessage");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("(Binary content: ") + path + QLatin1Char(')'));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(Panel(window, 2), QStringLiteral("Byte Character Set (Binary)"));
    Child<QAction>(window, "UseVariable1")->trigger();
    // For binary content the panel gives no character count, only the parts: 2 SMS for these
    // bytes.
    EXPECT_EQ(Panel(window, 3), QStringLiteral(" (2 SMS)"));
    Click(window, "ToolButtonMMSend");

    TVDBItemList_SMSOutboxMaster masters;
    masters.SetConnection(Db());
    TGSMSOutboxMaster stored;
    stored.SetID(Scalar(QStringLiteral("SELECT OUTBOXID FROM OUTBOXMASTER")).toString());
    ASSERT_TRUE(masters.Load(&stored));
    // Encoding 1 is the binary coding. The message is kept as Latin-1 text of the bytes, so
    // toLatin1 gives them back one for one.
    EXPECT_EQ(stored.GetCharEncoding(), 1);
    EXPECT_EQ(stored.GetMessage().toLatin1(), bytes);

    // And the PDUs the engine builds carry exactly those bytes.
    TGSMSOutboxRecipient recipient;
    recipient.SetMobileNumber(QStringLiteral("+4917012345"));
    recipient.SetMessage(stored.GetMessage());
    recipient.SetCharEncoding(stored.GetCharEncoding());
    QByteArray sent;
    // Builds each part's PDU from the stored message, reads it back as SMS-DELIVER and drops the
    // user-data header bytes, so the joined rest must equal the file.
    for (int part = 0; part < recipient.GetPartCount(); ++part) {
        QByteArray pdu;
        int length = 0;
        ASSERT_TRUE(recipient.GetPartPDU(part, pdu, length));
        const TSMSDeliverPdu read = ReadSmsDeliver(pdu);
        ASSERT_TRUE(read.Ok());
        sent += read.userData.mid(read.header.size());
    }
    EXPECT_EQ(sent, bytes);
}

TEST_P(OpenMessageWindowTest, AFileThatCannotGoOutWholeIsRefused)
{
    AddDevice(QStringLiteral("GSM1"));
    QTemporaryDir dir;
    // Refused are an empty file, a file never written and 34171 bytes, one over 255 × 134. A zero
    // byte is refused only on PostgreSQL.
    QStringList refused{WriteFile(dir, QStringLiteral("empty.bin"), {}), dir.filePath(QStringLiteral("missing.bin")),
                        WriteFile(dir, QStringLiteral("huge.bin"), QByteArray(255 * 134 + 1, 'x'))};
    if (IsPostgreSQL())
        refused << WriteFile(dir, QStringLiteral("zero.bin"), QByteArray("a\0b", 3));
    TFormSMS *window = Open(FormMode::NewSms);
    for (const QString &path : refused) {
        SCOPED_TRACE(path.toStdString());
        FileDialog::setNextFileName(path);
        MessageBox::setNextAnswer(MessageBox::Button::Ok);
        Click(window, "ToolButtonBinarySMS");
        // Each refusal shows a critical box and leaves the memo editable, with no binary content
        // taken.
        EXPECT_EQ(MessageBox::calls().last().icon, QMessageBox::Critical);
        EXPECT_FALSE(Child<QPlainTextEdit>(window, "MemoMessage")->isReadOnly());
    }
    // A cancelled file dialog does nothing.
    FileDialog::setNextFileName(QString());
    Click(window, "ToolButtonBinarySMS");
    // One box per refused file; the cancelled dialog added none.
    EXPECT_EQ(MessageBox::calls().size(), refused.size());
}

// A text message goes into the file as its joined text, 8-bit data as the
// bytes it came in.
TEST_P(OpenMessageWindowTest, SaveToFileWritesTheTextOrTheReceivedBytes)
{
    const QString text = AddThreePartMessage();
    const QByteArray data("\x01\x7F\x80\xFFok", 6);
    // The second argument 1 makes the sample 8-bit data, here the bytes 01 7F 80 FF and "ok".
    const QString binary = AddReceived(PduSamples::Deliver(QString::fromLatin1(data), 1));
    const struct {
        const char *name;
        QString id;
        QByteArray content;
    } cases[] = {{"text", text, "Hello big world\n"}, {"8-bit", binary, data}};
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFormSMS *window = Open(FormMode::ViewInboxSms, {}, c.id);
        ASSERT_TRUE(window->IsReady());
        // Each case writes to a file named after it in one shared directory.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        FileDialog::setNextFileName(path);
        Click(window, "ToolButtonSaveContent1");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.content);
    }
}

QUELVO_DATABASE_SUITE(OpenMessageWindowTest);

} // namespace
