/*
 * Holds the group editor's member rows and remembers the ids of memberships loaded from storage.
 * Validation then lets those rows through even when the base member rule refuses them.
 */
#include "desktop/dialogs/contacts/group_members.h"

#include "core/messages/contact.h"

TVGroupMemberDataSet::TVGroupMemberDataSet(QObject *parent) : TGOfflineADODataSet_ContactGroupMember(parent) {}

bool TVGroupMemberDataSet::AddStoredMember(const TGContact &member)
{
    if (member.GetID().isEmpty())
        return false;
    // Only a non-empty id is remembered, so the exception in ValidateItem can never match a
    // contact without an id.
    m_stored.insert(member.GetID());
    return AddItem(member, false);
}

bool TVGroupMemberDataSet::ValidateItem(const TVBase &item, QStringList &messages) const
{
    // The base rule is tried first. The stored-id exception only decides items that the base rule
    // refuses, and it accepts only a TGContact.
    if (TGOfflineADODataSet_ContactGroupMember::ValidateItem(item, messages))
        return true;
    const auto *contact = dynamic_cast<const TGContact *>(&item);
    return contact && !contact->GetID().isEmpty() && m_stored.contains(contact->GetID());
}
