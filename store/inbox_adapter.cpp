/*
 * Stores received SMS entries in INBOX and reads them back, including the parts of a long message.
 * StoreReceived drains its input list one entry at a time. For each entry it decodes the text,
 * tests the PDU against stored Inbox and status-report rows, flags a blocked sender and inserts
 * the row. It then sorts the entry into stored, duplicates or undecodable, or drops it when a
 * query or the insert fails. The m_markThis flag, set only around that insert, tells the
 * after-store hook to add an EVENTTASKQUEUE mark. LoadMessageWithParts, LoadSenders and
 * MoveToFolder work from INBOXID values the caller already has.
 */
#include "store/inbox_adapter.h"

#include "core/messages/folder_codes.h"
#include "store/event_task_queue.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <chrono>

namespace {

// Two parts of one long message reach the centre close together; a part of
// another message with the same sender, reference and header is told apart
// by its time stamp.
constexpr std::chrono::minutes kPartWindow{2};

// Null for an item of another type, which ReadItem and WriteItem turn into a false result.
TGSMSInbox *AsInbox(TVBase *item)
{
    return dynamic_cast<TGSMSInbox *>(item);
}

} // namespace

TVDBItemList_SMSInbox::TVDBItemList_SMSInbox()
{
    SetKeyFieldName(QStringLiteral("INBOXID"));
    SetTableName(QStringLiteral("INBOX"));
    SetTableCommandType(TVCommandType::Table);
    SetListKind(ListKind);
    // The hook runs after every store but marks only while m_markThis is set. Inserts made any
    // other way, StoreUnreadable's included, therefore queue nothing. A failed mark sets the
    // queue's error and returns false.
    SetOnAfterStore([this](TVBase *item) {
        if (!m_markThis)
            return true;
        TVDBError error;
        // A null marked pointer is passed because only the statement's success matters here, not
        // whether a mark was written.
        if (TVEventTaskQueue::Mark(Database(), item->GetID(), nullptr, error))
            return true;
        SetError(error);
        return false;
    });
}

std::unique_ptr<TVBase> TVDBItemList_SMSInbox::NewItem() const
{
    return std::make_unique<TGSMSInbox>();
}

TVBoundSQL TVDBItemList_SMSInbox::GetDuplicateSQL(const TVBase *item) const
{
    const auto *message = dynamic_cast<const TGSMSInbox *>(item);
    // The same PDU in the same folder is a duplicate. A non-inbox item binds an empty PDU and type
    // -1.
    return {QStringLiteral("SELECT PDU FROM INBOX WHERE PDU=? AND SMSTYPE=?"),
            {QString::fromLatin1(message ? message->GetPDU() : QByteArray()), message ? message->GetSMSType() : -1}};
}

bool TVDBItemList_SMSInbox::ReadItem(TVDBRow &row, TVBase *item)
{
    TGSMSInbox *message = AsInbox(item);
    if (!message)
        return false;
    message->SetID(row.Text(GetKeyFieldName(), message->GetID()));
    message->SetPDU(row.Latin1(QStringLiteral("PDU"), message->GetPDU()));
    message->SetDeviceCode(row.Text(QStringLiteral("DEVICECODE"), message->GetDeviceCode()));
    message->SetIMSI(row.Text(QStringLiteral("IMSI"), message->GetIMSI()));
    // Set only when the column has a value, so a null date does not replace the item's own.
    if (!row.IsNull(QStringLiteral("RECEIVEDDATE")))
        message->SetReceivedDate(row.DateTime(QStringLiteral("RECEIVEDDATE"), QDateTime()));
    message->SetSMSType(row.Int(QStringLiteral("SMSTYPE"), message->GetSMSType()));
    message->SetSMSStatus(row.Int(QStringLiteral("SMSSTATUS"), message->GetSMSStatus()));
    return row.Ok();
}

