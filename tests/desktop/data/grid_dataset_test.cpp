/*
 * Tests the grid data layer. It covers the in-memory table (index order, filters, cutting text to
 * the field size, changing rows in place), column lookup on a SQL query model, and the offline
 * data sets built on that table for outbox recipients, phone numbers, group members, device status
 * and a table description. The helpers build source tables from string lists and make recipients
 * of a given type. "<NULL>" stands for a NULL cell both when building a table and when reading one
 * back through Column. Each data set is checked as a form uses it: validation, duplicate checks
 * through key filters, loading from other grids, and reading rows back into item lists.
 */
#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/model_fields.h"
#include "desktop/data/grid/offlinedataset_groupmember.h"
#include "desktop/data/grid/offlinedataset_phonenumber.h"
#include "desktop/data/grid/offlinedataset_recipient.h"
#include "desktop/data/grid/offlinedataset_status.h"
#include "desktop/data/grid/offlinetabledataset.h"

#include "core/messages/contact.h"
#include "core/messages/outbox_recipient.h"
#include "core/tableinstance.h"
#include "engine/status/smsservicestatus.h"
#include "store/browse_model.h"
#include "store/db_fixture.h"

#include <QPersistentModelIndex>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Reads a field from every shown row, mapping NULL to "<NULL>" so expectations can tell NULL from
// an empty string.
QStringList Column(const TVMemoryTable &table, const QString &field)
{
    QStringList values;
    for (int row = 0; row < table.RowCount(); ++row) {
        const QVariant value = table.Value(row, field);
        values << (IsNullValue(value) ? QStringLiteral("<NULL>") : value.toString());
    }
    return values;
}

// A source grid: an in-memory table with the given fields, all text.
std::unique_ptr<TVMemoryTable> SourceTable(const QStringList &fields, const QList<QStringList> &rows)
{
    TVMemoryFields defs;
    for (const QString &field : fields)
        defs.append({field, TVFieldKind::WideText, 200});
    auto table = std::make_unique<TVMemoryTable>(defs);
    for (const QStringList &values : rows) {
        TVMemoryRow row = table->NewRow();
        for (qsizetype i = 0; i < fields.size(); ++i)
            row.Set(fields.at(i), values.at(i) == QStringLiteral("<NULL>") ? QVariant() : QVariant(values.at(i)));
        table->InsertRow(row);
    }
    return table;
}

// Builds a recipient of the given type and key, with the contact's number and name; both default
// to empty strings.
std::unique_ptr<TGOutboxRecipient> Recipient(int type, const QString &recipient, const QString &number = {},
                                             const QString &name = {})
{
    auto item = std::make_unique<TGOutboxRecipient>();
    item->SetRecipientType(type);
    item->SetRecipient(recipient);
    item->GetContact().SetMobileNumber(number);
    item->GetContact().SetContactName(name);
    return item;
}

