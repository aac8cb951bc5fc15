#include "desktop/data/display_sms_inbox.h"
#include "desktop/data/folder_codes.h"
#include "desktop/dialogs/blocked/blocked_number_page.h"
#include "desktop/dialogs/blocked/blockednumber.h"
#include "desktop/dialogs/common/column_titles.h"
#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "desktop/main/mainwindow.h"

#include "phonebook_dialog_fixture.h"
#include "store/db/db_transaction.h"
#include "store/refusing_trigger.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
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
        m_window = std::make_unique<TForm1>(m_registry);
        ASSERT_TRUE(m_window->GetConnection().Open(ConnectionString(), QStringLiteral("desktop")));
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
    Click(*dialog, "Button_AddBlockedNumber");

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
    m_page->BlockSenders({QStringLiteral("0812"), QStringLiteral("0813"), QStringLiteral("0812"), QString()});
    ASSERT_EQ(GridNumbers(), (QStringList{QStringLiteral("0812"), QStringLiteral("0813")}));
    ASSERT_EQ(FolderSenders(fcBlockedSender), (QStringList{QStringLiteral("0812"), QStringLiteral("0813")}));

    QTableView *grid = m_page->GetGrid();
    grid->selectRow(1);
    QAction *unblock = m_page->findChild<QAction *>(QStringLiteral("Delete1"));
    ASSERT_NE(unblock, nullptr);
    unblock->trigger();
    EXPECT_EQ(GridNumbers(), QStringList{QStringLiteral("0812")}) << "the row leaves the page at once";
    EXPECT_EQ(FolderSenders(0), QStringList{QStringLiteral("0813")});
    EXPECT_EQ(FolderSenders(fcBlockedSender), QStringList{QStringLiteral("0812")});

    m_page->findChild<QAction *>(QStringLiteral("SelectAll1"))->trigger();
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    unblock->trigger();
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
        m_page->findChild<QAction *>(QStringLiteral("Delete1"))->trigger();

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
    m_page->findChild<QAction *>(QStringLiteral("Delete1"))->trigger();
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
    m_page->BlockSenders({QStringLiteral("0812111"), QStringLiteral("0812_22"), QStringLiteral("08123"),
                          QStringLiteral("0899"), QStringLiteral("+62812")});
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

TEST_P(BlockedNumberJourneyTest, NumbersThatCannotBeBlockedAreReported)
{
    AddMessage(QStringLiteral("m1"), QStringLiteral("0812"), 0);
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("SMSBLOCKED"), QStringLiteral("INSERT"));
    auto dialog = OpenDialog();
    ShowWhenReady(*dialog);
    QTest::keyClicks(Find<QPlainTextEdit>(*dialog, "Memo_MobileNumber"), QStringLiteral("0812"));
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    Click(*dialog, "Button_AddBlockedNumber");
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
    Click(*dialog, "Button_AddBlockedNumber");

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

QUELVO_DATABASE_SUITE(BlockedNumberJourneyTest);

} // namespace
