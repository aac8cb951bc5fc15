/*
 * Exercises the inbox adapter TVDBItemList_SMSInbox against a live test database: storing received
 * modem entries, moving them between folders, and loading them back singly, by sender or as the
 * parts of one message. StoreReceived sorts an input batch into stored, duplicate and undecodable
 * lists and takes each sorted entry out of the input. The engine deletes from the modem exactly
 * what lands in those lists, so several tests check that an entry the store could not vouch for
 * lands in none. Each fixture binds its adapter to the fixture's connection in SetUp, and the
 * helpers vary sample PDUs by plain byte replacement.
 */
#include "store/inbox_adapter.h"

#include "core/pdu_samples.h"
#include "store/db_fixture.h"
#include "store/sqlite_statement_counter.h"

#include <gmock/gmock.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using PduSamples::Deliver;
using PduSamples::StatusReport;

// Centre time stamps (TS 23.040 9.2.3.11, semi-octets swapped):
// 2025-03-12 14:50:04, 14:51:04 and 14:53:04.
const QByteArray kStamp1450 = "52302141054080";
const QByteArray kStamp1451 = "52302141154080";
const QByteArray kStamp1453 = "52302141354080";
const QByteArray kOtherSender = "0C91947110325477"; // +491701234577

// Replaces the 14:50 stamp in a sample PDU; a PDU that does not carry kStamp1450 comes back
// unchanged.
QByteArray WithStamp(QByteArray pdu, const QByteArray &stamp)
{
    return pdu.replace(kStamp1450, stamp);
}

// Swaps the sample's originator bytes for another sender; passing kOriginator itself leaves the
// PDU as it was.
QByteArray FromSender(QByteArray pdu, const QByteArray &originator)
{
    return pdu.replace(PduSamples::kOriginator, originator);
}

// Builds an entry as the engine would hand it over: device GSM1, the given IMSI, type and status
// 0, and a fixed received date of 14:52 that the RowKeeps test reads back exactly.
std::unique_ptr<TGSMSInbox> Received(const QByteArray &pdu, const QString &imsi = QStringLiteral("262011234567890"))
{
    auto m = std::make_unique<TGSMSInbox>();
    m->SetPDU(pdu);
    m->SetDeviceCode(QStringLiteral("GSM1"));
    m->SetIMSI(imsi);
    m->SetSMSType(0);
    m->SetSMSStatus(0);
    m->SetReceivedDate(QDateTime(QDate(2025, 3, 12), QTime(14, 52, 0)));
    return m;
}

class InboxAdapterTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_inbox.SetConnection(Db());
    }

    // What one StoreReceived call reported; leftInInput is how many entries it left in the input
    // list, and so on the modem.
    struct Outcome {
        int stored = 0;
        int duplicates = 0;
        int undecodable = 0;
        int storedCount = 0;
        bool gotMessage = false;
        bool gotReport = false;
        int leftInInput = 0;
    };

    // Wraps one entry in a fresh input list that is dropped afterwards, so only leftInInput tells
    // what stayed behind.
    Outcome Store(std::unique_ptr<TGSMSInbox> entry)
    {
        TVItemList_SMSInbox input;
        input.Add(std::move(entry));
        return StoreList(input);
    }

    // The input is taken by reference so that a caller with a batch can see what StoreReceived
    // took out of it.
    Outcome StoreList(TVItemList_SMSInbox &input)
    {
        TVItemList_SMSInbox stored, duplicates, undecodable;
        Outcome o;
        m_inbox.StoreReceived(input, stored, duplicates, undecodable, o.storedCount, o.gotMessage, o.gotReport);
        o.stored = stored.GetCount();
        o.duplicates = duplicates.GetCount();
        o.undecodable = undecodable.GetCount();
        o.leftInInput = input.GetCount();
        return o;
    }

    TVDBItemList_SMSInbox m_inbox;
};

