#pragma once

#include "desktop/data/grid/offlinedataset_recipient.h"

#include <QSqlDatabase>
#include <QString>

class QWidget;
class TGOfflineADODataSet;
class TVItemList_TaskMemberContactFilter;
class TVItemList_TaskMemberDeviceFilter;

// The sender list as the picker shows it: the recipients' rows, except that
// a number entry need not be a whole phone number, since a sender entry
// ending in "*" stands for every number it begins.
class TGOffLineADODataSet_SenderFilter : public TGOffLineADODataSet_OutboxRecipient {
    Q_OBJECT
public:
    using TGOffLineADODataSet_OutboxRecipient::TGOffLineADODataSet_OutboxRecipient;

    // Any non-empty number; contacts and groups as for recipients.
    bool ValidateItem(const TVBase &item, QStringList &messages) const override;
};

// The sender and device lists of a task and the picker's destination rows,
// both ways. Moving a list into the rows leaves the list as it is; moving
// the rows back replaces the list's entries by the rows, every row shown or
// hidden by a search.
namespace TaskFilterLists {

void SenderListToRows(const TVItemList_TaskMemberContactFilter &list, TGOfflineADODataSet &rows);
void RowsToSenderList(TGOfflineADODataSet &rows, TVItemList_TaskMemberContactFilter &list);
void DeviceListToRows(const TVItemList_TaskMemberDeviceFilter &list, TGOfflineADODataSet &rows);
void RowsToDeviceList(TGOfflineADODataSet &rows, TVItemList_TaskMemberDeviceFilter &list);

// The modal pickers of the task editor's "Edit..." buttons: contacts and
// groups of the phonebook into a sender list, devices into a device list.
// Whatever way the picker is closed, the list is what it showed. db is the
// window's own connection (main thread).
void EditSenderFilter(QWidget *owner, const QSqlDatabase &db, TVItemList_TaskMemberContactFilter &list,
                      const QString &caption);
void EditDeviceFilter(QWidget *owner, const QSqlDatabase &db, TVItemList_TaskMemberDeviceFilter &list,
                      const QString &caption);

} // namespace TaskFilterLists
