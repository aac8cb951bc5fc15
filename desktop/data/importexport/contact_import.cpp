/*
 * Turns rows of a sheet table, or records streamed from a workbook, into phonebook contacts, then
 * writes them batch by batch and adds them to the chosen groups. ReadContact checks each row and
 * pairs each contact with its sheet row. TVContactStore::Add writes those pairs in transactions of
 * BatchSize contacts and collects the ids that are to be grouped. Finish then writes the group
 * memberships. Import reads the whole table first. ImportSheet holds one batch at a time and hands
 * it to Add whenever the batch fills. Both feed one TVContactImportResult, whose skipped list ends
 * up sorted by sheet row.
 */
#include "desktop/data/importexport/contact_import.h"

#include "core/util.h"
#include "desktop/data/progress/progress_status.h"
#include "store/db/db_statement.h"
#include "store/db/db_transaction.h"
#include "store/dbitemlist_contact.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVContactImport", text); }

// Maps each TVContactField to its setter on TGContact.
void SetField(TGContact &contact, TVContactField field, const QString &value)
{
    switch (field) {
    case TVContactField::ContactName:
        contact.SetContactName(value);
        break;
    case TVContactField::MobileNumber:
        contact.SetMobileNumber(value);
        break;
    case TVContactField::FirstName:
        contact.SetFirstName(value);
        break;
    case TVContactField::LastName:
        contact.SetLastName(value);
        break;
    case TVContactField::Title:
        contact.SetTitle(value);
        break;
    case TVContactField::Organization:
        contact.SetOrganization(value);
        break;
    case TVContactField::Email:
        contact.SetEmail(value);
        break;
    case TVContactField::StreetAddress:
        contact.SetStreetAddress(value);
        break;
    case TVContactField::City:
        contact.SetCity(value);
        break;
    case TVContactField::ZipCode:
        contact.SetZipCode(value);
        break;
    case TVContactField::Country:
        contact.SetCountry(value);
        break;
    }
}

// The contacts of one batch transaction, counted into the result only once
// the batch is committed.
struct Batch {
    // These counts reach the result only when the batch's commit succeeds; a failed commit drops
    // them.
    int added = 0;
    int updated = 0;
    QList<QString> toGroup;
    QList<int> rows;   // reached, whether stored or passed over
    QList<int> stored; // added or updated
};

// Adds ids as members of the group named name, keeping its members, in one
// transaction. False when the group does not exist; error set when a
// statement failed.
bool AddMembers(const QSqlDatabase &db, const QString &name, const QStringList &ids, TVDBError &error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A failed lookup returns false with error set, which Finish reports as a group that could not
    // be read rather than a missing one.
    if (!RunSQL(query, {QStringLiteral("SELECT CONTACTGROUPID FROM CONTACTGROUP WHERE CONTACTNAME=?"), {name}}, error))
        return false;
    if (!query.next())
        return false;
    const QString groupId = query.value(0).toString();
    // The query is finished before being reused for the member list.
    query.finish();

    QSet<QString> members;
    if (!RunSQL(query, {QStringLiteral("SELECT CONTACTID FROM CONTACTGROUPMEMBER WHERE CONTACTGROUPID=?"), {groupId}},
                error))
        return true;
    while (query.next())
        members.insert(query.value(0).toString());
    query.finish();

    TVDBTransaction transaction(db);
    if (!transaction.IsActive()) {
        error = transaction.GetError();
        return true;
    }
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO CONTACTGROUPMEMBER (CONTACTGROUPID, CONTACTID) VALUES (?, ?)"))) {
        error = TVDBError::From(insert.lastError());
        return true;
    }
    for (const QString &id : ids) {
        // Ids already in the group, and ids repeated within the list, are inserted only once.
        if (members.contains(id))
            continue;
        members.insert(id);
        // On a failed insert the function returns before the commit, with error set.
        if (!ExecPrepared(insert, {groupId, id}, error))
            return true;
    }
    if (!transaction.Commit())
        error = transaction.GetError();
    return true;
}

} // namespace

