/*
 * Builds the task editor's two modal source/destination pickers and copies task filter lists to
 * and from the picker's destination rows. Each Edit function opens source models on the window's
 * connection and loads the current list into an offline data set. It then wires the sources and
 * the destination into a TFormSourceDest and shows it. Afterwards it writes every destination row
 * back into the list. The sender rows use a data set subclass whose validation lets number entries
 * through with any non-blank text.
 */
#include "desktop/dialogs/tasks/task_filter_pickers.h"

#include "core/messages/contact.h"
#include "core/messages/outbox_recipient.h"
#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/offlinedataset_status.h"
#include "desktop/dialogs/sourcedest/formsourcedest.h"
#include "desktop/dialogs/sourcedest/sdcomponent.h"
#include "engine/status/smsservicestatus.h"
#include "tasks/task_member_lists.h"

#include "store/browse_model.h"

#include <QCoreApplication>
#include <QTableView>

namespace {

QString Tr(const char *text)
{
    // Uses the same translation context as the task editor's other texts, such as
    // DuplicateNameText.
    return QCoreApplication::translate("TFormSMSTask", text);
}

// A source of fixed SQL on the window's connection, read to its end so that
// "add all" takes every row, not only those fetched so far. A query that
// fails leaves an empty source: the list can still be emptied.
std::unique_ptr<TVBrowseModel> OpenSource(const QString &sql, const QSqlDatabase &db)
{
    auto model = std::make_unique<TVBrowseModel>();
    // A closed or invalid connection skips the open as well, which gives the same empty source.
    if (db.isValid() && db.isOpen())
        model->Open(db, {sql, {}}, 0);
    return model;
}

void Describe(TVSDComponent &side, const QString &caption, const QStringList &searchFields, const TVGridColumns &columns)
{
    // Sets the caption, search fields and grid columns of one side; sources and destination share
    // this setup.
    side.SetCaption(caption);
    for (const QString &field : searchFields)
        side.AddSearchField(field);
    for (const TVGridColumn &column : columns)
        side.AddColumn(column);
}

} // namespace

bool TGOffLineADODataSet_SenderFilter::ValidateItem(const TVBase &item, QStringList &messages) const
{
    const auto *recipient = dynamic_cast<const TGOutboxRecipient *>(&item);
    // Number entries only need a non-blank number, and messages stays untouched for them.
    // Contacts, groups and any other item go through the recipient rules.
    if (recipient && recipient->GetRecipientType() == rtMobileNumber)
        return !recipient->GetRecipient().trimmed().isEmpty();
    return TGOffLineADODataSet_OutboxRecipient::ValidateItem(item, messages);
}

namespace TaskFilterLists {

void SenderListToRows(const TVItemList_TaskMemberContactFilter &list, TGOfflineADODataSet &rows)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        const TVTaskMemberContactFilter *entry = list.GetEntry(i);
        // A null entry is skipped rather than turned into an empty row.
        if (!entry)
            continue;
        const TVTaskMemberContact &member = entry->GetContactEntry();
        TGOutboxRecipient recipient;
        recipient.SetRecipient(member.GetMemberValue());
        recipient.SetRecipientType(member.GetMemberType());
        // Name and mobile number come from the member's display contact, so the rows show them
        // without a phonebook query here.
        recipient.GetContact().SetContactName(member.GetDisplayContact().GetContactName());
        recipient.GetContact().SetMobileNumber(member.GetDisplayContact().GetMobileNumber());
        rows.AddUniqueItem(recipient);
    }
}

void RowsToSenderList(TGOfflineADODataSet &rows, TVItemList_TaskMemberContactFilter &list)
{
    // A search left in the picker must not drop the rows it hides.
    rows.GetDataSet()->SetFiltered(false);
    TVItemList_OutboxRecipient recipients;
    rows.SaveToList(recipients);
    // The list is emptied only after the rows are saved. Every new entry takes the list's filter
    // type, so each entry matches the kind of list it goes into.
    list.Clear();
    for (int i = 0; i < recipients.GetCount(); ++i) {
        const TGOutboxRecipient *recipient = recipients.GetItem(i);
        auto entry = std::make_unique<TVTaskMemberContactFilter>();
        entry->SetFilterType(list.GetFilterType());
        TVTaskMemberContact &member = entry->GetContactEntry();
        member.SetMemberValue(recipient->GetRecipient());
        member.SetMemberType(recipient->GetRecipientType());
        member.GetDisplayContact().SetContactName(recipient->GetContact().GetContactName());
        member.GetDisplayContact().SetMobileNumber(recipient->GetContact().GetMobileNumber());
        // The list takes ownership of each entry.
        list.Add(std::unique_ptr<TVBase>(std::move(entry)));
    }
}

