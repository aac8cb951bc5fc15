#pragma once

#include "core/mailbox/gsmcommand.h"
#include "core/status/enginestates.h"

// Start or stop one device (mailbox kind 10): the owner posts it, the engine
// sets the run request of the supervisor whose device code equals the
// command's device code. The storage fields of the base are not used.
class TVGSMCommand_GSMServiceRemoteControl : public TVGSMCommand {
public:
    TVGSMCommand_GSMServiceRemoteControl() { SetKind(gokRemoteControl); }

    // RemoteControlCommand; rcStop unless set.
    int GetCommand() const { return m_command; }
    void SetCommand(int command) { m_command = command; }

private:
    int m_command = rcStop;
};
