// Costs of the message model on the engine's hot paths: building the PDUs
// of one recipient (the device thread asks twice per part), reading a
// received part through the getters the inbox store calls, and filling a
// template for one recipient.

#include "core/messages/contact.h"
#include "core/messages/gsms_inbox.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/messages/sms_tag.h"

#include <benchmark/benchmark.h>

namespace {

// Builds every PDU of one recipient in each iteration, reading the part count anew each time so
// that its cost is measured too; the parts counter is taken from the same recipient after the
// runs.
void BuildAllParts(benchmark::State &state, const QString &text, int coding)
{
    TGSMSOutboxRecipient r;
    r.SetMobileNumber(QStringLiteral("+4917012345678"));
    r.SetMessage(text);
    r.SetCharEncoding(coding);
    for (auto _ : state) {
        const int count = r.GetPartCount();
        for (int i = 0; i < count; ++i) {
            // A fresh buffer and length for each part, so each GetPartPDU call starts from empty
            // output.
            QByteArray pdu;
            int length = 0;
            r.GetPartPDU(i, pdu, length);
            benchmark::DoNotOptimize(pdu);
        }
    }
    state.counters["parts"] = r.GetPartCount();
}

void BM_SevenBitFiveParts(benchmark::State &state)
{
    // 45 characters repeated 16 times gives 720; at 153 septets to a concatenated 7-bit part, that
    // makes five parts.
    BuildAllParts(state, QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(16), 3);
}
BENCHMARK(BM_SevenBitFiveParts);

void BM_Ucs2TenParts(benchmark::State &state)
{
    // Seven characters repeated 110 times gives a text of 770.
    BuildAllParts(state, QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 ").repeated(110), 3);
}
BENCHMARK(BM_Ucs2TenParts);

void BM_InboxStoreGetters(benchmark::State &state)
{
    TGSMSInbox m;
    // The second of three parts, 7-bit "hello you", sender +491701234567.
    m.SetPDU("07919471214365F7440C919471103254760000523021410540801005000"
             "32A0302D06536FB0DCABFEB");
    // The sample is checked before timing, so a decoding change shows up as a skipped run rather
    // than as timings of wrong values.
    if (m.GetMessage() != QStringLiteral("hello you") || m.GetPartNumber() != 2) {
        state.SkipWithError("sample PDU does not decode");
        return;
    }
    // All ten getters are called on the same message in each iteration.
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.GetMobileNumber());
        benchmark::DoNotOptimize(m.GetMessage());
        benchmark::DoNotOptimize(m.GetSMSC());
        benchmark::DoNotOptimize(m.GetSMSCTimeStamp());
        benchmark::DoNotOptimize(m.GetMessageRef());
        benchmark::DoNotOptimize(m.GetUDH());
        benchmark::DoNotOptimize(m.GetCharEncoding());
        benchmark::DoNotOptimize(m.GetLongSMS());
        benchmark::DoNotOptimize(m.GetFlashSMS());
        benchmark::DoNotOptimize(m.GetSMSType());
    }
}
BENCHMARK(BM_InboxStoreGetters);

void BM_OutboxTags(benchmark::State &state)
{
    TGSMSOutboxRecipient r;
    r.SetDeviceCode(QStringLiteral("GSM1"));
    // The template is repeated four times, so each tag is filled four times per call.
    r.SetMessage(QStringLiteral("Dear <#FIRSTNAME> <#LASTNAME>, your order to <#CITY> ships on <#SYSTEMDATE>. ").repeated(4));
    TGContact contact;
    contact.SetFirstName(QStringLiteral("Ann"));
    contact.SetLastName(QStringLiteral("Lee"));
    contact.SetCity(QStringLiteral("Oslo"));
    // The recipient and contact never change between iterations, so every run fills the same
    // template.
    const TVSMSTag tags;
    for (auto _ : state)
        benchmark::DoNotOptimize(tags.ApplyOutboxTags(r, &contact));
}
BENCHMARK(BM_OutboxTags);

} // namespace

BENCHMARK_MAIN();
