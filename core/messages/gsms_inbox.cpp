#include "core/messages/gsms_inbox.h"

#include "core/pdu/concat_header.h"
#include "core/messages/contact.h"
#include "core/gsm_texts.h"
#include "core/pdu/sms_deliver.h"
#include "core/pdu/sms_status_report.h"
#include "core/unicode_text.h"

#include <algorithm>
#include <vector>

namespace {

// Received entries are listed with the SMSC information first; a status
// report read without it would take the SMSC octets for the TPDU.
constexpr bool kReportHasSCA = true;

std::optional<TSMSStatusReport> LoadReport(const QByteArray &pdu)
{
    TSMSStatusReport report(kReportHasSCA);
    if (!report.SetPDU(pdu))
        return std::nullopt;
    return report;
}

// A status report may carry a header of its own (TS 23.040 9.2.2.3), but it
// reports on one message and is never a part of a long one: it is stored in
// its own folder and opened alone, so only an SMS-DELIVER has parts.
std::optional<TVConcatInfo> ConcatOf(const TGSMSInbox &message)
{
    if (message.IsStatusReport())
        return std::nullopt;
    return ParseConcatHeader(message.GetUDH(), true);
}

QString WithoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

} // namespace

TGSMSInbox::TGSMSInbox() : m_contact(std::make_unique<TGContact>())
{
    SetKind(gokReceivedSMS);
    ClearTimeStamp();
}

TGSMSInbox::~TGSMSInbox() = default;

int TGSMSInbox::GetMTI() const
{
    const TSMSDeliverPdu pdu = ReadSmsDeliver(m_pdu);
    return pdu.hasFirstOctet ? pdu.messageTypeIndicator : 0;
}

bool TGSMSInbox::GetFlashSMS() const
{
    if (IsStatusReport())
        return false;
    const TSMSDeliverPdu pdu = ReadSmsDeliver(m_pdu);
    return pdu.hasDataCoding && pdu.dataCoding.messageClass == 0;
}

bool TGSMSInbox::GetRequestReply() const
{
    if (IsStatusReport())
        return false;
    return ReadSmsDeliver(m_pdu).replyPath;
}

bool TGSMSInbox::GetStatusRequest() const
{
    if (IsStatusReport())
        return false;
    return ReadSmsDeliver(m_pdu).statusReport;
}

QString TGSMSInbox::GetMobileNumber() const
{
    return MobileNumberOf(m_pdu);
}

QString TGSMSInbox::MobileNumberOf(const QByteArray &pdu)
{
    const TSMSDeliverPdu deliver = ReadSmsDeliver(pdu);
    // A status report (any other message type) names the number it reports on.
    if (deliver.hasFirstOctet && deliver.messageTypeIndicator != 0) {
        const auto report = LoadReport(pdu);
        return report ? report->Number() : QString();
    }
    return deliver.address;
}

QString TGSMSInbox::GetSMSC() const
{
    if (IsStatusReport()) {
        const auto report = LoadReport(m_pdu);
        return report ? report->SMSC() : QString();
    }
    return ReadSmsDeliver(m_pdu).smsc;
}

QDateTime TGSMSInbox::GetSMSCTimeStamp() const
{
    if (IsStatusReport()) {
        const auto report = LoadReport(m_pdu);
        return report ? report->OriginalSentTime() : QDateTime();
    }
    return ReadSmsDeliver(m_pdu).timeStamp.localTime;
}

QDateTime TGSMSInbox::GetReceivedDate() const
{
    if (IsStatusReport()) {
        const auto report = LoadReport(m_pdu);
        return report ? report->DischargeTime() : QDateTime();
    }
    return m_receivedDate;
}

QString TGSMSInbox::GetMessageRef() const
{
    if (IsStatusReport()) {
        const auto report = LoadReport(m_pdu);
        return report ? QString::fromLatin1(report->MessageReference()) : QString();
    }
    return QString::fromLatin1(ReadSmsDeliver(m_pdu).secondOctetHex);
}

QByteArray TGSMSInbox::GetUDH() const
{
    if (IsStatusReport()) {
        const auto report = LoadReport(m_pdu);
        return report && report->IsUDH() ? report->UDHI() : QByteArray();
    }
    const TSMSDeliverPdu pdu = ReadSmsDeliver(m_pdu);
    return pdu.userDataHeaderIndicator ? pdu.header.toHex().toUpper() : QByteArray();
}

int TGSMSInbox::GetCharEncoding() const
{
    if (IsStatusReport())
        return sceGSM7Bit;
    const TSMSDeliverPdu pdu = ReadSmsDeliver(m_pdu);
    return pdu.hasDataCoding ? static_cast<int>(pdu.dataCoding.coding) : static_cast<int>(gcsUnknown);
}

bool TGSMSInbox::GetLongSMS() const { return ConcatOf(*this).has_value(); }

