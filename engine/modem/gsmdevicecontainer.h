#pragma once

#include "core/base.h"

class TVSMSServiceSettings;
class TVGSMObjectContainer;
class TVGSMDeviceStatus;

// Hands a new modem driver the three things it works with; owns none of
// them. The driver takes the pointers and frees the bundle.
class TVGSMDeviceContainer : public TVBase {
public:
    TVGSMDeviceContainer() = default;

    TVSMSServiceSettings *GetSettings() const { return m_settings; }
    void SetSettings(TVSMSServiceSettings *settings) { m_settings = settings; }
    TVGSMObjectContainer *GetContainer() const { return m_container; }
    void SetContainer(TVGSMObjectContainer *container) { m_container = container; }
    TVGSMDeviceStatus *GetStatus() const { return m_status; }
    void SetStatus(TVGSMDeviceStatus *status) { m_status = status; }

private:
    TVSMSServiceSettings *m_settings = nullptr;
    TVGSMObjectContainer *m_container = nullptr;
    TVGSMDeviceStatus *m_status = nullptr;
};
