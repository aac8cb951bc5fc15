/*
 * Tests the contact group dialog TFormContactGroup against a database, with three contacts seeded
 * by SetUp: Ann and Bob have numbers, and Cy has none. Tests add groups and memberships with
 * AddGroup, drive the dialog and, through PickerRunner, the member picker TFormSourceDest that
 * ButtonEditMember opens. They then compare the stored member ids from Members and the names in
 * the member grid from Shown. The suite checks that only contacts with a number are added as new
 * members, that existing members without a number are kept, and that the group row and its members
 * are saved together or not at all. WarningTrap catches Qt warnings to show that a failed save
 * leaves no open statement on the connection.
 */
#include "picker_helpers.h"
#include "core/messages/contact.h"
#include "desktop/dialogs/common/column_titles.h"
#include "desktop/dialogs/contacts/contactgroup.h"
#include "desktop/dialogs/contacts/group_members.h"
#include "desktop/dialogs/sourcedest/formsourcedest.h"
#include "desktop/dialogs/sourcedest/tabsheet_sourcedest.h"

#include "phonebook_dialog_fixture.h"
#include "store/refusing_trigger.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// Collects what Qt warns about while it lives.
class WarningTrap {
public:
    // Installs the handler for the trap's lifetime and keeps the previous one, which the
    // destructor puts back.
    WarningTrap() { s_previous = qInstallMessageHandler(&WarningTrap::Handle); }
    ~WarningTrap() { qInstallMessageHandler(s_previous); }
    // s_messages is static and nothing here clears it, so Taken also returns what earlier traps
    // caught.
    static QStringList Taken() { return s_messages; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Debug and info messages are dropped; warnings, criticals and fatals are collected and
        // not passed on to the previous handler.
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_messages << text;
    }
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

class ContactGroupDialogTest : public PhonebookDialogTest {
protected:
    void SetUp() override
    {
        PhonebookDialogTest::SetUp();
        // When the base setup skipped the test or failed fatally, there is no usable database to
        // seed.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddContact(QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("0811"));
        AddContact(QStringLiteral("c2"), QStringLiteral("Bob"), QStringLiteral("0812"));
        // Cy has no number, so Cy can be a stored member but can never be picked anew.
        AddContact(QStringLiteral("c3"), QStringLiteral("Cy"), QString());
    }

    std::unique_ptr<TFormContactGroup> Open(FormMode mode, const QString &key = {}, const QStringList &parameters = {})
    {
        return TForm0::Create<TFormContactGroup>(nullptr, parameters, key, mode, &m_context);
    }

    void AddContact(const QString &id, const QString &name, const QString &number)
    {
        // A null number is bound as a typed null QVariant, so the column holds NULL rather than an
        // empty string.
        Exec(QStringLiteral("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES (?,?,?)"),
             {id, name, number.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(number)});
    }

    void AddGroup(const QString &id, const QString &name, const QStringList &members)
    {
        // Every seeded group gets CITY 'Solo', which tests read back to show the opened dialog
        // kept it.
        Exec(QStringLiteral("INSERT INTO CONTACTGROUP (CONTACTGROUPID, CONTACTNAME, CITY) VALUES (?,?,'Solo')"), {id, name});
        for (const QString &member : members)
            Exec(QStringLiteral("INSERT INTO CONTACTGROUPMEMBER (CONTACTGROUPID, CONTACTID) VALUES (?,?)"), {id, member});
    }

    QStringList Members(const QString &group)
    {
        QStringList ids;
        QSqlQuery query(Db());
        // Sorted by id, so the comparisons do not depend on the order in which the dialog inserted
        // the rows.
        query.prepare(QStringLiteral("SELECT CONTACTID FROM CONTACTGROUPMEMBER WHERE CONTACTGROUPID=? ORDER BY CONTACTID"));
        query.addBindValue(group);
        // EXPECT rather than ASSERT, because googletest's ASSERT macros need a function returning
        // void.
        EXPECT_TRUE(query.exec());
        while (query.next())
            ids << query.value(0).toString();
        return ids;
    }

