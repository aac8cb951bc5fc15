#pragma once

#include "core/base.h"
#include "core/itemlist.h"
#include "core/tableinstance.h"

#include <QString>

#include <memory>

// A name and a mobile number: the shape of a SIM phonebook entry and the
// base of a full phonebook contact.
class TGSIMContact : public TVBase {
public:
    TGSIMContact();
    TGSIMContact(const TGSIMContact &) = delete;
    TGSIMContact &operator=(const TGSIMContact &) = delete;
    ~TGSIMContact() override;

    // Copies id, name and number only, whatever the source is.
    void Assign(const TGSIMContact &other);

    const QString &GetContactName() const { return m_contactName; }
    void SetContactName(const QString &value) { m_contactName = value; }
    const QString &GetMobileNumber() const { return m_mobileNumber; }
    void SetMobileNumber(const QString &value) { m_mobileNumber = value; }

    // Null for a bare SIM contact; a TGContact always has one.
    TVExtendedContactProp *GetExtendedProp() const { return m_extendedProp.get(); }

protected:
    std::unique_ptr<TVExtendedContactProp> m_extendedProp;

private:
    QString m_contactName;
    QString m_mobileNumber;
};

// One phonebook contact (a PHONEBOOK row).
class TGContact : public TGSIMContact {
public:
    TGContact();
    ~TGContact() override;

    using TGSIMContact::Assign;
    // Copies the id, name, number and the fourteen texts; the extended
    // properties stay this contact's own.
    void Assign(const TGContact &other);

    const QString &GetFirstName() const { return m_firstName; }
    void SetFirstName(const QString &value) { m_firstName = value; }
    const QString &GetLastName() const { return m_lastName; }
    void SetLastName(const QString &value) { m_lastName = value; }
    const QString &GetTitle() const { return m_title; }
    void SetTitle(const QString &value) { m_title = value; }
    const QString &GetOrganization() const { return m_organization; }
    void SetOrganization(const QString &value) { m_organization = value; }
    const QString &GetEmail() const { return m_email; }
    void SetEmail(const QString &value) { m_email = value; }
    const QString &GetStreetAddress() const { return m_streetAddress; }
    void SetStreetAddress(const QString &value) { m_streetAddress = value; }
    const QString &GetCity() const { return m_city; }
    void SetCity(const QString &value) { m_city = value; }
    const QString &GetZipCode() const { return m_zipCode; }
    void SetZipCode(const QString &value) { m_zipCode = value; }
    const QString &GetCountry() const { return m_country; }
    void SetCountry(const QString &value) { m_country = value; }
    const QString &GetField1() const { return m_field1; }
    void SetField1(const QString &value) { m_field1 = value; }
    const QString &GetField2() const { return m_field2; }
    void SetField2(const QString &value) { m_field2 = value; }
    const QString &GetField3() const { return m_field3; }
    void SetField3(const QString &value) { m_field3 = value; }
    const QString &GetField4() const { return m_field4; }
    void SetField4(const QString &value) { m_field4 = value; }
    const QString &GetField5() const { return m_field5; }
    void SetField5(const QString &value) { m_field5 = value; }

private:
    QString m_firstName;
    QString m_lastName;
    QString m_title;
    QString m_organization;
    QString m_email;
    QString m_streetAddress;
    QString m_city;
    QString m_zipCode;
    QString m_country;
    QString m_field1;
    QString m_field2;
    QString m_field3;
    QString m_field4;
    QString m_field5;
};

using TVItemList_Contact = TVTypedItemList<TGContact>;

// A contact group (a CONTACTGROUP row): its own fields in a group contact
// whose ContactName is the group's name, and its member contacts. The
// group's id is the CONTACTGROUPID; the group contact always carries the
// same id, so code holding only the group contact still knows the key.
class TGContactGroup : public TVBase {
public:
    TGContactGroup();
    TGContactGroup(const TGContactGroup &) = delete;
    TGContactGroup &operator=(const TGContactGroup &) = delete;
    ~TGContactGroup() override;

    // Sets the group's id and its group contact's.
    void SetID(const QString &id) override;

    TVItemList_Contact &GetMembers() { return *m_members; }
    const TVItemList_Contact &GetMembers() const { return *m_members; }
    TGContact &GetGroupContact() { return *m_groupContact; }
    const TGContact &GetGroupContact() const { return *m_groupContact; }

private:
    std::unique_ptr<TVItemList_Contact> m_members;
    std::unique_ptr<TGContact> m_groupContact;
};
