/*
 * Drives the main window through message tasks from end to end: opening a message in the mode its
 * folder gives, deleting to and from the trash, restoring, select-all over a paged grid,
 * date-filtered search, sender history and creating a new outbox message. Each test seeds tables
 * through the fixture, opens the window, acts through grid clicks, menu actions or search
 * controls, and then checks both the widgets and the rows left in the database. Confirmations are
 * answered ahead with MessageBox::setNextAnswer and checked afterwards with ExpectOneBox, so each
 * answer must be queued before the action that raises its box.
 */
#include "window_journey_fixture.h"
#include "desktop/data/views/message_view_model.h"

#include "desktop/main/application_title.h"
#include "desktop/main/views/search_page.h"
#include "store/db/db_transaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Extends the window fixture with a probe-dialog registration and small seeding and lookup helpers
// shared by the message tests.
class MessageJourney : public WindowJourney {
protected:
    // Registers ProbeDialog for the message form modes, so opening, replying, forwarding, creating
    // or editing a draft yields a document window whose mode and key the tests can read without a
    // real editor.
    void SetUp() override
    {
        WindowJourney::SetUp();
        // A skipped or failed base setup has no window fixture to register into, so the
        // registration is not attempted then.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_registry.RegisterForm<ProbeDialog>({FormMode::ViewInboxSms, FormMode::NewSms, FormMode::OpenOutboxSms,
                                              FormMode::Reply, FormMode::Forward, FormMode::EditDraft,
                                              FormMode::EditTemplate});
    }

    // Builds a message like Received(id) but with a chosen timestamp and sender; tests that care
    // only about time can leave out the sender and get a fixed number.
    ReceivedMessage At(const QString &id, const QDateTime &stamp, const QString &sender = QStringLiteral("+4917000"))
    {
        ReceivedMessage m = Received(id);
        m.stamp = stamp;
        m.sender = sender;
        return m;
    }

    // Reads the SMSTYPE folder code of a received message by id; an absent row gives -1, so a
    // missing message can never pass a check for folder 0.
    int InboxFolder(const QString &id)
    {
        const QVariant folder = Scalar(QStringLiteral("SELECT SMSTYPE FROM INBOX WHERE INBOXID=?"), {id});
        return folder.isValid() ? folder.toInt() : -1;
    }

    // Returns the one open document window, or null when none or several are open, so an ASSERT_NE
    // on the result also asserts that exactly one window opened.
    TForm0 *OnlyDocument()
    {
        const QList<TForm0 *> windows = Explorer().GetDocuments().Windows();
        return windows.size() == 1 ? windows.first() : nullptr;
    }
};

// An inbox row opened by double-click comes up in ViewInboxSms, and a draft opened through
// actionOpenSMS comes up in EditDraft, each keyed by its SMSID.
TEST_P(MessageJourney, ADoubleClickOpensTheMessageInTheModeOfItsFolder)
{
    AddReceived(Received(QStringLiteral("{IN1}")));
    QueuedMessage draft = Msg(QStringLiteral("{DRAFT}"));
    // Folder 6 is the value the Draft node lists, as the Values check after ClickNode shows.
    draft.folder = 6;
    AddMessage(draft);
    AddRecipient(QStringLiteral("{R1}"), QStringLiteral("{DRAFT}"), QStringLiteral("+4917011"));
    OpenWindow();
    ASSERT_EQ(m_window->GetCurrentView(), ExplorerView::Inbox);
    // One row only: the draft sits in another folder, so the inbox view does not list it.
    ASSERT_EQ(Folders().RowCount(), 1);

    DoubleClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{IN1}"));

    TForm0 *window = OnlyDocument();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetMode(), FormMode::ViewInboxSms);
    EXPECT_EQ(window->GetKey(), QStringLiteral("{IN1}"));
    EXPECT_TRUE(window->isVisible());
    // Closing this window before the second open keeps OnlyDocument's one-window check meaningful.
    window->close();

    ClickNode(TVExplorerTree::kDraft);
    ASSERT_EQ(m_window->GetCurrentView(), ExplorerView::Draft);
    ASSERT_EQ(Values(Folders(), QStringLiteral("SMSID")), QStringList{QStringLiteral("{DRAFT}")});
    ClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{DRAFT}"));
    Action("actionOpenSMS")->trigger();

    window = OnlyDocument();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetMode(), FormMode::EditDraft);
    EXPECT_EQ(window->GetKey(), QStringLiteral("{DRAFT}"));
}

