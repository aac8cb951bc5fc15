#pragma once

#include "desktop/data/grid/offlinedataset_groupmember.h"

#include <QSet>
#include <QString>

class TGContact;

// The member rows of the group editor. A contact picked from the phonebook
// becomes a member only with an id, a name and a mobile number (the
// member dataset's rule); a membership the group already has is shown and
// kept even when its contact lacks a name or a number, so that saving the
// group never drops a member the user did not remove.
class TVGroupMemberDataSet : public TGOfflineADODataSet_ContactGroupMember {
    Q_OBJECT
public:
    explicit TVGroupMemberDataSet(QObject *parent = nullptr);

    // Shows a stored member, complete or not; false for a contact without id.
    bool AddStoredMember(const TGContact &member);

    bool ValidateItem(const TVBase &item, QStringList &messages) const override;

private:
    QSet<QString> m_stored;
};
