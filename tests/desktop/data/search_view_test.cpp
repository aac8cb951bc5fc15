/*
 * Runs TVDBItemList_SMSSearch against a real database through the ViewTest fixture and checks
 * which messages a search finds, in what order, and that its counts agree. Each search goes
 * through Find, which closes the view, sets the criteria, opens the browse and reads every page
 * before taking the SMSID column. Counts are checked three ways: the model's CountAll, the view's
 * statement run directly through FirstNumber, and a TVViewCounter on a connection of its own
 * through CountAside. The trigram index is checked by comparing results with it in place, after
 * rows change under it, and after its tables are dropped.
 */
#include "desktop/data/views/sms_search_view.h"

#include "core/qt_printers.h"
#include "message_view_fixture.h"
#include "desktop/data/views/view_counter.h"
#include "desktop/data/views/view_read.h"
#include "store/db/search_index_schema.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// Helpers over the search view m_view; after each helper the view stays open on the last search
// run.
class SearchViewTest : public ViewTest<TVDBItemList_SMSSearch> {
protected:
    // The SMSIDs a search finds.
    QStringList Find(const TVSearchSMSParam &param)
    {
        // Closing first lets each call start a fresh search on the same view. A refused search
        // returns the marker (refused), so a case can expect refusal as its found list.
        m_view.CloseDataSet();
        if (!m_view.SetSearch(param))
            return {QStringLiteral("(refused)")};
        // A failed open is recorded as a test failure and yields an empty list.
        if (!m_view.OpenBrowse()) {
            ADD_FAILURE() << m_view.GetLastError().text.toStdString();
            return {};
        }
        // Every page is read before the column is taken, since after opening the model holds only
        // the first page.
        FetchAll(*m_view.GetViewModel());
        return Column(*m_view.GetViewModel(), QStringLiteral("SMSID"));
    }

    // The first column of the first row of a statement.
    qlonglong FirstNumber(const TVBoundSQL &sql)
    {
        QSqlQuery query(Db());
        TVDBError error;
        // A failed run and a statement with no row both record a failure and return -1, which no
        // count can equal.
        if (!RunSQL(query, sql, error) || !query.next()) {
            ADD_FAILURE() << error.text.toStdString();
            return -1;
        }
        return query.value(0).toLongLong();
    }

    // Every row of the query, counted by a counter on its own connection.
    std::optional<int> CountAside(TVViewQuery query)
    {
        // query is a copy, so clearing maxRows changes only what this counter counts.
        query.maxRows = 0;
        const QString connection = ConnectionString();
        // The counter gets the fixture's connection string, captured by value, and opens its own
        // connection from it.
        TVViewCounter counter([connection] { return connection; });
        bool given = false;
        std::optional<int> counted;
        // The count arrives through the callback: given marks that it ran, and RunEventsUntil runs
        // the event loop until it has.
        counter.Count(query, [&](std::optional<int> rows, const TVDBError &error) {
            given = true;
            counted = rows;
            EXPECT_FALSE(error.IsError()) << error.text.toStdString();
        });
        EXPECT_TRUE(RunEventsUntil([&given] { return given; }));
        return counted;
    }

    // Each minute added makes the message newer, so a higher minute comes earlier in results that
    // are newest first.
    void AddText(const QString &id, const QString &text, int minute = 0)
    {
        ReceivedMessage m = Received(id);
        m.text = text;
        m.stamp = m.stamp.addSecs(60 * minute);
        AddReceived(m);
    }
};

