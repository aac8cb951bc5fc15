// Feeds arbitrary data to the message model where it meets untrusted input:
// received PDUs decoded through TGSMSInbox (every getter, joining), user-data
// headers, template tags with a received text, and outgoing texts cut into
// parts and written as PDUs. Nothing may crash or read out of bounds, and
// every built part must fit its PDU.

#include "core/pdu/concat_header.h"
#include "core/messages/contact.h"
#include "core/messages/gsms_inbox.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/pdu/sms_parts.h"
#include "core/messages/sms_tag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString Utf16Of(const uint8_t *data, size_t size)
{
    QString text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8))));
    return text;
}

void FuzzReceived(const QByteArray &hex)
{
    TVItemList_SMSInbox parts;
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_unique<TGSMSInbox>();
        m->SetPDU(i == 2 ? hex.left(hex.size() / 2) : hex);
        m->SetSMSType(0);
        bool flag = false;
        (void)m->GetMessage();
        (void)m->DecodeTextSkipNul(flag);
        (void)m->GetMobileNumber();
        (void)m->GetSMSC();
        (void)m->GetSMSCTimeStamp();
        (void)m->GetReceivedDate();
        (void)m->GetMessageRef();
        (void)m->GetCharEncoding();
        (void)m->GetFlashSMS();
        (void)m->GetRequestReply();
        (void)m->GetStatusRequest();
        (void)m->GetSMSType();
        (void)m->GetUndecodedText(flag);
        (void)m->GetStatusReportCode(flag);
        const int number = m->GetPartNumber();
        const int total = m->GetPartCount();
        if (number < 1 || total < 1 || number > total)
            std::abort();
        const TVSMSTag tags;
        (void)tags.ApplyInboxTags(QStringLiteral("<#INBOXMESSAGE>|<#INBOXMESSAGEPARSING#2#,>|<#INBOXMTI>|<#INBOXCDSCODE>"),
                                  *m);
        parts.Add(std::move(m));
    }
    bool complete = false;
    (void)TGSMSInbox::JoinPartTexts(parts, complete);
    // The received text as a task statement: binding must keep one value
    // per placeholder it writes.
    const TVSMSTag tags;
    const TVTagBoundSQL bound = tags.ApplyInboxTagsBound(QString::fromLatin1(hex) + QStringLiteral(" '<#INBOXMESSAGE>'"),
                                                      *parts.GetItem(0));
    if (bound.ok && bound.sql.count(QLatin1Char('?')) < bound.values.size())
        std::abort();
    (void)ParseConcatHeader(hex, true);
    (void)ParseConcatHeader(hex, false);
}

void FuzzOutgoing(const QString &text, uint8_t options)
{
    TGSMSOutboxRecipient r;
    r.SetMobileNumber(QStringLiteral("+4917012345"));
    r.SetMessage(text);
    r.SetCharEncoding(options % 4);
    r.SetLongSMS(options & 0x10);
    const int count = r.GetPartCount();
    if (count < 1)
        std::abort();
    for (int i = 0; i < count && i < 8; ++i) {
        QByteArray pdu;
        int length = 0;
        // Within 255 parts every part of a known coding must build.
        if (!r.GetPartPDU(i, pdu, length) && count <= 255)
            std::abort();
    }
    const TVSMSTag tags;
    TGContact contact;
    contact.SetContactName(text);
    r.SetMessage(text + QStringLiteral("<#CONTACTNAME><#CONTACTNAME>"));
    (void)tags.ApplyOutboxTags(r, &contact);
}

void FuzzStatement(const QString &statement)
{
    TGSMSInbox message;
    message.SetPDU(QByteArrayLiteral("07919471214365F7040C9194711032547600005230214105408002C834"));
    const TVSMSTag tags;
    const TVTagBoundSQL bound = tags.ApplyInboxTagsBound(statement, message);
    if (bound.ok && bound.sql.count(QLatin1Char('?')) < bound.values.size())
        std::abort();
    (void)tags.ApplyInboxTags(statement, message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode & 1)
        FuzzReceived(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)).toHex().toUpper());
    else if (mode & 2)
        FuzzReceived(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    else if (mode & 4)
        FuzzStatement(Utf16Of(data, size));
    else
        FuzzOutgoing(Utf16Of(data, size), mode);
    return 0;
}
