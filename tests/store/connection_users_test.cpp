// A connection that closes takes every query and handle kept on it along,
// while its driver still exists. QtSql deletes a removed connection's
// driver, and a query left behind then calls into freed memory the next
// time it is cleared or run.

#include "db_fixture.h"

#include "store/db/connection_users.h"
#include "store/db/kept_query.h"
#include "store/dbitemlist_contact.h"
#include "store/still_in_use_watch.h"

#include <memory>

namespace {

class ConnectionUsersTest : public DatabaseTest {
protected:
    void AddContacts(int count)
    {
        for (int i = 0; i < count; ++i)
            Exec(QStringLiteral("INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER) VALUES(?,?,?)"),
                 {QStringLiteral("{C-%1}").arg(i), QStringLiteral("Contact %1").arg(i),
                  QStringLiteral("+4917000%1").arg(i, 5, 10, QLatin1Char('0'))});
    }
};

TEST_P(ConnectionUsersTest, ClosingTheConnectionLetsGoOfEveryQueryKeptOnIt)
{
    AddContacts(300);
    TVDBConnection window;
    ASSERT_TRUE(window.Open(ConnectionString(), QStringLiteral("window")));
    TVDBItemList_Contact contacts;
    contacts.SetConnection(window.Database());
    ASSERT_TRUE(contacts.OpenBrowse()) << contacts.GetLastError().text.toStdString();
    const int shown = contacts.GetDataSet()->rowCount();
    ASSERT_GT(shown, 0);
    // A statement kept for the next run holds a query on the connection.
    TVKeptQuery kept;
    TVDBError error;
    ASSERT_TRUE(kept.Run(window.Database(), {QStringLiteral("SELECT CONTACTID FROM PHONEBOOK"), {}}, error));
    const QString name = window.GetName();
    EXPECT_EQ(TVConnectionUser::CountWatching(name), 2);

    StillInUseWatch watch;
    window.Close();
    EXPECT_EQ(watch.Seen(), 0) << "the connection was removed with queries still on it";
    EXPECT_EQ(TVConnectionUser::CountWatching(name), 0);
    // The grid keeps what it showed; nothing of it refers to the old driver.
    EXPECT_EQ(contacts.GetDataSet()->rowCount(), shown);

    // On a new connection both read again.
    ASSERT_TRUE(window.Open(ConnectionString(), QStringLiteral("window")));
    contacts.SetConnection(window.Database());
    contacts.Requery();
    ASSERT_TRUE(contacts.GetDataSet()->FetchAll()) << contacts.GetLastError().text.toStdString();
    EXPECT_EQ(contacts.GetDataSet()->rowCount(), 300);
    ASSERT_TRUE(kept.Run(window.Database(), {QStringLiteral("SELECT COUNT(*) FROM PHONEBOOK"), {}}, error))
        << error.text.toStdString();
    ASSERT_TRUE(kept.Query().next());
    EXPECT_EQ(kept.Query().value(0).toInt(), 300);
}

TEST_P(ConnectionUsersTest, AHolderThatGoesBeforeTheCloseIsNotCalled)
{
    TVDBConnection window;
    ASSERT_TRUE(window.Open(ConnectionString(), QStringLiteral("window")));
    int released = 0;
    std::unique_ptr<TVConnectionUser> second;
    // The first holder's step ends the second one, as a dialog closing its
    // own views would: the second is not called afterwards.
    auto first = std::make_unique<TVConnectionUser>([&] {
        ++released;
        second.reset();
    });
    second = std::make_unique<TVConnectionUser>([&] { released += 100; });
    first->Watch(window.GetName());
    second->Watch(window.GetName());
    auto gone = std::make_unique<TVConnectionUser>([&] { released += 1000; });
    gone->Watch(window.GetName());
    gone.reset();

    window.Close();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(first->GetWatched().isEmpty());
}

QUELVO_DATABASE_SUITE(ConnectionUsersTest);

} // namespace
