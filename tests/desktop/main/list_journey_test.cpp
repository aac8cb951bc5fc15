/*
 * Drives the main window through its list views (phonebook contacts and groups, tasks, the outbox
 * queue, imports, folders and the search page) against a real database. Each test seeds rows
 * through the fixture's SQL helpers, opens the window, picks an explorer node and then acts
 * through named actions, mouse and key clicks. Results are checked in table row counts, grid
 * values, the message boxes and file dialogs that were recorded, the dialogs opened through the
 * registry, and the heartbeat's refresh stopwatches. Prompts are answered in advance with
 * setNextAnswer or setNextFileName, because the command asks during trigger().
 */
#include "window_journey_fixture.h"

#include "desktop/main/application_title.h"
#include "desktop/main/views/device_code_combo.h"
#include "desktop/main/views/main_pages.h"
#include "desktop/main/views/outbox_queue_page.h"
#include "desktop/main/views/search_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Adds shortcuts to the three phonebook and task grids, direct inserts for devices and tasks, and
// lookups of the main tab widget's pages by object name.
class ListJourney : public WindowJourney {
protected:
    TVDataGrid &Contacts() { return *Explorer().GetContactPage().GetGrid(); }
    TVDataGrid &Groups() { return *Explorer().GetGroupPage().GetGrid(); }
    TVDataGrid &Tasks() { return *Explorer().GetTaskPage().GetGrid(); }

    // Inserts a device with the given code. The second column gets the code in braces, so each
    // device's value differs; "GSM1" stores "{GSM1}".
    void AddDevice(const QString &code)
    {
        Exec(QStringLiteral("INSERT INTO SMSSERVICE(DEVICECODE,PREDEFLISTPHONEBOOKMEMORYTYPE) VALUES(?,?)"),
             {code, QStringLiteral("{") + code + QStringLiteral("}")});
    }

    // Inserts an enabled task with fixed mode, interval and tolerance values. Only the id and the
    // name vary between tests.
    void AddTask(const QString &id, const QString &name)
    {
        Exec(QStringLiteral("INSERT INTO TASK(TASKID,TASKNAME,TASKMODE,TASKENABLED,INTERVAL,CYCLETOLERANCE) "
                            "VALUES(?,?,3,1,1,10)"),
             {id, name});
    }

    // False when no page has that object name, or when its tab is hidden. The lookup searches all
    // descendants of the tab widget, not just its pages.
    bool TabShown(const QString &objectName)
    {
        QTabWidget *pages = Explorer().GetPages();
        QWidget *page = pages->findChild<QWidget *>(objectName);
        return page && pages->isTabVisible(pages->indexOf(page));
    }

    // Reads the tab's caption through the page's index, so a caption that carries a count can be
    // compared directly.
    QString TabText(QWidget *page)
    {
        QTabWidget *pages = Explorer().GetPages();
        return pages->tabText(pages->indexOf(page));
    }
};

