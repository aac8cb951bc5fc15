/*
 * Checks the statement text and bound values that TVFolderSQL::Build and FolderViewStatement
 * produce from a folder mask, a dialect and the search-form flag. The tests match fragments rather
 * than whole statements: which folder conditions appear and in what order, how INBOX and
 * OUTBOXMASTER parts are joined with UNION ALL, which master folder each recipient part binds, and
 * how each dialect limits the first-recipient subquery. Text keeps only the text, so tests that
 * inspect bound values call Build themselves.
 */
#include "desktop/data/views/folder_sql.h"

#include "core/qt_printers.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using TVFolderCodes::MaskOf;

// Defaults to the Limit dialect and the folder-view form, which most tests use.
std::string Text(FolderMask mask, SQLDialect dialect = SQLDialect::Limit, bool searchForm = false)
{
    return TVFolderSQL::Build(mask, searchForm, dialect).text.toStdString();
}

int Count(const std::string &text, const std::string &piece)
{
    int n = 0;
    // The search resumes past each match, so occurrences are counted without overlap: "aaa" holds
    // "aa" once.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

TEST(FolderSQL, InboxAloneIsOnePartWithOneCondition)
{
    const std::string text = Text(MaskOf({fcInbox}));
    // rfind with start 0 can only match at index 0, so this asserts that the text begins with that
    // select list.
    EXPECT_EQ(text.rfind("SELECT T1.RECIPIENTCOUNT,T1.RECIPIENTDISPLAY_0,", 0), 0u);
    // The inbox part carries the single condition SMSTYPE=0 and closes both the TX and the T1
    // subquery.
    EXPECT_THAT(text, HasSubstr(" FROM INBOX WHERE   SMSTYPE=0)TX)T1 "));
    EXPECT_THAT(text, Not(HasSubstr("UNION")));
    EXPECT_THAT(text, Not(HasSubstr("OUTBOXMASTER")));
    EXPECT_THAT(text, HasSubstr("NULL AS PDU"));
    // The same for every dialect: the inbox part needs none.
    EXPECT_EQ(Text(MaskOf({fcInbox}), SQLDialect::None), text);
    EXPECT_EQ(Text(MaskOf({fcInbox}), SQLDialect::RowNum), text);
}

TEST(FolderSQL, DeletedFoldersGiveInboxThenOutboxPart)
{
    const std::string text = Text(MaskOf({fcDeletedInbox, fcDeletedOutbox, fcDeletedStatusReport}));
    // Codes 4 and 8 share one INBOX part, while code 5 forms a second part on OUTBOXMASTER, joined
    // after UNION ALL.
    EXPECT_THAT(text, HasSubstr(" FROM INBOX WHERE   SMSTYPE=4 OR   SMSTYPE=8)TX UNION ALL SELECT TX."));
    EXPECT_THAT(text, HasSubstr(" FROM OUTBOXMASTER  WHERE   SMSTYPE=5)TX)T1 "));
    EXPECT_LT(text.find("FROM INBOX"), text.find("FROM OUTBOXMASTER"));
}

TEST(FolderSQL, FolderConditionsFollowTheirFixedOrder)
{
    // The mask is a set, so listing folders out of order changes nothing; conditions follow the
    // builder's own order, 17 before 0 here, not ascending codes.
    EXPECT_THAT(Text(MaskOf({fcDeletedStatusReport, fcInbox, fcBlockedSender, fcStatusReport, fcDeletedInbox})),
                HasSubstr("WHERE   SMSTYPE=17 OR   SMSTYPE=0 OR   SMSTYPE=4 OR   SMSTYPE=7 OR   SMSTYPE=8)TX"));
    EXPECT_THAT(Text(MaskOf({fcDeletedOutbox, fcDraft, fcTemplate, fcArchive, fcOutbox})),
                HasSubstr("WHERE   SMSTYPE=1 OR   SMSTYPE=2 OR   SMSTYPE=3 OR   SMSTYPE=6 OR   SMSTYPE=5)TX"));
}

TEST(FolderSQL, RecipientPartsComeOnePerBitWithTheirMasterFolder)
{
    // Bit 11 without bit 1 still lists the recipients of folder 1.
    const TVBoundSQL outbox = TVFolderSQL::Build(MaskOf({fcRecipientOutbox}), false, SQLDialect::Limit);
    // The recipient part selects the constant 11 as its folder code, and without bit 1 in the mask
    // no OUTBOXMASTER folder part is built.
    EXPECT_THAT(outbox.text.toStdString(), HasSubstr(",11 AS SMSTYPE,'Recipient Outbox' AS SMSTYPENAME FROM ("));
    EXPECT_THAT(outbox.text.toStdString(), Not(HasSubstr("FROM OUTBOXMASTER  WHERE")));
    EXPECT_TRUE(outbox.values.contains(QVariant(1)));

    // The bits are listed high to low; the parts must still appear in the fixed order checked
    // below.
    const TVBoundSQL all = TVFolderSQL::Build(MaskOf({15, 14, 13, 12, 11}), false, SQLDialect::Limit);
    const std::string text = all.text.toStdString();
    const char *names[] = {"'Recipient Outbox'", "'Recipient Archive'", "'Recipient Draft'", "'Recipient Template'",
                           "'Deleted Recipient Outbox'"};
    size_t last = 0;
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, last);
        last = at;
    }
    EXPECT_EQ(Count(text, " UNION ALL SELECT TX."), 4);
    // Each part binds the master folder whose recipients it lists.
    for (int master : {1, 2, 6, 3, 5})
        EXPECT_TRUE(all.values.contains(QVariant(master))) << master;
}

