// Journeys through the import and export dialog: a workbook or a table of
// another database as source, field links chosen in the drop-down lists,
// and the rows the gateway's tables get.
#include "desktop/dialogs/importexport/formimportphonebook.h"

#include "desktop/dialogs/common/background_call.h"

#include "desktop/main/coreprop.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/rows_model.h"
#include "desktop/widget_test.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/settings/programsettings.h"
#include "store/db/db_connection.h"
#include "store/db/scratch_database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUuid>

#include <xlsxwriter.h>

#include <ostream>

namespace {

// Each file-based case that needs a workbook opens this .xls; its "Contacts" sheet comes first and
// its "Messages" sheet has a MOBILE and a TEXT column, as the tests below expect.
QString XlsFixture() { return QStringLiteral(QUELVO_TEST_DATA_DIR "/spreadsheet/import_fixture.xls"); }

// Each test gets its own temporary directory holding a gateway SQLite database made from the
// schema file. The shared context points at that connection, at a fresh object container and at
// fresh settings, so no state carries over between tests.
class ImportDialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Set before any dialog opens, so every test's dialog sees the same reader path. The .xls
        // cases, including the text file named .xls, read their workbooks with this variable in
        // place.
        qputenv("QUELVO_XLS_READER", QUELVO_XLS_READER_PATH);
        ASSERT_TRUE(m_dir.isValid());
        QString error;
        // An ASSERT here ends SetUp, and gtest then skips the test body. A schema failure
        // therefore fails the test at this step, not in a later query.
        ASSERT_TRUE(TVScratchDatabase::CreateSQLite(m_dir.filePath("quelvo.db"),
                                                    QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error))
            << error.toStdString();
        ASSERT_TRUE(m_connection.Open(QStringLiteral("Driver=QSQLITE;Database=") + m_dir.filePath("quelvo.db"),
                                      QStringLiteral("desktop")));
        m_context.SetConnection(&m_connection);
        m_context.SetContainer(&m_container);
        m_context.SetSettings(&m_settings);
        // Exactly one group and one device exist. The contact test counts the group list as 1, and
        // DEV1 is the device code every imported outbox row is expected to carry.
        Exec("INSERT INTO CONTACTGROUP (CONTACTGROUPID, CONTACTNAME) VALUES ('G1', 'Friends')");
        Exec("INSERT INTO SMSSERVICE (DEVICECODE) VALUES ('DEV1')");
    }

    // Closes the gateway connection before the base class tears down; the temporary directory
    // holding the file is removed after that, when the fixture is destroyed.
    void TearDown() override
    {
        m_connection.Close();
        WidgetTest::TearDown();
    }

    // The key is a workbook path for the file modes, a connection string for the database modes,
    // or empty when the dialog should start without a source. The dialog has no parent widget.
    std::unique_ptr<TFormImportPhonebook> Open(FormMode mode, const QString &key)
    {
        return TForm0::Create<TFormImportPhonebook>(nullptr, {}, key, mode, &m_context);
    }

    // An SQLite database of another application, made by the statements.
    static bool OtherDatabase(const QString &file, std::initializer_list<const char *> statements)
    {
        // An empty statement list only opens the file; SetUp of ImportDialogFromTable uses this to
        // get an empty source database. After the first failing statement, made is false and the
        // remaining statements are not run.
        bool made = true;
        {
            // The inner scope destroys the QSqlDatabase and QSqlQuery handles before
            // removeDatabase below. Qt warns that a connection is still in use when handles
            // outlive its removal.
            QSqlDatabase arrange = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("arrange"));
            arrange.setDatabaseName(file);
            made = arrange.open();
            QSqlQuery query(arrange);
            for (const char *sql : statements) {
                if (made && !query.exec(QString::fromLatin1(sql))) {
                    ADD_FAILURE() << sql << ": " << query.lastError().text().toStdString();
                    made = false;
                }
            }
        }
        // Frees the connection name "arrange" once the handles are gone, so OtherDatabase can be
        // called again in the same test.
        QSqlDatabase::removeDatabase(QStringLiteral("arrange"));
        return made;
    }

    // Runs the statement on the gateway's own connection. A failure is recorded but the test goes
    // on.
    void Exec(const QString &sql)
    {
        QSqlQuery query(m_connection.Database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    }

    // Returns the first column of every result row as text, in the order the query yields them.
    // The tests join several fields with '|' so that one string per row carries the whole row.
    QStringList Column(const QString &sql)
    {
        QSqlQuery query(m_connection.Database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        QStringList values;
        while (query.next())
            values.append(query.value(0).toString());
        return values;
    }

    // An ASSERT in this void helper only returns from the helper. Callers that must stop on a
    // missing combo or entry wrap the call in ASSERT_NO_FATAL_FAILURE.
    static void Choose(QWidget &dialog, const char *combo, const QString &text)
    {
        auto *box = dialog.findChild<QComboBox *>(QString::fromLatin1(combo));
        ASSERT_NE(box, nullptr) << combo;
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << combo << ": " << text.toStdString();
        // setCurrentIndex does not emit activated, because Qt emits that signal only on user
        // interaction. Emitting it by hand makes the dialog react as it would to a user's choice.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // Only finds QToolButton children. Push buttons such as ButtonStopImport are clicked directly
    // with QTest.
    static void Click(QWidget &dialog, const char *button)
    {
        auto *tool = dialog.findChild<QToolButton *>(QString::fromLatin1(button));
        ASSERT_NE(tool, nullptr) << button;
        QTest::mouseClick(tool, Qt::LeftButton);
    }

    // Links the source's number and message fields (the fixture's message
    // sheet unless told) and imports it, answering the report.
    static void ImportMessages(TFormImportPhonebook &dialog, const QString &mobile = QStringLiteral("MOBILE"),
                               const QString &text = QStringLiteral("TEXT"))
    {
        Choose(dialog, "ComboBoxSF_MobileNumber", mobile);
        Choose(dialog, "ComboBoxSF_SMSMessage", text);
        // The spy is created before the click so that an import which ends inside the click
        // handler is still counted.
        QSignalSpy finished(&dialog, &TFormImportPhonebook::ImportFinished);
        // The report box appears during the import, so its answer has to be queued before the
        // click.
        MessageBox::setNextAnswer(MessageBox::Button::Ok);
        Click(dialog, "ToolButtonSendSMS");
        // Checks the count first because QSignalSpy::wait only waits for a new emission and would
        // time out on an import that has already finished.
        ASSERT_TRUE(finished.count() == 1 || finished.wait(60000));
    }

    QTemporaryDir m_dir;
    TVDBConnection m_connection;
    TVGSMObjectContainer m_container;
    TVProgramSettings_Vantrel20 m_settings;
    TVCoreProp m_context;
};

// The fixture's contact sheet has three data rows. One is valid, one has a number the dialog
// rejects, and one has no number. The checked group should receive only the contact that was
// added.
TEST_F(ImportDialogTest, ImportsContactsFromAWorkbookIntoThePhonebookAndTheCheckedGroup)
{
    // FormMode::ImportContactsFromFile sets the "Import from Excel File" title and opens on the
    // workbook's first sheet.
    const auto dialog = Open(FormMode::ImportContactsFromFile, XlsFixture());
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import from Excel File"));
    auto *sheets = dialog->findChild<QComboBox *>(QStringLiteral("ComboBoxTableNames"));
    ASSERT_NE(sheets, nullptr);
    EXPECT_EQ(sheets->currentText(), QStringLiteral("Contacts"));
    // GetSourceTable holds the rows the grid shows; three is the whole sheet here, which is below
    // the preview limit.
    EXPECT_EQ(dialog->GetSourceTable().rows.size(), 3);

    // Without the two required links nothing is imported.
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    // With no links chosen, the click produces only the error box, so MessageBox::calls() holds
    // one entry.
    Click(*dialog, "ToolButtonImportPhonebookContact");
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_EQ(MessageBox::calls()[0].text,
              QStringLiteral("Error: Field Link 'Contact Name' and 'Mobile Number' is not set."));

    // City is optional; only the contact name and the mobile number are required, as the first
    // error text says.
    Choose(*dialog, "ComboBoxSFContact_ContactName", QStringLiteral("Name"));
    Choose(*dialog, "ComboBoxSFContact_MobileNumber", QStringLiteral("Mobile"));
    Choose(*dialog, "ComboBoxSFContact_City", QStringLiteral("City"));
    auto *groups = dialog->findChild<QListWidget *>(QStringLiteral("CheckListBoxGroupList"));
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->count(), 1);
    // Checking the single group makes the import also add members to CONTACTGROUPMEMBER.
    groups->item(0)->setCheckState(Qt::Checked);

    QSignalSpy finished(dialog.get(), &TFormImportPhonebook::ImportFinished);
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    Click(*dialog, "ToolButtonImportPhonebookContact");
    // The import may run in the background or may already have ended inside the click; either
    // outcome is accepted, but it must not be neither.
    EXPECT_TRUE(dialog->IsImportRunning() || finished.count() == 1);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(30000));

    // Only the valid row reaches PHONEBOOK, with its city from the linked column.
    EXPECT_EQ(Column("SELECT CONTACTNAME || '|' || MOBILENUMBER || '|' || CITY FROM PHONEBOOK"),
              QStringList{"Ann O'Neil|6281234567|Jakarta"});
    EXPECT_EQ(Column("SELECT p.CONTACTNAME FROM CONTACTGROUPMEMBER m JOIN PHONEBOOK p ON p.CONTACTID = m.CONTACTID"),
              QStringList{"Ann O'Neil"});
    ASSERT_EQ(MessageBox::calls().size(), 2);
    EXPECT_EQ(MessageBox::calls()[1].caption, QStringLiteral("Import Phonebook Contact"));
    // Skipped rows are numbered as sheet rows with the header as row 1, so data rows 2 and 3 are
    // reported as rows 3 and 4.
    EXPECT_EQ(MessageBox::calls()[1].text,
              QStringLiteral("1 new contact(s) suscessfully added to Phonebook.\n"
                             "1 contact(s) suscessfully add to selected Group.\n"
                             "\n2 row(s) skipped:\nrow 3: \"+62 (812) 555-01\" is not a mobile number\n"
                             "row 4: no mobile number"));
    // The main window hears that the phonebook changed.
    EXPECT_EQ(m_container.GetResultCount(), 1);
}

