#include "desktop/data/views/display_sms_inbox.h"
#include "core/messages/folder_codes.h"
#include "desktop/dialogs/blocked/blocked_number_page.h"
#include "desktop/dialogs/blocked/blockednumber.h"
#include "desktop/dialogs/common/column_titles.h"
#include "desktop/dialogs/progress/formprogress.h"
#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "desktop/main/mainwindow.h"

#include "event_wait.h"
#include "phonebook_dialog_fixture.h"
#include "store/db/db_transaction.h"
#include "store/refusing_trigger.h"
#include "store/statement_gate.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QTableView>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

namespace {

// The main window with its blocked-number page, on the test database.
class BlockedNumberJourneyTest : public PhonebookDialogTest {
protected:
    void SetUp() override
    {
        PhonebookDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterDesktopDialogs(m_registry);
        // The heartbeat ticks only when the test says: what a batch asks of
        // it stays asked for while the test looks.
        TVMainWindowOptions options;
        options.heartbeat.runTimer = false;
        m_window = std::make_unique<TForm1>(m_registry, options);
        // A batch's connection takes the window's time-outs: long enough for
        // a statement the test holds on a busy machine.
        TVDBTimeouts timeouts;
        timeouts.command = std::chrono::minutes(10);
        ASSERT_TRUE(m_window->GetConnection().Open(ConnectionString(), QStringLiteral("desktop"), timeouts));
        std::unique_ptr<QWidget> page =
            m_registry.CreateWindow(DesktopWindow::BlockedNumberPage, m_window.get(), &m_window->GetCoreProp());
        ASSERT_NE(page, nullptr);
        m_page = dynamic_cast<TVBlockedNumberPage *>(page.release());
        ASSERT_NE(m_page, nullptr);
        ASSERT_NE(dynamic_cast<TVBlockedNumbersArea *>(m_page), nullptr);
        m_page->OpenViews();
    }

    void TearDown() override
    {
        // The page's rows go before the window's connection.
        delete m_page;
        m_window.reset();
        PhonebookDialogTest::TearDown();
    }

    void AddMessage(const QString &id, const QString &sender, int folder)
    {
        Exec(QStringLiteral("INSERT INTO INBOX (INBOXID, ANUMBER, SMSTYPE, SMSMESSAGE, SMSCTIMESTAMP) VALUES (?,?,?,?,?)"),
             {id, sender, folder, QStringLiteral("hello"), QDateTime::currentDateTime()});
    }

    // The numbers the page's grid shows, top to bottom.
    QStringList GridNumbers() const
    {
        QTableView *grid = m_page->GetGrid();
        const auto *model = static_cast<const TVColumnTitles *>(grid->model());
        const int column = model->FieldColumn(QStringLiteral("MOBILENUMBER"));
        QStringList numbers;
        for (int row = 0; row < model->rowCount(); ++row)
            numbers << model->index(row, column).data().toString();
        return numbers;
    }

    // The senders of the messages a folder view shows.
    QStringList FolderSenders(int folder)
    {
        TVDBItemList_DisplaySMSInbox view;
        view.SetConnection(m_window->GetCoreProp().Database());
        EXPECT_TRUE(view.OpenFolders(TVFolderCodes::MaskOf({folder}), SQLDialect::None) && view.OpenBrowse())
            << view.GetLastError().text.toStdString();
        TVMessageViewModel *model = view.GetViewModel();
        QStringList senders;
        const int column = model->ColumnIndex(QStringLiteral("MOBILENUMBER"));
        for (int row = 0; row < model->rowCount(); ++row)
            senders << model->Value(row, column).toString();
        senders.sort();
        return senders;
    }

    std::unique_ptr<TFormBlockedNumber> OpenDialog()
    {
        return TForm0::Create<TFormBlockedNumber>(m_window.get(), {}, TVBase::NewGuidText(), FormMode::AddBlockedNumbers,
                                                  &m_window->GetCoreProp());
    }

