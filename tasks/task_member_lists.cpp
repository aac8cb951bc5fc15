/*
 * Copies and evaluates a task's sender and device filter lists. CopyEntries deep-copies entries
 * through each class's Assign. EntryMatches decides whether one sender entry covers a number.
 * Allows and IsInAnyGroup walk a list in order and stop at the first match or the first lookup
 * error.
 */
#include "tasks/task_member_lists.h"

#include "core/messages/contact.h"
#include "core/messages/outbox_recipient.h"
#include "store/dbitemlist_contactgroup.h"

namespace {

// Works for any entry class with a default constructor and Assign; each copy is added as a TVBase
// that the target owns.
template <class Entry, class List>
bool CopyEntries(List &target, const List &source)
{
    // Count first: copying a list into itself must not run forever.
    const int count = source.GetCount();
    for (int i = 0; i < count; ++i) {
        const Entry *entry = source.GetEntry(i);
        // Stops at the first missing or mistyped entry, and the copies already added stay in
        // target.
        if (!entry)
            return false;
        auto copy = std::make_unique<Entry>();
        copy->Assign(*entry);
        target.Add(std::unique_ptr<TVBase>(std::move(copy)));
    }
    return true;
}

// A number entry "12*": its first star is its last character and something
// stands before it. The display number is the entry's value for a stored
// entry; both must agree on where the star is.
bool IsPrefixEntry(const QString &displayNumber, const QString &value)
{
    // "12*" has its first star at 2, and the value's star at 2 equals 3-1, so it is a prefix
    // entry; "*12" (star at 0) and "1*2*" (first star at 1, not 3) compare whole.
    const qsizetype star = displayNumber.indexOf(u'*');
    return star >= 1 && value.indexOf(u'*') == displayNumber.size() - 1;
}

bool EntryMatches(const TVTaskMemberContact &entry, const QString &number)
{
    const QString &shown = entry.GetDisplayContact().GetMobileNumber();
    switch (entry.GetMemberType()) {
    case rtContact:
        return shown == number;
    case rtMobileNumber:
        if (IsPrefixEntry(shown, entry.GetMemberValue()))
            return number.startsWith(shown.left(shown.size() - 1));
        return shown == number;
    default:
        return false;
    }
}

} // namespace

bool TVItemList_TaskMemberContactFilter::CopyFrom(const TVItemList_TaskMemberContactFilter &other)
{
    return CopyEntries<TVTaskMemberContactFilter>(*this, other);
}

bool TVItemList_TaskMemberContactFilter::Allows(const QString &number) const
{
    // Any filter type other than white list acts as a black list here.
    const bool whiteList = GetFilterType() == ftWhiteList;
    for (int i = 0; i < GetCount(); ++i) {
        const TVTaskMemberContactFilter *entry = GetEntry(i);
        if (entry && EntryMatches(entry->GetContactEntry(), number))
            return whiteList;
    }
    return !whiteList;
}

std::optional<bool> TVItemList_TaskMemberContactFilter::IsInAnyGroup(TVDBItemList_ContactGroupMember &members,
                                                                     const QString &number) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const TVTaskMemberContactFilter *entry = GetEntry(i);
        if (!entry || entry->GetContactEntry().GetMemberType() != rtContactGroup)
            continue;
        const bool found = members.IsNumberInGroup(number, entry->GetContactEntry().GetMemberValue());
        // Checked after each lookup, so a failed group ends the search even if a later group would
        // have matched.
        if (members.GetLastError().IsError())
            return std::nullopt;
        if (found)
            return true;
    }
    return false;
}

bool TVItemList_TaskMemberDeviceFilter::CopyFrom(const TVItemList_TaskMemberDeviceFilter &other)
{
    return CopyEntries<TVTaskMemberDeviceFilter>(*this, other);
}

bool TVItemList_TaskMemberDeviceFilter::Allows(const QString &deviceCode) const
{
    bool listed = false;
    for (int i = 0; i < GetCount() && !listed; ++i) {
        const TVTaskMemberDeviceFilter *entry = GetEntry(i);
        listed = entry && entry->GetDeviceCode() == deviceCode;
    }
    switch (GetFilterType()) {
    case ftWhiteList:
        return listed;
    case ftBlackList:
        // An empty black list passes nothing, unlike the sender list, where an empty black list
        // passes every number.
        return GetCount() > 0 && !listed;
    default:
        return false;
    }
}
