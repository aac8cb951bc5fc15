#pragma once

#include "desktop/data/views/display_sms_inbox.h"
#include "desktop/data/views/search_sms_param.h"

// The view the message search shows its results in: the folder text in its
// search form (the PDU of received rows filled), narrowed by the condition
// of the search parameters, newest first, at most 100000 rows.
//
// Read page by page, a search looks at each folder newest first and stops
// as soon as a page is full; a message text few messages hold is looked up
// in the trigram index instead (SQLite: the view asks for the rows the
// index finds; PostgreSQL's planner does so by itself).
class TVDBItemList_SMSSearch : public TVDBItemList_DisplaySMSInbox {
public:
    static constexpr int ListKind = 12;
    static constexpr int kMaxRecords = 100000;

    // Closed, without a statement: only a search opens it.
    TVDBItemList_SMSSearch();

    // The search text of the folders of mask (no WHERE, no order); empty
    // when the mask selects no folder.
    TVBoundSQL GetSearchSql(FolderMask mask) const;
    // The statement of a search: the search text of the parameters' folder
    // mask, " WHERE " and their condition (each part in parentheses) when
    // there is one, then the order. Refused (false, statement cleared) when
    // the mask selects no folder. The caller closes the view before and
    // opens it after.
    bool SetSearch(const TVSearchSMSParam &param);

protected:
    std::optional<TVViewSource> BrowseSource() override;

private:
    TVSearchSMSParam m_param;
};