void DeviceListToRows(const TVItemList_TaskMemberDeviceFilter &list, TGOfflineADODataSet &rows)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        const TVTaskMemberDeviceFilter *entry = list.GetEntry(i);
        if (!entry)
            continue;
        TVSMSServiceStatus status;
        // The rows know a device by its code.
        status.SetID(entry->GetDeviceCode());
        status.GetSettings().SetDeviceCode(entry->GetDeviceCode());
        rows.AddUniqueItem(status);
    }
}

void RowsToDeviceList(TGOfflineADODataSet &rows, TVItemList_TaskMemberDeviceFilter &list)
{
    rows.GetDataSet()->SetFiltered(false);
    // Only the DEVICECODE column of each row is read back, including rows a search had hidden,
    // since the line above clears the filter.
    const QStringList codes = rows.GetDataSet()->FieldTexts(QStringLiteral("DEVICECODE"));
    list.Clear();
    for (const QString &code : codes) {
        auto entry = std::make_unique<TVTaskMemberDeviceFilter>();
        entry->SetFilterType(list.GetFilterType());
        entry->SetDeviceCode(code);
        list.Add(std::unique_ptr<TVBase>(std::move(entry)));
    }
}

void EditSenderFilter(QWidget *owner, const QSqlDatabase &db, TVItemList_TaskMemberContactFilter &list,
                      const QString &caption)
{
    const QStringList searchFields{QStringLiteral("CONTACTNAME"), QStringLiteral("MOBILENUMBER")};
    // Both sources select the same column names: the type name is a literal, and groups get an
    // empty number. That way rows from either source fit the destination's columns.
    std::unique_ptr<TVBrowseModel> contacts = OpenSource(
        QStringLiteral("SELECT CONTACTID, 'Contact' AS RECIPIENTTYPENAME, CONTACTNAME , MOBILENUMBER FROM PHONEBOOK"), db);
    std::unique_ptr<TVBrowseModel> groups = OpenSource(
        QStringLiteral("SELECT CONTACTGROUPID, 'Group' AS RECIPIENTTYPENAME, CONTACTNAME, '' AS MOBILENUMBER  FROM "
                       "CONTACTGROUP"),
        db);

    // The rows are declared before the picker, like the source models, so the picker is destroyed
    // before the data it points at.
    TGOffLineADODataSet_SenderFilter rows;
    SenderListToRows(list, rows);

    TFormSourceDest picker(owner);
    picker.setWindowTitle(caption);
    auto contactSide = std::make_unique<TVSDComponent>();
    Describe(*contactSide, Tr("Contact"), searchFields,
             {{QStringLiteral("CONTACTNAME"), Tr("Name"), 100}, {QStringLiteral("MOBILENUMBER"), Tr("Mobile Number"), 150}});
    // The side gets a plain pointer; the model stays owned by this function.
    contactSide->SetDataSet(contacts.get());
    picker.AddSource(std::move(contactSide));
    auto groupSide = std::make_unique<TVSDComponent>();
    Describe(*groupSide, Tr("Group"), searchFields, {{QStringLiteral("CONTACTNAME"), Tr("Name"), 200}});
    groupSide->SetDataSet(groups.get());
    picker.AddSource(std::move(groupSide));
    TVSDComponent_Destination destination;
    Describe(destination, Tr("List"), searchFields,
             {{QStringLiteral("RECIPIENTTYPENAME"), Tr("Type"), 50},
              {QStringLiteral("CONTACTNAME"), Tr("Name"), 100},
              {QStringLiteral("MOBILENUMBER"), Tr("Mobile Number"), 130}});
    destination.SetOfflineDataSet(&rows);
    picker.SetDestination(&destination);
    picker.ShowPicker();

    // The list is rebuilt from the rows even when nothing changed, so its entries are new objects
    // after each edit.
    RowsToSenderList(rows, list);
}

void EditDeviceFilter(QWidget *owner, const QSqlDatabase &db, TVItemList_TaskMemberDeviceFilter &list,
                      const QString &caption)
{
    const TVGridColumns columns{{QStringLiteral("DEVICECODE"), Tr("Device Code"), 350}};
    const QStringList searchFields{QStringLiteral("DEVICECODE")};
    // Devices come only from SMSSERVICE, by code, and the same single column serves both sides.
    std::unique_ptr<TVBrowseModel> devices = OpenSource(QStringLiteral("SELECT DEVICECODE FROM SMSSERVICE"), db);

    TGOfflineADODataSet_SMSServiceStatus rows;
    DeviceListToRows(list, rows);

    TFormSourceDest picker(owner);
    picker.setWindowTitle(caption);
    auto deviceSide = std::make_unique<TVSDComponent>();
    Describe(*deviceSide, Tr("GSM Devices"), searchFields, columns);
    deviceSide->SetDataSet(devices.get());
    picker.AddSource(std::move(deviceSide));
    TVSDComponent_Destination destination;
    Describe(destination, Tr("List"), searchFields, columns);
    destination.SetOfflineDataSet(&rows);
    picker.SetDestination(&destination);
    picker.ShowPicker();

    RowsToDeviceList(rows, list);
}

} // namespace TaskFilterLists
