/*
 * Decides, without widgets or database access, how the main window's message and phonebook
 * commands treat rows. It gives the form mode that a folder code opens in, the move or removal
 * that Delete, Restore and DeleteForGood mean for each folder, the wording of the confirmation
 * asked first, and the ids a grid hands to the document window. ActionFor is the table that
 * TVRecordChanges::ApplyToMessages follows row by row. Every visible string is looked up through
 * Tr under the TVSmsCommandRules context, the same context its QT_TRANSLATE_NOOP marker registers,
 * so extracted translations are found at run time.
 */
#include "desktop/main/commands/sms_command_rules.h"

#include "core/messages/folder_codes.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TVSmsCommandRules", text);
}

// Doubles each single quote before wrapping, so it's becomes 'it''s'.
QString Quoted(const QString &text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// A default-constructed QVariant and a null database value both count as having no id.
bool IsNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

namespace TVSmsCommandRules {

FormMode ModeForSmsType(int smsType)
{
    switch (smsType) {
    case fcInbox:
    case fcDeletedInbox:
    case fcStatusReport:
    case fcDeletedStatusReport:
    case fcBlockedSender:
        return FormMode::ViewInboxSms;
    case fcOutbox:
    case fcArchive:
    case fcDeletedOutbox:
    case fcRecipientOutbox:
    case fcRecipientArchive:
        return FormMode::OpenOutboxSms;
    case fcTemplate:
    case fcRecipientTemplate:
        return FormMode::EditTemplate;
    case fcDraft:
    case fcRecipientDraft:
        return FormMode::EditDraft;
    default:
        return FormMode::None;
    }
}

FolderAction ActionFor(FolderCommand command, int smsType)
{
    using Kind = FolderAction::Kind;
    switch (command) {
    // Delete moves a row in a live folder to the trash folder of its own table; a row already in
    // the trash is removed outright, as DeleteForGood would do.
    case FolderCommand::Delete:
        switch (smsType) {
        case fcInbox:
        // A blocked sender's message leaves the blocked folder for the
        // trash like any received one; restoring it brings it to the inbox.
        case fcBlockedSender:
            return {Kind::MoveInbox, fcDeletedInbox};
        case fcStatusReport:
            return {Kind::MoveInbox, fcDeletedStatusReport};
        case fcDeletedInbox:
        case fcDeletedStatusReport:
            return {Kind::DeleteInbox, -1};
        case fcDeletedOutbox:
            return {Kind::DeleteOutbox, -1};
        case fcOutbox:
        case fcArchive:
        case fcTemplate:
        case fcDraft:
            return {Kind::MoveOutbox, fcDeletedOutbox};
        // Codes not listed here, recipient rows among them, get an empty action (None, folder -1),
        // which ApplyToMessages skips.
        default:
            return {};
        }
    // Only trash folders have a restore target; restoring anything else gives None.
    case FolderCommand::Restore:
        switch (smsType) {
        case fcDeletedInbox:
            return {Kind::MoveInbox, fcInbox};
        case fcDeletedStatusReport:
            return {Kind::MoveInbox, fcStatusReport};
        // A deleted message comes back as a draft, so that nothing is sent
        // again before the user looked at it.
        case fcDeletedOutbox:
            return {Kind::MoveOutbox, fcDraft};
        default:
            return {};
        }
    // Unlike Delete, this leaves live folders alone, so a mixed selection loses only its trash
    // rows.
    case FolderCommand::DeleteForGood:
        switch (smsType) {
        case fcDeletedInbox:
        case fcDeletedStatusReport:
            return {Kind::DeleteInbox, -1};
        case fcDeletedOutbox:
            return {Kind::DeleteOutbox, -1};
        default:
            return {};
        }
    }
    // Reached only by a command value outside the enum, which also gets None.
    return {};
}

Question DeleteOrRestore(int count, bool restore)
{
    Question question;
    // A count of 1 picks the singular caption; any other count, 0 included, picks the Multiple
    // one. For 3 rows the text reads: Are you sure you want to restore 3 selected SMS ?
    if (restore) {
        question.caption = count == 1 ? Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "SMS Restore Confirmation"))
                                      : Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Multiple SMS Restore Confirmation"));
        question.text = Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Are you sure you want to restore ")) +
                        QString::number(count) + Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", " selected SMS ?"));
    } else {
        question.caption = count == 1 ? Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "SMS Delete Confirmation"))
                                      : Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Multiple SMS Delete Confirmation"));
        question.text = Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Are you sure you want to delete ")) +
                        QString::number(count) + Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", " selected SMS ?"));
    }
    return question;
}

Question DeleteForGood(int count)
{
    Question question;
    // The caption is chosen as for a plain delete; only the text adds that the removal is final.
    question.caption = count == 1 ? Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "SMS Delete Confirmation"))
                                  : Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Multiple SMS Delete Confirmation"));
    question.text = Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Are you sure you want to permanently delete ")) +
                    QString::number(count) +
                    Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", " selected SMS ? This cannot be undone."));
    return question;
}

Question DeleteContacts(int count)
{
    // Unlike the SMS questions, this caption does not change with the count.
    return {Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Contact Delete Confirmation")),
            Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Are you sure want to delete ")) + QString::number(count) +
                Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", " selected Contact ?"))};
}

Question DeleteGroups(int count)
{
    return {Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Phonebook Group Delete Confirmation")),
            Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Are you sure want to delete ")) + QString::number(count) +
                Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", " selected Phonebook Group ?"))};
}

Question DeleteTask(const QString &taskName)
{
    // The caption is the application's title, filled in by the message box.
    return {QString(), Tr(QT_TRANSLATE_NOOP("TVSmsCommandRules", "Are you sure you want to delete task ")) +
                           Quoted(taskName) + QStringLiteral(" ?")};
}

OpenRequest OpenRequestFor(FormMode mode, const GridRows &rows)
{
    OpenRequest request;
    switch (mode) {
    case FormMode::ViewInboxSms:
    case FormMode::Forward:
        // The key is set only when the current row is also selected and has a non-null id.
        // Otherwise both key and list stay empty, and the request names nothing.
        if (rows.currentSelected && !IsNull(rows.currentSmsId))
            request.key = rows.currentSmsId.toString();
        break;
    case FormMode::OpenOutboxSms:
    case FormMode::EditDraft:
    case FormMode::EditTemplate:
        // Same rule as above, keyed by OUTBOXID instead of SMSID.
        if (rows.currentSelected && !IsNull(rows.currentOutboxId))
            request.key = rows.currentOutboxId.toString();
        break;
    case FormMode::Reply:
        // mid with a length past the end returns the whole list, so a selection of fewer than 9999
        // rows is kept in full.
        request.list = rows.selectedSmsIds.mid(0, 9999);
        break;
    default:
        // An empty selection gives an empty list; otherwise only the first selected id is kept.
        request.list = rows.selectedSmsIds.mid(0, 1);
        break;
    }
    return request;
}

} // namespace TVSmsCommandRules
