/*
 * Holds a one-column list of mobile numbers as TGContact items that carry only a number, keyed and
 * ordered by MOBILENUMBER. IsStorableNumber is the one test used both to validate an item and when
 * NumbersToContacts turns text lines into contacts, so any number it rejects never reaches a row.
 * Rows are written and read through MOBILENUMBER alone, and rows from another model are never
 * accepted.
 */
#include "desktop/data/grid/offlinedataset_phonenumber.h"

#include "core/messages/contact.h"
#include "core/util.h"
#include "desktop/data/grid/model_fields.h"

#include <QSet>

namespace {

// A number passes only if TVUtil accepts it and it is no longer than NumberLength (20), the
// column's size; a 21-character number is refused.
bool IsStorableNumber(const QString &number)
{
    return TVUtil::IsPhoneNumber(number) && number.size() <= TGOfflineADODataSet_PhoneNumber::NumberLength;
}

} // namespace

TGOfflineADODataSet_PhoneNumber::TGOfflineADODataSet_PhoneNumber(QObject *parent)
    : TGOfflineADODataSet({{QStringLiteral("MOBILENUMBER"), TVFieldKind::Text, NumberLength}},
                          QStringLiteral("MOBILENUMBER"), parent)
{
}

std::unique_ptr<TVBase> TGOfflineADODataSet_PhoneNumber::NewItem() const
{
    return std::make_unique<TGContact>();
}

bool TGOfflineADODataSet_PhoneNumber::ValidateItem(const TVBase &item, QStringList &) const
{
    const auto *contact = dynamic_cast<const TGContact *>(&item);
    return contact && IsStorableNumber(contact->GetMobileNumber());
}

TVRowFilter TGOfflineADODataSet_PhoneNumber::KeyFilter(const TVBase &item) const
{
    const auto *contact = dynamic_cast<const TGContact *>(&item);
    // An item that is not a contact gets an empty filter.
    if (!contact)
        return {};
    return TVRowFilter::Equals(QStringLiteral("MOBILENUMBER"), contact->GetMobileNumber());
}

bool TGOfflineADODataSet_PhoneNumber::WriteRow(TVMemoryRow &row, const TVBase &item) const
{
    const auto *contact = dynamic_cast<const TGContact *>(&item);
    if (!contact)
        return false;
    row.Set(QStringLiteral("MOBILENUMBER"), contact->GetMobileNumber());
    return true;
}

bool TGOfflineADODataSet_PhoneNumber::ReadRow(int row, TVBase &item) const
{
    auto *contact = dynamic_cast<TGContact *>(&item);
    if (!contact)
        return false;
    const QVariant number = GetDataSet()->Value(row, QStringLiteral("MOBILENUMBER"));
    // A null cell leaves the contact's number unchanged.
    if (!IsNullValue(number))
        contact->SetMobileNumber(number.toString());
    return true;
}

bool TGOfflineADODataSet_PhoneNumber::ReadForeignRow(const QAbstractItemModel &, int, TVBase &) const
{
    return false;
}

void TGOfflineADODataSet_PhoneNumber::NumbersToContacts(const QStringList &lines, TVItemList &list)
{
    // Duplicates are caught only among these lines; items already in list or in the grid are not
    // checked.
    QSet<QString> seen;
    for (const QString &line : lines) {
        // Cleaning comes before both tests, so two lines that clean to the same text count as one
        // number and only the first makes a contact.
        const QString number = TVUtil::CleanPhoneNumber(line);
        if (!IsStorableNumber(number) || seen.contains(number))
            continue;
        seen.insert(number);
        auto contact = std::make_unique<TGContact>();
        contact->SetMobileNumber(number);
        list.Add(std::move(contact));
    }
}
