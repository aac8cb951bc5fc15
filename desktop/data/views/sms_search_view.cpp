#include "desktop/data/views/sms_search_view.h"

#include "desktop/data/views/folder_sql.h"
#include "store/db/search_index_schema.h"

#include <QSqlQuery>

TVDBItemList_SMSSearch::TVDBItemList_SMSSearch()
{
    SetListKind(ListKind);
    SetKeyFieldName(QStringLiteral("SMSID"));
    SetTableCommandType(TVCommandType::Text);
    SetTableSQL(GetSearchSql(0));
    SetMaxRecordCount(kMaxRecords);
}

TVBoundSQL TVDBItemList_SMSSearch::GetSearchSql(FolderMask mask) const
{
    return GetSearchFolderSQL(mask, GetSQLDialect());
}

bool TVDBItemList_SMSSearch::SetSearch(const TVSearchSMSParam &param)
{
    ClearError();
    m_param = param;
    SetFolderMask(param.GetFolderMask());
    TVBoundSQL sql = GetSearchSql(param.GetFolderMask());
    if (sql.IsEmpty()) {
        SetTableSQL({});
        SetError(TVDBErrorKind::Refused, QStringLiteral("the search selects no folder"));
        return false;
    }
    const TVBoundSQL where = param.BuildWhere(false, Driver());
    if (!where.IsEmpty()) {
        sql.text += QStringLiteral(" WHERE ") + where.text;
        sql.values += where.values;
    }
    // Newest first, and in a fixed order so that the rows can be read page
    // by page.
    sql.text += u' ' + TVFolderSQL::NewestFirst();
    SetTableSQL(sql);
    return true;
}

std::optional<TVViewSource> TVDBItemList_SMSSearch::BrowseSource()
{
    const std::optional<QList<std::pair<QString, bool>>> gridOrder = GridOrder();
    if (!gridOrder)
        return std::nullopt;
    TVFolderSQL::SourceOptions options;
    options.searchForm = true;
    options.driver = Driver();
    // PostgreSQL weighs each part's reads itself: a table read once serves
    // every folder of it.
    options.partPerTable = options.driver == TVDBDriver::PostgreSQL;
    options.namesInParts = !m_param.GetContactName().isEmpty();
    for (const auto &[column, descending] : *gridOrder)
        options.namesInParts = options.namesInParts || TVFolderSQL::LooksUp(column);
    if (options.driver == TVDBDriver::SQLite && !m_param.GetMessageText().trimmed().isEmpty()) {
        // Without its index (a database not upgraded yet) a table is read
        // the plain way.
        for (const QString &table : TVSearchIndexSchema::Tables()) {
            if (TVSearchIndexSchema::IsPresent(GetConnection(), table))
                options.indexedTables << table;
        }
        if (!options.indexedTables.isEmpty()) {
            // How often a term occurs, told apart up to a page's worth by
            // the index of the largest table.
            const QString search = TVSearchIndexSchema::SQLiteSearchTable(options.indexedTables.first());
            const QSqlDatabase db = GetConnection();
            const auto frequency = [&](const QString &phrase) -> qint64 {
                QSqlQuery query(db);
                TVDBError error;
                const TVBoundSQL sql{QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %1 MATCH ? LIMIT %2)")
                                         .arg(search)
                                         .arg(kDefaultCacheSize),
                                     {phrase}};
                return RunSQL(query, sql, error) && query.next() ? query.value(0).toLongLong() : 0;
            };
            // How often the match finds rows, and so whether the index or
            // the folders in order are the cheaper read, the model weighs.
            options.trigramMatch = TVSearchSMSParam::TrigramMatch(m_param.GetMessageText(), frequency);
            options.trigramExact = !options.trigramMatch.isEmpty() && !m_param.NarrowsBeyondText() &&
                                   TVSearchSMSParam::TrigramMatchIsExact(m_param.GetMessageText());
            for (const QVariant &code : TVSearchSMSParam::FolderCondition(GetFolderMask(), QString()).values)
                options.conditionFolders << code.toInt();
        }
    }
    TVViewSource source = TVFolderSQL::Source(GetFolderMask(), options);
    if (source.IsEmpty()) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("the search selects no folder"));
        return std::nullopt;
    }
    source.condition = m_param.BuildWhere(false, options.driver);
    if (options.trigramExact) {
        // The rest of the condition is the folders, which every row of a
        // count part is in.
        const TVBoundSQL text = TVSearchSMSParam::LikeTerms(m_param.GetMessageText(), QStringLiteral("SMSMESSAGE"),
                                                            options.driver);
        source.indexedCondition = {u'(' + text.text + u')', text.values};
    }
    source.order = TVFolderSQL::OrderBy(*gridOrder);
    return source;
}