TEST_P(ListJourney, ContactsAreFilteredDeletedTogetherAndGatheredIntoANewGroup)
{
    // Group forms go to the probe dialog, so that the new-group command opens a recordable window
    // instead of a real editor.
    m_registry.RegisterForm<ProbeDialog>({FormMode::NewContactGroup, FormMode::OpenContactGroup});
    AddContact(QStringLiteral("{C1}"), QStringLiteral("Ann"), QStringLiteral("+4917001"));
    AddContact(QStringLiteral("{C2}"), QStringLiteral("Bob"), QStringLiteral("+4917002"));
    AddContact(QStringLiteral("{C3}"), QStringLiteral("Dana"), QStringLiteral("+4917003"));
    AddGroup(QStringLiteral("{G}"), QStringLiteral("Team"), {QStringLiteral("{C1}"), QStringLiteral("{C2}")});
    OpenWindow();
    ClickNode(TVExplorerTree::kPhonebook);
    ASSERT_TRUE(TabShown(QStringLiteral("TabSheetMainPhonebookContact")));
    ASSERT_TRUE(TabShown(QStringLiteral("TabSheetMainPhonebookGroup")));
    ASSERT_EQ(Contacts().RowCount(), 3);

    QLineEdit *search = Explorer().GetContactPage().GetSearchBox();
    ASSERT_EQ(search->objectName(), QStringLiteral("EditPhonebookContactSearch"));
    // The filter ignores case: "an" keeps Ann (matching "An") and Dana, and drops Bob.
    QTest::keyClicks(search, QStringLiteral("an"));
    QStringList shown = Values(Contacts(), QStringLiteral("CONTACTNAME"));
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ann"), QStringLiteral("Dana")}));
    // Appending "9" makes the filter "an9", which no name contains, so the grid empties. Clearing
    // the box brings all three rows back.
    QTest::keyClicks(search, QStringLiteral("9"));
    EXPECT_EQ(Contacts().RowCount(), 0);
    search->clear();
    ASSERT_EQ(Contacts().RowCount(), 3);

    // Three contacts become the members of a new group.
    Contacts().SelectAllRows();
    // All three selected contact ids are passed as the new group form's parameters. The list is
    // sorted before comparing because selection order is not checked.
    Action("actionContactCreateNewGroup")->trigger();
    const QList<TForm0 *> windows = Explorer().GetDocuments().Windows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.first()->GetMode(), FormMode::NewContactGroup);
    QStringList members = windows.first()->GetParameters();
    members.sort();
    EXPECT_EQ(members, (QStringList{QStringLiteral("{C1}"), QStringLiteral("{C2}"), QStringLiteral("{C3}")}));

    // Two of them deleted, with their memberships, in one go.
    ClickRow(Contacts(), QStringLiteral("CONTACTID"), QStringLiteral("{C1}"));
    // Ctrl adds {C2} to the {C1} selection, so the prompt counts 2. Both are the only members of
    // {G}, so every membership row goes too, and only {C3} remains in PHONEBOOK and in the grid.
    ClickRow(Contacts(), QStringLiteral("CONTACTID"), QStringLiteral("{C2}"), Qt::ControlModifier);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    Action("actionContactDelete")->trigger();
    const MessageBox::Call asked = ExpectOneBox(QStringLiteral("Contact Delete Confirmation"),
                                                QStringLiteral("Are you sure want to delete 2 selected Contact ?"));
    // The confirmation defaults to No, although the prepared answer is Yes.
    EXPECT_EQ(asked.defaultButton, QMessageBox::No);
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUPMEMBER")), 0);
    EXPECT_EQ(Values(Contacts(), QStringLiteral("CONTACTID")), QStringList{QStringLiteral("{C3}")});
}

TEST_P(ListJourney, GroupsAskBeforeDeletingAndTheListIsReadAgainWhateverTheAnswer)
{
    AddGroup(QStringLiteral("{G}"), QStringLiteral("Team"), {});
    OpenWindow();
    ClickNode(TVExplorerTree::kPhonebook);
    ClickRow(Groups(), QStringLiteral("CONTACTGROUPID"), QStringLiteral("{G}"));
    // The clock moves on a second before the command, so the pinned check below is made on
    // stopwatches that have already run.
    m_clock.Advance(std::chrono::seconds(1));

    MessageBox::setNextAnswer(QMessageBox::No);
    // The answer is No, so the group stays, yet the Groups stopwatch is still pinned: the list is
    // read again either way.
    Action("actionGroupDelete")->trigger();

    ExpectOneBox(QStringLiteral("Phonebook Group Delete Confirmation"), QStringLiteral("Are you sure want to delete 1 selected Phonebook Group ?"));
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUP")), 1);
    EXPECT_TRUE(m_window->GetHeartbeat().GetStopwatches().Get(RefreshStopwatch::Groups).IsPinned());
}