// The cases run in order and each depends on the rows earlier ones left; the second hello is a
// duplicate only because the first was stored.
TEST_P(InboxAdapterTest, StoresEachKindOfEntryWhereTheModemMayDeleteIt)
{
    const QByteArray hello = Deliver(QStringLiteral("hello"), 0);
    const QByteArray blocked = FromSender(Deliver(QStringLiteral("buy now"), 0), kOtherSender);
    // The block must exist before the blocked case runs; it names the number that kOtherSender
    // puts in the PDU.
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES('B1','+491701234577')"));

    struct Case {
        const char *name;
        QByteArray pdu;
        int stored, duplicates, undecodable, storedCount;
        bool gotMessage, gotReport;
        int folderOfPdu; // SMSTYPE of the PDU's row afterwards, -1 none
    };
    // A blocked sender's entry goes to the duplicates list, so its modem copy is deleted, yet the
    // first time it counts in storedCount and gotMessage; a second copy is only a duplicate. The
    // unreadable entry goes to undecodable once, then to duplicates.
    const Case cases[] = {
        {"new message goes to the inbox", hello, 1, 0, 0, 1, true, false, 0},
        {"same PDU again is a duplicate", hello, 0, 1, 0, 0, false, false, 0},
        {"status report goes to folder 7", StatusReport(0), 1, 0, 0, 1, false, true, 7},
        {"blocked sender is stored in folder 17", blocked, 0, 1, 0, 1, true, false, 17},
        {"blocked sender stored before is handled", blocked, 0, 1, 0, 0, false, false, 17},
        {"unreadable entry is kept in the inbox with its PDU", QByteArray("07919471214365F7FF"), 0, 0, 1, 0, false,
         false, 0},
        {"the same unreadable entry again is a duplicate", QByteArray("07919471214365F7FF"), 0, 1, 0, 0, false, false,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Store(Received(c.pdu));
        EXPECT_EQ(o.stored, c.stored);
        EXPECT_EQ(o.duplicates, c.duplicates);
        EXPECT_EQ(o.undecodable, c.undecodable);
        EXPECT_EQ(o.storedCount, c.storedCount);
        EXPECT_EQ(o.gotMessage, c.gotMessage);
        EXPECT_EQ(o.gotReport, c.gotReport);
        EXPECT_EQ(o.leftInInput, 0);
        // MAX yields one folder even when a PDU has several rows; a NULL result means no row at
        // all and maps to -1.
        const QVariant folder = Scalar(QStringLiteral("SELECT MAX(SMSTYPE) FROM INBOX WHERE PDU=?"),
                                       {QString::fromLatin1(c.pdu)});
        EXPECT_EQ(folder.isNull() ? -1 : folder.toInt(), c.folderOfPdu);
    }
    // Four rows: hello, the status report, the blocked message and the unreadable entry; the
    // repeats add none.
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 4);
    // An unreadable entry's text column holds the adapter's fixed placeholder.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SMSMESSAGE FROM INBOX WHERE PDU='07919471214365F7FF'")).toString(),
              TVDBItemList_SMSInbox::UnreadableText());
}

TEST_P(InboxAdapterTest, MessageMovedToDeletedFolderArrivesAsNew)
{
    const QByteArray pdu = Deliver(QStringLiteral("again"), 0);
    auto first = Received(pdu);
    const QString id = first->GetID();
    ASSERT_EQ(Store(std::move(first)).stored, 1);
    // The move to folder 4 with status 1 keeps INBOXID; afterwards the same PDU is stored again as
    // a second row, so the duplicate test does not match this row.
    ASSERT_TRUE(m_inbox.MoveToFolder(id, 4, 1));
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("INBOXID=? AND SMSTYPE=4 AND SMSSTATUS=1"), {id}), 1)
        << "the key stays";

    EXPECT_EQ(Store(Received(pdu)).stored, 1);
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("PDU=?"), {QString::fromLatin1(pdu)}), 2);
}

TEST_P(InboxAdapterTest, FailedInsertLeavesTheEntryOnTheModem)
{
    auto first = Received(Deliver(QStringLiteral("one"), 0));
    auto clash = Received(Deliver(QStringLiteral("two"), 0));
    // Two different PDUs under one key: the second insert fails on the key, not in the duplicate
    // test, since its PDU is new.
    clash->SetID(first->GetID()); // the key is taken: the insert fails
    ASSERT_EQ(Store(std::move(first)).stored, 1);

    const Outcome o = Store(std::move(clash));
    // The three lists must sum to zero, so that the engine keeps the entry on the modem.
    EXPECT_EQ(o.stored + o.duplicates + o.undecodable, 0);
    EXPECT_EQ(o.storedCount, 0);
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 1);
}

