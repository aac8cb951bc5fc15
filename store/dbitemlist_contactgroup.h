#pragma once

#include "store/dbitemlist.h"

class TGContactGroup;

// Adapter of CONTACTGROUP for TGContactGroup: the group's own fields, its
// members (loaded with it, rewritten after every store), and a name that must
// be given and unique among groups.
class TVDBItemList_ContactGroup : public TVDBItemList {
public:
    TVDBItemList_ContactGroup();

    std::unique_ptr<TVBase> NewItem() const override;
    bool Validate(TVBase *item) override;
    // The group's fields, then its members appended to its member list.
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;

    // After a store: the group's CONTACTGROUPMEMBER rows become exactly its
    // member list (a contact listed twice is one membership). Runs inside
    // the store's transaction, so a failure undoes the store.
    bool RewriteMembers(TVBase *item);
    // Reads into group (fields and members) the group whose name is the
    // group contact's name; false, the group untouched, when none has it.
    bool FindByName(TGContactGroup *group);

    static void SetGridColumns(TVGridColumns &grid);

private:
    bool RemoveMemberships(TVBase *item);
};

// Read-only join of CONTACTGROUPMEMBER with PHONEBOOK: one row per
// membership with the member's phonebook columns. It makes no items; it is
// browsed and asked whether a number belongs to a group.
class TVDBItemList_ContactGroupMember : public TVDBItemList {
public:
    static const QString &MemberJoinSQL();

    TVDBItemList_ContactGroupMember();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;

    // True when a member of the group has exactly that number in PHONEBOOK;
    // false also when the query fails.
    bool IsNumberInGroup(const QString &mobileNumber, const QString &groupId);
};
