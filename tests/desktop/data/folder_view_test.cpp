/*
 * Runs the folder view TVDBItemList_DisplaySMSInbox against a database through the ViewTest
 * fixture. AddEveryFolder stores messages, recipients, contacts and groups across the folders;
 * OpenAndRead opens a mask with OpenFolders and OpenBrowse, fetches every page and names each row
 * "folder:SMSID"; RowsOfFolder says which rows each folder code must yield. Tests compare those
 * rows, every column value across dialects and cache sizes, display texts, paging order, refusals
 * and counts. The last two tests need no database: the view's starting state and the statement
 * TVRecordCount::BuildSQL builds.
 */
#include "desktop/data/views/display_sms_inbox.h"

#include "core/messages/sms_tag.h"
#include "core/qt_printers.h"
#include "desktop/data/views/folder_sql.h"
#include "message_view_fixture.h"

#include <gmock/gmock.h>

#include <map>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

using TVFolderCodes::MaskOf;

// Messages in every folder, each row of a view named "folder:SMSID".
class FolderViewTest : public ViewTest<TVDBItemList_DisplaySMSInbox> {
protected:
    // Ann shares the sender number of I0, so only I0 gets a contact name; I0 and M1 are moved 60
    // seconds later than the rest so that each sorts first on its side.
    void AddEveryFolder()
    {
        AddContact(QStringLiteral("C1"), QStringLiteral("Ann"), QStringLiteral("+4911"));
        AddContact(QStringLiteral("C2"), QStringLiteral("Bob"), QStringLiteral("+4922"));
        AddGroup(QStringLiteral("G1"), QStringLiteral("Team"), {QStringLiteral("C1"), QStringLiteral("C2")});
        ReceivedMessage known = Received(QStringLiteral("I0"));
        known.sender = QStringLiteral("+4911");
        known.stamp = known.stamp.addSecs(60);
        AddReceived(known);
        AddReceived(Received(QStringLiteral("I0B")));
        // One received message per other received folder, named after its code: folder 17 gives
        // I17.
        for (int folder : {4, 7, 8, 17})
            AddReceived(Received(QStringLiteral("I%1").arg(folder), folder));

        QueuedMessage outbox = Msg(QStringLiteral("M1"));
        outbox.created = outbox.created.addSecs(60);
        AddMessage(outbox);
        // M1 gets a plain number, contact C1 (kind 1) and group G1 (kind 2), so its recipient rows
        // cover every target kind.
        AddRecipient(QStringLiteral("R1"), QStringLiteral("M1"), QStringLiteral("+4900"));
        AddRecipient(QStringLiteral("R2"), QStringLiteral("M1"), QStringLiteral("C1"), 1);
        AddRecipient(QStringLiteral("R3"), QStringLiteral("M1"), QStringLiteral("G1"), 2);
        QueuedMessage archived = Msg(QStringLiteral("M2"));
        archived.folder = 2;
        AddMessage(archived);
        // M2 in the archive has only the group, so each of its recipient rows comes from one of
        // G1's two members.
        AddRecipient(QStringLiteral("R4"), QStringLiteral("M2"), QStringLiteral("G1"), 2);
        for (int folder : {3, 5, 6}) {
            QueuedMessage m = Msg(QStringLiteral("M%1").arg(folder));
            m.folder = folder;
            AddMessage(m);
            // Each gets one numbered recipient whose id is the folder plus 10: R13, R15 and R16.
            AddRecipient(QStringLiteral("R%1").arg(folder + 10), m.id, QStringLiteral("+49%1").arg(folder));
        }
    }

    // The rows each folder code contributes to a view.
    static const std::map<int, QStringList> &RowsOfFolder()
    {
        // Recipient folders yield one row per delivery target, so a group recipient appears once
        // per member: R3 and R4 twice each for G1's two members.
        static const std::map<int, QStringList> rows = {
            {0, {"0:I0", "0:I0B"}},  {4, {"4:I4"}},   {7, {"7:I7"}}, {8, {"8:I8"}}, {17, {"17:I17"}},
            {1, {"1:M1"}},           {2, {"2:M2"}},   {3, {"3:M3"}}, {5, {"5:M5"}}, {6, {"6:M6"}},
            // Every delivery target: a number, a contact, each group member.
            {11, {"11:R1", "11:R2", "11:R3", "11:R3"}},
            {12, {"12:R4", "12:R4"}},
            {13, {"13:R16"}},
            {14, {"14:R13"}},
            {15, {"15:R15"}},
        };
        return rows;
    }