    // The member names the grid shows, in its order.
    static QStringList Shown(TFormContactGroup &dialog)
    {
        QTableView *grid = Find<QTableView>(dialog, "DBGridMember");
        QStringList names;
        // The column is found by field name through TVColumnTitles, so the test does not depend on
        // column order; the cast assumes the grid's model is one.
        const int column = static_cast<TVColumnTitles *>(grid->model())->FieldColumn(QStringLiteral("CONTACTNAME"));
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            names << grid->model()->index(row, column).data().toString();
        return names;
    }

};

TEST_P(ContactGroupDialogTest, NewGroupWithContactsFromTheGridIsStoredInOneGo)
{
    // The parameters name c2 twice, a missing id 'gone', and Cy, who has no number.
    auto dialog = Open(FormMode::NewContactGroup, {},
                       {QStringLiteral("c2"), QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("gone"),
                        QStringLiteral("c3")});
    ASSERT_TRUE(dialog->IsReady());
    // Only Ann and Bob remain, each once, even though c2 was given first.
    EXPECT_EQ(Shown(*dialog), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}))
        << "a contact given twice is listed once; one without a number or gone is left out";
    QTableView *grid = Find<QTableView>(*dialog, "DBGridMember");
    // The grid titles its columns from field names, for example MOBILENUMBER as 'Mobile Number'.
    EXPECT_EQ(grid->model()->headerData(static_cast<TVColumnTitles *>(grid->model())->FieldColumn(
                                            QStringLiteral("MOBILENUMBER")),
                                        Qt::Horizontal),
              QStringLiteral("Mobile Number"));
    const QString id = Find<QLineEdit>(*dialog, "EditGroupID")->text();
    EXPECT_EQ(id.size(), 38);
    ShowWhenReady(*dialog);
    Type(*dialog, "EditGroupName", QStringLiteral("Friends"));
    // The caption follows the name with a 'Group - ' prefix.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Group - Friends"));
    Type(*dialog, "EditEmail", QStringLiteral("f@example.org"));
    Click(*dialog, "ButtonOK");

    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUP"), QStringLiteral("CONTACTGROUPID=? AND CONTACTNAME=? AND EMAIL=?"),
                    {id, QStringLiteral("Friends"), QStringLiteral("f@example.org")}),
              1);
    // The group row and both member rows are written by a single OK.
    EXPECT_EQ(Members(id), (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));
    EXPECT_EQ(TakeNotices(), QList<int>{dctContactGroups});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Finished);
}

// A member whose contact lost its number stays a member: the window shows
// it and saving writes it back, instead of dropping it unseen.
TEST_P(ContactGroupDialogTest, IncompleteMembersAreKept)
{
    // g1 holds Cy, who has no number, next to Ann.
    AddGroup(QStringLiteral("g1"), QStringLiteral("Club"), {QStringLiteral("c1"), QStringLiteral("c3")});
    auto dialog = Open(FormMode::OpenContactGroup, QStringLiteral("g1"));
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Open);
    EXPECT_EQ(Find<QLineEdit>(*dialog, "EditGroupName")->text(), QStringLiteral("Club"));
    EXPECT_EQ(Find<QLineEdit>(*dialog, "EditCity")->text(), QStringLiteral("Solo"));
    EXPECT_EQ(Shown(*dialog), (QStringList{QStringLiteral("Ann"), QStringLiteral("Cy")}));
    ShowWhenReady(*dialog);
    Click(*dialog, "ButtonOK");
    // Both members are written back and the untouched city stays 'Solo'.
    EXPECT_EQ(Members(QStringLiteral("g1")), (QStringList{QStringLiteral("c1"), QStringLiteral("c3")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CITY FROM CONTACTGROUP WHERE CONTACTGROUPID='g1'")).toString(),
              QStringLiteral("Solo"));

    // Picking such a contact anew still adds nothing: it cannot receive.
    TVGroupMemberDataSet members;
    TGContact noNumber;
    noNumber.SetID(QStringLiteral("c3"));
    noNumber.SetContactName(QStringLiteral("Cy"));
    // AddUniqueItem returns false for a contact without a number, so no member row is added for
    // it.
    EXPECT_FALSE(members.AddUniqueItem(noNumber));
}

TEST_P(ContactGroupDialogTest, RemovingEveryMemberLeavesNoMembership)
{
    AddGroup(QStringLiteral("g1"), QStringLiteral("Club"), {QStringLiteral("c1"), QStringLiteral("c2")});
    auto dialog = Open(FormMode::OpenContactGroup, QStringLiteral("g1"));
    ASSERT_TRUE(dialog->IsReady());
    // Empties the member set directly, without the picker.
    dialog->GetMembers().DeleteAllRows();
    ShowWhenReady(*dialog);
    Click(*dialog, "ButtonOK");
    EXPECT_TRUE(Members(QStringLiteral("g1")).isEmpty());
    // The group row survives with no member rows left.
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUP")), 1);
}

TEST_P(ContactGroupDialogTest, RefusalsSayWhy)
{
    // g1's name contains apostrophes, and the expected message shows each of them doubled.
    AddGroup(QStringLiteral("g1"), QStringLiteral("O'Neil's"), {});
    AddGroup(QStringLiteral("g2"), QStringLiteral("Club"), {QStringLiteral("c1")});
    const struct Case {
        const char *name;
        QString groupName;
        QString message;
    } cases[] = {
        {"blank", QString(), QStringLiteral("Error: Group name can not be left blank. Please input 'Group Name'")},
        {"name of another group", QStringLiteral("O'Neil's"),
         QStringLiteral("Error: Group name 'O''Neil''s' is has been used. Please input another 'Group Name'")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case edits g2, so a clash can only come from g1's name.
        auto dialog = Open(FormMode::OpenContactGroup, QStringLiteral("g2"));
        ShowWhenReady(*dialog);
        Type(*dialog, "EditGroupName", c.groupName);
        MessageBox::setNextAnswer(MessageBox::Button::Ok);
        Click(*dialog, "ButtonOK");
        EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("Phonebook Group|") + c.message});
        EXPECT_TRUE(dialog->isVisible());
    }
    // After both refusals g2 keeps its name, and no change was announced.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONTACTNAME FROM CONTACTGROUP WHERE CONTACTGROUPID='g2'")).toString(),
              QStringLiteral("Club"));
    EXPECT_TRUE(TakeNotices().isEmpty());

    // Its own name again is no clash.
    auto dialog = Open(FormMode::OpenContactGroup, QStringLiteral("g2"));
    ShowWhenReady(*dialog);
    Click(*dialog, "ButtonOK");
    EXPECT_EQ(TakeNotices(), QList<int>{dctContactGroups});
}

