/*
 * SQLEditorTest drives TFormSQLEditor on the phonebook fixture's database. A task's script is
 * loaded into the editor, whose table list comes from the task's connection: either the main
 * database or a database of the task's own. The tests check which tables and fields are listed and
 * in what order, and that a double-click inserts an entry at the caret. The static Edit entry
 * points run through the modal runner and must write the edited text back into the task however
 * the window closes, without running it.
 */
#include "desktop/dialogs/sql/database_catalog.h"
#include "desktop/dialogs/sql/sqleditor.h"

#include "phonebook_dialog_fixture.h"
#include "tasks/composite_task.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

class SQLEditorTest : public PhonebookDialogTest {
protected:
    // Creates the editor with no parent, no keys, FormMode::None and the fixture's context, so
    // each test gets a fresh window.
    std::unique_ptr<TFormSQLEditor> NewEditor()
    {
        return TForm0::Create<TFormSQLEditor>(nullptr, {}, {}, FormMode::None, &m_context);
    }

    // Returns the texts of a list widget in display order. The null check on the box makes a list
    // that is not found read as empty.
    static QStringList Entries(QWidget &window, const char *list)
    {
        QStringList texts;
        QListWidget *box = Find<QListWidget>(window, list);
        for (int i = 0; box && i < box->count(); ++i)
            texts << box->item(i)->text();
        return texts;
    }

