/*
 * Maps between stored values and the message window's fixed menu items, captions and grid layouts,
 * with no widgets involved. Stored priorities and codings become indices into kPriorityChoices and
 * kCodingChoices for checking items, and checked items turn back into stored values. The remaining
 * functions give translated folder words, validate the copies box and describe each grid's columns
 * as field name, title and width.
 */
#include "desktop/dialogs/messages/message_choices.h"

#include "core/util.h"
#include "desktop/data/mobile_number.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *text) { return QCoreApplication::translate("TFormSMS", text); }

} // namespace

int PriorityChoiceIndex(int priority)
{
    // Every value from 2 up collapses onto the first item; the switch covers 1 to -1 and sends -2
    // and anything below to the last (e.g. -7 gives index 4).
    if (priority >= 2)
        return 0;
    switch (priority) {
    case 1:
        return 1;
    case 0:
        return 2;
    case -1:
        return 3;
    default:
        return 4;
    }
}

std::optional<int> CodingChoiceIndex(int coding)
{
    for (std::size_t i = 0; i < kCodingChoices.size(); ++i) {
        if (kCodingChoices[i].value == coding)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

int ChosenCoding(bool gsm7BitChecked, bool eightBitChecked, bool ucs2Checked)
{
    // The order of the tests settles several checked items: GSM 7-bit wins over 8-bit, which wins
    // over UCS2.
    if (gsm7BitChecked)
        return 0;
    if (eightBitChecked)
        return 1;
    if (ucs2Checked)
        return 2;
    return 3;
}

int ChosenPriority(const std::array<bool, 5> &checked)
{
    for (std::size_t i = 0; i < checked.size(); ++i) {
        if (checked[i])
            return kPriorityChoices[i].value;
    }
    return 0;
}

QString MessageFolderName(int folder)
{
    switch (folder) {
    case 0:
        return Tr("Inbox");
    case 1:
        return Tr("Outbox");
    case 2:
        return Tr("Archive");
    case 3:
        return Tr("Template");
    case 4:
        return Tr("Deleted Inbox");
    case 5:
        return Tr("Deleted Outbox");
    case 6:
        return Tr("Draft");
    case 7:
        return Tr("Status Report");
    case 8:
        return Tr("Deleted Status Report");
    case 17:
        return Tr("Inbox Blocked");
    default:
        return {};
    }
}

std::optional<int> ParseRecipientCopies(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Four digits at most caps copies at 9999, so toInt cannot overflow; e.g. " 012 " trims to
    // "012" and gives 12, while "0" or "+5" gives nullopt.
    if (trimmed.isEmpty() || trimmed.size() > 4)
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int copies = trimmed.toInt();
    if (copies < 1)
        return std::nullopt;
    return copies;
}

QString InvalidMobileNumberText(const QString &text)
{
    return TVMobileNumber::InvalidText(text);
}

TVGridColumns RecipientGridColumns()
{
    return {{QStringLiteral("CONTACTNAME"), Tr("Contact Name"), 78},
            {QStringLiteral("RECIPIENTTYPENAME"), Tr("Type"), 44},
            {QStringLiteral("MOBILENUMBER"), Tr("Mobile Number"), 88},
            {QStringLiteral("COPY"), Tr("Copy"), 39}};
}

TVGridColumns ContactGridColumns()
{
    return {{QStringLiteral("CONTACTNAME"), Tr("Name"), 110}, {QStringLiteral("MOBILENUMBER"), Tr("Mobile Number"), 130}};
}

TVGridColumns GroupGridColumns() { return {{QStringLiteral("CONTACTNAME"), Tr("Group Name"), 400}}; }

TVGridColumns ImportGridColumns() { return {{QStringLiteral("MOBILENUMBER"), Tr("Mobile Number"), 400}}; }