    QStringList OpenAndRead(FolderMask mask)
    {
        // Closing first lets each call open a fresh mask on the same view.
        m_view.CloseDataSet();
        // The view's current dialect is passed through, so callers choose it with SetSQLDialect
        // beforehand.
        EXPECT_TRUE(m_view.OpenFolders(mask, m_view.GetSQLDialect()));
        EXPECT_TRUE(m_view.OpenBrowse()) << m_view.GetLastError().text.toStdString();
        TVMessageViewModel &model = *m_view.GetViewModel();
        // Reads every page, so rowCount below is the whole result rather than the first cache
        // page.
        FetchAll(model);
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.Value(row, QStringLiteral("SMSTYPE")).toString() + u':' +
                        model.Value(row, QStringLiteral("SMSID")).toString();
        return rows;
    }
};

TEST_P(FolderViewTest, EveryFolderMaskThatMattersOpens)
{
    AddEveryFolder();
    const struct {
        const char *name;
        FolderMask mask;
    } cases[] = {
        {"Inbox", MaskOf({0})},
        {"Outbox", MaskOf({1})},
        {"Archive", MaskOf({2})},
        {"Templates", MaskOf({3})},
        {"Drafts", MaskOf({6})},
        {"StatusReports", MaskOf({7})},
        {"Deleted", MaskOf({4, 5, 8})},
        {"Blocked", MaskOf({17})},
        {"RecipientsOfTheOutbox", MaskOf({11})},
        {"EachRecipientFolder", MaskOf({12, 13, 14, 15})},
        {"OutboxWithItsRecipients", MaskOf({1, 11})},
        {"ReceivedFolders", MaskOf({0, 4, 7, 8, 17})},
        {"SentFolders", MaskOf({1, 2, 3, 5, 6})},
        {"SearchAllWithRecipients", MaskOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15})},
        {"EveryBit", ~0},
    };
    // Each case runs once per dialect, so the MIN form of the recipient columns is read as well.
    for (SQLDialect dialect : {SQLDialect::Limit, SQLDialect::None}) {
        m_view.SetSQLDialect(dialect);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dialect == SQLDialect::None ? " without dialect" : ""));
            QStringList expected;
            for (const auto &[code, rows] : RowsOfFolder()) {
                // Codes missing from RowsOfFolder contribute nothing, so EveryBit expects exactly
                // the union of all listed rows.
                if (TVFolderCodes::Has(c.mask, code))
                    expected += rows;
            }
            // Unordered but counted: duplicate group-member rows must appear as often as listed.
            EXPECT_THAT(OpenAndRead(c.mask), UnorderedElementsAreArray(expected));
        }
    }
}

