/*
 * Backs a recipient source page with its adapter's browse data set: Open points the adapter at the
 * whole table, Search swaps in a bound LIKE statement built by SearchSQL, and RowCount reruns that
 * same statement under COUNT(*) on the adapter's connection. The remembered search text ties these
 * together, so the count describes the rows the grid shows.
 */
#include "desktop/dialogs/messages/recipient_source.h"

#include "store/dbitemlist.h"

#include <QSqlQuery>

namespace {

// Written after the escape character, these stand for themselves in LIKE.
QString EscapedLikeText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // E.g. "50%_" becomes "50!%!_", and a "!" in the text becomes "!!".
        if (c == u'!' || c == u'%' || c == u'_')
            escaped += u'!';
        escaped += c;
    }
    return escaped;
}

} // namespace

TVRecipientSource::TVRecipientSource(TVDBItemList &adapter, const QString &table, const QStringList &searchFields)
    : m_adapter(adapter), m_table(table), m_searchFields(searchFields)
{
}

TVBrowseModel *TVRecipientSource::Model() const { return m_adapter.GetDataSet(); }

bool TVRecipientSource::IsOpen() const { return m_adapter.IsBrowseOpen(); }

TVBoundSQL TVRecipientSource::SearchSQL(const QString &table, const QStringList &fields, const QString &text)
{
    TVBoundSQL sql{QStringLiteral("SELECT * FROM ") + table, {}};
    if (text.isEmpty() || fields.isEmpty())
        return sql;
    // The same pattern is bound once per field, so values line up with the placeholders in order;
    // e.g. fields CONTACTNAME, MOBILENUMBER give two OR-ed terms and two values.
    const QString pattern = u'%' + EscapedLikeText(text) + u'%';
    QStringList terms;
    for (const QString &field : fields) {
        // Both sides folded by the database itself, so the two agree on
        // what a capital letter is.
        terms << QStringLiteral("UPPER(") + field + QStringLiteral(") LIKE UPPER(?) ESCAPE '!'");
        sql.values << pattern;
    }
    sql.text += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" OR "));
    return sql;
}

bool TVRecipientSource::Open()
{
    m_searchText.clear();
    m_adapter.SetTableCommandType(TVCommandType::Table);
    m_adapter.SetTableName(m_table);
    return m_adapter.Reopen();
}

bool TVRecipientSource::Search(const QString &text)
{
    // An empty text also clears the remembered search, so RowCount then counts the whole table.
    if (text.isEmpty())
        return Open();
    m_searchText = text;
    m_adapter.SetTableCommandType(TVCommandType::Text);
    m_adapter.SetTableSQL(SearchSQL(m_table, m_searchFields, text));
    return m_adapter.Reopen();
}

int TVRecipientSource::RowCount()
{
    if (!IsOpen())
        return -1;
    const TVBoundSQL rows = SearchSQL(m_table, m_searchFields, m_searchText);
    QSqlQuery query(m_adapter.GetConnection());
    TVDBError error;
    if (!RunSQL(query, {QStringLiteral("SELECT COUNT(*) FROM (") + rows.text + QStringLiteral(") Q"), rows.values},
                error) ||
        !query.next())
        return -1;
    return query.value(0).toInt();
}

void TVRecipientSource::FetchAll()
{
    Model()->FetchAll();
}