// Message imports read the chosen sheet; choosing "Messages" reloads the source table with that
// sheet's header as the field names.
TEST_F(ImportDialogTest, ImportsMessagesFromTheChosenSheet)
{
    const auto dialog = Open(FormMode::ImportSmsFromFile, XlsFixture());
    ASSERT_TRUE(dialog->IsReady());
    Choose(*dialog, "ComboBoxTableNames", QStringLiteral("Messages"));
    EXPECT_EQ(dialog->GetSourceTable().fieldNames, (QStringList{"MOBILE", "TEXT"}));

    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    // With no field links, ToolButtonSendSMS only shows the error box and creates nothing.
    Click(*dialog, "ToolButtonSendSMS");
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_EQ(MessageBox::calls()[0].text, QStringLiteral("Error: 'Field Link' is not set. Please set the 'Field Link'"));

    // Links MOBILE and TEXT and runs the import. Two rows become outbox entries and the row
    // without a number is reported as row 3.
    ImportMessages(*dialog);
    ASSERT_EQ(MessageBox::calls().size(), 2);
    EXPECT_EQ(MessageBox::calls()[1].caption, QStringLiteral("Import SMS Outbox"));
    EXPECT_EQ(MessageBox::calls()[1].text,
              QStringLiteral("2 SMS Outbox has been created.\n1 row(s) skipped:\nrow 3: no mobile number"));
    EXPECT_EQ(Column("SELECT RECIPIENT FROM OUTBOXRECIPIENT ORDER BY RECIPIENT"),
              (QStringList{"0812345678", "628111222333"}));
    // Every created message carries the file import's subject and the only device code inserted in
    // SetUp.
    EXPECT_EQ(Column("SELECT DISTINCT SUBJECT || '|' || DEVICECODE FROM OUTBOXMASTER"),
              QStringList{"Import SMS Wizard from Excel File|DEV1"});
}