// The index "NAME;N" orders rows by name without regard to case and then by N. A case-sensitive
// order would put "Chris" before "bob". The field size 5 cuts "Christopher" to "Chris" on insert.
// The two "bob" rows tie on name, so N decides: 1 before 2.
TEST(MemoryTable, KeepsIndexOrderFiltersAndCutsTexts)
{
    TVMemoryTable table({{"NAME", TVFieldKind::WideText, 5}, {"N", TVFieldKind::Integer, 0}});
    table.SetIndexFieldNames(QStringLiteral("NAME;N"));
    for (const auto &[name, n] : {std::pair{"bob", 2}, {"Alice", 9}, {"bob", 1}, {"Christopher", 3}}) {
        TVMemoryRow row = table.NewRow();
        row.Set(QStringLiteral("name"), QString::fromLatin1(name)); // names match without regard to case
        row.Set(QStringLiteral("N"), n);
        table.InsertRow(row);
    }
    EXPECT_EQ(Column(table, QStringLiteral("NAME")),
              QStringList({"Alice", "bob", "bob", "Chris"}));
    EXPECT_EQ(Column(table, QStringLiteral("N")), QStringList({"9", "1", "2", "3"}));

    // The OR filter keeps rows whose NAME contains "O" in any case, or whose N is 9. It matches
    // "bob" twice and keeps Alice through N = 9, while the cut "Chris" has no o.
    table.SetFilter(TVRowFilter().OrContains(QStringLiteral("NAME"), QStringLiteral("O")).OrEquals(QStringLiteral("N"), 9));
    EXPECT_EQ(table.RowCount(), 4) << "the filter works only while filtering is on";
    table.SetFiltered(true);
    EXPECT_EQ(Column(table, QStringLiteral("N")), QStringList({"9", "1", "2"}));
    // Inserting while filtered stores the row in any case. A row that fails the filter returns -1,
    // and a matching one returns its shown position: "Bo" sorts between Alice and the bobs, at 1.
    // TotalRowCount and CountMatching both see hidden rows such as "Zed".
    TVMemoryRow hidden = table.NewRow();
    hidden.Set(QStringLiteral("NAME"), QStringLiteral("Zed"));
    EXPECT_EQ(table.InsertRow(hidden), -1);
    TVMemoryRow shown = table.NewRow();
    shown.Set(QStringLiteral("NAME"), QStringLiteral("Bo"));
    EXPECT_EQ(table.InsertRow(shown), 1);
    EXPECT_EQ(table.TotalRowCount(), 6);
    EXPECT_EQ(table.CountMatching(TVRowFilter::Equals(QStringLiteral("NAME"), QStringLiteral("Zed"))), 1);

    // Only the four shown rows (Alice, Bo and both bobs) are removed, so turning filtering off
    // leaves the two hidden ones.
    table.RemoveShownRows();
    table.SetFiltered(false);
    EXPECT_EQ(Column(table, QStringLiteral("NAME")), QStringList({"Chris", "Zed"}));
}