const QStringList &TVContactFieldLinks::PhonebookFieldNames()
{
    // These names follow the order of TVContactField, so index f names field f.
    static const QStringList names{
        QStringLiteral("CONTACTNAME"), QStringLiteral("MOBILENUMBER"),  QStringLiteral("FIRSTNAME"),
        QStringLiteral("LASTNAME"),    QStringLiteral("TITLE"),         QStringLiteral("ORGANIZATION"),
        QStringLiteral("EMAIL"),       QStringLiteral("STREETADDRESS"), QStringLiteral("CITY"),
        QStringLiteral("ZIPCODE"),     QStringLiteral("COUNTRY")};
    return names;
}

void TVContactImport::ReadContacts(const TVSheetTable &table, const TVContactFieldLinks &links,
                                   TVImportedContacts &read, TVImportSkips &skipped)
{
    // The header's width bounds the links: a link to a field past it is treated as unlinked.
    const qsizetype width = table.fieldNames.size();
    for (qsizetype i = 0; i < table.rows.size(); ++i)
        ReadContact(table.rows[i], TVImportReport::SheetRowOf(int(i)), links, width, read, skipped);
}

void TVContactImport::ReadContact(const QVariantList &row, int sheetRow, const TVContactFieldLinks &links,
                                  qsizetype width, TVImportedContacts &read, TVImportSkips &skipped)
{
    const int nameField = links[TVContactField::ContactName];
    const int mobileField = links[TVContactField::MobileNumber];
    // Without a linked name field and mobile field no row can become a contact. The row is then
    // left out with no skip entry.
    if (nameField < 0 || nameField >= width || mobileField < 0 || mobileField >= width)
        return;
    // QList::value yields an invalid QVariant for an index past the row's end, so a short row
    // counts as lacking that value.
    const QVariant name = row.value(nameField);
    const QVariant mobile = row.value(mobileField);
    if (!name.isValid()) {
        skipped.append({sheetRow, tr("no contact name")});
        return;
    }
    if (!mobile.isValid()) {
        skipped.append({sheetRow, tr("no mobile number")});
        return;
    }
    const QString number = TVSpreadsheetReader::TextOf(mobile);
    if (!TVUtil::IsPhoneNumber(number)) {
        skipped.append({sheetRow, tr("\"%1\" is not a mobile number").arg(number)});
        return;
    }
    auto contact = std::make_unique<TGContact>();
    // Every linked field with a value is copied, the name and mobile number included.
    for (int f = 0; f < ContactFieldCount; ++f) {
        const int source = links.source[size_t(f)];
        if (source < 0 || source >= width || !row.value(source).isValid())
            continue;
        SetField(*contact, TVContactField(f), TVSpreadsheetReader::TextOf(row.value(source)));
    }
    read.contacts.Add(std::move(contact));
    // The contacts and sheetRows lists grow together, so index i in one matches index i in the
    // other.
    read.sheetRows.append(sheetRow);
}

TVContactStore::TVContactStore(const TVContactImportOptions &options, const QSqlDatabase &db,
                               TVContactImportResult &result)
    : m_options(options), m_db(db), m_result(result)
{
}

