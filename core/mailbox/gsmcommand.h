#pragma once

#include "core/mailbox/gsmobject.h"

#include <QString>

// A request to a device thread about one message in the modem's storage.
class TVGSMCommand : public TVGSMObject {
public:
    TVGSMCommand() = default;

    // Storage as named by AT+CPMS ("SM" SIM, "ME" device memory, ...).
    const QString &GetMemoryType() const { return m_memoryType; }
    void SetMemoryType(const QString &memoryType) { m_memoryType = memoryType; }
    // Index in that storage; -1 names no message.
    int GetMemoryIndex() const { return m_memoryIndex; }
    void SetMemoryIndex(int index) { m_memoryIndex = index; }

private:
    QString m_memoryType = QStringLiteral("SM");
    int m_memoryIndex = -1;
};

// Delete one stored message: the device selects the storage (AT+CPMS) and
// deletes the index (AT+CMGD), then frees the command. No result goes back.
class TVGSMCommand_DeleteSmsOnMemory : public TVGSMCommand {
public:
    TVGSMCommand_DeleteSmsOnMemory() { SetKind(gokDeleteCommand); }

    // The read pass that listed the message (TVReceivedPDU::GetReadPass).
    // The device drops the delete when it deleted that index after the pass:
    // the index may hold a newer message by then, one nobody has read. 0
    // ties the delete to no pass; it is done as asked.
    quint64 GetReadPass() const { return m_readPass; }
    void SetReadPass(quint64 pass) { m_readPass = pass; }

private:
    quint64 m_readPass = 0;
};