    bool InboxRefreshRequested() const
    {
        return m_window->GetHeartbeat().GetStopwatches().Get(RefreshStopwatch::Inbox).IsPinned();
    }

    // count blocked numbers, more than the grid reads at once: "0812nnnn"
    // for the even n, "0899nnnn" for the odd, each with a message set aside
    // in the blocked folder; then the page reads them.
    void BlockMany(int count)
    {
        {
            TVDBTransaction batch(Db());
            for (int i = 0; i < count; ++i) {
                const QString number = QStringLiteral("%1%2").arg(i % 2 ? "0899" : "0812").arg(i, 4, 10, QLatin1Char('0'));
                Exec(QStringLiteral("INSERT INTO SMSBLOCKED (SMSBLOCKEDID, MOBILENUMBER) VALUES (?,?)"),
                     {QStringLiteral("{B%1}").arg(i), number});
                AddMessage(QStringLiteral("m%1").arg(i), number, fcBlockedSender);
            }
            ASSERT_TRUE(batch.Commit()) << batch.GetError().text.toStdString();
        }
        m_page->RequeryViews();
    }

    // Starts a block or unblock of the page and waits for its job to end
    // and its outcome to be shown; false when it never ended.
    bool RunBatch(const std::function<void()> &start)
    {
        QSignalSpy finished(m_page, &TVBlockedNumberPage::BatchFinished);
        start();
        return ProcessEventsUntil([&] { return finished.count() > 0; }, 60000);
    }
    bool BlockSenders(const QStringList &numbers)
    {
        return RunBatch([&] { m_page->BlockSenders(numbers); });
    }
    bool Unblock()
    {
        return RunBatch([&] { m_page->findChild<QAction *>(QStringLiteral("Delete1"))->trigger(); });
    }
    // Clicks "Add" and waits for the dialog to close itself after its job.
    static bool AddAndWait(TFormBlockedNumber &dialog)
    {
        Click(dialog, "Button_AddBlockedNumber");
        return ProcessEventsUntil([&] { return dialog.GetDocumentState() == DocumentState::Finished; }, 60000);
    }

    // count numbers "0812nnnn", each with a message in the inbox.
    QStringList NumbersWithMessages(int count)
    {
        QStringList numbers;
        TVDBTransaction batch(Db());
        for (int i = 0; i < count; ++i) {
            numbers << QStringLiteral("0812%1").arg(i, 4, 10, QLatin1Char('0'));
            AddMessage(QStringLiteral("m%1").arg(i), numbers.last(), 0);
        }
        EXPECT_TRUE(batch.Commit()) << batch.GetError().text.toStdString();
        return numbers;
    }

    // Writing the SMSBLOCKED row of number waits at gate until the test
    // opens it, so that a batch holding it is surely running, past its
    // first statements, while the test looks; BlockingAsBefore undoes it.
    void HoldBlocking(const QString &number, StatementGate &gate)
    {
        if (IsPostgreSQL()) {
            Exec(QStringLiteral("CREATE FUNCTION hold_block() RETURNS trigger AS $$ BEGIN %1 RETURN NEW; END $$ "
                                "LANGUAGE plpgsql")
                     .arg(gate.WaitStatement()));
            Exec(QStringLiteral("CREATE TRIGGER hold_block BEFORE INSERT ON SMSBLOCKED FOR EACH ROW "
                                "WHEN (NEW.MOBILENUMBER = '%1') EXECUTE FUNCTION hold_block()")
                     .arg(number));
        } else {
            Exec(QStringLiteral("CREATE TRIGGER hold_block BEFORE INSERT ON SMSBLOCKED WHEN NEW.MOBILENUMBER = '%1' "
                                "BEGIN %2 END")
                     .arg(number, gate.WaitStatement()));
        }
        gate.Close();
    }
    void BlockingAsBefore()
    {
        if (IsPostgreSQL()) {
            Exec(QStringLiteral("DROP TRIGGER hold_block ON SMSBLOCKED"));
            Exec(QStringLiteral("DROP FUNCTION hold_block()"));
        } else {
            Exec(QStringLiteral("DROP TRIGGER hold_block"));
        }
    }