// Read page by page, a recipient folder walks its messages newest first
// with their targets in one join; its rows and their every value must be
// those the folder's statement (the send queue's recipient display) gives,
// for every kind of target, logged or not, and for targets the phonebook
// or the groups no longer know.
TEST_P(FolderViewTest, RecipientTargetsReadPageByPageAreThoseOfTheStatement)
{
    AddEveryFolder();
    AddContact(QStringLiteral("C3"), QStringLiteral("Cid"), QStringLiteral("+4933"));
    AddGroup(QStringLiteral("G2"), QStringLiteral("Empty"), {});
    // G3 holds one known contact and C9, which the phonebook lacks, so it yields a single target.
    AddGroup(QStringLiteral("G3"), QStringLiteral("Half gone"), {QStringLiteral("C3"), QStringLiteral("C9")});
    QueuedMessage later = Msg(QStringLiteral("M7"));
    later.folder = 2;
    later.created = later.created.addSecs(30);
    AddMessage(later);
    AddRecipient(QStringLiteral("R70"), QStringLiteral("M7"), QStringLiteral("+4970"));
    AddRecipient(QStringLiteral("R71"), QStringLiteral("M7"), QStringLiteral("C3"), 1);
    AddRecipient(QStringLiteral("R72"), QStringLiteral("M7"), QStringLiteral("C9"), 1); // not in the phonebook
    AddRecipient(QStringLiteral("R73"), QStringLiteral("M7"), QStringLiteral("G3"), 2);
    // A message whose every recipient is no target (one recipient of each
    // kind, so that its own row shows the same one in both forms).
    QueuedMessage none = Msg(QStringLiteral("M8"));
    none.folder = 2;
    none.created = none.created.addSecs(20);
    AddMessage(none);
    AddRecipient(QStringLiteral("R80"), QStringLiteral("M8"), QStringLiteral("G2"), 2); // no members
    AddRecipient(QStringLiteral("R81"), QStringLiteral("M8"), QStringLiteral("G9"), 1); // no such contact
    AddRecipient(QStringLiteral("R82"), QStringLiteral("M8"), QStringLiteral("+4982"), 3); // no such kind
    AddLog(QStringLiteral("R70"), QStringLiteral("+4970"), 1, 1);
    AddLog(QStringLiteral("R71"), QStringLiteral("C3"), 0, 2);
    AddLog(QStringLiteral("R73"), QStringLiteral("C3"), 1, 1);
    AddLog(QStringLiteral("R4"), QStringLiteral("C2"), 1, 1);

    // Renders every column of every row as name=display text, with NULL for null values, so a
    // difference in any column shows up as a row mismatch.
    const auto readAll = [&](SQLDialect dialect, FolderMask mask) {
        m_view.SetSQLDialect(dialect);
        // A two-row cache forces several pages even for these few messages.
        m_view.SetCacheSize(2);
        OpenAndRead(mask);
        const TVMessageViewModel &model = *m_view.GetViewModel();
        std::vector<std::string> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList values;
            for (int column = 0; column < model.columnCount(); ++column) {
                const QVariant value = model.Value(row, column);
                values << model.ColumnNames().at(column) + u'=' +
                              (value.isNull() ? QStringLiteral("NULL") : model.DisplayText(row, column));
            }
            rows.push_back(values.join(u' ').toStdString());
        }
        return rows;
    };
    // The third mask mixes received and sent folders with two recipient folders, so paging must
    // hold across UNION ALL parts too.
    for (const FolderMask mask : {MaskOf({fcRecipientArchive}), MaskOf({11, 12, 13, 14, 15}),
                                  MaskOf({fcInbox, fcArchive, fcRecipientArchive, fcRecipientOutbox})}) {
        SCOPED_TRACE(mask);
        const std::vector<std::string> statement = readAll(SQLDialect::None, mask);
        const std::vector<std::string> paged = readAll(SQLDialect::Limit, mask);
        EXPECT_THAT(paged, UnorderedElementsAreArray(statement));
        EXPECT_EQ(paged.size(), statement.size());
    }
    // M8 yields no target row: its group is empty, its contact id is unknown and kind 3 is no
    // kind; R72's contact C9 is missing too. M7, 30 seconds newer than M2, comes first.
    readAll(SQLDialect::Limit, MaskOf({fcRecipientArchive}));
    const TVMessageViewModel &model = *m_view.GetViewModel();
    std::vector<std::string> targets;
    for (int row = 0; row < model.rowCount(); ++row)
        targets.push_back((model.Value(row, QStringLiteral("SMSID")).toString() + u':' +
                           model.Value(row, QStringLiteral("MOBILENUMBER")).toString() + u':' +
                           model.Value(row, QStringLiteral("CONTACTNAME")).toString() + u':' +
                           model.Value(row, QStringLiteral("CONTACTGROUPNAME")).toString())
                              .toStdString());
    // Newest message first, then by recipient, then by number.
    EXPECT_THAT(targets, ElementsAre("R70:+4970::", "R71:+4933:Cid:", "R73:+4933:Cid:Half gone", "R4:+4911:Ann:Team",
                                     "R4:+4922:Bob:Team"));
}

