/*
 * Implements the read-only folder view: every record operation fails with Unsupported, and all
 * reading goes to the owned TVMessageViewModel. OpenFolders sets the mask and the statement.
 * OpenBrowse then opens the model either on a TVViewSource built from the mask and the checked
 * grid order, or on the whole statement, as BrowsesSource decides. Reorder, Requery and
 * ConnectionChanged act on the open model, while CountRecords runs a separate count on the view's
 * connection.
 */
#include "desktop/data/views/display_sms_inbox.h"

#include "desktop/data/views/folder_sql.h"
#include "desktop/data/views/message_display.h"

#include <QSqlQuery>

TVDBItemList_DisplaySMSInbox::TVDBItemList_DisplaySMSInbox() : m_model(std::make_unique<TVMessageViewModel>())
{
    SetListKind(ListKind);
    SetKeyFieldName(QStringLiteral("SMSID"));
    SetTableCommandType(TVCommandType::Text);
    // The dialect is read at construction, so the first statement uses whatever dialect the base
    // holds at that moment.
    OpenFolders(TVFolderCodes::Bit(fcInbox), GetSQLDialect());
}

TVDBItemList_DisplaySMSInbox::~TVDBItemList_DisplaySMSInbox() = default;

bool TVDBItemList_DisplaySMSInbox::Refuse()
{
    SetError(TVDBErrorKind::Unsupported, QStringLiteral("a message view is read-only"));
    return false;
}

bool TVDBItemList_DisplaySMSInbox::ReadItem(TVDBRow &, TVBase *)
{
    return Refuse();
}

bool TVDBItemList_DisplaySMSInbox::WriteItem(TVDBRow &, TVBase *)
{
    return Refuse();
}

bool TVDBItemList_DisplaySMSInbox::Insert(TVBase *)
{
    return Refuse();
}

bool TVDBItemList_DisplaySMSInbox::Update(TVBase *)
{
    return Refuse();
}

bool TVDBItemList_DisplaySMSInbox::Delete(TVBase *)
{
    return Refuse();
}

TVBoundSQL TVDBItemList_DisplaySMSInbox::BuildFolderSQL(FolderMask mask, bool searchForm, SQLDialect dialect)
{
    return TVFolderSQL::Build(mask, searchForm, dialect);
}

TVBoundSQL TVDBItemList_DisplaySMSInbox::GetFolderSQL(FolderMask mask, SQLDialect dialect)
{
    return BuildFolderSQL(mask, false, dialect);
}

TVBoundSQL TVDBItemList_DisplaySMSInbox::GetSearchFolderSQL(FolderMask mask, SQLDialect dialect)
{
    return BuildFolderSQL(mask, true, dialect);
}

bool TVDBItemList_DisplaySMSInbox::OpenFolders(FolderMask mask, SQLDialect dialect)
{
    ClearError();
    m_folderMask = mask;
    const TVBoundSQL statement = TVFolderSQL::FolderViewStatement(mask, dialect);
    // Set even when empty, so a refused mask also drops the previous statement and a later
    // OpenBrowse fails on the empty table name.
    SetTableSQL(statement);
    if (statement.IsEmpty()) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("the folder mask selects no folder"));
        return false;
    }
    return true;
}

void TVDBItemList_DisplaySMSInbox::ConnectionChanged()
{
    // A closed model needs nothing; an open one that cannot be rebound is closed.
    if (m_model->IsOpen() && !m_model->Rebind(GetConnection()))
        CloseDataSet();
}

bool TVDBItemList_DisplaySMSInbox::BrowsesSource() const
{
    // All three must hold: the class reads in pages, the dialect is Limit, and the page size is
    // positive. A cache size of 0 makes the model read the statement whole.
    return ReadsInPages() && GetSQLDialect() == SQLDialect::Limit && m_cacheSize > 0;
}

bool TVDBItemList_DisplaySMSInbox::OpenBrowse()
{
    // Opening an open view returns true and keeps the rows shown, without checking the statement
    // again.
    if (m_model->IsOpen())
        return true;
    ClearError();
    if (GetTableName().trimmed().isEmpty()) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("the view has no statement to open"));
        return false;
    }
    if (!RequireConnection())
        return false;
    const TVMessageViewModel::Fetch fetch = BrowseFetch();
    // The paged path builds a source from the mask and the grid order; the other path reads the
    // base's browse statement whole.
    if (BrowsesSource()) {
        const std::optional<TVViewSource> source = BrowseSource();
        if (!source)
            return false;
        if (!m_model->Open(GetConnection(), *source, fetch)) {
            SetError(m_model->GetLastError());
            return false;
        }
        return true;
    }
    const std::optional<TVBoundSQL> statement = BrowseStatement();
    if (!statement)
        return false;
    if (!m_model->Open(GetConnection(), *statement, fetch)) {
        SetError(m_model->GetLastError());
        return false;
    }
    return true;
}

bool TVDBItemList_DisplaySMSInbox::OpenRead(const TVMessageViewModel::Snapshot &rows)
{
    ClearError();
    if (!RequireConnection())
        return false;
    // The rows were read by a copy of the view elsewhere: the window they
    // go on in is this view's.
    TVMessageViewModel::Snapshot own = rows;
    // Only windowRows is replaced; the page size and the maximum stay as the snapshot carries
    // them.
    own.fetch.windowRows = m_windowRows;
    return m_model->Open(GetConnection(), own);
}

