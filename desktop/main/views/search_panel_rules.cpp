/*
 * Turns the search panel's controls into criteria values and back without touching widgets: folder
 * checks into a bit mask with optional recipient bits, two dates into a half-open range, the fixed
 * translated texts, and the number look-ups. SuggestMobileNumbers runs the three statements built
 * by SuggestionQueries on the given connection and merges their values.
 */
#include "desktop/main/views/search_panel_rules.h"

#include "desktop/data/form/formutil.h"
#include "desktop/data/views/search_sms_param.h"
#include "store/db/db_statement.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TVSearchPanelRules", text);
}

struct RecipientBit {
    int master;
    int recipients;
};
// Each sent folder paired with the folder holding its recipient rows; read only when the
// recipients are shown.
constexpr RecipientBit kRecipientBits[] = {
    {fcOutbox, fcRecipientOutbox},   {fcArchive, fcRecipientArchive},      {fcTemplate, fcRecipientTemplate},
    {fcDraft, fcRecipientDraft},     {fcDeletedOutbox, fcRecipientDeletedOutbox},
};

} // namespace

namespace TVSearchPanelRules {

FolderMask MaskFromChecks(const FolderChecks &checks, bool showRecipients)
{
    FolderMask mask = 0;
    for (int code = 0; code < kFolderItems; ++code) {
        if (checks[code])
            mask |= TVFolderCodes::Bit(code);
    }
    if (showRecipients) {
        for (const RecipientBit &bit : kRecipientBits) {
            // A recipient bit is added only when its sent folder is checked: outbox checked brings
            // its recipients, an unchecked draft brings none.
            if (TVFolderCodes::Has(mask, bit.master))
                mask |= TVFolderCodes::Bit(bit.recipients);
        }
    }
    return mask;
}

FolderChecks ChecksFromMask(FolderMask mask)
{
    FolderChecks checks{};
    for (int code = 0; code < kFolderItems; ++code)
        checks[code] = TVFolderCodes::Has(mask, code);
    return checks;
}

QDateTime RangeStart(const QDate &from)
{
    return from.startOfDay();
}

QDateTime RangeEnd(const QDate &to)
{
    // The day after the last one, at midnight, as an excluded end: 5 May gives 6 May 00:00.
    return to.addDays(1).startOfDay();
}

QDate LastDayOf(const QDateTime &rangeEnd)
{
    // One millisecond back moves the excluded end into the last day: 6 May 00:00 gives 5 May.
    return rangeEnd.addMSecs(-1).date();
}

QString NoFolderText()
{
    return Tr(QT_TRANSLATE_NOOP("TVSearchPanelRules",
                                "SMS Folder is not selected, please select at least one SMS Folder"));
}

QString SearchCaption()
{
    return Tr(QT_TRANSLATE_NOOP("TVSearchPanelRules", "SMS Search"));
}

QString SearchCaption(int count)
{
    return Tr(QT_TRANSLATE_NOOP("TVSearchPanelRules", "SMS Search (Result ")) + QString::number(count) +
           Tr(QT_TRANSLATE_NOOP("TVSearchPanelRules", " items)"));
}

QString SearchingText()
{
    return Tr(QT_TRANSLATE_NOOP("TVSearchPanelRules", "Searching..."));
}

QString CountingText()
{
    return Tr(QT_TRANSLATE_NOOP("TVSearchPanelRules", "Counting..."));
}

QString StoppedText()
{
    return Tr(QT_TRANSLATE_NOOP("TVSearchPanelRules", "Search stopped."));
}

QString FailedText(const QString &why)
{
    return Tr(QT_TRANSLATE_NOOP("TVSearchPanelRules", "Search failed: ")) + why;
}

bool SuggestionsWanted(const QString &number)
{
    return !number.contains(u',');
}

QList<TVBoundSQL> SuggestionQueries(const QString &number, FolderMask mask, SQLDialect dialect, int rows)
{
    QStringList folders;
    // Only the inbox and deleted-inbox folders add a condition; with neither checked, senders of
    // every INBOX row are matched.
    if (TVFolderCodes::Has(mask, fcInbox))
        folders << QStringLiteral("SMSTYPE=0");
    if (TVFolderCodes::Has(mask, fcDeletedInbox))
        folders << QStringLiteral("SMSTYPE=4");
    const QString folderCondition =
        folders.isEmpty() ? QString() : u'(' + folders.join(QStringLiteral(" OR ")) + QStringLiteral(") AND ");
    // The typed text is matched as it stands: "%" and "_" in it are no
    // wildcards.
    const QVariant pattern = TVSearchSMSParam::EscapeLike(number) + u'%';
    // Each of the three statements binds the same pattern to its single placeholder.
    const QString like = QStringLiteral(" LIKE ? ESCAPE '!'");
    return {
        {TVFormUtil::LimitedSelect(QStringLiteral("ANUMBER FROM INBOX WHERE ") + folderCondition +
                                       QStringLiteral("ANUMBER") + like,
                                   dialect, rows),
         {pattern}},
        {TVFormUtil::LimitedSelect(QStringLiteral("MOBILENUMBER FROM PHONEBOOK WHERE MOBILENUMBER") + like, dialect,
                                   rows),
         {pattern}},
        {TVFormUtil::LimitedSelect(
             QStringLiteral("RECIPIENT FROM OUTBOXRECIPIENT WHERE RECIPIENTTYPE=0 AND RECIPIENT") + like, dialect,
             rows),
         {pattern}},
    };
}

QStringList SuggestMobileNumbers(const QSqlDatabase &db, const QString &number, FolderMask mask, SQLDialect dialect)
{
    constexpr int kRows = 5;
    QStringList found;
    for (const TVBoundSQL &sql : SuggestionQueries(number, mask, dialect, kRows)) {
        QSqlQuery query(db);
        TVDBError error;
        // A failing statement ends the look-ups; numbers found by earlier ones are still returned.
        if (!RunSQL(query, sql, error))
            break;
        // Without a row-limiting dialect the statement carries no limit:
        // the rows are cut here.
        for (int read = 0; read < kRows && query.next(); ++read) {
            const QVariant value = query.value(0);
            // Null values are skipped, and a number found by several statements is kept once,
            // where it first appeared.
            if (!value.isNull() && !found.contains(value.toString()))
                found << value.toString();
        }
        // Releases the result set before the next statement runs.
        query.finish();
    }
    return found;
}

} // namespace TVSearchPanelRules
