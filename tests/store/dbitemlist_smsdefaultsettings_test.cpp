/*
 * Checks the SMS profile adapter against a live database. Every profile option survives an Insert,
 * Load and Update round trip, and a row with NULL option columns loads as a default-constructed
 * profile. The unique-name query returns the other profiles that share a name, and the key list
 * and grid layout come out in the expected form. Each test works through m_adapter and the
 * database helpers of AdapterTest; Clashes runs the adapter's bound SQL on that same connection.
 */
#include "store/dbitemlist_smsdefaultsettings.h"

#include "core/settings/smsdefaultsettings.h"
#include "store/db_fixture.h"

namespace {

class ProfileTableTest : public AdapterTest<TVDBItemList_SMSDefaultSettings> {
protected:
    // The rows GetUniqueNameSQL gives for a profile.
    QStringList Clashes(const TVSMSDefaultSettings &profile)
    {
        // GetUniqueNameSQL only builds a statement with bound values, so it is run here on the
        // test's connection to turn it into ids. If it fails, the expectation reports the database
        // text and next() finds no rows, so the result is an empty list.
        const TVBoundSQL sql = m_adapter.GetUniqueNameSQL(&profile);
        QSqlQuery query(Db());
        TVDBError error;
        EXPECT_TRUE(RunSQL(query, sql, error)) << error.text.toStdString();
        QStringList ids;
        while (query.next())
            ids << query.value(0).toString();
        return ids;
    }
};

TEST_P(ProfileTableTest, StoresAndLoadsEveryOption)
{
    TVSMSDefaultSettings profile;
    profile.SetSMSProfileName(QStringLiteral("Night shift"));
    profile.SetCustomSMSCNumber(QStringLiteral("+491710760000"));
    profile.SetFlashSMS(true);
    profile.SetLongSMS(false);
    profile.SetMaxRetry(7);
    // A negative priority checks that the column keeps its sign through the round trip.
    profile.SetPriority(-2);
    profile.SetRequestReply(true);
    profile.SetCharEncoding(2);
    profile.SetStatusRequest(true);
    profile.SetUseCustomSMSC(true);
    profile.SetUseVariable(false);
    profile.SetValidityPeriod(255);
    ASSERT_TRUE(m_adapter.Insert(&profile)) << m_adapter.GetLastError().text.toStdString();

    TVSMSDefaultSettings back;
    // Load finds the row by id, so only the id that Insert assigned is copied over; every other
    // field of back must come from the database.
    back.SetID(profile.GetID());
    ASSERT_TRUE(m_adapter.Load(&back));
    EXPECT_EQ(back.GetSMSProfileName(), profile.GetSMSProfileName());
    EXPECT_EQ(back.GetCustomSMSCNumber(), profile.GetCustomSMSCNumber());
    EXPECT_TRUE(back.GetFlashSMS());
    EXPECT_FALSE(back.GetLongSMS());
    EXPECT_EQ(back.GetMaxRetry(), 7);
    EXPECT_EQ(back.GetPriority(), -2);
    EXPECT_TRUE(back.GetRequestReply());
    EXPECT_EQ(back.GetCharEncoding(), 2);
    EXPECT_TRUE(back.GetStatusRequest());
    EXPECT_TRUE(back.GetUseCustomSMSC());
    EXPECT_FALSE(back.GetUseVariable());
    EXPECT_EQ(back.GetValidityPeriod(), 255);

    // Update writes under the same id, and loading into the same object again shows that the
    // stored row was overwritten rather than duplicated.
    profile.SetPriority(5);
    ASSERT_TRUE(m_adapter.Update(&profile));
    ASSERT_TRUE(m_adapter.Load(&back));
    EXPECT_EQ(back.GetPriority(), 5);
}

TEST_P(ProfileTableTest, NullOptionsLoadAsTheDefaultProfile)
{
    // Only id and name are written, so every option column of this row is NULL.
    Exec(QStringLiteral("INSERT INTO SMSPROFILE(SMSPROFILEID,SMSPROFILENAME) VALUES(?,?)"),
         {QStringLiteral("{P}"), QStringLiteral("Bare")});
    TVSMSDefaultSettings loaded;
    loaded.SetID(QStringLiteral("{P}"));
    ASSERT_TRUE(m_adapter.Load(&loaded));
    // A default-constructed profile supplies the expected values, so the test does not depend on
    // what those defaults are.
    const TVSMSDefaultSettings defaults;
    EXPECT_EQ(loaded.GetSMSProfileName(), QStringLiteral("Bare"));
    EXPECT_EQ(loaded.GetFlashSMS(), defaults.GetFlashSMS());
    EXPECT_EQ(loaded.GetLongSMS(), defaults.GetLongSMS());
    EXPECT_EQ(loaded.GetMaxRetry(), defaults.GetMaxRetry());
    EXPECT_EQ(loaded.GetCharEncoding(), defaults.GetCharEncoding());
    EXPECT_EQ(loaded.GetUseVariable(), defaults.GetUseVariable());
    EXPECT_EQ(loaded.GetValidityPeriod(), defaults.GetValidityPeriod());

    // The compose dialog's case: no row under the configured id.
    TVSMSDefaultSettings missing;
    missing.SetID(QStringLiteral("{GONE}"));
    // A failed Load leaves the object as constructed, so a caller that ignores the failure still
    // works with default options.
    EXPECT_FALSE(m_adapter.Load(&missing));
    EXPECT_EQ(missing.GetMaxRetry(), defaults.GetMaxRetry());
}

TEST_P(ProfileTableTest, UniqueNameQueryFindsTheOtherProfileOfTheName)
{
    TVSMSDefaultSettings a;
    // The apostrophe must get through the query built by GetUniqueNameSQL without breaking it.
    a.SetSMSProfileName(QStringLiteral("O'Brien"));
    TVSMSDefaultSettings b;
    b.SetSMSProfileName(QStringLiteral("O'Brien"));
    TVSMSDefaultSettings alone;
    alone.SetSMSProfileName(QStringLiteral("Alone"));
    ASSERT_TRUE(m_adapter.Insert(&a));
    ASSERT_TRUE(m_adapter.Insert(&b));
    ASSERT_TRUE(m_adapter.Insert(&alone));
    // A profile's own row is left out: a sees only b, b sees only a, and a unique name sees
    // nothing.
    EXPECT_EQ(Clashes(a), QStringList{b.GetID()});
    EXPECT_EQ(Clashes(b), QStringList{a.GetID()});
    EXPECT_TRUE(Clashes(alone).isEmpty());
}

TEST_P(ProfileTableTest, NamesListInNameOrderAndGridShowsThem)
{
    for (const char *name : {"b", "c", "a"}) {
        TVSMSDefaultSettings p;
        p.SetSMSProfileName(QString::fromLatin1(name));
        ASSERT_TRUE(m_adapter.Insert(&p));
    }
    // GetKeys lists the current key column, so pointing it at the name column lists names, sorted
    // although they were inserted as b, c, a. It is then set back to SMSPROFILEID so the adapter
    // keys by id again.
    m_adapter.SetKeyFieldName(QStringLiteral("SMSPROFILENAME"));
    QStringList names;
    ASSERT_TRUE(m_adapter.GetKeys(names));
    m_adapter.SetKeyFieldName(QStringLiteral("SMSPROFILEID"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    // The grid starts with an unrelated column, so the check shows that the static SetGridColumns
    // replaces the whole list rather than appending to it.
    TVGridColumns grid{{QStringLiteral("OLD"), QStringLiteral("Old"), 1}};
    TVDBItemList_SMSDefaultSettings::SetGridColumns(grid);
    EXPECT_EQ(grid, (TVGridColumns{{QStringLiteral("SMSPROFILENAME"), QStringLiteral("Profile Name"), 400}}));
}

QUELVO_DATABASE_SUITE(ProfileTableTest);

} // namespace
