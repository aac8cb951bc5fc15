// Cost of the PDU codec on the paths every message takes: building one part
// of a long message and reading a received one.

#include "core/pdu/sms.h"
#include "core/pdu/sms_status_report.h"
#include "core/pdu/sms_submit.h"

#include <benchmark/benchmark.h>

namespace {

QString partText7Bit()
{
    // 153 characters, a few of them escaped, as in a typical long message.
    QString text;
    const QString pattern = QStringLiteral("The quick brown fox [jumps] over the lazy dog; 100\u20AC. ");
    while (text.size() < 153)
        text += pattern;
    text.truncate(153);
    // Keep the part within 153 septets: the escaped characters count two.
    while (Length7Bit(text) > 153)
        text.chop(1);
    return text;
}

void BM_EncodeConcatenatedPart7Bit(benchmark::State &state)
{
    TSMSSubmitRequest request;
    request.text = partText7Bit();
    request.number = QStringLiteral("+491701234567");
    request.coding = gcsDefault7Bit;
    request.validityPeriod = 169;
    request.statusRequest = true;
    request.messageRef = "2A";
    request.userDataHeader = "0500032A0301";
    for (auto _ : state) {
        TSMSSubmitResult result = BuildSmsSubmit(request);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeConcatenatedPart7Bit);

void BM_EncodeConcatenatedPartUcs2(benchmark::State &state)
{
    TSMSSubmitRequest request;
    request.text = QString(67, QChar(0x0416));
    request.number = QStringLiteral("+491701234567");
    request.coding = gcs16bitUcs2;
    request.validityPeriod = 169;
    request.userDataHeader = "0500032A0301";
    for (auto _ : state) {
        TSMSSubmitResult result = BuildSmsSubmit(request);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeConcatenatedPartUcs2);

QByteArray deliverPdu()
{
    // A full 7-bit part as a modem lists it: SMSC, header, 153 characters.
    TSMS writer;
    writer.SetNumber(QStringLiteral("+491701234567"));
    writer.SetText(partText7Bit());
    writer.SetUDHI("0500032A0301");
    const QByteArray submit = writer.GetPDU();
    // Turn the SUBMIT TPDU into a DELIVER: first octet 44, sender, PID, DCS,
    // a time stamp, then the same user data.
    const QByteArray userData = submit.mid(2 + 2 + 2 + 16 + 2 + 2 + 2);
    return "07919471214365F7" "44" "0C91947110325476" "00" "00" "52302141054080" + userData;
}

void BM_DecodeDeliver(benchmark::State &state)
{
    const QByteArray pdu = deliverPdu();
    bool ok = false;
    if (DecodeUserDataText(ReadSmsDeliver(pdu), &ok) != partText7Bit() || !ok) {
        state.SkipWithError("the benchmark PDU does not read back");
        return;
    }
    for (auto _ : state) {
        const TSMSDeliverPdu read = ReadSmsDeliver(pdu);
        QString text = DecodeUserDataText(read);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeDeliver);

void BM_DecodeStatusReport(benchmark::State &state)
{
    const QByteArray pdu = "07919471214365F7062A0C91947110325476522101417580805211024175908000";
    for (auto _ : state) {
        TSMSStatusReport report(true);
        benchmark::DoNotOptimize(report.SetPDU(pdu));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeStatusReport);

} // namespace

BENCHMARK_MAIN();