    int SelectedRows() const { return int(m_page->GetGrid()->selectionModel()->selectedRows().size()); }
    // How many numbers the page lists, read to the end.
    int Listed() const
    {
        QAbstractItemModel *model = m_page->GetGrid()->model();
        while (model->canFetchMore({}))
            model->fetchMore({});
        return model->rowCount();
    }

    TVDialogRegistry m_registry;
    std::unique_ptr<TForm1> m_window;
    TVBlockedNumberPage *m_page = nullptr; // child of the window
};

TEST_P(BlockedNumberJourneyTest, BlockTypedNumbersAndSeeTheirMessagesMove)
{
    AddMessage(QStringLiteral("m1"), QStringLiteral("0812"), 0);
    AddMessage(QStringLiteral("m2"), QStringLiteral("0813"), 0);
    AddMessage(QStringLiteral("m3"), QStringLiteral("0899"), 0);
    EXPECT_EQ(FolderSenders(0), (QStringList{QStringLiteral("0812"), QStringLiteral("0813"), QStringLiteral("0899")}));

    auto dialog = OpenDialog();
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Blocked Number"));
    ShowWhenReady(*dialog);
    QPlainTextEdit *memo = Find<QPlainTextEdit>(*dialog, "Memo_MobileNumber");
    ASSERT_NE(memo, nullptr);
    QTest::keyClicks(memo, QStringLiteral("0813 "));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("0812"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("0813"));
    ASSERT_TRUE(AddAndWait(*dialog));

    EXPECT_FALSE(dialog->isVisible()) << "the dialog closes itself";
    EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Finished);
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 2) << "the repeated number is blocked once";
    EXPECT_EQ(GridNumbers(), (QStringList{QStringLiteral("0812"), QStringLiteral("0813")}));
    EXPECT_EQ(m_page->GetGrid()->model()->headerData(
                  static_cast<TVColumnTitles *>(m_page->GetGrid()->model())->FieldColumn(QStringLiteral("MOBILENUMBER")),
                  Qt::Horizontal),
              QStringLiteral("Mobile Number"));
    EXPECT_EQ(FolderSenders(0), QStringList{QStringLiteral("0899")});
    EXPECT_EQ(FolderSenders(fcBlockedSender), (QStringList{QStringLiteral("0812"), QStringLiteral("0813")}));
    EXPECT_TRUE(InboxRefreshRequested()) << "the message views reload at the next heartbeat";
}

