#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A port of this machine where nobody listens: one that was free a moment
// ago, its listener closed again. A connection to it is refused at once.
inline quint16 ClosedLocalPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}