TEST(MemoryTable, FilterTextIsLiteralAndRowsChangeInPlace)
{
    TVMemoryTable table({{"T", TVFieldKind::Text, 20}});
    for (const char *text : {"50%_off", "50 off", "5"}) {
        TVMemoryRow row = table.NewRow();
        row.Set(QStringLiteral("T"), QString::fromLatin1(text));
        table.InsertRow(row);
    }
    // "%" and "_" are matched as plain characters, so only "50%_off" contains "%_". Text() renders
    // the filter in SQL form with its quote doubled.
    EXPECT_EQ(table.CountMatching(TVRowFilter().OrContains(QStringLiteral("T"), QStringLiteral("%_"))), 1);
    EXPECT_EQ(TVRowFilter().OrStartsWith(QStringLiteral("T"), QStringLiteral("O'N")).Text(),
              QStringLiteral("T LIKE 'O''N%'"));

    // SetRow changes the row in place: one dataChanged and no modelReset. The persistent index
    // therefore stays on row 1 and reads the new value.
    QPersistentModelIndex current = table.index(1, 0);
    int changed = 0;
    QObject::connect(&table, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    int reset = 0;
    QObject::connect(&table, &QAbstractItemModel::modelReset, [&reset] { ++reset; });
    TVMemoryRow row = table.Row(1);
    row.Set(QStringLiteral("T"), QStringLiteral("50 off!"));
    ASSERT_TRUE(table.SetRow(1, row));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(reset, 0);
    EXPECT_EQ(current.row(), 1);
    EXPECT_EQ(current.data().toString(), QStringLiteral("50 off!"));
}

TEST(ModelFields, QueryColumnsMatchWithoutRegardToCase)
{
    EnsureCoreApplication();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("model_fields"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        TVBrowseModel model;
        ASSERT_TRUE(model.Open(db, {QStringLiteral("SELECT 'c1' AS contactid, NULL AS email"), {}}));
        // Both lookups ignore case. A NULL column gives a value that IsNullValue accepts, while an
        // unknown field or a row past the end gives an invalid QVariant, so callers can tell
        // "empty" from "absent".
        EXPECT_EQ(FieldColumn(model, QStringLiteral("CONTACTID")), 0);
        EXPECT_EQ(FieldValue(model, 0, QStringLiteral("ContactId")).toString(), QStringLiteral("c1"));
        EXPECT_TRUE(IsNullValue(FieldValue(model, 0, QStringLiteral("EMAIL"))));
        EXPECT_FALSE(FieldValue(model, 0, QStringLiteral("MOBILENUMBER")).isValid());
        EXPECT_FALSE(FieldValue(model, 1, QStringLiteral("CONTACTID")).isValid());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("model_fields"));
}

// A number recipient is valid only when it is non-empty and has no blank; a leading + is allowed.
// The key filter matches the number in RECIPIENT or MOBILENUMBER, and it is built even for invalid
// items. A contact adds its MOBILENUMBER term only when it has a number, a group matches RECIPIENT
// alone, quotes are doubled, and an unknown type is valid with an empty filter.
TEST(RecipientDataSet, ValidationOfNumbersAndKeyFilters)
{
    const struct {
        const char *name;
        int type;
        QString recipient;
        QString number;
        bool valid;
        QString keyFilter;
    } cases[] = {
        {"number", rtMobileNumber, "0812345", {}, true, "RECIPIENT='0812345' OR MOBILENUMBER='0812345'"},
        {"international number", rtMobileNumber, "+62812345", {}, true, "RECIPIENT='+62812345' OR MOBILENUMBER='+62812345'"},
        {"number with a blank", rtMobileNumber, "0812 345", {}, false, "RECIPIENT='0812 345' OR MOBILENUMBER='0812 345'"},
        {"empty number", rtMobileNumber, "", {}, false, "RECIPIENT='' OR MOBILENUMBER=''"},
        {"contact with a number", rtContact, "{C1}", "0812", true, "RECIPIENT='{C1}' OR MOBILENUMBER='0812'"},
        {"contact without a number", rtContact, "{C1}", "", true, "RECIPIENT='{C1}'"},
        {"quote in a key", rtContactGroup, "O'Neil", {}, true, "RECIPIENT='O''Neil'"},
        {"unknown type", 7, "x", {}, true, ""},
    };
    // One data set serves every case; validating and building a key filter add no rows.
    TGOffLineADODataSet_OutboxRecipient dataSet;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = Recipient(c.type, c.recipient, c.number);
        QStringList messages;
        EXPECT_EQ(dataSet.ValidateItem(*item, messages), c.valid);
        EXPECT_EQ(dataSet.KeyFilter(*item).Text(), c.keyFilter);
    }
}

TEST(RecipientDataSet, AddUniqueAndExists)
{
    TGOffLineADODataSet_OutboxRecipient dataSet;
    // The duplicate check goes through the key filter. A contact whose number equals an existing
    // number recipient is refused because the filter ORs MOBILENUMBER. A contact without a number
    // only has to differ in RECIPIENT.
    EXPECT_TRUE(dataSet.AddUniqueItem(*Recipient(rtMobileNumber, "0812")));
    EXPECT_FALSE(dataSet.AddUniqueItem(*Recipient(rtMobileNumber, "0812")));
    EXPECT_FALSE(dataSet.AddUniqueItem(*Recipient(rtContact, "{C1}", "0812", "Ann"))) << "same number as a contact";
    EXPECT_TRUE(dataSet.AddUniqueItem(*Recipient(rtContact, "{C2}", "", "Bea")));
    // AddItem's second argument asks for the duplicate check; validation runs either way, so the
    // number with a blank is refused.
    EXPECT_FALSE(dataSet.AddItem(*Recipient(rtMobileNumber, "08 12"), false)) << "validation applies without the check";
    EXPECT_TRUE(dataSet.AddItem(*Recipient(7, "x"), true)) << "an empty key filter finds nothing";
    EXPECT_FALSE(dataSet.Exists(*Recipient(7, "x")));
    EXPECT_EQ(dataSet.GetDataSet()->RowCount(), 3);
    // CONTACTNAME, MOBILENUMBER order: numbers have no name.
    EXPECT_EQ(Column(*dataSet.GetDataSet(), QStringLiteral("RECIPIENTTYPENAME")), QStringList({"Number", "", "Contact"}));
}

