#pragma once

#include "core/mailbox/gsmobject.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TGSMSInbox;

// One message as a modem listed it ("+CMGL"), before decoding. The device
// code is the inherited one, so it reads the same through a TVGSMObject.
class TVReceivedPDU : public TVGSMObject {
public:
    TVReceivedPDU() = default;

    // Upper-case hexadecimal, as the modem sent it.
    const QByteArray &GetPDU() const { return m_pdu; }
    void SetPDU(const QByteArray &pdu) { m_pdu = pdu; }
    // Storage it was read from; empty for an unsolicited "+CDS:" report.
    const QString &GetMemoryType() const { return m_memoryType; }
    void SetMemoryType(const QString &memoryType) { m_memoryType = memoryType; }
    // Index in that storage; -1 when it has none, so it cannot be deleted.
    int GetMemoryIndex() const { return m_memoryIndex; }
    void SetMemoryIndex(int index) { m_memoryIndex = index; }
    // The device's read pass that listed it (numbers grow and are never
    // reused within the process); 0 when no pass did. A delete of this entry
    // carries it (TVGSMCommand_DeleteSmsOnMemory::SetReadPass).
    quint64 GetReadPass() const { return m_readPass; }
    void SetReadPass(quint64 pass) { m_readPass = pass; }
    // Identity of the receiving modem and SIM.
    const QString &GetIMEI() const { return m_imei; }
    void SetIMEI(const QString &imei) { m_imei = imei; }
    const QString &GetIMSI() const { return m_imsi; }
    void SetIMSI(const QString &imsi) { m_imsi = imsi; }

private:
    QByteArray m_pdu;
    QString m_memoryType;
    int m_memoryIndex = -1;
    quint64 m_readPass = 0;
    QString m_imei;
    QString m_imsi;
};

// A received SMS or status report on its way from the device to the engine.
class TVReceivedPDU_SMSInbox : public TVReceivedPDU {
public:
    TVReceivedPDU_SMSInbox() { SetKind(gokReceivedSMS); }

    // A new, still undecoded inbox message for the store: the PDU, device
    // code, IMSI, storage and index of this entry, folder 0 (Inbox), received
    // now. This object is left unchanged.
    std::unique_ptr<TGSMSInbox> ToSMSInbox() const;
};
