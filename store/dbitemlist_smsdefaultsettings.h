#pragma once

#include "store/dbitemlist.h"

// Adapter of SMSPROFILE: named SMS profiles, each a TVSMSDefaultSettings
// with the sending options a new outgoing message takes over.
class TVDBItemList_SMSDefaultSettings : public TVDBItemList {
public:
    TVDBItemList_SMSDefaultSettings();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;
    // Another profile of the same name: a row it gives is a clash.
    TVBoundSQL GetUniqueNameSQL(const TVBase *item) const override;

    // The settings window's read-only grid: the profile names.
    static void SetGridColumns(TVGridColumns &grid);
};
