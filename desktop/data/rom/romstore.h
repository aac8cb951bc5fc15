#pragma once

#include "desktop/data/rom/romobject.h"
#include "store/browse_model.h"
#include "store/db/connection_users.h"
#include "store/db/db_error.h"
#include "store/db/db_statement.h"
#include "store/dbitemlist.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>

#include <memory>

// A search of a view in the table: the rows whose field begins with text,
// without regard to case (of ASCII letters on SQLite); "%", "_" and "\\" are
// characters like any other. An empty text finds every row. On SQLite a
// text without letters is looked up as a range of the field's index.
struct TVromSearch {
    QString field;
    QString text;
    bool operator==(const TVromSearch &) const = default;
};

// The key column by which writes find their row.
class TVromModel : public TVromObject {
public:
    TVromModel() : TVromObject(rkModel) {}
    void SetKeyField(const QString &name) { m_keyField = name; }
    const QString &GetKeyField() const { return m_keyField; }

private:
    QString m_keyField;
};

// The table side of a store: the table, its connection (not owned; used on
// the thread that opened it) and the browse model that grids show. Field
// names of filters, orders and records are checked against the table's
// columns and every value is bound: nothing a record holds becomes SQL text.
//
// Unlike the mapper this replaces, failures are reported: each operation
// returns whether it worked, GetLastError says why not, and a write names
// the keys of the records it could not write.
class TVromProxy : public TVromObject {
public:
    // The only mode in which a store loads and writes.
    static constexpr int TableMode = 2;

    TVromProxy();
    ~TVromProxy() override;

    void SetTableName(const QString &name) { m_tableName = name; }
    const QString &GetTableName() const { return m_tableName; }
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    void SetConnection(const QSqlDatabase &db);
    QSqlDatabase GetConnection() const { return m_db; }
    bool HasConnection() const { return m_db.isValid() && m_db.isOpen(); }
    // The browse model (grids bind to it); empty until OpenView. Read a
    // page at a time, no statement left open (TVBrowseModel).
    TVBrowseModel *GetDataSource() const { return m_view.get(); }
    bool IsViewOpen() const { return m_viewOpen; }

    // "SELECT * FROM table" with WHERE the filter's fields (equality, AND)
    // and ORDER BY the order's fields (each "ASC" or "DESC"), then keyField
    // when given, so that rows sorting alike keep one order from page to
    // page. Does nothing without a connection or when the view is already
    // open.
    bool OpenView(const TVromRecordObject &filter, const TVromRecordObject &order, const QString &keyField = {},
                  const TVromSearch &search = {});
    // Forgets the open view's statement (its rows stay shown): the next
    // OpenView runs a new one, with a new search or order.
    void CloseView() { m_viewOpen = false; }
    // Runs the open view's query again.
    bool RequeryView();
    // Appends the rows that pass the filter as clean records; records read
    // before a failure stay.
    bool LoadRecords(TVromArray &records, const TVromModel &model, const TVromRecordObject &filter);
    // Writes every record by its state and goes on after a failure; true when
    // all were written. The records that were not keep their state and their
    // keys are in GetFailedKeys.
    bool WriteRecords(TVromArray &records, const TVromModel &model);
    // New: INSERT. Changed: UPDATE of its changed fields where exactly one
    // row has its key. Deleted: DELETE where exactly one row has its key.
    // The record becomes clean only when that worked; other states write
    // nothing. False (error set) when the record could not be written.
    bool WriteRecord(TVromRecordObject &record, const TVromModel &model);
    // Every column of the row as a loaded value of the record, named as the
    // schema declares it.
    void ReadRow(const QSqlRecord &row, TVromRecordObject &record) const;
    // The given rows of the browse model (a grid's selection, in selection
    // order), at most limit, as new records appended to records.
    int ReadSelectedRows(const QList<int> &rows, TVromArray &records, int limit) const;

