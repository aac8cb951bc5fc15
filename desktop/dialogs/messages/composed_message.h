#pragma once

#include "core/messages/gsms_outbox_master.h"
#include "store/db/db_error.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

#include <memory>

// What the message window's controls say about the message being composed,
// read off the widgets in one go so that the message is built and stored
// without them.
struct TVComposedMessage {
    QString text;
    // The chosen file's bytes, one character per byte (Latin-1); when set it
    // is the message and its coding is 8-bit.
    QString binaryContent;
    // From ChosenCoding: 0, 1, 2 or 3 (automatic).
    int coding = 3;
    bool flash = false;
    bool longSMS = true;
    bool requestReply = false;
    bool statusRequest = false;
    bool useVariable = false;
    QString subject;
    bool scheduled = false;
    QDate scheduleDate;
    QTime scheduleTime;
    QString deviceCode;
    int priority = 0;
};

// A new outbox message (new id, the values of a new message) carrying the
// composed text and options, in folder `folder`, unread (SMSSTATUS 0). The
// maximum retries, validity period and service centre stay those of a new
// message. The schedule is the chosen date at the chosen time of day.
std::unique_ptr<TGSMSOutboxMaster> BuildOutboxMaster(const TVComposedMessage &composed, int folder);

// Why a message cannot be saved into a folder yet, as the message box says
// it; empty when it can. Only the Outbox (1) needs recipients and a device.
QString SaveRefusalText(int folder, bool hasRecipients, bool hasDevice);

// Writes a composed message: the OUTBOXMASTER row and one OUTBOXRECIPIENT
// row per recipient, and, when the message replaces a stored one (a draft
// that is sent or saved again, a template saved again), the deletion of that
// one with its recipients and send log - all in one transaction, so a
// failure leaves the database as it was. Main thread, on the window's
// connection.
class TVOutboxMessageWriter {
public:
    explicit TVOutboxMessageWriter(const QSqlDatabase &db) : m_db(db) {}

    bool Save(TGSMSOutboxMaster &master, const QString &replacedId = QString());
    const TVDBError &GetLastError() const { return m_error; }

private:
    QSqlDatabase m_db;
    TVDBError m_error;
};