// The engine deletes from the modem exactly what is in the three lists; an
// entry the store could not vouch for must be in none of them.
TEST_P(InboxAdapterTest, FailedDuplicateTestLeavesTheEntryOnTheModem)
{
    const QByteArray stored = Deliver(QStringLiteral("stored before"), 0);
    ASSERT_EQ(Store(Received(stored)).stored, 1);
    // The duplicate query cannot run any more (nor can anything on INBOX).
    Exec(QStringLiteral("ALTER TABLE INBOX RENAME TO INBOX_AWAY"));
    // Both an already stored PDU and a new one: neither may be reported as a duplicate when the
    // query could not run.
    for (const QByteArray &pdu : {stored, Deliver(QStringLiteral("new"), 0)}) {
        SCOPED_TRACE(pdu.constData());
        const Outcome o = Store(Received(pdu));
        EXPECT_EQ(o.stored + o.duplicates + o.undecodable, 0) << "a duplicate only when a query found one";
        EXPECT_EQ(o.storedCount, 0);
        EXPECT_FALSE(o.gotMessage);
    }
}

// An adapter whose connection goes away right after its first insert, as
// the engine's connection does when the database is lost mid-batch.
class InboxLosingConnection : public TVDBItemList_SMSInbox {
public:
    std::function<void()> afterFirstInsert;

    // Runs the base insert first and then the hook; std::exchange empties the member before the
    // call, so later inserts in the batch do not fire it again.
    bool Insert(TVBase *item) override
    {
        const bool ok = TVDBItemList_SMSInbox::Insert(item);
        if (afterFirstInsert)
            std::exchange(afterFirstInsert, nullptr)();
        return ok;
    }
};

TEST_P(InboxAdapterTest, ConnectionLostMidBatchLeavesTheRestOnTheModem)
{
    const QByteArray before = Deliver(QStringLiteral("stored before"), 0);
    ASSERT_EQ(Store(Received(before)).stored, 1);
    struct Loss {
        const char *name;
        bool serverSide; // the server ends the session; the client still thinks it is open
    };
    // The client-side close runs on every backend; the server-side termination uses
    // pg_terminate_backend, so it is added only on PostgreSQL.
    std::vector<Loss> losses{{"connection closed", false}};
    if (IsPostgreSQL())
        losses.push_back({"session terminated by the server", true});
    for (const Loss &loss : losses) {
        SCOPED_TRACE(loss.name);
        // Each iteration closes the connection at its end, so it is reopened here before the
        // adapter binds to it.
        ASSERT_TRUE(Connection().IsOpen() || Connection().Open(ConnectionString(), QStringLiteral("test")));
        InboxLosingConnection adapter;
        adapter.SetConnection(Db());
        // The backend pid is read after reopening, so it names the session the adapter will use.
        const QVariant pid = IsPostgreSQL() ? Scalar(QStringLiteral("SELECT pg_backend_pid()")) : QVariant();
        adapter.afterFirstInsert = [&] {
            if (!loss.serverSide) {
                Connection().Close();
                return;
            }
            // A second connection ends the adapter's session, so the client is not told and finds
            // out only on its next statement.
            TVDBConnection admin;
            ASSERT_TRUE(admin.Open(ConnectionString(), QStringLiteral("admin")));
            TVDBError error;
            ASSERT_TRUE(ExecSQL(admin.Database(), {QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}}, error))
                << error.text.toStdString();
        };
        TVItemList_SMSInbox input, stored, duplicates, undecodable;
        const QByteArray first = Deliver(QString::fromLatin1(loss.name) + QStringLiteral(" 1"), 0);
        input.Add(Received(first));
        input.Add(Received(Deliver(QString::fromLatin1(loss.name) + QStringLiteral(" 2"), 0)));
        // Batch order matters: the first message is inserted, then the hook drops the connection,
        // so the second message and this earlier duplicate can be neither stored nor confirmed.
        input.Add(Received(before)); // a duplicate the store can no longer confirm
        int count = 0;
        bool gotMessage = false, gotReport = false;
        adapter.StoreReceived(input, stored, duplicates, undecodable, count, gotMessage, gotReport);
        ASSERT_EQ(stored.GetCount(), 1) << "stored before the loss: deleted from the modem";
        EXPECT_EQ(stored.GetItem(0)->GetPDU(), first);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(duplicates.GetCount(), 0);
        EXPECT_EQ(undecodable.GetCount(), 0);
        // Only after a client-side close does the test require the input to keep two entries;
        // after server-side termination it checks only the output lists.
        if (!loss.serverSide) {
            EXPECT_EQ(input.GetCount(), 2) << "the batch ends at once; the rest stays for the next read";
        }

        Connection().Close();
    }
    // Reconnected, the store holds what it said it stored, and nothing else.
    ASSERT_TRUE(Connection().Open(ConnectionString(), QStringLiteral("test")));
    // One row from the setup plus the first message of each loss, e.g. 3 when both losses run.
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 1 + static_cast<int>(losses.size()));
}

