/*
 * The SQL editor window, built in code. SetupUi lays out a tag list, a table list above a field
 * list, and the text box, then wires the lists. Load puts a task's text into the box, chooses
 * which database to read (the core's database or a connection the window opens itself) and fills
 * the table list through TVDatabaseCatalog, which also fills the fields of the first table.
 * Picking a table refills the field list, and a double click on any list inserts that entry's text
 * into the box. The static Edit... functions create the window, load it, run it modally, save it
 * and free it, in that order.
 */
#include "desktop/dialogs/sql/sqleditor.h"

#include "desktop/dialogs/sql/database_catalog.h"
#include "desktop/main/coreprop.h"
#include "tasks/composite_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The received message's values an event task puts into its SQL.
const char *const kInboxTags[] = {
    "<#INBOXMOBILENUMBER>", "<#INBOXMESSAGE>", "<#INBOXSMSCNUMBER>", "<#INBOXSMSCDATE>",
    "<#INBOXRECEIVEDDATE>", "<#INBOXDEVICECODE>", "<#INBOXPDU>",     "<#INBOXID>",
    "<#INBOXMREF>",         "<#INBOXMTI>",        "<#INBOXCDSCODE>", "<#INBOXMESSAGEPARSING#n#:>",
};

// Gives the list an object name; the parent passed in owns the widget.
QListWidget *NamedList(const QString &name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    return list;
}

} // namespace

TFormSQLEditor::TFormSQLEditor(const Args &args) : TForm0(args)
{
    SetupUi();
}

TFormSQLEditor::~TFormSQLEditor() = default;