TEST_P(FolderViewTest, RowsCarryRecipientsNamesAndTheirDisplayTexts)
{
    AddEveryFolder();
    // A second phonebook entry with Ann's number must not break the view.
    AddContact(QStringLiteral("C3"), QStringLiteral("Ann (work)"), QStringLiteral("+4911"));
    // Inbox, outbox, archive and the deleted recipient outbox, so one read covers received, sent,
    // group-only and recipient rows.
    OpenAndRead(MaskOf({0, 1, 2, 15}));
    const TVMessageViewModel &model = *m_view.GetViewModel();

    const int outbox = RowWhere(model, QStringLiteral("SMSID"), QStringLiteral("M1"));
    ASSERT_GE(outbox, 0);
    // Three recipients, so the display text adds the two beyond the one shown: "+4900...(+2
    // recipients)".
    EXPECT_EQ(model.Value(outbox, QStringLiteral("RECIPIENTCOUNT")).toInt(), 3);
    EXPECT_EQ(model.Value(outbox, QStringLiteral("RECIPIENTDISPLAY_0")).toString(), QStringLiteral("+4900"));
    // The contact column joins name and number with a space.
    EXPECT_EQ(model.Value(outbox, QStringLiteral("RECIPIENTDISPLAY_1")).toString(), QStringLiteral("Ann +4911"));
    EXPECT_EQ(model.DisplayText(outbox, model.ColumnIndex(QStringLiteral("RECIPIENTDISPLAY_0"))),
              QStringLiteral("+4900...(+2 recipients)"));

    const int groupOnly = RowWhere(model, QStringLiteral("SMSID"), QStringLiteral("M2"));
    ASSERT_GE(groupOnly, 0);
    // With no number and no contact recipient, both first display columns are null and the display
    // text falls back to the group name.
    EXPECT_TRUE(model.Value(groupOnly, QStringLiteral("RECIPIENTDISPLAY_0")).isNull());
    EXPECT_TRUE(model.Value(groupOnly, QStringLiteral("RECIPIENTDISPLAY_1")).isNull());
    EXPECT_EQ(model.Value(groupOnly, QStringLiteral("RECIPIENTDISPLAY_2")).toString(), QStringLiteral("Team"));
    EXPECT_EQ(model.DisplayText(groupOnly, model.ColumnIndex(QStringLiteral("RECIPIENTDISPLAY_0"))),
              QStringLiteral("Team"));

    const int unknown = RowWhere(model, QStringLiteral("SMSID"), QStringLiteral("I0B"));
    ASSERT_GE(unknown, 0);
    EXPECT_TRUE(model.Value(unknown, QStringLiteral("CONTACTNAME")).isNull());
    const int known = RowWhere(model, QStringLiteral("SMSID"), QStringLiteral("I0"));
    ASSERT_GE(known, 0);
    // Two phonebook entries share +4911, so only the prefix is fixed; which name is picked is left
    // open.
    EXPECT_THAT(model.Value(known, QStringLiteral("CONTACTNAME")).toString().toStdString(),
                ::testing::StartsWith("Ann"));
    EXPECT_EQ(model.Value(known, QStringLiteral("MOBILENUMBER")).toString(), QStringLiteral("+4911"));
    EXPECT_EQ(model.DisplayText(known, model.ColumnIndex(QStringLiteral("SMSDATE"))),
              TVSMSTag::DateTimeText(QDateTime(QDate(2026, 2, 1), QTime(10, 1))));
    EXPECT_EQ(model.DisplayText(known, model.ColumnIndex(QStringLiteral("SMSTYPENAME"))), QStringLiteral("Inbox"));
    EXPECT_TRUE(model.Value(known, QStringLiteral("PDU")).isNull()) << "the folder view leaves the PDU out";

    const int recipient = RowWhere(model, QStringLiteral("SMSTYPE"), QStringLiteral("15"));
    ASSERT_GE(recipient, 0);
    EXPECT_EQ(model.Value(recipient, QStringLiteral("SMSTYPENAME")).toString(), QStringLiteral("Deleted Recipient Outbox"));
    // A type name's display text can differ from the stored name: "Deleted Recipient Outbox" shows
    // as "Recipient Deleted Outbox".
    EXPECT_EQ(model.DisplayText(recipient, model.ColumnIndex(QStringLiteral("SMSTYPENAME"))),
              QStringLiteral("Recipient Deleted Outbox"));
    // The code 15 row lists R15 of M5, whose target is +495.
    EXPECT_EQ(model.Value(recipient, QStringLiteral("MOBILENUMBER")).toString(), QStringLiteral("+495"));

    // Newest first: received in February before sent in January.
    EXPECT_THAT(Column(model, QStringLiteral("SMSID")).mid(0, 2),
                ElementsAre(QStringLiteral("I0"), QStringLiteral("I0B")));
    // M1, 60 seconds newer than the other sent messages, is the first sent row after both received
    // ones.
    EXPECT_EQ(Column(model, QStringLiteral("SMSID")).mid(2, 1), QStringList{QStringLiteral("M1")});
}