// Only numbers present before a call are skipped: "0811" from the first call. A number given twice
// in one call ("0822") is added twice, and text that is no number is dropped. Each call stores its
// own copy count in COPY.
TEST(RecipientDataSet, AddNumbersSkipsOnlyNumbersThatWereThereBefore)
{
    TGOffLineADODataSet_OutboxRecipient dataSet;
    dataSet.AddNumbers({"0811"}, 1);
    dataSet.AddNumbers({"0811", "0822", "0822", "not a number"}, 3);
    EXPECT_EQ(Column(*dataSet.GetDataSet(), QStringLiteral("MOBILENUMBER")), QStringList({"0811", "0822", "0822"}));
    EXPECT_EQ(Column(*dataSet.GetDataSet(), QStringLiteral("COPY")), QStringList({"1", "3", "3"}));
}

// SaveToList writes rows in grid order, which puts the unnamed number before the named group. A
// number recipient's contact gets its mobile number from the recipient. A group keeps its ID,
// outbox ID, key, type, copy count and contact name.
TEST(RecipientDataSet, RowsReadBackIntoRecipients)
{
    TGOffLineADODataSet_OutboxRecipient dataSet;
    auto group = Recipient(rtContactGroup, "{G1}", "", QStringLiteral("Друзья"));
    group->SetOutboxID(QStringLiteral("{O1}"));
    group->SetCopy(2);
    group->GetContact().SetEmail(QStringLiteral("g@x"));
    ASSERT_TRUE(dataSet.AddUniqueItem(*group));
    ASSERT_TRUE(dataSet.AddUniqueItem(*Recipient(rtMobileNumber, "+62812")));

    TVItemList list;
    dataSet.SaveToList(list);
    ASSERT_EQ(list.GetCount(), 2);
    const auto *number = dynamic_cast<TGOutboxRecipient *>(list.GetItem(0));
    const auto *read = dynamic_cast<TGOutboxRecipient *>(list.GetItem(1));
    ASSERT_TRUE(number && read);
    EXPECT_EQ(number->GetRecipient(), QStringLiteral("+62812"));
    EXPECT_EQ(number->GetContact().GetMobileNumber(), QStringLiteral("+62812"));
    EXPECT_EQ(read->GetID(), group->GetID());
    EXPECT_EQ(read->GetOutboxID(), QStringLiteral("{O1}"));
    EXPECT_EQ(read->GetRecipient(), QStringLiteral("{G1}"));
    EXPECT_EQ(read->GetRecipientType(), rtContactGroup);
    EXPECT_EQ(read->GetCopy(), 2);
    EXPECT_EQ(read->GetContact().GetContactName(), QStringLiteral("Друзья"));

    TVItemList selected;
    // Takes shown row indexes; row 1 is the group.
    dataSet.SelectedRowsToList({1}, selected);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(static_cast<TGOutboxRecipient *>(selected.GetItem(0))->GetRecipient(), QStringLiteral("{G1}"));
}

TEST(RecipientDataSet, AddsContactsAndGroupsFromOtherGrids)
{
    const auto contacts = SourceTable({"CONTACTID", "CONTACTNAME", "MOBILENUMBER"},
                                      {{"{C1}", "Ann", "0811"}, {"{C2}", "Bea", "0822"}, {"<NULL>", "Nobody", "0833"}});
    const auto groups = SourceTable({"CONTACTGROUPID", "CONTACTNAME"}, {{"{G1}", "Team"}, {"{G1}", "Team again"}});

    TGOffLineADODataSet_OutboxRecipient dataSet;
    dataSet.AddNumbers({"0822"}, 1);
    // The recipient type follows the source's key field: CONTACTID rows become contacts and
    // CONTACTGROUPID rows become groups. Rows with a NULL key are skipped, Bea's number is already
    // present, and the repeated group key is taken once.
    dataSet.LoadFromDataSet(*contacts);
    dataSet.LoadFromDataSet(*groups);
    // Bea's number is already a recipient; the NULL contact is no recipient.
    EXPECT_EQ(Column(*dataSet.GetDataSet(), QStringLiteral("RECIPIENT")), QStringList({"0822", "{C1}", "{G1}"}));

    TGOffLineADODataSet_OutboxRecipient picked;
    picked.AddNumbers({"0811"}, 1);
    // Rows are taken in the given order. Bea ({C2}) is added, and Ann is refused because her 0811
    // is already a recipient. The last two arguments are the recipient type and the copy count.
    picked.AddFromGridSelection(*contacts, {1, 0}, QStringLiteral("CONTACTID"), QStringLiteral("CONTACTNAME"),
                                QStringLiteral("MOBILENUMBER"), rtContact, 2);
    EXPECT_EQ(Column(*picked.GetDataSet(), QStringLiteral("RECIPIENT")), QStringList({"0811", "{C2}"}));
    // An empty number field name reads no number. The repeated {G1} is again added once. The
    // AddNumbers row keeps a NULL CONTACTNAME.
    picked.AddFromDataSet(*groups, QStringLiteral("CONTACTGROUPID"), QStringLiteral("CONTACTNAME"), QString(),
                          rtContactGroup, 1);
    EXPECT_EQ(Column(*picked.GetDataSet(), QStringLiteral("CONTACTNAME")), QStringList({"<NULL>", "Bea", "Team"}));
}

