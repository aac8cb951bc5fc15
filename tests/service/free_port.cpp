#include "free_port.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QTcpServer>

namespace daemontest {

int FreePort()
{
    // A port the kernel picks for a listener on port 0 comes from the range
    // it also gives outgoing connections: the database sessions of the tests
    // running beside this one, or the test's own probes, may take it before
    // the daemon listens there. Below that range only listeners go.
    int ephemeralLow = 32768;
    QFile rangeFile(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    const QList<QByteArray> range =
        rangeFile.open(QIODevice::ReadOnly) ? rangeFile.readAll().simplified().split(' ') : QList<QByteArray>();
    if (!range.isEmpty() && range.first().toInt() > 0)
        ephemeralLow = range.first().toInt();
    constexpr int lowest = 10000;
    if (ephemeralLow - lowest >= 1000) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            const int port = lowest + int(QRandomGenerator::global()->bounded(ephemeralLow - lowest));
            QTcpServer probe;
            if (probe.listen(QHostAddress::Any, static_cast<quint16>(port)))
                return port;
        }
    }
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

}  // namespace daemontest
