/*
 * Turns one addressee's copy of a message into submit PDUs, one per part. The text is split by the
 * resolved send coding. GetPartPDU builds each part from that split, the sending options and a
 * concatenation reference drawn once per SetDefaults. CheckSendable builds every part and reports
 * the first error, and GetTryBudget bounds the tries of one attempt.
 */
#include "core/messages/gsms_outbox_recipient.h"

#include "core/pdu/concat_header.h"
#include "core/messages/contact.h"
#include "core/pdu/sms_parts.h"
#include "core/pdu/sms_submit.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// A header's part count and sequence are one octet each (TS 23.040
// 9.2.3.24.1): a message of more parts cannot be sent as one.
constexpr int kMaxParts = 255;

} // namespace

TGSMSOutboxRecipient::TGSMSOutboxRecipient() : m_contact(std::make_unique<TGContact>()) { SetDefaults(); }

TGSMSOutboxRecipient::~TGSMSOutboxRecipient() = default;

void TGSMSOutboxRecipient::SetDefaults()
{
    m_mobileNumber.clear();
    m_pdu.clear();
    // 1..252: a fresh reference per object, so the parts of two sends of
    // the same message to the same phone are never joined together.
    m_concatRef = static_cast<int>(QRandomGenerator::global()->bounded(1, 253));
    m_useVariable = false;
    m_messageRef.clear();
    m_modifiedDate = QDateTime::currentDateTime();
    m_attemptCount = 0;
    m_copiesSent = 0;
    m_triesBefore = 0;
    m_partsAccepted = 0;
    m_lastFailure.clear();
    m_refused = false;
    m_sent = false;
    m_copy = 1;
    m_contactID.clear();
    m_outboxID.clear();
}

int TGSMSOutboxRecipient::GetSendCoding() const { return ResolveCoding(GetCharEncoding(), GetMessage()); }

QStringList TGSMSOutboxRecipient::GetPartTexts() const
{
    return SplitSMSText(GetMessage(), GetSendCoding(), GetLongSMS());
}

int TGSMSOutboxRecipient::GetPartCount() const { return static_cast<int>(GetPartTexts().size()); }

int TGSMSOutboxRecipient::GetTryBudget() const
{
    // Example: MaxRetry 5, copy 2 and 7 tries before leave 3, so the budget is 3; after 12 tries
    // left is -2, and the budget is still 1.
    const int left = GetMaxRetry() * m_copy - m_triesBefore;
    return std::max(1, std::min(GetMaxRetry(), left));
}

QString TGSMSOutboxRecipient::CheckSendable() const
{
    // A contact without a mobile number, a number column left empty.
    if (m_mobileNumber.trimmed().isEmpty())
        return QStringLiteral("the recipient has no phone number");
    const int parts = GetPartCount();
    for (int i = 0; i < parts; ++i) {
        QByteArray pdu;
        int length = 0;
        QString error;
        if (!GetPartPDU(i, pdu, length, &error))
            return error;
    }
    // An empty string means every part built.
    return QString();
}

bool TGSMSOutboxRecipient::GetPartPDU(int partIndex, QByteArray &pdu, int &tpduLength, QString *error) const
{
    // Outputs are cleared first, so a failed call leaves an empty PDU and zero length; error is
    // written only when a pointer is given.
    pdu.clear();
    tpduLength = 0;
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };

    const int coding = GetSendCoding();
    // ResolveCoding passes any stored value other than automatic through unchanged, so a value
    // outside 0..2 is rejected here.
    if (coding != sceGSM7Bit && coding != sce8Bit && coding != sceUCS2)
        return fail(QStringLiteral("character coding %1 is unknown").arg(GetCharEncoding()));
    const QStringList parts = GetPartTexts();
    if (parts.size() > kMaxParts)
        return fail(QStringLiteral("the text needs %1 parts, more than %2").arg(parts.size()).arg(kMaxParts));
    if (partIndex < 0 || partIndex >= parts.size())
        return fail(QStringLiteral("the text has no part %1").arg(partIndex + 1));

    TSMSSubmitRequest request;
    request.coding = static_cast<TGSMCodingScheme>(coding);
    request.validityPeriod = GetValidityPeriod();
    const QString &partText = parts.at(partIndex);
    // 8-bit parts go to the builder as hex bytes of ISO 8859-1; 7-bit and UCS2 parts go as text
    // for the builder to encode.
    if (coding == sce8Bit)
        request.userData8bit = EncodeHex8Bit(partText);
    else
        request.text = partText;
    request.number = m_mobileNumber;
    // Always two upper-case hex digits: 5 gives "05", and 252 gives "FC".
    request.messageRef = QByteArray::number(m_concatRef, 16).rightJustified(2, '0').toUpper();
    // A single part gets no header; the header's sequence is 1-based, so part index 0 is sent as
    // part 1.
    if (parts.size() > 1)
        request.userDataHeader = BuildConcatHeader(m_concatRef, static_cast<int>(parts.size()), partIndex + 1);
    request.requestReply = GetRequestReply();
    request.statusRequest = GetStatusRequest();
    request.flash = GetFlashSMS();
    if (GetUseCustomSMSC())
        request.smsc = GetSMSC();

    const TSMSSubmitResult built = BuildSmsSubmit(request);
    if (!built.Ok())
        return fail(built.errorText);
    pdu = built.pdu;
    tpduLength = built.tpLength;
    return true;
}