// Half of a surrogate pair in a UCS2 message has no UTF-8 form: the row
// holds U+FFFD (bytes EF BF BD) in its place, so that every reader of the
// database can read it. The same for any text a statement binds.
TEST_P(InboxAdapterTest, HalfASurrogatePairIsStoredAsTheReplacementCharacter)
{
    // 0xD83D is a high surrogate with no low one after it, so the string has no UTF-8 form as it
    // stands.
    const QString lone = QString(QChar(0xD83D)) + QStringLiteral("A");
    const QString replaced = QString(QChar::ReplacementCharacter) + QStringLiteral("A");
    const QByteArray utf8Hex = "EFBFBD41";
    // Both expressions give the uppercase hex of the column's UTF-8 bytes; on PostgreSQL
    // CONVERT_TO first turns the text into bytes.
    const QString hexOf = IsPostgreSQL() ? QStringLiteral("UPPER(ENCODE(CONVERT_TO(%1, 'UTF8'), 'hex'))")
                                         : QStringLiteral("HEX(%1)");

    // Deliver's second argument is the value read back as CHARENCODING (2 in the RowKeeps test).
    const QByteArray pdu = Deliver(lone, 2);
    ASSERT_EQ(Store(Received(pdu)).stored, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SMSMESSAGE FROM INBOX WHERE PDU=?"), {QString::fromLatin1(pdu)}).toString(),
              replaced);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 FROM INBOX WHERE PDU=?").arg(hexOf.arg(QStringLiteral("SMSMESSAGE"))),
                     {QString::fromLatin1(pdu)})
                  .toByteArray(),
              utf8Hex);

    // Binding the lone surrogate directly through Exec shows that the replacement applies to any
    // bound text, not only to the adapter's rows.
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES(?,?)"), {QStringLiteral("B1"), lone});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 FROM SMSBLOCKED WHERE SMSBLOCKEDID='B1'")
                         .arg(hexOf.arg(QStringLiteral("MOBILENUMBER"))))
                  .toByteArray(),
              utf8Hex);
}

TEST_P(InboxAdapterTest, WithoutConnectionNothingIsTaken)
{
    TVDBItemList_SMSInbox unbound;
    TVItemList_SMSInbox input, stored, duplicates, undecodable;
    input.Add(Received(Deliver(QStringLiteral("x"), 0)));
    // Starting at -1 shows that StoreReceived sets the count to 0 even when it has no connection.
    int count = -1;
    bool gotMessage = false, gotReport = false;
    unbound.StoreReceived(input, stored, duplicates, undecodable, count, gotMessage, gotReport);
    EXPECT_EQ(count, 0);
    // Nothing is taken from the input, so the entry stays on the modem.
    EXPECT_EQ(input.GetCount(), 1);
}

TEST_P(InboxAdapterTest, RowKeepsWhatTheMessageCannotDecodeAgain)
{
    // A message with non-ASCII letters, encoding 2 and status 1, to check that text, encoding and
    // status survive both the row and Load.
    auto m = Received(Deliver(QStringLiteral("Grüße"), 2));
    m->SetSMSStatus(1);
    const QString id = m->GetID();
    ASSERT_EQ(Store(std::move(m)).stored, 1);

    QSqlQuery q(Db());
    TVDBError error;
    ASSERT_TRUE(RunSQL(q, {QStringLiteral("SELECT ANUMBER,SMSMESSAGE,CHARENCODING,LONGSMS,UDHI FROM INBOX WHERE INBOXID=?"), {id}}, error));
    ASSERT_TRUE(q.next());
    // ANUMBER is the sender the adapter read from the sample PDU's originator field.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("+491701234567"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Grüße"));
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toInt(), 0);

    TGSMSInbox loaded;
    loaded.SetID(id);
    // Load fills the entry by its key, the only field set beforehand.
    ASSERT_TRUE(m_inbox.Load(&loaded));
    EXPECT_EQ(loaded.GetMessage(), QStringLiteral("Grüße"));
    EXPECT_EQ(loaded.GetDeviceCode(), QStringLiteral("GSM1"));
    EXPECT_EQ(loaded.GetIMSI(), QStringLiteral("262011234567890"));
    EXPECT_EQ(loaded.GetSMSStatus(), 1);
    EXPECT_EQ(loaded.GetSMSType(), 0);
    EXPECT_EQ(loaded.GetReceivedDate(), QDateTime(QDate(2025, 3, 12), QTime(14, 52, 0)));
}

