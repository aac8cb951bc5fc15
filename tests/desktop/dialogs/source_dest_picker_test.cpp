// The source-destination picker moving contacts into a group's members.
#include "desktop/dialogs/sourcedest/formsourcedest.h"
#include "desktop/dialogs/sourcedest/sdcomponent.h"
#include "desktop/dialogs/sourcedest/tabsheet_sourcedest.h"

#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/model_fields.h"
#include "desktop/data/grid/offlinedataset_groupmember.h"
#include "desktop/data/grid/search_proxy_model.h"
#include "desktop/widget_test.h"

#include "core/messages/contact.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

class SourceDestPickerTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The three contacts: the search "an" is expected to match Ann and Anton but not Bea, so
        // it ignores case (both names begin with a capital A), and no mobile number contains those
        // letters.
        for (const auto &[id, name, number] : {std::tuple{"{C1}", "Ann", "0811"}, std::tuple{"{C2}", "Bea", "0822"},
                                               std::tuple{"{C3}", "Anton", "0833"}}) {
            TGContact contact;
            contact.SetID(QString::fromLatin1(id));
            contact.SetContactName(QString::fromLatin1(name));
            contact.SetMobileNumber(QString::fromLatin1(number));
            // Each contact must be accepted; the ASSERT in SetUp stops the test before any picker
            // is built on a short phonebook.
            ASSERT_TRUE(m_phonebook.AddUniqueItem(contact));
        }
        // The caption is the text the destination tab shows, followed by the row count it
        // currently shows, as "Members (0)".
        m_destination.SetCaption(QStringLiteral("Members"));
        m_destination.AddSearchField(QStringLiteral("CONTACTNAME"));
        // The destination writes into m_members, the data set Members() reads back.
        m_destination.SetOfflineDataSet(&m_members);
    }

    // Builds a fresh picker for one test. The source component is handed over by move, while the
    // destination is only pointed to, so m_destination must outlive the returned picker. BuildTabs
    // runs last, after the source and destination are set. With searchable false the source gets
    // no search field, and the test of the search box relies on that.
    std::unique_ptr<TFormSourceDest> Picker(bool searchable = true)
    {
        auto picker = std::make_unique<TFormSourceDest>(nullptr);
        picker->setWindowTitle(QStringLiteral("Group Members"));
        auto source = std::make_unique<TVSDComponent>();
        source->SetCaption(QStringLiteral("Contacts"));
        source->SetDataSet(m_phonebook.GetDataSet());
        if (searchable) {
            source->AddSearchField(QStringLiteral("CONTACTNAME"));
            source->AddSearchField(QStringLiteral("MOBILENUMBER"));
        }
        source->AddColumn({QStringLiteral("CONTACTNAME"), QStringLiteral("Name"), 150});
        source->AddColumn({QStringLiteral("MOBILENUMBER"), QStringLiteral("Mobile Number"), 120});
        picker->AddSource(std::move(source));
        picker->SetDestination(&m_destination);
        picker->BuildTabs();
        return picker;
    }

    // Reads CONTACTNAME from every member row and sorts the names, so the checks do not depend on
    // the order rows were added in.
    QStringList Members() const
    {
        QStringList names;
        const TVMemoryTable &table = *m_members.GetDataSet();
        for (int row = 0; row < table.rowCount(); ++row)
            names.append(FieldValue(table, row, QStringLiteral("CONTACTNAME")).toString());
        names.sort();
        return names;
    }

    // Clears first, so each call replaces the selection rather than adding to it. It selects whole
    // rows through their column-0 index. The row numbers are positions in the grid's model, which
    // shows contacts in name order.
    static void Select(QTableView *grid, const QList<int> &rows)
    {
        grid->clearSelection();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Finds the button by its object name and sends a real mouse click, so the button's clicked
    // signal runs. The name goes into the failure message.
    static void Click(TFormSourceDest &picker, const char *name)
    {
        auto *button = picker.findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Both data sets are of the same type: one holds the contacts offered, the other the members
    // picked.
    TGOfflineADODataSet_ContactGroupMember m_phonebook;
    TGOfflineADODataSet_ContactGroupMember m_members;
    TVSDComponent_Destination m_destination;
};

// After typing "an", the source shows two rows and its caption counts them. Add All then adds only
// those two, not all three contacts.
TEST_F(SourceDestPickerTest, ASearchNarrowsTheSourceItsCaptionAndWhatAddAllAdds)
{
    const auto picker = Picker();
    TVTabSheetSourceDest *source = picker->GetSourceTab(0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(picker->GetSourcePages()->tabText(0), QStringLiteral("Contacts (3)"));
    EXPECT_EQ(picker->GetDestinationPages()->tabText(0), QStringLiteral("Members (0)"));
    // The template columns, with their titles.
    EXPECT_EQ(source->GetView()->headerData(FieldColumn(*m_phonebook.GetDataSet(), "MOBILENUMBER"), Qt::Horizontal)
                  .toString(),
              QStringLiteral("Mobile Number"));

    QTest::keyClicks(source->GetSearchEdit(), QStringLiteral("an"));
    EXPECT_EQ(source->GetView()->rowCount(), 2);
    EXPECT_EQ(picker->GetSourcePages()->tabText(0), QStringLiteral("Contacts (2)"));
    Click(*picker, "ButtonAddAll");
    EXPECT_EQ(Members(), (QStringList{"Ann", "Anton"}));
    EXPECT_EQ(picker->GetDestinationPages()->tabText(0), QStringLiteral("Members (2)"));
}

// The first click has no selection and adds nothing. Row 1 in name order (Ann, Anton, Bea) is
// Anton, and the second click on the same selection still leaves one Anton.
TEST_F(SourceDestPickerTest, AddSelectedAddsEachContactOnceAndNothingWithoutASelection)
{
    const auto picker = Picker();
    TVTabSheetSourceDest *source = picker->GetSourceTab(0);
    Click(*picker, "ButtonAddSelected");
    EXPECT_TRUE(Members().isEmpty());
    Select(source->GetGrid(), {1});
    Click(*picker, "ButtonAddSelected");
    Click(*picker, "ButtonAddSelected");
    // Rows show in name order: Ann, Anton, Bea.
    EXPECT_EQ(Members(), QStringList{"Anton"});
}

// Remove All honours the destination's own search. With "Bea" typed it removes only Bea, and
// clearing the search then shows that Ann and Anton remain.
TEST_F(SourceDestPickerTest, RemoveAllRemovesOnlyTheRowsTheDestinationSearchShows)
{
    const auto picker = Picker();
    Click(*picker, "ButtonAddAll");
    ASSERT_EQ(Members().size(), 3);
    TVTabSheetSourceDest *destination = picker->GetDestinationTab();
    QTest::keyClicks(destination->GetSearchEdit(), QStringLiteral("Bea"));
    EXPECT_EQ(picker->GetDestinationPages()->tabText(0), QStringLiteral("Members (1)"));
    Click(*picker, "ButtonRemoveAll");
    destination->GetSearchEdit()->clear();
    EXPECT_EQ(Members(), (QStringList{"Ann", "Anton"}));

    // With the search cleared, row 0 of the destination grid is one of the two remaining members;
    // removing it leaves one.
    Select(destination->GetGrid(), {0});
    Click(*picker, "ButtonRemoveSelected");
    EXPECT_EQ(Members().size(), 1);
}

TEST_F(SourceDestPickerTest, ASourceWithoutSearchFieldsShowsNoSearchBox)
{
    const auto picker = Picker(false);
    picker->show();
    TVTabSheetSourceDest *source = picker->GetSourceTab(0);
    // With no search fields, the source hides both the search box and its label. The destination
    // still has CONTACTNAME as a search field, so its box stays visible.
    EXPECT_FALSE(source->GetSearchEdit()->isVisibleTo(picker.get()));
    EXPECT_FALSE(source->GetSearchLabel()->isVisibleTo(picker.get()));
    EXPECT_TRUE(picker->GetDestinationTab()->GetSearchEdit()->isVisibleTo(picker.get()));
}

TEST_F(SourceDestPickerTest, ClosingTheWindowKeepsEveryChange)
{
    const auto picker = Picker();
    // The runner stands in for the modal loop. It receives the picker itself, acts as the user,
    // and closes the window; row 0 in name order is Ann.
    TFormSourceDest::SetModalRunner([](TFormSourceDest &shown) {
        Select(shown.GetSourceTab(0)->GetGrid(), {0});
        // A double click on a source row adds it as ">" does.
        emit shown.GetSourceTab(0)->GetGrid()->doubleClicked(shown.GetSourceTab(0)->GetGrid()->model()->index(0, 0));
        shown.close();
    });
    picker->ShowPicker();
    // The runner is static, so it is reset to empty here and does not carry into later tests.
    TFormSourceDest::SetModalRunner({});
    EXPECT_EQ(Members(), QStringList{"Ann"});
}

} // namespace
