#pragma once

#include "core/messages/gsms_outbox_master.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "store/db/kept_query.h"
#include "store/dbitemlist.h"
#include "store/queuesql.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// The send queue: a read-only query adapter over OUTBOXMASTER,
// OUTBOXRECIPIENT, PHONEBOOK, CONTACTGROUP(MEMBER) and OUTBOXLOG whose rows
// are the delivery targets of the outbox (one per number, contact or group
// member), read into TGSMSOutboxRecipient. Besides the queue texts it loads
// the engine's next send commands, records send results in OUTBOXLOG,
// archives finished messages and resends archived ones. The base's writes
// do nothing here: OUTBOXLOG and OUTBOXMASTER change only through those
// explicit statements.
class TVGSMCommand_SendSMSOutboxRecipient;
class TVSentPart;

// What recording a send did to its log row.
struct TVSendLogOutcome {
    int sent = 0;   // SENT after
    int retry = 0;  // RETRY after
    // The copies still unsent have just used up their tries: the recipient
    // is finished as failed (and not due any more).
    bool givenUp = false;
};

// A recipient the queue finished as failed instead of handing it out,
// because it can never be sent as it stands.
struct TVRefusedRecipient {
    QString outboxId;
    QString number;
    QString reason;
};

// An Outbox message whose device code no device row has (empty: none).
struct TVMessageWithoutDevice {
    QString outboxId;
    QString deviceCode;
};

class TVDBItemList_SMSOutboxRecipient : public TVDBItemList {
public:
    TVDBItemList_SMSOutboxRecipient();

    bool Insert(TVBase *item) override;
    bool Delete(TVBase *item) override;
    bool Update(TVBase *item) override;
    bool Load(TVBase *item) override;
    bool LoadAll(TVItemList &list) override;
    std::unique_ptr<TVBase> NewItem() const override;
    // One queue row into a recipient: the destination and the message's
    // sending options (not its schedule, priority or log state).
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;

    // The queue SELECT of a mode (see TVQueueSQL), schedules compared with
    // the current time.
    TVBoundSQL BuildQueueSQL(int mode, const QString &outboxId, int rowLimit, SQLDialect dialect,
                             const QString &deviceCode, int folderCode) const;
    TVBoundSQL GetMessageLogSQL(const QString &outboxId) const;
    TVBoundSQL GetDeviceQueueSQL(const QString &deviceCode, int rowLimit) const;
    TVBoundSQL GetPendingSQL(const QString &outboxId) const;
    TVBoundSQL GetRecipientDisplaySQL(int folderCode) const;
    TVBoundSQL GetQueueSQL(int rowLimit) const;

    // The next due recipients (at most rowLimit) of one device, or of every
    // device, as send commands appended to list in queue order. Each carries
    // leadingText + the message text + signature (no signature for 8-bit
    // data), its template tags filled for the recipient when the message
    // uses them. A row whose message cannot be loaded or whose tags cannot be
    // filled is skipped. True when the queue gave at least one row.
    //
    // An indexed look at the Outbox comes first: with no message of the
    // device in folder 1 whose schedule has come, nothing can be due, and
    // the six-branch union is not run at all. The queue statement (and the
    // archiving statement of ArchiveIfDone) stay prepared in the adapter for
    // the next call on the same connection: the database then stops parsing
    // and planning them on every device step. Keep one adapter per
    // connection for that, and free it before the connection closes.
    bool LoadSendCommands(TVItemList &list, int rowLimit, const QString &deviceCode, bool oneDevice,
                          const QString &signature, const QString &leadingText = QString());

    // Resets the send log of the message's recipients that were sent
    // completely (sent) and/or that are unfinished, and brings the message
    // back from the Archive to the Outbox when a recipient is due again by
    // the queue's own test (fewer copies sent than COPY and fewer passes
    // used than MAXRETRY x COPY). All or nothing.
    bool Resend(const QString &outboxId, bool sent, bool unfinished);

    // Records a finished send command in the OUTBOXLOG row of its recipient
    // and destination: SENT grows by one for a complete send, RETRY by the
    // tries the send counted, LASTERROR holds why its last try failed. A
    // recipient the device refused as unsendable is recorded as
    // LogRefusedSend does. False when the row could not be written: the
    // recipient must then not be queued again before the write is repeated,
    // or the message would go out twice. GetLastError says why.
    bool LogSendAttempt(const TGSMSOutboxRecipient &recipient, TVSendLogOutcome *outcome = nullptr);
    // Records a recipient that cannot be sent at all (its text cannot be
    // made) as failed: every pass used, the reason as the row's text, SENT
    // and the last message reference kept. The queue then moves on; a resend
    // of the unfinished recipients tries it again. False when the row could
    // not be written.
    bool LogRefusedSend(const TGSMSOutboxRecipient &recipient, const QString &reason,
                        TVSendLogOutcome *outcome = nullptr);
    // The recipients LoadSendCommands finished as failed since the last call.
    std::vector<TVRefusedRecipient> TakeRefusals() { return std::exchange(m_refusals, {}); }

