/*
 * Builds the refusal and failure texts of the contact and group editors. Each save-error function
 * returns the text of the first check that fails, or an empty string when the save may go ahead.
 * User-supplied values are set off by Quoted.
 */
#include "desktop/dialogs/contacts/phonebook_texts.h"

#include "core/util.h"

QString TVPhonebookTexts::Quoted(const QString &text)
{
    QString quoted = text;
    // An empty text yields just the two enclosing quotes: ''.
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString TVPhonebookTexts::InvalidMobileNumber(const QString &numberBox)
{
    return tr("Invalid Mobile Number: ") + Quoted(numberBox);
}

QString TVPhonebookTexts::ContactSaveError(const QString &name, bool numberFree, const QString &numberBox)
{
    if (name.isEmpty())
        return tr("Error: Contact name can not be left blank. Please input 'Contact Name'");
    // The duplicate check runs before any format check, so a number that is both taken and
    // malformed is reported as a duplicate.
    if (!numberFree)
        return tr("Error: Duplicate mobile number, mobile number ") + Quoted(numberBox) +
               tr(" is already on the Phonebook Contact.");
    // A number that passes TVUtil::IsPhoneNumber ends the checks here. The two lines below only
    // tell a failing number apart as empty or malformed.
    if (TVUtil::IsPhoneNumber(numberBox))
        return {};
    if (numberBox.isEmpty())
        return tr("Error: MobileNumber can not be left blank. Please input 'Mobile Number'");
    return tr("Error: Invalid Mobile Number: ") + Quoted(numberBox);
}

QString TVPhonebookTexts::GroupSaveError(const QString &name, bool nameUsedByAnotherGroup)
{
    if (name.isEmpty())
        return tr("Error: Group name can not be left blank. Please input 'Group Name'");
    if (nameUsedByAnotherGroup)
        return tr("Error: Group name ") + Quoted(name) + tr(" is has been used. Please input another 'Group Name'");
    return {};
}

QString TVPhonebookTexts::ContactStoreFailed(const TVDBError &error)
{
    // error.text is appended as the database gave it, without quoting.
    return tr("Error: The contact could not be saved: ") + error.text;
}

QString TVPhonebookTexts::GroupStoreFailed(const TVDBError &error)
{
    return tr("Error: The group could not be saved: ") + error.text;
}
