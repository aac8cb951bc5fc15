#pragma once

#include "desktop/main/form0.h"
#include "store/db/db_connection.h"

#include <QSqlDatabase>
#include <QString>

#include <chrono>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QTabWidget;
class QWidget;
class TVCompositeTask;

// The modal window in which the user writes one of a task's two SQL texts:
// the script of its SQL action or the query that yields its message texts.
// Beside the text it lists the inbox template tags, the tables of the
// database the text will run on and the fields of the selected table; a
// double click on an entry inserts it at the caret. Nothing here runs the
// text or writes to a database.
//
// The tables come from the main window's connection when the text runs on
// the main database, otherwise from a connection of the window's own to
// the task's connection string (opened on load, closed with the window).
//
// Callers: create, Load..., run modally, Save... (whatever way the window
// was closed), free; EditDBTaskScript and EditSMSMessageScript do all of
// it. Main thread only.
class TFormSQLEditor : public TForm0 {
    Q_OBJECT
public:
    // Opening the task's own database may take this long before the lists
    // stay empty.
    static constexpr std::chrono::seconds OwnConnectionTimeout{5};

    explicit TFormSQLEditor(const Args &args);
    ~TFormSQLEditor() override;

    // The whole round for one text: a window over owner, loaded from the
    // task, shown modally, saved back into the task, freed.
    static void EditDBTaskScript(QWidget *owner, TVCoreProp *context, TVCompositeTask &task);
    static void EditSMSMessageScript(QWidget *owner, TVCoreProp *context, TVCompositeTask &task);

    // The SQL action's script, bound to the task's own database unless it
    // runs on the main one.
    void LoadDBTaskScript(const TVCompositeTask &task);
    void SaveDBTaskScript(TVCompositeTask &task) const;
    // The message query, bound likewise.
    void LoadSMSMessageScript(const TVCompositeTask &task);
    void SaveSMSMessageScript(TVCompositeTask &task) const;

    // The tables of the active connection; the fields of the first one.
    void FillTableNames();
    void FillFieldNames(const QString &tableName);

    // The connection whose tables are listed (invalid when it is not open).
    QSqlDatabase ActiveDatabase() const;
    QString GetText() const;

protected:
    // Editing works whatever the database does: always ready.
    void SetupForm() override;

private:
    void SetupUi();
    void Load(const QString &text, bool onMainDatabase, const QString &connectionString);
    void ListBoxTableNameClick();
    void ListBoxTableNameDblClick(QListWidgetItem *item);

    QTabWidget *m_pageControlLeft = nullptr;
    QListWidget *m_listBoxVariableTag = nullptr;
    QListWidget *m_listBoxTableName = nullptr;
    QListWidget *m_listBoxFieldName = nullptr;
    QTabWidget *m_pageControlMain = nullptr;
    QPlainTextEdit *m_memoSQL = nullptr;
    QWidget *m_panelMainBottom = nullptr;

    TVDBConnection m_ownConnection;
    bool m_useOwnConnection = false;
};
