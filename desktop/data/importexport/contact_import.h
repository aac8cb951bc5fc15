#pragma once

#include "desktop/data/importexport/import_report.h"
#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include "core/messages/contact.h"

#include <QSqlDatabase>
#include <QStringList>

#include <array>

class TVProgressStatus;

// The phonebook fields a source field can be linked to, in the order of the
// dialog's field-link lists.
enum class TVContactField : int {
    ContactName,
    MobileNumber,
    FirstName,
    LastName,
    Title,
    Organization,
    Email,
    StreetAddress,
    City,
    ZipCode,
    Country,
};
constexpr int ContactFieldCount = 11;

// For each phonebook field, the index of the source field linked to it, or
// -1 when none is.
struct TVContactFieldLinks {
    std::array<int, ContactFieldCount> source;

    TVContactFieldLinks() { source.fill(-1); }
    int &operator[](TVContactField field) { return source[size_t(field)]; }
    int operator[](TVContactField field) const { return source[size_t(field)]; }

    // "CONTACTNAME", "MOBILENUMBER", ... "COUNTRY".
    static const QStringList &PhonebookFieldNames();
};

struct TVContactImportOptions {
    // A contact whose mobile number is in the phonebook already overwrites
    // that row.
    bool updateDuplicates = false;
    // Such a contact joins the groups only when it was updated.
    bool groupOnlyIfUpdated = false;
    // CONTACTNAME of each group the imported contacts join.
    QStringList groups;
};

struct TVContactImportResult {
    int added = 0;
    int updated = 0;
    int grouped = 0; // contacts that were to join the groups
    bool groupChecked = false;
    TVImportSkips skipped;
    bool stopped = false;
    // The database failed: the import ended early.
    bool failed = false;
    // The last sheet row the import got to: every row up to it was stored
    // or is listed in skipped; no row after it was imported. 0 before the
    // first row.
    int lastRow = 0;
    // Group names that were checked but are no longer in CONTACTGROUP.
    QStringList missingGroups;
};

// Contacts read from a source table, each with the sheet row it came from.
struct TVImportedContacts {
    TVItemList_Contact contacts;
    QList<int> sheetRows;
};

// Stores contacts batch by batch and, at the end, their group memberships.
// Each batch is one transaction in which every contact is written on its
// own (a savepoint, so a failing row undoes only itself); a batch that
// cannot be committed lists its rows as skipped. Only what a committed
// batch holds is counted and grouped.
class TVContactStore {
public:
    TVContactStore(const TVContactImportOptions &options, const QSqlDatabase &db, TVContactImportResult &result);

    // Stores read, committing every BatchSize contacts. status (may be null)
    // is asked for a stop before each contact and, when countPercent, gets
    // the step percent of the contacts done. False once a stop was asked
    // for or the database failed: the rest is left out (and reported).
    bool Add(TVImportedContacts &read, TVProgressStatus *status, bool countPercent);
    // The memberships of every contact stored or found.
    void Finish();

private:
    const TVContactImportOptions &m_options;
    QSqlDatabase m_db;
    TVContactImportResult &m_result;
    QStringList m_toGroup;
};

// Phonebook contacts from the rows of a source table, stored by mobile
// number: new numbers are added, known numbers are updated or only grouped
// as the options say, and the contacts join the chosen groups.
//
// Each contact is written on its own (a savepoint inside a batch
// transaction, so a failing row undoes only itself and 100,000 rows do not
// cost 100,000 commits); each group's new memberships are written in one
// transaction. Stop leaves what was stored so far.
class TVContactImport {
public:
    // Rows with a name, a number and a number that is a phone number become
    // contacts (in contacts); the others are listed in skipped with why.
    static void ReadContacts(const TVSheetTable &table, const TVContactFieldLinks &links, TVImportedContacts &read,
                             TVImportSkips &skipped);
    // The same for one record (the sheet row's values).
    static void ReadContact(const QVariantList &row, int sheetRow, const TVContactFieldLinks &links, qsizetype width,
                            TVImportedContacts &read, TVImportSkips &skipped);

    // Stores contacts (read by ReadContacts) and the group memberships.
    // status (may be null) gets the step percent and is asked for a stop.
    static void Store(TVImportedContacts &read, const TVContactImportOptions &options, const QSqlDatabase &db,
                      TVContactImportResult &result, TVProgressStatus *status = nullptr);

    // ReadContacts and Store in one go; skipped rows of both are reported.
    static void Import(const TVSheetTable &table, const TVContactFieldLinks &links,
                       const TVContactImportOptions &options, const QSqlDatabase &db, TVContactImportResult &result,
                       TVProgressStatus *status = nullptr);

    // Reads the sheet of a workbook record by record and stores the
    // contacts a batch at a time, so that only one batch is held however
    // long the sheet is. status (may be null) gets the step percent of the
    // sheet read and is asked for a stop between rows. False, with error
    // set, when the sheet could not be read to its end: what was stored
    // before stays and result.lastRow says how far it got.
    static bool ImportSheet(TVSpreadsheetReader &reader, int sheetIndex, const TVContactFieldLinks &links,
                            const TVContactImportOptions &options, const QSqlDatabase &db,
                            TVContactImportResult &result, QString &error, TVProgressStatus *status = nullptr);

    // The report's text: the counts (only those above 0), or "No contact
    // were imported.", then how far a stopped import got and the skipped
    // rows.
    static QString ReportText(const TVContactImportResult &result);

    // Contacts written per transaction.
    static constexpr int BatchSize = 500;
};