// The senders of many messages by key, as a reply to thousands of selected
// messages reads them: in a few statements, not one per key; in the order
// of the keys, each once, a key without a message left out; each number as
// the loaded message gives it (from its PDU; a status report's is the
// number it reports on) and each device.
TEST_P(InboxAdapterTest, LoadSendersReadsManyMessagesInAFewStatementsInTheKeysOrder)
{
    constexpr int kMessages = 1200;
    QStringList ids;
    TVItemList_SMSInbox input;
    for (int i = 0; i < kMessages; ++i) {
        // +4917000000000 and on: thirteen digits, semi-octets swapped.
        const QByteArray number = QByteArray::number(4917000000000LL + i % 7);
        QByteArray swapped;
        // Swaps each digit pair of the first twelve digits, then pads the thirteenth with F:
        // 4917000000003 becomes 947100000000 followed by F3.
        for (int d = 0; d + 1 < number.size(); d += 2)
            swapped += QByteArray(1, number.at(d + 1)) + number.at(d);
        swapped += QByteArray("F") + number.back();
        // Each report of a message reference of its own: two alike are one.
        const QByteArray pdu =
            i % 100 == 50 ? StatusReport(0, i / 100 + 1) : Deliver(QStringLiteral("text %1").arg(i), 0);
        auto m = Received(FromSender(pdu, "0D91" + swapped));
        // Devices cycle GSM0, GSM1 and GSM2 apart from the seven numbers, so device and number are
        // checked independently.
        m->SetDeviceCode(QStringLiteral("GSM%1").arg(i % 3));
        ids << m->GetID();
        input.Add(std::move(m));
    }
    ASSERT_EQ(StoreList(input).stored, kMessages);

    // Newest first, one key again further on (it counts where it came
    // first), one that names no message.
    QStringList keys(ids.crbegin(), ids.crend());
    // With the copy at 10 and the unknown key at 20 there are 1202 keys, yet the result must hold
    // exactly 1200 senders.
    keys.insert(10, keys.at(3));
    keys.insert(20, QStringLiteral("{missing}"));
    std::optional<QList<TVDBItemList_SMSInbox::Sender>> senders;
    {
        // The counter watches statements on INBOX while it lives; the bound is checked only when
        // it reports that it is counting.
        const SQLiteStatementCounter statements(Db(), "INBOX");
        senders = m_inbox.LoadSenders(keys);
        if (statements.IsCounting()) {
            // At most three statements for 1202 keys means more than 400 keys per statement on
            // average.
            EXPECT_LE(statements.Count(), 3) << "the rows are read a few hundred keys at a time";
        }
    }
    ASSERT_TRUE(senders.has_value()) << m_inbox.GetLastError().text.toStdString();
    ASSERT_EQ(senders->size(), kMessages);
    for (int i = 0; i < kMessages; ++i) {
        SCOPED_TRACE(i);
        // keys lists ids reversed, so sender i is the message stored at 1199 - i; the dropped copy
        // and the unknown key shift nothing.
        const int original = kMessages - 1 - i;
        TGSMSInbox loaded;
        loaded.SetID(ids.at(original));
        ASSERT_TRUE(m_inbox.Load(&loaded));
        const TVDBItemList_SMSInbox::Sender &sender = senders->at(i);
        EXPECT_EQ(sender.id, ids.at(original));
        EXPECT_EQ(sender.number, loaded.GetMobileNumber());
        // This holds for the status reports too, since FromSender replaced the number each one
        // reports on.
        EXPECT_EQ(sender.number, QStringLiteral("+%1").arg(4917000000000LL + original % 7));
        EXPECT_EQ(sender.deviceCode, QStringLiteral("GSM%1").arg(original % 3));
        // Stops at the first failing message, so one mismatch does not repeat for all 1200.
        if (HasFailure())
            break;
    }

    // A list of only unknown keys is a success with no senders, not an empty optional.
    const std::optional<QList<TVDBItemList_SMSInbox::Sender>> none = m_inbox.LoadSenders({QStringLiteral("{missing}")});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
}

