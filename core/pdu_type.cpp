#include "core/pdu_type.h"

#include <QDate>
#include <QTime>

namespace {

constexpr int kTypeDeliver = 0;
constexpr int kTypeStatusReport = 7;
constexpr int kTypeUnreadable = -1;

constexpr int kMtiDeliver = 0;
constexpr int kMtiStatusReport = 2;

// Walks a PDU octet by octet; every read checks the bounds first, so a short
// or damaged PDU stops the walk instead of reading past its end.
class OctetCursor {
public:
    explicit OctetCursor(const QByteArray &octets) : m_octets(octets) {}

    bool Read(int &value)
    {
        if (m_pos >= m_octets.size())
            return false;
        value = static_cast<unsigned char>(m_octets.at(m_pos++));
        return true;
    }

    bool Skip(qsizetype count)
    {
        if (count < 0 || count > m_octets.size() - m_pos)
            return false;
        m_pos += count;
        return true;
    }

    // Address field (TS 23.040 9.1.2.5): length in semi-octets, type of
    // address, then the digits packed two per octet.
    bool SkipAddress()
    {
        int semiOctets = 0;
        return Read(semiOctets) && Skip(1 + (semiOctets + 1) / 2);
    }

    // Service-centre time stamp (TS 23.040 9.2.3.11): seven octets of swapped
    // BCD digits, the zone last. Status reports carry the year of the last
    // century for 90..99.
    bool ReadValidTimeStamp()
    {
        int fields[6] = {};
        for (int &field : fields) {
            int octet = 0;
            if (!Read(octet))
                return false;
            const int tens = octet & 0x0F;
            const int units = octet >> 4;
            if (tens > 9 || units > 9)
                return false;
            field = tens * 10 + units;
        }
        if (!Skip(1)) // time zone, not needed to tell the kinds apart
            return false;
        const int year = fields[0] < 90 ? 2000 + fields[0] : 1900 + fields[0];
        return QDate::isValid(year, fields[1], fields[2]) && QTime::isValid(fields[3], fields[4], fields[5]);
    }

private:
    const QByteArray &m_octets;
    qsizetype m_pos = 0;
};

// Hex text to octets; false for an odd length or anything but hex digits.
bool DecodeHex(const QByteArray &hex, QByteArray &octets)
{
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return false;
    for (const char c : hex) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit)
            return false;
    }
    octets = QByteArray::fromHex(hex);
    return true;
}

// Skips the service-centre information and reads the first TPDU octet.
bool ReadFirstOctet(OctetCursor &cursor, int &firstOctet)
{
    int smscLength = 0;
    return cursor.Read(smscLength) && cursor.Skip(smscLength) && cursor.Read(firstOctet);
}

// SMS-DELIVER layout (TS 23.040 9.2.2.1): first octet, originating address,
// TP-PID, TP-DCS, TP-SCTS, TP-UDL. Reading it succeeds when all of that is
// present; the MTI is whatever the first octet says.
bool ReadAsDeliver(const QByteArray &octets, int &mti)
{
    OctetCursor cursor(octets);
    int firstOctet = 0;
    int unused = 0;
    if (!ReadFirstOctet(cursor, firstOctet) || !cursor.SkipAddress() || !cursor.Skip(2 + 7) || !cursor.Read(unused))
        return false;
    mti = firstOctet & 0x03;
    return true;
}

// SMS-STATUS-REPORT layout (TS 23.040 9.2.2.3): first octet with MTI 2,
// TP-MR, recipient address, TP-SCTS, TP-DT, TP-ST; the optional parameters
// after it are not needed here.
bool ReadAsStatusReport(const QByteArray &octets)
{
    OctetCursor cursor(octets);
    int firstOctet = 0;
    int status = 0;
    if (!ReadFirstOctet(cursor, firstOctet) || (firstOctet & 0x03) != kMtiStatusReport)
        return false;
    return cursor.Skip(1) && cursor.SkipAddress() && cursor.ReadValidTimeStamp() && cursor.ReadValidTimeStamp()
           && cursor.Read(status);
}

} // namespace

int TVSMSTools::GetPDUType(const QByteArray &pdu)
{
    QByteArray octets;
    if (!DecodeHex(pdu.trimmed(), octets))
        return kTypeUnreadable;
    int mti = 0;
    if (ReadAsDeliver(octets, mti))
        return mti == kMtiDeliver ? kTypeDeliver : kTypeStatusReport;
    if (ReadAsStatusReport(octets))
        return kTypeStatusReport;
    return kTypeUnreadable;
}
