#pragma once

#include "core/itemlist.h"
#include "tasks/task_member.h"

#include <QString>

#include <optional>

class TVDBItemList_ContactGroupMember;

// A task's white or black list. Its id is the task id and its filter type
// the one its entries take when they are stored.
class TVItemList_TaskMemberFilter : public TVItemList {
public:
    int GetFilterType() const { return m_filterType; }
    void SetFilterType(int type) { m_filterType = type; }

private:
    int m_filterType = ftBlackList;
};

// Sender white or black list (TASKSENDERFILTER rows of one filter type).
class TVItemList_TaskMemberContactFilter : public TVItemList_TaskMemberFilter {
public:
    TVTaskMemberContactFilter *GetEntry(int index) const
    {
        return dynamic_cast<TVTaskMemberContactFilter *>(GetItem(index));
    }

    // Appends a copy of every entry of other, in order; this list's id and
    // filter type stay. False, with the copies made so far appended, when an
    // entry of other is missing or of another class: a list that lost an
    // entry must not be used.
    bool CopyFrom(const TVItemList_TaskMemberContactFilter &other);

    // Whether a sender number passes the list, compared exactly as text.
    // A white list passes only numbers one of its entries matches, a black
    // list (any filter type but 0) every number none matches. A number entry
    // ending in its first "*" with something before it matches by prefix
    // ("12*" matches 12 and 123, not 132); a contact entry matches its
    // contact's mobile number; group entries never match here (see
    // IsInAnyGroup).
    bool Allows(const QString &number) const;

    // True when the number belongs to one of the groups the list names;
    // nullopt when a group could not be looked up, so that the caller can
    // refuse rather than guess.
    std::optional<bool> IsInAnyGroup(TVDBItemList_ContactGroupMember &members, const QString &number) const;
};

class TVItemList_TaskMemberContactFilter_BlackList : public TVItemList_TaskMemberContactFilter {
public:
    TVItemList_TaskMemberContactFilter_BlackList() { SetFilterType(ftBlackList); }
};

class TVItemList_TaskMemberContactFilter_WhiteList : public TVItemList_TaskMemberContactFilter {
public:
    TVItemList_TaskMemberContactFilter_WhiteList() { SetFilterType(ftWhiteList); }
};

// Device white or black list (TASKDEVICEFILTER rows of one filter type).
class TVItemList_TaskMemberDeviceFilter : public TVItemList_TaskMemberFilter {
public:
    TVTaskMemberDeviceFilter *GetEntry(int index) const
    {
        return dynamic_cast<TVTaskMemberDeviceFilter *>(GetItem(index));
    }

    // As the sender list's CopyFrom.
    bool CopyFrom(const TVItemList_TaskMemberDeviceFilter &other);

    // Whether a device code passes, compared exactly: a white list passes
    // the codes it lists; a black list the codes it does not list, and none
    // at all while it is empty; any other filter type passes nothing.
    bool Allows(const QString &deviceCode) const;
};

class TVItemList_TaskMemberDeviceFilter_BlackList : public TVItemList_TaskMemberDeviceFilter {
public:
    TVItemList_TaskMemberDeviceFilter_BlackList() { SetFilterType(ftBlackList); }
};

class TVItemList_TaskMemberDeviceFilter_WhiteList : public TVItemList_TaskMemberDeviceFilter {
public:
    TVItemList_TaskMemberDeviceFilter_WhiteList() { SetFilterType(ftWhiteList); }
};
