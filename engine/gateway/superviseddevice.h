#pragma once

#include "engine/gateway/devicestep.h"
#include "core/status/smsservicestatus.h"
#include "engine/supervision/gsmservicethread.h"

#include <memory>

// A device of the engine: its supervisor, as the device step sees it.
class TVSupervisedDevice final : public TVStepDevice {
public:
    explicit TVSupervisedDevice(std::unique_ptr<TVGSMServiceThread> supervisor) : m_supervisor(std::move(supervisor)) {}

    TVSMSServiceStatus &GetStatus() override { return *m_supervisor->GetStatus(); }
    TVGSMObjectContainer &GetContainer() override { return m_supervisor->GetContainer(); }
    void SetRunRequest(int request) override { m_supervisor->SetRunRequest(request); }

    TVGSMServiceThread &Supervisor() { return *m_supervisor; }
    // The SMSSERVICE row id the supervisor was made for.
    QString GetRowId() { return GetStatus().GetSettings().GetID(); }

private:
    std::unique_ptr<TVGSMServiceThread> m_supervisor;
};