int TGSMSInbox::GetPartCount() const
{
    const auto concat = ConcatOf(*this);
    return concat ? concat->total : 1;
}

int TGSMSInbox::GetPartNumber() const
{
    const auto concat = ConcatOf(*this);
    return concat ? concat->sequence : 1;
}

int TGSMSInbox::GetConcatReference() const
{
    const auto concat = ConcatOf(*this);
    return concat ? concat->reference : -1;
}

int TGSMSInbox::GetSMSType() const
{
    if (m_smsType == 0 && IsStatusReport())
        return 7;
    return m_smsType;
}

QByteArray TGSMSInbox::GetUndecodedText(bool &isDeliver) const
{
    isDeliver = false;
    if (IsStatusReport())
        return {};
    isDeliver = true;
    const TSMSDeliverPdu pdu = ReadSmsDeliver(m_pdu);
    return pdu.userData.mid(pdu.header.size()).toHex().toUpper();
}

int TGSMSInbox::GetStatusReportCode(bool &isReport) const
{
    isReport = false;
    if (!IsStatusReport())
        return -1;
    isReport = true;
    const auto report = LoadReport(m_pdu);
    return report ? report->StatusCode() : -1;
}

QString TGSMSInbox::DecodeText(bool &decoded) const
{
    decoded = false;
    if (!IsStatusReport()) {
        const TSMSDeliverPdu pdu = ReadSmsDeliver(m_pdu);
        QString text = DecodeUserDataText(pdu, &decoded);
        // A UCS2 U+0000 is never text; some phones pad with it.
        if (pdu.dataCoding.coding == gcs16bitUcs2)
            text.remove(QChar(0));
        return text;
    }
    const auto report = LoadReport(m_pdu);
    if (!report)
        return {};
    decoded = true;
    const int status = report->StatusCode();
    return TGSMSLib::GetStatusReportText(status) + QStringLiteral(".") + QStringLiteral("\r\n(Status Report Code=") +
           QString::number(status) + QStringLiteral(")");
}

QString TGSMSInbox::DecodeTextSkipNul(bool &decoded) const { return WithoutNul(DecodeText(decoded)); }

QString TGSMSInbox::GetMessage() const
{
    // The text that is stored and shown: U+0000 (zero bytes of 8-bit data)
    // is left out, since PostgreSQL refuses it in text columns and a
    // message that cannot be stored would be read from the modem forever.
    // DecodeText keeps it for whoever needs the data as it came. Half of a
    // surrogate pair (UCS2 cut between the two halves) becomes U+FFFD: it has
    // no UTF-8 form, and SQLite would keep bytes other readers refuse.
    bool decoded = false;
    return UnicodeText::WithLoneSurrogatesReplaced(DecodeTextSkipNul(decoded));
}

QString TGSMSInbox::GetFullText() const { return m_fullText.isEmpty() ? GetMessage() : m_fullText; }

QString TGSMSInbox::JoinPartTexts(TVItemList_SMSInbox &parts, bool &complete)
{
    return JoinParts(parts, complete, true);
}

QString TGSMSInbox::JoinPartMessages(TVItemList_SMSInbox &parts, bool &complete)
{
    return JoinParts(parts, complete, false);
}

QString TGSMSInbox::JoinParts(TVItemList_SMSInbox &parts, bool &complete, bool skipNul)
{
    complete = false;
    struct Entry {
        int number;
        int total;
        int reference;
        TGSMSInbox *part;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < parts.GetCount(); ++i) {
        TGSMSInbox *part = parts.GetItem(i);
        if (part)
            entries.push_back({part->GetPartNumber(), part->GetPartCount(), part->GetConcatReference(), part});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.number < b.number; });

    QString text;
    std::vector<TGSMSInbox *> duplicates;
    int previous = -1;
    int joined = 0;
    bool numbersInRange = true;
    const int total = entries.empty() ? 0 : entries.front().total;
    const int reference = entries.empty() ? -1 : entries.front().reference;
    for (const Entry &e : entries) {
        if (e.number == previous) {
            duplicates.push_back(e.part);
            continue;
        }
        bool decoded = false;
        text += skipNul ? e.part->DecodeTextSkipNul(decoded) : e.part->GetMessage();
        ++joined;
        previous = e.number;
        if (e.total != total || e.reference != reference || e.number < 1 || e.number > total)
            numbersInRange = false;
    }
    for (TGSMSInbox *dup : duplicates) {
        for (int i = 0; i < parts.GetCount(); ++i) {
            if (parts.GetItem(i) == dup) {
                parts.Delete(i);
                break;
            }
        }
    }
    complete = joined > 0 && numbersInRange && joined == total;
    // Joined first: a pair that a phone split between two parts is whole again.
    return UnicodeText::WithLoneSurrogatesReplaced(text);
}
