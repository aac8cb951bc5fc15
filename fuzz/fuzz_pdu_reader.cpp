// Arbitrary input into the PDU readers and the 7-bit unpacker. The input is
// used twice: as the hex text a modem might list (whatever its characters),
// and as raw octets turned into valid hex, which reaches the deeper fields.
// Besides "no crash", a few properties that must hold for any input are
// checked.

#include "core/pdu/gsm_alphabet.h"
#include "core/pdu/sms.h"
#include "core/pdu/sms_status_report.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

void readAll(const QByteArray &hex)
{
    TSMS sms;
    sms.SetPDU(hex);
    const TSMSDeliverPdu &pdu = sms.Fields();
    (void)sms.GetAddress();
    (void)sms.GetSMSC();
    (void)sms.GetTimeStamp();
    (void)sms.GetTextPDU();
    (void)sms.GetTextSMS_Octet(false);
    (void)sms.GetTextSMS_Octet(true);
    (void)sms.UDHI();
    const QString text = sms.GetTextSMS();
    if (sms.IsValid()) {
        check(pdu.hasUserData);
        check(pdu.header.size() <= pdu.userData.size());
        if (pdu.dataCoding.coding == gcsDefault7Bit) {
            check(pdu.userDataLength <= 160);
            check(text.size() <= pdu.userDataLength);
        } else if (pdu.dataCoding.coding != gcsUnknown) {
            check(pdu.userData.size() == pdu.userDataLength);
        }
    } else {
        check(text.isEmpty());
    }

    for (bool expectSca : {true, false}) {
        TSMSStatusReport report(expectSca);
        const bool ok = report.SetPDU(hex);
        check(ok == report.ErrorText().isEmpty());
        if (ok) {
            check(report.MessageTypeIndicator() == 2);
            check(report.StatusCode() >= 0 && report.StatusCode() <= 255);
            check(report.OriginalSentTime().isValid() && report.DischargeTime().isValid());
        }
    }

    const QByteArray septets = Unpack7Bit(hex);
    check(septets.size() <= hex.size() / 2 + hex.size() / 14 + 2);
    for (const char s : septets)
        check(static_cast<unsigned char>(s) < 128);
    (void)GSMDecode7Bit(hex);
    const int count = hex.isEmpty() ? 0 : static_cast<unsigned char>(hex[0]);
    const QString bounded = GSMDecode7Bit(hex, count, count % 7);
    check(bounded.size() <= count);
    (void)TSMS::DecodeNumber(hex);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    readAll(raw);
    readAll(raw.toHex().toUpper());
    return 0;
}