// The group row and its members are one unit: a member the database refuses
// undoes the renamed row, and the user is told.
TEST_P(ContactGroupDialogTest, AFailedSaveChangesNothingAndIsReported)
{
    AddGroup(QStringLiteral("g1"), QStringLiteral("Club"), {QStringLiteral("c1")});
    // Every insert into CONTACTGROUPMEMBER is refused, so saving g1's members fails after the
    // rename has been sent.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("CONTACTGROUPMEMBER"), QStringLiteral("INSERT"));
    auto dialog = Open(FormMode::OpenContactGroup, QStringLiteral("g1"));
    ASSERT_TRUE(dialog->IsReady());
    ShowWhenReady(*dialog);
    Type(*dialog, "EditGroupName", QStringLiteral("Renamed"));
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    {
        // The trap covers only the click, so only warnings from the failing save are checked.
        WarningTrap trap;
        Click(*dialog, "ButtonOK");
        for (const QString &warning : WarningTrap::Taken())
            EXPECT_FALSE(warning.contains(QStringLiteral("Unable to free statement")))
                << "a statement of the failed save leaked on the connection: " << warning.toStdString();
    }
    const QList<MessageBox::Call> calls = MessageBox::calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().caption, QStringLiteral("Phonebook Group"));
    EXPECT_TRUE(calls.first().text.contains(QStringLiteral("refused by test"))) << calls.first().text.toStdString();
    // The rename was undone and the old membership c1 is still stored, so nothing of the save
    // remains.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONTACTNAME FROM CONTACTGROUP WHERE CONTACTGROUPID='g1'")).toString(),
              QStringLiteral("Club"));
    EXPECT_EQ(Members(QStringLiteral("g1")), QStringList{QStringLiteral("c1")});
    EXPECT_TRUE(dialog->isVisible());
}

TEST_P(ContactGroupDialogTest, WhichWindowsAreShown)
{
    AddGroup(QStringLiteral("g1"), QStringLiteral("Club"), {});
    {
        auto gone = Open(FormMode::OpenContactGroup, QStringLiteral("nope"));
        EXPECT_FALSE(gone->IsReady());
        // A group that does not exist leaves the dialog not ready and already finished.
        EXPECT_EQ(gone->GetDocumentState(), DocumentState::Finished) << "freed by the main window at once";
    }
    TVCoreProp disconnected;
    // A default-built TVCoreProp instead of the fixture's m_context, so the dialog has no database
    // to load from and is not ready.
    auto offline = TForm0::Create<TFormContactGroup>(nullptr, {}, QStringLiteral("g1"), FormMode::OpenContactGroup,
                                                     &disconnected);
    EXPECT_FALSE(offline->IsReady());

    auto dialog = Open(FormMode::OpenContactGroup, QStringLiteral("g1"));
    ASSERT_TRUE(dialog->IsReady());
    ShowWhenReady(*dialog);
    dialog->close();
    EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Finished) << "closed with the close button, it is freed";
}