TEST_P(BlockedNumberJourneyTest, UnblockSelectedNumbersFromThePage)
{
    AddMessage(QStringLiteral("m1"), QStringLiteral("0812"), 0);
    AddMessage(QStringLiteral("m2"), QStringLiteral("0813"), 0);
    ASSERT_TRUE(BlockSenders({QStringLiteral("0812"), QStringLiteral("0813"), QStringLiteral("0812"), QString()}));
    ASSERT_EQ(GridNumbers(), (QStringList{QStringLiteral("0812"), QStringLiteral("0813")}));
    ASSERT_EQ(FolderSenders(fcBlockedSender), (QStringList{QStringLiteral("0812"), QStringLiteral("0813")}));

    QTableView *grid = m_page->GetGrid();
    grid->selectRow(1);
    ASSERT_NE(m_page->findChild<QAction *>(QStringLiteral("Delete1")), nullptr);
    ASSERT_TRUE(Unblock());
    EXPECT_EQ(GridNumbers(), QStringList{QStringLiteral("0812")}) << "the row leaves the page at once";
    EXPECT_EQ(FolderSenders(0), QStringList{QStringLiteral("0813")});
    EXPECT_EQ(FolderSenders(fcBlockedSender), QStringList{QStringLiteral("0812")});

    m_page->findChild<QAction *>(QStringLiteral("SelectAll1"))->trigger();
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    ASSERT_TRUE(Unblock());
    EXPECT_TRUE(GridNumbers().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=0")), 2);
}

// "Select All" (or Ctrl+A) selects every number the page lists, not only
// the rows the grid has read so far, and "Delete" then unblocks them all at
// once; with a search text, every number beginning with it.
TEST_P(BlockedNumberJourneyTest, SelectAllThenDeleteUnblocksEveryListedNumber)
{
    constexpr int kNumbers = 1002;
    const struct Case {
        const char *name;
        const char *search;
        bool keys; // Ctrl+A instead of the menu
        int unblocked;
    } cases[] = {
        {"EveryNumberFromTheMenu", "", false, kNumbers},
        {"EveryNumberWithCtrlA", "", true, kNumbers},
        {"TheNumbersOfTheSearchText", "0812", false, kNumbers / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM SMSBLOCKED"));
        Exec(QStringLiteral("DELETE FROM INBOX"));
        BlockMany(kNumbers);
        QTableView *grid = m_page->GetGrid();
        // On SQLite the grid reads its rows a batch at a time; PostgreSQL
        // tells the number of rows at once.
        if (!IsPostgreSQL()) {
            ASSERT_LT(grid->model()->rowCount(), kNumbers) << "the grid reads its rows a batch at a time";
        }
        Find<QLineEdit>(*m_page, "Edit_BlockedSMSSearch")->setText(QString::fromLatin1(c.search));

        if (c.keys) {
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        } else {
            m_page->findChild<QAction *>(QStringLiteral("SelectAll1"))->trigger();
        }
        EXPECT_EQ(SelectedRows(), c.unblocked);
        ASSERT_TRUE(Unblock());

        EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), kNumbers - c.unblocked);
        EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=0")), c.unblocked)
            << "their messages are back in the inbox";
        if (c.unblocked < kNumbers) {
            EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED"), QStringLiteral("MOBILENUMBER LIKE '0812%'")), 0);
        }
        Find<QLineEdit>(*m_page, "Edit_BlockedSMSSearch")->clear();
        EXPECT_EQ(Listed(), kNumbers - c.unblocked);
    }
}

// Unblocking every number is one change: when a part of it fails, no
// number is unblocked and the page says so.
TEST_P(BlockedNumberJourneyTest, AnUnblockOfEveryNumberThatFailsUnblocksNone)
{
    constexpr int kNumbers = 1002;
    BlockMany(kNumbers);
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("INBOX"), QStringLiteral("UPDATE"));
    m_page->findChild<QAction *>(QStringLiteral("SelectAll1"))->trigger();
    ASSERT_EQ(SelectedRows(), kNumbers);
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    ASSERT_TRUE(Unblock());
    const QList<MessageBox::Call> calls = MessageBox::calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().icon, QMessageBox::Critical);
    EXPECT_EQ(calls.first().caption, QStringLiteral("Blocked Number"));
    EXPECT_TRUE(calls.first().text.contains(QStringLiteral("refused by test"))) << calls.first().text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), kNumbers);
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=%1").arg(int(fcBlockedSender))), kNumbers);
    EXPECT_EQ(Listed(), kNumbers) << "the page lists them all still";
}

TEST_P(BlockedNumberJourneyTest, SearchBoxShowsNumbersBeginningWithTheText)
{
    ASSERT_TRUE(BlockSenders({QStringLiteral("0812111"), QStringLiteral("0812_22"), QStringLiteral("08123"),
                              QStringLiteral("0899"), QStringLiteral("+62812")}));
    QLineEdit *search = Find<QLineEdit>(*m_page, "Edit_BlockedSMSSearch");
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, QStringLiteral("0812"));
    EXPECT_EQ(GridNumbers(), (QStringList{QStringLiteral("0812111"), QStringLiteral("08123"), QStringLiteral("0812_22")}));
    search->clear();
    QTest::keyClicks(search, QStringLiteral("0812_"));
    EXPECT_EQ(GridNumbers(), QStringList{QStringLiteral("0812_22")}) << "an underscore is no wildcard";
    search->clear();
    EXPECT_EQ(GridNumbers().size(), 5) << "an empty box shows every number";
    EXPECT_EQ(GridNumbers().first(), QStringLiteral("+62812")) << "sorted by number";
}