// With an emptied registry no message form can be built, so every action that would open one stays
// disabled.
TEST_P(MessageJourney, OpeningIsDisabledUntilTheMessageWindowIsThere)
{
    // Replacing the registry drops the ProbeDialog registration made in SetUp.
    m_registry = TVDialogRegistry();
    OpenWindow();
    for (const char *name : {"actionOpenSMS", "actionReplySMS", "actionForwardSMS", "actionSMSCreate",
                             "actionSearchSMSOpen", "actionAddBlocked", "actionImportSmsFromFile"}) {
        SCOPED_TRACE(name);
        QAction *action = Action(name);
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->isEnabled());
    }
    // The data controls coming back do not bring them back either.
    Action("actionSMSCreate")->setEnabled(true);
    // The read follows setEnabled(true) directly, so the window must undo the change at once, not
    // on a later event.
    EXPECT_FALSE(Action("actionSMSCreate")->isEnabled());
}

// Delete confirms with the selected count in its text, a Warning icon and No as default; No moves
// nothing and clears the selection, Yes moves the row to folder 4, which the Trash node lists.
TEST_P(MessageJourney, DeleteAsksWithTheCountAndMovesTheRowsToTheTrash)
{
    AddReceived(Received(QStringLiteral("{IN1}")));
    AddReceived(Received(QStringLiteral("{IN2}")));
    AddReceived(Received(QStringLiteral("{IN3}")));
    OpenWindow();
    ASSERT_EQ(Folders().RowCount(), 3);

    // Two rows, answered No: nothing moves, the selection is gone.
    ClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{IN1}"));
    // Ctrl+click adds the second row to the selection instead of replacing the first.
    ClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{IN2}"), Qt::ControlModifier);
    ASSERT_EQ(Folders().SelectedCount(), 2);
    // The answer is queued before trigger() because the box is raised inside the action.
    MessageBox::setNextAnswer(QMessageBox::No);
    Action("actionDeleteSMS")->trigger();
    // Two rows give the "Multiple" caption; the single-row round below expects the plain caption.
    const MessageBox::Call asked = ExpectOneBox(QStringLiteral("Multiple SMS Delete Confirmation"),
                                                QStringLiteral("Are you sure you want to delete 2 selected SMS ?"));
    EXPECT_EQ(asked.icon, QMessageBox::Warning);
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(asked.defaultButton, QMessageBox::No);
    EXPECT_EQ(Folders().SelectedCount(), 0);
    // Both rows still read folder 0 after No.
    EXPECT_EQ(InboxFolder(QStringLiteral("{IN1}")), 0);
    EXPECT_EQ(InboxFolder(QStringLiteral("{IN2}")), 0);

    // One row, answered Yes: it goes to the deleted inbox, read.
    MessageBox::reset();
    ClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{IN3}"));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    Action("actionDeleteSMS")->trigger();
    ExpectOneBox(QStringLiteral("SMS Delete Confirmation"), QStringLiteral("Are you sure you want to delete 1 selected SMS ?"));
    // 4 is the folder the Trash node shows, as the last check of the test confirms.
    EXPECT_EQ(InboxFolder(QStringLiteral("{IN3}")), 4);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SMSSTATUS FROM INBOX WHERE INBOXID='{IN3}'")).toInt(), 1);

    // The grid picks up the move only on a tick, so the moved row stays listed until
    // TickMessageLists runs.
    TickMessageLists();
    EXPECT_EQ(Values(Folders(), QStringLiteral("SMSID")).size(), 2);
    EXPECT_EQ(RowOf(Folders(), QStringLiteral("SMSID"), QStringLiteral("{IN3}")), -1);

    ClickNode(TVExplorerTree::kTrash);
    EXPECT_EQ(Values(Folders(), QStringLiteral("SMSID")), QStringList{QStringLiteral("{IN3}")});
}

// One way to select and delete everything: which grid, which select-all action (or Ctrl+A), and
// which delete action.
struct SelectAllCase {
    const char *name;
    bool search;          // the search grid, else the folder grid
    const char *selectAll; // the menu's action; none: Ctrl+A in the grid
    // Delete action for that grid; the search grid has its own.
    const char *remove;
};

