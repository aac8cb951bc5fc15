#pragma once

#include "core/messages/gsms_outbox.h"
#include "core/messages/outbox_recipient.h"

#include <QDateTime>

#include <memory>

class TVSMSDefaultSettings;

// One message to send as the user, an import or a task composes it (an
// OUTBOXMASTER row) with its addressee entries (OUTBOXRECIPIENT rows).
// Its time stamp is its creation time (CREATEDDATE).
class TGSMSOutboxMaster : public TGSMSOutbox {
public:
    TGSMSOutboxMaster();
    ~TGSMSOutboxMaster() override;

    // Also gives the id to both lists.
    void SetID(const QString &id) override;

    // A master has no number and no PDU of its own: "0", and setting does
    // nothing. The addressees are in the recipient list.
    void SetMobileNumber(const QString &) override {}
    QString GetMobileNumber() const override { return QStringLiteral("0"); }
    void SetPDU(const QByteArray &) override {}
    QByteArray GetPDU() const override { return QByteArrayLiteral("0"); }

    // Takes over the sending options of an SMS profile.
    void ApplyDefaultSettings(const TVSMSDefaultSettings &profile);
    // Values of a new message: the built-in default profile, no schedule,
    // created now, no recipients.
    void SetDefaults();

    TVItemList_OutboxRecipient &GetRecipients() { return *m_recipients; }
    const TVItemList_OutboxRecipient &GetRecipients() const { return *m_recipients; }
    TVItemList_OutboxLog &GetLogs() { return *m_logs; }

    void SetSubject(const QString &subject) { m_subject = subject; }
    const QString &GetSubject() const { return m_subject; }
    void SetSMSType(int folder) { m_smsType = folder; }
    int GetSMSType() const { return m_smsType; }
    void SetPriority(int priority) { m_priority = priority; }
    int GetPriority() const { return m_priority; }
    void SetSMSStatus(int status) { m_smsStatus = status; }
    int GetSMSStatus() const { return m_smsStatus; }
    void SetUseVariable(bool use) { m_useVariable = use; }
    bool GetUseVariable() const { return m_useVariable; }
    void SetScheduled(bool scheduled) { m_scheduledSent = scheduled; }
    bool GetScheduled() const { return m_scheduledSent; }
    void SetScheduleTime(const QDateTime &when) { m_schedule = when; }
    // SCHEDULE when SCHEDULEDSENT is on, otherwise null ("send at once"):
    // the value the outbox table writes.
    QDateTime GetScheduleTime() const { return m_scheduledSent ? m_schedule : QDateTime(); }
    QDateTime GetCreatedDate() const { return GetTimeStamp(); }
    void SetCreatedDate(const QDateTime &when) { SetTimeStamp(when); }

private:
    std::unique_ptr<TVItemList_OutboxRecipient> m_recipients;
    std::unique_ptr<TVItemList_OutboxLog> m_logs;
    QString m_subject;
    int m_smsType = 0;
    int m_priority = 0;
    int m_smsStatus = 1;
    bool m_useVariable = true;
    bool m_scheduledSent = false;
    QDateTime m_schedule;
};
