// The window answers while long database work runs: a search, and the
// blocking of thousands of numbers, run beside its thread. Every check here
// is about what the window shows and what the database holds; how long the
// window's thread was away from its event loop is printed for a reader, and
// measured against targets by the desktop bench, not here.

#include "desktop/dialogs/blocked/blocked_number_page.h"
#include "desktop/dialogs/blocked/blockednumber.h"
#include "desktop/dialogs/progress/formprogress.h"
#include "desktop/dialogs/register_dialogs.h"
#include "store/db/db_transaction.h"

#include "window_journey_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <iostream>

namespace {

using namespace std::chrono_literals;

// The longest time the window's thread was away from its event loop while
// it lived: a 10 ms timer on that thread notes each late tick.
class WindowThreadWatch {
public:
    WindowThreadWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart());
        });
        m_since.start();
        m_timer.start();
    }

    qint64 LongestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

class WindowThreadJourney : public WindowJourney {
protected:
    void SetUp() override
    {
        WindowJourney::SetUp();
        RegisterDesktopDialogs(m_registry);
    }

    TVSearchPage &Page() { return Explorer().GetSearchPage(); }

    static ReceivedMessage At(const QString &id, const QDateTime &stamp)
    {
        ReceivedMessage m = Received(id);
        m.stamp = stamp;
        return m;
    }

    QString Caption()
    {
        QTabWidget *pages = Explorer().GetPages();
        return pages->tabText(pages->indexOf(&Page()));
    }

    // The search page with only these folders checked.
    void CheckFolders(std::initializer_list<int> folders)
    {
        for (int code = 0; code < Page().GetFolderList()->count(); ++code)
            Page().GetFolderList()->item(code)->setCheckState(Qt::Unchecked);
        for (int code : folders)
            Page().GetFolderList()->item(code)->setCheckState(Qt::Checked);
    }

    void ExpectSearching()
    {
        EXPECT_EQ(Page().GetStateText(), QStringLiteral("Searching..."));
        EXPECT_TRUE(Page().GetStopButton()->isEnabled());
        EXPECT_EQ(Caption(), QStringLiteral("SMS Search"));
        EXPECT_EQ(Found().RowCount(), 0) << "nothing is shown before the first page is read";
    }

    // A search of the inbox whose reads wait at gate, started from the page
    // (InboxAsBefore undoes the waiting).
    void StartWaitingInboxSearch(StatementGate &gate)
    {
        MakeInboxWait(gate);
        ClickNode(TVExplorerTree::kSearch);
        CheckFolders({fcInbox});
        QTest::mouseClick(Page().GetSearchButton(), Qt::LeftButton);
        ExpectSearching();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Waiting() > 0; }, 60000)) << "the search never read the inbox";
        ExpectSearching();
    }

    // A row source counting i from 0 to n - 1.
    QString Series(int n) const
    {
        if (IsPostgreSQL())
            return QStringLiteral("generate_series(0, %1) AS s(i)").arg(n - 1);
        return QStringLiteral("(WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                              "SELECT i FROM c) s")
            .arg(n - 1);
    }
    // i minutes after 1 March 2026 9:00, plus seconds.
    QString Minutes(int seconds = 0) const
    {
        if (IsPostgreSQL())
            return QStringLiteral("TIMESTAMP '2026-03-01 09:00:%1' + i * INTERVAL '1 minute'").arg(seconds, 2, 10, QLatin1Char('0'));
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', '2026-03-01 09:00:%1', '+' || i || ' minutes')")
            .arg(seconds, 2, 10, QLatin1Char('0'));
    }
};

