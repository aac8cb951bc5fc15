#pragma once

#include "store/dbitemlist.h"

class TGContact;

// PHONEBOOK with the name-and-number duplicate query. Items are bare
// TGSIMContact objects (name and number); the gateway itself uses the full
// contact adapter below.
class TVDBItemList_SIMContact : public TVDBItemList {
public:
    TVDBItemList_SIMContact();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;
    // A row with the same name and number.
    TVBoundSQL GetDuplicateSQL(const TVBase *item) const override;
};

// Adapter of PHONEBOOK for TGContact: every column, validation before a
// store, look-up by mobile number, and a delete that takes the contact's
// group memberships with it.
class TVDBItemList_Contact : public TVDBItemList_SIMContact {
public:
    TVDBItemList_Contact();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;
    // MOBILENUMBER equal to the contact's number.
    TVBoundSQL GetFilterText(const TVBase *item) const override;
    // Name and number given, the number a phone number, and no other
    // contact with that number.
    bool Validate(TVBase *item) override;

    // Reads into contact (id included) the first row whose MOBILENUMBER is
    // the contact's number; false when there is none.
    bool FindByMobileNumber(TGContact *contact);
    // True when a row has that number, and also when the look-up fails: a
    // caller that cannot tell must not add the number a second time.
    bool MobileNumberExists(const QString &number);

    static void SetGridColumns(TVGridColumns &grid);

private:
    bool RemoveMemberships(TVBase *item);
};