TEST_P(FolderViewTest, LargeFolderIsReadPageByPageInAFixedOrder)
{
    // Ten messages in the same second: the order must still be total.
    for (int i = 0; i < 10; ++i)
        AddReceived(Received(QStringLiteral("I%1").arg(i)));
    // Three rows per page, so ten rows take four fetches.
    m_view.SetCacheSize(3);
    ASSERT_TRUE(m_view.OpenFolders(MaskOf({0}), m_view.GetSQLDialect()));
    ASSERT_TRUE(m_view.OpenBrowse()) << m_view.GetLastError().text.toStdString();
    TVMessageViewModel &model = *m_view.GetViewModel();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.canFetchMore({}));
    // CountAll counts the whole result while only the first page is loaded.
    EXPECT_EQ(model.CountAll(), 10);
    FetchAll(model);
    EXPECT_EQ(model.rowCount(), 10);
    QStringList ids = Column(model, QStringLiteral("SMSID"));
    QStringList sorted = ids;
    sorted.sort();
    sorted.removeDuplicates();
    EXPECT_EQ(sorted.size(), 10) << "no row twice, none missing";
    EXPECT_EQ(ids, sorted) << "same time stamp: by SMSID";

    // A refresh keeps as many rows as were shown and sees new ones.
    AddReceived(Received(QStringLiteral("I99")));
    m_view.Requery();
    EXPECT_EQ(model.rowCount(), 11);

    // A grid's title click sorts the whole view, still page by page.
    m_view.SetIndexFieldNames(QStringLiteral("smsid DESC"));
    ASSERT_TRUE(m_view.Reopen()) << m_view.GetLastError().text.toStdString();
    FetchAll(model);
    ids = Column(model, QStringLiteral("SMSID"));
    EXPECT_EQ(ids.first(), QStringLiteral("I99"));
    EXPECT_EQ(ids.size(), 11);
    // A sort text that is more than a field list is refused, the model is emptied, and INBOX still
    // counts all eleven rows, so the text never ran.
    m_view.SetIndexFieldNames(QStringLiteral("SMSID; DELETE FROM INBOX"));
    EXPECT_FALSE(m_view.Reopen());
    EXPECT_EQ(m_view.GetLastError().kind, TVDBErrorKind::Refused);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 11);
}

TEST_P(FolderViewTest, NoFolderIsRefusedAndNothingRuns)
{
    AddEveryFolder();
    // The view starts on the inbox statement, so it opens before any mask is set.
    ASSERT_TRUE(m_view.OpenBrowse());
    EXPECT_FALSE(m_view.OpenFolders(MaskOf({9, 10, 16}), m_view.GetSQLDialect()));
    EXPECT_EQ(m_view.GetLastError().kind, TVDBErrorKind::Refused);
    m_view.CloseDataSet();
    // After the refused mask the view does not fall back to its earlier inbox statement: reopening
    // is refused as well and no rows appear.
    EXPECT_FALSE(m_view.OpenBrowse());
    EXPECT_EQ(m_view.GetLastError().kind, TVDBErrorKind::Refused);
    EXPECT_FALSE(m_view.IsBrowseOpen());
    EXPECT_EQ(m_view.GetViewModel()->rowCount(), 0);
}

TEST_P(FolderViewTest, ViewIsReadOnly)
{
    AddEveryFolder();
    TVBase item;
    item.SetID(QStringLiteral("I0"));
    // Each write and load returns false, NewItem gives no item, and row I0 stays in INBOX.
    EXPECT_FALSE(m_view.Delete(&item));
    EXPECT_FALSE(m_view.Insert(&item));
    EXPECT_FALSE(m_view.Update(&item));
    EXPECT_FALSE(m_view.Load(&item));
    EXPECT_EQ(m_view.NewItem(), nullptr);
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("INBOXID='I0'")), 1);
}