// A search over Inbox and Archive of many messages, then the blocking of
// the senders of every inbox message: the window shows that the search
// runs, then its rows newest first and their count; the block runs under
// its progress window, and the numbers and their messages move.
TEST_P(WindowThreadJourney, SearchAndBlockingRunWhileTheWindowAnswers)
{
    constexpr int kReceived = 20000;
    constexpr int kArchived = 500;
    constexpr int kSenders = 2000;
    Exec(QStringLiteral("INSERT INTO INBOX(INBOXID,SMSTYPE,SMSSTATUS,ANUMBER,SMSMESSAGE,SMSCTIMESTAMP,DEVICECODE,PDU) "
                        "SELECT 'IN' || i, 0, 1, '+49170' || (%1 + i % %2), "
                        "CASE WHEN i % 300 = 0 THEN 'the zeppelin lands ' || i ELSE 'message ' || i END, %3, 'GSM1', "
                        "'PDU' || i FROM %4")
             .arg(100000)
             .arg(kSenders)
             .arg(Minutes(), Series(kReceived)));
    Exec(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE,SMSTYPE,DEVICECODE,PRIORITY,SCHEDULEDSENT,"
                        "CREATEDDATE,MAXRETRY,CHARENCODING,USEVARIABLE,LONGSMS,VALIDITYPERIOD) "
                        "SELECT 'AR' || i, CASE WHEN i % 50 = 0 THEN 'a zeppelin again' ELSE 'sent ' || i END, 2, "
                        "'GSM1', 0, 0, %1, 3, 0, 0, 1, 169 FROM %2")
             .arg(Minutes(30), Series(kArchived)));
    const int expected = (kReceived + 299) / 300 + (kArchived + 49) / 50;
    OpenWindow();
    WindowThreadWatch watch;

    ClickNode(TVExplorerTree::kSearch);
    Page().findChild<QLineEdit *>(QStringLiteral("EditSearchSMSMessage"))->setText(QStringLiteral("zeppelin"));
    CheckFolders({fcInbox, fcArchive});
    QTest::mouseClick(Page().GetSearchButton(), Qt::LeftButton);
    ExpectSearching();
    ASSERT_TRUE(WaitForSearch());
    EXPECT_EQ(Page().GetStateText(), QString());
    EXPECT_FALSE(Page().GetStopButton()->isEnabled());
    EXPECT_EQ(Caption(), QStringLiteral("SMS Search (Result %1 items)").arg(expected));
    TVMessageViewModel *rows = Views().Search().GetViewModel();
    while (rows->canFetchMore({}))
        rows->fetchMore({});
    ASSERT_EQ(rows->rowCount(), expected);
    QStringList ids;
    for (int row = 0; row < rows->rowCount(); ++row) {
        ids << rows->Value(row, QStringLiteral("SMSID")).toString();
        EXPECT_TRUE(rows->DisplayText(row, rows->ColumnIndex(QStringLiteral("SMSMESSAGE"))).contains(QStringLiteral("zeppelin")));
        if (row > 0) {
            EXPECT_GE(rows->Value(row - 1, QStringLiteral("SMSDATE")).toDateTime(),
                      rows->Value(row, QStringLiteral("SMSDATE")).toDateTime())
                << "newest first";
        }
    }
    EXPECT_EQ(ids.first(), QStringLiteral("IN19800"));
    EXPECT_TRUE(ids.contains(QStringLiteral("AR450")));
    EXPECT_EQ(ids.last(), QStringLiteral("IN0"));


    // The senders of every inbox message typed into the blocked-number
    // dialog and blocked at once.
    Action("actionAddBlocked")->trigger();
    TFormBlockedNumber *dialog = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<TFormBlockedNumber *>(window); found && found->isVisible())
            dialog = found;
    }
    ASSERT_NE(dialog, nullptr) << "Add Blocked opens the blocked-number dialog";
    QStringList senders;
    for (int i = 0; i < kSenders; ++i)
        senders << QStringLiteral("+49170%1").arg(100000 + i);
    dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo_MobileNumber"))->setPlainText(senders.join(u'\n'));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Button_AddBlockedNumber")), Qt::LeftButton);
    // The window goes by itself once the job has ended.
    const QPointer<TFormProgress> progress = dialog->findChild<TFormProgress *>();
    ASSERT_FALSE(progress.isNull()) << "the block runs as a progress job";
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Blocking Numbers"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->GetDocumentState() == DocumentState::Finished; }, 120000));
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), kSenders);
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=%1").arg(int(fcBlockedSender))), kReceived);
    EXPECT_TRUE(MessageBox::calls().isEmpty());

    const qint64 longest = watch.LongestMs();
    RecordProperty("window_thread_longest_stall_ms", std::to_string(longest));
    std::cout << "longest stall of the window's thread: " << longest << " ms\n";
}

// Stop ends the search that runs (a read of the inbox that takes seconds):
// the page says it stopped, the grid keeps nothing of it, and nothing of it
// arrives later.
TEST_P(WindowThreadJourney, StoppingASearchShowsNothingOfIt)
{
    AddReceived(Received(QStringLiteral("{IN1}")));
    OpenWindow();
    StatementGate gate(Db(), IsPostgreSQL());
    StartWaitingInboxSearch(gate);

    QTest::mouseClick(Page().GetStopButton(), Qt::LeftButton);
    EXPECT_EQ(Page().GetStateText(), QStringLiteral("Search stopped."));
    EXPECT_FALSE(Page().GetStopButton()->isEnabled());
    ASSERT_TRUE(WaitForSearch());
    EXPECT_EQ(Page().GetStateText(), QStringLiteral("Search stopped."));
    EXPECT_EQ(Caption(), QStringLiteral("SMS Search"));
    EXPECT_FALSE(Views().Search().IsBrowseOpen());
    EXPECT_EQ(Found().RowCount(), 0);
    gate.Open();
    InboxAsBefore();
}

