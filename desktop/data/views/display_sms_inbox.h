#pragma once

#include "core/messages/folder_codes.h"
#include "desktop/data/field_query.h"
#include "core/messages/folder_codes.h"
#include "desktop/data/views/message_view_model.h"
#include "store/dbitemlist.h"

#include <memory>

// The read-only message folder view of the main window: the rows of a set of
// folders (TVFolderSQL), newest first, in a TVMessageViewModel that reads
// them page by page. The search and outbox queue views derive from it. It
// never loads, stores or deletes records.
//
// The view's browse operations (OpenBrowse, CloseDataSet, Requery, Reopen,
// IsBrowseOpen) work on its own model, GetViewModel(); the base's
// GetDataSet() is not used by the views. Order columns set with
// SetIndexFieldNames (a grid's title click) are checked against the view's
// columns like any adapter's.
//
// With a row-limiting dialect (LIMIT: SQLite, PostgreSQL) the model reads
// the folders as a TVViewSource, page by page after the last row shown;
// Requery keeps the rows shown and brings them up to date (see
// TVMessageViewModel), read on the model's counter's thread when it has a
// counter. Without one it reads the statement whole.
class TVDBItemList_DisplaySMSInbox : public TVDBItemList {
public:
    static constexpr int ListKind = 3;
    static constexpr int kDefaultCacheSize = 1000;

    // Closed, with the statement of the inbox.
    TVDBItemList_DisplaySMSInbox();
    ~TVDBItemList_DisplaySMSInbox() override;

    std::unique_ptr<TVBase> NewItem() const override { return nullptr; }
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;
    bool Insert(TVBase *item) override;
    bool Update(TVBase *item) override;
    bool Delete(TVBase *item) override;

    // Makes the view's statement the folders of mask; the caller closes the
    // view before and opens it after. A mask that selects no folder is
    // refused (false, error Refused) and leaves the view without a statement,
    // so that opening it fails rather than running a broken text.
    bool OpenFolders(FolderMask mask, SQLDialect dialect);
    static TVBoundSQL GetFolderSQL(FolderMask mask, SQLDialect dialect);
    static TVBoundSQL GetSearchFolderSQL(FolderMask mask, SQLDialect dialect);
    static TVBoundSQL BuildFolderSQL(FolderMask mask, bool searchForm, SQLDialect dialect);

    // The folders of the last OpenFolders.
    FolderMask GetFolderMask() const { return m_folderMask; }

    bool OpenBrowse() override;
    // Opens the view with rows read on another thread's connection (a
    // search read in the background), reading nothing here; later pages
    // are read on the view's connection.
    bool OpenRead(const TVMessageViewModel::Snapshot &rows);
    void CloseDataSet() override;
    bool IsBrowseOpen() const override;
    void Requery() override;
    bool Reopen() override;
    // Reopens an open view in the order now set (SetIndexFieldNames): with
    // a counter the rows shown stay until the new order's first page is
    // read on the counter's thread (TVMessageViewModel::OpenAside).
    bool Reorder();
    TVMessageViewModel *GetViewModel() const { return m_model.get(); }

    // Rows read from the database at a time (when the dialect lets the view
    // read in pages), and the most rows the view shows (0: no maximum).
    void SetCacheSize(int rows) { m_cacheSize = rows; }
    int GetCacheSize() const { return m_cacheSize; }
    void SetMaxRecordCount(int rows) { m_maxRecordCount = rows; }
    int GetMaxRecordCount() const { return m_maxRecordCount; }
    // The most rows the model holds at once when it reads in pages (0: its
    // default, a few pages); the rows scrolled past are read again.
    void SetWindowRows(int rows) { m_windowRows = rows; }

    // The number of rows of table that meet every condition (keyField and
    // table from code, condition columns checked against the table); 0 when
    // the count fails (GetLastError says why).
    int CountRecords(const TVItemList_FieldQuery &conditions, const QString &table, const QString &keyField);
    int CountInbox(const TVItemList_FieldQuery &conditions);
    int CountOutboxMaster(const TVItemList_FieldQuery &conditions);

    // The message grid's columns for the sent and for the received folders.
    static void SetOutboxColumnsWithDevice(TVGridColumns &grid);
    static void SetInboxColumnsWithDevice(TVGridColumns &grid);

protected:
    // Whether the view's rows can be read page by page as a TVViewSource.
    virtual bool ReadsInPages() const { return true; }
    // What the model reads page by page: the folders in the grid's order,
    // then newest first. Called with a connection and dialect LIMIT.
    virtual std::optional<TVViewSource> BrowseSource();
    // The grid's order columns as view columns with their direction;
    // nullopt (error recorded) when one is not a column of the view.
    std::optional<QList<std::pair<QString, bool>>> GridOrder();
    void SetFolderMask(FolderMask mask) { m_folderMask = mask; }
    // The window's connection opened anew: the rows shown stay and the next
    // read goes to the new connection; a database of another kind closes
    // the view, to be opened again there.
    void ConnectionChanged() override;

private:
    // Records are neither read nor written here: false, error Unsupported.
    bool Refuse();
    // Whether the model reads the view as a source, page by page.
    bool BrowsesSource() const;
    TVMessageViewModel::Fetch BrowseFetch() const { return {m_cacheSize, m_maxRecordCount, m_windowRows}; }

    std::unique_ptr<TVMessageViewModel> m_model;
    FolderMask m_folderMask = 0;
    int m_cacheSize = kDefaultCacheSize;
    int m_maxRecordCount = 0;
    int m_windowRows = 0;
};