bool TVContactStore::Add(TVImportedContacts &read, TVProgressStatus *status, bool countPercent)
{
    TVDBItemList_Contact adapter;
    adapter.SetConnection(m_db);
    const int count = read.contacts.GetCount();

    // A transaction is opened lazily at the first contact of each batch. Calling commitBatch with
    // none open changes nothing and returns true.
    std::unique_ptr<TVDBTransaction> transaction;
    Batch batch;
    const auto commitBatch = [&] {
        if (!transaction)
            return true;
        const bool committed = transaction->Commit();
        if (committed) {
            m_result.added += batch.added;
            m_result.updated += batch.updated;
            m_toGroup += batch.toGroup;
        } else {
            const QString reason = tr("could not be stored: %1").arg(transaction->GetError().text);
            for (int row : batch.stored)
                m_result.skipped.append({row, reason});
            m_result.failed = true;
        }
        // lastRow moves past the batch whether or not the commit succeeded, because every row in
        // it was reached.
        if (!batch.rows.isEmpty())
            m_result.lastRow = std::max(m_result.lastRow, batch.rows.last());
        transaction.reset();
        batch = {};
        return committed;
    };

    bool goOn = true;
    for (int i = 0; i < count && goOn; ++i) {
        if (status) {
            if (status->GetStopRequested()) {
                m_result.stopped = true;
                goOn = false;
                break;
            }
            // For example, i = 250 of count = 1000 gives 25 percent. The loop runs only when count
            // is above 0, so the division never divides by zero.
            if (countPercent)
                status->SetStepPercent(i * 100 / count);
        }
        if (!transaction) {
            transaction = std::make_unique<TVDBTransaction>(m_db);
            if (!transaction->IsActive()) {
                const QString reason = tr("could not be stored: %1").arg(transaction->GetError().text);
                transaction.reset();
                // When a batch cannot begin, every contact from i to the end is reported skipped,
                // and lastRow is set to the last contact's row.
                for (int j = i; j < count; ++j)
                    m_result.skipped.append({read.sheetRows.value(j), reason});
                m_result.lastRow = std::max(m_result.lastRow, read.sheetRows.value(count - 1));
                m_result.failed = true;
                return false;
            }
        }
        TGContact *contact = read.contacts.GetItem(i);
        const int sheetRow = read.sheetRows.value(i);
        // A row passed over inside a batch still counts as reached.
        batch.rows.append(sheetRow);
        // The lookup goes through a probe that holds only the number. When the number is found,
        // the probe's ID is what the read contact takes over.
        TGContact probe;
        probe.SetMobileNumber(contact->GetMobileNumber());
        if (!adapter.FindByMobileNumber(&probe)) {
            // Only NotFound means a new number. Any other lookup error skips the row without
            // writing it.
            if (adapter.GetLastError().kind != TVDBErrorKind::NotFound) {
                m_result.skipped.append(
                    {sheetRow, tr("could not be looked up: %1").arg(adapter.GetLastError().text)});
            } else if (adapter.Insert(contact)) {
                ++batch.added;
                batch.toGroup.append(contact->GetID());
                batch.stored.append(sheetRow);
            } else {
                m_result.skipped.append({sheetRow, tr("could not be added: %1").arg(adapter.GetLastError().text)});
            }
        } else if (m_options.updateDuplicates) {
            contact->SetID(probe.GetID());
            if (adapter.Update(contact)) {
                ++batch.updated;
                batch.toGroup.append(contact->GetID());
                batch.stored.append(sheetRow);
            } else {
                m_result.skipped.append({sheetRow, tr("could not be updated: %1").arg(adapter.GetLastError().text)});
            }
        } else if (!m_options.groupOnlyIfUpdated) {
            contact->SetID(probe.GetID());
            batch.toGroup.append(contact->GetID());
        }
        // With BatchSize 500, i = 499 commits the first 500 contacts. A failed commit ends the
        // loop.
        if ((i + 1) % TVContactImport::BatchSize == 0)
            goOn = commitBatch();
    }
    // The last, partial batch is committed even after a stop, so the contacts written before the
    // stop stay.
    return commitBatch() && goOn;
}

void TVContactStore::Finish()
{
    // groupChecked follows whether groups were chosen, even when no contact is to join them.
    m_result.groupChecked = !m_options.groups.isEmpty();
    if (m_toGroup.isEmpty())
        return;
    m_result.grouped = int(m_toGroup.size());
    for (const QString &name : m_options.groups) {
        TVDBError error;
        // AddMembers can end three ways. False with no error means the group is gone. False with
        // an error means it could not be read. True with an error means its memberships failed.
        // Group problems are listed under row 0, so they sort first.
        if (!AddMembers(m_db, name, m_toGroup, error)) {
            if (error.text.isEmpty())
                m_result.missingGroups.append(name);
            else
                m_result.skipped.append({0, tr("group \"%1\" could not be read: %2").arg(name, error.text)});
        } else if (!error.text.isEmpty()) {
            m_result.skipped.append({0, tr("no contact joined group \"%1\": %2").arg(name, error.text)});
        }
    }
}

void TVContactImport::Store(TVImportedContacts &read, const TVContactImportOptions &options, const QSqlDatabase &db,
                            TVContactImportResult &result, TVProgressStatus *status)
{
    TVContactStore store(options, db, result);
    // Here the whole list is known, so Add reports the percent of contacts done. Store then sets
    // 100 even after a stop.
    store.Add(read, status, true);
    store.Finish();
    if (status)
        status->SetStepPercent(100);
}

