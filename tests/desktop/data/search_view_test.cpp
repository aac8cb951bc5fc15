#include "desktop/data/sms_search_view.h"

#include "core/qt_printers.h"
#include "message_view_fixture.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

class SearchViewTest : public ViewTest<TVDBItemList_SMSSearch> {
protected:
    // The SMSIDs a search finds.
    QStringList Find(const TVSearchSMSParam &param)
    {
        m_view.CloseDataSet();
        if (!m_view.SetSearch(param))
            return {QStringLiteral("(refused)")};
        if (!m_view.OpenBrowse()) {
            ADD_FAILURE() << m_view.GetLastError().text.toStdString();
            return {};
        }
        FetchAll(*m_view.GetViewModel());
        return Column(*m_view.GetViewModel(), QStringLiteral("SMSID"));
    }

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
             p.SetFolderMask(TVFolderCodes::Bit(4) | TVFolderCodes::Bit(1));
             p.SetMessageText(QStringLiteral("\"call me\""));
         },
         {"G", "M1"}},
        {"RecipientRowsWithTheirMaster",
         [](TVSearchSMSParam &p) {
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
             p.SetUseDateRange(true);
             p.SetDateFrom(QDateTime(QDate(2026, 2, 1), QTime(10, 2)));
             p.SetDateTo(QDateTime(QDate(2026, 2, 1), QTime(10, 5)));
         },
         {"D", "C", "B"}},
        {"DateRangeOffIgnoresTheDates",
         [](TVSearchSMSParam &p) {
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
        param.SetFolderMask(inbox);
        c.set(param);
        EXPECT_EQ(Find(param), c.found);
    }
}

TEST_P(SearchViewTest, ResultsCarryThePduAndStopAtTheMaximum)
{
    for (int i = 0; i < 7; ++i)
        AddText(QStringLiteral("S%1").arg(i), QStringLiteral("text"), i);
    TVSearchSMSParam param;
    param.SetFolderMask(TVFolderCodes::Bit(0));
    m_view.SetCacheSize(2);
    m_view.SetMaxRecordCount(5);
    ASSERT_TRUE(m_view.SetSearch(param));
    ASSERT_TRUE(m_view.OpenBrowse()) << m_view.GetLastError().text.toStdString();
    TVMessageViewModel &model = *m_view.GetViewModel();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.Value(0, QStringLiteral("PDU")).toString(), QStringLiteral("PDU-S6"));
    FetchAll(model);
    EXPECT_THAT(Column(model, QStringLiteral("SMSID")), ElementsAre("S6", "S5", "S4", "S3", "S2"));
    EXPECT_EQ(model.CountAll(), 5);
}

QUELVO_DATABASE_SUITE(SearchViewTest);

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
