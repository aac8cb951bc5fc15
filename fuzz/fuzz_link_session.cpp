// Whatever a peer sends the link server, in whatever pieces: no crash, the
// receive buffer stays bounded, a closed session stays closed and says
// nothing more, and every command handed to the engine names a device. The
// value forms read back what they wrote.
#include "core/link/link_messages.h"
#include "service/link/link_session.h"
#include "core/link/link_text.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkValueForms(const QByteArray &bytes)
{
    check(TVLinkText::FormDecode(TVLinkText::FormEncode(bytes)) == bytes);
    check(TVLinkText::Unquote(TVLinkText::Quote(bytes)) == bytes);
    const QByteArray raw = TVLinkText::Raw(bytes);
    check(!raw.contains(';') && !raw.contains('<') && !raw.contains('>'));
    const QByteArray inBlock = TVLinkText::QuoteInBlock(bytes);
    check(!inBlock.contains('<') && !inBlock.contains('>'));
    // A quoted code comes back whole through the command parser.
    if (!bytes.isEmpty() && !bytes.contains('<')) {
        QByteArray buffer = TVLinkMessages::DeviceCommand(QString::fromUtf8(bytes), 1);
        const QList<TVLinkDeviceCommand> commands = TVLinkMessages::TakeDeviceCommands(buffer);
        check(commands.size() == 1 && commands[0].deviceCode == QString::fromUtf8(bytes));
        check(buffer.isEmpty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    checkValueForms(input.left(256));

    // The first byte picks the piece size: a tick sees what arrived since the last one.
    const qsizetype piece = 1 + data[0] % 64;
    TVLinkSession session("2.5.8", QStringLiteral("pw'x"));
    bool closed = false;
    for (qsizetype at = 0; at <= input.size(); at += piece) {
        const TVLinkTickResult result = session.Tick(input.mid(at, piece), QByteArrayLiteral("<SMSSTB>S</SMSSTB>"));
        if (closed)
            check(result.send.isEmpty() && result.commands.isEmpty());
        for (const TVLinkDeviceCommand &command : result.commands)
            check(!command.deviceCode.isEmpty());
        check(session.GetReceiveBuffer().size() <= TVLinkSession::MaxReceiveBytes);
        closed = closed || result.close;
        check(session.IsClosed() == closed);
    }
    // Flooding in one tick is refused whatever it holds.
    if (!input.isEmpty()) {
        TVLinkSession flooded("2.5.8", QStringLiteral("pw'x"));
        check(flooded.Tick(input.repeated(TVLinkSession::MaxReceiveBytes / input.size() + 1), QByteArray()).close);
    }
    return 0;
}