TEST(FolderSQL, UnusedBitsChangeNothing)
{
    const FolderMask base = MaskOf({fcInbox, fcOutbox});
    // Bits 9, 10, 16, 18, 20 and 30 name no folder, so adding them leaves the text unchanged and
    // on their own they build nothing.
    EXPECT_EQ(Text(base | MaskOf({9, 10, 16, 18, 20, 30})), Text(base));
    EXPECT_TRUE(TVFolderSQL::Build(MaskOf({9, 10, 16}), false, SQLDialect::Limit).IsEmpty());
    // An empty mask builds nothing in the search form too, and the view statement adds no WHERE or
    // ORDER BY tail to it.
    EXPECT_TRUE(TVFolderSQL::Build(0, true, SQLDialect::Limit).IsEmpty());
    EXPECT_TRUE(TVFolderSQL::FolderViewStatement(0, SQLDialect::Limit).IsEmpty());
}

TEST(FolderSQL, SearchFormDiffersOnlyInThePduOfReceivedRows)
{
    const FolderMask mask = MaskOf({fcInbox, fcOutbox, fcRecipientOutbox});
    QString view = TVFolderSQL::Build(mask, false, SQLDialect::Limit).text;
    const QString search = TVFolderSQL::Build(mask, true, SQLDialect::Limit).text;
    EXPECT_EQ(search.count(QStringLiteral(" INBOX.PDU")), 1);
    // Only the inbox part reads the stored PDU in the search form; the replaced fragment appears
    // only there, since outbox parts end in OUTBOXMASTER.OUTBOXID, so one substitution must turn
    // the view text into the search text exactly.
    EXPECT_EQ(view.replace(QStringLiteral("NULL AS RECIPIENTDISPLAY_2,NULL AS PDU,NULL AS CONTACTGROUPNAME,NULL AS OUTBOXID"),
                           QStringLiteral("NULL AS RECIPIENTDISPLAY_2, INBOX.PDU,NULL AS CONTACTGROUPNAME,NULL AS OUTBOXID")),
              search);
}

