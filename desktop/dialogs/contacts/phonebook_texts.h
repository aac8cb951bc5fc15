#pragma once

#include "store/db/db_error.h"

#include <QCoreApplication>
#include <QString>

// The checks and messages with which the contact and group editors refuse
// a save, free of any window so that their order can be tested as a table.
class TVPhonebookTexts {
    Q_DECLARE_TR_FUNCTIONS(TVPhonebookTexts)
public:
    // The text in single quotes, quotes inside doubled: 'O''Neil'.
    static QString Quoted(const QString &text);

    // Shown when the number box is left holding no phone number.
    static QString InvalidMobileNumber(const QString &numberBox);

    // Why a contact cannot be saved, the first failing check in this order:
    // no name, the number taken by another contact, no number, a number that
    // is no phone number. Empty when the contact may be stored.
    static QString ContactSaveError(const QString &name, bool numberFree, const QString &numberBox);

    // Why a group cannot be saved: no name, or a name another group has.
    // Empty when neither applies.
    static QString GroupSaveError(const QString &name, bool nameUsedByAnotherGroup);

    // A store the database refused for a reason of its own.
    static QString ContactStoreFailed(const TVDBError &error);
    static QString GroupStoreFailed(const TVDBError &error);
};