class InboxPartsTest : public InboxAdapterTest {
protected:
    // The header is the same for every part except its last two digits, the zero-padded part
    // number, e.g. 3 gives 03; stamp, folder and sender vary what decides whether a part belongs.
    QString StorePart(const QString &text, int number, const QByteArray &stamp, int folder = 0,
                      const QByteArray &originator = PduSamples::kOriginator)
    {
        const QByteArray header = "0500032A03" + QByteArray::number(number).rightJustified(2, '0');
        auto m = Received(FromSender(WithStamp(Deliver(text, 0, header), stamp), originator));
        const QString id = m->GetID();
        EXPECT_EQ(Store(std::move(m)).stored, 1);
        // Moves the part out of the inbox folder right after storing, keeping its key.
        if (folder != 0) {
            EXPECT_TRUE(m_inbox.MoveToFolder(id, folder, 0));
        }
        return id;
    }

    // Collects the part texts in list order, to check the order LoadMessageWithParts returns.
    static QStringList Texts(const TVItemList_SMSInbox &list)
    {
        QStringList texts;
        for (int i = 0; i < list.GetCount(); ++i)
            texts << list.GetItem(i)->GetMessage();
        return texts;
    }
};

TEST_P(InboxPartsTest, LoadsThePartsOfOneMessageInPartOrder)
{
    // C is stored before A and B, so part order and not insertion order must decide the list.
    StorePart(QStringLiteral("C"), 3, kStamp1451);
    const QString opened = StorePart(QStringLiteral("A"), 1, kStamp1450);
    StorePart(QStringLiteral("B"), 2, kStamp1451);
    // Part 2 again at 14:53 is left out while B at 14:51 joins; every part has the same 14:52
    // received date, so the centre stamps decide.
    StorePart(QStringLiteral("late"), 2, kStamp1453);                           // outside the window
    StorePart(QStringLiteral("deleted"), 2, kStamp1450, 4);                     // another folder
    StorePart(QStringLiteral("stranger"), 2, kStamp1450, 0, kOtherSender);      // another sender

    TVItemList_SMSInbox list;
    // 128 is the row limit; true marks the loaded parts read, and only these three rows end with
    // status 1.
    ASSERT_TRUE(m_inbox.LoadMessageWithParts(opened, list, 128, true));
    EXPECT_THAT(Texts(list), ::testing::ElementsAre("A", "B", "C"));
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSSTATUS=1")), 3);

    bool complete = false;
    // complete comes back true, as parts 1 to 3 are all present.
    EXPECT_EQ(TGSMSInbox::JoinPartTexts(list, complete), QStringLiteral("ABC"));
    EXPECT_TRUE(complete);
}

TEST_P(InboxPartsTest, RowLimitCapsTheParts)
{
    const QString opened = StorePart(QStringLiteral("A"), 1, kStamp1450);
    StorePart(QStringLiteral("B"), 2, kStamp1450);
    StorePart(QStringLiteral("C"), 3, kStamp1450);
    TVItemList_SMSInbox list;
    // A limit of 2 keeps the first two parts in part order; false leaves every row unread.
    ASSERT_TRUE(m_inbox.LoadMessageWithParts(opened, list, 2, false));
    EXPECT_THAT(Texts(list), ::testing::ElementsAre("A", "B"));
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSSTATUS=1")), 0);
}

TEST_P(InboxPartsTest, SingleMessageComesAloneAndMissingOneFails)
{
    auto m = Received(Deliver(QStringLiteral("short"), 0));
    const QString id = m->GetID();
    ASSERT_EQ(Store(std::move(m)).stored, 1);
    TVItemList_SMSInbox list;
    // A message without a part header loads alone and is still marked read.
    ASSERT_TRUE(m_inbox.LoadMessageWithParts(id, list, 128, true));
    EXPECT_THAT(Texts(list), ::testing::ElementsAre("short"));
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("INBOXID=? AND SMSSTATUS=1"), {id}), 1);

    TVItemList_SMSInbox none;
    // An unknown key fails and leaves the list empty.
    EXPECT_FALSE(m_inbox.LoadMessageWithParts(QStringLiteral("{missing}"), none, 128, true));
    EXPECT_EQ(none.GetCount(), 0);
}

// Instantiates the parameterized fixtures; the IsPostgreSQL branches in the tests show that the
// backend differs between instances.
QUELVO_DATABASE_SUITE(InboxAdapterTest);
QUELVO_DATABASE_SUITE(InboxPartsTest);

} // namespace

namespace {

TEST(InboxAdapter, SaysItIsTheInboxList)
{
    // The views tell the inbox list from the other adapters by this kind.
    EXPECT_EQ(TVDBItemList_SMSInbox().GetListKind(), TVDBItemList_SMSInbox::ListKind);
    // Pins the value itself, so a change to the kind the views compare against fails here.
    EXPECT_EQ(TVDBItemList_SMSInbox::ListKind, 8);
}

} // namespace