// "Select All" (or Ctrl+A) in a message grid selects every row of its view,
// not only the page the grid has read, and Delete then asks about and
// moves all of them.
TEST_P(MessageJourney, SelectAllThenDeleteActsOnEveryRowOfTheView)
{
    // More rows than the grid reads at once, so a select-all limited to the rows held would stop
    // short of kRows.
    constexpr int kRows = 1002;
    const SelectAllCase cases[] = {
        {"FolderFromTheMenu", false, "actionSelectAllSMS", "actionDeleteSMS"},
        {"FolderWithCtrlA", false, nullptr, "actionDeleteSMS"},
        {"SearchFromTheMenu", true, "actionSearchSMSSelectAll", "actionSearchSMSDelete"},
        {"SearchWithCtrlA", true, nullptr, "actionSearchSMSDelete"},
    };
    for (const SelectAllCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new window and an empty INBOX, because the case before moved
        // every row to folder 4.
        m_window.reset();
        Exec(QStringLiteral("DELETE FROM INBOX"));
        {
            // All inserts run in one transaction; it must commit before the window opens or the
            // grid would see no rows. Each row is i seconds later than the first, so timestamps
            // are distinct.
            TVDBTransaction batch(Db());
            for (int i = 0; i < kRows; ++i)
                AddReceived(At(QStringLiteral("{IN%1}").arg(i), QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(i)));
            ASSERT_TRUE(batch.Commit());
        }
        OpenWindow();
        // The search grid is taken only after a search has run into it; the folder grid is there
        // as soon as the window opens.
        TVDataGrid &grid = c.search ? Found() : Folders();
        if (c.search) {
            ClickNode(TVExplorerTree::kSearch);
            // A search needs at least one folder checked; checking the inbox makes it find every
            // seeded row.
            Explorer().GetSearchPage().GetFolderList()->item(fcInbox)->setCheckState(Qt::Checked);
            ClickSearch();
        }
        // The grid may have counted its rows already: it reads and holds
        // only a page of them.
        ASSERT_LT(qobject_cast<TVMessageViewModel *>(grid.GetSourceModel())->HeldCount(), kRows)
            << "the grid reads a page at a time";

        if (c.selectAll) {
            Action(c.selectAll)->trigger();
        } else {
            // Ctrl+A goes to the focused widget, so the grid takes focus first.
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
        }
        // Counted aside: the rows are selected once the count is in.
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid.SelectedCount() == kRows; }, 10000)) << grid.SelectedCount();
        // Drops boxes left from earlier cases so only this delete's confirmation is checked.
        MessageBox::reset();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        Action(c.remove)->trigger();
        ExpectOneBox(QStringLiteral("Multiple SMS Delete Confirmation"),
                     QStringLiteral("Are you sure you want to delete %1 selected SMS ?").arg(kRows));
        // All 1002 rows end in folder 4, not only the page the grid held.
        EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=4")), kRows);
    }
}

// In the Deleted view, Delete warns that removal is permanent; No keeps both the received and the
// queued message, Yes removes them and the queued message's recipients as well.
TEST_P(MessageJourney, DeletingFromTheTrashAsksFirstAndThenRemovesForGood)
{
    // The second argument seeds the received message directly in folder 4.
    AddReceived(Received(QStringLiteral("{OLD}"), 4));
    QueuedMessage gone = Msg(QStringLiteral("{SENT}"));
    // Folder 5 is a value the Trash node lists for queued messages, as the row count of two below
    // shows.
    gone.folder = 5;
    AddMessage(gone);
    AddRecipient(QStringLiteral("{R1}"), QStringLiteral("{SENT}"), QStringLiteral("+4917011"));
    OpenWindow();
    ClickNode(TVExplorerTree::kTrash);
    ASSERT_EQ(m_window->GetCurrentView(), ExplorerView::Deleted);
    ASSERT_EQ(Folders().RowCount(), 2);
    // Selects both rows so the confirmation counts two.
    Folders().SelectAllRows();

    MessageBox::setNextAnswer(QMessageBox::No);
    Action("actionDeleteSMS")->trigger();
    const MessageBox::Call asked = ExpectOneBox(
        QStringLiteral("Multiple SMS Delete Confirmation"),
        QStringLiteral("Are you sure you want to permanently delete 2 selected SMS ? This cannot be undone."));
    EXPECT_EQ(asked.icon, QMessageBox::Warning);
    EXPECT_EQ(asked.defaultButton, QMessageBox::No);
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 1);

    // Selects again because answering No cleared the selection.
    Folders().SelectAllRows();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    Action("actionDeleteSMS")->trigger();
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 0);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 0);
    // Removing the master row takes its recipient rows with it.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), 0);
    TickMessageLists();
    EXPECT_EQ(Folders().RowCount(), 0);
}