void TFormSQLEditor::SetupUi()
{
    setObjectName(QStringLiteral("FormSQLEditor"));
    setWindowTitle(tr("SQL Editor"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The window has a fixed size, so the user cannot resize it.
    setFixedSize(748, 487);

    auto *layout = new QHBoxLayout(this);

    m_pageControlLeft = new QTabWidget(this);
    m_pageControlLeft->setObjectName(QStringLiteral("PageControlLeft"));
    // The left pane keeps a fixed width, and the right column takes the rest through its stretch
    // of 1.
    m_pageControlLeft->setFixedWidth(220);

    auto *tagSheet = new QWidget(m_pageControlLeft);
    tagSheet->setObjectName(QStringLiteral("TabSheetInboxVariableTag"));
    auto *tagLayout = new QVBoxLayout(tagSheet);
    m_listBoxVariableTag = NamedList(QStringLiteral("ListBoxVariableTag"), tagSheet);
    // The tags go in as Latin-1 text in the array's order, and a double click inserts them exactly
    // as listed.
    for (const char *tag : kInboxTags)
        m_listBoxVariableTag->addItem(QString::fromLatin1(tag));
    tagLayout->addWidget(m_listBoxVariableTag);
    m_pageControlLeft->addTab(tagSheet, tr("SMS Inbox Variable Tag"));

    auto *tableSheet = new QWidget(m_pageControlLeft);
    tableSheet->setObjectName(QStringLiteral("TabSheetTable"));
    auto *tableLayout = new QVBoxLayout(tableSheet);
    tableLayout->addWidget(new QLabel(tr("Table Name :"), tableSheet));
    m_listBoxTableName = NamedList(QStringLiteral("ListBoxTableName"), tableSheet);
    tableLayout->addWidget(m_listBoxTableName);
    tableLayout->addWidget(new QLabel(tr("Field Name :"), tableSheet));
    m_listBoxFieldName = NamedList(QStringLiteral("ListBoxFieldName"), tableSheet);
    tableLayout->addWidget(m_listBoxFieldName);
    m_pageControlLeft->addTab(tableSheet, tr("Table"));
    layout->addWidget(m_pageControlLeft);

    auto *right = new QVBoxLayout;
    m_pageControlMain = new QTabWidget(this);
    m_pageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    auto *sqlSheet = new QWidget(m_pageControlMain);
    sqlSheet->setObjectName(QStringLiteral("TabSheetSQL"));
    auto *sqlLayout = new QVBoxLayout(sqlSheet);
    m_memoSQL = new QPlainTextEdit(sqlSheet);
    m_memoSQL->setObjectName(QStringLiteral("MemoSQL"));
    m_memoSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memoSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memoSQL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sqlLayout->addWidget(m_memoSQL);
    m_pageControlMain->addTab(sqlSheet, tr("SQL"));
    right->addWidget(m_pageControlMain, 1);

    // The result grid under the text is part of the window's layout but the
    // editor never runs the text, so it stays hidden.
    auto *bottom = new QTabWidget(this);
    bottom->setObjectName(QStringLiteral("PanelMainBottom"));
    auto *resultGrid = new QTableView(bottom);
    resultGrid->setObjectName(QStringLiteral("DBGridResult"));
    bottom->addTab(resultGrid, tr("Table Result"));
    bottom->hide();
    m_panelMainBottom = bottom;
    right->addWidget(m_panelMainBottom);
    layout->addLayout(right, 1);

    // The window opens on the tag tab, not the table tab.
    m_pageControlLeft->setCurrentIndex(0);

    // itemClicked covers a click on the row that is already current, where currentRowChanged stays
    // silent; currentRowChanged covers moving with the keyboard.
    connect(m_listBoxTableName, &QListWidget::itemClicked, this, &TFormSQLEditor::ListBoxTableNameClick);
    connect(m_listBoxTableName, &QListWidget::currentRowChanged, this, &TFormSQLEditor::ListBoxTableNameClick);
    // All three lists share one double-click handler, whatever its name says.
    for (QListWidget *list : {m_listBoxVariableTag, m_listBoxTableName, m_listBoxFieldName})
        connect(list, &QListWidget::itemDoubleClicked, this, &TFormSQLEditor::ListBoxTableNameDblClick);
}

void TFormSQLEditor::SetupForm()
{
    // The window is marked ready at once, without checking any database.
    SetReady();
}

void TFormSQLEditor::EditDBTaskScript(QWidget *owner, TVCoreProp *context, TVCompositeTask &task)
{
    // The unique_ptr frees the window when this function returns.
    std::unique_ptr<TFormSQLEditor> editor = TForm0::Create<TFormSQLEditor>(owner, {}, {}, FormMode::None, context);
    editor->LoadDBTaskScript(task);
    ExecWhenReady(*editor);
    // The text is saved back after any way of closing, even a cancel.
    editor->SaveDBTaskScript(task);
}

void TFormSQLEditor::EditSMSMessageScript(QWidget *owner, TVCoreProp *context, TVCompositeTask &task)
{
    std::unique_ptr<TFormSQLEditor> editor = TForm0::Create<TFormSQLEditor>(owner, {}, {}, FormMode::None, context);
    editor->LoadSMSMessageScript(task);
    ExecWhenReady(*editor);
    editor->SaveSMSMessageScript(task);
}

void TFormSQLEditor::LoadDBTaskScript(const TVCompositeTask &task)
{
    Load(task.GetDBTaskSQLScript(), task.GetDBTaskUseServerDBConnection(), task.GetDBTaskConnectionString());
}

void TFormSQLEditor::SaveDBTaskScript(TVCompositeTask &task) const
{
    task.SetDBTaskSQLScript(GetText());
}

void TFormSQLEditor::LoadSMSMessageScript(const TVCompositeTask &task)
{
    Load(task.GetSMSMessageSQLScript(), task.GetSMSUseDefaultDBConnection(), task.GetSMSConnectionString());
}

void TFormSQLEditor::SaveSMSMessageScript(TVCompositeTask &task) const
{
    task.SetSMSMessageSQLScript(GetText());
}

QString TFormSQLEditor::GetText() const
{
    return m_memoSQL->toPlainText();
}

void TFormSQLEditor::Load(const QString &text, bool onMainDatabase, const QString &connectionString)
{
    m_memoSQL->setPlainText(text);
    // A task that does not run on the main database uses the window's own connection.
    m_useOwnConnection = !onMainDatabase;
    // Any connection from an earlier Load is closed first, so the lists cannot show the previous
    // database's tables.
    m_ownConnection.Close();
    // An empty string would mean the gateway's default database file, which
    // is not what a task without a connection string runs on: list nothing.
    // A string that does not connect leaves the lists empty as well; the
    // text can be edited and saved regardless.
    if (m_useOwnConnection && !connectionString.trimmed().isEmpty()) {
        TVDBTimeouts timeouts;
        timeouts.connect = OwnConnectionTimeout;
        // Only the connect timeout is set. If opening fails, ActiveDatabase returns an invalid
        // handle and the lists stay empty.
        m_ownConnection.Open(connectionString, QStringLiteral("sqleditor"), timeouts);
    }
    FillTableNames();
}

QSqlDatabase TFormSQLEditor::ActiveDatabase() const
{
    // An own connection that did not open gives an invalid QSqlDatabase, and TableNames returns an
    // empty list for that.
    if (m_useOwnConnection)
        return m_ownConnection.IsOpen() ? m_ownConnection.Database() : QSqlDatabase();
    // Without a core context there is no main database, so the handle is again invalid.
    return GetCoreProp() ? GetCoreProp()->Database() : QSqlDatabase();
}

void TFormSQLEditor::FillTableNames()
{
    const QStringList tables = TVDatabaseCatalog::TableNames(ActiveDatabase());
    {
        // While the list is cleared and refilled it would emit currentRowChanged and call
        // ListBoxTableNameClick for each change. Blocking its signals avoids that, and the field
        // list is filled explicitly below.
        const QSignalBlocker blocker(m_listBoxTableName);
        m_listBoxTableName->clear();
        m_listBoxTableName->addItems(tables);
    }
    m_listBoxFieldName->clear();
    // The field list shows the fields of the first table. With no tables it stays empty.
    if (!tables.isEmpty())
        FillFieldNames(tables.first());
}

void TFormSQLEditor::FillFieldNames(const QString &tableName)
{
    // FieldNames returns an empty list for an empty name or a connection that is not open.
    const QStringList fields = TVDatabaseCatalog::FieldNames(ActiveDatabase(), tableName);
    m_listBoxFieldName->clear();
    m_listBoxFieldName->addItems(fields);
}

void TFormSQLEditor::ListBoxTableNameClick()
{
    // After a refill there may be no current item.
    if (const QListWidgetItem *item = m_listBoxTableName->currentItem())
        FillFieldNames(item->text());
}

void TFormSQLEditor::ListBoxTableNameDblClick(QListWidgetItem *item)
{
    if (!item)
        return;
    // At the caret, or before a selection: the selected text stays.
    QTextCursor cursor = m_memoSQL->textCursor();
    // Setting the position without KeepAnchor collapses the selection to its start. For example,
    // with characters 5 to 9 selected the text goes in at 5, and the selected characters move
    // along unreplaced.
    cursor.setPosition(cursor.selectionStart());
    cursor.insertText(item->text());
    // The changed cursor is put back so the caret sits after the inserted text, and focus returns
    // to the box so typing can continue.
    m_memoSQL->setTextCursor(cursor);
    m_memoSQL->setFocus();
}
