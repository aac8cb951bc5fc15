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
    // Group names that were checked but are no longer in CONTACTGROUP.
    QStringList missingGroups;
};

// Contacts read from a source table, each with the sheet row it came from.
struct TVImportedContacts {
    TVItemList_Contact contacts;
    QList<int> sheetRows;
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

    // Stores contacts (read by ReadContacts) and the group memberships.
    // status (may be null) gets the step percent and is asked for a stop.
    static void Store(TVImportedContacts &read, const TVContactImportOptions &options, const QSqlDatabase &db,
                      TVContactImportResult &result, TVProgressStatus *status = nullptr);

    // ReadContacts and Store in one go; skipped rows of both are reported.
    static void Import(const TVSheetTable &table, const TVContactFieldLinks &links,
                       const TVContactImportOptions &options, const QSqlDatabase &db, TVContactImportResult &result,
                       TVProgressStatus *status = nullptr);

    // The report's text: the counts (only those above 0), or "No contact
    // were imported.", then the skipped rows.
    static QString ReportText(const TVContactImportResult &result);

    // Contacts written per transaction.
    static constexpr int BatchSize = 500;
};