TEST_P(FolderViewTest, CountsOfFolderCaptions)
{
    AddEveryFolder();
    ReceivedMessage read = Received(QStringLiteral("IR"));
    read.status = 1;
    AddReceived(read);
    // Builds one condition in a unique_ptr, handed to the list below through Add.
    const auto condition = [](const char *field, const QString &value, int kind) {
        auto c = std::make_unique<TVFieldQuery>();
        c->SetFieldName(QString::fromLatin1(field));
        c->SetValue(value);
        c->SetValueKind(kind);
        return c;
    };
    struct Case {
        const char *name;
        bool inbox;
        std::vector<std::tuple<const char *, QString, int>> conditions;
        int count;
        TVDBErrorKind error;
    };
    const Case cases[] = {
        {"AllInbox", true, {}, 7, TVDBErrorKind::None},
        {"AllOutbox", false, {}, 5, TVDBErrorKind::None},
        {"UnreadInbox", true, {{"SMSSTATUS", "0", 1}, {"SMSTYPE", "0", 1}}, 2, TVDBErrorKind::None},
        {"ReadInbox", true, {{"smsstatus", " 1 ", 1}, {"SMSTYPE", "0", 1}}, 1, TVDBErrorKind::None},
        {"TextValueWithQuote", true, {{"ANUMBER", "O'Neil", 2}}, 0, TVDBErrorKind::None},
        {"TextValue", false, {{"DEVICECODE", "GSM1", 2}}, 5, TVDBErrorKind::None},
        {"NotANumber", true, {{"SMSTYPE", "0 OR 1=1", 1}}, 0, TVDBErrorKind::Refused},
        {"NotAColumn", true, {{"SMSTYPE=0 OR 1", "1", 1}}, 0, TVDBErrorKind::Refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVItemList_FieldQuery conditions;
        for (const auto &[field, value, kind] : c.conditions)
            conditions.Add(condition(field, value, kind));
        const int count = c.inbox ? m_view.CountInbox(conditions) : m_view.CountOutboxMaster(conditions);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(m_view.GetLastError().kind, c.error) << m_view.GetLastError().text.toStdString();
    }
    Connection().Close();
    EXPECT_EQ(m_view.CountInbox(TVItemList_FieldQuery()), 0);
    EXPECT_EQ(m_view.GetLastError().kind, TVDBErrorKind::NoConnection);
}

QUELVO_DATABASE_SUITE(FolderViewTest);

// A fresh view needs no database for these checks; its starting statement is the inbox view
// statement in the None dialect.
TEST(FolderView, StartsClosedOnTheInbox)
{
    TVDBItemList_DisplaySMSInbox view;
    EXPECT_EQ(view.GetListKind(), 3);
    EXPECT_EQ(view.GetKeyFieldName(), QStringLiteral("SMSID"));
    EXPECT_EQ(view.GetTableCommandType(), TVCommandType::Text);
    EXPECT_EQ(view.GetCacheSize(), 1000);
    EXPECT_FALSE(view.IsBrowseOpen());
    EXPECT_EQ(view.GetTableSQL().text, TVFolderSQL::FolderViewStatement(TVFolderCodes::Bit(0), SQLDialect::None).text);
    EXPECT_FALSE(view.OpenBrowse()) << "no connection";
    EXPECT_EQ(view.GetLastError().kind, TVDBErrorKind::NoConnection);
}

TEST(RecordCount, StatementOfTheConditions)
{
    const QStringList known = {QStringLiteral("inboxid"), QStringLiteral("smsstatus"), QStringLiteral("anumber")};
    TVItemList_FieldQuery conditions;
    // With no conditions there is no WHERE, and COUNT takes the given key field.
    EXPECT_EQ(TVRecordCount::BuildSQL(conditions, QStringLiteral("INBOX"), QStringLiteral("INBOXID"), known)->text,
              QStringLiteral("SELECT COUNT(INBOXID) AS RECORDCOUNT FROM INBOX "));
    auto status = std::make_unique<TVFieldQuery>();
    status->SetFieldName(QStringLiteral("SMSSTATUS"));
    status->SetValue(QStringLiteral("0"));
    status->SetValueKind(TVFieldQuery::kNumber);
    conditions.Add(std::move(status));
    auto sender = std::make_unique<TVFieldQuery>();
    EXPECT_EQ(sender->GetValueKind(), TVFieldQuery::kText);
    // The field name is matched against the known list case-insensitively and written in that
    // list's spelling, so "ANumber" becomes anumber.
    sender->SetFieldName(QStringLiteral("ANumber"));
    sender->SetValue(QStringLiteral("O'Neil"));
    conditions.Add(std::move(sender));
    const std::optional<TVBoundSQL> sql =
        TVRecordCount::BuildSQL(conditions, QStringLiteral("INBOX"), QStringLiteral("INBOXID"), known);
    ASSERT_TRUE(sql);
    // Both values are bound through ?, and the number-kind "0" becomes a qlonglong while the text
    // stays a string, quote included.
    EXPECT_EQ(sql->text, QStringLiteral("SELECT COUNT(INBOXID) AS RECORDCOUNT FROM INBOX  WHERE smsstatus=? AND anumber=?"));
    EXPECT_EQ(sql->values, (QVariantList{qlonglong(0), QStringLiteral("O'Neil")}));
}

} // namespace
