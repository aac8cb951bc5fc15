/*
 * TSMS is a thin object over the submit builder and the deliver reader. GetPDU copies the
 * builder's error and length into the object each time. SetPDU replaces the parsed fields and
 * marks the object loaded, which switches UDHI from the writer's header to the loaded one.
 */
#include "core/pdu/sms.h"

#include "core/pdu/pdu_address.h"
#include "core/pdu/pdu_hex.h"

namespace {

const QString kUnsupportedCoding = QStringLiteral("(Unsupported: Unknown coding scheme)");
const QString kDecodingError = QStringLiteral("(Decoding Error)");
const QString kNoOctets = QStringLiteral("0000");

} // namespace

void TSMS::Set_MessageRef(const QString &ref)
{
    QString kept = ref.left(2);
    while (kept.size() < 2)
        kept.prepend(QLatin1Char('0'));
    // toLatin1 gives one byte per character, so the stored reference is always two bytes.
    m_request.messageRef = kept.toLatin1();
}

QByteArray TSMS::GetPDU()
{
    const TSMSSubmitResult result = BuildSmsSubmit(m_request);
    m_lastError = result.error;
    m_lastErrorText = result.errorText;
    m_sizeOfPdu = result.tpLength;
    return result.pdu;
}

void TSMS::SetPDU(const QByteArray &hex)
{
    m_read = ReadSmsDeliver(hex);
    m_loaded = true;
    m_sizeOfPdu = m_read.tpduOctets;
}

QDateTime TSMS::GetTimeStamp() const
{
    if (m_read.isSubmit)
        return QDateTime();
    return m_read.timeStamp.localTime;
}

QByteArray TSMS::UDHI() const
{
    if (m_loaded)
        return PduHex::FromOctets(m_read.header);
    return m_request.userDataHeader.toUpper();
}

QString TSMS::GetTextPDU() const
{
    // The reserved coding is tested before Ok. A PDU that read past TP-DCS with that coding
    // therefore reports the coding rather than a decoding error.
    if (m_read.hasDataCoding && m_read.dataCoding.coding == gcsUnknown)
        return kUnsupportedCoding;
    if (!m_read.Ok())
        return kDecodingError;
    return QString::fromLatin1(PduHex::FromOctets(m_read.userData.mid(m_read.header.size())));
}

QString TSMS::GetTextSMS_Octet(bool isUDHILength) const
{
    if (isUDHILength) {
        if (!m_read.Ok())
            return kNoOctets;
        return QString::number(m_read.header.isEmpty() ? 0 : m_read.HeaderSeptetCount() + 1);
    }
    if (!m_read.Ok() || m_read.dataCoding.coding == gcsUnknown)
        return kNoOctets;
    QByteArray data = m_read.userData;
    // Zeroing in place keeps the octet count, so septet offsets after the header do not move. The
    // header is a prefix of userData, so every index is in range.
    for (qsizetype i = 0; i < m_read.header.size(); ++i)
        data[i] = '\0';
    return QString::fromLatin1(PduHex::FromOctets(data));
}

QString TSMS::DecodeNumber(const QByteArray &hex)
{
    return PduAddress::DecodeNumber(hex);
}

QByteArray TSMS::EncodeNumber(const QString &number)
{
    return PduAddress::EncodeDestination(number).value_or(QByteArray());
}

QByteArray TSMS::EncodePDUSMSC(const QString &number)
{
    return PduAddress::EncodeServiceCentre(number).value_or(QByteArray());
}

QByteArray TSMS::ReverseOctets(const QByteArray &text)
{
    return PduAddress::ReverseOctets(text);
}