// A number far down the list, beyond the rows the grid has read, is found
// by the search box: it searches the table. Sorting by the title sorts the
// table too, so the first row is the first of them all.
TEST_P(BlockedNumberJourneyTest, TheSearchBoxFindsANumberPastTheRowsRead)
{
    constexpr int kNumbers = 1000;
    BlockMany(kNumbers);
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED (SMSBLOCKEDID, MOBILENUMBER) VALUES ('{LAST}', '09990001')"));
    m_page->RequeryViews();
    ASSERT_FALSE(GridNumbers().contains(QStringLiteral("09990001"))) << "the grid has not read that far";

    QLineEdit *search = Find<QLineEdit>(*m_page, "Edit_BlockedSMSSearch");
    QTest::keyClicks(search, QStringLiteral("0999"));
    EXPECT_EQ(GridNumbers(), QStringList{QStringLiteral("09990001")});
    search->clear();
    QTest::keyClicks(search, QStringLiteral("08990999"));
    EXPECT_EQ(GridNumbers(), QStringList{QStringLiteral("08990999")});
    search->clear();

    // Descending by the title: the last number of the table comes first.
    QTableView *grid = m_page->GetGrid();
    const auto *titles = static_cast<const TVColumnTitles *>(grid->model());
    const int column = titles->FieldColumn(QStringLiteral("MOBILENUMBER"));
    ASSERT_GE(column, 0);
    grid->horizontalHeader()->sectionClicked(column);
    ASSERT_FALSE(GridNumbers().isEmpty());
    EXPECT_EQ(GridNumbers().first(), QStringLiteral("09990001"));
    EXPECT_EQ(Listed(), kNumbers + 1);
}

TEST_P(BlockedNumberJourneyTest, NumbersThatCannotBeBlockedAreReported)
{
    AddMessage(QStringLiteral("m1"), QStringLiteral("0812"), 0);
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("SMSBLOCKED"), QStringLiteral("INSERT"));
    auto dialog = OpenDialog();
    ShowWhenReady(*dialog);
    QTest::keyClicks(Find<QPlainTextEdit>(*dialog, "Memo_MobileNumber"), QStringLiteral("0812"));
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    ASSERT_TRUE(AddAndWait(*dialog));
    const QList<MessageBox::Call> calls = MessageBox::calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().icon, QMessageBox::Critical);
    EXPECT_EQ(calls.first().caption, QStringLiteral("Blocked Number"));
    EXPECT_TRUE(calls.first().text.contains(QStringLiteral("0812 - "))) << calls.first().text.toStdString();
    EXPECT_TRUE(calls.first().text.contains(QStringLiteral("refused by test"))) << calls.first().text.toStdString();
    EXPECT_EQ(FolderSenders(0), QStringList{QStringLiteral("0812")}) << "its messages stay in the inbox";
    EXPECT_TRUE(GridNumbers().isEmpty());
}