TEST_P(ListJourney, ContactHistorySearchesInboxOutboxAndArchiveWithTheRecipients)
{
    AddContact(QStringLiteral("{C1}"), QStringLiteral("Ann"), QStringLiteral("+4917001"));
    ReceivedMessage in = Received(QStringLiteral("{IN}"));
    // Only {IN}'s sender matches the contact's number. {OTHER} is a received message the search
    // must leave out.
    in.sender = QStringLiteral("+4917001");
    AddReceived(in);
    ReceivedMessage other = Received(QStringLiteral("{OTHER}"));
    other.sender = QStringLiteral("+4917999");
    AddReceived(other);
    AddMessage(Msg(QStringLiteral("{OUT}")));
    AddRecipient(QStringLiteral("{R1}"), QStringLiteral("{OUT}"), QStringLiteral("+4917001"));
    OpenWindow();
    ClickNode(TVExplorerTree::kPhonebook);
    ClickRow(Contacts(), QStringLiteral("CONTACTID"), QStringLiteral("{C1}"));

    Action("actionContactSMSHistory")->trigger();
    ASSERT_TRUE(WaitForSearch());

    EXPECT_EQ(m_window->GetCurrentView(), ExplorerView::SmsSearch);
    auto *recipients = Explorer().GetSearchPage().findChild<QCheckBox *>(
        QStringLiteral("CheckBoxSearchSMSDisplaySMSRecipient"));
    ASSERT_NE(recipients, nullptr);
    // Searching a contact's history turns on the display of recipients. That is why the sent
    // message shows up through its recipient row {R1}, not as {OUT}.
    EXPECT_TRUE(recipients->isChecked());
    QStringList found = Values(Found(), QStringLiteral("SMSID"));
    found.sort();
    // The received message and the recipient row of the sent one.
    EXPECT_EQ(found, (QStringList{QStringLiteral("{IN}"), QStringLiteral("{R1}")}));
}

TEST_P(ListJourney, RemovingATaskAsksWithItsQuotedNameAndTakesItsLogAlong)
{
    // The name holds a quote. The log row below is inserted with the quote doubled as an SQL
    // literal, so its stored TASKNAME equals the task's name.
    AddTask(QStringLiteral("{T1}"), QStringLiteral("O'Neil"));
    Exec(QStringLiteral("INSERT INTO TASKLOG(TASKLOGID,TASKNAME,TASKMODE) VALUES('{L1}','O''Neil',3)"));
    OpenWindow();
    ClickNode(TVExplorerTree::kDevices);
    ASSERT_EQ(m_window->GetCurrentView(), ExplorerView::DevicesAndTasks);
    ASSERT_TRUE(TabShown(QStringLiteral("TabSheetMainGSMDevices")));
    ASSERT_TRUE(TabShown(QStringLiteral("TabSheetMainSMSTasks")));
    ASSERT_EQ(Tasks().RowCount(), 1);
    ClickRow(Tasks(), QStringLiteral("TASKID"), QStringLiteral("{T1}"));
    ASSERT_TRUE(Action("actionSMSTaskRemove")->isEnabled());
    m_clock.Advance(std::chrono::seconds(1));

    MessageBox::setNextAnswer(QMessageBox::Yes);
    Action("actionSMSTaskRemove")->trigger();

    const MessageBox::Call asked =
        ExpectOneBox(ApplicationTitle(), QStringLiteral("Are you sure you want to delete task 'O''Neil' ?"));
    EXPECT_EQ(asked.icon, QMessageBox::Warning);
    EXPECT_EQ(Count(QStringLiteral("TASK")), 0);
    // The log row shares only the task's name, yet it is removed with the task.
    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), 0);
    EXPECT_TRUE(m_window->GetHeartbeat().GetStopwatches().Get(RefreshStopwatch::Tasks).IsPinned());

    // After a fresh read nothing is selected, so the remove action is disabled and calling
    // RemoveSelectedTask directly returns false.
    Explorer().RequeryTasks();
    EXPECT_EQ(Tasks().RowCount(), 0);
    EXPECT_FALSE(Action("actionSMSTaskRemove")->isEnabled());
    EXPECT_FALSE(m_window->GetCommands().GetTaskCommands().RemoveSelectedTask());
}