    // Records one accepted part of a long message (OUTBOXPART), replacing
    // what an earlier send of the same copy recorded for that part number.
    // False when the row could not be written.
    bool RecordSentPart(const TVSentPart &part);
    // Moves the message from the Outbox to the Archive when none of its
    // recipients is pending any more. False when the statement failed.
    // Once per message after its recorded sends is enough: it looks at all
    // of the message's recipients.
    bool ArchiveIfDone(const QString &outboxId);
    // The later pass for messages whose archiving failed after their last
    // log row was written: every Outbox message of the device (or of every
    // device) that is due by its schedule, has a log row and has nothing
    // pending goes to the Archive, at most kArchiveSweepBatch per call.
    // LoadSendCommands runs it whenever the Outbox holds messages of the
    // device whose schedule has come but the queue has nothing due in them.
    static constexpr int kArchiveSweepBatch = 64;
    bool ArchiveFinishedMessages(const QString &deviceCode, bool oneDevice);

    // Which of the device codes have a message in the Outbox whose schedule
    // has come (the look LoadSendCommands makes first for one device), in
    // one statement for them all: an engine step asks once for every
    // device. Nothing (error recorded) when the look failed.
    std::optional<std::set<QString>> DevicesWithDueMessages(const QStringList &deviceCodes);

    // Up to limit Outbox messages, oldest first, whose DEVICECODE names no
    // row of SMSSERVICE or is empty: no device ever takes them. False when
    // the query failed.
    bool FindMessagesWithoutDevice(std::vector<TVMessageWithoutDevice> &found, int limit);

    // The clock that schedules are compared with; tests set a fixed one.
    void SetNow(const QDateTime &now) { m_fixedNow = now; }

private:
    QDateTime Now() const;
    // The dialect the queue texts are limited with: the adapter's, or the
    // one the connection's driver is known to speak.
    SQLDialect QueueDialect() const;

    // The messages of the queue rows, read in one query; a message that
    // cannot be read is missing from the map. Nothing when the query failed.
    std::optional<std::map<QString, std::unique_ptr<TGSMSOutboxMaster>>>
    LoadMessagesOf(const std::vector<QSqlRecord> &rows);
    // Whether the Outbox holds a message of the device (or of any device)
    // whose schedule has come; nullopt (error recorded) when the look failed.
    std::optional<bool> HasDueMessages(const QString &deviceCode, bool oneDevice);
    // Runs sql on a kept statement; false (error recorded) when it failed.
    bool RunKept(TVKeptQuery &kept, const TVBoundSQL &sql, const QString &context);

    // What a log row says besides its counters; no reference keeps the
    // row's own.
    struct LogRowText {
        QString message;
        std::optional<QString> messageRef;
        QDateTime modified;
        QString lastError;  // empty: NULL
    };
    // Creates or updates the OUTBOXLOG row of the recipient's destination in
    // one transaction; counters turns SENT and RETRY before into after.
    bool WriteLogRow(const TGSMSOutboxRecipient &recipient, const LogRowText &text,
                     const std::function<std::pair<int, int>(int, int)> &counters, TVSendLogOutcome *outcome);
    // Marks the parts of the recipient's copy that an earlier, interrupted
    // send got accepted and takes the copy's concatenation reference;
    // reserve tells that no reference is on record for the copy yet. False
    // (error recorded) when they could not be read.
    bool LoadAcceptedParts(TGSMSOutboxRecipient &recipient, bool &reserve);
    // Records each long message's concatenation reference (OUTBOXPART part
    // 0) before any of its parts is sent, in one transaction; false (error
    // recorded) when it failed.
    bool ReserveConcatRefs(const std::vector<std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient>> &commands);
    // The CONTACTID a recipient's part rows are keyed by.
    static QString ContactKey(const TGSMSOutboxRecipient &recipient)
    {
        return recipient.GetContactID().isNull() ? QStringLiteral("") : recipient.GetContactID();
    }
    // One read of the queue for LoadSendCommands.
    bool LoadSendBatch(TVItemList &list, int rowLimit, const QString &deviceCode, bool oneDevice,
                       const QString &signature, const QString &leadingText);
    // Finishes a recipient that can never be sent as failed (see
    // LoadSendCommands) and notes it for TakeRefusals.
    void Refuse(const TGSMSOutboxRecipient &recipient, const QString &reason);

    std::vector<TVRefusedRecipient> m_refusals;

    QDateTime m_fixedNow;
    TVKeptQuery m_dueCheck;
    TVKeptQuery m_dueDevices;
    TVKeptQuery m_queueQuery;
    TVKeptQuery m_archiveStatement;
};
