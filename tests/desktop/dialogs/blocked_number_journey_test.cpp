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