TEST_P(ListJourney, TheTaskEditorOpensModallyForANewTaskAndOnTheCurrentOne)
{
    m_registry.RegisterForm<ProbeDialog>({FormMode::NewTask, FormMode::EditTask, FormMode::NewTaskCopy});
    AddTask(QStringLiteral("{T1}"), QStringLiteral("Morning"));
    OpenWindow();
    ClickNode(TVExplorerTree::kDevices);
    QStringList opened;
    // Every modal form run in this test is answered Accepted, and what Opened reports for each one
    // is recorded in order.
    RunModalWith([&opened](TForm0 &dialog) {
        opened << Opened(dialog);
        return int(QDialog::Accepted);
    });

    Action("actionSMSTaskNew")->trigger();
    DoubleClickRow(Tasks(), QStringLiteral("TASKID"), QStringLiteral("{T1}"));
    Action("actionTaskMenuCopy")->trigger();

    // One entry per command, in order: new task with no parameter, then the edited and the copied
    // task, both carrying {T1}.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("17:"), QStringLiteral("16:{T1}"), QStringLiteral("18:{T1}")}));
}

TEST_P(ListJourney, TheOutboxQueueShowsTheChosenDevicesQueueOnlyWhenAsked)
{
    AddDevice(QStringLiteral("GSM1"));
    AddDevice(QStringLiteral("GSM2"));
    AddMessage(Msg(QStringLiteral("{OUT}")));
    AddRecipient(QStringLiteral("{R1}"), QStringLiteral("{OUT}"), QStringLiteral("+4917001"));
    AddRecipient(QStringLiteral("{R2}"), QStringLiteral("{OUT}"), QStringLiteral("+4917002"));
    OpenWindow();
    ClickNode(TVExplorerTree::kOutbox);
    TVOutboxQueuePage &queue = Explorer().GetQueuePage();
    ASSERT_TRUE(TabShown(QStringLiteral("TabSheetMainOutboxSendQueue")));
    EXPECT_EQ(TabText(&queue), QStringLiteral("Outbox Queue"));

    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Refreshing before any device is chosen only shows an information box. The tab caption stays
    // without a count until a device is picked.
    QTest::mouseClick(queue.findChild<QToolButton *>(QStringLiteral("ToolButtonSMSOutboxQueueRefesh")), Qt::LeftButton);
    const MessageBox::Call told = ExpectOneBox(ApplicationTitle(), QStringLiteral("Please select the Device Code"));
    EXPECT_EQ(told.icon, QMessageBox::Information);

    TVDeviceCodeCombo *devices = queue.GetDeviceCodeBox();
    // The popup is opened and closed before counting, and afterwards the combo lists both devices.
    devices->showPopup();
    devices->hidePopup();
    ASSERT_EQ(devices->count(), 2);
    devices->setCurrentIndex(devices->findText(QStringLiteral("GSM1")));
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand, as a
    // user's pick would do.
    emit devices->activated(devices->currentIndex());

    QStringList rows = Values(*queue.GetGrid(), QStringLiteral("OUTBOXRECIPIENTID"));
    rows.sort();
    // The grid lists one row per recipient. With GSM1 both rows of {OUT} show and the caption
    // reads "(2 SMS)". GSM2 gives 0 rows, and the caption still carries "(0 SMS)".
    EXPECT_EQ(rows, (QStringList{QStringLiteral("{R1}"), QStringLiteral("{R2}")}));
    EXPECT_EQ(TabText(&queue), QStringLiteral("Outbox Queue (2 SMS)"));

    devices->setCurrentIndex(devices->findText(QStringLiteral("GSM2")));
    emit devices->activated(devices->currentIndex());
    EXPECT_EQ(queue.GetGrid()->RowCount(), 0);
    EXPECT_EQ(TabText(&queue), QStringLiteral("Outbox Queue (0 SMS)"));

    // Leaving for the inbox takes the count off the caption again.
    ClickNode(TVExplorerTree::kInbox);
    EXPECT_EQ(TabText(&queue), QStringLiteral("Outbox Queue"));
}