bool TVDBItemList_SMSInbox::WriteItem(TVDBRow &row, TVBase *item)
{
    TGSMSInbox *message = AsInbox(item);
    if (!message)
        return false;
    row.SetText(QStringLiteral("INBOXID"), message->GetID());
    row.SetText(QStringLiteral("IMSI"), message->GetIMSI());
    row.SetText(QStringLiteral("DEVICECODE"), message->GetDeviceCode());
    row.SetInt(QStringLiteral("SMSSTATUS"), message->GetSMSStatus());
    // Both the stored text and the folder depend on whether the PDU decodes.
    bool decoded = false;
    const QString text = message->DecodeTextSkipNul(decoded);
    // An entry nothing can be read from is no status report, whatever its
    // first octet claims: it goes to the Inbox, where it is seen.
    const int folder = message->GetSMSType();
    // For example, a status report that does not decode is written with fcInbox, while a decodable
    // one keeps fcStatusReport.
    row.SetInt(QStringLiteral("SMSTYPE"), !decoded && folder == fcStatusReport ? fcInbox : folder);
    row.SetDateTime(QStringLiteral("RECEIVEDDATE"), message->GetReceivedDate());
    row.SetLatin1(QStringLiteral("PDU"), message->GetPDU());
    row.SetLatin1(QStringLiteral("UDHI"), message->GetUDH());
    row.SetText(QStringLiteral("MESSAGEREF"), message->GetMessageRef());
    row.SetText(QStringLiteral("SMSC"), message->GetSMSC());
    row.SetDateTime(QStringLiteral("SMSCTIMESTAMP"), message->GetSMSCTimeStamp());
    row.SetText(QStringLiteral("ANUMBER"), message->GetMobileNumber());
    row.SetFlag(QStringLiteral("FLASHSMS"), message->GetFlashSMS());
    row.SetFlag(QStringLiteral("LONGSMS"), message->GetLongSMS());
    // Text that did not decode is stored as UnreadableText().
    row.SetText(QStringLiteral("SMSMESSAGE"), decoded ? text : UnreadableText());
    row.SetFlag(QStringLiteral("REQUESTREPLY"), message->GetRequestReply());
    row.SetInt(QStringLiteral("CHARENCODING"), message->GetCharEncoding());
    return true;
}

// Only Inbox and status-report rows count. A PDU already stored as fcBlockedSender passes this
// test and is then refused by the insert itself, the case StoreReceived handles under Refused.
TVDBItemList_SMSInbox::DuplicateTest TVDBItemList_SMSInbox::IsDuplicatePDU(const QByteArray &pdu)
{
    // Asked for every received message: the text is put together once.
    static const QString text = QStringLiteral("SELECT INBOXID FROM INBOX WHERE PDU=? AND (SMSTYPE=%1 OR SMSTYPE=%2)")
                                    .arg(QString::number(fcInbox), QString::number(fcStatusReport));
    // HasRows gives no value when the query failed, and that is reported as Failed rather than as
    // no duplicate.
    const std::optional<bool> found = HasRows({text, {QString::fromLatin1(pdu)}});
    if (!found)
        return DuplicateTest::Failed;
    return *found ? DuplicateTest::Duplicate : DuplicateTest::NotDuplicate;
}

// A failed query counts as not blocked, so the message is stored as usual.
bool TVDBItemList_SMSInbox::IsBlockedSender(const TGSMSInbox &message)
{
    const std::optional<bool> found = HasRows(
        {QStringLiteral("SELECT SMSBLOCKEDID FROM SMSBLOCKED WHERE MOBILENUMBER=?"), {message.GetMobileNumber()}});
    return found.value_or(false);
}

