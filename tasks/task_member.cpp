/*
 * Copies task member rows deeply: each Assign copies the ids and values and fills this object's
 * own display contact or contact entry.
 */
#include "tasks/task_member.h"

#include "core/messages/contact.h"

// The display contact is allocated here, so GetDisplayContact and Assign can dereference it
// without checks.
TVTaskMemberContact::TVTaskMemberContact() : m_displayContact(std::make_unique<TGSIMContact>()) {}

TVTaskMemberContact::~TVTaskMemberContact() = default;

void TVTaskMemberContact::Assign(const TVTaskMemberContact &other)
{
    if (&other == this)
        return;
    SetID(other.GetID());
    SetTaskID(other.GetTaskID());
    m_memberValue = other.m_memberValue;
    m_memberType = other.m_memberType;
    // Copies into this object's own contact, so the two members never share one.
    m_displayContact->Assign(*other.m_displayContact);
}

TVTaskMemberContactFilter::TVTaskMemberContactFilter() : m_contactEntry(std::make_unique<TVTaskMemberContact>()) {}

TVTaskMemberContactFilter::~TVTaskMemberContactFilter() = default;

void TVTaskMemberContactFilter::Assign(const TVTaskMemberContactFilter &other)
{
    if (&other == this)
        return;
    SetID(other.GetID());
    SetTaskID(other.GetTaskID());
    // The contact entry's own id and task id come over with it.
    m_contactEntry->Assign(*other.m_contactEntry);
    SetFilterType(other.GetFilterType());
}

void TVTaskMemberDeviceFilter::Assign(const TVTaskMemberDeviceFilter &other)
{
    if (&other == this)
        return;
    SetID(other.GetID());
    SetTaskID(other.GetTaskID());
    m_deviceCode = other.m_deviceCode;
    SetFilterType(other.GetFilterType());
}
