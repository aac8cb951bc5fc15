/*
 * Assign copies field by field: each level copies its own texts and leaves the base's fields to
 * the base Assign. A contact group keeps its group contact's id equal to its own from construction
 * onwards.
 */
#include "core/messages/contact.h"

TGSIMContact::TGSIMContact() = default;

TGSIMContact::~TGSIMContact() = default;

void TGSIMContact::Assign(const TGSIMContact &other)
{
    // Returns early on self-assignment.
    if (&other == this)
        return;
    SetID(other.GetID());
    m_contactName = other.m_contactName;
    m_mobileNumber = other.m_mobileNumber;
}

// Every TGContact owns its extended properties from construction; Assign never replaces them.
TGContact::TGContact() { m_extendedProp = std::make_unique<TVExtendedContactProp>(); }

TGContact::~TGContact() = default;

void TGContact::Assign(const TGContact &other)
{
    if (&other == this)
        return;
    TGSIMContact::Assign(other);
    m_city = other.m_city;
    m_country = other.m_country;
    m_email = other.m_email;
    m_firstName = other.m_firstName;
    m_lastName = other.m_lastName;
    m_organization = other.m_organization;
    m_streetAddress = other.m_streetAddress;
    m_title = other.m_title;
    m_zipCode = other.m_zipCode;
    m_field1 = other.m_field1;
    m_field2 = other.m_field2;
    m_field3 = other.m_field3;
    m_field4 = other.m_field4;
    m_field5 = other.m_field5;
}

TGContactGroup::TGContactGroup()
    : m_members(std::make_unique<TVItemList_Contact>()), m_groupContact(std::make_unique<TGContact>())
{
    // Copies whatever id the base constructor gave, so the two ids match even before any SetID.
    m_groupContact->SetID(GetID());
}

void TGContactGroup::SetID(const QString &id)
{
    TVBase::SetID(id);
    m_groupContact->SetID(id);
}

TGContactGroup::~TGContactGroup()
{
    // The member list is emptied, then freed, and only after that is the group contact freed.
    m_members->Clear();
    m_members.reset();
    m_groupContact.reset();
}