// Lines that are no mobile number are refused as the message window refuses
// one, and the dialog says how many it skipped; the numbers are blocked.
TEST_P(BlockedNumberJourneyTest, LinesThatAreNoNumberAreSkippedAndCounted)
{
    AddMessage(QStringLiteral("m1"), QStringLiteral("0812"), 0);
    auto dialog = OpenDialog();
    ShowWhenReady(*dialog);
    Find<QPlainTextEdit>(*dialog, "Memo_MobileNumber")
        ->setPlainText(QStringLiteral("0812\nabc123\n12'3;x\n+4366412345\n") + QString(13005, u'5'));
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    ASSERT_TRUE(AddAndWait(*dialog));

    EXPECT_EQ(GridNumbers(), (QStringList{QStringLiteral("+4366412345"), QStringLiteral("0812")}));
    EXPECT_EQ(FolderSenders(fcBlockedSender), QStringList{QStringLiteral("0812")});
    const QList<MessageBox::Call> calls = MessageBox::calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().icon, QMessageBox::Critical);
    EXPECT_EQ(calls.first().caption, QStringLiteral("Blocked Number"));
    EXPECT_EQ(calls.first().text, QStringLiteral("3 line(s) skipped:\n"
                                                 "Invalid Mobile Number: 'abc123'\n"
                                                 "Invalid Mobile Number: '12''3;x'\n"
                                                 "Invalid Mobile Number: '") +
                                      QString(40, u'5') + QStringLiteral("...'"));
    EXPECT_FALSE(dialog->isVisible());
}

// Closing the dialog with its close button blocks nothing and finishes it,
// so the main window frees it.
TEST_P(BlockedNumberJourneyTest, ClosingTheDialogBlocksNothing)
{
    auto dialog = OpenDialog();
    ShowWhenReady(*dialog);
    QTest::keyClicks(Find<QPlainTextEdit>(*dialog, "Memo_MobileNumber"), QStringLiteral("0812"));
    dialog->close();
    EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Finished);
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 0);
}

// A batch runs as a job beside the window: its progress window shows how
// far it got while a statement of it waits, and Stop before the end writes
// nothing, also when the statement it stopped at then fails, or when the job
// failed just before the window took the Stop (a stop is no failure); the
// dialog closes once the job has ended either way.
TEST_P(BlockedNumberJourneyTest, ProgressShowsWhileABatchRunsAndStopWritesNothing)
{
    constexpr int kNumbers = 1000;
    const QStringList numbers = NumbersWithMessages(kNumbers);
    const struct Case {
        const char *name;
        bool stop;
        bool heldWriteFails;
        bool stopAfterTheJobEnded;
        int blocked;
    } cases[] = {
        {"RunsToItsEnd", false, false, false, kNumbers},
        {"Stopped", true, false, false, 0},
        {"StoppedWhileItsStatementFails", true, true, false, 0},
        {"StoppedAfterItsStatementFailed", true, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM SMSBLOCKED"));
        Exec(QStringLiteral("UPDATE INBOX SET SMSTYPE=0"));
        auto dialog = OpenDialog();
        ShowWhenReady(*dialog);
        Find<QPlainTextEdit>(*dialog, "Memo_MobileNumber")->setPlainText(numbers.join(u'\n'));
        StatementGate gate(Db(), IsPostgreSQL());
        HoldBlocking(numbers.first(), gate);
        Click(*dialog, "Button_AddBlockedNumber");

        // The window goes by itself once the job has ended.
        const QPointer<TFormProgress> progress = dialog->findChild<TFormProgress *>();
        ASSERT_FALSE(progress.isNull()) << "the batch runs as a progress job";
        ASSERT_TRUE(ProcessEventsUntil([&] { return gate.Waiting() > 0; }, 60000)) << "the batch never reached the held write";
        ASSERT_FALSE(progress.isNull());
        EXPECT_TRUE(progress->isVisible());
        EXPECT_EQ(progress->windowTitle(), QStringLiteral("Blocking Numbers"));
        EXPECT_FALSE(Find<QPushButton>(*dialog, "Button_AddBlockedNumber")->isEnabled());
        // The statements before the write that waits have moved the bar.
        const auto barValue = [&] {
            const auto *bar = progress ? progress->findChild<QProgressBar *>(QStringLiteral("ProgressBarOverall")) : nullptr;
            return bar ? bar->value() : -1;
        };
        EXPECT_TRUE(ProcessEventsUntil([&] { return barValue() > 0; }, 60000)) << barValue();
        ASSERT_FALSE(progress.isNull());
        EXPECT_EQ(progress->findChild<QLabel *>(QStringLiteral("LabelOverallProgress"))->text(),
                  QStringLiteral("Overall Progress 0 of 1 : Block mobile numbers"));
        EXPECT_NE(dialog->GetDocumentState(), DocumentState::Finished);
        if (c.stop && !c.stopAfterTheJobEnded)
            Click(*progress, "ButtonStop");
        if (c.heldWriteFails)
            gate.Fail();
        else
            gate.Open();
        if (c.stopAfterTheJobEnded) {
            // The job has ended, and the window has not looked yet.
            ASSERT_TRUE(progress->GetThread().wait(QDeadlineTimer(std::chrono::minutes(1))));
            ASSERT_TRUE(progress->isVisible());
            Click(*progress, "ButtonStop");
        }

        ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->GetDocumentState() == DocumentState::Finished; }, 60000));
        EXPECT_TRUE(MessageBox::calls().isEmpty()) << "a stop is no failure";
        EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), c.blocked);
        EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=%1").arg(int(fcBlockedSender))), c.blocked);
        EXPECT_EQ(Listed(), c.blocked);
        BlockingAsBefore();
    }
}