TEST(OfflineDataSet, AddItemsGivesNewIdsAndSkipsExisting)
{
    TGOffLineADODataSet_OutboxRecipient dataSet;
    dataSet.AddNumbers({"0811"}, 1);
    TVItemList list;
    list.Add(Recipient(rtMobileNumber, "0811"));
    list.Add(Recipient(rtMobileNumber, "0822"));
    const QString oldId = list.GetItem(1)->GetID();
    int announced = 0;
    dataSet.SetOnBeforeAddItem([&announced](const TVBase &) {
        ++announced;
        throw std::runtime_error("ignored");
    });
    // With the duplicate check on, 0811 is skipped. 0822 is added under a new ID that is written
    // back into the list item. The before-add callback runs once, for the added item only, and its
    // exception stops neither the add nor AddItems.
    dataSet.AddItems(list, true);
    EXPECT_NE(list.GetItem(1)->GetID(), oldId);
    EXPECT_EQ(Column(*dataSet.GetDataSet(), QStringLiteral("OUTBOXRECIPIENTID")).last(), list.GetItem(1)->GetID());
    EXPECT_EQ(dataSet.GetDataSet()->RowCount(), 2);
    EXPECT_EQ(announced, 1);
    // Without the check both items are added again, giving four rows.
    dataSet.AddItems(list, false);
    EXPECT_EQ(dataSet.GetDataSet()->RowCount(), 4);
    dataSet.DeleteAllRows();
    EXPECT_EQ(dataSet.GetDataSet()->RowCount(), 0);
}

TEST(PhoneNumberDataSet, NumbersAreCleanedTakenOnceAndNeverCut)
{
    TVItemList contacts;
    // NumbersToContacts strips blanks and dashes, so "0812 345" and "+62 812-345" become "0812345"
    // and "+62812345", and equal numbers are taken once. Letters, the empty string and the
    // 23-character number are dropped.
    TGOfflineADODataSet_PhoneNumber::NumbersToContacts(
        {"0812 345", "0812345", "0812345", "+62 812-345", "abc", "", "+1234567890123456789012"}, contacts);
    QStringList numbers;
    for (int i = 0; i < contacts.GetCount(); ++i)
        numbers << static_cast<TGContact *>(contacts.GetItem(i))->GetMobileNumber();
    EXPECT_EQ(numbers, QStringList({"0812345", "+62812345"}));

    TGOfflineADODataSet_PhoneNumber dataSet;
    TGContact contact;
    contact.SetMobileNumber(QStringLiteral("12345678901234567890"));
    // The data set does no cleaning. A 20-character number fits the field, 21 characters would be
    // cut, and a number with a blank is invalid; all three are refused except the first.
    EXPECT_TRUE(dataSet.AddUniqueItem(contact)) << "20 characters fit";
    EXPECT_FALSE(dataSet.AddUniqueItem(contact));
    contact.SetMobileNumber(QStringLiteral("123456789012345678901"));
    EXPECT_FALSE(dataSet.AddUniqueItem(contact)) << "21 characters would be cut";
    contact.SetMobileNumber(QStringLiteral("0812 3"));
    EXPECT_FALSE(dataSet.AddUniqueItem(contact));
    EXPECT_EQ(Column(*dataSet.GetDataSet(), QStringLiteral("MOBILENUMBER")), QStringList({"12345678901234567890"}));
    // The key filter uses MOBILENUMBER alone, with the text as given.
    EXPECT_EQ(dataSet.KeyFilter(contact).Text(), QStringLiteral("MOBILENUMBER='0812 3'"));
}