// A sheet longer than the grid's preview: the grid shows its first records,
// the title tells how many the sheet holds once they are counted, and the
// import stores every one of them.
TEST_F(ImportDialogTest, GridPreviewsTheFirstRecordsAndTheImportReadsTheWholeSheet)
{
    // Exceeds the preview by 234 rows, so the grid is cut short while the count, the report and
    // the stored rows must reach all records.
    constexpr int records = TVWorkbookPreviews::kRecords + 234;
    const QString path = m_dir.filePath("many.xlsx");
    {
        // QFile::encodeName gives the path in the file system's encoding, which libxlsxwriter's C
        // API expects as a char string.
        const QByteArray file = QFile::encodeName(path);
        lxw_workbook *book = workbook_new(file.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Messages");
        worksheet_write_string(sheet, 0, 0, "MOBILE", nullptr);
        worksheet_write_string(sheet, 0, 1, "TEXT", nullptr);
        for (int r = 1; r <= records; ++r) {
            // Writes the phone as a numeric cell. The recipient query below expects it back as the
            // plain integer text of 6281200000 + r, with no decimal part.
            worksheet_write_number(sheet, lxw_row_t(r), 0, 6281200000.0 + r, nullptr);
            const QByteArray text = "Message " + QByteArray::number(r);
            worksheet_write_string(sheet, lxw_row_t(r), 1, text.constData(), nullptr);
        }
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    // release() and the owner both refer to the same dialog; the raw pointer feeds the spy while
    // owner deletes the dialog at the end of the test.
    auto *dialog = Open(FormMode::ImportSmsFromFile, path).release();
    const std::unique_ptr<TFormImportPhonebook> owner(dialog);
    // Counting can finish after Open returns, so the spy is attached right away and the check at
    // 338 accepts either an earlier or a later emission.
    QSignalSpy counted(dialog, &TFormImportPhonebook::SourceCounted);
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_EQ(dialog->GetSourceTable().fieldNames, (QStringList{"MOBILE", "TEXT"}));
    ASSERT_EQ(dialog->GetSourceTable().rows.size(), TVWorkbookPreviews::kRecords);
    EXPECT_EQ(TVSpreadsheetReader::TextOf(dialog->GetSourceTable().rows.last().value(1)),
              QStringLiteral("Message %1").arg(TVWorkbookPreviews::kRecords));
    auto *dataSet = dialog->findChild<QGroupBox *>(QStringLiteral("GroupBoxDataSet"));
    ASSERT_NE(dataSet, nullptr);
    // The group box title only shows the full record count after SourceCounted; before that the
    // grid holds just kRecords rows.
    ASSERT_TRUE(counted.count() == 1 || counted.wait(30000));
    EXPECT_EQ(dataSet->title(), QStringLiteral("DataSet (%1 record)").arg(records));

    ImportMessages(*dialog);
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_EQ(MessageBox::calls()[0].text, QStringLiteral("%1 SMS Outbox has been created.").arg(records));
    EXPECT_EQ(Column("SELECT COUNT(*) FROM OUTBOXMASTER"), QStringList{QString::number(records)});
    // The last record lies past the preview and is still stored, with its numeric cell as the
    // recipient.
    EXPECT_EQ(Column("SELECT RECIPIENT FROM OUTBOXRECIPIENT r JOIN OUTBOXMASTER m ON m.OUTBOXID = r.OUTBOXID "
                     "WHERE m.SMSMESSAGE = 'Message " + QString::number(records) + "'"),
              QStringList{QString::number(6281200000LL + records)});
}

// Profile P1 sets priority -1, flash on, long off, encoding 2, status request on, reply off and
// variables off. The menus must start from these values, and the stored messages must carry the
// user's later changes instead.
TEST_F(ImportDialogTest, TheMenusStartFromTheProfileAndSetTheImportedMessages)
{
    // SetUseCustomSMSProfile and SetSMSProfileID below point the settings at this row before the
    // dialog opens, so the menus read it during construction.
    Exec("INSERT INTO SMSPROFILE (SMSPROFILEID, SMSPROFILENAME, FLASHSMS, LONGSMS, PRIORITY, REQUESTREPLY, "
         "CHARENCODING, STATUSREQUEST, USEVARIABLE) VALUES ('P1', 'Shop', 1, 0, -1, 0, 2, 1, 0)");
    m_settings.SetUseCustomSMSProfile(true);
    m_settings.SetSMSProfileID(QStringLiteral("P1"));
    const auto dialog = Open(FormMode::ImportSmsFromFile, XlsFixture());
    ASSERT_TRUE(dialog->IsReady());
    const auto item = [&](const char *name) {
        auto *action = dialog->findChild<QAction *>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    };
    // Lists every checkable menu action; only those checked after opening are collected, in this
    // order.
    const char *const all[] = {"Highest1", "Higher1", "Normal1", "Lower1", "Lowest1", "FlashSMS1", "LongSMS1",
                               "UseVariable1", "GSM7bit1", "AnsiStringOctet8bit1", "UCS216bit1", "Auto1",
                               "DeliveryReport1", "Requestreply1"};
    QStringList checked;
    for (const char *name : all) {
        if (QAction *action = item(name); action && action->isChecked())
            checked.append(QString::fromLatin1(name));
    }
    // From the profile: priority -1 checks Lower1, encoding 2 checks UCS216bit1, flash 1 checks
    // FlashSMS1, and status request 1 checks DeliveryReport1.
    EXPECT_EQ(checked, (QStringList{"Lower1", "FlashSMS1", "UCS216bit1", "DeliveryReport1"}));

    // The user's choices, not the profile's, go with the messages.
    for (const char *name : {"Highest1", "FlashSMS1", "GSM7bit1", "Requestreply1"}) {
        // Triggering toggles a checkable action. FlashSMS1 goes from checked to unchecked, while
        // Highest1, GSM7bit1 and Requestreply1 become checked.
        if (QAction *action = item(name))
            action->trigger();
    }
    // The menus are set before the sheet is chosen; the choices must survive the sheet reload.
    Choose(*dialog, "ComboBoxTableNames", QStringLiteral("Messages"));
    ImportMessages(*dialog);
    // Expected: Highest stores priority 2, GSM7bit stores encoding 0, and flash turns to 0 and
    // reply to 1, while long, status request and variables keep the profile's 0, 1 and 0.
    EXPECT_EQ(Column("SELECT DISTINCT PRIORITY || '|' || FLASHSMS || '|' || LONGSMS || '|' || CHARENCODING || '|' || "
                     "STATUSREQUEST || '|' || REQUESTREPLY || '|' || USEVARIABLE FROM OUTBOXMASTER"),
              QStringList{"2|0|0|0|1|1|0"});
}

// An existing phonebook row shares its number with the first data row. With the overwrite box
// checked, that row is updated in place, a second row is added and a third is refused.
TEST_F(ImportDialogTest, ImportsContactsFromAnXlsxWorkbookUpdatingAKnownNumber)
{
    // The row exists before the dialog opens, so the import has to match the sheet's number
    // against stored rows.
    Exec("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES ('C1', 'Old name', '6281111')");
    const QString path = m_dir.filePath("contacts.xlsx");
    {
        const QByteArray file = QFile::encodeName(path);
        lxw_workbook *book = workbook_new(file.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Phonebook");
        worksheet_write_string(sheet, 0, 0, "Full name", nullptr);
        worksheet_write_string(sheet, 0, 1, "Phone", nullptr);
        worksheet_write_string(sheet, 0, 2, "Town", nullptr);
        worksheet_write_string(sheet, 1, 0, "Dewi", nullptr);
        // A numeric cell that must match the stored text number '6281111' for the update to
        // happen.
        worksheet_write_number(sheet, 1, 1, 6281111, nullptr);
        worksheet_write_string(sheet, 1, 2, "Surabaya", nullptr);
        worksheet_write_string(sheet, 2, 0, "Eka", nullptr);
        worksheet_write_string(sheet, 2, 1, "6282222", nullptr);
        worksheet_write_string(sheet, 3, 0, "Fajar", nullptr);
        worksheet_write_string(sheet, 3, 1, "not known", nullptr);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    const auto dialog = Open(FormMode::ImportContactsFromFile, path);
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_EQ(dialog->GetSourceTable().fieldNames, (QStringList{"Full name", "Phone", "Town"}));
    Choose(*dialog, "ComboBoxSFContact_ContactName", QStringLiteral("Full name"));
    Choose(*dialog, "ComboBoxSFContact_MobileNumber", QStringLiteral("Phone"));
    Choose(*dialog, "ComboBoxSFContact_City", QStringLiteral("Town"));
    auto *overwrite = dialog->findChild<QCheckBox *>(QStringLiteral("CheckBoxPhonbookContactEnabledOverwrite"));
    ASSERT_NE(overwrite, nullptr);
    // Without this box the known number would not be updated; this test only covers the checked
    // case.
    overwrite->setChecked(true);

    QSignalSpy finished(dialog.get(), &TFormImportPhonebook::ImportFinished);
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    Click(*dialog, "ToolButtonImportPhonebookContact");
    ASSERT_TRUE(finished.count() == 1 || finished.wait(30000));
    // The known number keeps its row and takes the sheet's values.
    EXPECT_EQ(Column("SELECT CONTACTNAME || '|' || COALESCE(CITY, '') FROM PHONEBOOK WHERE CONTACTID = 'C1'"),
              QStringList{"Dewi|Surabaya"});
    // "Old name" is gone and only two rows exist, so the known number was updated rather than
    // added twice.
    EXPECT_EQ(Column("SELECT CONTACTNAME FROM PHONEBOOK ORDER BY CONTACTNAME"), (QStringList{"Dewi", "Eka"}));
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_EQ(MessageBox::calls()[0].text,
              QStringLiteral("1 new contact(s) suscessfully added to Phonebook.\n"
                             "1 contact(s) suscessfully updated to Phonebook.\n"
                             "\n1 row(s) skipped:\nrow 4: \"not known\" is not a mobile number"));
}

// A 20000-row sheet makes the import last long enough to press Stop while it runs. The report then
// names the last row handled, and the phonebook holds exactly the rows before it.
TEST_F(ImportDialogTest, StopEndsALongContactImportAndTheReportSaysHowFarItGot)
{
    constexpr int records = 20000;
    const QString path = m_dir.filePath("long.xlsx");
    {
        const QByteArray file = QFile::encodeName(path);
        // constant_memory makes libxlsxwriter flush each row as it is written, which keeps memory
        // low; it requires rows to be written in increasing order, as the loop does.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(file.constData(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Phonebook");
        worksheet_write_string(sheet, 0, 0, "Name", nullptr);
        worksheet_write_string(sheet, 0, 1, "Phone", nullptr);
        for (int r = 1; r <= records; ++r) {
            const QByteArray name = "Contact " + QByteArray::number(r);
            worksheet_write_string(sheet, lxw_row_t(r), 0, name.constData(), nullptr);
            worksheet_write_number(sheet, lxw_row_t(r), 1, 6281200000.0 + r, nullptr);
        }
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    const auto dialog = Open(FormMode::ImportContactsFromFile, path);
    ASSERT_TRUE(dialog->IsReady());
    Choose(*dialog, "ComboBoxSFContact_ContactName", QStringLiteral("Name"));
    Choose(*dialog, "ComboBoxSFContact_MobileNumber", QStringLiteral("Phone"));

    QSignalSpy finished(dialog.get(), &TFormImportPhonebook::ImportFinished);
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    Click(*dialog, "ToolButtonImportPhonebookContact");
    auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("ProgressBarImport"));
    auto *stop = dialog->findChild<QPushButton *>(QStringLiteral("ButtonStopImport"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(stop, nullptr);
    // The window stays responsive: the bar moves while the job runs.
    QDeadlineTimer deadline(std::chrono::seconds(60));
    // Waits until the bar reaches 5, the import ends, or 60 seconds pass; the bar moving while
    // this loop runs is the evidence that the job does not block the window.
    while (finished.count() == 0 && bar->value() < 5 && !deadline.hasExpired())
        QTest::qWait(10);
    // An import that finished before Stop could be pressed leaves nothing to test, so the test
    // stops here.
    ASSERT_EQ(finished.count(), 0) << "the import ended before Stop";
    EXPECT_TRUE(stop->isVisibleTo(dialog.get()));
    // Stop is a QPushButton, so the QToolButton-only Click helper is not used.
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(60000));

    ASSERT_EQ(MessageBox::calls().size(), 1);
    const QString report = MessageBox::calls()[0].text;
    // The report must have exactly this shape: an added count, a blank line, then the stop row. No
    // skipped-row section and no update line may appear.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+) new contact\\(s\\) suscessfully added to Phonebook\\.\n\n"
                                          "The import was stopped after row (\\d+); the rows after it were not "
                                          "imported\\.$"))
            .match(report);
    ASSERT_TRUE(match.hasMatch()) << report.toStdString();
    const int added = match.captured(1).toInt();
    EXPECT_LT(added, records);
    // Every row up to the one named is in the phonebook, none after it.
    EXPECT_EQ(added, match.captured(2).toInt() - 1);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM PHONEBOOK"), QStringList{QString::number(added)});
    EXPECT_FALSE(dialog->IsImportRunning());
}

// One refused file: name labels the case, fileName picks the extension, bytes are the file's
// contents, and textStart is the start of the refusal text.
struct UnreadableCase {
    const char *name;
    const char *fileName;
    QByteArray bytes;
    const char *textStart;
};

// gtest prints the case by its name, so failure output and test names do not dump the raw bytes.
void PrintTo(const UnreadableCase &c, std::ostream *os) { *os << c.name; }

class ImportDialogUnreadable : public ImportDialogTest, public ::testing::WithParamInterface<UnreadableCase> {};

// The refusal happens while the dialog is being created. Its answer is therefore queued before
// Open, and the dialog comes back not ready with exactly one critical box shown.
TEST_P(ImportDialogUnreadable, SaysWhyAndIsNotShown)
{
    const UnreadableCase &c = GetParam();
    const QString path = m_dir.filePath(QString::fromLatin1(c.fileName));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    // Queued ahead of Open because the box is raised from inside Create.
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    const auto dialog = Open(FormMode::ImportContactsFromFile, path);
    EXPECT_FALSE(dialog->IsReady());
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_TRUE(MessageBox::calls()[0].text.startsWith(QString::fromUtf8(c.textStart)))
        << MessageBox::calls()[0].text.toStdString();
    EXPECT_EQ(MessageBox::calls()[0].icon, QMessageBox::Critical);
}

// The .xlsm case is refused by its extension alone. The text file named .xls passes that check but
// fails in the reader, whose message follows the generic could-not-open text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportDialogUnreadable,
    ::testing::Values(UnreadableCase{"MacroWorkbook", "list.xlsm", "x",
                                     "Files of type .xlsm cannot be imported; only .xls and .xlsx workbooks can."},
                      UnreadableCase{"TextCalledXls", "list.xls", "Name,Mobile\n",
                                     "File could not be opened/processed.\nPlease close the file if it is being "
                                     "opened from another application.\n\nnot an Excel 97-2003 workbook (.xls)"}),
    [](const ::testing::TestParamInfo<UnreadableCase> &info) { return std::string(info.param.name); });

// A file the dialog cannot read is refused in a box over the window that
// opened the dialog, which is not shown yet.
TEST_F(ImportDialogTest, AFileItCannotReadIsRefusedOverTheWindowThatOpenedIt)
{
    // A .csv extension is refused before its contents are read.
    const QString path = m_dir.filePath(QStringLiteral("contacts.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name,Mobile\nAnn,0812\n");
    file.close();
    // A shown owner with its own geometry; the refusal box must be placed over this widget, since
    // the dialog itself is not shown yet.
    QWidget owner;
    owner.setGeometry(200, 150, 700, 500);
    owner.show();
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    const auto dialog =
        TForm0::Create<TFormImportPhonebook>(&owner, {}, path, FormMode::ImportContactsFromFile, &m_context);
    EXPECT_FALSE(dialog->IsReady());
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_TRUE(MessageBox::calls()[0].text.startsWith(QStringLiteral("Files of type .csv cannot be imported")))
        << MessageBox::calls()[0].text.toStdString();
    // MessageBox::calls() records the widget each box was shown over; the owner must be that
    // widget.
    EXPECT_EQ(MessageBox::calls()[0].over, &owner);
}

// "..." beside the connection string builds it in the connection dialog,
// then lists the tables of that database: the user's tables, not those a
// full-text index keeps for itself.
TEST_F(ImportDialogTest, TheButtonBesideTheConnectionStringBuildsItInTheConnectionDialog)
{
    // FTS5 keeps shadow tables of its own next to a virtual table. The list must hold only the
    // virtual table and the plain table, sorted by name.
    const QString target = m_dir.filePath("source.db");
    ASSERT_TRUE(OtherDatabase(target, {"CREATE TABLE numbers (phone TEXT, body TEXT)",
                                       "CREATE VIRTUAL TABLE notes USING fts5(body)"}));
    const auto dialog = Open(FormMode::ImportSmsFromDatabase, QString());
    ASSERT_TRUE(dialog->IsReady());
    dialog->show();
    QStringList opened;
    // Answers the modal form opened by the button: it fills EditSQLiteFile with the target and
    // accepts. It rejects when that field is missing, so the checks below fail instead of the test
    // hanging.
    RunModalWith([&](TForm0 &connection) {
        opened << connection.objectName();
        auto *file = connection.findChild<QLineEdit *>(QStringLiteral("EditSQLiteFile"));
        if (!file)
            return int(QDialog::Rejected);
        file->setText(target);
        return int(QDialog::Accepted);
    });
    auto *button = dialog->findChild<QPushButton *>(QStringLiteral("ButtonCreateConnectionString"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(opened, QStringList{QStringLiteral("FormDBConnection")});
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("EditConnectionString"))->text(),
              QStringLiteral("Driver=QSQLITE;Database=") + target);
    auto *tables = dialog->findChild<QComboBox *>(QStringLiteral("ComboBoxTableNames"));
    QStringList names;
    for (int i = 0; i < tables->count(); ++i)
        names << tables->itemText(i);
    // Only the user's two tables are listed, sorted by name; no FTS5 shadow table appears.
    EXPECT_EQ(names, (QStringList{QStringLiteral("notes"), QStringLiteral("numbers")}));
    EXPECT_TRUE(MessageBox::calls().isEmpty());
}

// Exports one found message into a plain table of another SQLite database through chosen
// destination-field links. Then it reads the row back over a separate connection.
TEST_F(ImportDialogTest, ExportsFoundMessagesIntoATableOfAnotherDatabase)
{
    const QString target = m_dir.filePath("target.db");
    ASSERT_TRUE(OtherDatabase(target, {"CREATE TABLE archive (phone TEXT, body TEXT, sent TEXT)"}));
    const auto dialog = Open(FormMode::ExportSmsToDatabase, QStringLiteral("Driver=QSQLITE;Database=") + target);
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export SMS to Database"));
    auto *pages = dialog->findChild<QTabWidget *>(QStringLiteral("PageControlMain"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Destination"));
    // The found rows as the job reads them again on the gateway's database.
    TVViewQuery found;
    // The found data set is a statement with bound values, so the job runs it again on the
    // gateway's connection rather than taking rows from the grid.
    found.statement = {QStringLiteral("SELECT ? AS MOBILENUMBER, ? AS SMSMESSAGE, ? AS SMSDATE"),
                       {QStringLiteral("0811"), QStringLiteral("Hi"), QStringLiteral("2024-02-29 13:45:10")}};
    dialog->SetExportDataSet(found);
    Choose(*dialog, "ComboBoxTableNames", QStringLiteral("archive"));
    Choose(*dialog, "ComboBoxExportSMSDestField_MobileNumber", QStringLiteral("phone"));
    Choose(*dialog, "ComboBoxExportSMSDestField_SMSMessage", QStringLiteral("body"));
    Choose(*dialog, "ComboBoxExportSMSDestField_Date", QStringLiteral("sent"));
    QSignalSpy finished(dialog.get(), &TFormImportPhonebook::ImportFinished);
    Click(*dialog, "ToolButtonExportSMS");
    // The export needs no answer, so the test only waits for the finished signal and expects no
    // boxes.
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(MessageBox::calls().isEmpty()) << "a clean export says nothing";

    TVDBConnection other;
    ASSERT_TRUE(other.Open(QStringLiteral("Driver=QSQLITE;Database=") + target, QStringLiteral("check")));
    QSqlQuery query(other.Database());
    ASSERT_TRUE(query.exec("SELECT phone, body, sent FROM archive"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("0811"));
    EXPECT_EQ(query.value(1).toString(), QStringLiteral("Hi"));
    // Only checks that a date was written; its stored format is not fixed by this test.
    EXPECT_FALSE(query.value(2).toString().isEmpty());
    EXPECT_FALSE(query.next());
}

// Where the other database of an import from a table lives.
struct SourceDatabaseCase {
    const char *name;
    bool postgreSQL;
};

void PrintTo(const SourceDatabaseCase &c, std::ostream *os) { *os << c.name; }

// Runs each from-table test against a SQLite file in the temporary directory, or against a
// PostgreSQL server when QUELVO_TEST_PG holds a connection string. Each test gets a table under a
// fresh name.
class ImportDialogFromTable : public ImportDialogTest, public ::testing::WithParamInterface<SourceDatabaseCase> {
protected:
    void SetUp() override
    {
        ImportDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        if (GetParam().postgreSQL) {
            // Without the variable the PostgreSQL case is skipped in SetUp, so the test body never
            // runs.
            m_sourceString = qEnvironmentVariable("QUELVO_TEST_PG");
            if (m_sourceString.isEmpty())
                GTEST_SKIP() << "QUELVO_TEST_PG is not set; PostgreSQL rows skipped";
        } else {
            ASSERT_TRUE(OtherDatabase(m_dir.filePath("source.db"), {}));
            m_sourceString = QStringLiteral("Driver=QSQLITE;Database=") + m_dir.filePath("source.db");
        }
        // Tests run side by side on one server: the table has a name of its own.
        m_table = QStringLiteral("import_source_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // QUuid::Id128 gives 32 hex digits with no braces or dashes; the first 12 keep the table
        // name a valid identifier.
        ASSERT_TRUE(m_source.Open(m_sourceString, QStringLiteral("arrange")))
            << m_source.GetLastError().text.toStdString();
    }

    // The table is dropped before the connection closes. IF EXISTS covers the test that already
    // dropped it itself.
    void TearDown() override
    {
        // SetUp can end before m_source is opened, as with a skip; then there is nothing to drop.
        if (m_source.IsOpen())
            QSqlQuery(m_source.Database()).exec(QStringLiteral("DROP TABLE IF EXISTS ") + m_table);
        m_source.Close();
        ImportDialogTest::TearDown();
    }

    // For example, n = 5 gives "08121000005" and "Message 5"; each row's phone and text can be
    // rebuilt from n alone for the expected list.
    static QString Phone(int n) { return QStringLiteral("0812%1").arg(1000000 + n); }
    static QString Text(int n) { return QStringLiteral("Message %1").arg(n); }

    // Rows 1 to rows: a phone and a message each; the rows in noNumber have
    // no phone.
    void MakeTable(int rows, const QList<int> &noNumber)
    {
        // One transaction and one prepared insert keep thousands of rows fast on both servers.
        QSqlDatabase db = m_source.Database();
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE %1 (phone VARCHAR(20), body VARCHAR(40))").arg(m_table)))
            << query.lastError().text().toStdString();
        // ASSERTs inside this helper only leave the helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(db.transaction());
        ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO %1 (phone, body) VALUES (?, ?)").arg(m_table)));
        for (int n = 1; n <= rows; ++n) {
            // A null QVariant binds SQL NULL, giving the rows in noNumber no phone.
            query.addBindValue(noNumber.contains(n) ? QVariant() : QVariant(Phone(n)));
            query.addBindValue(Text(n));
            ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        }
        ASSERT_TRUE(db.commit());
    }

    QString m_sourceString;
    QString m_table;
    TVDBConnection m_source;
};

// A table longer than the grid's preview: connecting, listing and reading
// run off the window's thread, the grid shows the first rows, the title
// tells how many the table holds once counted, and the import stores every
// row in the table's order, the rows past the preview with their numbers.
TEST_P(ImportDialogFromTable, TheGridPreviewsTheFirstRowsAndTheImportStoresEveryRow)
{
    // 500 rows past the preview, with rows 1200 and the last one lacking a phone. The grid, the
    // count, the report and the stored order are all checked against this table.
    constexpr int rows = TVSourcePreview::kRecords + 500;
    ASSERT_NO_FATAL_FAILURE(MakeTable(rows, {1200, rows}));
    // StartedSoFar counts background calls. A higher count after Open shows that connecting and
    // listing went through them rather than the window's thread.
    const int startedBefore = TVBackgroundCalls::StartedSoFar();
    const auto dialog = Open(FormMode::ImportSmsFromDatabase, m_sourceString);
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_GT(TVBackgroundCalls::StartedSoFar(), startedBefore) << "the database is reached off the window's thread";
    QSignalSpy counted(dialog.get(), &TFormImportPhonebook::SourceCounted);
    Choose(*dialog, "ComboBoxTableNames", m_table);

    const TVSheetTable &shown = dialog->GetSourceTable();
    EXPECT_EQ(shown.fieldNames, (QStringList{"phone", "body"}));
    ASSERT_EQ(shown.rows.size(), TVSourcePreview::kRecords);
    EXPECT_EQ(TVSpreadsheetReader::TextOf(shown.rows.first().value(1)), Text(1));
    EXPECT_EQ(TVSpreadsheetReader::TextOf(shown.rows.last().value(1)), Text(TVSourcePreview::kRecords));
    auto *dataSet = dialog->findChild<QGroupBox *>(QStringLiteral("GroupBoxDataSet"));
    ASSERT_NE(dataSet, nullptr);
    ASSERT_TRUE(counted.count() == 1 || counted.wait(30000));
    EXPECT_EQ(dataSet->title(), QStringLiteral("DataSet (%1 record)").arg(rows));

    ASSERT_NO_FATAL_FAILURE(ImportMessages(*dialog, QStringLiteral("phone"), QStringLiteral("body")));
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_EQ(MessageBox::calls()[0].icon, QMessageBox::Information);
    // Skipped rows are numbered with the header as row 1, so data rows 1200 and rows are reported
    // as 1201 and rows + 1, and rows - 2 messages are created.
    EXPECT_EQ(MessageBox::calls()[0].text, QStringLiteral("%1 SMS Outbox has been created.\n2 row(s) skipped:\n"
                                                          "row 1201: no mobile number\nrow %2: no mobile number")
                                               .arg(rows - 2)
                                               .arg(rows + 1));
    QStringList expected;
    for (int n = 1; n <= rows; ++n) {
        if (n != 1200 && n != rows)
            expected << Text(n) + u'|' + Phone(n);
    }
    // rowid gives insertion order, so the stored messages must follow the table's order, including
    // the rows past the preview.
    EXPECT_EQ(Column("SELECT m.SMSMESSAGE || '|' || r.RECIPIENT FROM OUTBOXMASTER m "
                     "JOIN OUTBOXRECIPIENT r ON r.OUTBOXID = m.OUTBOXID ORDER BY m.rowid"),
              expected);
    EXPECT_EQ(Column("SELECT DISTINCT SUBJECT || '|' || DEVICECODE FROM OUTBOXMASTER"),
              QStringList{"Import SMS Wizard from Database|DEV1"});
}

// The job reads the table itself: a table gone since the grid showed it is
// a failure said as such, not the grid's rows passed off as the import.
TEST_P(ImportDialogFromTable, ATableThatCannotBeReadIsReportedAsAFailure)
{
    // Three rows fit in the preview. Dropping the table after the grid shows them proves that the
    // import reads the table again rather than reusing the grid.
    ASSERT_NO_FATAL_FAILURE(MakeTable(3, {}));
    const auto dialog = Open(FormMode::ImportSmsFromDatabase, m_sourceString);
    ASSERT_TRUE(dialog->IsReady());
    Choose(*dialog, "ComboBoxTableNames", m_table);
    ASSERT_EQ(dialog->GetSourceTable().rows.size(), 3);
    // Dropped through the test's own connection to the source, while the dialog keeps its grid
    // rows.
    QSqlQuery drop(m_source.Database());
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE ") + m_table)) << drop.lastError().text().toStdString();

    ASSERT_NO_FATAL_FAILURE(ImportMessages(*dialog, QStringLiteral("phone"), QStringLiteral("body")));
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_EQ(MessageBox::calls()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(MessageBox::calls()[0].caption, QStringLiteral("Import SMS Outbox"));
    EXPECT_EQ(MessageBox::calls()[0].text, QStringLiteral("the database has no table \"%1\"").arg(m_table));
    EXPECT_EQ(Column("SELECT COUNT(*) FROM OUTBOXMASTER"), QStringList{"0"});
}

// The PostgreSQL instantiation is always listed but skips in SetUp unless QUELVO_TEST_PG is set.
INSTANTIATE_TEST_SUITE_P(Sources, ImportDialogFromTable,
                         ::testing::Values(SourceDatabaseCase{"SQLite", false}, SourceDatabaseCase{"PostgreSQL", true}),
                         [](const ::testing::TestParamInfo<SourceDatabaseCase> &info) {
                             return std::string(info.param.name);
                         });

// Which parts each task shows.
struct LayoutCase {
    // Expected visibility for one mode. sendButton also covers the device panel, importButton also
    // covers the overwrite options, and groupPage is tab 1.
    const char *name;
    FormMode mode;
    bool smsLinks, contactLinks, exportLinks, groupPage, sendButton, importButton, exportButton;
};

void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

// Only the file modes need a workbook to reach the ready state; the database modes open with an
// empty key.
class ImportDialogLayout : public ImportDialogTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ImportDialogLayout, ShowsThePartsOfItsTask)
{
    const LayoutCase &c = GetParam();
    // The file modes get the fixture workbook; the database and export modes get an empty key and
    // still have to be ready.
    const auto dialog = Open(c.mode, c.mode == FormMode::ImportSmsFromFile || c.mode == FormMode::ImportContactsFromFile
                                         ? XlsFixture()
                                         : QString());
    ASSERT_TRUE(dialog->IsReady());
    // The dialog is never shown here, so isVisible would be false for every child; isVisibleTo
    // asks whether the child would be visible once the dialog is shown.
    const auto shown = [&](const char *name) {
        auto *widget = dialog->findChild<QWidget *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget && widget->isVisibleTo(dialog.get());
    };
    EXPECT_EQ(shown("GroupBoxFieldLinkImportSMS"), c.smsLinks);
    EXPECT_EQ(shown("GroupBoxFieldLinkPhonebookContact"), c.contactLinks);
    EXPECT_EQ(shown("GroupBoxFieldLinkExportSMS"), c.exportLinks);
    EXPECT_EQ(shown("ToolBarImportSMS"), c.sendButton);
    EXPECT_EQ(shown("PanelDevice_ComboBox"), c.sendButton);
    EXPECT_EQ(shown("ToolBarImportPhonebookContact"), c.importButton);
    EXPECT_EQ(shown("PanelImportPhonebookContactOverwriteOptions"), c.importButton);
    EXPECT_EQ(shown("ToolBarExportSMS"), c.exportButton);
    // The message toolbar is hidden in every mode.
    EXPECT_FALSE(shown("ToolBarSMSMessage"));
    auto *pages = dialog->findChild<QTabWidget *>(QStringLiteral("PageControlMain"));
    // The group page is only available for contact imports, and every mode starts on the first
    // tab.
    EXPECT_EQ(pages->isTabVisible(1), c.groupPage);
    EXPECT_EQ(pages->currentIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportDialogLayout,
    ::testing::Values(
        LayoutCase{"SmsFromFile", FormMode::ImportSmsFromFile, true, false, false, false, true, false, false},
        LayoutCase{"SmsFromDatabase", FormMode::ImportSmsFromDatabase, true, false, false, false, true, false, false},
        LayoutCase{"ContactsFromFile", FormMode::ImportContactsFromFile, false, true, false, true, false, true, false},
        LayoutCase{"ExportToDatabase", FormMode::ExportSmsToDatabase, false, false, true, false, false, false, true}),
    [](const ::testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

} // namespace