TEST_P(ContactGroupDialogTest, EditPicksMembersFromThePhonebookAndSaveStoresThem)
{
    AddContact(QStringLiteral("c4"), QStringLiteral("Dee"), QStringLiteral("0814"));
    AddGroup(QStringLiteral("g1"), QStringLiteral("Club"), {QStringLiteral("c1")});
    auto dialog = Open(FormMode::OpenContactGroup, QStringLiteral("g1"));
    ASSERT_TRUE(dialog->IsReady());
    ShowWhenReady(*dialog);

    int shown = 0;
    // PickerRunner runs this body on the picker that ButtonEditMember opens; shown counts how many
    // times it ran.
    PickerRunner runner([&](TFormSourceDest &picker) {
        ++shown;
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("Group Members"));
        EXPECT_EQ(picker.GetSourcePages()->count(), 1);
        // The source lists all four contacts, Cy included, and the destination starts with g1's
        // one member, Ann.
        EXPECT_EQ(picker.GetSourcePages()->tabText(0), QStringLiteral("Contact (4)"));
        EXPECT_EQ(picker.GetDestinationPages()->tabText(0), QStringLiteral("Members (1)"));
        TVTabSheetSourceDest *source = picker.GetSourceTab(0);
        TVTabSheetSourceDest *members = picker.GetDestinationTab();
        ASSERT_NE(source, nullptr);
        ASSERT_NE(members, nullptr);

        // A search by number, then everything it shows.
        QTest::keyClicks(source->GetSearchEdit(), QStringLiteral("0812"));
        EXPECT_EQ(picker.GetSourcePages()->tabText(0), QStringLiteral("Contact (1)"));
        // The search '0812' narrows the source to Bob alone, so Add All adds only Bob.
        ClickPicker(picker, "ButtonAddAll");
        source->GetSearchEdit()->clear();
        // Dee, and Cy who has no number and so cannot be a member.
        SelectShown(source->GetGrid(), {QStringLiteral("Dee"), QStringLiteral("Cy")});
        ClickPicker(picker, "ButtonAddSelected");
        // Dee joins and Cy is refused, so the members are Ann, Bob and Dee.
        EXPECT_EQ(picker.GetDestinationPages()->tabText(0), QStringLiteral("Members (3)"));
        // Ann leaves.
        SelectShown(members->GetGrid(), {QStringLiteral("Ann")});
        ClickPicker(picker, "ButtonRemoveSelected");
        // The picker closes with a search still narrowing the members.
        QTest::keyClicks(members->GetSearchEdit(), QStringLiteral("Dee"));
        // Removing Ann leaves two members, and the search leaves only Dee shown when the picker
        // closes.
        EXPECT_EQ(picker.GetDestinationPages()->tabText(0), QStringLiteral("Members (1)"));
    });
    Click(*dialog, "ButtonEditMember");
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(Shown(*dialog), (QStringList{QStringLiteral("Bob"), QStringLiteral("Dee")}))
        << "the window shows every member, whatever the picker's search was";
    // The picker changes only the dialog's member set; the database is written on OK.
    EXPECT_EQ(Members(QStringLiteral("g1")), QStringList{QStringLiteral("c1")}) << "nothing stored before Save";

    Click(*dialog, "ButtonOK");
    // Ann's row is replaced by Bob's and Dee's.
    EXPECT_EQ(Members(QStringLiteral("g1")), (QStringList{QStringLiteral("c2"), QStringLiteral("c4")}));
    EXPECT_EQ(TakeNotices(), QList<int>{dctContactGroups});
    EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Finished);
}

TEST_P(ContactGroupDialogTest, ANewGroupGetsAllContactsThatCanReceive)
{
    auto dialog = Open(FormMode::NewContactGroup);
    ASSERT_TRUE(dialog->IsReady());
    ShowWhenReady(*dialog);
    PickerRunner runner([](TFormSourceDest &picker) {
        // Clicking Add All a second time must add no duplicates.
        ClickPicker(picker, "ButtonAddAll");
        ClickPicker(picker, "ButtonAddAll");
    });
    Click(*dialog, "ButtonEditMember");
    Type(*dialog, "EditGroupName", QStringLiteral("Everyone"));
    const QString id = Find<QLineEdit>(*dialog, "EditGroupID")->text();
    Click(*dialog, "ButtonOK");
    // Cy has no number, so only c1 and c2 are stored.
    EXPECT_EQ(Members(id), (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}))
        << "each contact once, the one without a number left out";
}

QUELVO_DATABASE_SUITE(ContactGroupDialogTest);

} // namespace
