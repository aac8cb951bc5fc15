#pragma once

#include "store/dbitemlist.h"

class TVSMSServiceSettings;

// Adapter of SMSSERVICE: one row per configured GSM device, read into and
// written from a TVSMSServiceSettings with its modem, port and flow-control
// settings.
//
// A row has two identities: its device code (DEVICECODE, the default key)
// and a row id, the settings object's GUID, kept in the column
// PREDEFLISTPHONEBOOKMEMORYTYPE. The engine lists and loads devices by the
// row id (key column switched to RowIdColumn) and restarts a device whose
// row id changed; every save therefore gives the device a new row id.
class TVDBItemList_SMSServiceSettings : public TVDBItemList {
public:
    static const QString &RowIdColumn();

    TVDBItemList_SMSServiceSettings();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;

    // The device dialog's save, as one transaction: deletes the row with the
    // settings' current row id, gives the settings a new id and inserts the
    // row. On failure nothing changed, in the table or in the settings' id.
    bool SaveDevice(TVSMSServiceSettings *settings);
};
