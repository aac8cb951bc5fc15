// The "Export SMS" drop-down of the search page as the user drives it: the
// checks before anything is asked, and a found search written to a file on
// the export's own connection, then read back.

#include "window_journey_fixture.h"

#include "core/messages/folder_codes.h"
#include "desktop/data/views/message_view_model.h"
#include "desktop/data/spreadsheet/xlsx_reader.h"
#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/commands/export_commands.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/views/search_page.h"
#include "desktop/dialogs/importexport/formimportphonebook.h"
#include "store/db/db_transaction.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class ExportJourney : public WindowJourney {
protected:
    static const TVMessageViewModel &HeldRows(TVDataGrid &grid)
    {
        return *qobject_cast<TVMessageViewModel *>(grid.GetSourceModel());
    }

    // The dialogs the program registers: the database export is one.
    void SetUp() override
    {
        WindowJourney::SetUp();
        RegisterDesktopDialogs(m_registry);
    }

    TVExportCommands &Export() { return m_window->GetCommands().GetExportCommands(); }

    // Checks the folders and clicks Search.
    void Search(std::initializer_list<int> folders)
    {
        TVSearchPage &page = Explorer().GetSearchPage();
        for (int code : folders)
            page.GetFolderList()->item(code)->setCheckState(Qt::Checked);
        ClickSearch();
    }

    // count received messages "found n" from distinct senders, a minute
    // apart, in one transaction.
    QStringList AddFound(int count)
    {
        QStringList texts;
        TVDBTransaction batch(Db());
        for (int i = 0; i < count; ++i) {
            ReceivedMessage m = Received(QStringLiteral("{IN%1}").arg(i));
            m.sender = QStringLiteral("+4917%1").arg(i, 6, 10, QLatin1Char('0'));
            m.text = QStringLiteral("found %1").arg(i);
            m.stamp = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(60 * i);
            AddReceived(m);
            texts << m.sender + u'|' + m.text;
        }
        EXPECT_TRUE(batch.Commit()) << batch.GetError().text.toStdString();
        return texts;
    }

    // A database file with the table archive (phone, body) and one row.
    static QString MakeArchive(const QTemporaryDir &dir)
    {
        const QString target = dir.filePath(QStringLiteral("archive.db"));
        {
            QSqlDatabase arrange =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("archive-arrange"));
            arrange.setDatabaseName(target);
            EXPECT_TRUE(arrange.open());
            QSqlQuery query(arrange);
            EXPECT_TRUE(query.exec(QStringLiteral("CREATE TABLE archive (phone TEXT, body TEXT)")));
            EXPECT_TRUE(query.exec(QStringLiteral("INSERT INTO archive VALUES ('+1', 'kept')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("archive-arrange"));
        return target;
    }

    // "phone|body" of every row of the archive table.
    static QStringList ArchiveRows(const QString &target)
    {
        QStringList written;
        {
            QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("archive-check"));
            check.setDatabaseName(target);
            EXPECT_TRUE(check.open());
            QSqlQuery query(check);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT phone, body FROM archive")));
            while (query.next())
                written << query.value(0).toString() + u'|' + query.value(1).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("archive-check"));
        return written;
    }

    // "To Database (append)..." as the user drives the dialog: the
    // connection string of target typed and applied, the table archive and
    // its fields linked to the number and the text, Export clicked, and the
    // dialog closed once its job has ended.
    void ExportToArchive(const QString &target)
    {
        QStringList opened;
        RunModalWith([&](TForm0 &dialog) {
            opened << Opened(dialog);
            auto *connection = dialog.findChild<QLineEdit *>(QStringLiteral("EditConnectionString"));
            EXPECT_NE(connection, nullptr);
            if (!connection)
                return int(QDialog::Rejected);
            QTest::keyClicks(connection, QStringLiteral("Driver=QSQLITE;Database=") + target);
            QTest::keyClick(connection, Qt::Key_Return);
            for (const auto &[name, text] : {std::pair{"ComboBoxTableNames", "archive"},
                                             std::pair{"ComboBoxExportSMSDestField_MobileNumber", "phone"},
                                             std::pair{"ComboBoxExportSMSDestField_SMSMessage", "body"}}) {
                auto *box = dialog.findChild<QComboBox *>(QString::fromLatin1(name));
                EXPECT_NE(box, nullptr) << name;
                const int index = box ? box->findText(QString::fromLatin1(text)) : -1;
                EXPECT_GE(index, 0) << name << ": " << text;
                if (index < 0)
                    return int(QDialog::Rejected);
                box->setCurrentIndex(index);
                emit box->activated(index);
            }
            auto *exportButton = dialog.findChild<QToolButton *>(QStringLiteral("ToolButtonExportSMS"));
            EXPECT_NE(exportButton, nullptr);
            auto *form = qobject_cast<TFormImportPhonebook *>(&dialog);
            EXPECT_NE(form, nullptr);
            if (!exportButton || !form)
                return int(QDialog::Rejected);
            QSignalSpy ended(form, &TFormImportPhonebook::ImportFinished);
            QTest::mouseClick(exportButton, Qt::LeftButton);
            EXPECT_TRUE(ended.wait(120000));
            return int(QDialog::Accepted);
        });
        Action("actionExportSmsToDatabase")->trigger();
        EXPECT_EQ(opened, QStringList{QString::number(int(FormMode::ExportSmsToDatabase)) + u':'});
    }

    static QString Cell(const TVSpreadsheetSheet &sheet, int row, int column)
    {
        if (row >= sheet.rows.size() || column >= sheet.rows[row].size())
            return QString();
        return sheet.rows[row][column].toString();
    }
};

TEST_P(ExportJourney, WithoutRowsToExportItSaysWhyAndAsksForNoFile)
{
    AddReceived(Received(QStringLiteral("{IN1}")));
    OpenWindow();
    ClickNode(TVExplorerTree::kSearch);
    QToolButton *button = Explorer().GetSearchPage().GetExportButton();
    ASSERT_NE(button->menu(), nullptr);
    EXPECT_TRUE(button->menu()->actions().contains(Action("actionExportSmsToFile")));
    // The program registers the import and export dialog that the
    // database export opens.
    EXPECT_TRUE(Action("actionExportSmsToDatabase")->isEnabled());

    MessageBox::setNextAnswer(QMessageBox::Ok);
    Action("actionExportSmsToFile")->trigger();
    EXPECT_EQ(ExpectOneBox(QStringLiteral("Exporting SMS"), QStringLiteral("Please perform SMS search first")).icon,
              QMessageBox::Critical);

    // A search of the drafts finds nothing.
    Search({fcDraft});
    ASSERT_TRUE(Views().Search().IsBrowseOpen());
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Action("actionExportSmsToFile")->trigger();
    EXPECT_EQ(ExpectOneBox(QStringLiteral("Exporting SMS"),
                           QStringLiteral("The SMS could not be exported, the SMS search return zero result."))
                  .icon,
              QMessageBox::Information);
    EXPECT_TRUE(FileDialog::calls().isEmpty());
    EXPECT_FALSE(Export().IsExporting());
}

TEST_P(ExportJourney, ThreeFoundRowsGoToTheChosenFileInTheGridsOrder)
{
    const struct {
        const char *id;
        int folder;
        QDateTime stamp;
    } rows[] = {
        {"{IN}", fcInbox, QDateTime(QDate(2026, 3, 1), QTime(9, 30))},
        {"{GONE}", fcDeletedInbox, QDateTime(QDate(2026, 3, 2), QTime(10, 45))},
        {"{REPORT}", fcStatusReport, QDateTime(QDate(2026, 3, 3), QTime(11, 0, 15))},
    };
    for (const auto &row : rows) {
        ReceivedMessage m = Received(QString::fromUtf8(row.id), row.folder);
        m.text = QStringLiteral("text of ") + m.id;
        m.stamp = row.stamp;
        AddReceived(m);
    }
    AddReceived(Received(QStringLiteral("{ARCHIVED}"), fcArchive));  // not searched
    OpenWindow();
    ClickNode(TVExplorerTree::kSearch);
    Search({fcInbox, fcDeletedInbox, fcStatusReport});
    ASSERT_EQ(Found().RowCount(), 3);
    const QStringList shownTexts = Values(Found(), QStringLiteral("SMSMESSAGE"));

    // An existing file of that name is replaced.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("found.xlsx"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    FileDialog::setNextFileName(file);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QSignalSpy finished(&Export(), &TVExportCommands::ExportFinished);
    Action("actionExportSmsToFile")->trigger();
    ASSERT_EQ(FileDialog::calls().size(), 1);
    EXPECT_EQ(FileDialog::calls().first().kind, FileDialog::Kind::Save);
    EXPECT_TRUE(Export().IsExporting());
    EXPECT_FALSE(Action("actionExportSmsToFile")->isEnabled()) << "one export at a time";
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(Export().IsExporting());
    EXPECT_TRUE(Action("actionExportSmsToFile")->isEnabled());
    EXPECT_EQ(ExpectOneBox(QStringLiteral("Export SMS"), QStringLiteral("3 SMS exported to %1.").arg(file)).icon,
              QMessageBox::Information);

    TVXlsxReader reader;
    ASSERT_TRUE(reader.Open(file)) << reader.GetErrorText().toStdString();
    TVSpreadsheetSheet sheet;
    ASSERT_TRUE(reader.ReadSheet(QStringLiteral("SMS"), sheet)) << reader.GetErrorText().toStdString();
    ASSERT_EQ(sheet.rows.size(), 4);
    EXPECT_EQ(Cell(sheet, 0, 0), QStringLiteral("DATE"));
    EXPECT_EQ(Cell(sheet, 0, 6), QStringLiteral("SMSTYPE"));
    QStringList writtenTexts;
    for (int row = 1; row < 4; ++row)
        writtenTexts << Cell(sheet, row, 2);
    EXPECT_EQ(writtenTexts, shownTexts);
    for (const auto &expected : rows) {
        const QString text = QStringLiteral("text of ") + QString::fromUtf8(expected.id);
        SCOPED_TRACE(text.toStdString());
        const int row = int(writtenTexts.indexOf(text)) + 1;
        ASSERT_GT(row, 0);
        const QVariant date = sheet.rows[row][0];
        EXPECT_EQ(date.metaType().id(), QMetaType::QDateTime) << "a date cell";
        EXPECT_EQ(date.toDateTime(), expected.stamp);
        EXPECT_EQ(Cell(sheet, row, 6), TVFolderCodes::Name(expected.folder));
        EXPECT_EQ(Cell(sheet, row, 7), QStringLiteral("GSM1"));
    }
}

// A search of more rows than a page of its grid, and more than a thousand:
// the file holds every row the search found, in the grid's order, and the
// box tells how many.
TEST_P(ExportJourney, EveryRowOfASearchOfThousandsGoesToTheFile)
{
    constexpr int kFound = 2303;
    QStringList expected = AddFound(kFound);
    AddReceived(Received(QStringLiteral("{ARCHIVED}"), fcArchive)); // not searched
    OpenWindow();
    ClickNode(TVExplorerTree::kSearch);
    Search({fcInbox});
    ASSERT_TRUE(Views().Search().IsBrowseOpen());
    // The grid's rows may be counted already; it holds only a window of them.
    const TVMessageViewModel &held = HeldRows(Found());
    ASSERT_LT(held.HeldCount(), kFound) << "the grid reads its rows a page at a time";
    QStringList firstShown;
    for (int row = 0; row < held.HeldCount(); ++row)
        firstShown << Found().Value(row, QStringLiteral("SMSMESSAGE")).toString();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("all.xlsx"));
    FileDialog::setNextFileName(file);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QSignalSpy finished(&Export(), &TVExportCommands::ExportFinished);
    Action("actionExportSmsToFile")->trigger();
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(ExpectOneBox(QStringLiteral("Export SMS"), QStringLiteral("%1 SMS exported to %2.").arg(kFound).arg(file))
                  .icon,
              QMessageBox::Information);
    EXPECT_EQ(held.HeldCount(), firstShown.size()) << "the export read the rows on its own connection";

    TVXlsxReader reader;
    ASSERT_TRUE(reader.Open(file)) << reader.GetErrorText().toStdString();
    TVSpreadsheetSheet sheet;
    ASSERT_TRUE(reader.ReadSheet(QStringLiteral("SMS"), sheet)) << reader.GetErrorText().toStdString();
    ASSERT_EQ(sheet.rows.size(), kFound + 1);
    QStringList written;
    QStringList writtenTexts;
    for (int row = 1; row <= kFound; ++row) {
        written << Cell(sheet, row, 3) + u'|' + Cell(sheet, row, 2);
        writtenTexts << Cell(sheet, row, 2);
    }
    EXPECT_EQ(writtenTexts.mid(0, firstShown.size()), firstShown) << "in the grid's order";
    EXPECT_EQ(writtenTexts.first(), QStringLiteral("found %1").arg(kFound - 1)) << "newest first";
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
}