// A search started while another runs replaces it: only the new search's
// rows and count are shown.
TEST_P(WindowThreadJourney, ANewSearchReplacesTheOneThatRuns)
{
    AddReceived(Received(QStringLiteral("{IN1}")));
    for (const char *id : {"{AR1}", "{AR2}"}) {
        QueuedMessage m = Msg(QString::fromLatin1(id));
        m.folder = fcArchive;
        AddMessage(m);
    }
    OpenWindow();
    StatementGate gate(Db(), IsPostgreSQL());
    StartWaitingInboxSearch(gate);

    CheckFolders({fcArchive});
    QTest::mouseClick(Page().GetSearchButton(), Qt::LeftButton);
    ExpectSearching();
    ASSERT_TRUE(WaitForSearch());
    QStringList found = Values(Found(), QStringLiteral("SMSID"));
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("{AR1}"), QStringLiteral("{AR2}")}));
    EXPECT_EQ(Caption(), QStringLiteral("SMS Search (Result 2 items)"));
    EXPECT_EQ(Page().GetStateText(), QString());
    gate.Open();
    InboxAsBefore();
}

// The heartbeat's refresh of a search reads it again beside the window's
// thread: right after the call the rows are as they were, then the new
// message shows on top and the selected row stays selected.
TEST_P(WindowThreadJourney, TheHeartbeatReadsTheSearchAgainBesideTheWindow)
{
    AddReceived(At(QStringLiteral("{OLD1}"), QDateTime(QDate(2026, 3, 1), QTime(9, 0))));
    AddReceived(At(QStringLiteral("{OLD2}"), QDateTime(QDate(2026, 3, 1), QTime(10, 0))));
    OpenWindow();
    ClickNode(TVExplorerTree::kSearch);
    CheckFolders({fcInbox});
    ClickSearch();
    ASSERT_EQ(Values(Found(), QStringLiteral("SMSID")), (QStringList{QStringLiteral("{OLD2}"), QStringLiteral("{OLD1}")}));
    ClickRow(Found(), QStringLiteral("SMSID"), QStringLiteral("{OLD1}"));

    AddReceived(At(QStringLiteral("{NEW}"), QDateTime(QDate(2026, 3, 2), QTime(9, 0))));
    Explorer().RequerySearch();
    EXPECT_TRUE(Page().GetBackgroundSearch().IsRefreshing());
    EXPECT_EQ(Values(Found(), QStringLiteral("SMSID")), (QStringList{QStringLiteral("{OLD2}"), QStringLiteral("{OLD1}")}))
        << "nothing was read on the window's thread";
    ASSERT_TRUE(WaitForSearch());
    EXPECT_EQ(Values(Found(), QStringLiteral("SMSID")),
              (QStringList{QStringLiteral("{NEW}"), QStringLiteral("{OLD2}"), QStringLiteral("{OLD1}")}));
    EXPECT_EQ(Found().SelectedValues(QStringLiteral("SMSID"), 10), QStringList{QStringLiteral("{OLD1}")});
}

// "Add to Blocked Number..." of the folder grid blocks the senders of the
// selected messages, each once, through the blocked-number page's job.
TEST_P(WindowThreadJourney, AddToBlockedNumberBlocksTheSendersOfTheSelectedMessages)
{
    AddReceived(At(QStringLiteral("{A1}"), QDateTime(QDate(2026, 3, 1), QTime(9, 0))));
    ReceivedMessage second = At(QStringLiteral("{A2}"), QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    AddReceived(second);
    ReceivedMessage other = At(QStringLiteral("{B1}"), QDateTime(QDate(2026, 3, 1), QTime(11, 0)));
    other.sender = QStringLiteral("+4917999");
    AddReceived(other);
    ReceivedMessage kept = At(QStringLiteral("{C1}"), QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    kept.sender = QStringLiteral("+4917555");
    AddReceived(kept);
    OpenWindow();
    ClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{A1}"));
    ClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{A2}"), Qt::ControlModifier);
    ClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{B1}"), Qt::ControlModifier);
    auto *menu = m_window->findChild<QMenu *>(QStringLiteral("PopupMenuDisplaySMS"));
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    ASSERT_TRUE(Action("actionAddToBlockedNumber")->isVisible());
    ASSERT_TRUE(Action("actionAddToBlockedNumber")->isEnabled());

    auto *page = m_window->findChild<TVBlockedNumberPage *>();
    ASSERT_NE(page, nullptr);
    QSignalSpy finished(page, &TVBlockedNumberPage::BatchFinished);
    Action("actionAddToBlockedNumber")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 60000));
    QStringList blocked;
    QSqlQuery rows(Db());
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT MOBILENUMBER FROM SMSBLOCKED ORDER BY MOBILENUMBER")));
    while (rows.next())
        blocked << rows.value(0).toString();
    EXPECT_EQ(blocked, (QStringList{QStringLiteral("+4917000"), QStringLiteral("+4917999")}));
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=%1").arg(int(fcBlockedSender))), 3);
}

QUELVO_DATABASE_SUITE(WindowThreadJourney);

} // namespace
