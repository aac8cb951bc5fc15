/*
 * Builds the bound SQL that the SMS search list reads: the constructor starts from the folder
 * query for mask 0, and SetSearch replaces it with the query for the folders the search selects,
 * the search's WHERE clause and a newest-first order, with the values bound rather than written
 * into the text.
 */
#include "desktop/data/sms_search_view.h"

#include "desktop/data/folder_sql.h"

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
    TVBoundSQL sql = GetSearchSql(param.GetFolderMask());
    if (sql.IsEmpty()) {
        // The previous query is cleared as well, so it does not stay in place after a refused
        // search.
        SetTableSQL({});
        SetError(TVDBErrorKind::Refused, QStringLiteral("the search selects no folder"));
        return false;
    }
    const TVBoundSQL where = param.BuildWhere(false);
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