TEST_P(ListJourney, ImportsWaitForADeviceAndAFile)
{
    m_registry.RegisterForm<ProbeDialog>({FormMode::ImportSmsFromFile, FormMode::ImportContactsFromFile});
    OpenWindow();

    MessageBox::setNextAnswer(QMessageBox::Ok);
    // With no device set, the import never reaches the file dialog: a box explains why and the
    // view switches to devices and tasks.
    Action("actionImportSmsFromFile")->trigger();
    ExpectOneBox(QStringLiteral("Import SMS Outbox"), QStringLiteral("GSM Devices is not set. Please set the GSM Devices"));
    EXPECT_EQ(m_window->GetCurrentView(), ExplorerView::DevicesAndTasks);
    EXPECT_EQ(FileDialog::calls().size(), 0);

    AddDevice(QStringLiteral("GSM1"));
    QStringList opened;
    RunModalWith([&opened](TForm0 &dialog) {
        opened << Opened(dialog);
        return int(QDialog::Accepted);
    });
    // An empty file name counts as a cancelled dialog. The dialog is still recorded, which is why
    // three calls are checked below while only two forms open.
    FileDialog::setNextFileName(QString()); // cancelled: nothing opens
    Action("actionImportSmsFromFile")->trigger();
    FileDialog::setNextFileName(QStringLiteral("/tmp/outbox.xlsx"));
    Action("actionImportSmsFromFile")->trigger();
    FileDialog::setNextFileName(QStringLiteral("/tmp/contacts.xlsx"));
    Action("actionImportContactsFromFile")->trigger();

    ASSERT_EQ(FileDialog::calls().size(), 3);
    EXPECT_EQ(FileDialog::calls()[0].filter, QStringLiteral("XLS/XLSX Files|*.xls;*.xlsx"));
    // Contacts come from either kind of workbook, as messages do.
    EXPECT_EQ(FileDialog::calls()[2].filter, QStringLiteral("XLS/XLSX Files|*.xls;*.xlsx"));
    // Each opened import form carries the chosen path. The cancelled attempt left no entry.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("19:/tmp/outbox.xlsx"), QStringLiteral("21:/tmp/contacts.xlsx")}));
    // The database import stays disabled even once a device exists.
    EXPECT_FALSE(Action("actionImportSmsFromDatabase")->isEnabled());
}

TEST_P(ListJourney, ShowingTheShownViewAgainKeepsItsRowsAndSelection)
{
    AddReceived(Received(QStringLiteral("{IN1}")));
    AddReceived(Received(QStringLiteral("{IN2}")));
    OpenWindow();
    ClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{IN2}"));
    // A row that arrived meanwhile shows only when the view is read again.
    AddReceived(Received(QStringLiteral("{IN3}")));

    // Both clicks end on the view already shown. The row count stays at 2, so neither click read
    // the table again, even though {IN3} now exists.
    ClickNode(TVExplorerTree::kInbox);
    ClickNode(TVExplorerTree::kFolderRoot);

    EXPECT_EQ(Folders().RowCount(), 2);
    EXPECT_EQ(Folders().SelectedValues(QStringLiteral("SMSID"), 10), QStringList{QStringLiteral("{IN2}")});

    // Read again by the heartbeat: the new row is there, the selection stays.
    Explorer().ReloadMessageViews();
    // ReloadMessageViews reads in the background, so the test waits before counting 3 rows. {IN2}
    // is still the selected row after the read.
    ASSERT_TRUE(WaitForFolders());
    EXPECT_EQ(Folders().RowCount(), 3);
    EXPECT_EQ(Folders().SelectedValues(QStringLiteral("SMSID"), 10), QStringList{QStringLiteral("{IN2}")});
}

TEST_P(ListJourney, WithoutTheDatabaseAViewSwitchesItsPagesButReadsNothing)
{
    AddMessage(Msg(QStringLiteral("{OUT}")));
    MakeWindowWithoutEngine();
    m_window->show();

    // Without a database the explorer tree is disabled; the window can
    // still be switched to a view.
    EXPECT_FALSE(Explorer().GetTree()->isEnabled());
    // ShowView still works with the tree disabled. It switches the tab pages and sets the outbox
    // columns, but it opens no browse and reads no rows.
    m_window->ShowView(ExplorerView::Outbox);

    EXPECT_EQ(m_window->GetCurrentView(), ExplorerView::Outbox);
    EXPECT_TRUE(TabShown(QStringLiteral("TabSheetMainOutboxSendQueue")));
    EXPECT_EQ(Folders().GetColumns().first().fieldName, QStringLiteral("SMSDATE"));
    EXPECT_EQ(Folders().GetColumns().at(1).fieldName, QStringLiteral("RECIPIENTDISPLAY_0"));
    EXPECT_FALSE(Views().Folders().IsBrowseOpen());
    EXPECT_EQ(Folders().RowCount(), 0);

    // Once the database is there the view shown is the one read.
    ASSERT_TRUE(m_window->GetConnection().Open(ConnectionString(), QStringLiteral("desktop")));
    // The dialect is detected before the views open. After OpenViews, the view already shown, the
    // outbox, is the one that gets filled.
    Explorer().DetectSQLDialect();
    Explorer().OpenViews();
    EXPECT_EQ(Values(Folders(), QStringLiteral("SMSID")), QStringList{QStringLiteral("{OUT}")});
}