void TVDBItemList_SMSInbox::StoreReceived(TVItemList_SMSInbox &input, TVItemList_SMSInbox &stored,
                                          TVItemList_SMSInbox &duplicates, TVItemList_SMSInbox &undecodable,
                                          int &storedCount, bool &gotMessage, bool &gotStatusReport)
{
    // storedCount is reset here, but gotMessage and gotStatusReport are only ever set to true, so
    // the caller must clear them first.
    storedCount = 0;
    // Without a connection nothing is taken from input.
    if (!IsConnected())
        return;
    // The first entry is always removed, so input shrinks by one on each pass. Each removed entry
    // ends up in an output list or is destroyed.
    while (input.GetCount() > 0) {
        std::unique_ptr<TGSMSInbox> entry = input.Remove(0);
        if (!entry)
            continue;
        bool decoded = false;
        entry->DecodeText(decoded);
        if (!decoded) {
            StoreUnreadable(std::move(entry), duplicates, undecodable);
        } else {
            switch (IsDuplicatePDU(entry->GetPDU())) {
            case DuplicateTest::Duplicate:
                duplicates.Add(std::move(entry));
                break;
            case DuplicateTest::Failed:
                // Only a duplicate that a query found counts as handled.
                entry.reset();
                break;
            case DuplicateTest::NotDuplicate:
                if (IsBlockedSender(*entry))
                    entry->SetSMSType(fcBlockedSender);
                // A blocked sender's message is kept, never acted on.
                m_markThis = m_markForEventTasks && entry->GetSMSType() != fcBlockedSender;
                // m_markThis is cleared right after the insert, so no later store by this adapter
                // marks anything by accident.
                const bool inserted = Insert(entry.get());
                m_markThis = false;
                if (inserted) {
                    ++storedCount;
                    // MTI 0 is a delivered message, and any other value counts as a status report.
                    const int mti = entry->GetMTI();
                    if (mti == 0)
                        gotMessage = true;
                    else
                        gotStatusReport = true;
                    // A blocked sender's stored entry goes to duplicates, with the handled entries
                    // that are not passed on.
                    if (entry->GetSMSType() == fcBlockedSender)
                        duplicates.Add(std::move(entry));
                    else
                        stored.Add(std::move(entry));
                } else if (GetLastError().kind == TVDBErrorKind::Refused) {
                    // The same PDU is already stored in this very folder
                    // (a blocked sender's message whose delete from the
                    // modem was lost): handled, or it would be read forever.
                    duplicates.Add(std::move(entry));
                } else {
                    // Any other failed insert destroys the entry, leaving it in no list.
                    entry.reset();
                }
                break;
            }
        }
        // A connection lost partway through stops the loop. Entries not yet removed stay in input.
        if (!IsConnected())
            return;
    }
}

void TVDBItemList_SMSInbox::StoreUnreadable(std::unique_ptr<TGSMSInbox> entry, TVItemList_SMSInbox &duplicates,
                                            TVItemList_SMSInbox &undecodable)
{
    // Nothing of it can be read, the sender included: it is neither
    // blocked nor passed on, only kept. An entry whose storing fails stays
    // on the modem, as any other.
    switch (IsDuplicatePDU(entry->GetPDU())) {
    case DuplicateTest::Duplicate:
        duplicates.Add(std::move(entry));
        return;
    case DuplicateTest::Failed:
        return;
    case DuplicateTest::NotDuplicate:
        break;
    }
    // m_markThis is false here, so the after-store hook writes no event-task mark for an
    // unreadable entry.
    if (Insert(entry.get()))
        undecodable.Add(std::move(entry));
}