std::optional<QList<std::pair<QString, bool>>> TVDBItemList_DisplaySMSInbox::GridOrder()
{
    QList<std::pair<QString, bool>> order;
    // No order columns: an empty list, returned without reading the source columns.
    if (GetIndexFieldNames().trimmed().isEmpty())
        return order;
    const std::optional<QStringList> known = SourceColumns();
    if (!known)
        return std::nullopt;
    const std::optional<QString> checked = CheckedOrderBy(GetIndexFieldNames(), *known);
    if (!checked) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("the order columns \"%1\" are not columns of the list")
                                             .arg(GetIndexFieldNames().left(60)));
        return std::nullopt;
    }
    // " ORDER BY A DESC,B": names as the view spells them.
    for (const QString &item : checked->mid(QStringLiteral(" ORDER BY ").size()).split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = item.split(u' ', Qt::SkipEmptyParts);
        // Each item is a name with an optional direction: "B" gives (B, false) and "A DESC" gives
        // (A, true).
        order.append({words.at(0), words.size() > 1 && words.at(1) == QLatin1String("DESC")});
    }
    return order;
}

std::optional<TVViewSource> TVDBItemList_DisplaySMSInbox::BrowseSource()
{
    const std::optional<QList<std::pair<QString, bool>>> gridOrder = GridOrder();
    if (!gridOrder)
        return std::nullopt;
    TVFolderSQL::SourceOptions options;
    options.driver = Driver();
    for (const auto &[column, descending] : *gridOrder)
        options.namesInParts = options.namesInParts || TVFolderSQL::LooksUp(column);
    TVViewSource source = TVFolderSQL::Source(m_folderMask, options);
    if (source.IsEmpty()) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("the folder mask selects no folder"));
        return std::nullopt;
    }
    // The order is set after the source is built, so an empty mask is refused before the order is
    // applied.
    source.order = TVFolderSQL::OrderBy(*gridOrder);
    return source;
}

void TVDBItemList_DisplaySMSInbox::CloseDataSet()
{
    m_model->Close();
}

bool TVDBItemList_DisplaySMSInbox::IsBrowseOpen() const
{
    return m_model->IsOpen();
}

void TVDBItemList_DisplaySMSInbox::Requery()
{
    // A failed refresh records the model's error but leaves the model open with its rows.
    if (m_model->IsOpen() && !m_model->RefreshAside())
        SetError(m_model->GetLastError());
}

bool TVDBItemList_DisplaySMSInbox::Reopen()
{
    CloseDataSet();
    return OpenBrowse();
}

bool TVDBItemList_DisplaySMSInbox::Reorder()
{
    // A closed view, or one read whole, is reopened instead.
    if (!m_model->IsOpen() || !BrowsesSource())
        return Reopen();
    ClearError();
    // As Reopen: a view that cannot be read in the new order is closed.
    const std::optional<TVViewSource> source = RequireConnection() ? BrowseSource() : std::nullopt;
    if (!source) {
        const TVDBError error = GetLastError();
        // The error from BrowseSource or RequireConnection is kept across the close and set again
        // afterwards.
        CloseDataSet();
        SetError(error);
        return false;
    }
    // Unlike the failure above, a failed OpenAside does not close the model.
    if (!m_model->OpenAside(GetConnection(), *source, BrowseFetch())) {
        SetError(m_model->GetLastError());
        return false;
    }
    return true;
}

int TVDBItemList_DisplaySMSInbox::CountRecords(const TVItemList_FieldQuery &conditions, const QString &table,
                                               const QString &keyField)
{
    ClearError();
    if (!RequireConnection())
        return 0;
    // The table's column names, against which BuildSQL checks the condition columns.
    const std::optional<QStringList> known = ColumnsOf({table, {}});
    if (!known)
        return 0;
    QString why;
    const std::optional<TVBoundSQL> sql = TVRecordCount::BuildSQL(conditions, table, keyField, *known, &why);
    if (!sql) {
        SetError(TVDBErrorKind::Refused, why);
        return 0;
    }
    QSqlQuery query(GetConnection());
    if (!RunQuery(query, *sql))
        return 0;
    if (!query.next()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("the count gave no row")));
        return 0;
    }
    // 0 is also the failure value; GetLastError tells an empty count from a failed one.
    return query.value(0).toInt();
}

int TVDBItemList_DisplaySMSInbox::CountInbox(const TVItemList_FieldQuery &conditions)
{
    return CountRecords(conditions, QStringLiteral("INBOX"), QStringLiteral("INBOXID"));
}

int TVDBItemList_DisplaySMSInbox::CountOutboxMaster(const TVItemList_FieldQuery &conditions)
{
    return CountRecords(conditions, QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID"));
}

void TVDBItemList_DisplaySMSInbox::SetOutboxColumnsWithDevice(TVGridColumns &grid)
{
    TVMessageDisplay::SetOutboxColumnsWithDevice(grid);
}

void TVDBItemList_DisplaySMSInbox::SetInboxColumnsWithDevice(TVGridColumns &grid)
{
    TVMessageDisplay::SetInboxColumnsWithDevice(grid);
}
