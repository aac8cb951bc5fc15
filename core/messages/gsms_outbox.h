#pragma once

#include "core/messages/gsms.h"

// A message to send: the sending options of one OUTBOXMASTER row. The
// master message and the per-recipient message derive from it.
class TGSMSOutbox : public TGSMS {
public:
    TGSMSOutbox();
    ~TGSMSOutbox() override = default;

    void SetFlashSMS(bool flash) override { m_flashSMS = flash; }
    bool GetFlashSMS() const override { return m_flashSMS; }
    void SetMessage(const QString &text) override { m_message = text; }
    QString GetMessage() const override { return m_message; }
    void SetLongSMS(bool longSMS) override { m_longSMS = longSMS; }
    bool GetLongSMS() const override { return m_longSMS; }
    void SetRequestReply(bool requestReply) override { m_requestReply = requestReply; }
    bool GetRequestReply() const override { return m_requestReply; }
    void SetStatusRequest(bool statusRequest) override { m_statusRequest = statusRequest; }
    bool GetStatusRequest() const override { return m_statusRequest; }
    int GetCharEncoding() const override { return m_charEncoding; }
    void SetCharEncoding(int encoding) override { m_charEncoding = encoding; }
    // CUSTOMSMSCNUMBER; written into a PDU only when USECUSTOMSMSC is on.
    QString GetSMSC() const override { return m_customSMSCNumber; }
    void SetSMSC(const QString &smsc) override { m_customSMSCNumber = smsc; }
    QString GetDeviceCode() const override { return m_deviceCode; }
    void SetDeviceCode(const QString &code) override { m_deviceCode = code; }

    // Bounds the send attempts of a recipient: part count x MAXRETRY.
    void SetMaxRetry(int maxRetry) { m_maxRetry = maxRetry; }
    int GetMaxRetry() const { return m_maxRetry; }
    void SetUseCustomSMSC(bool use) { m_useCustomSMSC = use; }
    bool GetUseCustomSMSC() const { return m_useCustomSMSC; }
    // Relative TP-VP code (3GPP TS 23.040 9.2.3.12.1), kept in 1..255:
    // larger values store 255, zero and below store 1.
    void SetValidityPeriod(int code);
    int GetValidityPeriod() const { return m_validityPeriod; }

    void SetDefaults();

private:
    QString m_deviceCode;
    bool m_flashSMS = false;
    bool m_longSMS = true;
    bool m_requestReply = false;
    bool m_statusRequest = true;
    int m_maxRetry = 5;
    QString m_message;
    int m_charEncoding = sceAutomatic;
    QString m_customSMSCNumber = QStringLiteral("0");
    bool m_useCustomSMSC = false;
    int m_validityPeriod = 169;
};