// A batch is one change: when a statement fails after others of the batch
// were written (a number late in the list is refused), nothing of it stays
// and every number of it is reported.
TEST_P(BlockedNumberJourneyTest, ABatchThatFailsMidwayWritesNothing)
{
    constexpr int kNumbers = 1000;
    const struct Case {
        const char *name;
        bool block; // through the dialog; else unblocking every number from the page
    } cases[] = {
        {"Block", true},
        {"Unblock", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM SMSBLOCKED"));
        Exec(QStringLiteral("DELETE FROM INBOX"));
        MessageBox::reset();
        QString refused;
        if (c.block) {
            refused = NumbersWithMessages(kNumbers).at(900);
        } else {
            BlockMany(kNumbers);
            refused = QStringLiteral("08990901");
        }
        const int blockedBefore = Count(QStringLiteral("SMSBLOCKED"));
        const int asideBefore = Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=%1").arg(int(fcBlockedSender)));
        InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("INBOX"), QStringLiteral("UPDATE"),
                       QStringLiteral("OLD.ANUMBER = '%1'").arg(refused));
        MessageBox::setNextAnswer(MessageBox::Button::Ok);
        if (c.block) {
            auto dialog = OpenDialog();
            ShowWhenReady(*dialog);
            QStringList numbers;
            for (int i = 0; i < kNumbers; ++i)
                numbers << QStringLiteral("0812%1").arg(i, 4, 10, QLatin1Char('0'));
            Find<QPlainTextEdit>(*dialog, "Memo_MobileNumber")->setPlainText(numbers.join(u'\n'));
            ASSERT_TRUE(AddAndWait(*dialog));
        } else {
            m_page->findChild<QAction *>(QStringLiteral("SelectAll1"))->trigger();
            ASSERT_EQ(SelectedRows(), kNumbers);
            ASSERT_TRUE(Unblock());
        }
        const QList<MessageBox::Call> calls = MessageBox::calls();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls.first().icon, QMessageBox::Critical);
        EXPECT_TRUE(calls.first().text.contains(QStringLiteral("refused by test"))) << calls.first().text.toStdString();
        EXPECT_TRUE(calls.first().text.contains(QStringLiteral("... and %1 more").arg(kNumbers - 20)))
            << "every number of the batch failed";
        EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), blockedBefore);
        EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=%1").arg(int(fcBlockedSender))), asideBefore);
        RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("INBOX"), QStringLiteral("UPDATE"));
    }
}

QUELVO_DATABASE_SUITE(BlockedNumberJourneyTest);

} // namespace