    // A database of the task's own: one SQLite file with one table.
    QString OwnDatabase()
    {
        // The file lives in m_own, a temporary directory that is removed with the fixture.
        const QString file = m_own.filePath(QStringLiteral("own.db"));
        {
            // A connection name of its own keeps this setup apart from the fixture's connection.
            // The inner block ends db and query before removeDatabase, because Qt reports a
            // connection still in use while QSqlDatabase objects for it exist.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("own-setup"));
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("CREATE TABLE orders (id INTEGER, Item TEXT, amount INTEGER)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("own-setup"));
        // Returns the connection-string form the task takes, "Driver=QSQLITE;Database=" followed
        // by the file path.
        return QStringLiteral("Driver=QSQLITE;Database=") + file;
    }

    // Table names are compared in lower case, so the checks do not depend on the case in which the
    // list shows them.
    static QString Lower(const QString &text) { return text.toLower(); }

    QTemporaryDir m_own;
};

// A task on the main database. The editor shows the script and opens the left pages on the tag
// sheet with the bottom panel hidden. It lists the user's tables, including the five named ones,
// and leaves out SQLite's internal tables and any dotted names. Tables are sorted ignoring case,
// and the first table's fields are listed at once.
TEST_P(SQLEditorTest, ListsTheMainDatabaseForATaskOnIt)
{
    TVCompositeTask task;
    task.SetDBTaskUseServerDBConnection(true);
    task.SetDBTaskSQLScript(QStringLiteral("DELETE FROM TASKLOG"));
    auto editor = NewEditor();
    ASSERT_TRUE(editor->IsReady());
    editor->LoadDBTaskScript(task);

    EXPECT_EQ(editor->windowTitle(), QStringLiteral("SQL Editor"));
    EXPECT_EQ(Find<QPlainTextEdit>(*editor, "MemoSQL")->toPlainText(), QStringLiteral("DELETE FROM TASKLOG"));
    EXPECT_EQ(Find<QTabWidget>(*editor, "PageControlLeft")->currentWidget()->objectName(),
              QStringLiteral("TabSheetInboxVariableTag"));
    EXPECT_FALSE(Find<QWidget>(*editor, "PanelMainBottom")->isVisibleTo(editor.get()));

    const QStringList tables = Entries(*editor, "ListBoxTableName");
    QStringList lower;
    for (const QString &table : tables)
        lower << Lower(table);
    for (const char *table : {"inbox", "phonebook", "smsblocked", "task", "tasklog"})
        EXPECT_TRUE(lower.contains(QString::fromLatin1(table))) << table;
    for (const QString &table : lower)
        EXPECT_FALSE(table.startsWith(QStringLiteral("sqlite_")) || table.contains(u'.')) << table.toStdString();
    QStringList sorted = lower;
    std::sort(sorted.begin(), sorted.end());
    // Equality with a sorted copy of the lower-cased names shows that the order ignores case.
    EXPECT_EQ(lower, sorted) << "sorted without regard to case";
    // The fields of the first table, sorted.
    ASSERT_FALSE(tables.isEmpty());
    EXPECT_EQ(Entries(*editor, "ListBoxFieldName"), TVDatabaseCatalog::FieldNames(Db(), tables.first()));

    // Choosing a table lists its fields.
    QListWidget *tableList = Find<QListWidget>(*editor, "ListBoxTableName");
    // Selecting a row fills the field list for that table; fields are upper-cased so the
    // comparison holds whatever case the database reports.
    tableList->setCurrentRow(int(lower.indexOf(QStringLiteral("smsblocked"))));
    QStringList fields;
    for (const QString &field : Entries(*editor, "ListBoxFieldName"))
        fields << field.toUpper();
    EXPECT_EQ(fields, (QStringList{QStringLiteral("MOBILENUMBER"), QStringLiteral("SMSBLOCKEDID")}));
}

// The full-text index of the inbox keeps rows of its own in tables that are
// no tables of the user's; the list leaves them out.
TEST_P(SQLEditorTest, TheSearchIndexsOwnTablesAreNotListed)
{
    TVCompositeTask task;
    task.SetDBTaskUseServerDBConnection(true);
    auto editor = NewEditor();
    editor->LoadDBTaskScript(task);
    QStringList lower;
    for (const QString &table : Entries(*editor, "ListBoxTableName"))
        lower << Lower(table);
    ASSERT_TRUE(lower.contains(QStringLiteral("inbox")));
    // The index's five helper tables are checked by name, "inbox_search_" plus each suffix; on
    // SQLite the index table itself stays listed.
    for (const char *part : {"config", "content", "data", "docsize", "idx"})
        EXPECT_FALSE(lower.contains(QStringLiteral("inbox_search_") + QString::fromLatin1(part))) << part;
    if (!IsPostgreSQL())
        EXPECT_TRUE(lower.contains(QStringLiteral("inbox_search"))) << "the index itself can be queried";
}

// With a database of the task's own, only its one table is listed. Its fields are sorted ignoring
// case, giving amount, id, Item.
TEST_P(SQLEditorTest, ListsTheTasksOwnDatabaseOrNothing)
{
    TVCompositeTask task;
    task.SetSMSUseDefaultDBConnection(false);
    task.SetSMSConnectionString(OwnDatabase());
    task.SetSMSMessageSQLScript(QStringLiteral("SELECT Item FROM orders"));
    {
        auto editor = NewEditor();
        editor->LoadSMSMessageScript(task);
        EXPECT_EQ(Entries(*editor, "ListBoxTableName"), QStringList{QStringLiteral("orders")});
        EXPECT_EQ(Entries(*editor, "ListBoxFieldName"),
                  (QStringList{QStringLiteral("amount"), QStringLiteral("id"), QStringLiteral("Item")}));
    }
    // Three connections that cannot be opened: a file that does not exist, an unknown driver, and
    // an empty string. Each leaves both lists empty but keeps the script in the memo. The missing
    // file must not be created by the attempt.
    for (const QString &unreachable : {QStringLiteral("Driver=QSQLITE;Database=") + m_own.filePath(QStringLiteral("no.db")),
                                       QStringLiteral("Driver=NOSUCH"), QString()}) {
        SCOPED_TRACE(unreachable.toStdString());
        task.SetSMSConnectionString(unreachable);
        auto editor = NewEditor();
        editor->LoadSMSMessageScript(task);
        EXPECT_TRUE(Entries(*editor, "ListBoxTableName").isEmpty());
        EXPECT_TRUE(Entries(*editor, "ListBoxFieldName").isEmpty());
        EXPECT_EQ(Find<QPlainTextEdit>(*editor, "MemoSQL")->toPlainText(), QStringLiteral("SELECT Item FROM orders"));
        EXPECT_FALSE(QFileInfo::exists(m_own.filePath(QStringLiteral("no.db")))) << "no empty database is made";
    }
}

TEST_P(SQLEditorTest, DoubleClickInsertsTheEntryAtTheCaret)
{
    TVCompositeTask task;
    task.SetDBTaskUseServerDBConnection(true);
    task.SetDBTaskSQLScript(QStringLiteral("SELECT * FROM  WHERE X="));
    auto editor = NewEditor();
    editor->LoadDBTaskScript(task);
    QPlainTextEdit *memo = Find<QPlainTextEdit>(*editor, "MemoSQL");

    QTextCursor caret = memo->textCursor();
    // Position 14 is just after "SELECT * FROM " (6 letters, then space, star, space, 4 letters,
    // space), so the table name lands between the two spaces.
    caret.setPosition(14);
    memo->setTextCursor(caret);
    QListWidget *tables = Find<QListWidget>(*editor, "ListBoxTableName");
    QListWidgetItem *first = tables->item(0);
    ASSERT_NE(first, nullptr);
    emit tables->itemDoubleClicked(first);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("SELECT * FROM ") + first->text() + QStringLiteral(" WHERE X="));

    // The caret is read again because the insertion changed the memo's cursor.
    caret = memo->textCursor();
    caret.movePosition(QTextCursor::End);
    memo->setTextCursor(caret);
    QListWidget *tags = Find<QListWidget>(*editor, "ListBoxVariableTag");
    // Twelve tags are listed: item 0 inserts <#INBOXMOBILENUMBER>, item 1 inserts <#INBOXMESSAGE>,
    // and the last is the parsing tag.
    ASSERT_EQ(tags->count(), 12);
    EXPECT_EQ(tags->item(11)->text(), QStringLiteral("<#INBOXMESSAGEPARSING#n#:>"));
    emit tags->itemDoubleClicked(tags->item(1));
    EXPECT_TRUE(memo->toPlainText().endsWith(QStringLiteral("WHERE X=<#INBOXMESSAGE>")));

    // A selection is not replaced: the entry goes before it.
    caret.setPosition(0);
    // Anchor at 0 and KeepAnchor to 6 select "SELECT"; the inserted tag goes before that word and
    // the word is kept.
    caret.setPosition(6, QTextCursor::KeepAnchor);
    memo->setTextCursor(caret);
    emit tags->itemDoubleClicked(tags->item(0));
    EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("<#INBOXMOBILENUMBER>SELECT * FROM")));
}