TEST(GroupMemberDataSet, LoadsNewMembersOnly)
{
    const auto source = SourceTable({"CONTACTID", "CONTACTNAME", "MOBILENUMBER", "EMAIL"},
                                    {{"{C2}", "Bea", "0822", "b@x"},
                                     {"", "No id", "0899", ""},
                                     {"{C1}", "Ann", "0811", "a@x"},
                                     {"{C3}", "No number", "<NULL>", ""}});
    TGOfflineADODataSet_ContactGroupMember dataSet;
    TGContact existing;
    existing.SetID(QStringLiteral("{C1}"));
    existing.SetContactName(QStringLiteral("Ann"));
    existing.SetMobileNumber(QStringLiteral("0811"));
    ASSERT_TRUE(dataSet.AddUniqueItem(existing));
    EXPECT_FALSE(dataSet.AddUniqueItem(existing));

    // Loading skips the row with an empty ID, the row with a NULL number, and {C1}, which was
    // already present, so only {C2} is new.
    dataSet.LoadFromDataSet(*source);
    EXPECT_EQ(Column(*dataSet.GetDataSet(), QStringLiteral("CONTACTID")), QStringList({"{C1}", "{C2}"}));

    TVItemList members;
    dataSet.SaveToList(members);
    ASSERT_EQ(members.GetCount(), 2);
    const auto *bea = static_cast<TGContact *>(members.GetItem(1));
    EXPECT_EQ(bea->GetID(), QStringLiteral("{C2}"));
    EXPECT_EQ(bea->GetMobileNumber(), QStringLiteral("0822"));
}

// The device code also serves as the status ID and forms the port name and IMEI, so every derived
// value can be traced to its device.
std::unique_ptr<TVSMSServiceStatus> DeviceStatus(const QString &code, int handshake)
{
    auto status = std::make_unique<TVSMSServiceStatus>();
    status->SetID(code);
    status->GetSettings().SetDeviceCode(code);
    status->GetSettings().GetCommPortSettings().SetPortName(QStringLiteral("/dev/tty") + code);
    status->GetDeviceStatus().SetHandshakeState(handshake);
    status->GetDeviceStatus().SetIMEI(QStringLiteral("35") + code);
    status->SetServiceStatus(ssStarted);
    return status;
}

TEST(DeviceStatusDataSet, HandshakeTexts)
{
    const struct {
        int state;
        const char *text;
    } cases[] = {{0, "Port not opened."},
                 {1, "In progress."},
                 {2, "Device is not responding."},
                 {3, "Supported device."},
                 {4, "SIM PIN/PUK Locked."},
                 {5, "CME Error."},
                 {6, "Device not supported send/receive SMS."},
                 {7, "Device only support send SMS."},
                 {8, "Device only support receive SMS."},
                 {9, "Port could not be opened."},
                 {10, "Port not opened."}};
    // States 0 to 9 each have a text; 10, outside that range, falls back to the text of state 0.
    for (const auto &c : cases)
        EXPECT_EQ(TGOfflineADODataSet_SMSServiceStatus::HandshakeResultText(c.state), QString::fromLatin1(c.text))
            << c.state;
}