// "To Database (append)..." hands every found row, also those the grid has
// not read yet, to the import and export dialog, which appends them to a
// table of another database.
TEST_P(ExportJourney, FoundRowsAreAppendedToATableOfAnotherDatabase)
{
    QTemporaryDir dir;
    const QString target = MakeArchive(dir);
    QStringList expected{QStringLiteral("+1|kept")};
    for (int i = 0; i < 5; ++i) {
        ReceivedMessage m = Received(QStringLiteral("{IN%1}").arg(i));
        m.sender = QStringLiteral("+491700%1").arg(i);
        m.text = QStringLiteral("found %1").arg(i);
        m.stamp = QDateTime(QDate(2026, 3, 1), QTime(9, i));
        AddReceived(m);
        expected << m.sender + u'|' + m.text;
    }
    AddReceived(Received(QStringLiteral("{ARCHIVED}"), fcArchive)); // not searched
    OpenWindow();
    ClickNode(TVExplorerTree::kSearch);
    // The grid reads two rows at a time.
    Views().Search().SetCacheSize(2);
    Search({fcInbox});
    ASSERT_TRUE(Views().Search().IsBrowseOpen());
    ASSERT_TRUE(Action("actionExportSmsToDatabase")->isEnabled());

    ExportToArchive(target);
    QStringList written = ArchiveRows(target);
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
}

// A search of thousands of rows: every one reaches the other database,
// read again by the dialog's job, while the grid keeps only the rows it
// had read.
TEST_P(ExportJourney, EveryRowOfASearchOfThousandsGoesToTheOtherDatabase)
{
    QTemporaryDir dir;
    const QString target = MakeArchive(dir);
    QStringList expected = AddFound(2303);
    expected << QStringLiteral("+1|kept");
    OpenWindow();
    ClickNode(TVExplorerTree::kSearch);
    Search({fcInbox});
    ASSERT_TRUE(Views().Search().IsBrowseOpen());
    const TVMessageViewModel &held = HeldRows(Found());
    const int shown = held.HeldCount();
    ASSERT_LT(shown, 2303) << "the grid reads its rows a page at a time";

    ExportToArchive(target);
    EXPECT_EQ(held.HeldCount(), shown) << "the found rows were not all read into the window";
    QStringList written = ArchiveRows(target);
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
}

QUELVO_DATABASE_SUITE(ExportJourney);

} // namespace
