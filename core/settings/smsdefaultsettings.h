#pragma once

#include "core/base.h"

#include <QString>

// One SMS profile (an SMSPROFILE row): the sending options a new outbox
// message takes over. A fresh object is the built-in default profile.
class TVSMSDefaultSettings : public TVBase {
public:
    static constexpr int DefaultMaxRetry = 3;
    static constexpr int DefaultPriority = 0;
    static constexpr int DefaultCharEncoding = 3; // chosen from the text
    // Relative TP-VP (3GPP TS 23.040 9.2.3.12.1): 169 = (169-166) days = 3 days.
    static constexpr int DefaultValidityPeriod = 169;

    TVSMSDefaultSettings() = default;
    TVSMSDefaultSettings(const TVSMSDefaultSettings &) = delete;
    TVSMSDefaultSettings &operator=(const TVSMSDefaultSettings &) = delete;
    ~TVSMSDefaultSettings() override = default;

    // Copies the id and every value.
    virtual void Assign(const TVSMSDefaultSettings &other);

    const QString &GetSMSProfileName() const { return m_smsProfileName; }
    void SetSMSProfileName(const QString &value) { m_smsProfileName = value; }
    const QString &GetCustomSMSCNumber() const { return m_customSMSCNumber; }
    void SetCustomSMSCNumber(const QString &value) { m_customSMSCNumber = value; }
    bool GetFlashSMS() const { return m_flashSMS; }
    void SetFlashSMS(bool value) { m_flashSMS = value; }
    bool GetLongSMS() const { return m_longSMS; }
    void SetLongSMS(bool value) { m_longSMS = value; }
    int GetMaxRetry() const { return m_maxRetry; }
    void SetMaxRetry(int value) { m_maxRetry = value; }
    int GetPriority() const { return m_priority; }
    void SetPriority(int value) { m_priority = value; }
    // 0 GSM 7-bit, 1 8-bit, 2 UCS-2, 3 chosen automatically.
    int GetCharEncoding() const { return m_charEncoding; }
    void SetCharEncoding(int value) { m_charEncoding = value; }
    bool GetRequestReply() const { return m_requestReply; }
    void SetRequestReply(bool value) { m_requestReply = value; }
    bool GetStatusRequest() const { return m_statusRequest; }
    void SetStatusRequest(bool value) { m_statusRequest = value; }
    bool GetUseCustomSMSC() const { return m_useCustomSMSC; }
    void SetUseCustomSMSC(bool value) { m_useCustomSMSC = value; }
    bool GetUseVariable() const { return m_useVariable; }
    void SetUseVariable(bool value) { m_useVariable = value; }
    // Stored as given; the PDU writer decides what an odd value means.
    int GetValidityPeriod() const { return m_validityPeriod; }
    void SetValidityPeriod(int value) { m_validityPeriod = value; }

private:
    QString m_smsProfileName;
    QString m_customSMSCNumber;
    bool m_flashSMS = false;
    bool m_longSMS = true;
    int m_maxRetry = DefaultMaxRetry;
    int m_priority = DefaultPriority;
    int m_charEncoding = DefaultCharEncoding;
    bool m_requestReply = false;
    bool m_statusRequest = false;
    bool m_useCustomSMSC = false;
    bool m_useVariable = true;
    int m_validityPeriod = DefaultValidityPeriod;
};
