#pragma once

// Statements an SQLite connection runs from now on that name a table: what
// tells a test that rows were read in a few set-based statements, not one
// per row. On another database it counts nothing (IsCounting is false).

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

class SQLiteStatementCounter {
public:
    SQLiteStatementCounter(const QSqlDatabase &db, const char *table) : m_table(table)
    {
        const QVariant handle = db.driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.data());
        if (m_db)
            sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &SQLiteStatementCounter::Traced, this);
    }
    SQLiteStatementCounter(const SQLiteStatementCounter &) = delete;
    SQLiteStatementCounter &operator=(const SQLiteStatementCounter &) = delete;
    ~SQLiteStatementCounter()
    {
        if (m_db)
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    }
    bool IsCounting() const { return m_db != nullptr; }
    int Count() const { return m_count; }

private:
    static int Traced(unsigned, void *context, void *statement, void *)
    {
        auto *self = static_cast<SQLiteStatementCounter *>(context);
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
        if (sql && std::strstr(sql, self->m_table))
            ++self->m_count;
        return 0;
    }

    sqlite3 *m_db = nullptr;
    const char *m_table;
    int m_count = 0;
};
