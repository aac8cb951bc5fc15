/*
 * Checks the outbox log adapter. OpenForOutbox picks a message, OpenLog or OpenBrowse runs the
 * query into the browse model from GetDataSet, Requery and Reopen refresh it, and DisplayText
 * formats cells. The database tests build rows with the send-queue fixture helpers. The grid
 * layout and display rules are checked without a connection.
 */
#include "store/outboxlog_view.h"

#include "core/gsm_texts.h"
#include "core/messages/sms_tag.h"
#include "sendqueue_fixture.h"

#include <QSqlRecord>

#include <gmock/gmock.h>

namespace {

class OutboxLogViewTest : public SendQueueTest {
protected:
    void SetUp() override
    {
        SendQueueTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The adapter uses the fixture's connection, where the helpers write their rows.
        m_log.SetConnection(Db());
    }

    TVDBItemList_SMSOutboxLog m_log;
};

TEST_P(OutboxLogViewTest, ShowsEveryTargetOfTheMessageWithItsLog)
{
    AddContact(QStringLiteral("C1"), QStringLiteral("Ann"), QStringLiteral("+4911"));
    // R3 belongs to OTHER and must not appear. R2 targets contact C1, and R1 a plain number.
    AddMessage(Msg(QStringLiteral("M")));
    AddMessage(Msg(QStringLiteral("OTHER")));
    AddRecipient(QStringLiteral("R1"), QStringLiteral("M"), QStringLiteral("+4900"));
    AddRecipient(QStringLiteral("R2"), QStringLiteral("M"), QStringLiteral("C1"), 1);
    AddRecipient(QStringLiteral("R3"), QStringLiteral("OTHER"), QStringLiteral("+4977"));
    Exec(QStringLiteral("INSERT INTO OUTBOXLOG(OUTBOXRECIPIENTID,CONTACTID,SENT,RETRY,DELIVERYREPORT,MODIFIEDDATE) "
                        "VALUES('R2','C1',1,1,0,?)"),
         {QDateTime(QDate(2026, 3, 1), QTime(9, 30))});

    m_log.OpenForOutbox(QStringLiteral("M"));
    ASSERT_TRUE(m_log.OpenLog()) << m_log.GetLastError().text.toStdString();
    TVBrowseModel *model = m_log.GetDataSet();
    // Both recipients of M appear, including R1, which has no log row.
    ASSERT_EQ(model->rowCount(), 2);
    int checked = 0;
    for (int i = 0; i < model->rowCount(); ++i) {
        const QSqlRecord row = model->record(i);
        const QString number = row.value(QStringLiteral("MOBILENUMBER")).toString();
        // DisplayText returns an empty optional for columns it has no rule for; these two columns
        // have rules, so both must be set.
        const auto report = m_log.DisplayText(QStringLiteral("DeliveryReport"), row.value(QStringLiteral("DELIVERYREPORT")));
        const auto date = m_log.DisplayText(QStringLiteral("MODIFIEDDATE"), row.value(QStringLiteral("MODIFIEDDATE")));
        ASSERT_TRUE(report && date);
        if (number == QLatin1String("+4900")) {
            ++checked;
            // R1 has no log row, so both its report and its date cells are empty.
            EXPECT_EQ(*report, QString()) << "no report yet";
            EXPECT_EQ(*date, QString()) << "never attempted";
        } else if (number == QLatin1String("+4911")) {
            ++checked;
            EXPECT_EQ(row.value(QStringLiteral("CONTACTNAME")).toString(), QStringLiteral("Ann"));
            EXPECT_EQ(*report, TGSMSLib::GetStatusReportText(0)) << "status 0 is a report, not an empty cell";
            // The date is shown with the same formatting the tag code uses.
            EXPECT_EQ(*date, TVSMSTag::DateTimeText(QDateTime(QDate(2026, 3, 1), QTime(9, 30))));
        }
    }
    // Counting matches proves both numbers were seen, not just that two rows came back.
    EXPECT_EQ(checked, 2);

    // A refresh reads the same rows again.
    ASSERT_TRUE(m_log.OpenLog());
    EXPECT_EQ(m_log.GetDataSet()->rowCount(), 2);
}

TEST_P(OutboxLogViewTest, BrowseDataSetOpensRequeriesAndReopensTheChosenLog)
{
    AddMessage(Msg(QStringLiteral("M")));
    // An apostrophe in the message ID checks that it is bound rather than quoted into the SQL.
    AddMessage(Msg(QStringLiteral("O'THER")));
    AddRecipient(QStringLiteral("R1"), QStringLiteral("M"), QStringLiteral("+4900"));
    AddRecipient(QStringLiteral("R2"), QStringLiteral("O'THER"), QStringLiteral("+4977"));

    // The window's way: choose the message, then open the browse data set.
    m_log.OpenForOutbox(QStringLiteral("O'THER"));
    ASSERT_TRUE(m_log.OpenBrowse()) << m_log.GetLastError().text.toStdString();
    ASSERT_EQ(m_log.GetDataSet()->rowCount(), 1);
    EXPECT_EQ(m_log.GetDataSet()->record(0).value(QStringLiteral("MOBILENUMBER")).toString(), QStringLiteral("+4977"));

    // A refresh sees a recipient added meanwhile, whichever way it is asked for.
    AddRecipient(QStringLiteral("R3"), QStringLiteral("O'THER"), QStringLiteral("+4978"));
    // Requery and Reopen must each pick up a row added after the data set was opened.
    m_log.Requery();
    EXPECT_EQ(m_log.GetDataSet()->rowCount(), 2);
    AddRecipient(QStringLiteral("R4"), QStringLiteral("O'THER"), QStringLiteral("+4979"));
    ASSERT_TRUE(m_log.Reopen()) << m_log.GetLastError().text.toStdString();
    EXPECT_EQ(m_log.GetDataSet()->rowCount(), 3);

    // OpenLog leaves the data set open, so Requery refreshes it too.
    m_log.OpenForOutbox(QStringLiteral("M"));
    ASSERT_TRUE(m_log.OpenLog());
    // After OpenLog the browse data set counts as open, which is why the later Requery refreshes
    // it.
    EXPECT_TRUE(m_log.IsBrowseOpen());
    EXPECT_EQ(m_log.GetDataSet()->rowCount(), 1);
    AddRecipient(QStringLiteral("R5"), QStringLiteral("M"), QStringLiteral("+4901"));
    m_log.Requery();
    EXPECT_EQ(m_log.GetDataSet()->rowCount(), 2);
}

QUELVO_DATABASE_SUITE(OutboxLogViewTest);

TEST(OutboxLogView, GridAndDisplayRules)
{
    TVGridColumns grid;
    TVDBItemList_SMSOutboxLog::SetGridColumns(grid);
    // The grid has nine columns; two are spot-checked by field, caption and width.
    ASSERT_EQ(grid.size(), 9);
    EXPECT_EQ(grid.at(5), (TVGridColumn{QStringLiteral("RETRY"), QStringLiteral("Try"), 36}));
    EXPECT_EQ(grid.at(7), (TVGridColumn{QStringLiteral("MODIFIEDDATE"), QStringLiteral("Last Sent Date"), 300}));

    TVDBItemList_SMSOutboxLog log;
    struct Case {
        const char *column;
        QVariant value;
        std::optional<QString> shown;
    };
    // A report of -1 shows empty, just as NULL does, while 70 gets its report text. Column names
    // match regardless of case, and COPY has no rule, so it gives an empty optional.
    const Case cases[] = {
        {"DELIVERYREPORT", QVariant(-1), QString()},
        {"DELIVERYREPORT", QVariant(), QString()},
        {"deliveryreport", QVariant(70), TGSMSLib::GetStatusReportText(70)},
        {"SMSMESSAGE", QVariant(QStringLiteral("text")), QStringLiteral("text")},
        {"SMSMESSAGE", QVariant(), QString()},
        {"MODIFIEDDATE", QVariant(), QString()},
        {"COPY", QVariant(2), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(log.DisplayText(QString::fromLatin1(c.column), c.value), c.shown);
    }
}

} // namespace
