#pragma once

#include "store/dbitemlist.h"

class TVItemList_OutboxRecipient;
class TVItemList_TaskMemberFilter;

// The member tables of a task: TASKRECIPIENTLIST (recipients),
// TASKSENDERFILTER (sender white and black lists) and TASKDEVICEFILTER
// (device white and black lists), each row tied to its task by TASKID. The
// task adapter uses them on its own connection, inside its own transaction,
// for every read and write of a task; a task's member rows are replaced as
// a whole. Every operation reports its failure, so that a task is never
// taken for one with fewer members than it has.
class TVDBItemList_TaskMember : public TVDBItemList {
public:
    TVDBItemList_TaskMember();

    // Deletes the task's rows of this table (of this list's filter type
    // for the filter adapters). True when the statement ran.
    virtual bool DeleteByTask(const QString &taskId);

protected:
    // Appends an item for every row of sql; false, with the items read so
    // far appended, when a row could not be read or the rows broke off.
    bool LoadRows(const TVBoundSQL &sql, TVItemList &list);
};

// TASKRECIPIENTLIST, read through a join that adds each contact's name and
// number from PHONEBOOK and each group's name from CONTACTGROUP; a contact
// or group that no longer exists drops out, and so do rows of an unknown
// type.
class TVDBItemList_TaskMemberContact : public TVDBItemList_TaskMember {
public:
    TVDBItemList_TaskMemberContact();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;
    // With a task as filter item, LoadItems reads that task's recipients.
    TVBoundSQL GetFilterText(const TVBase *item) const override;

    // Appends the task's recipients; false when they could not all be read.
    bool LoadByTask(const QString &taskId, TVItemList_OutboxRecipient &list);
    // Inserts every recipient of list under the list's id (the task id),
    // each with a new id that the recipient in memory takes too. False at
    // the first row that could not be written.
    bool StoreRecipients(TVItemList_OutboxRecipient &list);

    // The joined SELECT the recipients are read through.
    static QString RecipientSQL();
};

// A filter table: the adapter stands for one filter type (1 black list,
// 0 white list) and reads, deletes and writes only rows of that type.
class TVDBItemList_TaskMemberFilter : public TVDBItemList_TaskMember {
public:
    int GetFilterType() const { return m_filterType; }
    void SetFilterType(int type) { m_filterType = type; }

    bool DeleteByTask(const QString &taskId) override;
    // Inserts every entry of list, each with a new id, the list's id as
    // task id and the list's filter type. False at the first refused row.
    bool InsertEntries(TVItemList_TaskMemberFilter &list);
    // Appends the task's entries of this filter type. False when they could
    // not all be read; what was read stays appended.
    bool LoadByFilterType(const QString &taskId, TVItemList &list);

private:
    int m_filterType = 1;
};

// TASKSENDERFILTER, read through a join that adds each contact's name and
// number and each group's name.
class TVDBItemList_TaskMemberFilter_Contact : public TVDBItemList_TaskMemberFilter {
public:
    TVDBItemList_TaskMemberFilter_Contact();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;

    static QString SenderFilterSQL();
};

class TVDBItemList_TaskMemberFilter_Contact_BlackList : public TVDBItemList_TaskMemberFilter_Contact {
public:
    TVDBItemList_TaskMemberFilter_Contact_BlackList() { SetFilterType(1); }
};

class TVDBItemList_TaskMemberFilter_Contact_WhiteList : public TVDBItemList_TaskMemberFilter_Contact {
public:
    TVDBItemList_TaskMemberFilter_Contact_WhiteList() { SetFilterType(0); }
};

// TASKDEVICEFILTER.
class TVDBItemList_TaskMemberFilter_Device : public TVDBItemList_TaskMemberFilter {
public:
    TVDBItemList_TaskMemberFilter_Device();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;
};

class TVDBItemList_TaskMemberFilter_Device_BlackList : public TVDBItemList_TaskMemberFilter_Device {
public:
    TVDBItemList_TaskMemberFilter_Device_BlackList() { SetFilterType(1); }
};

class TVDBItemList_TaskMemberFilter_Device_WhiteList : public TVDBItemList_TaskMemberFilter_Device {
public:
    TVDBItemList_TaskMemberFilter_Device_WhiteList() { SetFilterType(0); }
};