TEST_P(SearchViewTest, TermsAndConditionsFindTheirMessages)
{
    // A to F lie in the inbox a minute apart, G is in folder 4, and M1 is a sent message with
    // recipient R1. C against D and E against F differ only where % or _ would act as wildcards.
    AddText(QStringLiteral("A"), QStringLiteral("call me back now"), 1);
    AddText(QStringLiteral("B"), QStringLiteral("back to call"), 2);
    AddText(QStringLiteral("C"), QStringLiteral("100% sure"), 3);
    AddText(QStringLiteral("D"), QStringLiteral("1000 sure"), 4);
    AddText(QStringLiteral("E"), QStringLiteral("file_name"), 5);
    AddText(QStringLiteral("F"), QStringLiteral("filexname it's"), 6);
    ReceivedMessage deleted = Received(QStringLiteral("G"), 4);
    deleted.text = QStringLiteral("call me back");
    deleted.device = QStringLiteral("GS'M2");
    deleted.sender = QStringLiteral("+4999");
    AddReceived(deleted);
    QueuedMessage sent = Msg(QStringLiteral("M1"));
    sent.text = QStringLiteral("please call me back");
    AddMessage(sent);
    AddRecipient(QStringLiteral("R1"), QStringLiteral("M1"), QStringLiteral("+4900"));

    const FolderMask inbox = TVFolderCodes::Bit(0);
    struct Case {
        const char *name;
        std::function<void(TVSearchSMSParam &)> set;
        QStringList found;
    };
    const Case cases[] = {
        {"EveryInboxMessageNewestFirst", [](TVSearchSMSParam &) {}, {"F", "E", "D", "C", "B", "A"}},
        {"BothWords", [](TVSearchSMSParam &p) { p.SetMessageText(QStringLiteral("call back")); }, {"B", "A"}},
        {"EitherWord", [](TVSearchSMSParam &p) { p.SetMessageText(QStringLiteral("sure,file")); },
         {"F", "E", "D", "C"}},
        {"PhraseWithBlanks", [](TVSearchSMSParam &p) { p.SetMessageText(QStringLiteral("\"call me back\"")); },
         {"A"}},
        {"PercentIsLiteral", [](TVSearchSMSParam &p) { p.SetMessageText(QStringLiteral("0%")); }, {"C"}},
        {"UnderscoreIsLiteral", [](TVSearchSMSParam &p) { p.SetMessageText(QStringLiteral("e_n")); }, {"E"}},
        {"QuoteInTheText", [](TVSearchSMSParam &p) { p.SetMessageText(QStringLiteral("it's")); }, {"F"}},
        {"OtherFolders",
         [](TVSearchSMSParam &p) {
             // Folders 4 and 1 replace the inbox, so only G and M1 are searched for the phrase; A,
             // though it holds it, is left out.
             p.SetFolderMask(TVFolderCodes::Bit(4) | TVFolderCodes::Bit(1));
             p.SetMessageText(QStringLiteral("\"call me\""));
         },
         {"G", "M1"}},
        {"RecipientRowsWithTheirMaster",
         [](TVSearchSMSParam &p) {
             // Folder 11 comes with folder 1 here; the number matches the recipient row R1, not
             // its message M1.
             p.SetFolderMask(TVFolderCodes::Bit(1) | TVFolderCodes::Bit(11));
             p.SetMobileNumber(QStringLiteral("+4900"));
         },
         {"R1"}},
        {"DeviceCodeWithQuote",
         [](TVSearchSMSParam &p) {
             p.SetFolderMask(TVFolderCodes::Bit(0) | TVFolderCodes::Bit(4));
             p.SetDeviceCode(QStringLiteral("GS'M2"));
         },
         {"G"}},
        {"DateRangeUpperBoundExcluded",
         [](TVSearchSMSParam &p) {
             // The upper bound is exclusive: B, C and D fall inside, and E, on the bound itself,
             // is left out.
             p.SetUseDateRange(true);
             p.SetDateFrom(QDateTime(QDate(2026, 2, 1), QTime(10, 2)));
             p.SetDateTo(QDateTime(QDate(2026, 2, 1), QTime(10, 5)));
         },
         {"D", "C", "B"}},
        {"DateRangeOffIgnoresTheDates",
         [](TVSearchSMSParam &p) {
             // The dates are set but the range stays off, so a from date years ahead still finds D
             // and C.
             p.SetDateFrom(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
             p.SetMessageText(QStringLiteral("sure"));
         },
         {"D", "C"}},
        {"NoFolderOpensNothing", [](TVSearchSMSParam &p) { p.SetFolderMask(TVFolderCodes::Bit(9)); },
         {"(refused)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVSearchSMSParam param;
        // The inbox is set before the case runs, so a case that sets its own folder mask replaces
        // it.
        param.SetFolderMask(inbox);
        c.set(param);
        EXPECT_EQ(Find(param), c.found);
    }
}

TEST_P(SearchViewTest, ResultsCarryThePduAndStopAtTheMaximum)
{
    // Seven messages, S0 to S6 with S6 the newest, read with a cache of two rows and a maximum of
    // five.
    for (int i = 0; i < 7; ++i)
        AddText(QStringLiteral("S%1").arg(i), QStringLiteral("text"), i);
    TVSearchSMSParam param;
    param.SetFolderMask(TVFolderCodes::Bit(0));
    m_view.SetCacheSize(2);
    m_view.SetMaxRecordCount(5);
    ASSERT_TRUE(m_view.SetSearch(param));
    ASSERT_TRUE(m_view.OpenBrowse()) << m_view.GetLastError().text.toStdString();
    TVMessageViewModel &model = *m_view.GetViewModel();
    // Opening reads only the first page of two rows, and that page already carries the PDU column.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.Value(0, QStringLiteral("PDU")).toString(), QStringLiteral("PDU-S6"));
    // Reading on stops at five rows, so S1 and S0 are never read, and CountAll reports the capped
    // five.
    FetchAll(model);
    EXPECT_THAT(Column(model, QStringLiteral("SMSID")), ElementsAre("S6", "S5", "S4", "S3", "S2"));
    EXPECT_EQ(model.CountAll(), 5);
}

TEST_P(SearchViewTest, TextIsMatchedWithoutRegardToCaseInEveryAlphabet)
{
    const QStringList texts = {
        QStringLiteral("Hello World"), QStringLiteral("HELLO again"), QStringLiteral("say hello"),
        QStringLiteral("Привет мир"),  QStringLiteral("ПРИВЕТ"),      QStringLiteral("Καλημέρα"),
        QStringLiteral("ΚΑΛΗΜΈΡΑ σας"), QStringLiteral("École"),       QStringLiteral("l'école"),
        QStringLiteral("Größe"),       QStringLiteral("GRÖSSE"),      QStringLiteral("100% sure"),
        QStringLiteral("1000 sure"),   QStringLiteral("file_name"),   QStringLiteral("filexname"),
    };
    // Ids T00 to T14 are zero-padded, and each text is a minute newer than the one before.
    for (int i = 0; i < texts.size(); ++i)
        AddText(QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), texts.at(i), i);
    QueuedMessage sent = Msg(QStringLiteral("M1"));
    sent.text = QStringLiteral("HeLLo from the outbox");
    AddMessage(sent);

    const struct {
        const char *name;
        QString typed;
        QStringList found; // newest first
    } cases[] = {
        {"AsciiAnyCase", QStringLiteral("hello"), {"T02", "T01", "T00", "M1"}},
        {"AsciiUpperCaseTyped", QStringLiteral("HELLO WORLD"), {"T00"}},
        {"Cyrillic", QStringLiteral("привет"), {"T04", "T03"}},
        {"CyrillicUpperCaseTyped", QStringLiteral("МИР"), {"T03"}},
        {"GreekWithAccent", QStringLiteral("καλημέρα"), {"T06", "T05"}},
        {"AccentedLatin", QStringLiteral("ÉCOLE"), {"T08", "T07"}},
        {"UmlautOnlyAsTyped", QStringLiteral("größe"), {"T09"}},
        {"PercentIsLiteral", QStringLiteral("0%"), {"T11"}},
        {"UnderscoreIsLiteral", QStringLiteral("e_n"), {"T13"}},
        {"SentFolderToo", QStringLiteral("HELLO FROM"), {"M1"}},
    };
    // ASCII, Cyrillic, Greek and accented Latin are found in either case. größe finds Größe but
    // not GRÖSSE, so ß is not matched to SS. % and _ stay literal, and the outbox is searched
    // alongside.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVSearchSMSParam param;
        param.SetFolderMask(TVFolderCodes::Bit(fcInbox) | TVFolderCodes::Bit(fcOutbox));
        param.SetMessageText(c.typed);
        EXPECT_EQ(Find(param), c.found);
    }
}

// The trigram index only narrows what is looked at: with it, without it
// (a database not upgraded), and after the rows changed under it, a search
// finds the same rows.
TEST_P(SearchViewTest, IndexedSearchFindsWhatThePlainScanFinds)
{
    // Of the 40 rows, numbers 0, 13, 26 and 39 carry NEEDLE and 0, 17 and 34 carry pin; the
    // lower-case query finds the upper-case NEEDLE.
    for (int i = 0; i < 40; ++i) {
        QString text = QStringLiteral("haystack %1").arg(i);
        if (i % 13 == 0)
            text += QStringLiteral(" NEEDLE");
        if (i % 17 == 0)
            text += QStringLiteral(" pin");
        AddText(QStringLiteral("H%1").arg(i, 2, 10, QLatin1Char('0')), text, i);
    }
    QueuedMessage sent = Msg(QStringLiteral("M1"));
    sent.text = QStringLiteral("a needle in the outbox");
    AddMessage(sent);
    // "in" is too short for the index to look up, so only the plain condition finds its rows.
    const QStringList queries = {QStringLiteral("needle"), QStringLiteral("needle,pin"), QStringLiteral("needle haystack"),
                                 QStringLiteral("pin 17"), QStringLiteral("in"), QStringLiteral("\"stack 2\"")};
    const auto findAll = [&] {
        QList<QStringList> found;
        for (const QString &query : queries) {
            TVSearchSMSParam param;
            param.SetFolderMask(TVFolderCodes::Bit(fcInbox) | TVFolderCodes::Bit(fcOutbox));
            param.SetMessageText(query);
            found << Find(param);
        }
        return found;
    };
    // needle,pin adds H34 and H17 to the needle rows, and in both lists M1 from the outbox comes
    // last.
    const QList<QStringList> indexed = findAll();
    EXPECT_EQ(indexed.at(0), (QStringList{"H39", "H26", "H13", "H00", "M1"}));
    EXPECT_EQ(indexed.at(1), (QStringList{"H39", "H34", "H26", "H17", "H13", "H00", "M1"}));
    if (!IsPostgreSQL()) {
        // The received rows with a time stamp and those without are read
        // apart, both from one search of the index.
        TVSearchSMSParam param;
        param.SetFolderMask(TVFolderCodes::Bit(fcInbox));
        param.SetMessageText(QStringLiteral("needle"));
        EXPECT_EQ(Find(param), (QStringList{"H39", "H26", "H13", "H00"}));
        const TVViewQuery query = m_view.GetViewModel()->GetQuery();
        ASSERT_TRUE(query.source);
        TVViewPlanner planner(query.pageSize);
        TVDBError error;
        // The statement that reads the rows must search INBOX_SEARCH exactly once.
        const std::optional<TVBoundSQL> read = TVViewRead::RowsStatement(Db(), *query.source, {}, 1000, planner, error);
        ASSERT_TRUE(read) << error.text.toStdString();
        EXPECT_EQ(read->text.count(QStringLiteral("INBOX_SEARCH MATCH")), 1) << read->text.toStdString();
    }

    // The rows change under the index: it follows.
    Exec(QStringLiteral("UPDATE INBOX SET SMSMESSAGE='no longer' WHERE INBOXID='H26'"));
    Exec(QStringLiteral("UPDATE INBOX SET SMSMESSAGE='a NEEDLE now' WHERE INBOXID='H05'"));
    Exec(QStringLiteral("DELETE FROM INBOX WHERE INBOXID='H39'"));
    Exec(QStringLiteral("UPDATE INBOX SET INBOXID='H13B', SMSSTATUS=1 WHERE INBOXID='H13'"));
    const QList<QStringList> changed = findAll();
    EXPECT_EQ(changed.at(0), (QStringList{"H13B", "H05", "H00", "M1"}));

    TVDBError error;
    // Dropping every index table stands for a database without the index; the same searches must
    // then give the very same lists.
    for (const QString &table : TVSearchIndexSchema::Tables()) {
        for (const QString &sql : TVSearchIndexSchema::DropStatements(IsPostgreSQL() ? TVDBDriver::PostgreSQL
                                                                                     : TVDBDriver::SQLite,
                                                                      table))
            Exec(sql);
        EXPECT_FALSE(TVSearchIndexSchema::IsPresent(Db(), table));
    }
    EXPECT_EQ(findAll(), changed) << "without the index";
}

// A count of a search gives as many rows as the search finds, whichever way
// it is counted: on SQLite a text the trigram table finds exactly is
// counted in the whole table, less the rows outside the searched folders
// (other folders, the blocked senders' which the condition leaves out,
// rows without a key); a counter on its own connection counts the same;
// and texts whose case folds onto ASCII letters are matched alike.
TEST_P(SearchViewTest, CountsWhatTheSearchFinds)
{
    // The Kelvin sign U+212A folds to k and the long s ſ folds to s, so "king" and "message" find
    // those texts as ASCII; Grüße holds letters beyond ASCII.
    const QStringList texts = {QStringLiteral("the MEETING at noon"), QStringLiteral("premeetings all day"),
                               QStringLiteral("meeting"), QStringLiteral("a \u212Aing and a meſſage"),
                               QStringLiteral("king of the message"), QStringLiteral("Grüße zum meeting"),
                               QStringLiteral("nothing here"), QStringLiteral("zeppelin, no meeting")};
    int serial = 0;
    for (int folder : {fcInbox, fcDeletedInbox, fcStatusReport, fcBlockedSender}) {
        for (int i = 0; i < texts.size(); ++i) {
            if ((i + folder) % 3 == 2)
                continue; // the folders hold different texts
            // The serial runs across all the folders, so each id is unique and each row is a
            // minute newer than the one before it.
            ReceivedMessage m = Received(QStringLiteral("I%1").arg(++serial, 2, 10, QLatin1Char('0')), folder);
            m.text = texts.at(i);
            m.stamp = m.stamp.addSecs(60 * serial);
            AddReceived(m);
        }
    }
    if (!IsPostgreSQL()) {
        // A row without a key is no row of a view (SQLite lets a text key
        // be NULL).
        Exec(QStringLiteral("INSERT INTO INBOX(INBOXID,SMSTYPE,SMSMESSAGE,SMSCTIMESTAMP) VALUES(NULL,0,'meeting',?)"),
             {QDateTime(QDate(2026, 2, 1), QTime(9, 0))});
    }
    // Outbox, archive and template each get texts 0, 2, 4 and 6, and each message gets one
    // recipient row numbered from the same serial.
    for (int folder : {fcOutbox, fcArchive, fcTemplate}) {
        for (int i = 0; i < texts.size(); i += 2) {
            QueuedMessage sent = Msg(QStringLiteral("M%1").arg(++serial));
            sent.folder = folder;
            sent.text = texts.at(i);
            sent.created = sent.created.addSecs(60 * serial);
            AddMessage(sent);
            AddRecipient(QStringLiteral("R%1").arg(serial), sent.id, QStringLiteral("+49%1").arg(serial));
        }
    }
    const FolderMask inbox = TVFolderCodes::Bit(fcInbox);
    const FolderMask received = inbox | TVFolderCodes::Bit(fcDeletedInbox) | TVFolderCodes::Bit(fcStatusReport) |
                                TVFolderCodes::Bit(fcBlockedSender);
    const FolderMask sent = TVFolderCodes::Bit(fcArchive) | TVFolderCodes::Bit(fcRecipientArchive);
    struct Case {
        const char *name;
        FolderMask mask;
        QString text;
        bool throughTotal; // SQLite counts it in the trigram table
    };
    const Case cases[] = {
        {"a word in the inbox", inbox, QStringLiteral("meeting"), true},
        {"a word in every received folder", received, QStringLiteral("Meeting"), true},
        {"a word in every folder", TVFolderCodes::kUsedBits, QStringLiteral("meeting"), true},
        {"a word in the sent folders", sent, QStringLiteral("MEETING"), true},
        {"terms joined by AND and OR", TVFolderCodes::kUsedBits, QStringLiteral("meeting noon,zeppelin"), true},
        {"a phrase", received | sent, QStringLiteral("\"the meeting\""), true},
        {"a sign folded onto an ASCII letter", received, QStringLiteral("king"), true},
        {"a long s", TVFolderCodes::kUsedBits, QStringLiteral("message"), true},
        {"a term beyond ASCII", received, QStringLiteral("grüß"), false},
        {"a term too short for the index", received, QStringLiteral("meeting at"), false},
        {"a word no message holds", TVFolderCodes::kUsedBits, QStringLiteral("airship"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVSearchSMSParam param;
        param.SetFolderMask(c.mask);
        param.SetMessageText(c.text);
        const QStringList found = Find(param);
        TVMessageViewModel &model = *m_view.GetViewModel();
        // CountAll must give a count, and exactly the number of rows Find read.
        EXPECT_EQ(model.CountAll(), std::optional<int>(static_cast<int>(found.size())));
        const TVViewQuery query = model.GetQuery();
        ASSERT_TRUE(query.source);
        TVViewPlanner planner(query.pageSize);
        TVDBError error;
        const std::optional<TVBoundSQL> count = TVViewRead::CountStatement(Db(), *query.source, planner, error);
        ASSERT_TRUE(count) << error.text.toStdString();
        // Only on SQLite, and only for texts the trigram table finds exactly, is the count taken
        // as the table's match count less the rows outside; this fragment marks that form.
        EXPECT_EQ(count->text.contains(QStringLiteral("_SEARCH MATCH ?) - (")), c.throughTotal && !IsPostgreSQL())
            << count->text.toStdString();
        // The plain count of the same rows.
        EXPECT_EQ(FirstNumber(TVViewSQL::Count(*query.source)), found.size());
        // And as the search page has it made: by a counter, on a
        // connection of its own.
        EXPECT_EQ(CountAside(query), std::optional<int>(static_cast<int>(found.size())));
    }
}

// A search over several folders reads a page down to a guess of where one
// folder alone fills it, told by the pace of its first rows. Whether the
// guess holds, or the matches or the rows thin out below the first rows so
// that it falls short, every page holds the rows the search finds, newest
// first; folders ending above where one would fill the page make no guess.
TEST_P(SearchViewTest, PagesOverSeveralFoldersHoldEveryMatchWhereverTheGuessEnds)
{
    struct Case {
        const char *name;
        int inbox;              // received messages
        int reports;            // status reports
        int inboxEvery;         // every n-th received message matches (0: none)
        QList<int> inboxRows;   // and these
        QList<int> statusRows;  // the status reports that match
        int fastRows;           // the newest messages come 2 s apart, the rest an hour (0: all a minute)
        bool guessed;           // a guess is made
    };
    const Case cases[] = {
        {"MatchesThroughoutTheInbox", 4000, 40, 50, {}, {3, 13, 23, 33}, 0, true},
        {"MatchesThinningOutBelowTheFirstRows", 4000, 40, 0, {10, 20, 3900}, {39}, 0, true},
        {"MessagesThinningOutBelowTheFirstRows", 4000, 40, 0, {10, 20, 3900}, {39}, 2000, true},
        {"FoldersEndingAboveTheGuess", 2200, 20, 0, {10, 20, 2100}, {19}, 0, false},
    };
    const QDateTime newest(QDate(2026, 3, 1), QTime(0, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // How far below the newest received message the i-th comes.
        const auto below = [&c](int i) -> qint64 {
            if (c.fastRows == 0)
                return 60 * i;
            return i < c.fastRows ? 2 * i : 2 * c.fastRows + 3600 * qint64(i - c.fastRows);
        };
        // INBOX is emptied so that each case starts from its own rows.
        Exec(QStringLiteral("DELETE FROM INBOX"));
        QList<std::pair<QDateTime, QString>> matches;
        // All rows of a case go in within one transaction, committed before the search.
        ASSERT_TRUE(Db().transaction());
        for (int i = 0; i < c.inbox; ++i) {
            ReceivedMessage m = Received(QStringLiteral("I%1").arg(i, 4, 10, QLatin1Char('0')));
            m.stamp = newest.addSecs(-below(i));
            const bool match = (c.inboxEvery > 0 && i % c.inboxEvery == 0) || c.inboxRows.contains(i);
            m.text = match ? QStringLiteral("a needle %1").arg(i) : QStringLiteral("hay %1").arg(i);
            AddReceived(m);
            if (match)
                matches << std::pair{m.stamp, m.id};
        }
        // Report k falls just below received message 100 k.
        for (int k = 0; k < c.reports; ++k) {
            ReceivedMessage m = Received(QStringLiteral("R%1").arg(k, 2, 10, QLatin1Char('0')), fcStatusReport);
            // One second below message 100 k, so report k sorts just after it and never ties with
            // it.
            m.stamp = newest.addSecs(-below(100 * k) - 1);
            const bool match = c.statusRows.contains(k);
            m.text = match ? QStringLiteral("report needle %1").arg(k) : QStringLiteral("report %1").arg(k);
            AddReceived(m);
            if (match)
                matches << std::pair{m.stamp, m.id};
        }
        ASSERT_TRUE(Db().commit());
        // The matches of both folders, sorted by stamp with the newest first, are the list Find
        // must return.
        std::sort(matches.begin(), matches.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QStringList expected;
        for (const auto &match : matches)
            expected << match.second;

        TVSearchSMSParam param;
        param.SetFolderMask(TVFolderCodes::Bit(fcInbox) | TVFolderCodes::Bit(fcStatusReport));
        param.SetMessageText(QStringLiteral("needle"));
        m_view.SetCacheSize(3);
        const QStringList found = Find(param);
        EXPECT_EQ(found, expected);
        // The cases are only worth their rows while the first page is read
        // down to a guess, or not when none is to be made.
        const TVViewQuery query = m_view.GetViewModel()->GetQuery();
        ASSERT_TRUE(query.source);
        TVViewPlanner planner(query.pageSize);
        TVDBError error;
        // EstimateFloor gives a value only when a guess is made; FoldersEndingAboveTheGuess, with
        // 2200 received rows, expects none.
        const std::optional<QVariant> floor = planner.EstimateFloor(Db(), *query.source, {}, query.pageSize, error);
        EXPECT_FALSE(error.IsError()) << error.text.toStdString();
        EXPECT_EQ(floor.has_value(), c.guessed);
    }
}

// The TEST_P cases of SearchViewTest run through this suite, and their IsPostgreSQL branches mean
// they must hold on either database.
QUELVO_DATABASE_SUITE(SearchViewTest);

// A fresh view has kind 12, key SMSID and a maximum of 100000 rows, holds no statement and is not
// open. Its search SQL for a mask equals the inbox display's folder SQL for that mask, and an
// empty mask gives none.
TEST(SearchView, StartsClosedWithoutAStatement)
{
    TVDBItemList_SMSSearch view;
    EXPECT_EQ(view.GetListKind(), 12);
    EXPECT_EQ(view.GetKeyFieldName(), QStringLiteral("SMSID"));
    EXPECT_EQ(view.GetMaxRecordCount(), 100000);
    EXPECT_TRUE(view.GetTableSQL().IsEmpty());
    EXPECT_FALSE(view.IsBrowseOpen());
    EXPECT_TRUE(view.GetSearchSql(0).IsEmpty());
    EXPECT_EQ(view.GetSearchSql(TVFolderCodes::Bit(0)).text,
              TVDBItemList_DisplaySMSInbox::GetSearchFolderSQL(TVFolderCodes::Bit(0), SQLDialect::None).text);
}

} // namespace