bool TVDBItemList_SMSInbox::LoadMessageWithParts(const QString &id, TVItemList_SMSInbox &list, int rowLimit,
                                                 bool markRead)
{
    // The first row is loaded by id. If that load fails, the call returns false with an empty
    // result.
    auto first = std::make_unique<TGSMSInbox>();
    first->SetID(id);
    if (!Load(first.get()))
        return false;

    std::vector<QString> loadedIds;
    if (!first->GetLongSMS()) {
        loadedIds.push_back(first->GetID());
        list.Add(std::move(first));
    } else {
        // Without its trailing sequence number, the UDH is the prefix that every part of the same
        // message shares, so LIKE prefix% finds them all.
        QByteArray prefix = first->GetUDH();
        prefix.chop(2); // the part's own sequence number
        const QDateTime centre = first->GetSMSCTimeStamp();
        QSqlQuery query(Database());
        // The first part is not added directly. It comes back through this query like the others,
        // provided its folder is the Inbox and it falls in the window.
        if (!RunQuery(query,
                      {QStringLiteral("SELECT PDU,RECEIVEDDATE,INBOXID,SMSTYPE,DEVICECODE,IMSI,SMSSTATUS FROM INBOX "
                                      "WHERE UDHI LIKE ? AND ANUMBER=? AND MESSAGEREF=? AND IMSI=? AND SMSTYPE=%1 "
                                      "ORDER BY UDHI")
                           .arg(QString::number(fcInbox)),
                       {QString::fromLatin1(prefix) + QLatin1Char('%'), first->GetMobileNumber(),
                        first->GetMessageRef(), first->GetIMSI()}}))
            return false;
        // rowLimit counts rows read, including those skipped as unreadable or outside the window.
        int read = 0;
        while (read < rowLimit && query.next()) {
            ++read;
            auto part = std::make_unique<TGSMSInbox>();
            if (!ReadRecord(query.record(), part.get()))
                continue;
            const QDateTime stamp = part->GetSMSCTimeStamp();
            // For example, a centre stamp of 10:00:00 takes stamps from 09:58:00 to 10:02:00
            // inclusive. When the first part has no valid stamp, only parts without one match.
            const bool inWindow = centre.isValid()
                                      ? stamp.isValid() && stamp >= centre.addSecs(-60 * kPartWindow.count()) &&
                                            stamp <= centre.addSecs(60 * kPartWindow.count())
                                      : !stamp.isValid();
            if (!inWindow)
                continue;
            loadedIds.push_back(part->GetID());
            list.Add(std::move(part));
        }
        if (query.lastError().isValid()) {
            SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the parts broke off")));
            return false;
        }
    }

    // Every part that was loaded gets SMSSTATUS 1, not only the one asked for.
    if (markRead) {
        for (const QString &partId : loadedIds)
            ExecStatement({QStringLiteral("UPDATE INBOX SET SMSSTATUS=1 WHERE INBOXID=?"), {partId}});
    }
    return true;
}

std::optional<QList<TVDBItemList_SMSInbox::Sender>> TVDBItemList_SMSInbox::LoadSenders(const QStringList &keys)
{
    // Well under the values a statement may bind on either database.
    constexpr qsizetype kKeysPerStatement = 500;
    ClearError();
    if (!RequireConnection())
        return std::nullopt;
    // Duplicates are removed in first-seen order, so each id is bound once and the result follows
    // the order of keys.
    QStringList unique;
    QSet<QString> seen;
    for (const QString &key : keys) {
        if (!seen.contains(key)) {
            seen.insert(key);
            unique << key;
        }
    }
    QHash<QString, Sender> found;
    // For example, 1200 distinct ids run as three statements with 500, 500 and 200 placeholders.
    for (qsizetype from = 0; from < unique.size(); from += kKeysPerStatement) {
        const QStringList chunk = unique.mid(from, kKeysPerStatement);
        const QStringList marks(chunk.size(), QStringLiteral("?"));
        QVariantList values;
        for (const QString &key : chunk)
            values << key;
        QSqlQuery query(Database());
        if (!RunQuery(query, {QStringLiteral("SELECT INBOXID,PDU,DEVICECODE FROM INBOX WHERE INBOXID IN (") +
                                  marks.join(u',') + u')',
                              values}))
            return std::nullopt;
        while (query.next()) {
            const QString id = query.value(0).toString();
            // The number is taken from the stored PDU, not from the ANUMBER column.
            found.insert(id, {id, TGSMSInbox::MobileNumberOf(query.value(1).toString().toLatin1()),
                              query.value(2).toString()});
        }
        if (query.lastError().isValid()) {
            SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the messages broke off")));
            return std::nullopt;
        }
    }
    QList<Sender> senders;
    // Ids with no row are left out, so the result can be shorter than keys.
    for (const QString &key : unique) {
        const auto sender = found.constFind(key);
        if (sender != found.constEnd())
            senders << sender.value();
    }
    return senders;
}

bool TVDBItemList_SMSInbox::MoveToFolder(const QString &id, int folder, int status)
{
    ClearError();
    // Folder and status change together in one statement, matched by id alone.
    return ExecStatement({QStringLiteral("UPDATE INBOX SET SMSTYPE=?,SMSSTATUS=? WHERE INBOXID=?"), {folder, status, id}});
}
