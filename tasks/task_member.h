#pragma once

#include "core/base.h"
#include "tasks/task_types.h"

#include <QString>

#include <memory>

class TGSIMContact;

// One member row of a task; its id is the row's key and the task id its
// TASKID.
class TVTaskMember : public TVBase {
public:
    const QString &GetTaskID() const { return m_taskID; }
    void SetTaskID(const QString &id) { m_taskID = id; }

private:
    QString m_taskID;
};

// The sender named by a sender-filter row: a number (a trailing "*" makes
// it a prefix), a contact (CONTACTID) or a contact group (CONTACTGROUPID),
// with a display contact: the number itself, the contact's name and number
// from PHONEBOOK, or the group's name.
class TVTaskMemberContact : public TVTaskMember {
public:
    TVTaskMemberContact();
    TVTaskMemberContact(const TVTaskMemberContact &) = delete;
    TVTaskMemberContact &operator=(const TVTaskMemberContact &) = delete;
    ~TVTaskMemberContact() override;

    // Copies the id, the member value and type and the display contact.
    void Assign(const TVTaskMemberContact &other);

    // RecipientType: 0 number, 1 contact, 2 contact group.
    int GetMemberType() const { return m_memberType; }
    void SetMemberType(int type) { m_memberType = type; }
    const QString &GetMemberValue() const { return m_memberValue; }
    void SetMemberValue(const QString &value) { m_memberValue = value; }
    TGSIMContact &GetDisplayContact() const { return *m_displayContact; }

private:
    int m_memberType = 0;
    QString m_memberValue;
    std::unique_ptr<TGSIMContact> m_displayContact;
};

// A white-list or black-list entry.
class TVTaskMemberFilter : public TVTaskMember {
public:
    // FilterType: 1 black list, 0 white list.
    int GetFilterType() const { return m_filterType; }
    void SetFilterType(int type) { m_filterType = type; }

private:
    int m_filterType = ftBlackList;
};

// One TASKSENDERFILTER row.
class TVTaskMemberContactFilter : public TVTaskMemberFilter {
public:
    TVTaskMemberContactFilter();
    TVTaskMemberContactFilter(const TVTaskMemberContactFilter &) = delete;
    TVTaskMemberContactFilter &operator=(const TVTaskMemberContactFilter &) = delete;
    ~TVTaskMemberContactFilter() override;

    // Copies the id, the contact entry and the filter type.
    void Assign(const TVTaskMemberContactFilter &other);

    TVTaskMemberContact &GetContactEntry() const { return *m_contactEntry; }

private:
    std::unique_ptr<TVTaskMemberContact> m_contactEntry;
};

// One TASKDEVICEFILTER row.
class TVTaskMemberDeviceFilter : public TVTaskMemberFilter {
public:
    // Copies the id, the device code and the filter type.
    void Assign(const TVTaskMemberDeviceFilter &other);

    const QString &GetDeviceCode() const { return m_deviceCode; }
    void SetDeviceCode(const QString &code) { m_deviceCode = code; }

private:
    QString m_deviceCode;
};