TEST(DeviceStatusDataSet, SyncFollowsTheSnapshotAndKeepsTheCurrentRow)
{
    TGOfflineADODataSet_SMSServiceStatus grid;
    TVMemoryTable &table = *grid.GetDataSet();
    TVItemList_SMSServiceStatus snapshot;
    snapshot.Add(DeviceStatus(QStringLiteral("GSM2"), 0));
    snapshot.Add(DeviceStatus(QStringLiteral("GSM1"), 3));
    // Rows come out ordered by device code, whatever the snapshot's order. Status values without a
    // text, such as the power source here, read as empty strings.
    grid.SyncWithStatusList(snapshot);
    EXPECT_EQ(Column(table, QStringLiteral("DEVICECODE")), QStringList({"GSM1", "GSM2"}));
    EXPECT_EQ(Column(table, QStringLiteral("HANDSHAKERESULT")), QStringList({"Supported device.", "Port not opened."}));
    EXPECT_EQ(Column(table, QStringLiteral("POWERSOURCETYPENAME")), QStringList({"", ""}));
    EXPECT_EQ(Column(table, QStringLiteral("SERVICESTATUSNAME")), QStringList({"Started", "Started"}));
    EXPECT_EQ(Column(table, QStringLiteral("PORTNAME")), QStringList({"/dev/ttyGSM1", "/dev/ttyGSM2"}));

    // Column 0 holds DEVICECODE, so the index reads "GSM2".
    const QPersistentModelIndex current = table.index(1, 0); // GSM2
    snapshot.Clear();
    snapshot.Add(DeviceStatus(QStringLiteral("GSM0"), 1));
    snapshot.Add(DeviceStatus(QStringLiteral("GSM2"), 2));
    // GSM1 is gone from the snapshot and its row is removed, GSM0 is added, and GSM2 is updated in
    // place. The persistent index on GSM2 therefore stays valid and on the same device.
    grid.SyncWithStatusList(snapshot);
    EXPECT_EQ(Column(table, QStringLiteral("DEVICECODE")), QStringList({"GSM0", "GSM2"}));
    EXPECT_EQ(Column(table, QStringLiteral("HANDSHAKERESULT")), QStringList({"In progress.", "Device is not responding."}));
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.data().toString(), QStringLiteral("GSM2")) << "the current row stays on its device";

    TVItemList list;
    grid.SaveToList(list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(static_cast<TVSMSServiceStatus *>(list.GetItem(1))->GetSettings().GetDeviceCode(), QStringLiteral("GSM2"));

    // An empty snapshot removes every row.
    grid.SyncWithStatusList(TVItemList_SMSServiceStatus());
    EXPECT_EQ(table.RowCount(), 0) << "the engine stopped";
}

TEST(DeviceStatusDataSet, DevicesFromAQueryOfTheDeviceTable)
{
    const auto rows = SourceTable({"DEVICECODE", "PORTNAME"}, {{"GSM1", "a"}, {"<NULL>", "b"}, {"GSM1", "c"}});
    TGOfflineADODataSet_SMSServiceStatus grid;
    // The row with a NULL device code is skipped, and the repeated GSM1 is taken once.
    grid.LoadFromDataSet(*rows);
    EXPECT_EQ(Column(*grid.GetDataSet(), QStringLiteral("DEVICECODE")), QStringList({"GSM1"}));
}

TEST(TableDescriptionDataSet, FieldsAndColumnsFollowTheDescription)
{
    TVTableInstance_ContactExtend description;
    TVOfflineDataSet dataSet;
    // Fields are built from the description, with its names and sizes, in its order.
    dataSet.SetTableInstance(&description);
    QStringList names;
    for (const TVMemoryField &field : dataSet.GetDataSet()->GetFields())
        names << field.name + u':' + QString::number(field.size);
    EXPECT_EQ(names, QStringList({"CONTACTEXTENDEDID:64", "CONTACTID:255", "KEYWORD:64", "NETT:64", "GROSS:64"}));
    const TVGridColumns columns = dataSet.SetupGridColumns();
    // Two of the five fields are hidden, and KEYWORD is the first visible one, with the title
    // "Keyword" and 60 as its third value.
    ASSERT_EQ(columns.size(), 3) << "hidden fields get no column";
    EXPECT_EQ(columns.at(0), (TVGridColumn{QStringLiteral("KEYWORD"), QStringLiteral("Keyword"), 60}));
}

} // namespace
