#pragma once

#include "desktop/data/grid/offlinedataset.h"

class TVItemList_SMSServiceStatus;

// The device grid: one row per device status (TVSMSServiceStatus), in
// DEVICECODE order. The main window, the modem picker and the task editor's
// device lists show it.
class TGOfflineADODataSet_SMSServiceStatus : public TGOfflineADODataSet {
    Q_OBJECT
public:
    explicit TGOfflineADODataSet_SMSServiceStatus(QObject *parent = nullptr);

    // Merges copies of the statuses into the rows: rows of devices no longer
    // in the list go, the others are rewritten in place, new devices are
    // added. An empty list empties the grid (the engine stopped).
    void SyncWithStatusList(const TVItemList_SMSServiceStatus &list);

    // HANDSHAKERESULT: 1 "In progress.", 2 "Device is not responding.",
    // 3 "Supported device.", 4 "SIM PIN/PUK Locked.", 5 "CME Error.",
    // 6 "Device not supported send/receive SMS.", 7 "Device only support
    // send SMS.", 8 "Device only support receive SMS.", 9 "Port could not be
    // opened.", any other "Port not opened.".
    static QString HandshakeResultText(int handshakeState);

    bool ValidateItem(const TVBase &item, QStringList &messages) const override;
    bool ReadForeignRow(const QAbstractItemModel &source, int row, TVBase &item) const override;
    bool ReadRow(int row, TVBase &item) const override;
    // DEVICECODE = the status's id, which is its device code.
    TVRowFilter KeyFilter(const TVBase &item) const override;
    bool WriteRow(TVMemoryRow &row, const TVBase &item) const override;
    std::unique_ptr<TVBase> NewItem() const override;
};