// Restore, shown in the trash's popup menu, puts the received message back in folder 0 and the
// queued one in folder 6, where the Draft node lists it.
TEST_P(MessageJourney, RestoreInTheTrashBringsADeletedMessageBackAsDraft)
{
    AddReceived(Received(QStringLiteral("{OLD}"), 4));
    QueuedMessage gone = Msg(QStringLiteral("{SENT}"));
    gone.folder = 5;
    AddMessage(gone);
    OpenWindow();
    ClickNode(TVExplorerTree::kTrash);
    Folders().SelectAllRows();

    auto *menu = m_window->findChild<QMenu *>(QStringLiteral("PopupMenuDisplaySMS"));
    ASSERT_NE(menu, nullptr);
    // Emitting aboutToShow lets the menu update which actions it shows and enables without being
    // popped up.
    emit menu->aboutToShow();
    EXPECT_TRUE(Action("actionRestoreSMS")->isVisible());
    EXPECT_TRUE(Action("actionRestoreSMS")->isEnabled());
    // Reply is hidden in the trash view.
    EXPECT_FALSE(Action("actionReplySMS")->isVisible());

    MessageBox::setNextAnswer(QMessageBox::Yes);
    Action("actionRestoreSMS")->trigger();
    ExpectOneBox(QStringLiteral("Multiple SMS Restore Confirmation"), QStringLiteral("Are you sure you want to restore 2 selected SMS ?"));
    EXPECT_EQ(InboxFolder(QStringLiteral("{OLD}")), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SMSTYPE FROM OUTBOXMASTER WHERE OUTBOXID='{SENT}'")).toInt(), 6);

    TickMessageLists();
    EXPECT_EQ(Folders().RowCount(), 0);
    ClickNode(TVExplorerTree::kDraft);
    EXPECT_EQ(Values(Folders(), QStringLiteral("SMSID")), QStringList{QStringLiteral("{SENT}")});
}

// The To date takes in its whole day: a message half a second before midnight at its end is found,
// while one a second before the From day and one at the midnight after the To day are not.
TEST_P(MessageJourney, SearchWithADateFilterCoversTheWholeLastDay)
{
    const QDate may1(2026, 5, 1);
    AddReceived(At(QStringLiteral("{APRIL}"), QDateTime(QDate(2026, 4, 30), QTime(23, 59, 59))));
    AddReceived(At(QStringLiteral("{MORNING}"), QDateTime(may1, QTime(0, 0))));
    // The half second checks that the end bound reaches past 23:59:59, not only to it.
    AddReceived(At(QStringLiteral("{LAST}"), QDateTime(may1, QTime(23, 59, 59, 500))));
    AddReceived(At(QStringLiteral("{MAY2}"), QDateTime(QDate(2026, 5, 2), QTime(0, 0))));
    OpenWindow();
    ClickNode(TVExplorerTree::kSearch);
    ASSERT_EQ(m_window->GetCurrentView(), ExplorerView::SmsSearch);

    TVSearchPage &page = Explorer().GetSearchPage();
    QPushButton *search = page.findChild<QPushButton *>(QStringLiteral("ButtonSearch"));
    ASSERT_NE(search, nullptr);

    // Without a folder checked nothing is searched.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(search, Qt::LeftButton);
    ExpectOneBox(ApplicationTitle(), QStringLiteral("SMS Folder is not selected, please select at least one SMS Folder"));
    // A failed folder check opens no browse.
    EXPECT_FALSE(Views().Search().IsBrowseOpen());

    page.GetFolderList()->item(0)->setCheckState(Qt::Checked);
    auto *filter = page.findChild<QCheckBox *>(QStringLiteral("CheckBoxFilterByDate"));
    auto *from = page.findChild<QDateEdit *>(QStringLiteral("DateTimePickerSearchSMSFromFilter"));
    auto *to = page.findChild<QDateEdit *>(QStringLiteral("DateTimePickerSearchSMSToFilter"));
    ASSERT_TRUE(filter && from && to);
    // The date pickers stay disabled until the filter box is checked.
    EXPECT_FALSE(from->isEnabled());
    // Clicked near its left edge, where the check indicator sits, so the click toggles the box.
    QTest::mouseClick(filter, Qt::LeftButton, {}, QPoint(5, filter->height() / 2));
    ASSERT_TRUE(filter->isChecked());
    EXPECT_TRUE(from->isEnabled());
    from->setDate(may1);
    to->setDate(may1);
    ClickSearch();

    QStringList found = Values(Found(), QStringLiteral("SMSID"));
    // Sorted because only which rows match is checked, not the grid's order.
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("{LAST}"), QStringLiteral("{MORNING}")}));
    QTabWidget *pages = Explorer().GetPages();
    // The tab title carries the result count.
    EXPECT_EQ(pages->tabText(pages->indexOf(&page)), QStringLiteral("SMS Search (Result 2 items)"));
}