TEST_P(ListJourney, AFolderWithACounterIsShownInBold)
{
    OpenWindow();
    QTreeWidgetItem *inbox = Explorer().GetNode(TVExplorerTree::kInbox);
    ASSERT_NE(inbox, nullptr);
    EXPECT_FALSE(inbox->font(0).bold());
    // The font follows the caption. A count in parentheses makes the folder bold, and removing it
    // makes the folder plain again.
    inbox->setText(0, QStringLiteral("Inbox (3)"));
    EXPECT_TRUE(inbox->font(0).bold());
    inbox->setText(0, QStringLiteral("Inbox"));
    EXPECT_FALSE(inbox->font(0).bold());
}

TEST_P(ListJourney, ATitleClickSortsTheFolderDescendingThenAscending)
{
    // Inserted as B, A, C, so neither sort order matches the insertion order. Each message's text
    // equals its id.
    for (const char *id : {"{B}", "{A}", "{C}"}) {
        ReceivedMessage m = Received(QString::fromUtf8(id));
        m.text = QString::fromUtf8(id);
        AddReceived(m);
    }
    OpenWindow();
    TVDataGrid &grid = Folders();
    QHeaderView *header = grid.horizontalHeader();
    const int column = grid.GetGridModel().ColumnOf(QStringLiteral("SMSMESSAGE"));
    ASSERT_GE(column, 0);
    // The new order is read in the background: waited for.
    auto clickTitle = [&] {
        // The click lands in the middle of the column's header section, as measured in viewport
        // coordinates.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(WaitForFolders());
    };

    // The first click on a title sorts descending (C, B, A), and the second reverses it.
    clickTitle();
    EXPECT_EQ(Values(grid, QStringLiteral("SMSMESSAGE")), (QStringList{"{C}", "{B}", "{A}"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    clickTitle();
    EXPECT_EQ(Values(grid, QStringLiteral("SMSMESSAGE")), (QStringList{"{A}", "{B}", "{C}"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_P(ListJourney, TheNumberBoxSuggestsNumbersUntilACommaIsTyped)
{
    for (int i = 0; i < 3; ++i) {
        ReceivedMessage m = Received(QStringLiteral("{IN%1}").arg(i));
        m.sender = QStringLiteral("0812%1").arg(i);
        AddReceived(m);
    }
    OpenWindow();
    ClickNode(TVExplorerTree::kSearch);
    TVSearchPage &page = Explorer().GetSearchPage();
    // At least one folder must be checked for the search. The first folder in the list is checked
    // here.
    page.GetFolderList()->item(0)->setCheckState(Qt::Checked);
    QComboBox *numbers = page.GetMobileNumberBox();

    QTest::keyClicks(numbers, QStringLiteral("0812"));
    // The typed prefix "0812" matches all three senders 08120 to 08122. They are offered as items
    // while the typed text stays in the edit field.
    page.SuggestMobileNumbers();
    QStringList items;
    for (int i = 0; i < numbers->count(); ++i)
        items << numbers->itemText(i);
    EXPECT_EQ(items, (QStringList{"08120", "08121", "08122"}));
    EXPECT_EQ(numbers->currentText(), QStringLiteral("0812"));

    // Emptied, the box forgets them.
    numbers->clearEditText();
    EXPECT_EQ(numbers->count(), 0);
}

QUELVO_DATABASE_SUITE(ListJourney);

} // namespace