    const TVDBError &GetLastError() const { return m_lastError; }
    const QStringList &GetFailedKeys() const { return m_failedKeys; }

private:
    bool Columns(QSqlRecord &columns);
    // The table's name of a field; empty when it has none.
    static QString FindColumn(const QSqlRecord &columns, const QString &field);
    // As FindColumn, with the error set when there is none.
    QString ColumnOf(const QSqlRecord &columns, const QString &field);
    // The table's column of each field of record, in order; false (error
    // set) at the first field that names none.
    bool ColumnsOf(const QSqlRecord &columns, const TVromRecordObject &record, QStringList &names);
    bool Condition(const QSqlRecord &columns, const TVromRecordObject &filter, TVBoundSQL &sql,
                   const TVromSearch &search = {});
    bool Order(const QSqlRecord &columns, const TVromRecordObject &order, const QString &keyField, QString &sql);
    // New, changed or deleted: a state that WriteRecord writes.
    static bool NeedsWrite(const TVromRecordObject &record);
    // WriteRecord with the table's columns already read.
    bool WriteRow(TVromRecordObject &record, const TVromModel &model, const QSqlRecord &columns);
    bool RunView();
    // The connection is about to close: the handle goes while the
    // connection still exists.
    void ReleaseConnection();
    bool Fail(const TVDBError &error);

    QString m_tableName;
    int m_mode = 0;
    QSqlDatabase m_db;
    std::unique_ptr<TVBrowseModel> m_view;
    TVBoundSQL m_viewSQL;
    bool m_viewOpen = false;
    TVDBError m_lastError;
    QStringList m_failedKeys;
    // Last, so it leaves the registry before the view goes.
    TVConnectionUser m_connectionUser{[this] { ReleaseConnection(); }};
};

// A table's rows as record objects: name the table, the key, a filter and
// a sort order; load, change, add or mark records; write them back.
//   store.GetModel().SetKeyField("SMSBLOCKEDID");
//   store.GetProxy().SetTableName("SMSBLOCKED"); SetMode(2); SetConnection(db);
//   store.GetOrderRecord().SetValue("MOBILENUMBER", "ASC");
//   store.OpenView();  or  store.Load(); ...; store.ApplyUpdates();
class TVromStore : public TVromObject {
public:
    TVromStore();

    TVromArray &GetRecords() { return m_records; }
    TVromProxy &GetProxy() { return m_proxy; }
    TVromModel &GetModel() { return m_model; }
    TVromRecordObject &GetFilterRecord() { return m_filter; }
    TVromRecordObject &GetOrderRecord() { return m_order; }
    TVromRecordObject *GetRecord(int index) const { return static_cast<TVromRecordObject *>(m_records.GetItem(index)); }
    // Appends a record; the store owns it from then on.
    TVromRecordObject &AddRecord(std::unique_ptr<TVromRecordObject> record);

    bool OpenView() { return m_proxy.OpenView(m_filter, m_order, m_model.GetKeyField(), m_search); }
    // Rows of the view: the search (and the order record) read in the
    // table, the view opened anew when either changed and a connection is
    // there. Every row that matches is reachable, not only those read.
    bool SetSearch(const TVromSearch &search);
    const TVromSearch &GetSearch() const { return m_search; }
    // The view read again with the order record as it is now.
    bool ReopenView();
    // In table mode: the records become the rows that pass the filter.
    bool Load();
    // In table mode: writes every record, then loads again so that the
    // records mirror the table. False when a record could not be written
    // (GetProxy().GetFailedKeys() names them) or the reload failed.
    bool ApplyUpdates();
    // Copies the values into every record that matches the filter.
    void SetValuesWhere(const TVromRecordObject &filter, const TVromRecordObject &values);

private:
    TVromArray m_records{rkRecordObject};
    TVromRecordObject m_filter;
    TVromRecordObject m_order;
    TVromSearch m_search;
    TVromProxy m_proxy;
    TVromModel m_model;
};

class TVromGridFieldDef : public TVromObject {
public:
    TVromGridFieldDef() : TVromObject(rkGridFieldDef) {}
    void SetFieldName(const QString &name) { m_fieldName = name; }
    const QString &GetFieldName() const { return m_fieldName; }
    void SetTitle(const QString &title) { m_title = title; }
    const QString &GetTitle() const { return m_title; }
    void SetWidth(int width) { m_width = width; }
    int GetWidth() const { return m_width; }

private:
    QString m_fieldName;
    QString m_title;
    int m_width = 100;
};

// The columns a grid of a store shows, in order.
class TVromGrid : public TVromObject {
public:
    TVromGrid() : TVromObject(rkGrid) {}
    TVromArray &GetFieldDefs() { return m_fieldDefs; }
    // One column per definition, for the grid to apply.
    TVGridColumns GetGridColumns() const;

private:
    TVromArray m_fieldDefs{rkGridFieldDef};
};