bool TVContactImport::ImportSheet(TVSpreadsheetReader &reader, int sheetIndex, const TVContactFieldLinks &links,
                                  const TVContactImportOptions &options, const QSqlDatabase &db,
                                  TVContactImportResult &result, QString &error, TVProgressStatus *status)
{
    result = {};
    error.clear();
    TVContactStore store(options, db, result);
    TVImportedContacts batch;
    qsizetype width = 0;
    int lastRead = 0; // the last sheet row read into batch
    bool goOn = true;
    const auto storeBatch = [&] {
        // Rows of the batch that made no contact were passed over already.
        goOn = store.Add(batch, status, false) && goOn;
        // After a failure, Add has already set lastRow, so it is not advanced to the last row
        // read.
        if (goOn)
            result.lastRow = std::max(result.lastRow, lastRead);
        batch.contacts.Clear();
        batch.sheetRows.clear();
    };
    TVSheetRecordSink sink;
    // The header gives the width that ReadContact checks the links against.
    sink.header = [&](const QStringList &fieldNames) { width = fieldNames.size(); };
    sink.record = [&](int recordIndex, QVariantList &values, int percentRead) {
        if (status) {
            if (status->GetStopRequested()) {
                result.stopped = true;
                // Returning false ends ReadRecords early.
                return false;
            }
            status->SetStepPercent(percentRead);
        }
        lastRead = TVImportReport::SheetRowOf(recordIndex);
        ReadContact(values, lastRead, links, width, batch, result.skipped);
        if (batch.contacts.GetCount() >= BatchSize)
            storeBatch();
        return goOn;
    };
    const bool read = reader.ReadRecords(sheetIndex, sink);
    // Contacts read whole before the sheet failed are stored; after a stop
    // Add stores nothing more.
    if (goOn && batch.contacts.GetCount() > 0)
        storeBatch();
    else if (goOn && !result.stopped)
        result.lastRow = std::max(result.lastRow, lastRead);
    if (!read)
        error = reader.GetErrorText();
    store.Finish();
    if (result.stopped || result.failed) {
        // Rows read after the last one stored were not imported at all,
        // whatever they held; the report says so in one line.
        result.skipped.removeIf([&](const TVImportSkip &skip) { return skip.row > result.lastRow; });
    }
    // The sort is stable, so entries for one row keep their order and the row-0 group entries come
    // first.
    std::stable_sort(result.skipped.begin(), result.skipped.end(),
                     [](const TVImportSkip &a, const TVImportSkip &b) { return a.row < b.row; });
    if (status && read && !result.stopped)
        status->SetStepPercent(100);
    return read;
}

void TVContactImport::Import(const TVSheetTable &table, const TVContactFieldLinks &links,
                             const TVContactImportOptions &options, const QSqlDatabase &db,
                             TVContactImportResult &result, TVProgressStatus *status)
{
    // The whole table is already in memory, so it is read in one pass and then stored.
    result = {};
    TVImportedContacts read;
    ReadContacts(table, links, read, result.skipped);
    Store(read, options, db, result, status);
    std::stable_sort(result.skipped.begin(), result.skipped.end(),
                     [](const TVImportSkip &a, const TVImportSkip &b) { return a.row < b.row; });
}

QString TVContactImport::ReportText(const TVContactImportResult &result)
{
    QString text;
    // The group count appears only when groups were chosen and some contact was to join them.
    if (result.added > 0 || result.updated > 0 || (result.groupChecked && result.grouped > 0)) {
        if (result.added > 0)
            text += QString::number(result.added) + tr(" new contact(s) suscessfully added to Phonebook.\n");
        if (result.updated > 0)
            text += QString::number(result.updated) + tr(" contact(s) suscessfully updated to Phonebook.\n");
        if (result.groupChecked && result.grouped > 0)
            text += QString::number(result.grouped) + tr(" contact(s) suscessfully add to selected Group.\n");
    } else {
        text = tr("No contact were imported.");
    }
    for (const QString &name : result.missingGroups)
        text += tr("\nThe group \"%1\" no longer exists; nobody was added to it.").arg(name);
    // A stop and a database failure each add their own line; a stop takes precedence when both are
    // set.
    if (result.stopped)
        text += TVImportReport::StoppedText(result.lastRow);
    else if (result.failed)
        text += tr("\nThe import ended after row %1 on a database error; the rows after it were not imported.")
                    .arg(result.lastRow);
    return text + TVImportReport::SkippedText(result.skipped);
}