TEST(FolderSQL, OutboxRecipientColumnsByDialect)
{
    // Each dialect limits the first-recipient subquery its own way (TOP 1, LIMIT 1, ROWNUM<=1 or
    // MIN) and joins name and number with + or ||.
    const struct {
        const char *name;
        SQLDialect dialect;
        const char *display0;
        const char *concat;
    } cases[] = {
        {"Top", SQLDialect::Top, "(SELECT TOP 1 S.RECIPIENT AS RECIPIENTDISPLAY_0 FROM OUTBOXRECIPIENT S WHERE "
                                 "S.OUTBOXID=OUTBOXMASTER.OUTBOXID and S.RECIPIENTTYPE=0) AS RECIPIENTDISPLAY_0,",
         "R.CONTACTNAME+' '+R.MOBILENUMBER"},
        {"Limit", SQLDialect::Limit, "(SELECT S.RECIPIENT AS RECIPIENTDISPLAY_0 FROM OUTBOXRECIPIENT S WHERE "
                                     "S.OUTBOXID=OUTBOXMASTER.OUTBOXID and S.RECIPIENTTYPE=0 LIMIT 1 ) AS "
                                     "RECIPIENTDISPLAY_0,",
         "R.CONTACTNAME||' '||R.MOBILENUMBER"},
        {"RowNum", SQLDialect::RowNum, "(SELECT S.RECIPIENT AS RECIPIENTDISPLAY_0 FROM OUTBOXRECIPIENT S WHERE "
                                       "S.OUTBOXID=OUTBOXMASTER.OUTBOXID and S.RECIPIENTTYPE=0 AND ROWNUM<=1 ) AS "
                                       "RECIPIENTDISPLAY_0,",
         "R.CONTACTNAME||' '||R.MOBILENUMBER"},
        // No row-limiting clause: an aggregate still gives one value.
        {"None", SQLDialect::None, "(SELECT MIN(S.RECIPIENT) AS RECIPIENTDISPLAY_0 FROM OUTBOXRECIPIENT S WHERE "
                                   "S.OUTBOXID=OUTBOXMASTER.OUTBOXID and S.RECIPIENTTYPE=0) AS RECIPIENTDISPLAY_0,",
         "MIN(R.CONTACTNAME||' '||R.MOBILENUMBER)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = Text(MaskOf({fcOutbox}), c.dialect);
        EXPECT_THAT(text, HasSubstr(std::string("FROM (SELECT ") + c.display0));
        EXPECT_THAT(text, HasSubstr(c.concat));
        EXPECT_THAT(text, HasSubstr("COUNT(*) AS RECIPIENTCOUNT FROM OUTBOXRECIPIENT S WHERE "
                                    "S.OUTBOXID=OUTBOXMASTER.OUTBOXID"));
        EXPECT_THAT(text, HasSubstr("AS RECIPIENTCOUNT,NULL AS PDU,NULL AS CONTACTGROUPNAME,OUTBOXMASTER.OUTBOXID"));
    }
}

TEST(FolderSQL, FolderViewStatementSortsNewestFirst)
{
    const TVBoundSQL statement = TVFolderSQL::FolderViewStatement(MaskOf({fcInbox, fcRecipientArchive}), SQLDialect::Limit);
    const QString folders = TVFolderSQL::Build(MaskOf({fcInbox, fcRecipientArchive}), false, SQLDialect::Limit).text;
    // The view statement is the view-form Build text behind a leading space, then a filter
    // dropping rows without SMSID and a newest-first order whose ties are broken by SMSID, then
    // MOBILENUMBER.
    EXPECT_EQ(statement.text, u' ' + folders +
                                  QStringLiteral(" WHERE T1.SMSID IS NOT NULL ORDER BY  T1.SMSDATE DESC,T1.SMSID,"
                                                 "T1.MOBILENUMBER "));
    ASSERT_FALSE(statement.values.isEmpty());
    // The inbox part binds no value, so the list holds only the recipient part's.
    for (const QVariant &value : statement.values)
        EXPECT_EQ(value, QVariant(2)); // the archive, whose recipients the part lists
}

} // namespace
