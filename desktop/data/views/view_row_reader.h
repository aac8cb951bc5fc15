#pragma once

#include "desktop/data/row_source.h"
#include "desktop/data/views/view_planner.h"
#include "desktop/data/views/view_source.h"
#include "store/db/db_error.h"
#include "store/db/db_statement.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QVariantList>

#include <memory>
#include <optional>

class QSqlQuery;

// Every row a view shows, in a form another thread can read again on a
// connection of its own: the view's source, read a page at a time after
// the last row read (as the grid reads it), or for a database without a
// row limit the view's whole statement; at most maxRows rows (0: all).
struct TVViewQuery {
    std::optional<TVViewSource> source;
    TVBoundSQL statement; // when there is no source
    int pageSize = 0;     // rows per read of the source (0: a default page)
    int maxRows = 0;

    bool IsEmpty() const { return source ? source->IsEmpty() : statement.IsEmpty(); }
};

// Reads every row of a TVViewQuery on a connection of the caller's thread,
// in the view's order. Only one page is held at a time, so a search of a
// hundred thousand rows costs the memory of a thousand; rows that arrive
// or leave between two pages make none repeat or go missing.
class TVViewRowReader : public TVRowSource {
public:
    static constexpr int kDefaultPage = 1000;

    TVViewRowReader(const QSqlDatabase &db, const TVViewQuery &query);
    ~TVViewRowReader() override;

    // How many rows the query gives (at most maxRows), counted by the
    // database without reading them; nullopt (error set) when that fails.
    static std::optional<int> Count(const QSqlDatabase &db, const TVViewQuery &query, TVDBError &error);
    // The same, weighed by planner (which keeps what it learns for the
    // reads after).
    static std::optional<int> Count(const QSqlDatabase &db, const TVViewQuery &query, TVViewPlanner &planner,
                                    TVDBError &error);

    bool Next() override;
    QVariant Value(const QString &column) const override;
    TVDBDriver GetDriver() const override { return m_driver; }
    QString GetErrorText() const override { return m_error.text; }
    const TVDBError &GetLastError() const { return m_error; }
    // Rows moved to so far.
    int GetRowCount() const { return m_rowCount; }

private:
    bool ReadPage();
    bool StartStatement();
    void TakeColumns(const QSqlQuery &query);
    bool Fail(const TVDBError &error);

    QSqlDatabase m_db;
    TVViewQuery m_query;
    TVDBDriver m_driver;
    TVViewPlanner m_planner;
    QList<int> m_cursorColumns;
    QHash<QString, int> m_columns; // upper-case name -> index
    QList<QVariantList> m_page;
    qsizetype m_at = -1;
    std::optional<TVViewCursor> m_after;
    bool m_lastPage = false;
    std::unique_ptr<QSqlQuery> m_statement; // a plain statement, read as it streams
    int m_rowCount = 0;
    bool m_failed = false;
    TVDBError m_error;
};