// History takes the selected row's sender and searches the inbox only, newest first, so the same
// sender's message in folder 4 stays out.
TEST_P(MessageJourney, HistoryShowsTheReceivedMessagesOfTheSelectedSender)
{
    AddReceived(At(QStringLiteral("{A1}"), QDateTime(QDate(2026, 1, 1), QTime(8, 0)), QStringLiteral("+4917001")));
    AddReceived(At(QStringLiteral("{A2}"), QDateTime(QDate(2026, 2, 1), QTime(8, 0)), QStringLiteral("+4917001")));
    AddReceived(At(QStringLiteral("{B1}"), QDateTime(QDate(2026, 3, 1), QTime(8, 0)), QStringLiteral("+4917002")));
    ReceivedMessage deleted = At(QStringLiteral("{A3}"), QDateTime(QDate(2026, 4, 1), QTime(8, 0)), QStringLiteral("+4917001"));
    deleted.folder = 4;
    AddReceived(deleted);
    OpenWindow();
    ClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{A1}"));

    Action("actionViewSMSHistory")->trigger();
    // The checks below read the result grid, so they wait until the search is done.
    ASSERT_TRUE(WaitForSearch());

    EXPECT_EQ(m_window->GetCurrentView(), ExplorerView::SmsSearch);
    EXPECT_EQ(Explorer().GetSearchPage().GetMobileNumberBox()->currentText(), QStringLiteral("+4917001"));
    // Newest first: the later of the sender's two inbox messages comes first.
    EXPECT_EQ(Values(Found(), QStringLiteral("SMSID")), (QStringList{QStringLiteral("{A2}"), QStringLiteral("{A1}")}));
    // The search mask holds only the inbox bit, which is why the folder-4 message is absent.
    EXPECT_EQ(Views().SearchParam().GetFolderMask(), TVFolderCodes::Bit(fcInbox));
}

// Without an SMSSERVICE row, New SMS shows a Critical box, switches to the devices view and opens
// no window; once a device row exists, the same action opens a NewSms window.
TEST_P(MessageJourney, NewOutboxWithoutADeviceSaysSoAndShowsTheDevices)
{
    OpenWindow();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Action("actionSMSCreate")->trigger();

    const MessageBox::Call told = ExpectOneBox(QStringLiteral("Create New SMS Outbox"),
                                               QStringLiteral("GSM Devices is not set. Please set the GSM Devices"));
    EXPECT_EQ(told.icon, QMessageBox::Critical);
    EXPECT_EQ(m_window->GetCurrentView(), ExplorerView::DevicesAndTasks);
    EXPECT_TRUE(Explorer().GetDocuments().Windows().isEmpty());

    // One device row is enough to let the action through.
    Exec(QStringLiteral("INSERT INTO SMSSERVICE(DEVICECODE,PREDEFLISTPHONEBOOKMEMORYTYPE) VALUES('GSM1','{D1}')"));
    // Returns to the inbox view, since the error moved the window to the devices view.
    ClickNode(TVExplorerTree::kInbox);
    Action("actionSMSCreate")->trigger();
    TForm0 *window = OnlyDocument();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetMode(), FormMode::NewSms);
}

// Instantiates the TEST_P tests above; without it gtest would run none of them.
QUELVO_DATABASE_SUITE(MessageJourney);

} // namespace