// The editing round the task windows use: whatever way the window is
// closed, the text reaches the task.
TEST_P(SQLEditorTest, TheTextReachesTheTaskHoweverTheWindowCloses)
{
    TVCompositeTask task;
    task.SetSMSUseDefaultDBConnection(true);
    task.SetSMSMessageSQLScript(QStringLiteral("SELECT 1"));
    task.SetDBTaskUseServerDBConnection(true);
    // The runner stands in for exec: it retypes the memo, closes the window and returns Rejected.
    // Both Edit calls below still store the new text, one in the SMS script and one in the DB task
    // script.
    TForm0::SetModalRunner([](TForm0 &dialog) {
        QPlainTextEdit *memo = dialog.findChild<QPlainTextEdit *>(QStringLiteral("MemoSQL"));
        memo->selectAll();
        QTest::keyClicks(memo, QStringLiteral("SELECT MOBILENUMBER FROM PHONEBOOK"));
        dialog.close();
        return int(QDialog::Rejected);
    });
    TFormSQLEditor::EditSMSMessageScript(nullptr, &m_context, task);
    EXPECT_EQ(task.GetSMSMessageSQLScript(), QStringLiteral("SELECT MOBILENUMBER FROM PHONEBOOK"));

    TFormSQLEditor::EditDBTaskScript(nullptr, &m_context, task);
    EXPECT_EQ(task.GetDBTaskSQLScript(), QStringLiteral("SELECT MOBILENUMBER FROM PHONEBOOK"));
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 0) << "the editor runs nothing";
}

QUELVO_DATABASE_SUITE(SQLEditorTest);

} // namespace
