// Modem replies are untrusted bytes: the reply splitters, the hex and 7-bit
// decoders and the PDU sorter must take anything without crashing, hanging
// or breaking their own contracts.
#include "core/pdu/pdu_type.h"
#include "core/string_op.h"
#include "core/util.h"

#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The first bytes choose markers and delimiters; the rest is the reply.
    const QByteArray start = input.left(2);
    const QByteArray end = input.mid(2, 1);
    const QByteArray reply = input.mid(3);

    QByteArray source = reply;
    QByteArray result;
    if (TVStringOp::ExtractBetween(source, result, start, true, end))
        Require(source.size() == reply.size() - result.size() - start.size() - end.size());
    else
        Require(source == reply);
    source = reply;
    while (TVStringOp::ExtractBetweenSecondEnd(source, result, start, true, end)) {
    }

    const int count = TVStringOp::CountQuotedFields(reply, end, start.left(1), start.mid(1));
    QList<QByteArray> fields;
    TVStringOp::SplitQuoted(reply, end, start.left(1), start.mid(1), fields);
    Require(fields.size() == count);
    Require(TVStringOp::CountFields(reply, end) >= 0);
    Require(TVStringOp::GetField(reply, end, 2).size() <= reply.size());
    QByteArray trimmed = TVStringOp::Trim(reply, start, 1);
    TVStringOp::RemoveAll(trimmed, end);
    Require(!end.isEmpty() ? !trimmed.contains(end) : true);

    const QString text = QString::fromUtf8(reply);
    QStringList words;
    TVStringOp::SplitW(text, QString::fromUtf8(end), words);
    TVStringOp::SplitQuoted(text, QString::fromUtf8(end), QStringLiteral("("), QStringLiteral(")"), words);

    Require(TVUtil::DecodeGSM7Bit(reply).size() <= reply.size() * 4 / 7 + 2);
    TVUtil::HexToWideText(reply);
    Require(TVUtil::HexToBytes(reply).size() == (reply.size() + 1) / 2);
    TVUtil::HexToInt(reply);
    const int type = TVSMSTools::GetPDUType(reply);
    Require(type == 0 || type == 7 || type == -1);
    return 0;
}
